// The detail screen of a load through the real screen: what showing it does to the load, the
// order list's loading order, the weight window, the scales rule, the orders that cannot be
// read, the operator's rights, the transaction rule and the first-in-first-out stock dates.
#include "DetalheFixture.h"

#include "db/Connection.h"
#include "db/Transaction.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/ContextoMensagemDetalhe.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "forms/PesquisasGlobais.h"
#include "forms/TLabel3D.h"
#include "forms/TNumEdit.h"
#include "loadout/PesquisasPesagem.h"
#include <QLineEdit>

using namespace korva;
using korva::test::Planta;
using korva::test::ScriptedOperator;

namespace {

// Fixture for the detail-screen tests, built on DetalheFixture with the station name
// "doca-detalhe". The scales case later writes a scale parameter for station 'DOCA-DETALHE', the
// same name in upper case.
class DetalheTest : public korva::test::DetalheFixture {
protected:
    DetalheTest() : DetalheFixture(QStringLiteral("doca-detalhe")) {}

    // Sets the current user's rights on the dock. Any employee row of the user is removed first,
    // matched without regard to case, so repeated calls never leave two rows. A value of 0 or more
    // then inserts one row with all three rights flags (manual shipping, closing an item, manual
    // bar code) set to that value. A negative value leaves the user with no employee row, which
    // the rights test uses as its third case.
    void direitos(int valor)
    {
        planta.sql(QStringLiteral("DELETE FROM KORVA_RH.FUNCIONARIO WHERE lower(USERNAME) = lower($1)"), {usuario});
        if (valor >= 0)
            planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, "
                                      "PERMITE_EXPEDICAO_MANUAL, ENCERRAR_ITEM_EXPEDICAO, CODBAR_MANUAL_EXPEDICAO) "
                                      "VALUES (nextval('KORVA_VEN.SQ_ENTIDADE'), 'Operador', $1, $2, $2, $2)"),
                       {usuario, valor});
    }

    // Collects one column of a result as doubles, in row order, so a test can compare the order of
    // the listed rows as well as their contents.
    static QList<double> coluna(const db::ResultModel &m, const char *nome)
    {
        QList<double> v;
        for (int r = 0; r < m.rowCount(); ++r)
            v << m.value(r, QString::fromLatin1(nome)).toDouble();
        return v;
    }

};

// Three orders with release-marked log rows: two rows on an item of the load, one on an item of a
// redelivery order of the same load, and one on an item of another load. Only the first item's
// marks are to be cleared.
TEST_F(DetalheTest, ShowClearsTheReleaseMarksOfTheLoadOnly)
{
    const double item = planta.item(planta.pedido(romaneio, empresa));
    const double reentrega = planta.pedido(romaneio, empresa);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET REENTREGA = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {reentrega});
    const double itemReentrega = planta.item(reentrega);
    // A second load for the same day, whose order must keep its release mark.
    const double itemOutro = planta.item(planta.pedido(planta.romaneio(empresa, hoje), empresa));
    // The item appears twice, so it has two log rows; the count of two checked after showing
    // proves the rows stay.
    for (double i : {item, item, itemReentrega, itemOutro})
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DESCRICAO, LIBERACAO) "
                                  "VALUES ($1, 'Liberado', 1)"), {i});
    const QString liberacoes = QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1 "
                                              "AND LIBERACAO = 1");

    // Showing the screen is what clears the marks; nothing else runs between setup and the checks.
    auto tela = abreTela();
    EXPECT_EQ(planta.sql(liberacoes, {item}).toInt(), 0);
    EXPECT_EQ(planta.sql(liberacoes, {itemReentrega}).toInt(), 1);   // a redelivery is not part of the loading
    EXPECT_EQ(planta.sql(liberacoes, {itemOutro}).toInt(), 1);
    // the log rows stay, only their mark goes
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item})
                  .toInt(), 2);
    // the item's release count follows
    EXPECT_EQ(tela->state().item(QStringLiteral("LIBERADO")).toInt(), 0);
    // and the release counter of a new log row is counted again
    tela->AdicionaLogItemPedido(QStringLiteral("Liberado de novo"), usuario, 1, item);
    // The new row carries a release flag of 1, and reloading the items makes LIBERADO count it
    // again.
    tela->AtualizaItens();
    EXPECT_EQ(tela->state().item(QStringLiteral("LIBERADO")).toInt(), 1);
}

TEST_F(DetalheTest, OrderCountsEqualAFreshCount)
{
    // Items shipped or not, boxes read, release marks: each order's counts in the list are what
    // counting its items, links and log rows gives.
    const double misto = planta.pedido(romaneio, empresa);
    const double aberto = planta.item(misto, 0);
    planta.item(misto, 1);
    planta.caixa(aberto);
    planta.caixa(aberto);
    // An order whose two items are each passed 1 and each get one box; its ITENS_EXPEDIDO is
    // expected to be 2.
    const double expedido = planta.pedido(romaneio, empresa);
    for (int i = 0; i < 2; ++i)
        planta.caixa(planta.item(expedido, 1));
    // An order with no items at all, the edge case for the "all shipped" counts.
    const double semItens = planta.pedido(romaneio, empresa);
    auto tela = abreTela();
    // These rows and the box below are added after the screen opened, so only the refresh by
    // AtualizaPedidos can bring them into the list. Two rows carry a release flag of 1 and one
    // carries 0, so LIBERADO must come out as 2.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DESCRICAO, LIBERACAO) "
                              "VALUES ($1, 'Liberado', 1), ($1, 'Liberado', 1), ($1, 'Antigo', 0)"), {aberto});
    planta.caixa(aberto);
    tela->AtualizaPedidos(misto);

    // Recounts one list column of one order straight from the tables. EXPEDIDOS is 1 when no item
    // has EXPEDIDO = 0, so an order without items gives 1. TEM_ITEM_LOTE sums the links of the
    // items, and LIBERADO sums their log rows with LIBERACAO = 1. Any other column, here
    // ITENS_EXPEDIDO, is the item count when there is at least one item and none is unshipped, and
    // 0 otherwise.
    const auto fresca = [&](const char *coluna, double pedido) {
        return planta.sql(QStringLiteral(
            "SELECT CASE $1 WHEN 'EXPEDIDOS' THEN (count(*) FILTER (WHERE i.EXPEDIDO = 0) = 0)::int "
            "               WHEN 'TEM_ITEM_LOTE' THEN coalesce(sum((SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
            "                                         WHERE l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO)), 0) "
            "               WHEN 'LIBERADO' THEN coalesce(sum((SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG g "
            "                                    WHERE g.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND g.LIBERACAO = 1)), 0) "
            "               ELSE CASE WHEN count(*) > 0 AND count(*) FILTER (WHERE i.EXPEDIDO = 0) = 0 THEN count(*) ELSE 0 END END "
            "  FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_PEDIDO = $2"), {QString::fromLatin1(coluna), pedido}).toInt();
    };
    const db::ResultModel &pedidos = tela->state().Q_Pedidos;
    // All three orders of the load are listed; none is left out for having no items or for being
    // fully shipped.
    ASSERT_EQ(pedidos.rowCount(), 3);
    for (int r = 0; r < pedidos.rowCount(); ++r) {
        const double pedido = pedidos.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble();
        for (const char *coluna : {"EXPEDIDOS", "TEM_ITEM_LOTE", "LIBERADO", "ITENS_EXPEDIDO"})
            EXPECT_EQ(pedidos.value(r, QString::fromLatin1(coluna)).toInt(), fresca(coluna, pedido)) << coluna << " " << pedido;
    }
    // The figures the cases stand for, so the comparison is not of zeros.
    const auto valor = [&](double pedido, const char *coluna) {
        // Finds an order's value by its number; -1 when the order is not listed, so a missing row
        // cannot pass for a count of zero.
        for (int r = 0; r < pedidos.rowCount(); ++r)
            if (pedidos.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == pedido)
                return pedidos.value(r, QString::fromLatin1(coluna)).toInt();
        return -1;
    };
    // Three links: the two boxes made before the screen opened plus the one added before the
    // refresh.
    EXPECT_EQ(valor(misto, "TEM_ITEM_LOTE"), 3);
    EXPECT_EQ(valor(misto, "LIBERADO"), 2);
    EXPECT_EQ(valor(misto, "EXPEDIDOS"), 0);
    EXPECT_EQ(valor(expedido, "ITENS_EXPEDIDO"), 2);
    // No items means no unshipped item, so the order counts as shipped.
    EXPECT_EQ(valor(semItens, "EXPEDIDOS"), 1);
}

