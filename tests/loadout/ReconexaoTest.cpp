// The dock through database faults, on a cluster this binary owns and restarts: the connection
// layer mends a lost link in place, a read caught by the loss runs again only when nothing of it
// was kept, the other screens recover at their next statement, and no wait on a lock or a slow
// statement goes without a bound.
#include "LeituraFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Guard.h"
#include "host/TF_Erro.h"
#include "loads/TF_ExpedicaoNovo.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <cstdio>

using namespace korva;

namespace korva::test {
namespace {

TestDatabase &servidor() { return TestDatabase::instance(); }

// ---- The connection layer ---------------------------------------------------------------------

class ConexaoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(servidor().proprio()) << "needs KORVA_TEST_CLUSTER_PROPRIO=1"; }
};

TEST_F(ConexaoTest, ALostLinkIsResetInPlaceWithItsSetUpAndWithoutItsPreparedStatements)
{
    PgHandle host(servidor().connectAdmin());
    PGconn *const endereco = host.get();
    db::Connection c;
    c.attach(endereco);
    int preparos = 0;
    c.setSessionSetup([&](db::Connection &s, db::Connection::Origem) {
        ++preparos;
        db::Query(s, QStringLiteral("SELECT set_config('korva.empresa', '7', false)")).exec();
    });
    c.preparaSessao(db::Connection::Origem::Anexo);
    db::Query q(c, QStringLiteral("SELECT current_setting('korva.empresa') AS E, pg_backend_pid() AS P WHERE 1 = :UM"));
    for (int i = 0; i < 3; ++i)   // prepared on the server from the second run on
        q.bind(QStringLiteral("UM"), 1).open();
    const qlonglong pidAntes = q.value(QStringLiteral("P")).toLongLong();

    for (const char *modo : {"fast", "immediate"}) {
        SCOPED_TRACE(modo);
        servidor().reinicia(QString::fromLatin1(modo));
        EXPECT_TRUE(c.isConnected()) << "libpq has not seen the loss yet: no round trip is made to ask";
        try {
            q.bind(QStringLiteral("UM"), 1).open();
            ADD_FAILURE() << "the statement ran on a restarted server";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.perdaConexao());
            EXPECT_EQ(e.rawText(), QStringLiteral("Conexão com o banco de dados perdida."));
            EXPECT_FALSE(e.detail().isEmpty());   // libpq's own text, for support staff
        }
        // Reset at once: same handle, set up again, and the query prepares itself anew.
        EXPECT_TRUE(c.isConnected());
        EXPECT_EQ(c.handleIfConnected(), endereco);
        q.bind(QStringLiteral("UM"), 1).open();
        EXPECT_EQ(q.text(QStringLiteral("E")), QStringLiteral("7"));
        EXPECT_NE(q.value(QStringLiteral("P")).toLongLong(), pidAntes);
    }
    EXPECT_GE(preparos, 3);
    EXPECT_EQ(c.perdas(), 2u);
    c.close();
}

TEST_F(ConexaoTest, WhileTheServerIsDownStatementsFailAsLostAndTheNextAfterItComesBackRuns)
{
    PgHandle host(servidor().connectAdmin());
    db::Connection c;
    c.attach(host.get());
    servidor().para();
    for (int i = 0; i < 3; ++i) {
        try {
            db::Query(c, QStringLiteral("SELECT 1")).open();
            ADD_FAILURE() << "ran without a server";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.perdaConexao()) << e.rawText().toStdString();
        }
        EXPECT_FALSE(c.isConnected());
        EXPECT_FALSE(c.reconecta());
    }
    servidor().inicia();
    EXPECT_TRUE(c.reconecta());
    EXPECT_TRUE(c.isConnected());
    EXPECT_EQ(db::Query(c, QStringLiteral("SELECT 41 + 1 AS N")).open().value(0).toInt(), 42);
    c.close();
}

