// The demo plant's weighing load 7020 through the real detail screen, as the README tells an
// operator to try it: a labelled and a label-less product weighed in scale mode, and the export
// item's 1 % tolerance.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "Planta.h"
#include "TestDatabase.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loads/TF_Verifica_Senha.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

// Calls usaPlantaDemo during static initialisation, before any test of this file runs; the stored
// value is never read afterwards.
const bool g_demo = korva::test::usaPlantaDemo();

class PesagemDemoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Without load 7020 in the database the fixture skips the test, so neither case runs
        // against a plant lacking it.
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7020")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // A fixed station name, so the scale parameter row below and the NOME_TERMINAL count in
        // the first test refer to the one workstation, spelled 'DOCA-DEMO' in the rows.
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-demo"); };
        // Every environment variable reads as empty here, so the screen sees no port map or cache
        // folder from the host.
        host::Workstation::current().environment = [](const QString &) { return QString(); };
        // Selects company 1 on the fixture's session, matching the screen context's empresa = 1.
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
        // this test's dock has no scale port: the weights are given by hand
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, TERMINAL_SEM_PORTA_SERIAL) "
                                  "VALUES (1, 'DOCA-DEMO', 1) ON CONFLICT DO NOTHING"));
        // the dock user of this test works on the tendal line, as the demo's operator does
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME) "
                                  "VALUES (1, $1) ON CONFLICT DO NOTHING"), {sql(QStringLiteral("SELECT session_user")).toString()});
    }

    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreBalanca()
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = 7020;
        c.empresa = 1;
        c.versaoControleEstoque = 1;
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        // The reader type is overwritten after FormShow and before scale mode is entered;
        // setChecked does not emit clicked, so the click handler is called directly.
        tela->FormShow();
        tela->state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela->rbEmbarqueBalanca->setChecked(true);
        tela->rbEmbarqueBalancaClick();
        return tela;
    }

    // Gives the gross weight by hand and derives the net from the selected item's tare, e.g. 21.0
    // gross with 1.0 tare gives 20.0 net. The button is enabled because its handler is called
    // directly, whose result is returned.
    static bool pesa(loadout::TF_ExpedicaoNovoDetalhe &tela, double bruto)
    {
        tela.defineFontePesagem(&tela.pesosManuais);
        tela.pesosManuais.definePesos(bruto, bruto - tela.state().valorTara);
        tela.B_Confirma->setEnabled(true);
        return tela.B_ConfirmaClick();
    }

    korva::test::Planta planta;
};

TEST_F(PesagemDemoTest, Load7020WeighsLabelledAndLabelLessProducts)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    EXPECT_EQ(tela->NumEdit1->text(), QStringLiteral("101"));
    EXPECT_EQ(tela->DBLookupLinhaProducao->currentText(), QStringLiteral("TENDAL 01"));
    // picanha 1001: one piece, 1.000 kg of tare
    ASSERT_TRUE(tela->m_telaLeitura->selecionaItemProduto(1001));
    ASSERT_EQ(tela->NumEdit3->text(), QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(tela->state().valorTara, 1.0);
    // On failure, the last operator message, if any, is printed.
    ASSERT_TRUE(pesa(*tela, 21.0)) << (op.calls.empty() ? std::string() : op.calls.back().text.toStdString());
    // Only the text after the first colon is compared, which drops the box number: 21.0 gross
    // minus 1.0 tare is 20.000, origin E.
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT string_agg(le.NUMERO_CAIXA || ':' || le.PESO::numeric(10,3) || ':' || le.ORIGEM, ',') "
                                        "FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_PCP.LOTE_ENTRADA le "
                                        "ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA WHERE l.SEQUENCIAL_ITEM_PEDIDO = 8020011"))
                  .toString()
                  .section(QLatin1Char(':'), 1),
              QStringLiteral("20.000:E"));
    // costela em peças 5101, without labels: 0.500 kg of tare
    ASSERT_TRUE(tela->m_telaLeitura->selecionaItemProduto(5101));
    EXPECT_DOUBLE_EQ(tela->state().valorTara, 0.5);
    ASSERT_TRUE(pesa(*tela, 13.0)) << (op.calls.empty() ? std::string() : op.calls.back().text.toStdString());
    // The label-less product's net weight, 13.0 minus 0.5, lands on the item's own total.
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT QUANTIDADE_PESO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 8020012"))
                         .toDouble(),
                     12.5);
    // Two confirmations, two boxes of origin E from this station.
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ORIGEM = 'E' AND NOME_TERMINAL = 'DOCA-DEMO'"))
                  .toInt(),
              2);
}

TEST_F(PesagemDemoTest, ExportItemClosesWithinOnePercent)
{
    auto &tdb = korva::test::TestDatabase::instance();
    const QString senha = tdb.ensureUser(QStringLiteral("pes_demo_supervisor"));
    // The supervisor is an employee with ENCERRAR_ITEM_EXPEDICAO = 1, whose password signs the
    // closing dialog.
    planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ENCERRAR_ITEM_EXPEDICAO) "
                              "VALUES (990001, 'Supervisor', 'pes_demo_supervisor', 1) ON CONFLICT DO NOTHING"));
    // Fills in only the password dialog and presses Return; any other modal is left alone, and 0
    // is returned either way.
    const auto assina = [senha](QWidget *janela) {
        auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
        if (!dlg)
            return 0;
        dlg->Usuario->setText(QStringLiteral("pes_demo_supervisor"));
        dlg->Senha->setFocus();
        QTest::keyClicks(dlg->Senha, senha);
        QTest::keyClick(dlg->Senha, Qt::Key_Return);
        return 0;
    };
    struct Caso { double expedido; int fechado; const char *aviso; };
    // Against the shown range 99,000 to 101,000, 101.2 is outside and must leave EXPEDIDO at 0
    // with one warning, while 100.8 is inside and closes the item silently.
    const Caso casos[] = {{101.2, 0, "A quantidade Expedida está fora da margem de tolerância aceitável(99,000 a 101,000), por favor verifique!"},
                          {100.8, 1, nullptr}};
    for (const Caso &c : casos) {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE_PESO = $1 WHERE SEQUENCIAL_ITEM_PEDIDO = 8020021"),
                   {c.expedido});
        // A fresh operator in each case, so the message count covers only that case's closing.
        ScriptedOperator op;
        op.onModal(assina);
        auto tela = abreBalanca();
        // Loads order 802002, so the current item is 8020021, the one whose weight was just set.
        tela->m_telaLeitura->atualizaPedidos(802002);
        ASSERT_EQ(tela->state().item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toDouble(), 8020021);
        tela->B_EncerraClick();
        const auto avisos = op.callsOf(ScriptedOperator::Kind::Message);
        if (c.aviso) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_EQ(avisos[0].text, QString::fromUtf8(c.aviso));
        } else {
            EXPECT_TRUE(avisos.empty());
        }
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 8020021")).toInt(),
                  c.fechado);
    }
}

} // namespace