// Orders are given loading orders 2, 1 and 3, in that order of creation, and a fourth order is
// created with status "C".
TEST_F(DetalheTest, OrdersFollowTheConfiguredLoadingOrder)
{
    std::vector<double> pedidos;
    for (int ordem : {2, 1, 3}) {
        const double p = planta.pedido(romaneio, empresa);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = $1 WHERE SEQUENCIAL_PEDIDO = $2"), {ordem, p});
        planta.item(p);
        pedidos.push_back(p);
    }
    const double cancelado = planta.pedido(romaneio, empresa, QStringLiteral("C"));
    struct Caso { int valor; QList<double> esperado; };
    // pedidos[0] has order 2, pedidos[1] has 1 and pedidos[2] has 3. A setting of 0 lists them
    // ascending (1, 0, 2) and a setting of 1 lists them descending (2, 0, 1).
    for (const Caso &c : {Caso{0, {pedidos[1], pedidos[0], pedidos[2]}}, Caso{1, {pedidos[2], pedidos[0], pedidos[1]}}}) {
        planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ORDEM_CARREGAMENTO_ROMANEIO = $1"), {c.valor});
        // A fresh screen per case, so each one reads the setting written just before it.
        auto tela = abreTela();
        EXPECT_EQ(coluna(tela->state().Q_Pedidos, "SEQUENCIAL_PEDIDO"), c.esperado) << "ordem " << c.valor;
        // The order created with status "C" is never listed, whichever direction is set.
        EXPECT_FALSE(coluna(tela->state().Q_Pedidos, "SEQUENCIAL_PEDIDO").contains(cancelado));
        // the first order is the current one and its items are listed
        EXPECT_EQ(tela->state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble(), c.esperado.first());
        EXPECT_EQ(tela->state().Q_Itens.rowCount(), 1);
    }
}

// The product is created with 20 and a quantity of 2 is typed. Methods E and J give the open
// window from 1 to 99999999999. Method X and an empty method both give 0.4 and 1.6 times 40, that
// is 16 to 64.
TEST_F(DetalheTest, WeightWindowFollowsTheInvoicingMethod)
{
    int codigo = 0;
    planta.novoProduto(&codigo, 20);
    struct Caso { QString metodo; double minimo, maximo; };
    const Caso casos[] = {
        {QStringLiteral("METODO_E"), 1, 99999999999.0},
        {QStringLiteral("METODO_J"), 1, 99999999999.0},
        {QStringLiteral("METODO_X"), 20 * 2 * 0.4, 20 * 2 * 1.6},
        {QString(), 20 * 2 * 0.4, 20 * 2 * 1.6},
    };
    for (const Caso &c : casos) {
        planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET CALCULO_FATURAMENTO = $1"), {c.metodo});
        auto tela = abreTela();
        // The quantity is set before the product code, because the product field's exit computes
        // the window from it.
        tela->NumEdit4->setText(QStringLiteral("2"));
        tela->NumEdit3->setText(QString::number(codigo));
        // Runs the product field's exit by hand. That call fills peso_minimo, peso_maximo and
        // old_produto.
        tela->NumEdit3Exit();
        EXPECT_DOUBLE_EQ(tela->state().peso_minimo, c.minimo) << c.metodo.toStdString();
        EXPECT_DOUBLE_EQ(tela->state().peso_maximo, c.maximo) << c.metodo.toStdString();
        EXPECT_EQ(tela->state().old_produto, codigo);
    }
}

// The product is of classification 'CCO', quartering is switched on in the company parameters, and
// CONFIRMA_PESO_EXPEDICAO_TENDAL is set to 1. Even so, both stay off until a scale is configured
// for this station. The data written by each case stays for the next one.
TEST_F(DetalheTest, WithoutScalesNoCarcassWeighingNorQuartering)
{
    int codigo = 0;
    const double produto = planta.novoProduto(&codigo);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET TIPO_CLASSIFICACAO = 'CCO' WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET UTILIZA_QUARTEIO_EXPEDICAO = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    parametros.insert(QStringLiteral("CONFIRMA_PESO_EXPEDICAO_TENDAL"), 1);

    // Opens a new screen per case and runs the product exit, then reads the weight-confirmation
    // flag and the quartering parameter as the screen holds them.
    auto confere = [&](const char *caso, double confirma, double quarteio) {
        auto tela = abreTela();
        tela->NumEdit3->setText(QString::number(codigo));
        tela->NumEdit3Exit();
        EXPECT_EQ(tela->state().v_confirma_peso_expedicao, confirma) << caso;
        EXPECT_EQ(loadout::EstadoDetalhe::campo(tela->state().Q_Parametros, QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO")).toInt(),
                  quarteio) << caso;
    };
    confere("no scale", 0, 0);

    // ON CONFLICT DO NOTHING lets scale 9701 already be present from an earlier test.
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA) VALUES (9701, 'Modelo') "
                              "ON CONFLICT DO NOTHING"));
    // The company's scale parameter row for this station; the id it returns links the scale item
    // (default scale, port COM9) to it.
    const QVariant param = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO) "
                                                     "VALUES ($1, 'DOCA-DETALHE') RETURNING ID_PARAMETRO_BALANCA"), {empresa});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, DESCRICAO_BALANCA, "
                              "PADRAO, PORTA) VALUES ($1, 9701, 'Balança 1', 1, 'COM9')"), {param});
    confere("one scale", 1, 1);

    // Listing the product in PARAMETRO_EXPEDICAO_TENDAL exempts it from weight confirmation, while
    // quartering stays on.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PARAMETRO_EXPEDICAO_TENDAL (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO) VALUES ($1, $2)"),
               {empresa, produto});
    confere("product exempt", 0, 1);
}

