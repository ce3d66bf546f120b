// The dock scale end to end: the scale simulator on a real pseudo-terminal and on loopback TCP,
// the port owner, the scale's reading and the real detail screen (offscreen) in scale mode.
#include "DetalheFixture.h"

#include "devices/PortasBalanca.h"
#include "devices/Rotinas.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/PainelBalanca.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace korva;

namespace {

constexpr int espera = 10000;   // ms a condition may take on a loaded machine (never a timing check)

// The scale simulator in a process of its own, with its endpoints and its control socket.
class Simulador {
public:
    explicit Simulador(const QString &pasta, const QStringList &extra = {})
    {
        m_controle = pasta + QStringLiteral("/controle.sock");
        m_link = pasta + QStringLiteral("/com3");
        m_processo.setProgram(QStringLiteral(SIM_BALANCA));
        m_processo.setArguments(QStringList{QStringLiteral("--pty-link"), m_link, QStringLiteral("--tcp"),
                                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--controle"), m_controle,
                                            QStringLiteral("--intervalo"), QStringLiteral("20")}
                                + extra);
        m_processo.start();
        while (m_processo.waitForReadyRead(espera) || m_processo.canReadLine()) {
            while (m_processo.canReadLine()) {
                const QString linha = QString::fromUtf8(m_processo.readLine()).trimmed();
                if (linha.startsWith(QLatin1String("tcp ")))
                    m_portaTcp = linha.section(u':', -1).toInt();
                if (linha == QLatin1String("pronto"))
                    return;
            }
        }
        throw std::runtime_error("scale simulator did not start");
    }
    ~Simulador()
    {
        comando(QStringLiteral("sair"));
        if (!m_processo.waitForFinished(3000))
            m_processo.kill();
        m_processo.waitForFinished(3000);
    }
    QString link() const { return m_link; }
    int portaTcp() const { return m_portaTcp; }
    // One command; the simulator's answer ("ok ...").
    QString comando(const QString &texto)
    {
        QLocalSocket s;
        s.connectToServer(m_controle);
        if (!s.waitForConnected(espera))
            return {};
        s.write((texto + u'\n').toUtf8());
        s.flush();
        while (!s.canReadLine() && s.waitForReadyRead(espera)) {
        }
        return QString::fromUtf8(s.readLine()).trimmed();
    }

private:
    QProcess m_processo;
    QString m_controle, m_link;
    int m_portaTcp = 0;
};

class BalancaSimuladorTest : public korva::test::DetalheFixture {
protected:
    BalancaSimuladorTest() : DetalheFixture(QStringLiteral("doca-balanca")) {}

