// The demo plant's labels reach the printer as the printer's own jobs: the box label of a demo
// product, the hook-rack label and the template label in its three resolutions.
#include "EtiquetaFixture.h"
#include "PlantaDemo.h"
#include "labels/EtiquetaZPL.h"
#include "labels/RotinasEtiqueta.h"
#include "labels/grf/EnvioGrf.h"
#include "labels/zpl/Zpl.h"

using namespace korva;
using namespace korva::test;

namespace {

// Read once. The tests that need demo data assert it, so they fail rather than skip without it.
const bool demo = usaPlantaDemo();

class DemoEtiquetaTest : public DevicesFixture {
protected:
    // KORVA_PORTAS maps LPT1 to the fake printer's address, so everything the label routines send
    // to LPT1 ends up in rede.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + rede.endereco());
    }
    // Records each job it receives; trabalhos() returns them in order.
    ImpressoraTcp rede{ImpressoraTcp::Modo::Normal};
};

// The box label must go out without any operator message, as a single job.
TEST_F(DemoEtiquetaTest, EtiquetaDeCaixaDaDemonstracao)
{
    ASSERT_TRUE(demo);
    labels::DadosEtiquetaPesagem d;
    d.numeroCaixa = QStringLiteral("4321");
    d.codigoProduto = 1001;
    d.sequencialProduto = 1;
    d.diasValidade = 45;
    d.lote = 1;
    d.quantidade = 1;
    d.pesoLiquido = 20.125;
    d.pesoBruto = 21.125;
    d.taraEmbalagem = 0.2;
    d.taraCaixa = 0.8;
    // With 45 days of validity, 02/03/2026 becomes 16/04/2026 on the label: 29 days to the end of
    // March plus 16.
    d.dataCampo = QDate(2026, 3, 2);
    // The lowest client code in the demo data.
    d.cliente = sql(QStringLiteral("SELECT min(CODIGO_CLIENTE) FROM KORVA_FIN.CLIENTE")).toDouble();
    d.idLinhaProducao = 2;
    d.portaImpressora = QStringLiteral("LPT1");
    const labels::ResultadoEtiqueta r = labels::EnviarEtiquetaCaixa(dataModule->Database1, 1, d);
    EXPECT_TRUE(op.calls.empty());
    EXPECT_TRUE(r.enviou);
    EXPECT_EQ(r.codigoBarra, QStringLiteral("0000432110178999990100140020125326030200"));
    const QList<QByteArray> jobs = rede.trabalhos();
    ASSERT_EQ(jobs.size(), 1);
    // One job: the records joined, fields padded to their widths, in Windows-1252.
    const QByteArray esperado =
        "^XA^CI27^PW812^LL609^FO30,25^A0N,40,40^FDPICANHA BOVINA RESFRIADA CX 20KG        ^FS"
        "^FO30,80^A0N,34,34^FDPESO LIQ.: 20,125    KG   PE\xC7" "AS: 1  ^FS"
        "^FO30,125^A0N,30,30^FDPRODU\xC7\xC3O: 02/03/2026  VALIDADE: 16/04/2026^FS"
        "^FO30,165^A0N,30,30^FDCAIXA: 00004321101  SIF 1234  ^FS"
        "^FO30,215^BY2^BCN,110,Y,N,N^FD0000432110178999990100140020125326030200^FS"
        "^FO30,380^A0N,24,24^FDFRIGOR\xCD" "FICO VALE DO CAPIVARI LTDA                 ^FS^XZ\r\n";
    // The weight prints with a decimal comma as "20,125".
    EXPECT_EQ(jobs[0], esperado);
}