TEST_F(DetalheTest, AnOrderThatCannotBeReadLeavesNothingToRead)
{
    // Rights granted, so any control that is off below is off because of the order, not because of
    // the operator.
    direitos(1);
    // Category 9801 is marked to generate entry consistencies, and the customer's tax number is
    // formatted. No company has that tax number yet, so the order in this category is refused.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_CONSISTENCIA_ENTRADA) "
                              "VALUES (9801, 'Transferência', 1) ON CONFLICT DO NOTHING"));
    const double aberto = planta.pedido(romaneio, empresa);
    planta.item(aberto);
    const double bloqueado = planta.pedido(romaneio, empresa);
    planta.item(bloqueado);
    // Loading orders 1 and 2 put the open order first and the blocked one on the second row.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = 9801, ORDEM_CARREGAMENTO = 2 "
                              "WHERE SEQUENCIAL_PEDIDO = $1"), {bloqueado});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {aberto});
    planta.sql(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET CGC = '11.222.333/0001-44' WHERE CODIGO_CLIENTE = $1"), {planta.cliente()});

    auto tela = abreTela();
    // the open order first: everything the operator reads with is on
    ASSERT_EQ(tela->state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble(), aberto);
    EXPECT_TRUE(tela->PodeLer());
    EXPECT_TRUE(tela->EditCodBarra->isEnabled());
    EXPECT_TRUE(tela->B_Manual->isEnabled());
    EXPECT_TRUE(tela->cbLeituraDePallets->isEnabled());

    // Choosing the second row, the blocked order, runs the check. The check shows exactly one
    // message and leaves the item list empty.
    tela->DBGridPedidos->setCurrentIndex(tela->state().Q_Pedidos.index(1, 0));
    const auto erros = op.callsOf(ScriptedOperator::Kind::Message);
    ASSERT_EQ(erros.size(), 1u);
    // The order number is printed with no decimals; the text keeps its \r\n line breaks.
    EXPECT_EQ(erros[0].text, QStringLiteral("A categoria do pedido está marcada para gerar as consistências de entrada e não existe "
                                            "empresa \r\ncadastrada para o cliente do pedido. \r\nO pedido %1 não será expedido.")
                                 .arg(tela->state().pedido(QStringLiteral("NUMERO_PEDIDO")).toDouble(), 0, 'f', 0));
    EXPECT_EQ(tela->state().Q_Itens.rowCount(), 0);
    EXPECT_FALSE(tela->PodeLer());
    EXPECT_FALSE(tela->rbEmbarqueLeitor->isEnabled());
    EXPECT_FALSE(tela->rbEmbarqueBalanca->isEnabled());
    EXPECT_FALSE(tela->EditCodBarra->isEnabled());
    EXPECT_FALSE(tela->B_Confirma->isEnabled());
    EXPECT_FALSE(tela->B_Manual->isEnabled());
    EXPECT_FALSE(tela->cbLeituraDePallets->isEnabled());

    // once a company of the group has the customer's tax number, the order is read like any other
    planta.sql(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET CGC = '11222333000144' WHERE CODIGO_EMPRESA = $1"), {empresa});
    // Moving to the first row and back makes the second row current again, which runs the check
    // afresh.
    tela->DBGridPedidos->setCurrentIndex(tela->state().Q_Pedidos.index(0, 0));
    tela->DBGridPedidos->setCurrentIndex(tela->state().Q_Pedidos.index(1, 0));
    // Still one message in all: the second check passes without a new one.
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_EQ(tela->state().Q_Itens.rowCount(), 1);
    EXPECT_TRUE(tela->PodeLer());
    EXPECT_TRUE(tela->rbEmbarqueLeitor->isEnabled());
}

// An open order and an invoiced one, created with status "F"; the loading order makes the open one
// come first.
TEST_F(DetalheTest, CloseAndManualFollowTheOperatorsRights)
{
    const double aberto = planta.pedido(romaneio, empresa);
    planta.item(aberto);
    const double faturado = planta.pedido(romaneio, empresa, QStringLiteral("F"), 1);
    planta.item(faturado);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = CASE WHEN SEQUENCIAL_PEDIDO = $1 THEN 1 ELSE 2 END "
                              "WHERE SEQUENCIAL_ROMANEIO = $2"), {aberto, romaneio});
    // Each case sets the rights, opens a screen and checks the three controls on the open order. A
    // right of 1 enables them; 0 or a missing employee row keeps them off.
    struct Caso { const char *nome; int direito; bool abertoHabilita; };
    const Caso casos[] = {
        {"rights granted", 1, true},
        {"rights withheld", 0, false},
        {"no employee row", -1, false},
    };
    for (const Caso &c : casos) {
        direitos(c.direito);
        auto tela = abreTela();
        ASSERT_EQ(tela->state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble(), aberto) << c.nome;
        EXPECT_EQ(tela->B_Encerra->isEnabled(), c.abertoHabilita) << c.nome;
        EXPECT_EQ(tela->B_Manual->isEnabled(), c.abertoHabilita) << c.nome;
        EXPECT_EQ(tela->EditCodBarra->isEnabled(), c.abertoHabilita) << c.nome;
        // an order that is no longer open takes nothing, whatever the rights
        tela->DBGridPedidos->setCurrentIndex(tela->state().Q_Pedidos.index(1, 0));
        EXPECT_FALSE(tela->B_Encerra->isEnabled()) << c.nome;
        EXPECT_FALSE(tela->B_Manual->isEnabled()) << c.nome;
        EXPECT_FALSE(tela->EditCodBarra->isEnabled()) << c.nome;
    }
}

