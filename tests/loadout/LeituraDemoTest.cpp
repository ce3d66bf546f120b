// The demo plant's boxes read into its loads through the real detail screen, as the README
// tells an operator to try them: each box is accepted, accepted with a warning or refused with
// the dock's message, and only accepted boxes are linked.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include <QLabel>
#include <QLineEdit>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

// This program's database is a copy of the demo plant.
const bool g_demo = korva::test::usaPlantaDemo();

// Drives the real load-detail screen against a copy of the demo plant. Each test opens the screen
// on a load, selects an order (and, in the lookup test, an item) and types a box code into the
// code field. It then fires the field's exit handler and checks the dock messages the scripted
// operator recorded and the links written to KORVA_VEN.ITEM_PEDIDO_LOTE. The fixture skips every
// test when load 7001 is absent. It also fixes the workstation's name and environment and sets
// company 1 before any screen opens. Case tables pair each code with its order, the expected start
// of the first message and, for load 7001, whether the box must be linked.
class LeituraDemoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // This runs after HostFixture::SetUp so the fixture is ready for queries. A database
        // without load 7001 is taken as not being the demo copy, and GTEST_SKIP then leaves SetUp
        // so the test body never runs.
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7001")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // The workstation hooks are replaced so the screen sees one fixed computer name, and an
        // empty value for every environment variable, on whatever machine runs the tests.
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-demo"); };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
        // The session's company is set to 1, the same company abre puts in the shipping context,
        // so the screen's queries and the context agree.
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
    }

    // Builds the shipping context for the given load with company 1, stock-control version 1 and a
    // single TIPO_EXPEDICAO parameter. It then shows the form so its queries are loaded, and hands
    // ownership of the screen to the caller.
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abre(double romaneio)
    {
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = romaneio;
        c.empresa = 1;
        c.versaoControleEstoque = 1;
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        return tela;
    }

    static void selecionaPedido(loadout::TF_ExpedicaoNovoDetalhe &tela, double pedido)
    {
        // Scans the screen's order rows and selects every row whose SEQUENCIAL_PRODUTO… rather,
        // whose SEQUENCIAL_PEDIDO equals `pedido`; with one match that row becomes current. With
        // no match nothing is selected and the earlier selection stays. The exact double
        // comparison holds because order numbers are whole.
        const db::ResultModel &p = tela.state().Q_Pedidos;
        for (int r = 0; r < p.rowCount(); ++r)
            if (p.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == pedido)
                tela.SelecionaPedido(r);
    }

    int links(const QString &numero)
    {
        // Only links moved within the last minute are counted, so links left in the copy by
        // earlier runs do not turn a refused box into a count of 1. For example, box 10000106
        // linked by this run gives 1; a refused box gives 0.
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1 "
                                         "AND DATA_MOVIMENTACAO > localtimestamp - interval '1 minute'"), {numero}).toInt();
    }

    // Database helper used for the skip check and for every count read back after a read.
    korva::test::Planta planta;
};

