// Box reads when docks race and fail: two docks, each a process of its own with the real detail
// screen, reading the same boxes at once; a dock killed while its registration waits on a lock.
// The docks are leitor_concorrente processes on the test database; the test holds the locks.
#include "DocasFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <functional>
#include <unistd.h>
#include <set>
#include <vector>

using namespace korva;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using korva::test::executa;

namespace {

// One line of a dock's output.
struct Leitura {
    QString codigo;
    bool aceita = false;
    QString antes, depois;   // the server's clock around the read
    QStringList mensagens;   // "routine|text"
};

// Every row of a statement (values bound as $1, $2 ...), columns as text ("" for null).
std::vector<QStringList> linhas(PGconn *c, const QString &sql, const QVariantList &values = {})
{
    std::vector<QByteArray> bytes;
    std::vector<const char *> ptrs;
    for (const QVariant &v : values)
        bytes.push_back(v.toString().toUtf8());
    for (const QByteArray &b : bytes)
        ptrs.push_back(b.constData());
    PGresult *r = PQexecParams(c, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
    std::vector<QStringList> out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << PQresultErrorMessage(r) << " in: " << sql.toStdString();
        PQclear(r);
        return out;
    }
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(r); ++j)
            row << QString::fromUtf8(PQgetvalue(r, i, j));
        out.push_back(row);
    }
    PQclear(r);
    return out;
}

// A text[] literal of the values.
QString arrayTexto(const QStringList &valores)
{
    QStringList q;
    for (const QString &v : valores)
        q << u'"' + QString(v).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    return u'{' + q.join(u',') + u'}';
}

class LeituraConfiabilidadeTest : public korva::test::DocasFixture {
protected:
    LeituraConfiabilidadeTest() : DocasFixture("leitor") {}

    void SetUp() override
    {
        DocasFixture::SetUp();
        // 100 t ordered: a thousand boxes of about 20 kg never bring the item near its range.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 100000 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
    }

    // n boxes of the fixture's product in stock, made in one statement, weights between 17 and
    // 22 kg to the gram (inside the product's window); their numbers in order.
    QStringList caixas(int n)
    {
        static int lotes = 0;   // a range of 10,000 numbers per call, 8 digits like the layout's
        const int base = 60000000 + 10000 * lotes++;
        planta.sql(QStringLiteral(
                       "INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, DATA_PRODUCAO, "
                       "  DATA_IMPRESSA, DATA_VALIDADE, PESO, QUANTIDADE, ORIGEM_ETIQUETA) "
                       "SELECT lpad(($1::int + g)::text, 8, '0'), $2, $3, localtimestamp - interval '3 days', "
                       "       localtimestamp - interval '3 days', localtimestamp::date + 87, 17 + (g * 7919 % 5000) / 1000.0, 1, 'E' "
                       "  FROM generate_series(1, $4::int) g"),
                   {base, produto, almox, n});
        QStringList numeros;
        for (int g = 1; g <= n; ++g)
            numeros << QStringLiteral("%1").arg(base + g, 8, 10, QLatin1Char('0'));
        return numeros;
    }

    // A dock reading the codes of `codigos` (a file) on the fixture's load as workstation `terminal`.
    QProcess *leitor(const QString &terminal, const QString &codigos, qint64 barreira = 0)
    {
        QStringList args;
        if (barreira)
            args << QStringLiteral("--barreira") << QString::number(barreira);
        args << codigos;
        return iniciaDoca(LEITOR_CONCORRENTE, terminal, args);
    }

