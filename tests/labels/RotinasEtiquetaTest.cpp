// The box-label routines: the weighed box's label made, registered and printed; printing off;
// the hook-rack label.
#include "EtiquetaFixture.h"
#include "labels/RotinasEtiqueta.h"

#include <QDir>

using namespace korva;
using namespace korva::test;

namespace {

// Fixture for the label routines called directly, without a screen. Each test gets its own
// production line, a layout on the material, and LPT1 pointing at the test printer `rede`.
class RotinasEtiquetaTest : public EtiquetaFixture {
protected:
    void SetUp() override
    {
        EtiquetaFixture::SetUp();
        // A fresh id for each test, so the line row inserted below never clashes with another
        // test's.
        linha = planta.proximo();
        sql(QStringLiteral("INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, CODIGO_FABRICA) "
                           "VALUES ($1, 'DESOSSA', 1, 1)"),
            {linha});
        idLayout = layout({{1, 1, "V", "CODIGO_BARRA", QVariant(), 30}, {2, 1, "C", "^FD", QVariant(), 3},
                           {2, 2, "V", "DESCRICAO", QVariant(), 20}});
        sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET ID_LAYOUT_EXP = $1 WHERE CODIGO_MATERIAL = $2"), {idLayout, material});
        // Maps the port name LPT1, which dados() and the reprint data use, to the TCP printer
        // below. Jobs sent to LPT1 can therefore be read back through rede.trabalhos().
        ambiente.insert(QStringLiteral("KORVA_PORTAS"), QStringLiteral("LPT1=") + rede.endereco());
        // Removed so that a test can tell whether this call made the print file, rather than
        // finding one left by an earlier test.
        QFile::remove(labels::ArquivoEtiqueta());
    }

    // Label data for a weighed box. It relies on the fixture's product, client and the line above.
    // `codigo` is the barcode these exact values are expected to produce, so changing any field
    // here changes the expected code.
    labels::DadosEtiquetaPesagem dados() const
    {
        labels::DadosEtiquetaPesagem d;
        d.numeroCaixa = QStringLiteral("12345678");
        d.codigoProduto = codigoProduto;
        d.sequencialProduto = sequencialProduto;
        d.diasValidade = 30;
        d.lote = 77;
        d.quantidade = 2;
        d.pesoLiquido = 12.345;
        d.pesoBruto = 13.5;
        d.taraEmbalagem = 0.2;
        d.taraCaixa = 0.9;
        d.dataCampo = QDate(2024, 1, 31);
        d.cliente = cliente;
        d.idLinhaProducao = linha;
        d.portaImpressora = QStringLiteral("LPT1");
        return d;
    }

    // Runs the weighed-box routine with a registering callback. The callback records every code it
    // is handed and answers `grava`. Passing false makes the read registration fail, which is how
    // LeituraNaoGravadaNadaImprime stops the send.
    labels::ResultadoEtiqueta gera(const labels::DadosEtiquetaPesagem &d, bool grava = true)
    {
        // Cleared on each call so that `registrados` only shows what this call registered.
        registrados.clear();
        return labels::GerarEtiquetaPesagem(dataModule->Database1, 1, d, [&](const QString &codigo) {
            registrados << codigo;
            return grava;
        });
    }

    // Every operator message joined with '|'. Expedition messages carry their size in parentheses,
    // as in "text (18)", and plain messages carry text only. An empty result means the routine
    // showed nothing.
    QString mensagens() const
    {
        QStringList t;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::MensagemExpedicao))
            t << QStringLiteral("%1 (%2)").arg(c.text).arg(c.size);
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Message))
            t << c.text;
        return t.join(u'|');
    }

    ImpressoraTcp rede{ImpressoraTcp::Modo::Normal};
    double linha = 0;
    double idLayout = 0;
    QStringList registrados;
};

const QString codigo = QStringLiteral("123456780017890012345324013100");