TEST_F(ConexaoTest, ATransactionLostWithItsSessionKeepsNothingAndNothingRunsInItsPlace)
{
    servidor().admin(QStringLiteral("CREATE TABLE IF NOT EXISTS public.marca (n int)"));
    servidor().admin(QStringLiteral("DELETE FROM public.marca"));
    PgHandle host(servidor().connectAdmin());
    db::Connection c;
    c.attach(host.get());
    {
        db::Transaction t(c);
        db::Query(c, QStringLiteral("INSERT INTO public.marca VALUES (1)")).exec();
        servidor().reinicia(QStringLiteral("immediate"));
        EXPECT_THROW(db::Query(c, QStringLiteral("INSERT INTO public.marca VALUES (2)")).exec(), db::DbError);
        // The link is mended, but what was meant for the lost transaction must not autocommit.
        try {
            db::Query(c, QStringLiteral("INSERT INTO public.marca VALUES (3)")).exec();
            ADD_FAILURE() << "a statement of the lost transaction ran in the new session";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.perdaConexao());
        }
        try {
            t.commit();
            ADD_FAILURE() << "the commit of a lost transaction succeeded";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.perdaConexao());
        }
    }
    EXPECT_EQ(servidor().admin(QStringLiteral("SELECT count(*) FROM public.marca")).toInt(), 0);
    // The session works again once the transaction's owner is gone.
    db::Query(c, QStringLiteral("INSERT INTO public.marca VALUES (4)")).exec();
    EXPECT_EQ(servidor().admin(QStringLiteral("SELECT string_agg(n::text, ',') FROM public.marca")).toString(), QStringLiteral("4"));
    c.close();
}

// ---- The dock -------------------------------------------------------------------------------

class ReconexaoLeituraTest : public LeituraFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servidor().proprio()) << "needs KORVA_TEST_CLUSTER_PROPRIO=1";
        // Short limits, so the time-out cases do not wait long.
        qputenv("KORVA_LOCK_TIMEOUT", "1");
        qputenv("KORVA_STATEMENT_TIMEOUT", "2");
        LeituraFixture::SetUp();
        // The company goes through the library, so a reset restores it.
        host::DataModule().SetEmpresa(empresa);
        // A link written with a box number in public.queda ends its session (FATAL 57P01) as
        // many times as the row says: the loss strikes in the middle of the registration.
        planta.sql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS public.queda (numero text PRIMARY KEY, vezes int); "
            "CREATE SEQUENCE IF NOT EXISTS public.queda_seq; "
            "CREATE OR REPLACE FUNCTION public.queda_insere() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "DECLARE v int; BEGIN "
            "  SELECT vezes INTO v FROM public.queda WHERE numero = NEW.NUMERO_CAIXA; "
            "  IF v IS NOT NULL AND nextval('public.queda_seq') <= v THEN "
            "    PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); "
            "  END IF; RETURN NEW; END $$; "
            "DROP TRIGGER IF EXISTS queda ON KORVA_VEN.ITEM_PEDIDO_LOTE; "
            "CREATE TRIGGER queda BEFORE INSERT ON KORVA_VEN.ITEM_PEDIDO_LOTE FOR EACH ROW EXECUTE FUNCTION public.queda_insere()"));
    }
    void TearDown() override
    {
        LeituraFixture::TearDown();
        qunsetenv("KORVA_LOCK_TIMEOUT");
        qunsetenv("KORVA_STATEMENT_TIMEOUT");
    }

    void derruba(const QString &numero, int vezes)
    {
        planta.sql(QStringLiteral("INSERT INTO public.queda VALUES ($1, $2)"), {numero, vezes});
        planta.sql(QStringLiteral("SELECT setval('public.queda_seq', 1, false)"));
    }

    // The code field left as the screen's slot leaves it (errors through the error box).
    static void leNaTela(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &codigo)
    {
        forms::guarded([&] { le(tela, codigo); });
    }

    static QStringList mensagens(const ScriptedOperator &op)
    {
        QStringList m;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::MensagemExpedicao))
            if (c.title == QLatin1String("MostraMensagem"))
                m << c.text;
        return m;
    }

    // links = the reads accepted, item totals = the sum of the link weights, shipped boxes = links.
    void consistente(const QStringList &aceitas)
    {
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                             {item}).toInt(), aceitas.size());
        for (const QString &n : aceitas)
            EXPECT_EQ(links(n), 1) << n.toStdString();
        EXPECT_EQ(planta.sql(QStringLiteral(
                      "SELECT i.QUANTIDADE_PESO = coalesce((SELECT sum(PESO) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                      "                                     WHERE l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO), 0) "
                      "   AND i.QUANTIDADE_EXPEDIDO = (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                      "                                 WHERE l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO) "
                      "  FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_ITEM_PEDIDO = $1"), {item}).toString(),
                  QStringLiteral("t"));
        EXPECT_EQ(planta.sql(QStringLiteral(
                      "SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l "
                      "    ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
                      " WHERE le.EXPEDIDO = 1 AND l.SEQUENCIAL_ITEM_PEDIDO = $1"), {item}).toInt(), aceitas.size());
    }

    // Records the text of each error box shown from now on (up to `quantas`).
    void guardaCaixasDeErro(ScriptedOperator &op, int quantas = 4)
    {
        for (int i = 0; i < quantas; ++i)
            op.onModal([this](QWidget *w) {
                if (auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")))
                    caixasDeErro << memo->toPlainText();
                return 1;
            });
    }
    QStringList caixasDeErro;

    static inline const QString naoRegistrada = QStringLiteral(
        "A conexão com o banco de dados foi perdida durante a leitura. A caixa não foi registrada: leia a etiqueta novamente.");
};

