// The shipped totals the link triggers keep (item, order, load) against a count from the links
// themselves, after a random mix of what writes links: reads through the screen, links written
// and deleted at the database level (reversal), changed and moved, items closed, orders moved to
// another load and product registers changed. And the screen of one dock showing what another
// dock read into the same load after its own next read.
#include "LeituraFixture.h"

#include <random>

namespace korva::test {

namespace {

// Rows whose kept totals differ from the sums of their links' stored values (0 when all agree).
const char *const sqlDivergencias = R"(
WITH l AS (SELECT l.SEQUENCIAL_ITEM_PEDIDO, count(*) AS c, sum(l.QUANTIDADE_APURADA) AS q, sum(l.PESO) AS p,
                  sum(l.PESO_BRUTO) AS b
             FROM KORVA_VEN.ITEM_PEDIDO_LOTE l GROUP BY l.SEQUENCIAL_ITEM_PEDIDO),
     i AS (SELECT i.SEQUENCIAL_ITEM_PEDIDO, i.SEQUENCIAL_PEDIDO, i.CAIXAS_LIDAS, i.QUANTIDADE_EXPEDIDO, i.QUANTIDADE_PESO,
                  i.PESO_BRUTO_EXPEDIDO, coalesce(l.c, 0) AS c, coalesce(l.q, 0) AS q, coalesce(l.p, 0) AS p,
                  coalesce(l.b, 0) AS b
             FROM KORVA_VEN.ITEM_PEDIDO i LEFT JOIN l ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO),
     p AS (SELECT p.SEQUENCIAL_PEDIDO, p.SEQUENCIAL_ROMANEIO, p.CAIXAS_LIDAS, p.QUANTIDADE_LIDA, p.PESO_LIQUIDO_LIDO,
                  p.PESO_BRUTO_LIDO, coalesce(sum(i.c), 0) AS c, coalesce(sum(i.q), 0) AS q, coalesce(sum(i.p), 0) AS p,
                  coalesce(sum(i.b), 0) AS b
             FROM KORVA_VEN.PEDIDO p LEFT JOIN i ON i.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO
            WHERE p.CODIGO_EMPRESA = $1 GROUP BY p.SEQUENCIAL_PEDIDO),
     r AS (SELECT r.SEQUENCIAL_ROMANEIO, r.QTDE_CAIXAS, r.QUANTIDADE_LIDA, r.PESO_LIQUIDO_LIDO, r.PESO_BRUTO_LIDO,
                  coalesce(sum(p.c), 0) AS c, coalesce(sum(p.q), 0) AS q, coalesce(sum(p.p), 0) AS p,
                  coalesce(sum(p.b), 0) AS b
             FROM KORVA_VEN.ROMANEIO r LEFT JOIN p ON p.SEQUENCIAL_ROMANEIO = r.SEQUENCIAL_ROMANEIO
            WHERE r.CODIGO_EMPRESA = $1 GROUP BY r.SEQUENCIAL_ROMANEIO)
SELECT (SELECT count(*) FROM i JOIN p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO
         WHERE (i.CAIXAS_LIDAS, i.QUANTIDADE_EXPEDIDO, i.QUANTIDADE_PESO, i.PESO_BRUTO_EXPEDIDO)
               IS DISTINCT FROM (i.c::integer, i.q, i.p, i.b))
     + (SELECT count(*) FROM p WHERE (p.CAIXAS_LIDAS, p.QUANTIDADE_LIDA, p.PESO_LIQUIDO_LIDO, p.PESO_BRUTO_LIDO)
                                     IS DISTINCT FROM (p.c::integer, p.q, p.p, p.b))
     + (SELECT count(*) FROM r WHERE (r.QTDE_CAIXAS, r.QUANTIDADE_LIDA, r.PESO_LIQUIDO_LIDO, r.PESO_BRUTO_LIDO)
                                     IS DISTINCT FROM (r.c::integer, r.q, r.p, r.b))
)";

} // namespace

class TotaisMantidosTest : public LeituraFixture {
protected:
    int divergencias() { return planta.sql(QString::fromUtf8(sqlDivergencias), {empresa}).toInt(); }
};