// Every log row written between IniciaTransacao and GravaTransacao is kept or dropped with the
// screen's transaction. Each step below checks the connection's transaction state and counts the
// row by its text.
TEST_F(DetalheTest, GravaTransacaoEndsOnlyTheScreensOwnTransaction)
{
    const double item = planta.item(planta.pedido(romaneio, empresa));
    auto tela = abreTela();
    loadout::EstadoDetalhe &e = tela->state();
    db::Connection &db = host::Database1();
    const QString contagem = QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1 "
                                            "AND DESCRICAO = $2");
    // Writes one log row on the item, tagged with a text so each step counts only its own row.
    auto registra = [&](const QString &texto) { tela->AdicionaLogItemPedido(texto, usuario, 0, item); };

    // its own weighing: committed when accepted ...
    e.IniciaTransacao();
    ASSERT_TRUE(e.transacaoPropria());
    registra(QStringLiteral("aceito"));
    // Accepting commits the screen's own transaction, so no transaction is left open afterwards.
    tela->GravaTransacao(true);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(planta.sql(contagem, {item, QStringLiteral("aceito")}).toInt(), 1);
    // ... rolled back when refused ...
    e.IniciaTransacao();
    registra(QStringLiteral("recusado"));
    // Refusing rolls the transaction back, and the row is gone.
    tela->GravaTransacao(false);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(planta.sql(contagem, {item, QStringLiteral("recusado")}).toInt(), 0);
    // ... a commit that rolled back (a step nested in the weighing refused) is no success ...
    e.IniciaTransacao();
    registra(QStringLiteral("desfeito"));
    {
        // A nested transaction rolled back inside the weighing. The screen's later commit then
        // does not keep the work.
        db::Transaction passo(db);
        passo.rollback();
    }
    tela->GravaTransacao(true);
    // gravou follows what the database did, not what was asked: false although GravaTransacao was
    // passed true.
    EXPECT_FALSE(e.gravou);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(planta.sql(contagem, {item, QStringLiteral("desfeito")}).toInt(), 0);
    // ... and kept open while several labels make one weighing
    e.IniciaTransacao();
    // With several labels in one weighing, acceptance is deferred. The transaction stays open
    // until the flag is cleared and GravaTransacao is called again.
    e.multiplas_etiquetas = true;
    registra(QStringLiteral("adiado"));
    tela->GravaTransacao(true);
    EXPECT_TRUE(db.inTransaction());
    e.multiplas_etiquetas = false;
    tela->GravaTransacao(true);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(planta.sql(contagem, {item, QStringLiteral("adiado")}).toInt(), 1);

    // a transaction the host opened is never ended by the screen, accepted or refused
    sql(QStringLiteral("BEGIN"));
    registra(QStringLiteral("do host"));
    tela->GravaTransacao(true);
    EXPECT_TRUE(db.inTransaction());
    // Neither accepting nor refusing ends it, and after the refusal gravou is false.
    tela->GravaTransacao(false);
    EXPECT_TRUE(db.inTransaction());
    EXPECT_TRUE(e.gravou == false);
    // Inside the host's transaction, IniciaTransacao does not take ownership; transacaoPropria
    // reports false.
    e.IniciaTransacao();   // a weighing inside the host's transaction only marks its outcome
    EXPECT_FALSE(e.transacaoPropria());
    tela->GravaTransacao(true);
    EXPECT_TRUE(db.inTransaction());
    sql(QStringLiteral("COMMIT"));
    // rollbackOnly() returns a reference, cleared here after the host's COMMIT. The row is still
    // counted once, so the screen's refusal did not undo the host's work.
    db.rollbackOnly() = false;
    EXPECT_EQ(planta.sql(contagem, {item, QStringLiteral("do host")}).toInt(), 1);
}