// The hook-rack label for 501 produces one job. It is followed by the template label at
// resolutions 1, 2 and 3, so four jobs arrive in that order.
TEST_F(DemoEtiquetaTest, GancheiraEModeloNasTresResolucoes)
{
    EXPECT_TRUE(labels::ImprimirEtiquetaGancheira(dataModule->Database1, 1, 501, 2, QStringLiteral("LPT1")).enviou);
    for (const char *resolucao : {"1", "2", "3"}) {
        labels::TParametrosEtiquetaList p;
        p.Add(QStringLiteral("NUMERO_CAIXA"), QStringLiteral("00004321101"));
        p.Add(QStringLiteral("CODIGO_PRODUTO"), 1001);
        p.Add(QStringLiteral("CLIENTE"), sql(QStringLiteral("SELECT min(CODIGO_CLIENTE) FROM KORVA_FIN.CLIENTE")).toInt());
        p.ImprimirEtiqueta(dataModule->Database1, QStringLiteral("LPT1"), QString(), QString::fromLatin1(resolucao), 3);
    }
    const QList<QByteArray> jobs = rede.trabalhos();
    ASSERT_EQ(jobs.size(), 4);
    EXPECT_TRUE(jobs[0].startsWith("^XA^CI27^FO30,30^A0N,50,50^FDGANCHEIRA G501^FS^FO30,100^A0N,30,30^FD"))
        << jobs[0].toStdString();
    EXPECT_TRUE(jobs[0].endsWith("^FS^FO30,150^BY2^BCN,100,Y,N,N^FDG501^FS^XZ\r\n"));
    // Each resolution changes the ^PW print width in dots: 812, then 1218, then 2436. The fields
    // are the same in all three.
    for (const auto &[i, largura] : std::vector<std::pair<int, QByteArray>>{{1, "^PW812"}, {2, "^PW1218"}, {3, "^PW2436"}}) {
        EXPECT_TRUE(jobs[i].contains(largura));
        EXPECT_TRUE(jobs[i].contains("^FDPICANHA BOVINA^FS"));
        EXPECT_TRUE(jobs[i].contains("^FD00004321101^FS^XZ\r\n"));
    }
}

// The demo's printer graphics as the send reads them, and the customer label model drawing the
// plant's logo once the printer holds it.
TEST_F(DemoEtiquetaTest, GraficosDaDemonstracao)
{
    ASSERT_TRUE(demo);
    QStringList lidos;
    // Each GRF file from 1 to 4 becomes one line: the graphics with their sizes in dots, the
    // warnings and the failure text, joined with '|'.
    for (int id = 1; id <= 4; ++id) {
        const labels::grf::AnaliseGrf a = labels::grf::AnalisaArquivoGrf(labels::grf::ConteudoArquivoGrf(dataModule->Database1, id));
        QStringList l;
        for (const auto &g : a.graficos)
            l << QStringLiteral("%1 %2x%3").arg(g.nome).arg(g.pontos().width()).arg(g.pontos().height());
        lidos << (l + a.avisos + QStringList(a.falha)).join(u'|');
    }
    // An empty failure leaves the trailing '|' on the first two lines. A short ~DG data block is a
    // failure with no graphics. An unknown ~DY command is only a warning.
    EXPECT_EQ(lidos, (QStringList{QStringLiteral("R:KORVA.GRF 128x48|"), QStringLiteral("R:SIF.GRF 64x64|"),
                                  QStringLiteral("~DG R:SELO2.GRF na linha 1: falta 1 byte nos dados (63 de 64)"),
                                  QStringLiteral("comando ~DY não reconhecido na linha 1|")}));

    labels::TParametrosEtiquetaList p;
    p.Add(QStringLiteral("NUMERO_CAIXA"), QStringLiteral("00004321101"));
    p.Add(QStringLiteral("CODIGO_PRODUTO"), 1001);
    p.Add(QStringLiteral("CLIENTE"), sql(QStringLiteral("SELECT min(CODIGO_CLIENTE) FROM KORVA_FIN.CLIENTE")).toInt());
    p.ImprimirEtiqueta(dataModule->Database1, QStringLiteral("LPT1"), QString(), QStringLiteral("1"), 3);
    const QList<QByteArray> jobs = rede.trabalhos();
    ASSERT_EQ(jobs.size(), 1);
    // The graphics memory is filled by interpreting GRF file 1 first, so the job's recall of
    // R:KORVA.GRF can be resolved to its bits.
    zpl::MemoriaGraficos memoria;
    zpl::Opcoes o;
    o.memoria = &memoria;
    zpl::interpretar(labels::grf::ConteudoArquivoGrf(dataModule->Database1, 1), o);
    const zpl::Trabalho t = zpl::interpretar(jobs[0], o);
    ASSERT_EQ(t.etiquetas.size(), 1);
    EXPECT_TRUE(t.etiquetas[0].desconhecidos.isEmpty()) << t.etiquetas[0].desconhecidos.join(u' ').toStdString();
    ASSERT_FALSE(t.etiquetas[0].itens.isEmpty());
    // The logo must be the label's first item, at the position 660,20.
    const auto *logo = std::get_if<zpl::Grafico>(&t.etiquetas[0].itens.first());
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->origem, QPoint(660, 20));
    EXPECT_EQ(logo->bits, memoria.value(QStringLiteral("R:KORVA.GRF")).bits);
}

} // namespace
