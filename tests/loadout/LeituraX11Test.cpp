// The dock as the operator meets it: korva-host on a copy of the demo plant, on a real X server
// (Xvfb) with a window manager (openbox), and a keyboard-emulating reader played by xdotool,
// which types each code through the X test extension a key every 5 ms and ends it with Return.
// Opens load 7001 from the load list, scans at once, scans a refused box with two more scans
// behind it while the refusal shows, answers it with a deliberate Return, sends an empty Return,
// scans a box that warns with one more scan behind it; the load then holds exactly the boxes that
// were to go in.
#include "PlantaDemo.h"
#include "TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using korva::test::TestDatabase;

namespace {

// This program's database is a copy of the demo plant.
const bool g_demo = korva::test::usaPlantaDemo();

// The longest gap between a scan's keys on this dock. Wider than a reader needs (a few ms), so a
// busy test machine that delays xdotool does not split a scan; the operator's pauses below are
// many times longer.
constexpr int kIntervaloLeitor = 150;
constexpr int kEspera = 30000;   // the longest wait for a window or a read, in ms

// A program of the test, ended when the test ends.
class Processo {
public:
    Processo(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &ambiente)
    {
        m_p.setProcessEnvironment(ambiente);
        m_p.setProcessChannelMode(QProcess::MergedChannels);
        m_p.start(programa, argumentos);
    }
    ~Processo()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.terminate();
            if (!m_p.waitForFinished(5000)) {
                m_p.kill();
                m_p.waitForFinished(5000);
            }
        }
    }
    QProcess &p() { return m_p; }

private:
    QProcess m_p;
};

class LeituraX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || xdotool.isEmpty() || openbox.isEmpty())
            GTEST_SKIP() << "Xvfb, xdotool or openbox not installed (./run test installs them)";
        ASSERT_TRUE(dir.isValid());
        auto &db = TestDatabase::instance();
        if (db.admin(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7001")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // Load 7001 alone in the load list of company 1: the others go back beyond its period.
        db.admin(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET DATA = DATA - interval '60 days' "
                                "WHERE CODIGO_EMPRESA = 1 AND SEQUENCIAL_ROMANEIO <> 7001"));
        const QString senha = db.ensureUser(QStringLiteral("expedicao"));
        config = dir.filePath(QStringLiteral("korva.conf"));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("KORVA_DB_SERVER=%1\nKORVA_DB_USER=expedicao\nKORVA_DB_PASSWORD=%2\nKORVA_DEFAULT_COMPANY=1\n")
                    .arg(db.serverName(), senha).toUtf8());
        f.close();

        // The X server picks a free display and tells it on the descriptor given.
        ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
        ambiente.insert(QStringLiteral("HOME"), dir.path());
        x = std::make_unique<Processo>(xvfb, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                          QStringLiteral("-screen"), QStringLiteral("0"),
                                                          QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                                          QStringLiteral("tcp")},
                                       ambiente);
        QString saida;
        QElapsedTimer t;
        t.start();
        while (!saida.contains(u'\n') && t.elapsed() < kEspera) {
            x->p().waitForReadyRead(500);
            saida += QString::fromLocal8Bit(x->p().readAllStandardOutput());
            ASSERT_NE(x->p().state(), QProcess::NotRunning) << "Xvfb ended: " << saida.toStdString();
        }
        bool ok = false;
        const int tela = saida.section(u'\n', 0, 0).trimmed().toInt(&ok);
        ASSERT_TRUE(ok) << "no display from Xvfb: " << saida.toStdString();
        ambiente.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(tela));

        wm = std::make_unique<Processo>(openbox, QStringList{QStringLiteral("--sm-disable")}, ambiente);
        // The window manager is up once it names the desktop.
        ASSERT_TRUE(espera([&] { return xdo({QStringLiteral("get_desktop")}).ok; })) << "openbox did not start";
    }

    struct Resultado {
        bool ok = false;
        QString saida;
    };

    // One xdotool command, bounded in time.
    Resultado xdo(const QStringList &argumentos, int limite = kEspera)
    {
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(xdotool, argumentos);
        Resultado r;
        if (!p.waitForFinished(limite)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        r.saida = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        return r;
    }

    // Polls `condicao` until it holds or the wait is over.
    template <typename F>
    bool espera(F condicao)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kEspera) {
            if (condicao())
                return true;
            QThread::msleep(100);
        }
        return condicao();
    }

    // The window whose title matches `padrao` (a regular expression of xdotool, on bytes: accented
    // letters are left to ".*"), once it exists and has the keyboard.
    QString janelaAtiva(const QString &padrao)
    {
        QString id;
        espera([&] {
            const Resultado r = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), padrao}, 5000);
            id = r.ok ? r.saida.section(u'\n', -1) : QString();
            return !id.isEmpty();
        });
        if (id.isEmpty())
            return {};
        const bool ativa = espera([&] {
            if (xdo({QStringLiteral("getactivewindow")}, 5000).saida == id)
                return true;
            xdo({QStringLiteral("windowactivate"), id}, 5000);
            return false;
        });
        return ativa ? id : QString();
    }

    bool existe(const QString &padrao)
    {
        return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), padrao}, 5000).ok;
    }

    // The titles of the visible windows, for the failure messages.
    std::string janelas()
    {
        QStringList titulos;
        const Resultado r = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")}, 5000);
        for (const QString &id : r.saida.split(u'\n', Qt::SkipEmptyParts))
            titulos << xdo({QStringLiteral("getwindowname"), id}, 5000).saida;
        return (QStringLiteral("windows: ") + titulos.join(QStringLiteral(" | ")) + QStringLiteral("; active: ")
                + xdo({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, 5000).saida).toStdString();
    }

    // The reader: the code a key every 5 ms, then Return, in one go (one key command: each
    // character of a code is its own key name).
    void le(const QString &codigo)
    {
        QStringList teclas{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("5")};
        for (const QChar c : codigo)
            teclas << QString(c);
        teclas << QStringLiteral("Return");
        ASSERT_TRUE(xdo(teclas).ok);
    }

    // The operator's Return, after a pause no reader makes.
    void enter()
    {
        QThread::msleep(kIntervaloLeitor * 4);
        ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}).ok);
    }

    // The boxes linked to load 7001, in the order they were linked.
    QStringList lidas()
    {
        const QVariant v = TestDatabase::instance().admin(QStringLiteral(
            "SELECT string_agg(l.NUMERO_CAIXA, ',' ORDER BY l.ID_ITEM_PEDIDO_LOTE) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
            "JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO WHERE p.SEQUENCIAL_ROMANEIO = 7001"));
        return v.isNull() ? QStringList() : v.toString().split(u',');
    }

    QString xvfb, xdotool, openbox, config;
    QTemporaryDir dir;
    QProcessEnvironment ambiente;
    std::unique_ptr<Processo> x, wm;
};