TEST_F(DetalheTest, FirstInFirstOutDatesFollowTheStockRule)
{
    // One stock box per case: printed five days ago, expiring in thirty, with the production
    // criterion ten days back.
    const int almox = planta.almoxarifado(empresa);
    const QDateTime impressa = QDateTime(hoje.date().addDays(-5), QTime(0, 0));
    const QDateTime validade = QDateTime(hoje.date().addDays(30), QTime(0, 0));
    const QDate criterio = hoje.date().addDays(-10);

    enum class Campanha { Nenhuma, ForaDaCaixa, DaCaixa };
    // prepara alters the box before the queries run. incluirDevolucao, campanha and criterio are
    // the inputs. producao and validade say whether the box should be found by MenorDataProducao
    // and by MenorDataValidade.
    struct Caso {
        const char *nome;
        std::function<void(double caixa)> prepara;
        int incluirDevolucao;
        Campanha campanha;
        QDate criterio;
        bool producao, validade;   // whether the box counts for each query
    };
    // Two block-history rows, two days and one day old. Only the latest decides: (0, 1) ends
    // blocked and (1, 0) ends released.
    auto bloqueio = [&](double caixa, int primeiro, int ultimo) {
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, BLOQUEADO, DATA_OPERACAO) "
                                  "VALUES ($1, $2, localtimestamp - interval '2 days'), ($1, $3, localtimestamp - interval '1 day')"),
                   {caixa, primeiro, ultimo});
    };
    // Makes a new lot parameter with the next id after the largest and ties the box to it. The
    // cases show that the box counts when the surplus flag is 0 and the may-ship flag is 0, and
    // when both are 1. It does not count when only one of the two flags is 1.
    auto lote = [&](double caixa, int sobra, int permite) {
        const QVariant id = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, SOBRA_PRODUCAO, "
                                                      "PERMITI_EXPEDIR_SOBRA) SELECT coalesce(max(ID_PARAMETRO_LOTE), 0) + 1, $1, $2 "
                                                      "FROM KORVA_PCP.PARAMETRO_LOTE RETURNING ID_PARAMETRO_LOTE"), {sobra, permite});
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PARAMETRO_LOTE = $1 WHERE ID_LOTE_ENTRADA = $2"), {id, caixa});
    };
    auto nada = [](double) {};
    // With the criterion at today, a box printed five days earlier is left out of the production
    // query but still counts for validity. A campaign box is found by production only when its own
    // campaign is asked for. A box outside the campaign's 60-to-90-day range drops only from
    // production.
    const std::vector<Caso> casos = {
        {"free box", nada, 0, Campanha::Nenhuma, criterio, true, true},
        {"expired", [&](double c) { planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET DATA_VALIDADE = localtimestamp - "
                                                              "interval '1 day' WHERE ID_LOTE_ENTRADA = $1"), {c}); },
         0, Campanha::Nenhuma, criterio, false, false},
        {"cancelled", [&](double c) { planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1 "
                                                                "WHERE ID_LOTE_ENTRADA = $1"), {c}); },
         0, Campanha::Nenhuma, criterio, false, false},
        {"latest block row blocks", [&](double c) { bloqueio(c, 0, 1); }, 0, Campanha::Nenhuma, criterio, false, false},
        {"latest block row releases", [&](double c) { bloqueio(c, 1, 0); }, 0, Campanha::Nenhuma, criterio, true, true},
        {"returned box, flag 0", [&](double c) { planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_ITEM_LOTE_DEVOLUCAO = 1 "
                                                                          "WHERE ID_LOTE_ENTRADA = $1"), {c}); },
         0, Campanha::Nenhuma, criterio, false, false},
        {"returned box, flag 1", [&](double c) { planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_ITEM_LOTE_DEVOLUCAO = 1 "
                                                                          "WHERE ID_LOTE_ENTRADA = $1"), {c}); },
         1, Campanha::Nenhuma, criterio, true, true},
        {"lot: no surplus", [&](double c) { lote(c, 0, 0); }, 0, Campanha::Nenhuma, criterio, true, true},
        {"lot: surplus not to ship", [&](double c) { lote(c, 1, 0); }, 0, Campanha::Nenhuma, criterio, false, false},
        {"lot: surplus to ship", [&](double c) { lote(c, 1, 1); }, 0, Campanha::Nenhuma, criterio, true, true},
        {"lot: may ship but no surplus", [&](double c) { lote(c, 0, 1); }, 0, Campanha::Nenhuma, criterio, false, false},
        {"printed before the criterion", nada, 0, Campanha::Nenhuma, hoje.date(), false, true},
        {"campaign box, no campaign asked", nada, 0, Campanha::DaCaixa, criterio, false, false},
        {"campaign box, its campaign asked", nada, 0, Campanha::DaCaixa, criterio, true, false},
        {"box out of the campaign asked", nada, 0, Campanha::ForaDaCaixa, criterio, false, true},
    };

    auto tela = abreTela();
    for (const Caso &c : casos) {
        int codigo = 0;
        // A new product per case, so no case sees another case's box.
        const double produto = planta.novoProduto(&codigo);
        const double caixa = planta.caixaEstoque(produto, almox, impressa, validade);
        c.prepara(caixa);
        double idCampanha = 0;
        if (c.campanha != Campanha::Nenhuma) {
            // The campaign's items run from 60 to 90 days ahead, with range type 'C' for DaCaixa
            // and 'F' for ForaDaCaixa. The box, expiring in 30 days, lies outside that range.
            idCampanha = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CAMPANHA_FIFO (CODIGO_EMPRESA, DESCRICAO, DATA_VIGENCIA_FINAL) "
                                                   "VALUES ($1, 'Campanha', localtimestamp + interval '10 days') "
                                                   "RETURNING ID_CAMPANHA_FIFO"), {empresa}).toDouble();
            // the campaign holds the product's boxes, or (out of the box) boxes expiring later than it
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CAMPANHA_FIFO_ITEM (ID_CAMPANHA_FIFO, SEQUENCIAL_PRODUTO, TIPO_FAIXA, "
                                      "DATA_INICIAL, DATA_FINAL) VALUES ($1, $2, $3, localtimestamp + interval '60 days', "
                                      "localtimestamp + interval '90 days')"),
                       {idCampanha, produto, c.campanha == Campanha::DaCaixa ? QStringLiteral("C") : QStringLiteral("F")});
        }
        // The campaign id is passed only for campaign cases, except the case named "campaign box,
        // no campaign asked", which is picked out by its name and passes 0.
        const double pedida = c.campanha == Campanha::Nenhuma || c.nome == std::string("campaign box, no campaign asked") ? 0 : idCampanha;
        const QVariant producao = tela->state().MenorDataProducao(codigo, c.incluirDevolucao, c.criterio, pedida);
        const QVariant menorValidade = tela->state().MenorDataValidade(codigo, c.incluirDevolucao);
        EXPECT_EQ(producao.isNull(), !c.producao) << c.nome;
        // The production query leaves one row when the box is found and none when it is not.
        EXPECT_EQ(tela->state().Q_MenorDataProducao.rowCount(), c.producao ? 1 : 0) << c.nome;
        if (c.producao) {
            EXPECT_EQ(producao.toDateTime(), impressa) << c.nome;
        }
        EXPECT_EQ(menorValidade.isNull(), !c.validade) << c.nome;
        if (c.validade) {
            EXPECT_EQ(menorValidade.toDateTime(), validade) << c.nome;
        }
        // bounded by a day, only boxes of earlier days count: the same answer the day after the
        // box's, none on its day
        EXPECT_EQ(tela->state().MenorDataProducao(codigo, c.incluirDevolucao, c.criterio, pedida, impressa.date().addDays(1)),
                  producao) << c.nome;
        EXPECT_TRUE(tela->state().MenorDataProducao(codigo, c.incluirDevolucao, c.criterio, pedida, impressa.date()).isNull())
            << c.nome;
        EXPECT_EQ(tela->state().MenorDataValidade(codigo, c.incluirDevolucao, validade.date().addDays(1)), menorValidade) << c.nome;
        EXPECT_TRUE(tela->state().MenorDataValidade(codigo, c.incluirDevolucao, validade.date()).isNull()) << c.nome;
    }
}