TEST_F(TotaisMantidosTest, KeptTotalsEqualACountOfTheLinksAfterAnyMixOfWrites)
{
    // A second product counting shipped units, with packing; a second order on the load and a
    // second load with an order.
    int codigo2 = 0;
    const double produto2 = planta.novoProduto(&codigo2, 12);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1, EMBALAGEM_INDIVIDUAL = 0.125, "
                              "EMBALAGEM_COLETIVA = 0.8 WHERE SEQUENCIAL_PRODUTO = $1"), {produto2});
    const double pedido2 = planta.pedido(romaneio, empresa);
    const double romaneio2 = planta.romaneio(empresa, hoje);
    const double pedido3 = planta.pedido(romaneio2, empresa);
    const std::vector<double> itens = {item, planta.itemDe(pedido, produto2, 500), planta.itemDe(pedido2, produto, 800),
                                       planta.itemDe(pedido2, produto2, 300), planta.itemDe(pedido3, produto, 900)};
    const std::vector<double> produtos = {produto, produto2};
    const std::vector<double> pedidos = {pedido, pedido2, pedido3};

    // Reads through the screen first: the registration's own path.
    {
        auto tela = abreTela();
        for (int k = 0; k < 4; ++k) {
            const QString numero = caixa(19.5 + k);
            le(*tela, numero);
            ASSERT_EQ(links(numero), 1);
        }
    }
    ASSERT_EQ(divergencias(), 0);

    std::mt19937 aleatorio(20261215);
    auto sorteia = [&](int n) { return int(aleatorio() % unsigned(n)); };
    auto umLink = [&]() {
        return planta.sql(QStringLiteral("SELECT ID_ITEM_PEDIDO_LOTE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                         "JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
                                         "JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                                         "WHERE p.CODIGO_EMPRESA = $1 ORDER BY ID_ITEM_PEDIDO_LOTE OFFSET $2 LIMIT 1"),
                          {empresa, sorteia(6)});
    };
    int feitas = 0;
    for (int passo = 0; passo < 300; ++passo) {
        const int operacao = sorteia(10);
        const double peso = 15 + sorteia(10000) / 1000.0;
        switch (operacao) {
        case 0: case 1: case 2: {   // a box linked by another path, with or without product, tare, pieces
            const double produtoCaixa = produtos[size_t(sorteia(2))];
            const QString numero = caixa(peso, 3, produtoCaixa);
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, TARA, "
                                      "QUANTIDADE, SEQUENCIAL_PRODUTO) VALUES ($1, $2, $3, $4, $5, $6)"),
                       {itens[size_t(sorteia(5))], numero, peso, sorteia(3) == 0 ? 0.0 : 0.9, 1 + sorteia(4),
                        sorteia(4) == 0 ? QVariant() : QVariant(produtoCaixa)});
            break;
        }
        case 3: case 4: {   // a reversal: the link deleted
            const QVariant id = umLink();
            if (!id.isNull())
                planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = $1"), {id});
            break;
        }
        case 5: {   // weight, tare or pieces corrected
            const QVariant id = umLink();
            if (!id.isNull())
                planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET PESO = $2, TARA = $3, QUANTIDADE = $4 "
                                          "WHERE ID_ITEM_PEDIDO_LOTE = $1"),
                           {id, peso, sorteia(2) == 0 ? 0.0 : 1.1, 1 + sorteia(3)});
            break;
        }
        case 6: {   // the link moved to another item (maybe of another order or load)
            const QVariant id = umLink();
            if (!id.isNull())
                planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = $2 "
                                          "WHERE ID_ITEM_PEDIDO_LOTE = $1"), {id, itens[size_t(sorteia(5))]});
            break;
        }
        case 7: {   // the product's register: how it counts shipped units and its packing
            planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1 - coalesce(APURACAO_QUANTIDADE_EXPEDIDA, 0), "
                                      "EMBALAGEM_INDIVIDUAL = $2, EMBALAGEM_COLETIVA = $3 WHERE SEQUENCIAL_PRODUTO = $1"),
                       {produtos[size_t(sorteia(2))], sorteia(5) / 10.0, sorteia(3) / 4.0});
            break;
        }
        case 8: {   // an order moved to the other load
            planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = $2 WHERE SEQUENCIAL_PEDIDO = $1"),
                       {pedidos[size_t(1 + sorteia(2))], sorteia(2) == 0 ? romaneio : romaneio2});
            break;
        }
        case 9: {   // an item closed or opened again
            planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 - EXPEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                       {itens[size_t(1 + sorteia(4))]});
            break;
        }
        }
        ++feitas;
        if (passo % 25 == 24) {
            ASSERT_EQ(divergencias(), 0) << "after step " << passo;
        }
    }
    EXPECT_EQ(divergencias(), 0);
    // a mix that left links to count (not zero against zero)
    EXPECT_GT(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i "
                                        "ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO JOIN KORVA_VEN.PEDIDO p "
                                        "ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO WHERE p.CODIGO_EMPRESA = $1"),
                         {empresa}).toInt(), 5);
    EXPECT_EQ(feitas, 300);
}