TEST_F(LeituraDemoTest, BoxesOfTheReadmeOnLoad7001)
{
    // A null `mensagem` means the read must raise no dock message at all; otherwise it is the
    // expected start of the first one. `aceita` can be true alongside a message, as for 10000105,
    // which is linked despite the warning.
    struct Caso { const char *codigo; double pedido; bool aceita; const char *mensagem; };
    const Caso casos[] = {
        {"10000101", 800101, false, "Etiqueta lida não atende o critério de PEPS."},
        {"10000105", 800101, true, "Etiqueta lida não atende o critério de PEPS."},
        {"10000106", 800101, true, nullptr},
        {"10000406", 800101, true, nullptr},
        {"10000204", 800102, true, nullptr},
        {"10000601", 800102, true, nullptr},
        {"10000605", 800102, false, "Data Validade "},
        {"10000109", 800101, false, "Data Validade "},
        {"10000801", 800101, false, "Esta etiqueta está cancelada no sistema."},
        {"10000802", 800101, false, "Operação não permitida! Caixa bloqueada pela Qualidade"},
        {"10000901", 800101, false, "Este produto já foi expedido no Pedido: 800201, Romaneio: 7002 em: "},
        {"20000106", 800101, false, "A caixa não pode ser expedida! Pertence ao Almoxarifado "},
        {"10001001", 800101, false, "PESO INVÁLIDO !\rAcima do Limite de "},
        {"10001003", 800101, false, "PESO INVÁLIDO !\rAbaixo do Limite de "},
        {"10001101", 800101, false, "\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro 14"},
        {"10001201", 800101, false, "Operação não permitida! Esta etiqueta é de origem \"Devolução\""},
        {"10001301", 800102, false, "Não é permitido enviar produtos do SIF 9999 para o cliente "},
        {"10001901", 800101, false, "Esta etiqueta não pode ser expedida, pois está endereçada em uma câmara"},
        {"10001902", 800101, false, "Esta etiqueta não pode ser expedida, pois não atingiu o tempo de liberação"},
        {"10000408", 800101, false, "Data Validade "},
        {"20000101", 800101, false, "A caixa não pode ser expedida! Pertence ao Almoxarifado "},
        // the alcatra pallet on an order without alcatra: the pallet's check stops it
        {"P900001", 800101, false, "O produto 1003 - ALCATRA BOVINA RESFRIADA CX 20KG não Pertence a este Pedido"},
        {"G501", 800101, false, "Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"},
    };
    ScriptedOperator op;
    // One screen serves every case, so its state carries over from read to read; that is why the
    // counter checked after the loop reaches the number of accepted boxes.
    auto tela = abre(7001);
    for (const Caso &c : casos) {
        const QString codigo = QString::fromLatin1(c.codigo);
        SCOPED_TRACE(c.codigo);
        // The order is reselected on each read because the cases switch between orders 800101 and
        // 800102.
        selecionaPedido(*tela, c.pedido);
        // Earlier calls are dropped so that `m` holds only the messages of this read.
        op.calls.clear();
        tela->EditCodBarra->setText(codigo);
        // setText only fills the field; the read itself happens in the exit handler, as when a
        // reader finishes typing.
        tela->EditCodBarraExit();
        const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        if (c.mensagem) {
            ASSERT_FALSE(m.empty());
            // Only the start is compared, because the messages go on with limits, dates and names
            // that differ between plants and days.
            EXPECT_TRUE(m.front().text.startsWith(QString::fromUtf8(c.mensagem))) << m.front().text.toStdString();
        } else {
            EXPECT_TRUE(m.empty()) << m.front().text.toStdString();
        }
        // A refused box must leave no link at all, and an accepted one exactly one, within the
        // last minute.
        EXPECT_EQ(links(codigo), c.aceita ? 1 : 0);
    }
    // five boxes went in: the counter, the load's totals and the items of the current order show them
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000005"));
    // The label count shown for the load must equal every link across all orders of load 7001 in
    // the database, not only the links made by this run.
    EXPECT_EQ(tela->lblEtiquetas->text().toInt(),
              planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i "
                                        "ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO JOIN KORVA_VEN.PEDIDO p "
                                        "ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO WHERE p.SEQUENCIAL_ROMANEIO = 7001")).toInt());
    // This sums the weight totals of the items of the order selected last (800101, from the final
    // case). A positive sum shows the accepted boxes reached the items' totals.
    double pesado = 0;
    for (int r = 0; r < tela->state().Q_Itens.rowCount(); ++r)
        pesado += tela->state().Q_Itens.value(r, QStringLiteral("PESO_TOTAL")).toDouble();
    EXPECT_GT(pesado, 0);
}

