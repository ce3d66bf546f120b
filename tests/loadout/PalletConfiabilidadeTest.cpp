// Pallet reads when docks race: two docks, each a process of its own with the real detail screen
// (leitor_concorrente), started together several times on one pallet: both reading the pallet, or
// one the pallet and the other a few of its boxes. Each box is linked at most once, a pallet read
// whole is never partial, and no database or lock error reaches either dock.
#include "DocasFixture.h"

#include <QProcess>

#include <set>

using namespace korva;
using korva::test::executa;

namespace {

struct Leitura {
    QString codigo;
    QStringList mensagens;   // "routine|text"
};

class PalletConfiabilidade : public korva::test::DocasFixture, public ::testing::WithParamInterface<bool> {
protected:
    PalletConfiabilidade() : DocasFixture("pallet") {}

    void SetUp() override
    {
        DocasFixture::SetUp();
        // never near the item's quantity
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 100000 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET LEITURA_PALLET_INTEGRAL = $2 WHERE CODIGO_EMPRESA = $1"),
                   {empresa, GetParam() ? 1 : 0});
    }

    QString valor(const QString &sql, const QVariantList &values = {})
    {
        return korva::test::executaNoTeste(admin->get(), sql, values).toString();
    }

    std::vector<Leitura> resultado(QProcess *p)
    {
        p->waitForFinished(-1);
        const QString erro = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << erro.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << erro.toStdString();
        std::vector<Leitura> out;
        for (const QString &linha : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList campos = linha.split(u'\t');
            if (campos.size() >= 4)
                out.push_back({campos[0], campos.mid(4)});
        }
        return out;
    }

    // Links of the boxes by each dock.
    int links(const QStringList &caixas, const QString &terminal)
    {
        return valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = ANY(string_to_array($1, ',')) "
                                    "AND NOME_TERMINAL = $2"),
                     {caixas.join(u','), terminal})
            .toInt();
    }
};

TEST_P(PalletConfiabilidade, EachBoxLinkedOnceWholePalletsNeverPartialNoErrorShown)
{
    const bool inteiro = GetParam();
    for (int rodada = 0; rodada < 6; ++rodada) {
        SCOPED_TRACE("round " + std::to_string(rodada));
        QStringList caixas;
        for (int i = 0; i < 12; ++i)
            caixas << caixa(17 + (i % 5));
        const QString pallet = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA) VALUES ($1) RETURNING ID_PALLET"),
                                          {empresa})
                                   .toString();
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = $1 WHERE NUMERO_CAIXA = ANY(string_to_array($2, ','))"),
                   {pallet, caixas.join(u',')});
        const QString codigo = QStringLiteral("P") + pallet;
        // even rounds: both docks read the pallet; odd rounds: the second reads three of its boxes
        const QStringList lista2 = rodada % 2 == 0 ? QStringList{codigo} : QStringList{caixas[5], caixas[0], caixas[11]};

        const qint64 barreira = 8000000 + planta.proximo();
        executa(admin->get(), QStringLiteral("SELECT pg_advisory_lock($1)"), {barreira});
        const QString t1 = QStringLiteral("PAL-1"), t2 = QStringLiteral("PAL-2");
        QProcess *doca1 = iniciaDoca(LEITOR_CONCORRENTE, t1,
                                     {QStringLiteral("--barreira"), QString::number(barreira),
                                      arquivo(QStringLiteral("d1_%1.txt").arg(rodada), {codigo})});
        QProcess *doca2 = iniciaDoca(LEITOR_CONCORRENTE, t2,
                                     {QStringLiteral("--barreira"), QString::number(barreira),
                                      arquivo(QStringLiteral("d2_%1.txt").arg(rodada), lista2)});
        const bool prontos = espera([&] {
            return valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND application_name IN ($1, $2) AND wait_event = 'advisory'"),
                         {aplicacao(t1), aplicacao(t2)}) == QLatin1String("2");
        });
        executa(admin->get(), QStringLiteral("SELECT pg_advisory_unlock($1)"), {barreira});
        ASSERT_TRUE(prontos);
        const std::vector<Leitura> l1 = resultado(doca1), l2 = resultado(doca2);

        // at most one link per box
        EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM (SELECT NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                       " WHERE NUMERO_CAIXA = ANY(string_to_array($1, ',')) GROUP BY NUMERO_CAIXA HAVING count(*) > 1) d"),
                        {caixas.join(u',')}),
                  QStringLiteral("0"));
        // the boxes' stock state follows their links
        EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA le WHERE NUMERO_CAIXA = ANY(string_to_array($1, ',')) "
                                       "AND (le.EXPEDIDO = 1) <> EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                       "WHERE l.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA)"),
                        {caixas.join(u',')}),
                  QStringLiteral("0"));
        // Box by box every box goes, to one dock or the other; whole, one pallet read wins
        // whole, or the boxes read alone first leave the pallet read with nothing.
        const int de1 = links(caixas, t1), de2 = links(caixas, t2);
        if (!inteiro || rodada % 2 == 0) {
            EXPECT_EQ(de1 + de2, 12) << de1 << " + " << de2;
        }
        if (inteiro && rodada % 2 == 0) {
            EXPECT_TRUE(de1 == 0 || de1 == 12) << de1;
        }
        if (inteiro && rodada % 2 == 1) {
            EXPECT_TRUE((de1 == 12 && de2 == 0) || (de1 == 0 && de2 >= 1 && de2 <= 3)) << de1 << " + " << de2;
        }
        // only the dock's own messages: no database or lock error
        for (const auto *l : {&l1, &l2})
            for (const Leitura &r : *l)
                for (const QString &m : r.mensagens) {
                    EXPECT_TRUE(m.startsWith(QStringLiteral("MostraMensagem|"))) << m.toStdString();
                    EXPECT_FALSE(m.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive)) << m.toStdString();
                    EXPECT_FALSE(m.contains(QStringLiteral("alterado por outro usuário"))) << m.toStdString();
                }
        for (QProcess *p : processos)
            delete p;
        processos.clear();
    }
}