    // Waits for a dock to end and parses its lines; a failure when it did not end cleanly.
    std::vector<Leitura> resultado(QProcess *p)
    {
        p->waitForFinished(-1);
        const QString erro = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit) << erro.toStdString();
        EXPECT_EQ(p->exitCode(), 0) << erro.toStdString();
        std::vector<Leitura> out;
        for (const QString &linha : QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList campos = linha.split(u'\t');
            if (campos.size() < 4) {
                ADD_FAILURE() << "unexpected line: " << linha.toStdString();
                continue;
            }
            out.push_back({campos[0], campos[1] == QLatin1String("1"), campos[2], campos[3], campos.mid(4)});
        }
        return out;
    }

    QString valor(const QString &sql, const QVariantList &values = {})
    {
        const auto r = linhas(admin->get(), sql, values);
        return r.empty() || r.front().isEmpty() ? QString() : r.front().front();
    }

    // Two docks read the same boxes at once, `ordem2` the second's list; both start together.
    void corrida(const QStringList &codigos, const QStringList &ordem2)
    {
        const qint64 barreira = 7000000 + planta.proximo();
        executa(admin->get(), QStringLiteral("SELECT pg_advisory_lock($1)"), {barreira});
        QProcess *doca1 = leitor(QStringLiteral("DOCA-1"), arquivo(QStringLiteral("doca1.txt"), codigos), barreira);
        QProcess *doca2 = leitor(QStringLiteral("DOCA-2"), arquivo(QStringLiteral("doca2.txt"), ordem2), barreira);
        // both screens open and waiting at the barrier
        const bool prontos = espera([&] {
            return valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND application_name IN ($1, $2) AND wait_event = 'advisory'"),
                         {aplicacao(QStringLiteral("DOCA-1")), aplicacao(QStringLiteral("DOCA-2"))}) == QLatin1String("2");
        });
        executa(admin->get(), QStringLiteral("SELECT pg_advisory_unlock($1)"), {barreira});
        ASSERT_TRUE(prontos) << doca1->readAllStandardError().toStdString() << doca2->readAllStandardError().toStdString();
        QElapsedTimer tempo;
        tempo.start();
        const std::vector<Leitura> l1 = resultado(doca1), l2 = resultado(doca2);
        const qint64 ms = tempo.elapsed();
        verifica(codigos, {{QStringLiteral("DOCA-1"), codigos, l1}, {QStringLiteral("DOCA-2"), ordem2, l2}});
        int aceitas1 = 0, aceitas2 = 0, mensagens = 0;
        for (const Leitura &l : l1) {
            aceitas1 += l.aceita ? 1 : 0;
            mensagens += int(l.mensagens.size());
        }
        for (const Leitura &l : l2) {
            aceitas2 += l.aceita ? 1 : 0;
            mensagens += int(l.mensagens.size());
        }
        std::printf("[   info   ] %lld boxes, two docks: %lld ms; accepted %d + %d, links %s, already-shipped messages %d\n",
                    static_cast<long long>(codigos.size()), static_cast<long long>(ms), aceitas1, aceitas2,
                    qPrintable(valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                                     {item})),
                    mensagens);
    }

    struct Doca {
        QString terminal;
        QStringList lista;
        std::vector<Leitura> leituras;
    };

    void verifica(const QStringList &codigos, const std::vector<Doca> &docas)
    {
        const QString lista = arrayTexto(codigos);
        // Exactly one link per box, on the item, tied to its stock record, with its weight.
        EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item}),
                  QString::number(codigos.size()));
        EXPECT_EQ(valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = ANY($1::text[])"), {lista}),
                  QString::number(codigos.size()));
        EXPECT_EQ(valor(QStringLiteral(
                            "SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA le "
                            "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
                            " WHERE le.NUMERO_CAIXA = ANY($1::text[]) AND le.EXPEDIDO = 1 AND l.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
                            "   AND l.NUMERO_CAIXA = le.NUMERO_CAIXA AND l.PESO = le.PESO AND l.SEQUENCIAL_ITEM_PEDIDO = $2"),
                        {lista, item}),
                  QString::number(codigos.size()));
        // The item's totals are the sum of its links, to the gram, and the item is still open.
        const auto totais = linhas(admin->get(), QStringLiteral(
            "SELECT i.QUANTIDADE_PESO = s.peso, i.QUANTIDADE_PESO::text, s.peso::text, i.QUANTIDADE_EXPEDIDO::text, i.EXPEDIDO::text "
            "  FROM KORVA_VEN.ITEM_PEDIDO i, (SELECT sum(PESO) AS peso FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = ANY($2::text[])) s "
            " WHERE i.SEQUENCIAL_ITEM_PEDIDO = $1"), {item, lista});
        ASSERT_EQ(totais.size(), 1u);
        EXPECT_EQ(totais[0][0], QStringLiteral("t")) << "item " << totais[0][1].toStdString() << " kg, boxes " << totais[0][2].toStdString();
        EXPECT_EQ(totais[0][3].toDouble(), codigos.size());
        EXPECT_EQ(totais[0][4], QStringLiteral("0"));

        for (const Doca &d : docas) {
            SCOPED_TRACE(d.terminal.toStdString());
            // every code of its list read, in its order
            ASSERT_EQ(d.leituras.size(), size_t(d.lista.size()));
            QStringList aceitas, recusadas, antes, depois;
            for (size_t i = 0; i < d.leituras.size(); ++i) {
                const Leitura &l = d.leituras[i];
                EXPECT_EQ(l.codigo, d.lista[int(i)]);
                if (l.aceita) {
                    aceitas << l.codigo;
                    EXPECT_TRUE(l.mensagens.isEmpty()) << l.codigo.toStdString() << ": " << l.mensagens.join(u' ').toStdString();
                } else {
                    recusadas << l.codigo;
                    antes << l.antes;
                    depois << l.depois;
                }
            }
            // what a dock reported accepted is exactly what it linked
            const auto minhas = linhas(admin->get(), QStringLiteral(
                "SELECT NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1 AND NOME_TERMINAL = $2 "
                "ORDER BY NUMERO_CAIXA"), {item, d.terminal});
            QStringList linkadas;
            for (const QStringList &r : minhas)
                linkadas << r[0];
            QStringList ordenadas = aceitas;
            ordenadas.sort();
            EXPECT_EQ(linkadas, ordenadas);

            // A refused read saw the other dock's link: the already-shipped message when that
            // link was more than 10 seconds old, none when it was younger. A link that turned
            // 10 seconds old during the read may go either way.
            const auto esperado = linhas(admin->get(), QStringLiteral(
                "SELECT r.codigo, l.DATA_MOVIMENTACAO < r.antes - interval '10 seconds', "
                "       l.DATA_MOVIMENTACAO >= r.depois - interval '10 seconds', "
                "       'MostraMensagem|Este produto já foi expedido no Pedido: ' || p.SEQUENCIAL_PEDIDO || ', Romaneio: ' "
                "         || p.SEQUENCIAL_ROMANEIO || ' em: ' || to_char(l.DATA_MOVIMENTACAO, 'DD/MM/YYYY HH24:MI:SS'), "
                "       l.NOME_TERMINAL "
                "  FROM unnest($1::text[], $2::timestamp[], $3::timestamp[]) WITH ORDINALITY AS r(codigo, antes, depois, n) "
                "  LEFT JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.NUMERO_CAIXA = r.codigo "
                "  LEFT JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
                "  LEFT JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                " ORDER BY r.n"),
                {arrayTexto(recusadas), arrayTexto(antes), arrayTexto(depois)});
            ASSERT_EQ(esperado.size(), size_t(recusadas.size()));
            int j = 0;
            for (const Leitura &l : d.leituras) {
                if (l.aceita)
                    continue;
                const QStringList &e = esperado[size_t(j++)];
                ASSERT_EQ(e[0], l.codigo);
                EXPECT_NE(e[4], d.terminal) << l.codigo.toStdString() << " refused, yet linked by this dock";
                if (e[1] == QLatin1String("t"))
                    EXPECT_EQ(l.mensagens, QStringList{e[3]}) << l.codigo.toStdString() << " (link older than 10 s)";
                else if (e[2] == QLatin1String("t"))
                    EXPECT_TRUE(l.mensagens.isEmpty()) << l.codigo.toStdString() << " (link younger than 10 s): "
                                                       << l.mensagens.join(u' ').toStdString();
                else
                    EXPECT_TRUE(l.mensagens.isEmpty() || l.mensagens == QStringList{e[3]})
                        << l.codigo.toStdString() << ": " << l.mensagens.join(u' ').toStdString();
            }
        }
    }

};