// The README's boxes for the other loads: the shelf of load 7002 and the export load 7010.
TEST_F(LeituraDemoTest, BoxesOfTheReadmeOnOtherLoads)
{
    struct Caso { double romaneio; double pedido; const char *codigo; const char *mensagem; };
    const Caso casos[] = {
        {7002, 800202, "10001602", "Esta Etiqueta não pode ser expedida porque existe caixa com data de validade menor."},
        {7010, 801001, "10001701", "A caixa não pode ser expedida! A OP "},
        {7010, 801001, "10001702", "A etiqueta lida não foi gerada pela pesagem de Quarteio!"},
        {7010, 801001, "10001703", "O Mercado Destino \"CHI\" - CHILE da O.V. não permite carcaça habilitada para MERCADO INTERNO"},
    };
    ScriptedOperator op;
    for (const Caso &c : casos) {
        const QString codigo = QString::fromLatin1(c.codigo);
        SCOPED_TRACE(c.codigo);
        // A new screen is opened for each case because the cases are on different loads.
        auto tela = abre(c.romaneio);
        selecionaPedido(*tela, c.pedido);
        op.calls.clear();
        tela->EditCodBarra->setText(codigo);
        tela->EditCodBarraExit();
        const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        ASSERT_FALSE(m.empty());
        EXPECT_TRUE(m.front().text.startsWith(QString::fromUtf8(c.mensagem))) << m.front().text.toStdString();
        // Every box in this table is refused, so none may be linked.
        EXPECT_EQ(links(codigo), 0);
    }
}

// The box above the maximum opens the weight-range options; accepting links it.
TEST_F(LeituraDemoTest, WeightOptionsOfBox10001002)
{
    ScriptedOperator op;
    // Answer 3 is queued before the read so that the weight-range question raised by box 10001002
    // receives it, and the box is linked.
    op.answerOption(3);
    auto tela = abre(7001);
    selecionaPedido(*tela, 800101);
    tela->EditCodBarra->setText(QStringLiteral("10001002"));
    tela->EditCodBarraExit();
    const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    // Exactly one dock message is expected: the weight-range question itself, identified by its
    // title.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].title, QStringLiteral("OpcaoPesoForaFaixa"));
    EXPECT_EQ(links(QStringLiteral("10001002")), 1);
}

} // namespace

namespace {

// The README's lookup: on load 7002, order 800201, with the alcatra item selected, a costela
// label of another plant (a product the order lacks) is offered to be exchanged; the lookup lists
// the alcatra's substitute, contrafilé, and the box goes on the alcatra item as contrafilé.
TEST_F(LeituraDemoTest, SubstituteLookupOfTheReadme)
{
    ScriptedOperator op;
    op.answerOption(1);   // exchange the product
    QStringList listados;
    // When the screen opens its lookup, this records the listed descriptions and confirms the
    // grid, so the row it confirms becomes the exchange.
    op.onPesquisa([&](korva::test::PesquisaDriver &d) {
        listados = d.valores(QStringLiteral("Descricao"));
        d.enterNaGrade();
    });
    auto tela = abre(7002);
    selecionaPedido(*tela, 800201);
    const db::ResultModel &itens = tela->state().Q_Itens;
    // Selects the order's item whose CODIGO_PRODUTO is 1003, so the exchanged box goes on that
    // item.
    for (int r = 0; r < itens.rowCount(); ++r)
        if (itens.value(r, QStringLiteral("CODIGO_PRODUTO")).toDouble() == 1003)
            tela->SelecionaItem(r);
    // The label's date part is today's server date as yyMMdd, so the label counts as produced on
    // the day the test runs.
    const QString codigo = QStringLiteral("7899999020020002200") + host::DataHoraServidor().date().toString(QStringLiteral("yyMMdd"))
        + QStringLiteral("01");
    tela->EditCodBarra->setText(codigo);
    tela->EditCodBarraExit();
    // The lookup must list exactly one product: the item's substitute.
    EXPECT_EQ(listados, QStringList{QStringLiteral("CONTRAFILÉ BOVINO RESFRIADO CX 25KG")});
    const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].title, QStringLiteral("OpcaoProdutoForaPedido"));
    ASSERT_EQ(links(codigo), 1);
    // The product stored on the link, not the label's own product, shows that the box went in as
    // the substitute.
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"), {codigo}).toInt(), 2);
}

} // namespace