TEST_F(RotinasEtiquetaTest, CaixaPesadaRegistraSeuCodigoEImprime)
{
    const labels::ResultadoEtiqueta r = gera(dados());
    EXPECT_EQ(mensagens(), QString());
    EXPECT_TRUE(r.imprimiuEtiqueta);
    EXPECT_TRUE(r.registrou);
    EXPECT_TRUE(r.enviou);
    // The label number is the 8-digit box number followed by the line's plant code. CODIGO_FABRICA
    // 1 gives "001".
    EXPECT_EQ(r.numeroEtiqueta, QStringLiteral("12345678001"));
    EXPECT_EQ(r.codigoBarra, codigo);
    EXPECT_EQ(registrados, QStringList{codigo});
    // The file keeps one line per layout line, each ending in CR LF. The job sent joins those
    // lines and adds a single CR LF.
    EXPECT_EQ(ler(labels::ArquivoEtiqueta()), (codigo + QStringLiteral("\r\n^FDPICANHA BOVINA\r\n")).toLatin1());
    EXPECT_EQ(rede.trabalhos(), QList<QByteArray>{(codigo + QStringLiteral("^FDPICANHA BOVINA\r\n")).toLatin1()});
    // A new label stamps the layout's last-use date. ReimpressaoDaUltimaCaixaDoUsuario checks that
    // a reprint does not.
    EXPECT_FALSE(sql(QStringLiteral("SELECT DATA_ULTIMA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = $1"),
                     {idLayout}).isNull());
}

TEST_F(RotinasEtiquetaTest, LeituraNaoGravadaNadaImprime)
{
    // The file is still written, but a failed registration keeps anything from being sent.
    const labels::ResultadoEtiqueta r = gera(dados(), false);
    EXPECT_FALSE(r.registrou);
    EXPECT_TRUE(QFile::exists(labels::ArquivoEtiqueta()));
    EXPECT_TRUE(rede.trabalhos().isEmpty());
}

TEST_F(RotinasEtiquetaTest, ImpressaoDesligadaRegistraOCodigoDaPropriaCaixa)
{
    struct Caso {
        const char *nome;
        QString numero;
        QString registrado;
    };
    // A produced box given by number: its own code from the label data (not the one an earlier
    // label left). Without a number (reader or reversal): the code already held.
    for (const Caso &c : {Caso{"com número", QStringLiteral("12345678"), codigo},
                          Caso{"sem número", QString(), QStringLiteral("CODIGO-ANTERIOR")}}) {
        SCOPED_TRACE(c.nome);
        labels::DadosEtiquetaPesagem d = dados();
        // With automatic printing off, the routine still counts as having printed and still
        // registers a code. It writes no file and sends nothing.
        d.imprimeAutomatico = false;
        d.numeroCaixa = c.numero;
        d.codigoBarraAtual = QStringLiteral("CODIGO-ANTERIOR");
        const labels::ResultadoEtiqueta r = gera(d);
        EXPECT_TRUE(r.imprimiuEtiqueta);
        EXPECT_EQ(registrados, QStringList{c.registrado});
        EXPECT_FALSE(QFile::exists(labels::ArquivoEtiqueta()));
    }
    EXPECT_TRUE(rede.trabalhos().isEmpty());
}

TEST_F(RotinasEtiquetaTest, MaterialSemLayoutELinhaSemFabrica)
{
    // With no layout on the material, the message shows empty parentheses where the layout's id
    // would go. No code is registered.
    sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET ID_LAYOUT_EXP = NULL WHERE CODIGO_MATERIAL = $1"), {material});
    gera(dados());
    EXPECT_EQ(mensagens(), QStringLiteral("O Layout () parametrizado no Material, encontra-se \"Inativo\", alterar o Layout "
                                          "no cadastro de Materiais! (20)"));
    op.calls.clear();
    sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET ID_LAYOUT_EXP = $1 WHERE CODIGO_MATERIAL = $2"), {idLayout, material});
    // A line without a plant code stops the label before registration. The message names the line
    // by its description.
    sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = NULL WHERE ID_LINHA_PRODUCAO = $1"), {linha});
    gera(dados());
    EXPECT_EQ(mensagens(), QStringLiteral("\r\nÉ necessário parametrizar o Código de Fábrica no Cadastro de Linha de Produção "
                                          "(Linha: DESOSSA)!  (20)"));
    EXPECT_TRUE(registrados.isEmpty());
    EXPECT_TRUE(rede.trabalhos().isEmpty());
}