TEST_F(ReconexaoLeituraTest, ReadsBeforeDuringAndAfterRestartsAreAcceptedWithoutRestartingAnything)
{
    ScriptedOperator op;
    auto tela = abreTela();
    PGconn *const endereco = session->get();
    QStringList aceitas;
    const QString antes = caixa();
    leNaTela(*tela, antes);
    aceitas << antes;
    for (const char *modo : {"fast", "immediate"}) {
        SCOPED_TRACE(modo);
        servidor().reinicia(QString::fromLatin1(modo));
        // The first read after the restart meets the dead session, is mended and runs again.
        const QString depois = caixa();
        leNaTela(*tela, depois);
        EXPECT_EQ(links(depois), 1);
        EXPECT_TRUE(tela->state().gravou);
        EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
        aceitas << depois;
        const QString seguinte = caixa();
        leNaTela(*tela, seguinte);
        EXPECT_EQ(links(seguinte), 1);
        aceitas << seguinte;
    }
    EXPECT_TRUE(mensagens(op).isEmpty()) << mensagens(op).join(u'|').toStdString();
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty()) << "no error box";
    EXPECT_EQ(session->get(), endereco);
    EXPECT_EQ(PQstatus(session->get()), CONNECTION_OK) << "the host's handle works again too";
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000005"));
    consistente(aceitas);
}

TEST_F(ReconexaoLeituraTest, AServerDownForSecondsShowsOneWindowThatWaitsForIt)
{
    ScriptedOperator op;
    auto tela = abreTela();
    const QString a = caixa(), b = caixa();

    servidor().para();
    // The window opens once; the server comes back while it waits.
    op.onReconexao([] {
        QThread::sleep(2);
        servidor().inicia();
        return true;
    });
    leNaTela(*tela, a);
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Reconexao).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Reconexao)[0].text, db::textoConexaoPerdida);
    EXPECT_EQ(links(a), 1) << "nothing of it had been kept: it ran again by itself";
    EXPECT_TRUE(mensagens(op).isEmpty()) << mensagens(op).join(u'|').toStdString();

    // The operator gives up waiting: told once, the code stays in the field for a later read.
    servidor().para();
    op.onReconexao([] { return false; });
    leNaTela(*tela, b);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Reconexao).size(), 2u);
    EXPECT_EQ(mensagens(op), QStringList{QStringLiteral("Sem conexão com o banco de dados. A caixa não foi registrada: leia a "
                                                        "etiqueta novamente quando o banco de dados voltar.")});
    EXPECT_EQ(tela->EditCodBarra->text(), b);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty()) << "no raw error box";

    servidor().inicia();
    leNaTela(*tela, b);
    EXPECT_EQ(links(b), 1);
    consistente({a, b});
}

// A loss in the middle of the registration (the session ends while the link is being written):
// the link is all there or not at all, and the read runs again by itself only when nothing of it
// was kept and the operator answered nothing.
TEST_F(ReconexaoLeituraTest, AReadLostMidRegistrationRunsAgainOnlyWhenNothingOfItWasKept)
{
    struct Caso { const char *nome; int quedas; bool paralisacao; bool pergunta; bool sozinha; };
    const Caso casos[] = {
        {"lost once before any commit", 1, false, false, true},
        {"lost again when run again", 100, false, false, false},
        {"lost after closing the load's stoppage", 1, true, false, false},
        {"lost after the operator accepted a weight", 1, false, true, false},
    };
    QStringList aceitas;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString numero = caixa(c.pergunta ? 25 : 20);
        derruba(numero, c.quedas);
        if (c.paralisacao)
            planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARALISACAO (SEQUENCIAL_ROMANEIO) VALUES ($1)"), {romaneio});
        ScriptedOperator op;
        if (c.pergunta)
            op.answerOption(3);   // accepts the weight outside the window
        auto tela = abreTela();
        leNaTela(*tela, numero);
        EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty()) << "no raw error box";
        if (c.sozinha) {
            EXPECT_EQ(links(numero), 1);
            EXPECT_TRUE(mensagens(op).isEmpty()) << mensagens(op).join(u'|').toStdString();
            EXPECT_TRUE(tela->state().gravou);
        } else {
            EXPECT_EQ(links(numero), 0);
            EXPECT_EQ(mensagens(op), QStringList{naoRegistrada});
            EXPECT_EQ(tela->EditCodBarra->text(), numero);
            if (c.paralisacao) {
                EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.PARALISACAO "
                                                    "WHERE SEQUENCIAL_ROMANEIO = $1 AND DATA_FINAL IS NULL"), {romaneio}).toInt(), 0);
            }
            // Read again by the operator once the fault is gone: one link.
            planta.sql(QStringLiteral("DELETE FROM public.queda"));
            if (c.pergunta)
                op.answerOption(3);
            leNaTela(*tela, numero);
            EXPECT_EQ(links(numero), 1);
        }
        aceitas << numero;
        consistente(aceitas);
    }
}

