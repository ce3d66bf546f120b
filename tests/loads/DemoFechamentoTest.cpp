// The demo plant's closing loads do what the README says (company 1, loads 7601 to 7607).
#include "FechamentoFixture.h"

#include "PesquisaDriver.h"
#include "PlantaDemo.h"

using namespace korva;
using korva::test::PesquisaDriver;

namespace {

const bool g_demo = korva::test::usaPlantaDemo();

class DemoFechamentoTest : public korva::test::FechamentoFixture {
protected:
    void SetUp() override
    {
        FechamentoFixture::SetUp();
        // Load 7601 marks the demo data; without it every step below would fail, so the test skips
        // instead.
        if (valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7601")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        empresa = 1;
        // The session is switched to company 1 to match the demo loads.
        test::executaNoTeste(session->get(), QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
    }
    // Counts the items still unshipped on the load's orders, where 0 means closing shipped
    // everything.
    int abertos(double romaneio)
    {
        return valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO I JOIN KORVA_VEN.PEDIDO P "
                                    "ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = $1 "
                                    "AND I.EXPEDIDO = 0"), {romaneio}).toInt();
    }
};

TEST_F(DemoFechamentoTest, TheReadmeStepsWork)
{
    auto tela = abreTela();
    // 1. Three loads selected, the 'M' one stays open.
    selecionaRomaneio(*tela, 7601);
    // Each select adds a whole row to the current one, so all three loads are closed with one
    // click.
    for (double r : {7601, 7602, 7603})
        tela->DBGrid1->selectionModel()->select(tela->Q_Romaneio.index(test::linhaDo(*tela, r), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    op.answer(QMessageBox::Ok);
    tela->B_EncerrarRomaneioClick();
    EXPECT_EQ(abertos(7601), 0);
    EXPECT_EQ(abertos(7602), 0);
    // 7603 is the 'M' load, so closing leaves its one open item as it was.
    EXPECT_EQ(abertos(7603), 1);

    // 2. The billing closure of 7604 with a seal.
    selecionaRomaneio(*tela, 7604);
    // The approval answer is queued before the click that opens the approval window, and the
    // header window's handling follows it.
    aprova();
    noCabecalho([](loads::TF_CabecalhoRomaneioFechamento &f) {
        digita(f.dbEdtLacre, QStringLiteral("LAC-7604"));
        f.B_Grava->click();
    });
    tela->b_fechamentoClick();
    EXPECT_EQ(mensagens(), QStringList());
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERO_LACRE FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7604")).toString(),
              QStringLiteral("LAC-7604"));

    // 3. The reversal: 7607 is not offered; 7605's weighing is cleared with its seal.
    QStringList listados;
    // The reversal also asks for approval, then lists the loads that may be reversed.
    aprova();
    // Only 7605 is picked. If it is not listed, nothing is chosen and the checks below fail on the
    // list.
    op.onPesquisa([&](PesquisaDriver &d) {
        listados = d.valores(QStringLiteral("Romaneio"));
        const int i = listados.indexOf(QStringLiteral("7605"));
        if (i >= 0) {
            d.escolhe(i);
            d.enterNaGrade();
        }
    });
    // Two confirmations are answered Yes, in the order they will be asked.
    op.answer(QMessageBox::Yes);
    op.answer(QMessageBox::Yes);
    tela->B_EstornarFechamentoClick();
    EXPECT_TRUE(listados.contains(QStringLiteral("7604")));
    EXPECT_TRUE(listados.contains(QStringLiteral("7605")));
    EXPECT_TRUE(listados.contains(QStringLiteral("7606")));
    EXPECT_FALSE(listados.contains(QStringLiteral("7607")));
    EXPECT_TRUE(valor(QStringLiteral("SELECT NUMERO_LACRE FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7605")).isNull());
    // The weighing is cleared along with the seal, and its gross weight reads 0.
    EXPECT_EQ(valor(QStringLiteral("SELECT PESO_BRUTO FROM KORVA_PEC.PESAGEM WHERE ID_PESAGEM = 521")).toDouble(), 0);
    EXPECT_FALSE(transacaoAberta());
}

} // namespace