// A FIFO campaign holds a box in its range while it still has at least as many boxes to ship
// (available less those its orders already took) as there are free boxes in the range.
TEST_F(DetalheTest, CampaignHoldsItsBoxesWhileItStillNeedsThemAll)
{
    // Three boxes expire in 70 days, inside the campaign's 60-to-90-day range, and one in 200
    // days, outside it. caixa is the last of the three, the one checked.
    const int almox = planta.almoxarifado(empresa);
    const double produto = planta.novoProduto();
    const QDateTime impressa = QDateTime(hoje.date().addDays(-5), QTime(0, 0));
    const QDateTime validade = QDateTime(hoje.date().addDays(70), QTime(0, 0));
    double caixa = 0;
    for (int i = 0; i < 3; ++i)   // three free boxes in the range
        caixa = planta.caixaEstoque(produto, almox, impressa, validade);
    planta.caixaEstoque(produto, almox, impressa, QDateTime(hoje.date().addDays(200), QTime(0, 0)));   // one outside it
    const double campanha = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CAMPANHA_FIFO (CODIGO_EMPRESA, DESCRICAO, "
                                                      "DATA_VIGENCIA_FINAL) VALUES ($1, 'Campanha', localtimestamp + interval '10 days') "
                                                      "RETURNING ID_CAMPANHA_FIFO"), {empresa}).toDouble();
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CAMPANHA_FIFO_ITEM (ID_CAMPANHA_FIFO, SEQUENCIAL_PRODUTO, TIPO_FAIXA, DATA_INICIAL, "
                              "DATA_FINAL) VALUES ($1, $2, 'F', localtimestamp + interval '60 days', "
                              "localtimestamp + interval '90 days')"), {campanha, produto});
    // An order item of 100 tied to the campaign. The links it gets are the boxes its orders
    // already took from the campaign.
    const double item = planta.itemDe(planta.pedido(romaneio, empresa), produto, 100);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET ID_CAMPANHA_FIFO = $1 WHERE SEQUENCIAL_ITEM_PEDIDO = $2"),
               {campanha, item});
    // The box is held when available less used is at least the 3 free boxes in the range. For
    // example, (3, 0) gives 3 and is held; (4, 1) gives 3 and is held; (3, 1) gives 2 and is not;
    // (0, 1) gives -1 and is not.
    const struct { int disponivel, usadas; bool retida; } casos[] = {
        {2, 0, false}, {3, 0, true}, {50, 0, true}, {4, 1, true}, {3, 1, false}, {0, 1, false}, {0, 0, false},
    };
    for (const auto &c : casos) {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.CAMPANHA_FIFO_ITEM SET QUANTIDADE_DISPONIVEL = $1 WHERE ID_CAMPANHA_FIFO = $2"),
                   {c.disponivel, campanha});
        // The links are cleared per case, so usadas is exact. Their box numbers match no stock
        // box, so the free boxes in the range stay 3.
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        for (int u = 0; u < c.usadas; ++u)
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, "
                                      "PESO) VALUES ($1, $2, $3, 10)"), {item, QStringLiteral("C%1-%2").arg(item).arg(u), produto});
        // The database function returns null when the box is free. When the box is held, it
        // returns a text containing "reservada para venda da campanha".
        const QVariant texto = planta.sql(QStringLiteral("SELECT KORVA_VEN.VERIFICA_CAMPANHA_FIFO($1, $2, $3)"),
                                          {caixa, produto, empresa});
        EXPECT_EQ(!texto.isNull(), c.retida) << "available " << c.disponivel << ", used " << c.usadas;
        if (c.retida) {
            EXPECT_TRUE(texto.toString().contains(QStringLiteral("reservada para venda da campanha")));
        }
    }
}

TEST_F(DetalheTest, CompositionItemListsItsComponentsAndTotals)
{
    // The load's list is set to print gross weight, which adds each box's packing to the gross
    // total.
    parametros.insert(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO"), 1);
    const int almox = planta.almoxarifado(empresa);
    const double kit = planta.novoProduto();
    const double filho1 = planta.novoProduto();
    const double filho2 = planta.novoProduto();
    // The kit is set to list by composition, in units. Each of its two children takes 2 per kit,
    // and only the first child has a packing of 1.5.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1, TIPO_UNIDADE_MEDIDA = 'U' "
                              "WHERE SEQUENCIAL_PRODUTO = $1"), {kit});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EMBALAGEM_COLETIVA = 1.5 WHERE SEQUENCIAL_PRODUTO = $1"), {filho1});
    for (double f : {filho1, filho2})
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE, "
                                  "CODIGO_ALMOXARIFADO) VALUES ($1, $2, 2, $3)"), {kit, f, almox});
    // Three kits are ordered, so each child's ordered quantity is 6.
    const double item = planta.itemDe(planta.pedido(romaneio, empresa), kit, 3);
    // Two boxes of 10 of the first child, so that child has 2 shipped and 4 left; the second child
    // has 0 shipped and 6 left.
    for (int i = 0; i < 2; ++i)
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
                                  "VALUES ($1, $2, $3, 10)"), {item, QStringLiteral("K%1-%2").arg(item).arg(i), filho1});

    auto tela = abreTela();
    loadout::EstadoDetalhe &e = tela->state();
    EXPECT_FALSE(tela->GB_Composicao->isHidden());
    ASSERT_EQ(e.Q_Composicao.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // The row order of the composition list is not assumed; each row is told apart by its
        // product.
        const bool primeiro = e.Q_Composicao.value(r, QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble() == filho1;
        EXPECT_EQ(e.Q_Composicao.value(r, QStringLiteral("QUANTIDADE_PEDIDO")).toDouble(), 6);   // 2 per kit x 3 kits
        EXPECT_EQ(e.Q_Composicao.value(r, QStringLiteral("QUANTIDADE_EXPEDIDO")).toDouble(), primeiro ? 2 : 0);
        EXPECT_EQ(e.Q_Composicao.value(r, QStringLiteral("QUANTIDADE_RESTANTE")).toDouble(), primeiro ? 4 : 6);
    }
    // the load's totals: net 20, gross with each box's packing (1.5) when the list prints it
    EXPECT_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("PESO_LIQUIDO_TOTAL_ROMANEIO")).toDouble(), 20);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("PESO_BRUTO_TOTAL_ROMANEIO")).toDouble(), 23);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("QUANTIDADE_ETIQUETA")).toDouble(), 2);
    EXPECT_FALSE(tela->lblCarregado->isHidden());
}