TEST_F(TotaisMantidosTest, ALinkStoresWhatItCountedWhenItWasWritten)
{
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1, EMBALAGEM_INDIVIDUAL = 0.25, "
                              "EMBALAGEM_COLETIVA = 0.5 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    auto liga = [&](double peso, double tara, int pecas) {
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, TARA, QUANTIDADE) "
                                  "VALUES ($1, $2, $3, $4, $5)"), {item, caixa(peso), peso, tara, pecas});
    };
    liga(20, 0, 4);     // counts its 4 pieces; gross 20 + 4 x 0.25 + 0.5
    liga(18, 1.2, 2);   // its own tare
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 0 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    liga(21, 0, 3);     // now one box each
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT ARRAY[CAIXAS_LIDAS, QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO, PESO_BRUTO_EXPEDIDO]"
                                        "::numeric(12,3)[]::text FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                         {item}).toString(),
              QStringLiteral("{3.000,7.000,59.000,62.950}"));
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT ARRAY[QTDE_CAIXAS, QUANTIDADE_LIDA, PESO_LIQUIDO_LIDO, PESO_BRUTO_LIDO]"
                                        "::numeric(12,3)[]::text FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = $1"),
                         {romaneio}).toString(),
              QStringLiteral("{3.000,7.000,59.000,62.950}"));
    // the full recount of the item agrees with what the triggers kept
    planta.sql(QStringLiteral("SELECT KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO($1, 1)"), {item});
    EXPECT_EQ(divergencias(), 0);
}

TEST_F(TotaisMantidosTest, EachDockSeesTheOtherDocksBoxesAfterItsNextRead)
{
    auto tela = abreTela();
    loadout::EstadoDetalhe &e = tela->state();
    const qint64 versao0 = e.versaoConhecida;
    ASSERT_GE(versao0, 0);
    le(*tela, caixa(20));
    EXPECT_EQ(e.versaoConhecida, versao0 + 1);
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("PESO_TOTAL")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(e.pedido(QStringLiteral("TEM_ITEM_LOTE")).toDouble(), 1);

    // The other dock (another session) reads two boxes into the same item.
    for (double peso : {21.0, 22.0})
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, NOME_TERMINAL) "
                                  "VALUES ($1, $2, $3, 'DOCA 02')"), {item, caixa(peso), peso});
    // Nothing shows it before this dock's next read; that read brings all of it.
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("PESO_TOTAL")).toDouble(), 20);
    le(*tela, caixa(23));
    EXPECT_EQ(e.versaoConhecida, versao0 + 4);
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("PESO_TOTAL")).toDouble(), 86);
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("TEM_ITEM_LOTE")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(e.pedido(QStringLiteral("TEM_ITEM_LOTE")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("QUANTIDADE_ETIQUETA")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("PESO_LIQUIDO_TOTAL_ROMANEIO")).toDouble(), 86);

    // A read with no one else in between changes the read item's row and the totals alike.
    le(*tela, caixa(19));
    EXPECT_EQ(e.versaoConhecida, versao0 + 5);
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("PESO_TOTAL")).toDouble(), 105);
    EXPECT_DOUBLE_EQ(e.item(QStringLiteral("TEM_ITEM_LOTE")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(e.pedido(QStringLiteral("TEM_ITEM_LOTE")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(loadout::EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("PESO_LIQUIDO_TOTAL_ROMANEIO")).toDouble(), 105);
    EXPECT_EQ(divergencias(), 0);
}

} // namespace korva::test