TEST_F(LeituraConfiabilidadeTest, TwoDocksReadingTheSameThousandBoxesLinkEachOnce)
{
    const QStringList codigos = caixas(1000);
    // Dock 1 reads the boxes in order. Dock 2 reads the first 300 in the same order (both docks
    // on the same box at the same moment), then the last 300 from the end backwards (boxes dock 1
    // reaches only later, many seconds after), then the 400 in between in order (boxes dock 1
    // read a while before): every box contested, the other dock's link from a few milliseconds
    // to many seconds old.
    QStringList ordem2 = codigos.mid(0, 300);
    for (int i = 999; i >= 700; --i)
        ordem2 << codigos[i];
    ordem2 << codigos.mid(300, 400);
    corrida(codigos, ordem2);
}

// A dock killed while its registration waits on a lock held elsewhere (the order item's row,
// which the link locks first, or the box's stock record, which it locks next).
class LeituraInterrompidaTest : public LeituraConfiabilidadeTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(LeituraInterrompidaTest, DockKilledInsideTheRegistrationLeavesNothingBehind)
{
    const QString numero = caixa(20.25);
    // the read log on, and an open stoppage of the load: both written before the registration
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ATIVA_CONTROLE_LOG_ETIQUETA = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARALISACAO (SEQUENCIAL_ROMANEIO) VALUES ($1)"), {romaneio});