// A dock killed in the middle of a pallet, while the sixth box waits on its item (another session
// holds it): box by box the five boxes before it stay read, whole none does.
TEST_P(PalletConfiabilidade, ADockKilledMidPalletLeavesOnlyWhatCommitted)
{
    const bool inteiro = GetParam();
    int codigoOutro = 0;
    const double outro = planta.novoProduto(&codigoOutro, 21);
    const double itemOutro = planta.itemDe(pedido, outro, 100000);
    QStringList caixas;
    for (int i = 0; i < 8; ++i)
        caixas << caixa(20, 3, i == 5 ? outro : 0);
    const QString pallet = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA) VALUES ($1) RETURNING ID_PALLET"),
                                      {empresa})
                               .toString();
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = $1 WHERE NUMERO_CAIXA = ANY(string_to_array($2, ','))"),
               {pallet, caixas.join(u',')});

    executa(admin->get(), QStringLiteral("BEGIN"));
    executa(admin->get(), QStringLiteral("SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1 FOR UPDATE"), {itemOutro});
    const QString t = QStringLiteral("PAL-K");
    QProcess *doca = iniciaDoca(LEITOR_CONCORRENTE, t, {arquivo(QStringLiteral("k.txt"), {QStringLiteral("P") + pallet})});
    // the dock waits on the item, in the middle of the pallet
    // (asked on a session of its own: the test's is inside its transaction)
    korva::test::PgHandle vigia(korva::test::TestDatabase::instance().connectAdmin());
    const bool esperando = espera([&] {
        return korva::test::executaNoTeste(vigia.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                                       "WHERE application_name = $1 AND wait_event_type = 'Lock'"),
                                           {aplicacao(t)})
                   .toString()
               == QLatin1String("1");
    });
    doca->kill();
    doca->waitForFinished(-1);
    executa(admin->get(), QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(esperando) << doca->readAllStandardError().toStdString();

    // the server ends the killed session's transaction once it sees the connection gone
    const QStringList antes = caixas.mid(0, 5);
    const bool fechada = espera(
        [&] {
            return valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = $1"), {aplicacao(t)})
                   == QLatin1String("0");
        },
        false);
    ASSERT_TRUE(fechada);
    EXPECT_EQ(links(antes, t), inteiro ? 0 : 5);
    EXPECT_EQ(links(caixas.mid(5), t), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = ANY(string_to_array($1, ',')) "
                                   "AND EXPEDIDO = 1"),
                    {caixas.join(u',')}),
              QString::number(inteiro ? 0 : 5));
}

INSTANTIATE_TEST_SUITE_P(Pallet, PalletConfiabilidade, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Whole" : "BoxByBox"; });

} // namespace