TEST_F(DetalheTest, BoxAndItemLookupsOfTheReadingRoutines)
{
    const int almox = planta.almoxarifado(empresa);
    int codigo = 0, codigoKit = 0;
    // The product is created with 21, and the item orders 100 of it. A link of 19.5 is already on
    // the item, so 80.5 is left.
    const double produto = planta.novoProduto(&codigo, 21);
    const double kit = planta.novoProduto(&codigoKit);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE, "
                              "CODIGO_ALMOXARIFADO) VALUES ($1, $2, 1, $3)"), {kit, produto, almox});
    const double pedido = planta.pedido(romaneio, empresa);
    const double item = planta.itemDe(pedido, produto, 100);
    const double itemKit = planta.itemDe(pedido, kit, 2);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
                              "VALUES ($1, $2, $3, 19.5)"), {item, QStringLiteral("L%1").arg(item), produto});
    // a box number with an old, shipped record and a newer one in stock
    const QDateTime producao(hoje.date().addDays(-2), QTime(0, 0));
    // The old record of the box number is marked shipped. A newer record with the same number, in
    // stock with weight 20, is then inserted with no print date given.
    const double antiga = planta.caixaEstoque(produto, almox, producao, producao.addDays(30));
    const QString numero = planta.sql(QStringLiteral("SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = $1"),
                                      {antiga}).toString();
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1 WHERE ID_LOTE_ENTRADA = $1"), {antiga});
    const double nova = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, "
                                                  "CODIGO_ALMOXARIFADO, DATA_PRODUCAO, DATA_VALIDADE, PESO) "
                                                  "VALUES ($1, $2, $3, $4, $4, 20) RETURNING ID_LOTE_ENTRADA"),
                                   {numero, produto, almox, producao.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}).toDouble();

    auto tela = abreTela();
    loadout::EstadoDetalhe &e = tela->state();
    // Of the two records with the number, only the unshipped one is opened. Its print date comes
    // back as its production date.
    ASSERT_TRUE(e.AbreLoteEntrada(numero));
    EXPECT_EQ(e.Q_LoteEntrada.rowCount(), 1);
    EXPECT_EQ(e.Q_LoteEntrada.number(QStringLiteral("ID_LOTE_ENTRADA")), nova);
    EXPECT_EQ(e.Q_LoteEntrada.number(QStringLiteral("CODIGO_PRODUTO")), codigo);
    EXPECT_EQ(e.Q_LoteEntrada.value(QStringLiteral("DATA_IMPRESSA")).toDateTime(), producao);   // printed date falls back
    EXPECT_EQ(e.Q_LoteEntrada.text(QStringLiteral("ORIGEM_ETIQUETA")), QStringLiteral("X"));
    // An unknown box number opens nothing and returns false.
    EXPECT_FALSE(e.AbreLoteEntrada(QStringLiteral("99999999")));

    // by product in the order, and the composition item itself when it is the current one
    ASSERT_TRUE(e.AbreLocaliza(pedido, codigo, 0));
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")), item);
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("PESADO")), 19.5);
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("RESTANTE")), 80.5);
    // The bounds 79 and 121 sit 21 either side of the 100 ordered.
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("QUANTIDADE_MINIMA")), 79);
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("QUANTIDADE_MAXIMA")), 121);
    // With the kit item passed as the current item, the kit item itself is found, as its only row,
    // for the child's code.
    ASSERT_TRUE(e.AbreLocaliza(pedido, codigo, itemKit));
    EXPECT_EQ(e.Q_Localiza.rowCount(), 1);
    EXPECT_EQ(e.Q_Localiza.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")), itemKit);
    // A code that no item of the order carries gives false.
    EXPECT_FALSE(e.AbreLocaliza(pedido, codigoKit + 1000, 0));

    // The message window reads the open screen: its box query, its company, its order.
    loads::ContextoMensagemDetalhe *ctx = loads::ContextoMensagemDetalhe::current();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->empresaRomaneio(), empresa);
    EXPECT_EQ(ctx->reabreLoteEntrada(numero).value(QStringLiteral("PESO")).toDouble(), 20);
    EXPECT_TRUE(ctx->reabreLoteEntrada(QStringLiteral("99999999")).isEmpty());
    EXPECT_EQ(ctx->localizaProduto(QStringLiteral("%nenhum-ean")), QString());
    tela.reset();
    EXPECT_EQ(loads::ContextoMensagemDetalhe::current(), nullptr);
}

TEST_F(DetalheTest, VehicleCapacityOfTheLoadFamily)
{
    // The equipment's plate is written 'ABC-1D23' and the weighing's 'abc 1d23'. The weighing
    // still leads to a capacity of 1000 and a tare of 7000, so the lookup ignores case and
    // separators.
    planta.sql(QStringLiteral("INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, CAPACIDADE_CARGA) "
                              "VALUES (9901, 'Truck', 'ABC-1D23', 1000) ON CONFLICT DO NOTHING"));
    const QVariant pesagem = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA) "
                                                       "VALUES ($1, 'abc 1d23', 7000) RETURNING ID_PESAGEM"), {empresa});
    // A child load whose master is the test's load; both point at the same weighing.
    const double filho = planta.romaneio(empresa, hoje);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $1 WHERE SEQUENCIAL_ROMANEIO = $2"), {pesagem, romaneio});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $1, SEQUENCIAL_ROMANEIO_MESTRE = $2 "
                              "WHERE SEQUENCIAL_ROMANEIO = $3"), {pesagem, romaneio, filho});
    // One box on each load, so both loads make up the 40 carried.
    planta.caixa(planta.item(planta.pedido(romaneio, empresa)));
    planta.caixa(planta.item(planta.pedido(filho, empresa)));

    // opened from the child load: the whole family counts
    romaneio = filho;
    // The context is built after romaneio is set to the child, so the screen opens on the child
    // load.
    loads::ContextoExpedicao c = contexto();
    c.utilizaValidacaoCapacidadeCarga = true;
    loadout::TF_ExpedicaoNovoDetalhe tela(c);
    tela.FormShow();
    EXPECT_FALSE(tela.GB_Veiculo->isHidden());
    EXPECT_EQ(tela.GB_Veiculo->title(), QStringLiteral("Placa ABC-1D23"));
    const db::Query &v = tela.state().Q_DadosVeiculo;
    // The load counts 40 for the whole family, leaving 1000 − 40 = 960.
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("CARREGADO_CARGA")).toDouble(), 40);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("RESTANTE_CARGA")).toDouble(), 960);
    EXPECT_EQ(loadout::EstadoDetalhe::campo(v, QStringLiteral("TARA_KG")).toDouble(), 7000);

    // Without the capacity check in the context, the vehicle group is hidden.
    loadout::TF_ExpedicaoNovoDetalhe semValidacao(contexto());
    semValidacao.FormShow();
    EXPECT_TRUE(semValidacao.GB_Veiculo->isHidden());
}

