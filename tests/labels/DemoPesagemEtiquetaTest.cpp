// The demo plant's weighing load 7020 printing its box labels to the printer simulator (a real
// process), as the demo's dock does: LPT1 mapped to the simulator's TCP port, to its pseudo-terminal
// and to its spool folder. The simulator keeps each job byte for byte what the label generator
// wrote (etiqueta.txt joined, CR LF), and "Ver Etiqueta" holds the same bytes.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "Planta.h"

#include "devices/PastaTrabalho.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

// Read once. The fixture skips on its own database check, so this value is not consulted there.
const bool g_demo = korva::test::usaPlantaDemo();
// Milliseconds allowed for each wait on the simulator's output and for its exit.
constexpr int kEspera = 30000;   // only a hung simulator reaches it

// sim-impressora started for one test, with its TCP port, terminal and spool folder.
class Simulador {
public:
    explicit Simulador(const QString &pasta)
        : m_trabalhos(pasta + QStringLiteral("/trabalhos")), m_spool(pasta + QStringLiteral("/spool"))
    {
        QDir().mkpath(m_spool);
        m_processo.setProgram(QStringLiteral(SIM_IMPRESSORA));
        // Port 0 lets the operating system pick a free port, which the simulator reports back.
        m_processo.setArguments({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--sem-controle"),
                                 QStringLiteral("--spool"), m_spool, QStringLiteral("--trabalhos"), m_trabalhos});
        // The simulator's stderr goes to the test's own stderr, so only stdout lines are parsed.
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start();
        for (const QString &l : linhasAte(QStringLiteral("pronta"))) {
            if (l.startsWith(QLatin1String("tcp ")))
                m_tcp = QStringLiteral("socket://") + l.mid(4);
            else if (l.startsWith(QLatin1String("pty ")))
                m_pty = l.mid(4);
        }
    }
    // Killed and waited for, so the process has ended before the fixture's temporary folder is
    // removed.
    ~Simulador()
    {
        m_processo.kill();
        m_processo.waitForFinished(kEspera);
    }
    QString tcp() const { return m_tcp; }
    QString pty() const { return m_pty; }
    QString spool() const { return m_spool; }