TEST_F(RotinasEtiquetaTest, ErroDoLayoutMostraOLayoutENaoRegistra)
{
    // The layout names a column its query lacks, so formatting fails. The database's own error
    // text follows "Erro original : ", so only the prefix is compared. The id is cast to an
    // integer because layout ids are doubles.
    const double ruim = layout({{1, 1, "V", "COLUNA_INEXISTENTE", QVariant(), 5}}, QStringLiteral("RUIM"));
    sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET ID_LAYOUT_EXP = $1 WHERE CODIGO_MATERIAL = $2"), {ruim, material});
    const labels::ResultadoEtiqueta r = gera(dados());
    EXPECT_FALSE(r.imprimiuEtiqueta);
    EXPECT_TRUE(registrados.isEmpty());
    EXPECT_TRUE(mensagens().startsWith(QStringLiteral("Erro ao formatar Etiqueta! Verifique Lay-Out de Exportação : %1 - RUIM! (19)|"
                                                      "Erro original : ")
                                           .arg(qlonglong(ruim))))
        << mensagens().toStdString();
}

TEST_F(RotinasEtiquetaTest, ReimpressaoDaUltimaCaixaDoUsuario)
{
    // A box 12345678 linked to an order item, with the weight, quantity and production date of
    // dados(). The reprint rebuilds its label from this row and the data below, and the expected
    // barcode is the same `codigo`.
    const double pedido = planta.pedido(planta.romaneio(1, QDateTime::currentDateTime()), 1);
    const double item = planta.itemDe(pedido, sequencialProduto, 10);
    sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, QUANTIDADE, "
                       "DATA_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES ($1, '12345678', 12.345, 2, '2024-01-31', $2)"),
        {item, sequencialProduto});
    labels::DadosReimpressao d;
    d.tara = 0.9;
    d.lote = 77;
    d.idLinhaProducao = linha;
    d.portaImpressora = QStringLiteral("LPT1");
    const labels::ResultadoEtiqueta r = labels::ReimprimirUltimaEtiqueta(dataModule->Database1, 1, d);
    EXPECT_EQ(mensagens(), QString());
    EXPECT_TRUE(r.enviou);
    EXPECT_EQ(r.codigoBarra, codigo);
    EXPECT_EQ(rede.trabalhos(), QList<QByteArray>{(codigo + QStringLiteral("^FDPICANHA BOVINA\r\n")).toLatin1()});
    // A reprint is no new use of the layout.
    EXPECT_TRUE(sql(QStringLiteral("SELECT DATA_ULTIMA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = $1"),
                    {idLayout}).isNull());
}

