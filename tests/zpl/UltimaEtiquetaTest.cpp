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

// A graphic sent to the printer (a logo package) is drawn in the labels that recall it; the
// graphic's own job is no label.
TEST_F(UltimaEtiquetaTest, GraficoEnviadoAntesApareceNasEtiquetasQueOChamam)
{
    auto tela = abreTela();
    const QByteArray etiqueta = "^XA^FO0,0^XGR:PRETO.GRF,1,1^FS^XZ";
    tela->MostrarUltimaEtiqueta(etiqueta);
    tela->B_VerEtiqueta->click();
    auto *visualiza = tela->findChild<korva::zpl::VisualizaEtiqueta *>(QStringLiteral("VisualizaEtiqueta"));
    ASSERT_NE(visualiza, nullptr);
    ASSERT_EQ(visualiza->imagens().size(), 1);
    // not held yet: an empty marked box, the command listed
    EXPECT_EQ(visualiza->imagens().first().pixelColor(10, 20), QColor(Qt::white));
    EXPECT_EQ(visualiza->desconhecidos().size(), 1);

    tela->MostrarUltimaEtiqueta("~DGR:PRETO.GRF,200,2,\r\n!\r\n:\r\n" + QByteArray(98, ':') + "\r\n");
    EXPECT_EQ(tela->ultimaEtiqueta(), etiqueta);
    tela->MostrarUltimaEtiqueta(etiqueta);
    EXPECT_EQ(visualiza->imagens().first().pixelColor(10, 20), QColor(Qt::black));
    EXPECT_TRUE(visualiza->desconhecidos().isEmpty());
}

} // namespace