    const QString sqlEstado = QStringLiteral(
        "SELECT concat_ws(' / ', i.QUANTIDADE_PESO, i.QUANTIDADE_EXPEDIDO, i.EXPEDIDO, "
        "  (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l WHERE l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO), "
        "  (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG g WHERE g.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO)) "
        "  FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_ITEM_PEDIDO = $1");
    const QString sqlRegistros = QStringLiteral(
        "SELECT concat_ws(' / ', "
        "  (SELECT string_agg(concat_ws(',', ID_PARALISACAO, DATA_INICIAL, DATA_FINAL), ';' ORDER BY ID_PARALISACAO) "
        "     FROM KORVA_PCP.PARALISACAO WHERE SEQUENCIAL_ROMANEIO = $1), "
        "  (SELECT string_agg(concat_ws(',', ID_LOG_LEITURA_ETIQUETA, CODBAR, TERMINAL), ';' ORDER BY ID_LOG_LEITURA_ETIQUETA) "
        "     FROM KORVA.LOG_LEITURA_ETIQUETA), "
        "  (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG))");
    const QString antes = valor(sqlEstado, {item});

    // The lock the registration will wait on, held by a session of the test.
    PgHandle bloqueio(TestDatabase::instance().connectAdmin());
    const QString pidBloqueio = executa(bloqueio, QStringLiteral("SELECT pg_backend_pid()")).toString();
    executa(bloqueio, QStringLiteral("BEGIN"));
    if (QByteArray(GetParam()) == "item")
        executa(bloqueio, QStringLiteral("SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1 FOR UPDATE"), {item});
    else
        executa(bloqueio, QStringLiteral("SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1 FOR UPDATE"), {numero});

    QProcess *doca = leitor(QStringLiteral("DOCA-3"), arquivo(QStringLiteral("doca3.txt"), {numero}));
    // the dock's session waits on our lock inside the registration block
    QString pid;
    const bool esperando = espera([&] {
        pid = valor(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND application_name = $1 "
                                   "AND wait_event_type = 'Lock' AND query LIKE '%PKG_ITEM_PEDIDO_LOTE_REGISTRA%' "
                                   "AND $2::int = ANY(pg_blocking_pids(pid))"),
                    {aplicacao(QStringLiteral("DOCA-3")), pidBloqueio});
        return !pid.isEmpty();
    });
    ASSERT_TRUE(esperando) << doca->readAllStandardOutput().toStdString() << doca->readAllStandardError().toStdString();
    const QString registros = valor(sqlRegistros, {romaneio});

    doca->kill();
    doca->waitForFinished(-1);
    EXPECT_EQ(doca->exitStatus(), QProcess::CrashExit);
    executa(bloqueio, QStringLiteral("ROLLBACK"));
    // the server ends the dead dock's session (and its transaction) once it can go on
    ASSERT_TRUE(espera([&] {
        return valor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"), {pid}) == QLatin1String("0");
    }, false));

    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT concat_ws(' / ', EXPEDIDO, coalesce(ID_ITEM_PEDIDO_LOTE::text, 'null')) "
                                   "FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}),
              QStringLiteral("0 / null"));
    EXPECT_EQ(valor(sqlEstado, {item}), antes);
    EXPECT_EQ(valor(sqlRegistros, {romaneio}), registros);

    // the box is still there to be read
    auto tela = abreTela();
    le(*tela, numero);
    EXPECT_TRUE(op.callsOf(korva::test::ScriptedOperator::Kind::MensagemExpedicao).empty());
    EXPECT_TRUE(tela->state().gravou);
    EXPECT_EQ(links(numero), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}), QStringLiteral("1"));
    EXPECT_EQ(valor(QStringLiteral("SELECT QUANTIDADE_PESO::float8 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item})
                  .toDouble(),
              20.25);
}

INSTANTIATE_TEST_SUITE_P(Bloqueio, LeituraInterrompidaTest, ::testing::Values("item", "caixa"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) == "item" ? std::string("ItemRowLocked") : std::string("BoxRowLocked");
                         });

} // namespace