TEST_F(LeituraX11Test, ScansAtReaderSpeedAreNeverLost)
{
    ASSERT_TRUE(lidas().isEmpty());
    QProcessEnvironment doca = ambiente;
    doca.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    doca.insert(QStringLiteral("KORVA_INTERVALO_LEITOR"), QString::number(kIntervaloLeitor));
    Processo host(QStringLiteral(KORVA_HOST_PATH), {QStringLiteral("--config"), config}, doca);
    const auto saida = [&] { return janelas() + "\n" + QString::fromLocal8Bit(host.p().readAll()).toStdString(); };

    // The load list, with load 7001 alone: "&Detalhes" opens it.
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Expedi.*o$")).isEmpty()) << saida();
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("alt+d")}).ok);
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Detalhes da Expedi")).isEmpty()) << saida();

    // A box refused by first in, first out, scanned at once: the refusal shows.
    le(QStringLiteral("10000101"));
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Mensagem$")).isEmpty()) << saida();
    // Two scans while it shows: kept, the window stays and says two reads wait.
    le(QStringLiteral("10000106"));
    le(QStringLiteral("10000406"));
    ASSERT_TRUE(espera([&] { return existe(QStringLiteral("^Mensagem - 2 leituras aguardando$")); })) << saida();
    EXPECT_TRUE(lidas().isEmpty());
    // The operator's Return closes it; the two waiting boxes are read and go in, in order.
    enter();
    EXPECT_TRUE(espera([&] { return lidas().size() >= 2; })) << saida();
    EXPECT_EQ(lidas().join(u','), QStringLiteral("10000106,10000406"));
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Detalhes da Expedi")).isEmpty()) << saida();

    // A double press (an empty Return) changes nothing; the next scan is read: 10000105 is two
    // days younger than the oldest free picanha, so it goes in after a warning. A scan made while
    // the warning shows waits for it; its own warning follows, and both boxes go in.
    enter();
    le(QStringLiteral("10000105"));
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Mensagem$")).isEmpty()) << saida();
    le(QStringLiteral("10000104"));
    ASSERT_TRUE(espera([&] { return existe(QStringLiteral("^Mensagem - 1 leitura aguardando$")); })) << saida();
    enter();
    EXPECT_TRUE(espera([&] { return lidas().size() >= 3; })) << saida();
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Mensagem$")).isEmpty()) << saida();
    enter();
    EXPECT_TRUE(espera([&] { return lidas().size() >= 4; })) << saida();
    EXPECT_EQ(lidas().join(u','), QStringLiteral("10000106,10000406,10000105,10000104"));
    ASSERT_FALSE(janelaAtiva(QStringLiteral("^Detalhes da Expedi")).isEmpty()) << saida();
    EXPECT_FALSE(existe(QStringLiteral("^Mensagem")));
}

} // namespace