    // The next job the simulator kept, as its file holds it.
    QByteArray proximoTrabalho()
    {
        // The second space-separated field of the "trabalho" line is the job's file name inside
        // the jobs folder. Placeholder bytes are returned instead of failing, so the comparison
        // shows what was missing.
        const QStringList l = linhasAte(QStringLiteral("trabalho "));
        if (l.isEmpty() || !l.last().startsWith(QLatin1String("trabalho ")))
            return "<nenhum trabalho>";
        QFile f(QDir(m_trabalhos).filePath(l.last().section(QLatin1Char(' '), 1, 1)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }

private:
    // Lines are consumed as they are read, so each call starts after the line the previous call
    // stopped on. On timeout, or if the process exits, the call records a failure and returns
    // everything read so far.
    QStringList linhasAte(const QString &prefixo)
    {
        QStringList lidas;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kEspera && m_processo.state() != QProcess::NotRunning) {
            while (m_processo.canReadLine()) {
                lidas << QString::fromUtf8(m_processo.readLine()).trimmed();
                if (lidas.last().startsWith(prefixo))
                    return lidas;
            }
            // Polls every 200 ms so a process that exits is noticed between reads.
            m_processo.waitForReadyRead(200);
        }
        ADD_FAILURE() << "sim-impressora did not say " << prefixo.toStdString() << ": " << lidas.join(u'|').toStdString();
        return lidas;
    }

    QProcess m_processo;
    QString m_trabalhos, m_spool, m_tcp, m_pty;
};

class DemoPesagemEtiquetaTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Without the demo load 7020 there is nothing to print, so the test is skipped.
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7020")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        ASSERT_TRUE(pasta.isValid());
        // 'DOCA-DEMO', the station the weighing-scale parameters are stored under, is this name
        // upper-cased.
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-demo"); };
        // The lambda captures this, so KORVA_PORTAS returns the current mapaPortas on every
        // lookup. The test can then send LPT1 to another target without installing the hook again.
        host::Workstation::current().environment = [this](const QString &nome) {
            if (nome == QLatin1String("XDG_CACHE_HOME"))
                return pasta.path();
            if (nome == QLatin1String("KORVA_PORTAS"))
                return mapaPortas;
            return QString();
        };
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
        // this dock has no scale port (the weights are given by hand) and prints on LPT1 at 203 dpi
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, TERMINAL_SEM_PORTA_SERIAL, "
                                  "PORTA_IMPRESSORA_1, RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 'DOCA-DEMO', 1, 'LPT1', 1) "
                                  "ON CONFLICT DO NOTHING"));
        // room in the picanha item for a box per kind of printer
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 600, QUANTIDADE_ORIGINAL = 600, "
                                  "QUANTIDADE_FATURAR = 600 WHERE SEQUENCIAL_ITEM_PEDIDO = 8020011"));
        // ON CONFLICT DO NOTHING keeps a row that is already there, so repeated runs against the
        // same database do not fail.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) "
                                  "VALUES (1, $1) ON CONFLICT DO NOTHING"), {sql(QStringLiteral("SELECT session_user")).toString()});
    }

    // Opens the dispatch detail screen for load 7020 as company 1, printing on LPT1. The screen is
    // then switched to scale weighing by checking the radio button and calling its click handler
    // directly.
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreBalanca()
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = 7020;
        c.empresa = 1;
        c.versaoControleEstoque = 1;
        c.portaImpressora = QStringLiteral("LPT1");
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        tela->state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela->rbEmbarqueBalanca->setChecked(true);
        tela->rbEmbarqueBalancaClick();
        return tela;
    }

    // Rebuilds the expected job from etiqueta.txt: its CR LF breaks are removed and one CR LF is
    // appended, which is how the simulator keeps a job.
    QByteArray jobDoArquivo() const
    {
        QFile f(devices::PastaTrabalho() + QStringLiteral("etiqueta.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return "<sem etiqueta.txt>";
        QByteArray b = f.readAll();
        b.replace("\r\n", "");
        return b + "\r\n";
    }

    korva::test::Planta planta;
    QTemporaryDir pasta;
    QString mapaPortas;
};

TEST_F(DemoPesagemEtiquetaTest, WeighedPicanhaLabelReachesTheSimulatorByteForByte)
{
    Simulador sim(pasta.filePath(QStringLiteral("sim")));
    ASSERT_FALSE(sim.tcp().isEmpty());
    ASSERT_FALSE(sim.pty().isEmpty());
    struct Caso {
        const char *nome;
        QString alvo;
    };
    // One box is printed for each target LPT1 is mapped to: the TCP socket, the pseudo-terminal
    // and the spool folder.
    const Caso casos[] = {{"tcp", sim.tcp()}, {"pseudo-terminal", sim.pty()}, {"pasta", sim.spool()}};
    ScriptedOperator op;
    auto tela = abreBalanca();
    ASSERT_TRUE(tela->m_telaLeitura->selecionaItemProduto(1001));
    const double bruto = 21.0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        mapaPortas = QStringLiteral("LPT1=") + c.alvo;
        // Each pass uses manual weights: gross 21.0, with net equal to gross minus the screen's
        // current tare. Confirm is then enabled directly before its handler runs.
        tela->defineFontePesagem(&tela->pesosManuais);
        tela->pesosManuais.definePesos(bruto, bruto - tela->state().valorTara);
        tela->B_Confirma->setEnabled(true);
        // If the confirm fails, the last operator message is printed to explain why.
        ASSERT_TRUE(tela->B_ConfirmaClick()) << (op.calls.empty() ? std::string() : op.calls.back().text.toStdString());
        const QByteArray job = sim.proximoTrabalho();
        EXPECT_EQ(job, jobDoArquivo());
        EXPECT_TRUE(job.startsWith("^XA^CI27^PW812^LL609^FO30,25^A0N,40,40^FD")) << job.constData();
        EXPECT_TRUE(job.endsWith("^FS^XZ\r\n"));
        // the box linked now is the one on the label (its number and the line's plant code 101)
        const QString caixa = planta.sql(QStringLiteral(
            "SELECT le.NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_PCP.LOTE_ENTRADA le "
            "ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA WHERE l.SEQUENCIAL_ITEM_PEDIDO = 8020011 "
            "ORDER BY l.ID_ITEM_PEDIDO_LOTE DESC LIMIT 1")).toString();
        // The box number of the newest lot row linked to the picanha item must appear after
        // "CAIXA: " followed by 101.
        EXPECT_TRUE(job.contains("CAIXA: " + caixa.toLatin1() + "101")) << caixa.toStdString() << " " << job.constData();
        // The screen's last label must hold the same bytes the simulator kept.
        EXPECT_EQ(tela->ultimaEtiqueta(), job);
    }
    // None of the three prints may have shown a dispatch message to the operator.
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty());
}

} // namespace