// The dock's path: the load list opens the load, and the real detail screen shows its orders
// and items.
TEST_F(DetalheTest, OpenedFromTheLoadListItShowsTheLoad)
{
    // A scale file is configured and the loading order is ascending, so the order created second
    // (load order 1) is shown first.
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ARQUIVO_BALANCA_EXPEDICAO = '/tmp/balanca.txt', "
                              "ORDEM_CARREGAMENTO_ROMANEIO = 0"));
    std::vector<double> pedidos;
    for (int ordem : {2, 1}) {
        const double p = planta.pedido(romaneio, empresa);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = $1 WHERE SEQUENCIAL_PEDIDO = $2"), {ordem, p});
        planta.item(p);
        pedidos.push_back(p);
    }
    loads::TF_ExpedicaoNovo lista;
    // The real detail-screen factory, not a placeholder widget, so the modal hook below receives
    // the screen itself.
    lista.setCriaDetalhe(&loadout::criaDetalhe);
    lista.FormShow();
    const int c = lista.Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // Makes the test's load the current row of the list before the count button is pressed.
    for (int r = 0; r < lista.Q_Romaneio.rowCount(); ++r)
        if (lista.Q_Romaneio.value(r, c).toDouble() == romaneio)
            lista.DBGrid1->setCurrentIndex(lista.Q_Romaneio.index(r, 0));
    ASSERT_EQ(lista.sequencialRomaneioAtual(), romaneio);

    QList<double> mostrados;
    int itens = -1;
    QString quantidade;
    // Reads the detail screen while it is shown modally, since it is closed once b_contarClick
    // returns. Other widgets return 0; the detail screen returns 1.
    op.onModal([&](QWidget *w) {
        auto *tela = qobject_cast<loadout::TF_ExpedicaoNovoDetalhe *>(w);
        if (!tela)
            return 0;
        mostrados = coluna(tela->state().Q_Pedidos, "SEQUENCIAL_PEDIDO");
        itens = tela->DBGridItens->model()->rowCount();
        const auto &m = tela->state().Q_Itens;
        quantidade = m.data(m.index(0, m.columnIndex(QStringLiteral("QUANTIDADE_PEDIDO")))).toString();
        return 1;
    });
    lista.b_contarClick();
    ASSERT_EQ(op.callsOf(korva::test::ScriptedOperator::Kind::Modal).size(), 1u);
    EXPECT_EQ(op.callsOf(korva::test::ScriptedOperator::Kind::Modal)[0].windowTitle, QStringLiteral("Detalhes da Expedição"));
    EXPECT_EQ(mostrados, (QList<double>{pedidos[1], pedidos[0]}));
    EXPECT_EQ(itens, 1);
    // Quantity 100 shown with a decimal comma and three places.
    EXPECT_EQ(quantidade, QStringLiteral("100,000"));   // an item sold by weight
}

} // namespace

namespace {

// The weighing panel's lookups, ready for its lot and product buttons: the company's hook-line
// production lots and the hook-line products, each value bound, the chosen code put into the
// field and its exit run.
TEST_F(DetalheTest, LotAndProductLookupsOfTheWeighingPanel)
{
    // Lots of two origins and two companies: only the two 'T' lots of the test's company are to be
    // offered. Ids and lot numbers run on from one number taken from planta.proximo.
    const int outra = planta.empresa(QStringLiteral("Outra"));
    const int lote = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, NUMERO_LOTE, CODIGO_EMPRESA, "
                              "ORIGEM, OPERACAO) VALUES ($1, 'Tendal manhã', $2, $3, 'T', 'PR'), ($1 + 1, 'Tendal tarde', $2 + 1, $3, 'T', 'PR'), "
                              "($1 + 2, 'Desossa', $2 + 2, $3, 'D', 'PR'), ($1 + 3, 'Outra empresa', $2 + 3, $4, 'T', 'PR')"),
               {lote, lote, empresa, outra});
    // The search window shows those two lots with the description column selected. Typing "tarde"
    // leaves one row, and Enter picks it.
    op.onPesquisa([&](test::PesquisaDriver &d) {
        EXPECT_EQ(d.titulosVisiveis(), (QStringList{QStringLiteral("Número do Lote"), QStringLiteral("Descrição")}));
        EXPECT_EQ(d.valores(QStringLiteral("Descrição")), (QStringList{QStringLiteral("Tendal manhã"), QStringLiteral("Tendal tarde")}));
        EXPECT_EQ(d.colunaAtual(), QStringLiteral("Descrição"));
        d.digita(QStringLiteral("tarde"));
        d.pesquisa();
        ASSERT_EQ(d.linhas(), 1);
        d.enterNaGrade();
    });
    forms::TNumEdit NumEdit1;
    // No decimals, so the field's value is the whole lot number picked, here lote + 1.
    NumEdit1.setDecimals(0);
    int saidas = 0;
    // The lot lookup returns true, puts the picked code in the field and runs the exit callback
    // once.
    EXPECT_TRUE(forms::PoeResultado(loadout::PesquisaLote(empresa), &NumEdit1, [&] { ++saidas; }));
    EXPECT_EQ(NumEdit1.Value(), lote + 1);
    EXPECT_EQ(saidas, 1);

    const int linhaTendal = planta.proximo(), linhaOutra = planta.proximo();
    // Product lines 'T' and 'M': only a product of the 'T' line is offered.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, ORIGEM) VALUES ($1, 'Tendal', 'T'), ($2, 'Miúdos', 'M')"),
               {linhaTendal, linhaOutra});
    int codigoTendal = 0, codigoOutro = 0;
    const double tendal = planta.novoProduto(&codigoTendal), outro = planta.novoProduto(&codigoOutro);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET SEQUENCIAL_LINHA = $2 WHERE SEQUENCIAL_PRODUTO = $1"), {tendal, linhaTendal});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET SEQUENCIAL_LINHA = $2 WHERE SEQUENCIAL_PRODUTO = $1"), {outro, linhaOutra});
    // The window lists the 'T'-line product and not the other, then is closed with Esc.
    op.onPesquisa([&](test::PesquisaDriver &d) {
        EXPECT_TRUE(d.valores(QStringLiteral("Código")).contains(QString::number(codigoTendal)));
        EXPECT_FALSE(d.valores(QStringLiteral("Código")).contains(QString::number(codigoOutro)));
        d.esc();
    });
    QLineEdit NumEdit3;
    // Cancelling returns false and does not run the exit callback, so the count stays 1.
    EXPECT_FALSE(forms::PoeResultado(loadout::PesquisaProduto(), &NumEdit3, [&] { ++saidas; }));
    EXPECT_EQ(saidas, 1);
    // A search on the code column with '=' leaves the product, and Enter picks it. The field then
    // gets the code and the exit callback runs a second time.
    op.onPesquisa([&](test::PesquisaDriver &d) {
        d.coluna(QStringLiteral("Código"));
        d.operador(QStringLiteral("="));
        d.digita(QString::number(codigoTendal));
        d.pesquisa();
        d.enterNaGrade();
    });
    EXPECT_TRUE(forms::PoeResultado(loadout::PesquisaProduto(), &NumEdit3, [&] { ++saidas; }));
    EXPECT_EQ(NumEdit3.text(), QString::number(codigoTendal));
    EXPECT_EQ(saidas, 2);
}

TEST_F(DetalheTest, FunctionKeyHintsAreRaisedBoldRed)
{
    auto tela = abreTela();
    QStringList textos;
    // Each function-key hint of the screen is raised, bold and red, and the captions come in this
    // order: F2, F8, F9, F11.
    for (const forms::TLabel3D *dica : tela->DicasTeclas) {
        textos << dica->Caption();
        EXPECT_EQ(dica->Style(), forms::TLabel3D::lsRaised);
        EXPECT_TRUE(dica->font().bold());
        EXPECT_EQ(dica->FontColor(), QColor(Qt::red));
    }
    EXPECT_EQ(textos, (QStringList{"<F2>", "<F8>", "<F9>", "<F11>"}));
}

} // namespace
