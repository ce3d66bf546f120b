// The demo plant's load 7020 weighed through the real detail screen on the demo workstation's
// own scale rows, with the scale simulator behind a real pseudo-terminal: each way of confirming
// (automatic weighing, F5, the confirm button) commits exactly one box link, seen from another
// connection; a fault of the database under the automatic weighing is the weighing's error and
// leaves nothing behind.
#include "HostFixture.h"
#include "Planta.h"
#include "PlantaDemo.h"
#include "SimuladorBalanca.h"

#include "devices/PortasBalanca.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/PainelBalanca.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

using namespace korva;
using korva::test::ScriptedOperator;
using korva::test::Simulador;
using korva::test::espera;

namespace {

const bool g_demo = korva::test::usaPlantaDemo();

class PesagemSimuladorTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7020")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        ASSERT_TRUE(pasta.isValid());
        // The demo workstation: its serial scale COM3 is the simulator's pseudo-terminal.
        estacao = planta.sql(QStringLiteral("SELECT p.ESTACAO FROM KORVA_PCP.PARAMETRO_BALANCA p JOIN "
                                            "KORVA_PCP.PARAMETRO_BALANCA_ITEM i ON i.ID_PARAMETRO_BALANCA = p.ID_PARAMETRO_BALANCA "
                                            "WHERE p.CODIGO_EMPRESA = 1 AND i.COMUNICACAO = 'I'"))
                      .toString();
        ASSERT_FALSE(estacao.isEmpty());
        sim = std::make_unique<Simulador>(pasta.path());
        // LPT1, the dock's label printer, spools into a folder of the test.
        impressora = pasta.filePath(QStringLiteral("impressora"));
        ASSERT_TRUE(QDir().mkpath(impressora));
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("COM3=") + sim->link() + QStringLiteral(";LPT1=") + impressora);
        ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), pasta.path());
        host::Workstation::current().computerName = [this] { return estacao; };
        host::Workstation::current().environment = [this](const QString &nome) { return ambiente.value(nome); };
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
        // the dock user of this test works on the tendal line, as the demo's operator does
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) "
                                  "VALUES (1, $1) ON CONFLICT DO NOTHING"),
                   {sql(QStringLiteral("SELECT session_user")).toString()});
    }

    void TearDown() override
    {
        if (tela)
            tela->hide();
        tela.reset();
        sim.reset();
        HostFixture::TearDown();
    }

    // Load 7020 in scale mode, as the operator chooses it, on the picanha's item.
    void abreEmModoBalanca()
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = 7020;
        c.empresa = 1;
        c.versaoControleEstoque = 1;
        c.portaImpressora = QStringLiteral("LPT1");   // the port the load list chose at its start
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        tela->show();   // offscreen: F5 acts while the panel's button is visible
        QApplication::processEvents();
        tela->rbEmbarqueBalanca->click();
        ASSERT_TRUE(tela->portasBalanca->conectada());
        ASSERT_TRUE(tela->m_telaLeitura->selecionaItemProduto(1001));
        ASSERT_DOUBLE_EQ(tela->state().valorTara, 1.0);
    }

    bool lampada(bool acesa)
    {
        return QTest::qWaitFor([&] { return tela->painelBalanca->LedConfirma->ligada() == acesa; }, espera);
    }
    bool mostra(const char *bruto)
    {
        return QTest::qWaitFor([&] { return tela->painelBalanca->Label22->text() == QLatin1String(bruto); }, espera);
    }

    // Committed links of the picanha's item and the scale frames recorded with them, read by a
    // connection of its own.
    int links()
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 8020011"))
            .toInt();
    }
    int quadros() { return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO")).toInt(); }
    QString resumo()
    {
        return planta.sql(QStringLiteral(
                              "SELECT string_agg(le.PESO::numeric(10,3) || '/' || le.ORIGEM || '/' || l.PESO::numeric(10,3) || '/' || "
                              "  (SELECT count(*) > 0 AND bool_and(q.PESO_LIDO = 21 AND q.ESTAVEL = 1 "
                              "          AND q.ID_ITEM_PEDIDO_LOTE = l.ID_ITEM_PEDIDO_LOTE "
                              "          AND position('S0021000' in encode(q.QUADRO, 'escape')) > 0) "
                              "     FROM KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO q WHERE q.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA), "
                              "  ',' ORDER BY le.ID_LOTE_ENTRADA) "
                              "FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA "
                              "WHERE l.SEQUENCIAL_ITEM_PEDIDO = 8020011"))
            .toString();
    }

    korva::test::Planta planta;
    QTemporaryDir pasta;
    QHash<QString, QString> ambiente;
    QString estacao;
    QString impressora;
    std::unique_ptr<Simulador> sim;
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> tela;
};

