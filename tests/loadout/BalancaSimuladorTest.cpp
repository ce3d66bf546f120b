// The dock scale end to end: the scale simulator on a real pseudo-terminal and on loopback TCP,
// the port owner, the scale's reading and the real detail screen (offscreen) in scale mode.
#include "DetalheFixture.h"
#include "SimuladorBalanca.h"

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
using korva::test::Simulador;
using korva::test::espera;

namespace {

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
            " SLEEP, UTILIZA_ESTABILIZACAO_BALANCA, TERMINAL_SEM_PORTA_SERIAL, TIPO_LEITOR, JANELA_PESO_MS) "
            "VALUES ($1, $1, 'DOCA-BALANCA', 'GENERICA', 'COM3', 9600, 8, 1, 'NENHUM', 'NENHUM', 2, 13, 7, 3, 2, 3, 'S', 'M', "
            " 3, 0, 1, 0, 'L', 1500) RETURNING ID_PARAMETRO_BALANCA"), {empresa});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, "
                                  " DESCRICAO_BALANCA, PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL) "
                                  "VALUES ($1, 1, 'SERIAL', 1, 'S', 0)"), {estacao});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, "
                                  " DESCRICAO_BALANCA, PADRAO, COMUNICACAO, IP, IP_PORTA, DETECTAR_PORTA_SERIAL, "
                                  " TAMANHO_BUFFER, POSICOES_PESO, POSICOES_ESTAB) "
                                  "VALUES ($1, 1, 'REDE', 0, 'I', '127.0.0.1', $2, 0, 9, 2, 1)"),
                   {estacao, sim->portaTcp()});
        // A tendal line of the user, a tendal lot, and an order item of a 20 kg product (unloaded below 3 kg).
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, "
                                  "TIPO_PROCESSO) VALUES ($1, 'TENDAL', $1, 'T')"), {empresa});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) "
                                  "VALUES ($1, session_user)"), {empresa});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, NUMERO_LOTE, CODIGO_EMPRESA, "
                                  "ORIGEM, OPERACAO) VALUES ($1, 'Lote tendal', 11, $2, 'T', 'PR')"), {planta.proximo(), empresa});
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
        tela->rbEmbarqueBalanca->click();
        ASSERT_TRUE(tela->rbEmbarqueBalanca->isChecked());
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
    EXPECT_EQ(tela->leituraBalanca->janelaMs(), 1500);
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
    EXPECT_EQ(tela->leituraBalanca->janelaMs(), 1500);   // the workstation's, for each of its scales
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