    void SetUp() override
    {
        DetalheFixture::SetUp();
        ASSERT_TRUE(pasta.isValid());
        sim = std::make_unique<Simulador>(pasta.path());
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("COM3=") + sim->link());
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), pasta.path());
        host::Workstation::current().environment = [this](const QString &nome) { return ambiente.value(nome); };

        // The workstation: a serial scale on COM3 (the default) and a network scale.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) "
                                  "VALUES (1, 'GENERICA', 'G') ON CONFLICT DO NOTHING"));
        const QVariant estacao = planta.sql(QStringLiteral(
            "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, PORTA, "
            " BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO, INICIO_STRING, FIM_STRING, TAMANHO_STRING, "
            " POSICOES_PESO, POSICOES_ESTAB, NUMERO_DECIMAIS, CARACTER_ESTAB, CARACTER_ZERADA, QUANTIDADE_VERIFICACAO_PESO, "
            " SLEEP, UTILIZA_ESTABILIZACAO_BALANCA, TERMINAL_SEM_PORTA_SERIAL) "
            "VALUES ($1, $1, 'DOCA-BALANCA', 'GENERICA', 'COM3', 9600, 8, 1, 'NENHUM', 'NENHUM', 2, 13, 7, 3, 2, 3, 'S', 'M', "
            " 3, 0, 1, 0) RETURNING ID_PARAMETRO_BALANCA"), {empresa});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, "
                                  " DESCRICAO_BALANCA, PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL) "
                                  "VALUES ($1, 1, 'SERIAL', 1, 'S', 0)"), {estacao});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, "
                                  " DESCRICAO_BALANCA, PADRAO, COMUNICACAO, IP, IP_PORTA, DETECTAR_PORTA_SERIAL, "
                                  " TAMANHO_BUFFER, POSICOES_PESO, POSICOES_ESTAB) "
                                  "VALUES ($1, 1, 'REDE', 0, 'I', '127.0.0.1', $2, 0, 9, 2, 1)"),
                   {estacao, sim->portaTcp()});
        // A tendal line of the user, and an order item of a 20 kg product (unloaded below 3 kg).
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, "
                                  "TIPO_PROCESSO) VALUES ($1, 'TENDAL', $1, 'T')"), {empresa});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) "
                                  "VALUES ($1, session_user)"), {empresa});
        produto = planta.novoProduto(&codigoProduto, 20);
        planta.itemDe(planta.pedido(romaneio, empresa), produto, 10);
        // Its material names an (empty) box label, as a labelled product's does: a weighing's box
        // is read into the item through its label.
        const QVariant layout = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO) VALUES ('CAIXA') "
                                                          "RETURNING ID_LAYOUT_EXP"));
        planta.sql(QStringLiteral("INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_LAYOUT_EXP) VALUES ($1, 'M', $2)"),
                   {empresa, layout});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET CODIGO_MATERIAL = $1 WHERE SEQUENCIAL_PRODUTO = $2"), {empresa, produto});
    }

    void TearDown() override
    {
        // Closed before it goes, as the load list does: leaving a field still runs its handler.
        if (tela)
            tela->hide();
        tela.reset();
        sim.reset();
        DetalheFixture::TearDown();
    }

    // The screen in scale mode on its default (serial) scale, the product chosen.
    void abreEmModoBalanca()
    {
        tela = abreTela();
        tela->show();   // offscreen: F5/F6 act while the panel's button is visible
        QApplication::processEvents();
        tela->rbEmbarqueBalanca->setChecked(true);
        tela->NumEdit3->setText(QString::number(codigoProduto));
        tela->NumEdit3Exit();
        ASSERT_TRUE(tela->portasBalanca->conectada());
        ASSERT_TRUE(tela->state().pesagemAtiva);
        ASSERT_TRUE(tela->leituraBalanca->Nova_Pesagem);
    }

    // The operator picks a scale of the combo.
    void escolheBalanca(int linha)
    {
        tela->cmbBalanca->setCurrentIndex(linha);
        emit tela->cmbBalanca->activated(linha);
    }

    bool mostra(const char *bruto, bool lampada)
    {
        return QTest::qWaitFor(
            [&] {
                return tela->painelBalanca->Label22->text() == QLatin1String(bruto)
                       && tela->painelBalanca->LedConfirma->ligada() == lampada;
            },
            espera);
    }

    QTemporaryDir pasta;
    QHash<QString, QString> ambiente;
    std::unique_ptr<Simulador> sim;
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> tela;
    double produto = 0;
    int codigoProduto = 0;
};

} // namespace