// 21 kg on the scale (20 kg net of the picanha's 1 kg tare), confirmed three ways, the scale
// unloaded between them: three boxes, one link each, each with the stable frames behind it.
TEST_F(PesagemSimuladorTest, EachWayOfConfirmingCommitsOneLink)
{
    ScriptedOperator op;
    op.answerOption(0);   // 40 of the 60 kg ordered: the item's minimum is reached, and kept open
    abreEmModoBalanca();
    enum class Forma { Automatica, F5, Botao };
    const std::pair<Forma, const char *> formas[] = {{Forma::Automatica, "automatic"}, {Forma::F5, "F5"}, {Forma::Botao, "button"}};
    int esperados = links();
    for (const auto &[forma, nome] : formas) {
        SCOPED_TRACE(nome);
        tela->cbPesaAutomatico->setChecked(forma == Forma::Automatica);
        sim->comando(QStringLiteral("peso 21"));
        if (forma == Forma::F5) {
            ASSERT_TRUE(lampada(true));
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
            QWidget *foco = QApplication::focusWidget();
            QApplication::sendEvent(foco && foco->window() == tela.get() ? foco : tela.get(), &tecla);
        } else if (forma == Forma::Botao) {
            ASSERT_TRUE(lampada(true));
            QTest::mouseClick(tela->B_Confirma, Qt::LeftButton);
        }
        ++esperados;
        ASSERT_TRUE(QTest::qWaitFor([&] { return links() == esperados; }, espera))
            << links() << " links; " << (op.calls.empty() ? std::string() : op.calls.back().text.toStdString());
        // The same load stays on the scale a while: no second box for it.
        ASSERT_TRUE(lampada(false));
        QTest::qWait(500);
        EXPECT_EQ(links(), esperados);
        if (forma == Forma::Automatica) {
            EXPECT_FALSE(tela->painelBalanca->LblPesoConfirmado->isHidden());
        }
        sim->comando(QStringLiteral("descarrega"));
        ASSERT_TRUE(mostra("0,000"));
    }
    EXPECT_TRUE(resumo().endsWith(QStringLiteral("20.000/E/20.000/true,20.000/E/20.000/true,20.000/E/20.000/true")))
        << resumo().toStdString();
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 0u);
    const auto opcoes = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(opcoes.size(), 1u) << opcoes.back().title.toStdString() << ": " << opcoes.back().text.toStdString();
    EXPECT_EQ(opcoes[0].title, QStringLiteral("OpcaoLimiteMinimo"));
    EXPECT_EQ(QDir(impressora).entryList(QDir::Files).size(), 3);   // one label per box
}

// A fault of the database while the automatic weighing confirms is the weighing routine's
// error, with the database's message; nothing is written, the screen stays in scale mode, and
// the same load is not tried again until the scale is unloaded.
TEST_F(PesagemSimuladorTest, DatabaseFaultUnderAutomaticWeighingIsTheWeighingsError)
{
    planta.sql(QStringLiteral("ALTER TABLE KORVA_PCP.LOTE_ENTRADA ADD CONSTRAINT lote_entrada_sem_doca "
                              "CHECK (NOME_TERMINAL IS DISTINCT FROM '%1') NOT VALID")
                   .arg(estacao));
    struct Remove {
        korva::test::Planta &p;
        ~Remove() { p.sql(QStringLiteral("ALTER TABLE KORVA_PCP.LOTE_ENTRADA DROP CONSTRAINT IF EXISTS lote_entrada_sem_doca")); }
    } remove{planta};
    ScriptedOperator op;
    abreEmModoBalanca();
    const int linksAntes = links();
    const int quadrosAntes = quadros();
    tela->cbPesaAutomatico->setChecked(true);
    sim->comando(QStringLiteral("peso 21"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !op.callsOf(ScriptedOperator::Kind::Message).empty(); }, espera));
    QTest::qWait(500);
    const auto erros = op.callsOf(ScriptedOperator::Kind::Message);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].icon, ScriptedOperator::Icon::Critical);
    EXPECT_TRUE(erros[0].text.startsWith(QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:"))) << erros[0].text.toStdString();
    EXPECT_TRUE(erros[0].text.contains(QStringLiteral("lote_entrada_sem_doca"))) << erros[0].text.toStdString();
    EXPECT_EQ(links(), linksAntes);
    EXPECT_EQ(quadros(), quadrosAntes);
    EXPECT_TRUE(tela->rbEmbarqueBalanca->isChecked());
    EXPECT_TRUE(tela->state().pesagemAtiva);
    EXPECT_TRUE(mostra("21,000"));
}

} // namespace