TEST_F(RotinasEtiquetaTest, CaixaLidaNaBalancaGuardaSeuCodigo)
{
    const double id = planta.caixaEstoque(sequencialProduto, planta.almoxarifado(1), QDateTime(QDate(2024, 1, 31), QTime(0, 0)),
                                          QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET PESO = 12.345 WHERE ID_LOTE_ENTRADA = $1"), {id});
    labels::DadosCaixaLida d;
    // The box number is taken from the stock row that caixaEstoque made. The barcode read for it
    // is a made-up string, so the assertions can tell it apart from a generated code.
    d.numeroCaixa = sql(QStringLiteral("SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = $1"), {id}).toString();
    d.codBarra = QStringLiteral("CODIGO-LIDO-") + d.numeroCaixa;
    d.cliente = cliente;
    d.sequencialProdutoItem = sequencialProduto;   // no order item of it: a similar product, named as the item's
    d.lote = 77;
    d.idLinhaProducao = linha;
    d.portaImpressora = QStringLiteral("LPT1");
    QStringList lidos;
    const auto registra = [&](const QString &c) {
        lidos << c;
        return true;
    };
    // For a box read at the scale, the code that is registered and returned is the one read
    // (d.codBarra), not a newly built one. The printed job still comes from the layout.
    const labels::ResultadoEtiqueta r = labels::GerarEtiquetaCaixaLida(dataModule->Database1, 1, d, registra);
    EXPECT_EQ(mensagens(), QString());
    EXPECT_EQ(lidos, QStringList{d.codBarra});
    EXPECT_EQ(r.codigoBarra, d.codBarra);
    ASSERT_EQ(rede.trabalhos().size(), 1);
    EXPECT_TRUE(rede.trabalhos()[0].endsWith("^FDPICANHA BOVINA\r\n")) << rede.trabalhos()[0].toStdString();
    EXPECT_TRUE(rede.trabalhos()[0].contains("0012345324013100")) << rede.trabalhos()[0].toStdString();
    // A box not in stock.
    d.numeroCaixa = QStringLiteral("NAO-EXISTE");
    labels::GerarEtiquetaCaixaLida(dataModule->Database1, 1, d, registra);
    EXPECT_EQ(mensagens(), QStringLiteral("Carcaça expedida, ou não foi passada pela Pesagem de Quarteio ! (18)"));
    EXPECT_EQ(lidos.size(), 1);
}

TEST_F(RotinasEtiquetaTest, EtiquetaDaGancheira)
{
    // ON CONFLICT keeps this a no-op if the company's parameters row already exists. Either way,
    // the row has no rack layout yet, so the first call fails with the setup message.
    sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES (1) ON CONFLICT DO NOTHING"));
    labels::ImprimirEtiquetaGancheira(dataModule->Database1, 1, 501, linha, QStringLiteral("LPT1"));
    EXPECT_EQ(mensagens(), QStringLiteral("É necessário configurar o Layout de Etiqueta da Gancheira no Cadastro de Parâmetros de "
                                          "Produção!!! (12)"));
    // The layout query turns the rack id given to the routine into "G" followed by that number,
    // e.g. 501 becomes "G501".
    const QString sqlGancheira = QStringLiteral("SELECT 'G' || CAST(:ID_GANCHEIRA AS text) AS \"CODIGO\"");
    const double comCampos = layout({{1, 1, "V", "CODIGO", QVariant(), 8}, {1, 2, "C", "*", QVariant(), 1}},
                                    QStringLiteral("GANCHEIRA"));
    const double semCampos = layout({}, QStringLiteral("GANCHEIRA VAZIA"));
    sql(QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET SQL = $1 WHERE ID_LAYOUT_EXP IN ($2, $3)"),
        {sqlGancheira, comCampos, semCampos});
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET LAYOUT_GANCHEIRA = $1 WHERE CODIGO_EMPRESA = 1"), {comCampos});
    op.calls.clear();
    EXPECT_TRUE(labels::ImprimirEtiquetaGancheira(dataModule->Database1, 1, 501, linha, QStringLiteral("LPT1")).enviou);
    // "G501" is padded to the field's width of 8, and the constant "*" follows it. A single CR LF
    // ends the job.
    EXPECT_EQ(rede.trabalhos(), QList<QByteArray>{"G501    *\r\n"});
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET LAYOUT_GANCHEIRA = $1 WHERE CODIGO_EMPRESA = 1"), {semCampos});
    // A layout without fields sends nothing and shows the field-format message naming the layout.
    // The printer keeps only the earlier job.
    EXPECT_FALSE(labels::ImprimirEtiquetaGancheira(dataModule->Database1, 1, 502, linha, QStringLiteral("LPT1")).enviou);
    EXPECT_EQ(mensagens(), QStringLiteral("Erro ao formatar campo do arquivo! Verifique Lay-Out de Exportação : GANCHEIRA VAZIA'!'"));
    EXPECT_EQ(rede.trabalhos().size(), 1);
}

} // namespace
