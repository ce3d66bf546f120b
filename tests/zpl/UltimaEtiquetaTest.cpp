// The detail screen shows the last label sent, reprints included, through the preview.
#include "DetalheFixture.h"

#include "labels/zpl/VisualizaEtiqueta.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QDialog>
#include <QToolButton>

namespace {

class UltimaEtiquetaTest : public korva::test::DetalheFixture {
protected:
    UltimaEtiquetaTest() : DetalheFixture(QStringLiteral("doca-etiqueta")) {}
};

TEST_F(UltimaEtiquetaTest, VerEtiquetaMostraAUltimaEnviadaEAcompanhaAsSeguintes)
{
    auto tela = abreTela();
    EXPECT_FALSE(tela->B_VerEtiqueta->isEnabled()) << "nada enviado ainda";

    const QByteArray primeira = "^XA^FO20,20^A0N,40^FDCaixa 10000106^FS^XZ\r\n";
    tela->MostrarUltimaEtiqueta(primeira);
    ASSERT_TRUE(tela->B_VerEtiqueta->isEnabled());
    tela->B_VerEtiqueta->click();
    auto *janela = tela->findChild<QDialog *>(QStringLiteral("TF_UltimaEtiqueta"));
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->isModal());
    auto *visualiza = janela->findChild<korva::zpl::VisualizaEtiqueta *>(QStringLiteral("VisualizaEtiqueta"));
    ASSERT_NE(visualiza, nullptr);
    EXPECT_EQ(visualiza->job(), primeira);
    EXPECT_EQ(visualiza->imagens().size(), 1);

    // A reprint (two labels, written for a 300 dpi printer) reaches the open window.
    const QByteArray reimpressao = "^XA^FO20,20^FDum^FS^XZ^XA^FO20,20^FDdois^FS^XZ";
    tela->MostrarUltimaEtiqueta(reimpressao, 300);
    EXPECT_EQ(visualiza->job(), reimpressao);
    EXPECT_EQ(visualiza->dpi(), 300);
    EXPECT_EQ(visualiza->imagens().size(), 2);
    EXPECT_EQ(visualiza->imagens().first().width(), 1200);
}

} // namespace