// Frames of the simulator reach the real screen from the pseudo-terminal and from TCP, also
// written a few bytes at a time; the lamp goes on for a stable load and off when it moves.
TEST_F(BalancaSimuladorTest, FramesReachTheScreenFromSerialAndNetwork)
{
    abreEmModoBalanca();
    ASSERT_EQ(sim->comando(QStringLiteral("peso 12,345")).left(2), QStringLiteral("ok"));
    EXPECT_TRUE(mostra("12,345", true));
    EXPECT_TRUE(tela->B_Confirma->isEnabled());
    sim->comando(QStringLiteral("modo instavel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tela->painelBalanca->LedConfirma->ligada(); }, espera));
    EXPECT_FALSE(tela->B_Confirma->isEnabled());

    // The network scale, frames cut into 3-byte writes.
    sim->comando(QStringLiteral("modo estavel"));
    sim->comando(QStringLiteral("fragmenta 3"));
    sim->comando(QStringLiteral("peso 7,5"));
    escolheBalanca(1);
    ASSERT_EQ(tela->leituraBalanca->parametro().balancaComunicacao, QStringLiteral("I"));
    EXPECT_TRUE(mostra("7,500", true));
    EXPECT_TRUE(tela->leituraBalanca->pesoValido(QDateTime::currentDateTime()));
    EXPECT_TRUE(op.calls.empty());
}

// Automatic weighing presses the confirm button once per load, shows "Peso Confirmado!" when
// the confirmation saved, and offers the next load only after the scale was unloaded. A
// network scale that drops its connection is reconnected and its weight is not confirmed
// again.
TEST_F(BalancaSimuladorTest, AutomaticWeighingOncePerLoadAcrossADisconnect)
{
    abreEmModoBalanca();
    tela->cbPesaAutomatico->setChecked(true);
    int confirmacoes = 0;
    QObject::connect(tela->B_Confirma, &QToolButton::clicked, tela.get(), [&] {
        ++confirmacoes;
        EXPECT_TRUE(tela->leituraBalanca->confirmando());
        EXPECT_TRUE(tela->leituraBalanca->pesoValido(QDateTime::currentDateTime()));
        EXPECT_FALSE(tela->leituraBalanca->quadrosDoPeso().isEmpty());
        tela->state().gravou = true;
    });
    sim->comando(QStringLiteral("peso 15"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmacoes == 1; }, espera));
    EXPECT_FALSE(tela->painelBalanca->LblPesoConfirmado->isHidden());
    EXPECT_TRUE(tela->painelBalanca->TmrPesoConfirmado->isActive());

    // On the network scale: the same 15 kg is not a new load; the connection drops and comes
    // back under it, still nothing; unloaded and loaded again, the second confirmation.
    tela->portasBalanca->intervaloReconexaoMs = 100;
    escolheBalanca(1);
    EXPECT_TRUE(mostra("15,000", false));
    QSignalSpy quedas(tela->portasBalanca, &devices::PortasBalanca::desconectou);
    QSignalSpy retornos(tela->portasBalanca, &devices::PortasBalanca::reabriu);
    sim->comando(QStringLiteral("modo desconecta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quedas.count() > 0; }, espera));
    sim->comando(QStringLiteral("modo estavel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return retornos.count() > 0; }, espera));
    EXPECT_TRUE(mostra("15,000", false));
    QTest::qWait(300);
    EXPECT_EQ(confirmacoes, 1);
    sim->comando(QStringLiteral("descarrega"));
    EXPECT_TRUE(mostra("0,000", false));
    sim->comando(QStringLiteral("peso 15"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmacoes == 2; }, espera));
}

// Garbage and a drifting scale never confirm; F6 turns weighing off (figures cleared, the
// port still open) and on again without offering the load that stayed on the scale.
TEST_F(BalancaSimuladorTest, GarbageDriftAndF6)
{
    abreEmModoBalanca();
    tela->cbPesaAutomatico->setChecked(true);
    int confirmacoes = 0;
    QObject::connect(tela->B_Confirma, &QToolButton::clicked, tela.get(), [&] { ++confirmacoes; });
    for (const char *modo : {"modo lixo", "modo deriva", "modo instavel"}) {
        // The mode first: a weight set before it would go out stable for a moment.
        sim->comando(QString::fromLatin1(modo));
        sim->comando(QStringLiteral("peso 20"));
        QTest::qWait(400);
        EXPECT_FALSE(tela->painelBalanca->LedConfirma->ligada()) << modo;
    }
    EXPECT_EQ(confirmacoes, 0);

    sim->comando(QStringLiteral("modo estavel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmacoes == 1; }, espera));
    ASSERT_TRUE(tela->B_Desativa->isVisible());
    const auto f6 = [&] {
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
        QWidget *foco = QApplication::focusWidget();
        QApplication::sendEvent(foco && foco->window() == tela.get() ? foco : tela.get(), &tecla);
    };
    f6();
    EXPECT_FALSE(tela->state().pesagemAtiva);
    EXPECT_EQ(tela->B_Desativa->text(), QStringLiteral("Ativar - F6"));
    EXPECT_EQ(tela->painelBalanca->label_pesagem_desativada->text(), QStringLiteral("Pesagem Desativada"));
    EXPECT_TRUE(tela->painelBalanca->Label22->text().isEmpty());
    EXPECT_TRUE(tela->portasBalanca->conectada());
    f6();
    EXPECT_TRUE(tela->state().pesagemAtiva);
    EXPECT_EQ(tela->B_Desativa->text(), QStringLiteral("Desativar - F6"));
    EXPECT_TRUE(mostra("20,000", false));
    QTest::qWait(300);
    EXPECT_EQ(confirmacoes, 1);
}

// The serial device goes away under a weight (the adapter pulled out) and comes back at the
// same name: the port is reopened by itself, what was read before is forgotten, and the weight
// read afresh is offered again (it was never confirmed).
TEST_F(BalancaSimuladorTest, VanishedSerialDeviceIsReopened)
{
    abreEmModoBalanca();
    tela->portasBalanca->intervaloReconexaoMs = 100;
    sim->comando(QStringLiteral("peso 9"));
    ASSERT_TRUE(mostra("9,000", true));
    QSignalSpy quedas(tela->portasBalanca, &devices::PortasBalanca::desconectou);
    QSignalSpy retornos(tela->portasBalanca, &devices::PortasBalanca::reabriu);
    sim.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quedas.count() > 0; }, espera));
    EXPECT_FALSE(tela->painelBalanca->LedConfirma->ligada());
    EXPECT_FALSE(tela->leituraBalanca->pesoValido(QDateTime::currentDateTime()));
    EXPECT_FALSE(tela->portasBalanca->conectada());

    sim = std::make_unique<Simulador>(pasta.path(), QStringList{QStringLiteral("--peso"), QStringLiteral("9")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return retornos.count() > 0; }, espera));
    EXPECT_TRUE(tela->portasBalanca->conectada());
    EXPECT_TRUE(mostra("9,000", true));
}
