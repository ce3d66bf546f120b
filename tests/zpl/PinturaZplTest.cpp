// The painted label: barcodes read back to their data with an independent reader, reverse
// fields and boxes land on the right pixels, the preview widget lists what it cannot draw.
#define ZX_USE_UTF8 1
#include "labels/zpl/PintorZpl.h"
#include "labels/zpl/VisualizaEtiqueta.h"
#include "labels/zpl/Zpl.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <gtest/gtest.h>

namespace korva::zpl {
namespace {

// One barcode the reader found: the format name as ZXing spells it and the decoded text.
struct Lido {
    std::string formato, texto;
};

// Makes an 8-bit grayscale copy because the ImageView is built as one luminance byte per pixel.
// The stride is bytesPerLine rather than width because QImage rows are padded to 32-bit
// boundaries, so using width would skew every row after the first. TryHarder and TryRotate let the
// reader find codes painted sideways, as in the ^BCR case. Every code found is returned, so
// callers can insist on exactly one.
std::vector<Lido> le(const QImage &imagem)
{
    const QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView vista(cinza.constBits(), cinza.width(), cinza.height(), ZXing::ImageFormat::Lum,
                                 int(cinza.bytesPerLine()));
    ZXing::DecodeHints dicas;
    dicas.setTryHarder(true);
    dicas.setTryRotate(true);
    std::vector<Lido> lidos;
    for (const auto &r : ZXing::ReadBarcodes(vista, dicas))
        lidos.push_back({ZXing::ToString(r.format()), r.text()});
    return lidos;
}

// One painted-code case: the name becomes the test's suffix, and the ZPL must read back as this
// format and text. dpi stays 203 unless the case gives a fifth value.
struct CasoCodigo {
    const char *nome;
    QByteArray zpl;
    std::string formato, texto;
    int dpi = 203;
};

class CodigoLido : public ::testing::TestWithParam<CasoCodigo> {};

// Exactly one label must be painted and exactly one code read from it, so a stray mark that reads
// as a second code fails the case.
TEST_P(CodigoLido, OCodigoPintadoLeDeVoltaOsSeusDados)
{
    const CasoCodigo &c = GetParam();
    const QList<QImage> imagens = pintarJob(c.zpl, c.dpi);
    ASSERT_EQ(imagens.size(), 1);
    const auto lidos = le(imagens.first());
    ASSERT_EQ(lidos.size(), 1u) << "códigos lidos na imagem";
    EXPECT_EQ(lidos[0].formato, c.formato);
    EXPECT_EQ(lidos[0].texto, c.texto);
}

// Expected texts show what the painter must do to the data. For example, "LOTE-12>0A" reads as
// "LOTE-12<A", so the >0 escape becomes <. Nine digits of 2 of 5 read as "0123456789" with a
// leading zero. The 12 EAN digits read with a 13th check digit. The QR texts come back without
// their MA/HA prefix.
const CasoCodigo kCodigos[] = {
    {"code128_numerico_da_caixa", "^XA^BY2^FO40,40^BCN,100,Y,N^FD>;123456780017890012345324013100^FS^XZ",
     "Code128", "123456780017890012345324013100"},
    {"code128_texto_com_escape", "^XA^BY2^FO40,40^BCN,80^FDLOTE-12>0A^FS^XZ", "Code128", "LOTE-12<A"},
    {"code128_girado", "^XA^BY2^FO60,40^BCR,120,N^FD10000106^FS^XZ", "Code128", "10000106"},
    {"code128_a_600_dpi_pela_linha_de_base", "^XA^BY4^FT60,400^BCN,200^FD10000106^FS^XZ", "Code128",
     "10000106", 600},
    {"dois_de_cinco_impar_completado", "^XA^BY3,2.5^FO40,40^B2N,100^FD123456789^FS^XZ", "ITF", "0123456789"},
    {"dois_de_cinco_com_digito", "^XA^BY2,3^FO40,40^B2N,100,Y,N,Y^FD12345678901^FS^XZ", "ITF", "123456789012"},
    {"ean13", "^XA^BY3^FO60,40^BEN,120^FD789123456789^FS^XZ", "EAN-13", "7891234567895"},
    {"qr_utf8", QByteArray("^XA^CI28^FO60,60^BQN,2,6^FDMA,Caixa 10000106 ma\xC3\xA7\xC3\xA3^FS^XZ"), "QRCode",
     "Caixa 10000106 maçã"},
    {"qr_300_dpi_ampliacao_padrao", "^XA^FO60,60^BQN,2^FDHA,https://planta.local/caixa/10000106^FS^XZ", "QRCode",
     "https://planta.local/caixa/10000106", 300},
    {"codigo_sobre_caixa_branca_num_fundo_preto",
     "^XA^FO20,20^GB600,200,200^FS^FO30,30^GB580,180,180,W^FS^BY2^FO60,60^BCN,80,N^FD10000106^FS^XZ", "Code128",
     "10000106"},
};

// Names each instance after its case, e.g. Zpl/CodigoLido.ean13.
INSTANTIATE_TEST_SUITE_P(Zpl, CodigoLido, ::testing::ValuesIn(kCodigos),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(PinturaZpl, CaixasEReversoNosPontosCertos)
{
    // A filled box, a frame, a reverse box over the filled one and a white box over it; a
    // graphic's dots, and a reverse graphic's dot over the filled box.
    const QByteArray job = "^XA^PW400^LL300^FO10,10^GB100,100,100^FS^FO200,10^GB100,100,4^FS"
                           "^FO30,30^FR^GB20,20,20^FS^FO60,60^GB20,20,20,W^FS^FO200,200^GFA,2,2,1,8001^FS"
                           "^FO20,20^FR^GFA,2,2,1,8080^FS^POI^XZ";
    const QList<QImage> imagens = pintarJob(job);
    ASSERT_EQ(imagens.size(), 1);
    // ^POI turns the whole label: (x,y) of the format lands at (399-x, 299-y).
    const QImage img = imagens.first().mirrored(true, true);
    EXPECT_EQ(img.size(), QSize(400, 300));
    // The filled box spans 10..109, so (105,105) is black and (111,50) is white. The frame's 4-dot
    // border puts (202,50) on the line and (250,50) inside it. (55,55) lies between the reverse
    // box and the white box, so it stays black. Neighbouring points such as (200,200)/(201,200)
    // and (20,20)/(21,20) check that a graphic dot covers one pixel only.
    struct Ponto {
        int x, y;
        bool preto;
    } pontos[] = {{15, 15, true},   {105, 105, true}, {111, 50, false}, {202, 50, true},
                  {250, 50, false}, {40, 40, false},  {70, 70, false},  {55, 55, true},
                  {200, 200, true}, {201, 200, false}, {207, 201, true},  {20, 20, false}, {21, 20, true}};
    // A gray value under 128 counts as black, so edge shading of the painter isn't pinned exactly.
    for (const Ponto &p : pontos)
        EXPECT_EQ(qGray(img.pixel(p.x, p.y)) < 128, p.preto) << p.x << "," << p.y;
}

TEST(PinturaZpl, EtiquetaSemComprimentoTemOTamanhoDoQueDesenha)
{
    // This job holds two labels. The first has no ^LL and tiny content. The second has a box at
    // y=700, 100 dots tall, which reaches row 800.
    const QList<QImage> imagens = pintarJob("^XA^FO0,0^FDa^FS^XZ^XA^FO10,700^GB50,100,50^FS^XZ", 203);
    ASSERT_EQ(imagens.size(), 2);
    // At 203 dpi, 203 rows is one inch and 812 columns is four.
    EXPECT_EQ(imagens[0].size(), QSize(812, 203));   // at least an inch
    EXPECT_GE(imagens[1].height(), 800);
    // (30,750) lies inside the filled box (x 10..59, y 700..799), so it must be pure black.
    EXPECT_EQ(qGray(imagens[1].pixel(30, 750)), 0);
}

TEST(PinturaZpl, TextoReversoInverteOQueEstaSob)
{
    // Letters of a reverse field over a black box come out white; outside the box, black.
    const QImage img = pintarJob("^XA^PW400^LL200^FO0,0^GB400,100,100^FS^FO10,10^FR^A0N,80,80^FDMMMM^FS"
                                 "^FO10,110^FR^A0N,80,80^FDMMMM^FS^XZ").first();
    // Rows 10..89 are wholly inside the black box, which covers rows 0..99 at full width. A white
    // pixel there can only come from inverted letters. The same rows shifted by 100 hold the
    // second text on white paper.
    int brancosNaCaixa = 0, pretosForaDela = 0;
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 390; ++x) {
            brancosNaCaixa += qGray(img.pixel(x, y)) > 128;
            pretosForaDela += qGray(img.pixel(x, y + 100)) < 128;
        }
    EXPECT_GT(brancosNaCaixa, 2000);
    EXPECT_GT(pretosForaDela, 2000);
}

TEST(VisualizaEtiqueta, MostraCadaEtiquetaEListaOsComandosQueNaoDesenha)
{
    VisualizaEtiqueta v;
    v.resize(500, 600);
    // Two labels in one job, each with one command the preview cannot draw. Each listed command is
    // prefixed with its 1-based label number.
    v.mostrar("^XA^FO0,0^FDum^FS^XGR:LOGO.GRF^FS^XZ^XA^FO0,0^FDdois^FS^ZZ1^XZ");
    EXPECT_EQ(v.imagens().size(), 2);
    EXPECT_EQ(v.desconhecidos(), (QStringList{"Etiqueta 1: ^XGR:LOGO.GRF", "Etiqueta 2: ^ZZ1"}));
    // A second job replaces both the images and the list rather than adding to them.
    v.mostrar("^XA^FO0,0^FDok^FS^XZ");
    EXPECT_EQ(v.imagens().size(), 1);
    EXPECT_TRUE(v.desconhecidos().isEmpty());
}

} // namespace
} // namespace korva::zpl