TEST_F(ReconexaoLeituraTest, ABoxLockedByAnotherSessionGivesUpWithinTheLockTimeOutAndWritesNothing)
{
    const QString numero = caixa();
    PgHandle outra(servidor().connectAdmin());
    executa(outra, QStringLiteral("BEGIN"));
    executa(outra, QStringLiteral("SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1 FOR UPDATE"), {numero});
    ScriptedOperator op;
    guardaCaixasDeErro(op);
    auto tela = abreTela();
    QElapsedTimer relogio;
    relogio.start();
    leNaTela(*tela, numero);
    std::printf("read of a locked box returned after %lld ms (lock time-out 1 s)\n", static_cast<long long>(relogio.elapsed()));
    EXPECT_EQ(caixasDeErro, QStringList{QStringLiteral("O registro está sendo alterado por outro usuário. Tente novamente em instantes.")});
    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toInt(), 0);
    EXPECT_EQ(tela->EditCodBarra->text(), numero);

    executa(outra, QStringLiteral("ROLLBACK"));
    leNaTela(*tela, numero);
    EXPECT_EQ(links(numero), 1);
    consistente({numero});
}

TEST_F(ReconexaoLeituraTest, AStatementPastTheStatementTimeOutGetsItsOwnMessage)
{
    ScriptedOperator op;
    guardaCaixasDeErro(op);
    forms::guarded([] { db::Query(host::Database1(), QStringLiteral("SELECT pg_sleep(5)")).open(); });
    EXPECT_EQ(caixasDeErro, QStringList{QStringLiteral("A operação demorou mais que o tempo limite do banco de dados e foi cancelada; "
                                                       "nada foi gravado. Tente novamente em instantes; se persistir, avise o suporte.")});
    // The session goes on.
    EXPECT_EQ(db::Query(host::Database1(), QStringLiteral("SELECT 1 AS N")).open().value(0).toInt(), 1);
}

// The load list's refresh and the opening of a load meet the restarted server: one message, and
// the next try works.
TEST_F(ReconexaoLeituraTest, TheLoadListAndOpeningALoadRecoverAtTheirNextStatement)
{
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ARQUIVO_BALANCA_EXPEDICAO = '/tmp/balanca.txt'"));
    ScriptedOperator op;
    int detalhes = 0;
    auto lista = std::make_unique<loads::TF_ExpedicaoNovo>();
    lista->setCriaDetalhe([&detalhes](const loads::ContextoExpedicao &) {
        ++detalhes;
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(QStringLiteral("Detalhes da Expedição"));
        return w;
    });
    lista->FormShow();
    auto listado = [&] {
        const int c = lista->Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
        for (int r = 0; r < lista->Q_Romaneio.rowCount(); ++r)
            if (lista->Q_Romaneio.value(r, c).toDouble() == romaneio)
                return r;
        return -1;
    };
    ASSERT_GE(listado(), 0);
    const QString restabelecida = QStringLiteral("A conexão com o banco de dados foi restabelecida. A última operação não foi "
                                                 "concluída: repita-a.");

    servidor().reinicia(QStringLiteral("fast"));
    forms::guarded([&] { lista->AtualizaRomaneio(); });
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message)[0].text, restabelecida);
    forms::guarded([&] { lista->AtualizaRomaneio(); });
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
    ASSERT_GE(listado(), 0);

    lista->DBGrid1->setCurrentIndex(lista->Q_Romaneio.index(listado(), 0));
    servidor().reinicia(QStringLiteral("immediate"));
    forms::guarded([&] { lista->b_contarClick(); });
    EXPECT_EQ(detalhes, 0);
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 2u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message)[1].text, restabelecida);
    forms::guarded([&] { lista->b_contarClick(); });
    EXPECT_EQ(detalhes, 1);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Reconexao).empty());
}

} // namespace
} // namespace korva::test
