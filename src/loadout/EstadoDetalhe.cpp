/*
 * Backs the load detail screen with prepared database statements and the state kept between them.
 * It covers the load's orders, their items and components, product and box lookups, company
 * parameters, the load's totals, the oldest free-stock dates for first-in-first-out, production
 * lines and the user's rights. The constructor builds each statement once from the fixed texts
 * below. The Abre* and Atualiza* methods close, bind and reopen those statements. The order, item
 * and component grids are filled from models and read through pedido, item and componente at the
 * screen's current row indexes. LeConfiguracao must run before AbrePedidos, and
 * AtualizaTotalizacaoEItem before AtualizaItem when one round trip should serve both.
 * IniciaTransacao and GravaTransacao bracket each write, and pending client labels are printed
 * only after a commit.
 */
#include "EstadoDetalhe.h"

#include "RotinaLeitura.h"

#include "db/Connection.h"
#include "db/Transaction.h"
#include "host/U_KORVA.h"
#include "loads/LiberacaoCarga.h"

namespace korva::loadout {

namespace {

// Turns the UTF-8 statement texts into QString; every fixed statement in this file is built
// through it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The part of the order list before its ordering.
const char *const sqlPedidosBase =
    "SELECT /*PRG #7843*/ p.SEQUENCIAL_PEDIDO, p.EXPEDIDO, p.SEQUENCIAL_CATEGORIA_PEDIDO, p.NUMERO_PEDIDO, "
    "       p.ORDEM_CARREGAMENTO, p.OBSERVACAO, p.CODIGO_CLIENTE, c.NOME_FANTAZIA AS CLIENTE, c.CGC, p.SITUACAO, "
    "       rep.NOME_FANTASIA AS REPRESENTANTE, cfg.ORDEM_CARREGAMENTO_ROMANEIO, "
    "       (SELECT max(ns.SEQUENCIAL_NOTA_SAIDA) FROM KORVA_FIS.NOTA_SAIDA ns "
    "         WHERE ns.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO "
    "           AND EXISTS (SELECT 1 FROM KORVA_MAT.NOTA_DEVOLUCAO nd "
    "                        WHERE nd.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA)) AS SQ_NOTA_SAIDA_DEVOLUCAO, "
    "       count(*) OVER () AS QTDREG, "
    "       CASE WHEN p.SITUACAO = 'A' THEN 1 ELSE 0 END AS PEDIDOS, "
    "       CASE WHEN it.PENDENTES = 0 THEN 1 ELSE 0 END AS EXPEDIDOS, "
    "       it.TEM_ITEM_LOTE, it.LIBERADO, "
    "       CASE WHEN it.ITENS > 0 AND it.PENDENTES = 0 THEN it.ITENS ELSE 0 END AS ITENS_EXPEDIDO, "
    "       coalesce(cat.REMESSA_ARMAZENAGEM, 0) AS REMESSA_ARMAZENAGEM, "
    "       coalesce(cat.RETORNO_BENEF_TERCEIRO, 0) AS RETORNO_BENEF_TERCEIRO, "
    "       coalesce(cat.ALMOXARIFADO_EXP_CARNE_OSSO, 0) AS ALMOXARIFADO_EXP_CARNE_OSSO, "
    "       coalesce(cat.GERA_CONSISTENCIA_ENTRADA, 0) AS GERA_CONSISTENCIA_ENTRADA, "
    "       p.SITUACAO_SEFAZ_EXPEDICAO, p.SITUACAO_SEFAZ_REMESSA, "
    "       coalesce(alm.CODIGO_ALMOXARIFADO, "
    "                CASE WHEN cat.ALMOXARIFADO_EXP_CARNE_OSSO = 1 THEN cat.CODIGO_ALMOXARIFADO END) AS CODIGO_ALMOXARIFADO_TERCEIRO, "
    "       CASE WHEN alm.CODIGO_ALMOXARIFADO IS NOT NULL THEN alm.ID_ENDERECO_PADRAO "
    "            WHEN cat.ALMOXARIFADO_EXP_CARNE_OSSO = 1 THEN almc.ID_ENDERECO_PADRAO END AS ID_ENDERECO_ALMOX_TERCEIRO, "
    "       p.FECHADO, c.LAYOUT_ETQ_CLIENTE_EXPEDICAO "
    "  FROM KORVA_VEN.PEDIDO p "
    "  JOIN KORVA_VEN.ROMANEIO r ON r.SEQUENCIAL_ROMANEIO = p.SEQUENCIAL_ROMANEIO "
    "  JOIN KORVA_FIN.CLIENTE c ON c.CODIGO_CLIENTE = p.CODIGO_CLIENTE "
    "  LEFT JOIN KORVA_FIN.REPRESENTANTE rep ON rep.CODIGO_AGENTE = p.CODIGO_AGENTE "
    "  LEFT JOIN KORVA_VEN.CATEGORIA_PEDIDO cat ON cat.SEQUENCIAL_CATEGORIA_PEDIDO = p.SEQUENCIAL_CATEGORIA_PEDIDO "
    "  LEFT JOIN KORVA_MAT.ALMOXARIFADO almc ON almc.CODIGO_ALMOXARIFADO = cat.CODIGO_ALMOXARIFADO "
    "  LEFT JOIN KORVA.CONFIG_KORVA cfg ON cfg.ID_CONFIG = 1 "
    "  LEFT JOIN LATERAL (SELECT a.CODIGO_ALMOXARIFADO, a.ID_ENDERECO_PADRAO FROM KORVA_MAT.ALMOXARIFADO a "
    "                      WHERE a.ID_ENTIDADE_RELACIONADA = c.ID_ENTIDADE "
    "                      ORDER BY a.CODIGO_ALMOXARIFADO LIMIT 1) alm ON true "
    // The order's items not yet shipped and its box links are the counts the database keeps on
    // the order; counting them again per item was most of the cost of opening a large load.
    "  CROSS JOIN LATERAL ( "
    "       SELECT count(*) AS ITENS, p.ITENS_NAO_EXPEDIDOS AS PENDENTES, p.CAIXAS_LIDAS AS TEM_ITEM_LOTE, "
    "              (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO il "
    "                 JOIN KORVA_VEN.ITEM_PEDIDO_LOG g ON g.SEQUENCIAL_ITEM_PEDIDO = il.SEQUENCIAL_ITEM_PEDIDO "
    "                WHERE il.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO AND g.LIBERACAO = 1) AS LIBERADO "
    "         FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO) it "
    " WHERE p.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
    "   AND coalesce(p.REENTREGA, 0) <> 1 "
    "   AND p.SITUACAO <> 'C' "
    "   AND (r.LOCAL_EXPEDICAO <> 'M' OR p.LOCAL_EXPEDICAO = 'L') ";

// The ordered (or remaining) quantity band of an item: the original quantity and the tolerance
// (none for unit items and products shipped by standard weight, else the product's gross weight).
const char *const sqlFaixa =
    "  CROSS JOIN LATERAL (SELECT coalesce(i.QUANTIDADE_ORIGINAL, i.QUANTIDADE) AS ORIGINAL, "
    "                             CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' OR coalesce(pr.PERMITE_PESO_PADRAO, 0) = 1 THEN 0 "
    "                                  ELSE coalesce(pr.PESO_BRUTO, 0) END AS BANDA) b ";

// Items of one order that ship by load (MODO_EMBARQUE 'L'). The %1 is filled with sqlFaixa so that
// b.ORIGINAL and b.BANDA exist before the WHERE clause uses them. An item whose original quantity
// is fully cut is dropped: ORIGINAL 10 with QUANTIDADE_CORTE 10 leaves 0, which is not above 0. A
// weight item of 50 with PESO_LIQUIDO 10 shows 5 units. With no net weight, nullif makes the
// quotient null and it becomes 0. A unit item of 4 with PESO_LIQUIDO 2.5 shows 10 in weight.
// RESTANTE stops at 0: ordered 10 and weighed 12 gives 0. The sum() OVER () columns add up every
// row the statement returns, so they are order totals only when all of the order's items are read.
// A null :LOCAL turns the line filter off, and a line with no LOCAL_EMBARQUE counts as 1.
const char *const sqlItens =
    "SELECT /*PRG #7843*/ i.SEQUENCIAL_ITEM_PEDIDO, i.SEQUENCIAL_PEDIDO, i.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, "
    "       pr.DESCRICAO AS DESCRICAO_PRODUTO, "
    "       substr(pr.CODIGO_PRODUTO || ' - ' || pr.DESCRICAO, 1, 100) AS CODIGO_DESCRICAO_PRODUTO, "
    "       pr.TIPO_UNIDADE_MEDIDA, CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN 'Und' ELSE 'Peso' END AS TIPO_UNIDADE, "
    "       i.QUANTIDADE AS QUANTIDADE_PEDIDO, i.QUANTIDADE_ORIGINAL, "
    "       CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE "
    "            ELSE coalesce(trunc(i.QUANTIDADE / nullif(pr.PESO_LIQUIDO, 0)), 0) END AS QUANTIDADE_UND_PEDIDO, "
    "       CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE * coalesce(pr.PESO_LIQUIDO, 0) "
    "            ELSE i.QUANTIDADE END AS QUANTIDADE_PESO_PEDIDO, "
    "       b.ORIGINAL - b.BANDA AS QUANTIDADE_MINIMA, b.ORIGINAL + b.BANDA AS QUANTIDADE_MAXIMA, "
    "       x.PESADO, greatest(i.QUANTIDADE - x.PESADO, 0) AS RESTANTE, "
    "       i.QUANTIDADE_PESO AS PESO_TOTAL, i.QUANTIDADE_EXPEDIDO AS QUANTIDADE_TOTAL, i.EXPEDIDO, "
    "       (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG g "
    "         WHERE g.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND g.LIBERACAO = 1) AS LIBERADO, "
    "       coalesce(pr.ROMANEIO_COMPOSICAO, 0) AS COMPOSICAO, "
    "       CASE WHEN coalesce(pr.ROMANEIO_COMPOSICAO, 0) = 0 AND EXISTS ( "
    "                 SELECT 1 FROM KORVA_VEN.COMPOSICAO co "
    "                   JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = co.CODIGO_ALMOXARIFADO "
    "                  WHERE co.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO AND a.CODIGO_EMPRESA = :CODIGO_EMPRESA) "
    "            THEN 1 ELSE 0 END AS CAPOTE, "
    "       i.CAIXAS_LIDAS AS TEM_ITEM_LOTE, "
    "       sum(CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE ELSE 0 END) OVER () AS QUANTIDADE_GERAL_UNIDADE, "
    "       sum(CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN 0 ELSE i.QUANTIDADE END) OVER () AS QUANTIDADE_GERAL_PESO, "
    "       sum(CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE_EXPEDIDO ELSE 0 END) OVER () AS TOTAL_PESADO_UND, "
    "       sum(CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN 0 ELSE i.QUANTIDADE_PESO END) OVER () AS TOTAL_PESADO_PESO, "
    "       sum(i.QUANTIDADE_PESO) OVER () AS PESO_TOTAL_GERAL, "
    "       i.PESO_MINIMO_EXPEDICAO, i.ID_CONTRATO, i.ID_TABELA_PCP, i.ID_ORDEM_VENDA, ov.DESCRICAO AS DESCRICAO_OV, "
    "       coalesce(da.SIGLA, 'M.I.') AS DESCRICAO_DESTINO, pr.CODIGO_MATERIAL "
    "  FROM KORVA_VEN.ITEM_PEDIDO i "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_VEN.LINHA ln ON ln.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
    "  LEFT JOIN KORVA_VEN.ORDEM_VENDA ov ON ov.ID_ORDEM_VENDA = i.ID_ORDEM_VENDA "
    "  LEFT JOIN KORVA_PEC.DESTINO_ABATE da ON da.ID_DESTINO_ABATE = ov.ID_DESTINO_ABATE "
    "  CROSS JOIN LATERAL (SELECT CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE_EXPEDIDO "
    "                                  ELSE i.QUANTIDADE_PESO END AS PESADO) x "
    "%1"
    " WHERE i.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    "   AND i.MODO_EMBARQUE = 'L' "
    "   AND b.ORIGINAL - coalesce(i.QUANTIDADE_CORTE, 0) > 0 "
    "   AND (CAST(:LOCAL AS integer) IS NULL OR coalesce(ln.LOCAL_EMBARQUE, 1) = CAST(:LOCAL AS integer)) "
    " ORDER BY i.EXPEDIDO, pr.DESCRICAO, TIPO_UNIDADE, i.SEQUENCIAL_ITEM_PEDIDO";

// Components of one order item. The it part reads the item, with BASE as the lesser of its current
// and original quantity. The co part keeps the composition rows of the item's product in
// warehouses of the company. N keeps one row per child product, and QTDE_PECAS_CAPOTE sums the
// pieces of all those rows before that filter. The lk part holds the boxes linked to the item. A
// child's shipped count covers boxes of the child itself, of a product the child replaces in
// GRUPO_PRODUTO, or of one of the child's own components. Ordered quantity for a weight item: BASE
// 100, PESO_LIQUIDO 25 and co.QUANTIDADE 2 give 2 × 4 = 8. For a CAPOTE item, the shipped boxes
// are divided by the piece total. For example, 6 boxes over 3 pieces leaves 8 − 2 = 6 remaining.
// EXPEDIDO is 1 only when nothing remains, so unfinished components sort first.
const char *const sqlComposicao =
    "WITH it AS ( "
    "  SELECT i.SEQUENCIAL_ITEM_PEDIDO, i.SEQUENCIAL_PRODUTO, i.QUANTIDADE, "
    "         least(i.QUANTIDADE, coalesce(i.QUANTIDADE_ORIGINAL, i.QUANTIDADE)) AS BASE, "
    "         pr.TIPO_PECA, pr.TIPO_UNIDADE_MEDIDA, pr.PESO_LIQUIDO, coalesce(pr.ROMANEIO_COMPOSICAO, 0) AS ROMANEIO_COMPOSICAO "
    "    FROM KORVA_VEN.ITEM_PEDIDO i "
    "    JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    "   WHERE i.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO), "
    "co AS ( "
    "  SELECT c.SEQUENCIAL_PRODUTO_FILHO, c.QUANTIDADE, c.PERCENTUAL_PESO, "
    "         row_number() OVER (PARTITION BY c.SEQUENCIAL_PRODUTO_FILHO ORDER BY c.ID_COMPOSICAO) AS N, "
    "         sum(coalesce(c.QUANTIDADE, 0)) OVER () AS QTDE_PECAS_CAPOTE "
    "    FROM KORVA_VEN.COMPOSICAO c "
    "    JOIN it ON it.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO "
    "    JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO "
    "   WHERE a.CODIGO_EMPRESA = :CODIGO_EMPRESA), "
    "lk AS ( "
    "  SELECT l.SEQUENCIAL_PRODUTO, l.PESO FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
    "    JOIN it ON it.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO), "
    "r AS ( "
    "  SELECT pf.CODIGO_PRODUTO, pf.DESCRICAO AS DESCRICAO_PRODUTO, pf.SEQUENCIAL_PRODUTO, "
    "         coalesce(pf.ROMANEIO_COMPOSICAO, 0) AS ROMANEIO_COMPOSICAO, co.PERCENTUAL_PESO, co.QTDE_PECAS_CAPOTE, "
    "         CASE WHEN it.TIPO_PECA = 5 THEN it.QUANTIDADE "
    "              WHEN it.TIPO_UNIDADE_MEDIDA = 'U' THEN coalesce(co.QUANTIDADE, 0) * it.BASE "
    "              ELSE coalesce(co.QUANTIDADE, 0) * coalesce(trunc(it.BASE / nullif(it.PESO_LIQUIDO, 0)), 0) END "
    "           AS QUANTIDADE_PEDIDO, "
    "         e.QUANTIDADE_EXPEDIDO, e.TOTAL_PESO, "
    "         CASE WHEN it.ROMANEIO_COMPOSICAO = 0 THEN 1 ELSE 0 END AS CAPOTE "
    "    FROM co "
    "    CROSS JOIN it "
    "    JOIN KORVA_VEN.PRODUTO pf ON pf.SEQUENCIAL_PRODUTO = co.SEQUENCIAL_PRODUTO_FILHO "
    "    CROSS JOIN LATERAL ( "
    "         SELECT count(*) AS QUANTIDADE_EXPEDIDO, coalesce(sum(lk.PESO), 0) AS TOTAL_PESO FROM lk "
    "          WHERE lk.SEQUENCIAL_PRODUTO = pf.SEQUENCIAL_PRODUTO "
    "             OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g "
    "                         WHERE g.SEQUENCIAL_PRODUTO = pf.SEQUENCIAL_PRODUTO AND g.PRODUTO_SUBSTITUIDO = lk.SEQUENCIAL_PRODUTO) "
    "             OR EXISTS (SELECT 1 FROM KORVA_VEN.COMPOSICAO n "
    "                         WHERE n.SEQUENCIAL_PRODUTO = pf.SEQUENCIAL_PRODUTO AND n.SEQUENCIAL_PRODUTO_FILHO = lk.SEQUENCIAL_PRODUTO)) e "
    "   WHERE co.N = 1) "
    "SELECT /*PRG #7843*/ r.CODIGO_PRODUTO, r.DESCRICAO_PRODUTO, r.SEQUENCIAL_PRODUTO, r.ROMANEIO_COMPOSICAO, r.PERCENTUAL_PESO, "
    "       r.QUANTIDADE_PEDIDO, r.QUANTIDADE_EXPEDIDO, r.TOTAL_PESO, r.QTDE_PECAS_CAPOTE, q.QUANTIDADE_RESTANTE, "
    "       CASE WHEN q.QUANTIDADE_RESTANTE = 0 THEN 1 ELSE 0 END AS EXPEDIDO, r.CAPOTE "
    "  FROM r "
    "  CROSS JOIN LATERAL (SELECT greatest(r.QUANTIDADE_PEDIDO "
    "                                      - CASE WHEN r.CAPOTE = 1 AND r.QTDE_PECAS_CAPOTE > 0 "
    "                                             THEN r.QUANTIDADE_EXPEDIDO / r.QTDE_PECAS_CAPOTE "
    "                                             ELSE r.QUANTIDADE_EXPEDIDO END, 0) AS QUANTIDADE_RESTANTE) q "
    " ORDER BY EXPEDIDO, r.DESCRICAO_PRODUTO";

// Details of one product by its code. LIMITE_PESO is a percentage of the gross weight, 15 when the
// product sets none: PESO_BRUTO 20 gives 3, and a product without gross weight gets 0.
// PRODUTO_SEM_ETIQUETA is 1 only for MOVIMENTACAO_PRODUCAO 'A' together with FORMA_MOVIMENTACAO
// 'S'. ORIGEM_LINHA_TENDAL turns a missing line origin into a single space, so comparisons never
// meet null.
const char *const sqlDetalhesProduto =
    "SELECT /*PRG #7843*/ pr.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, pr.DESCRICAO, pr.QUANTIDADE_EMBALAGEM, "
    "       pr.EMBALAGEM_INDIVIDUAL, pr.EMBALAGEM_COLETIVA, KORVA_VEN.PESO_BRUTO_PRODUTO(pr.SEQUENCIAL_PRODUTO, 0) AS TARA, "
    "       pr.ESPECIE_VOLUME, pr.TIPO_CLASSIFICACAO, pr.UTILIZA_GANCHEIRA, pr.TARA_GANCHEIRA, pr.TARA_CARRETILHA, "
    "       pr.PERMITE_TENDAL, coalesce(pr.PESO_BRUTO, 0) AS PESO_BRUTO, "
    "       CASE WHEN coalesce(pr.PESO_BRUTO, 0) = 0 THEN 0 "
    "            ELSE pr.PESO_BRUTO * coalesce(pr.PERCENTUAL_LIMITE_PESO, 15) / 100 END AS LIMITE_PESO, "
    "       ln.ORIGEM, coalesce(ln.ORIGEM, ' ') AS ORIGEM_LINHA_TENDAL, pr.EXIGE_EXPEDIR_TODAS_ETIQUETAS, "
    "       pr.MULTIPLAS_ETQ_EXPEDICAO, pr.DIAS_VALIDADE, pr.SEXO, "
    "       CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END AS PRODUTO_SEM_ETIQUETA, "
    "       pr.EMITIR_ETIQUETA, pr.MOVIMENTACAO_PRODUCAO, pr.FORMA_MOVIMENTACAO "
    "  FROM KORVA_VEN.PRODUTO pr "
    "  LEFT JOIN KORVA_VEN.LINHA ln ON ln.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
    " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO";

// Unshipped boxes with the read number, in warehouses of the company. Because EXPEDIDO is fixed at
// 0 here, the ordering reduces to the newest box id first. The sales order comes from the box,
// else from its PCP table item, else from the PCP table. ORIGEM_OP is forced to 'T' for
// classification CCO. Blocked boxes are not filtered out; BLOQUEADO is returned as 0 or the stored
// flag for the caller to judge.
const char *const sqlLoteEntrada =
    "SELECT /*PRG #7843*/ le.ID_LOTE_ENTRADA, le.NUMERO_CAIXA, le.DATA_PRODUCAO, le.SEQUENCIAL_PRODUTO, le.PESO, "
    "       le.TIPO_MOVIMENTO, le.ESPECIE_MOVIMENTO, le.ESTORNO, le.SEGUNDA_VIA, le.REPROCESSAMENTO, le.REIMPRESSAO, "
    "       le.DATA_VALIDADE, le.QUANTIDADE, le.TIPO_EMBALAGEM, le.TARA_TOTAL, le.EXCLUI_ESTOQUE, le.PRODUCAO, "
    "       le.CODIGO_ALMOXARIFADO, le.ID_ENDERECO_ALMOXARIFADO, le.LIBERADO, le.ID_PARAMETRO_LOTE, le.TARA_EMBALAGEM, "
    "       le.TARA_CAIXA, le.ID_TABELA_PCP, le.ID_ITEM_PEDIDO_LOTE, le.ID_PALLET, le.ID_ITEM_RECEPCAO_PRODUTO, "
    "       le.DATA_ETIQUETA, le.USUARIO_CRIACAO, le.ID_IDIOMA, le.ID_ITEM_TABELA_PCP, le.DATA_MONTAGEM_PALLET, "
    "       coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) AS DATA_IMPRESSA, le.CANCELADO, "
    "       coalesce(le.BLOQUEADO, 0) AS BLOQUEADO, "
    "       coalesce(le.ID_ORDEM_VENDA, itp.ID_ORDEM_VENDA, tp.ID_ORDEM_VENDA) AS ID_ORDEM_VENDA, "
    "       le.NUMERO_LOTE, le.PESO_EXPEDIDO, le.CODIGO_SIF, le.ID_ITEM_LOTE_DEVOLUCAO, "
    "       coalesce(le.ORIGEM_ETIQUETA, 'X') AS ORIGEM_ETIQUETA, le.EXPEDIDO, "
    "       pl.SOBRA_PRODUCAO, pl.PERMITI_EXPEDIR_SOBRA, "
    "       pr.CODIGO_PRODUTO, pr.DESCRICAO, pr.DIAS_VALIDADE, pr.APURACAO_QUANTIDADE_EXPEDIDA, pr.MULTIPLAS_ETQ_EXPEDICAO, "
    "       pr.EMITIR_ETIQUETA, "
    "       CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END AS PRODUTO_SEM_ETIQUETA, "
    "       tp.ID_CONTRATO, ln.ORIGEM, "
    "       CASE WHEN irp.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO, "
    "       CASE WHEN pr.TIPO_CLASSIFICACAO = 'CCO' THEN 'T' ELSE tp.ORIGEM END AS ORIGEM_OP "
    "  FROM KORVA_PCP.LOTE_ENTRADA le "
    "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_VEN.LINHA ln ON ln.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
    "  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE "
    "  LEFT JOIN KORVA_PCP.TABELA_PCP tp ON tp.ID_TABELA_PCP = le.ID_TABELA_PCP "
    "  LEFT JOIN KORVA_PCP.ITEM_TABELA_PCP itp ON itp.ID_ITEM_TABELA_PCP = le.ID_ITEM_TABELA_PCP "
    "  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.ID_ITEM_RECEPCAO_PRODUTO = le.ID_ITEM_RECEPCAO_PRODUTO "
    " WHERE le.NUMERO_CAIXA = :numero_caixa "
    "   AND le.EXPEDIDO = 0 "
    "   AND a.CODIGO_EMPRESA = :codigo_empresa "
    " ORDER BY le.EXPEDIDO, le.ID_LOTE_ENTRADA DESC";

// Columns of an item found by Q_Localiza; its two branches share them.
const char *const sqlLocalizaColunas =
    "SELECT i.SEQUENCIAL_ITEM_PEDIDO, i.DATA_VALIDADE, i.QUANTIDADE AS QUANTIDADE_PEDIDO, "
    "       b.ORIGINAL - b.BANDA AS QUANTIDADE_MINIMA, b.ORIGINAL + b.BANDA AS QUANTIDADE_MAXIMA, "
    "       x.PESADO, greatest(i.QUANTIDADE - x.PESADO, 0) AS RESTANTE, x.PESO_TOTAL, pr.TIPO_UNIDADE_MEDIDA, i.EXPEDIDO, "
    "       (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG g "
    "         WHERE g.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND g.LIBERACAO = 1) AS LIBERADO, "
    "       p.SITUACAO AS SITUACAO_PEDIDO, p.SITUACAO_SEFAZ_EXPEDICAO, p.SITUACAO_SEFAZ_REMESSA, "
    "       p.EXPEDIDO AS PEDIDO_EXPEDIDO, p.NUMERO_PEDIDO, coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0) AS APURACAO_QUANTIDADE_EXPEDIDA "
    "  FROM KORVA_VEN.ITEM_PEDIDO i "
    "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    "%1"
    // the item's shipped totals, kept by the link triggers
    "  CROSS JOIN LATERAL (SELECT CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE_EXPEDIDO "
    "                                  ELSE i.QUANTIDADE_PESO END AS PESADO, i.QUANTIDADE_PESO AS PESO_TOTAL) x "
    " WHERE i.MODO_EMBARQUE = 'L' "
    "   AND b.ORIGINAL - coalesce(i.QUANTIDADE_CORTE, 0) > 0 ";

// Sales parameters of the company. The layout and return warehouse are left joins, so a parameter
// row without them still comes back, with those columns null.
const char *const sqlParametroVenda =
    "SELECT /*PRG #7843*/ pv.EXIBE_OPCAO_NAO_ACEITA_ENCERRA, pv.PESO_MINIMO_EXPEDICAO, pv.PESO_MAXIMO_EXPEDICAO, "
    "       pv.PESO_LIMITE_EXPEDICAO, pv.TRAVA_DATA_VALIDADE_EXPEDICAO, pv.LIMITE_DIAS_ENTREGA, pv.VALIDAR_PRODUCAO_EXPEDICAO, "
    "       pv.UTILIZA_ETIQUETA_RAST, pv.DIAS_ALERTA_PEPS, pv.DIAS_BLOQUEIO_PEPS, pv.VALIDAR_SEXO_PRODUTO_EXPEDICAO, "
    "       pv.DESAB_ESTABILIZACAO_PESAGEM, pv.SOLICITA_DATA_ABATE, pv.LAYOUT_ETQ_CLIENTE_EXPEDICAO, "
    "       pv.IMPRIME_ETQ_CLIENTE_EXPEDICAO, alm.DESCRICAO, pv.ALMOXARIFADO_DEVOLUCAO, pv.DEVOLUCAO, "
    "       lay.ATIVO AS LAYOUT_ATIVO, lay.NOVO_LAYOUT, pv.ALMOXARIFADO_PADRAO, pv.MANTER_MARCADO_F4_EXPEDICAO, "
    "       pv.EXPEDIR_COM_UMA_DEV_PENDENTE, pv.ATIVA_CONTROLE_LOG_ETIQUETA, pv.LAYOUT_CLIENTE_CARNE_OSSO, "
    "       pv.UTILIZA_LAYOUT_CARNE_OSSO_EXP "
    "  FROM KORVA_VEN.PARAMETROS pv "
    "  LEFT JOIN KORVA_VEN.LAYOUT_EXP lay ON lay.ID_LAYOUT_EXP = pv.LAYOUT_ETQ_CLIENTE_EXPEDICAO "
    "  LEFT JOIN KORVA_MAT.ALMOXARIFADO alm ON alm.CODIGO_ALMOXARIFADO = pv.ALMOXARIFADO_DEVOLUCAO "
    " WHERE pv.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Production parameters of the company. UTILIZA_QUARTEIO_EXPEDICAO is reported as 0 unless
// :possuiBalanca is bound to 1. HORA_ATUAL is the database server's clock, not the workstation's.
// ESPECIE_MOV_ENTRADA falls back to 'PRD' when the entry movement type has no related kind.
// AbreParametros runs SQL_CARNE_COM_OSSO as the text of Q_CarneComOsso.
const char *const sqlParametrosProducao =
    "SELECT /*PRG #7843*/ pp.PRODUCAO, pp.MIUDOS, pp.DESOSSA, pp.HORA_INICIO_DIA, "
    "       to_char(localtimestamp, 'HH24:MI') AS HORA_ATUAL, pp.SQL_CODIGO_BARRAS, pp.SQL_CARNE_COM_OSSO, "
    "       pp.UTILIZA_ESTOCAGEM_PRODUCAO, pp.UTILIZA_ESTOCAGEM_MIUDOS, pp.TIPO_MOV_QUARTEIO_ENTRADA, "
    "       pp.TIPO_MOV_QUARTEIO_SAIDA, pp.LAYOUT_QUARTEIO, lq.ATIVO AS LAYOUT_QUARTEIO_ATIVO, "
    "       pp.LAYOUT_GANCHEIRA, lg.ATIVO AS LAYOUT_GANCHEIRA_ATIVO, pp.TARA_CARRETILHA, pp.TARA_GANCHEIRA, "
    "       pp.ESTORNO_ENTRADA, pp.UTILIZA_QUEBRA_FRIO_EXPEDICAO, pp.IMPRIME_ETIQ_ESTOQUE_QUARTOS, "
    "       CASE WHEN CAST(:possuiBalanca AS integer) = 1 THEN coalesce(pp.UTILIZA_QUARTEIO_EXPEDICAO, 0) ELSE 0 END "
    "         AS UTILIZA_QUARTEIO_EXPEDICAO, "
    "       coalesce(tm.ESPECIE_RELACIONADA, 'PRD') AS ESPECIE_MOV_ENTRADA "
    "  FROM KORVA_PCP.PARAMETROS pp "
    "  LEFT JOIN KORVA_VEN.LAYOUT_EXP lq ON lq.ID_LAYOUT_EXP = pp.LAYOUT_QUARTEIO "
    "  LEFT JOIN KORVA_VEN.LAYOUT_EXP lg ON lg.ID_LAYOUT_EXP = pp.LAYOUT_GANCHEIRA "
    "  LEFT JOIN KORVA_PCP.TIPO_MOVIMENTO tm ON tm.TIPO_MOVIMENTO = pp.TIPO_MOV_QUARTEIO_ENTRADA "
    " WHERE pp.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Export shipping tolerance of the company, as a percentage, a weight and the kind of tolerance
// that applies.
const char *const sqlParametroExportacao =
    "SELECT /*PRG #7843*/ PERCENT_TOLERANCIA_EXPEDICAO, PESO_TOLERANCIA_EXPEDICAO, TIPO_TOLERANCIA_EXPEDICAO "
    "  FROM KORVA_VEN.PARAMETRO_EXPORTACAO WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA";

// The load's totals as the link triggers keep them on the load's row (one row by key), with the
// version of its links the screen's refresh compares.
const char *const sqlTotalizacao =
    "SELECT /*PRG #7843*/ r.PESO_LIQUIDO_LIDO AS PESO_LIQUIDO_TOTAL_ROMANEIO, "
    "       CASE WHEN CAST(:imprime_peso_bruto_romaneio AS integer) = 0 THEN 0 "
    "            ELSE round(r.PESO_BRUTO_LIDO, 3) END AS PESO_BRUTO_TOTAL_ROMANEIO, "
    "       r.QUANTIDADE_LIDA AS QUANTIDADE_TOTAL_ROMANEIO, r.QTDE_CAIXAS AS QUANTIDADE_ETIQUETA, r.VERSAO_LEITURA "
    "  FROM KORVA_VEN.ROMANEIO r WHERE r.SEQUENCIAL_ROMANEIO = :sequencial_romaneio";

// Free stock of a product in the company that first-in-first-out compares a box with: not
// shipped, cancelled or linked, not expired, not blocked by its latest blocking row, returned
// boxes only when asked, production surplus only when it may be shipped.
const char *const sqlEstoqueLivre =
    "  FROM KORVA_PCP.LOTE_ENTRADA le "
    "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
    "  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE "
    // the product by its key, so the free-stock indexes by product and date answer in date order
    " WHERE le.SEQUENCIAL_PRODUTO = (SELECT p.SEQUENCIAL_PRODUTO FROM KORVA_VEN.PRODUTO p "
    "                                 WHERE p.CODIGO_PRODUTO = :codigo_produto) "
    "   AND a.CODIGO_EMPRESA = :codigo_empresa "
    "   AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL "
    "   AND le.DATA_VALIDADE >= date_trunc('day', localtimestamp) "
    "   AND coalesce((SELECT h.BLOQUEADO FROM KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA h "
    "                  WHERE h.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
    "                  ORDER BY h.DATA_OPERACAO DESC, h.ID_HIST_BLOQUEIO_LOTE_ENTRADA DESC LIMIT 1), 0) <> 1 "
    "   AND (le.ID_ITEM_LOTE_DEVOLUCAO IS NULL OR CAST(:incluir_devolucao_peps AS integer) = 1) "
    "   AND (pl.ID_PARAMETRO_LOTE IS NULL "
    "        OR (coalesce(pl.SOBRA_PRODUCAO, 0) = 0 AND coalesce(pl.PERMITI_EXPEDIR_SOBRA, 0) = 0) "
    "        OR (pl.SOBRA_PRODUCAO = 1 AND pl.PERMITI_EXPEDIR_SOBRA = 1)) ";

// A box a current campaign of the company holds (:id_campanha_fifo's, or any campaign's when 0):
// the definition of the campaign in-list (key 97) written against the campaign's ranges, so the
// oldest-date statements walk the free-stock index without a list of thousands of boxes.
const char *const sqlCampanha =
    "EXISTS (SELECT 1 FROM KORVA_VEN.CAMPANHA_FIFO_ITEM ci "
    "          JOIN KORVA_VEN.CAMPANHA_FIFO c ON c.ID_CAMPANHA_FIFO = ci.ID_CAMPANHA_FIFO "
    "         WHERE ci.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO AND c.CODIGO_EMPRESA = :codigo_empresa "
    "           AND (CAST(:id_campanha_fifo AS numeric) = 0 OR c.ID_CAMPANHA_FIFO = CAST(:id_campanha_fifo AS numeric)) "
    "           AND coalesce(c.DATA_VIGENCIA_FINAL, 'infinity'::timestamp) >= date_trunc('day', localtimestamp) "
    "           AND (ci.TIPO_FAIXA = 'C' "
    "                OR (ci.TIPO_FAIXA = 'F' AND le.DATA_VALIDADE BETWEEN ci.DATA_INICIAL AND ci.DATA_FINAL) "
    "                OR (ci.TIPO_FAIXA = 'P' AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) "
    "                                            BETWEEN ci.DATA_INICIAL AND ci.DATA_FINAL)))";

// No box outside the campaigns when a campaign of the company holds all of the product's boxes:
// answered once per statement, before any box is read.
const char *const sqlSemCampanhaTotal =
    "NOT EXISTS (SELECT 1 FROM KORVA_VEN.CAMPANHA_FIFO_ITEM ci "
    "                   JOIN KORVA_VEN.CAMPANHA_FIFO c ON c.ID_CAMPANHA_FIFO = ci.ID_CAMPANHA_FIFO "
    "                   JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ci.SEQUENCIAL_PRODUTO "
    "                  WHERE p.CODIGO_PRODUTO = :codigo_produto AND c.CODIGO_EMPRESA = :codigo_empresa "
    "                    AND ci.TIPO_FAIXA = 'C' "
    "                    AND (CAST(:id_campanha_fifo AS numeric) = 0 OR c.ID_CAMPANHA_FIFO = CAST(:id_campanha_fifo AS numeric)) "
    "                    AND coalesce(c.DATA_VIGENCIA_FINAL, 'infinity'::timestamp) >= date_trunc('day', localtimestamp)) ";

// Active production lines of process type 'T' in companies the database function permits, assigned
// to the session's user with a case-insensitive name match. The text has no ordering, so
// Q_LinhaProducao and Q_LinhaPadrao each append their own filter and ORDER BY.
const char *const sqlLinhasTendal =
    "SELECT /*PRG #7843*/ lp.ID_LINHA_PRODUCAO, lp.DESCRICAO, lp.CODIGO_EMPRESA "
    "  FROM KORVA_PCP.LINHA_PRODUCAO lp "
    " WHERE lp.ATIVO = 1 AND lp.TIPO_PROCESSO = 'T' "
    "   AND KORVA.PERMISSAO_EMPRESA(lp.CODIGO_EMPRESA) = 1 "
    "   AND EXISTS (SELECT 1 FROM KORVA_PCP.USUARIO_LINHA_PRODUCAO u "
    "                WHERE u.ID_LINHA_PRODUCAO = lp.ID_LINHA_PRODUCAO AND upper(u.USERNAME) = upper(session_user)) ";

// Reads one cell of a grid model, or returns a null QVariant when the row is outside the model or
// the column is unknown. With this, the accessors below can be called with row −1, meaning nothing
// selected, without reading past the grid.
QVariant valorModelo(const db::ResultModel &m, int linha, const QString &coluna)
{
    if (linha < 0 || linha >= m.rowCount() || m.columnIndex(coluna) < 0)
        return {};
    return m.value(linha, coluna);
}

} // namespace

// Each statement is prepared once here and only rebound later. m_pedidos gets its text in
// AbrePedidos, and Q_CarneComOsso gets its text in AbreParametros. m_item is sqlItens with an
// item-key filter put in front of its ORDER BY, which relies on " ORDER BY i.EXPEDIDO" occurring
// once in that text. With a campaign id above 0, Q_MenorDataProducao looks only at boxes held by
// that campaign. With 0, it skips boxes held by any current campaign, and it returns no row at all
// when a whole-product ('C') campaign exists. Q_MenorDataValidade always keeps to boxes outside
// campaigns.
EstadoDetalhe::EstadoDetalhe(db::Connection &db, const loads::ContextoExpedicao &contexto)
    : Q_DetalhesProduto(db, s(sqlDetalhesProduto)),
      Q_LoteEntrada(db, s(sqlLoteEntrada)),
      Q_Localiza(db, sqlLocaliza()),
      Q_Parametro_Venda(db, s(sqlParametroVenda)),
      Q_Parametros(db, s(sqlParametrosProducao)),
      Q_ParametroExportacao(db, s(sqlParametroExportacao)),
      Q_Totalizacao_Romaneio(db, s(sqlTotalizacao)),
      // the family figures of the load list's release, the same statement
      Q_DadosVeiculo(db, loads::sqlDadosVeiculo(QStringLiteral("/*PRG #7843*/"))),
      // The oldest date is the first box in date order (no row when no box qualifies).
      Q_MenorDataProducao(db, s("SELECT /*PRG #7843*/ coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) AS DATA_PRODUCAO ")
                                  + s(sqlEstoqueLivre)
                                  + s("   AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) >= :data_criterio "
                                      "   AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) < :antes_de "
                                      "   AND CASE WHEN CAST(:id_campanha_fifo AS numeric) > 0 THEN ")
                                  + s(sqlCampanha) + s(" ELSE NOT ") + s(sqlCampanha)
                                  + s(" END AND (CAST(:id_campanha_fifo AS numeric) > 0 OR ") + s(sqlSemCampanhaTotal)
                                  + s(") ORDER BY coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) LIMIT 1")),
      Q_MenorDataValidade(db, s("SELECT /*PRG #7843*/ le.DATA_VALIDADE ") + s(sqlEstoqueLivre)
                                  + s("   AND le.DATA_VALIDADE < :antes_de AND NOT ") + s(sqlCampanha) + s(" AND ")
                                  + s(sqlSemCampanhaTotal)
                                  + s(" ORDER BY le.DATA_VALIDADE LIMIT 1")),
      Q_LinhaProducao(db, s(sqlLinhasTendal) + s(" ORDER BY lp.DESCRICAO")),
      Q_LinhaPadrao(db, s(sqlLinhasTendal) + s(" AND lp.CODIGO_EMPRESA = :CODIGO_EMPRESA ORDER BY lp.ID_LINHA_PRODUCAO LIMIT 1")),
      Q_Linha(db, s("SELECT /*PRG #7843*/ ln.SEQUENCIAL_LINHA, ln.DESCRICAO, ln.ORIGEM, ln.LOCAL_EMBARQUE, "
                    "       coalesce(ln.HABILITA_PEPS, 0) AS HABILITA_PEPS, ln.DIAS_ALERTA_PEPS, ln.DIAS_BLOQUEIO_PEPS "
                    "  FROM KORVA_VEN.PRODUTO pr JOIN KORVA_VEN.LINHA ln ON ln.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
                    " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO")),
      Q_CarneComOsso(db),
      m_db(db),
      m_contexto(contexto),
      m_pedidos(db),
      m_itens(db, s(sqlItens).arg(s(sqlFaixa))),
      m_item(db, s(sqlItens).arg(s(sqlFaixa)).replace(
                     QStringLiteral(" ORDER BY i.EXPEDIDO"),
                     QStringLiteral(" AND i.SEQUENCIAL_ITEM_PEDIDO = CAST(:SEQUENCIAL_ITEM_PEDIDO AS numeric) ORDER BY i.EXPEDIDO"))),
      m_composicao(db, s(sqlComposicao)),
      m_campanhaFifo(db, QStringLiteral("SELECT /*PRG #7843*/ KORVA_PCP.PKG_LOTE_ENTRADA_ETIQUETAS_CAMPANHA_FIFO("
                                        ":EMPRESA, :PRODUTO, :CAMPANHA)"))
{
}

EstadoDetalhe::~EstadoDetalhe() = default;

// Scans the shipping context's parameters for a key equal to coluna, ignoring case, and returns
// the first match. A name found in no key gives a null QVariant.
QVariant EstadoDetalhe::parametroLista(const QString &coluna) const
{
    for (auto it = m_contexto.parametros.cbegin(); it != m_contexto.parametros.cend(); ++it)
        if (it.key().compare(coluna, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// ordemCarregamento 1 sorts the loading order descending, and any other value sorts ascending. In
// both cases orders without a loading order come last, and ties are broken by order number, then
// by key, so the grid's row order is repeatable.
QString EstadoDetalhe::sqlPedidos(int ordemCarregamento)
{
    // Two fixed orderings: the configuration value chooses one, it never becomes statement text.
    return s(sqlPedidosBase)
           + (ordemCarregamento == 1
                  ? s(" ORDER BY p.ORDEM_CARREGAMENTO DESC NULLS LAST, p.NUMERO_PEDIDO, p.SEQUENCIAL_PEDIDO")
                  : s(" ORDER BY p.ORDEM_CARREGAMENTO ASC NULLS LAST, p.NUMERO_PEDIDO, p.SEQUENCIAL_PEDIDO"));
}

// Two UNION ALL branches that share their columns, of which only one can return rows, chosen by
// whether :Sequencial_Item_Pedido is 0. With 0, it finds the order's item of that product code, as
// long as the product is not shown as a composition. With a key, it finds that item, as long as
// its product has composition rows. The outer select puts unshipped items first, then sorts by
// item key.
QString EstadoDetalhe::sqlLocaliza()
{
    // The band subquery fills %1 before the text is used twice, so both branches carry the same b
    // columns.
    const QString colunas = s(sqlLocalizaColunas).arg(s(sqlFaixa));
    return s("SELECT /*PRG #7843*/ * FROM (")
           // the item of the order with that product, when the product is no composition shown as such
           + colunas
           + s("   AND CAST(:Sequencial_Item_Pedido AS numeric) = 0 "
               "   AND i.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
               "   AND pr.CODIGO_PRODUTO = :CODIGO_PRODUTO "
               "   AND coalesce(pr.ROMANEIO_COMPOSICAO, 0) = 0 "
               " UNION ALL ")
           // the given item, when its product is made of components
           + colunas
           + s("   AND CAST(:Sequencial_Item_Pedido AS numeric) <> 0 "
               "   AND i.SEQUENCIAL_ITEM_PEDIDO = :Sequencial_Item_Pedido "
               "   AND EXISTS (SELECT 1 FROM KORVA_VEN.COMPOSICAO co WHERE co.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO)"
               ") q ORDER BY q.EXPEDIDO, q.SEQUENCIAL_ITEM_PEDIDO");
}

// The same item columns for a single item by key, with no order or product filter and no outer
// ordering. The text ends in a space so a caller may append further conditions.
QString EstadoDetalhe::sqlLocalizaItem()
{
    return s(sqlLocalizaColunas).arg(s(sqlFaixa)) + s("   AND i.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO ");
}

// Depends on ordem_carregamento_romaneio having been read by LeConfiguracao.
void EstadoDetalhe::AbrePedidos()
{
    // the statement stays prepared while the ordering is the same
    if (m_ordemPedidos != ordem_carregamento_romaneio) {
        // setSql runs only when the configured ordering differs from the one last used, so the
        // order statement is not prepared again on every refresh.
        m_pedidos.setSql(sqlPedidos(ordem_carregamento_romaneio));
        m_ordemPedidos = ordem_carregamento_romaneio;
    }
    m_pedidos.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio()).open();
    // The grid gets its rows from the model, and pedido() then reads them at linhaPedido.
    Q_Pedidos.load(m_pedidos);
}

// local normally comes from localItens. A null value lists items of every shipping place, while 1
// or 2 keeps lines of that place.
void EstadoDetalhe::AbreItens(double sequencialPedido, const QVariant &local)
{
    m_itens.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    m_itens.bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    m_itens.bind(QStringLiteral("LOCAL"), local);
    m_itens.open();
    Q_Itens.load(m_itens);
}

// The configuration lookup is cached in m_filtraTipoEmbarque until LeConfiguracao clears it. With
// the filter off, the result is null, meaning no filter. Scale mode gives 2. Stock control version
// 2 gives null. Otherwise the result is 1.
QVariant EstadoDetalhe::localItens(bool modoBalanca) const
{
    // the configuration value, once per showing of the screen
    if (!m_filtraTipoEmbarque)
        m_filtraTipoEmbarque = db::nz(host::ValorConfiguracao(QStringLiteral("FILTRA_TIPO_EMBARQUE_EXPEDICAO"))) == 1;
    if (!*m_filtraTipoEmbarque)
        return {};
    if (modoBalanca)
        return 2;
    if (m_contexto.versaoControleEstoque == 2)
        return {};
    return 1;
}

// Fills the component grid for one item. componente() then reads it at linhaComposicao.
void EstadoDetalhe::AbreComposicao(double sequencialItemPedido)
{
    m_composicao.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItemPedido);
    m_composicao.bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    m_composicao.open();
    Q_Composicao.load(m_composicao);
}

// With junto, the product query and the other already bound query open together in one call, so
// junto must be bound by the caller beforehand. Returns whether the product code exists.
bool EstadoDetalhe::AbreDetalhesProduto(double codigoProduto, db::Query *junto)
{
    Q_DetalhesProduto.close();
    Q_DetalhesProduto.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
    if (junto)
        db::Query::openTogether({&Q_DetalhesProduto, junto});
    else
        Q_DetalhesProduto.open();
    return !Q_DetalhesProduto.isEmpty();
}

// The box number is bound as text and the company comes from the context. Returns whether an
// unshipped box with that number exists in the company.
bool EstadoDetalhe::AbreLoteEntrada(const QString &numeroCaixa)
{
    Q_LoteEntrada.close();
    Q_LoteEntrada.bind(QStringLiteral("numero_caixa"), numeroCaixa);
    Q_LoteEntrada.bind(QStringLiteral("codigo_empresa"), empresa());
    Q_LoteEntrada.open();
    return !Q_LoteEntrada.isEmpty();
}

// A sequencialItemPedido of 0 searches by order and product code. Any other value looks up that
// item directly; see sqlLocaliza.
bool EstadoDetalhe::AbreLocaliza(double sequencialPedido, double codigoProduto, double sequencialItemPedido)
{
    Q_Localiza.close();
    Q_Localiza.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido);
    Q_Localiza.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
    Q_Localiza.bind(QStringLiteral("Sequencial_Item_Pedido"), sequencialItemPedido);
    Q_Localiza.open();
    return !Q_Localiza.isEmpty();
}

// The company is bound on all three statements before any of them opens. possuiBalanca must be set
// before this call, since it decides UTILIZA_QUARTEIO_EXPEDICAO.
void EstadoDetalhe::AbreParametros()
{
    for (db::Query *q : {&Q_Parametro_Venda, &Q_Parametros, &Q_ParametroExportacao}) {
        q->close();
        q->bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    }
    Q_Parametros.bind(QStringLiteral("possuiBalanca"), possuiBalanca ? 1 : 0);
    Q_Parametro_Venda.open();
    Q_Parametros.open();
    Q_ParametroExportacao.open();
    // A null or empty statement text leaves Q_CarneComOsso with whatever text it already had.
    const QVariant carneComOsso = campo(Q_Parametros, QStringLiteral("SQL_CARNE_COM_OSSO"));
    if (!carneComOsso.isNull() && !carneComOsso.toString().isEmpty())
        Q_CarneComOsso.setSql(carneComOsso.toString());
}

// When the list parameter IMPRIME_PESO_BRUTO_ROMANEIO is 0, the gross weight total comes back as
// 0.
void EstadoDetalhe::AtualizaTotalizacao()
{
    Q_Totalizacao_Romaneio.close();
    Q_Totalizacao_Romaneio.bind(QStringLiteral("imprime_peso_bruto_romaneio"),
                                int(db::nz(parametroLista(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO")))));
    Q_Totalizacao_Romaneio.bind(QStringLiteral("sequencial_romaneio"), romaneio());
    Q_Totalizacao_Romaneio.open();
}

// Gives −1 when the totals query is closed, has no row or holds a null version. The screen
// compares this number with the last one it saw to decide whether to refresh.
qint64 EstadoDetalhe::versaoLeitura() const
{
    const QVariant v = campo(Q_Totalizacao_Romaneio, QStringLiteral("VERSAO_LEITURA"));
    return v.isNull() ? -1 : v.toLongLong();
}

// Finds the item in the current item grid by exact key. Its order key is taken from that row, and
// m_item is bound without being opened. When the item is not in the grid, nothing is bound and
// false is returned.
bool EstadoDetalhe::bindItem(double sequencialItemPedido, const QVariant &local)
{
    int linha = -1;
    for (int r = 0; r < Q_Itens.rowCount(); ++r)
        if (db::nz(Q_Itens.value(r, QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == sequencialItemPedido) {
            linha = r;
            break;
        }
    if (linha < 0)
        return false;
    m_item.close();
    m_item.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), Q_Itens.value(linha, QStringLiteral("SEQUENCIAL_PEDIDO")));
    m_item.bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    m_item.bind(QStringLiteral("LOCAL"), local);
    m_item.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItemPedido);
    return true;
}

// Refreshes the totals and, when the item is in the grid, fetches that item's row in the same
// round trip. m_itemAntecipado is cleared first, so a failed bind leaves no record of an earlier
// item. The item and place are remembered only after both statements are open.
void EstadoDetalhe::AtualizaTotalizacaoEItem(double sequencialItemPedido, const QVariant &local)
{
    Q_Totalizacao_Romaneio.close();
    Q_Totalizacao_Romaneio.bind(QStringLiteral("imprime_peso_bruto_romaneio"),
                                int(db::nz(parametroLista(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO")))));
    Q_Totalizacao_Romaneio.bind(QStringLiteral("sequencial_romaneio"), romaneio());
    m_itemAntecipado = 0;
    if (!bindItem(sequencialItemPedido, local)) {
        Q_Totalizacao_Romaneio.open();
        return;
    }
    db::Query::openTogether({&Q_Totalizacao_Romaneio, &m_item});
    m_itemAntecipado = sequencialItemPedido;
    m_localAntecipado = local;
}

// Refreshes one row of the item grid in place, instead of reloading the whole grid.
bool EstadoDetalhe::AtualizaItem(double sequencialItemPedido, const QVariant &local)
{
    // The prefetched row is used only for the same item and place, and only while m_item is still
    // open. Otherwise the item is bound and queried again.
    const bool antecipado = m_itemAntecipado != 0 && m_itemAntecipado == sequencialItemPedido && m_localAntecipado == local
                            && m_item.isOpen();
    // Cleared at once, so a prefetched row serves a single call.
    m_itemAntecipado = 0;
    int linha = -1;
    for (int r = 0; r < Q_Itens.rowCount(); ++r)
        if (db::nz(Q_Itens.value(r, QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == sequencialItemPedido) {
            linha = r;
            break;
        }
    if (linha < 0) {
        m_item.close();
        return false;
    }
    if (!antecipado) {
        bindItem(sequencialItemPedido, local);
        m_item.open();
    }
    // False also when the item no longer returns a row, or when its EXPEDIDO changed. The grid
    // sorts by EXPEDIDO first, so such a change would move the row, and the caller has to reload
    // the grid.
    if (m_item.isEmpty() || db::nz(m_item.value(QStringLiteral("EXPEDIDO"))) != db::nz(Q_Itens.value(linha, QStringLiteral("EXPEDIDO"))))
        return false;
    // Columns are matched by position, which holds because m_item and the grid come from the same
    // select list.
    for (int c = 0; c < m_item.columnCount(); ++c) {
        const QString coluna = m_item.columnName(c);
        // the order's sums over all its items come with the whole grid only
        if (coluna.startsWith(QLatin1String("QUANTIDADE_GERAL"), Qt::CaseInsensitive)
            || coluna.startsWith(QLatin1String("TOTAL_PESADO"), Qt::CaseInsensitive)
            || coluna.compare(QLatin1String("PESO_TOTAL_GERAL"), Qt::CaseInsensitive) == 0)
            continue;
        // Only changed cells are written. For example, a PESADO of 12 replaces 10 while equal
        // cells stay untouched.
        if (Q_Itens.value(linha, c) != m_item.value(c))
            Q_Itens.setValue(linha, coluna, m_item.value(c));
    }
    // Closing here makes the next prefetch check see a closed query.
    m_item.close();
    return true;
}

// Returns whether the vehicle statement found any row for the load.
bool EstadoDetalhe::AbreDadosVeiculo()
{
    Q_DadosVeiculo.close();
    Q_DadosVeiculo.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio()).open();
    return !Q_DadosVeiculo.isEmpty();
}

// With no campaign on the product and no campaign id, the CLAUSULA_IN rows of that key are deleted
// once. The delete is then skipped while m_listaCampanhaVazia stays true. Otherwise the database
// function fills the list for the company, product and campaign, and the flag is cleared, so a
// later product without a campaign deletes again.
void EstadoDetalhe::PreparaListaCampanha(double codigoProduto, double idCampanhaFifo, bool temCampanha)
{
    if (!temCampanha && idCampanhaFifo == 0) {
        // emptied once, then left empty while no product read has a campaign
        if (!m_listaCampanhaVazia)
            db::Query(m_db, QStringLiteral("DELETE /*PRG #7843*/ FROM KORVA.CLAUSULA_IN WHERE CHAVE = 97")).exec();
        m_listaCampanhaVazia = true;
        return;
    }
    m_campanhaFifo.bind(QStringLiteral("EMPRESA"), empresa()).bind(QStringLiteral("PRODUTO"), codigoProduto)
        .bind(QStringLiteral("CAMPANHA"), idCampanhaFifo).exec();
    m_listaCampanhaVazia = false;
}

namespace {

// The bound of the oldest-date statements: the start of that day, or none (a date no box reaches).
QDateTime limiteAntesDe(const QDate &antesDe)
{
    // An invalid date becomes midnight of 9999-12-31, so the strict "< :antes_de" test then admits
    // any stored date before that day.
    return QDateTime(antesDe.isValid() ? antesDe : QDate(9999, 12, 31), QTime(0, 0));
}

} // namespace

// Returns the earliest printed date (the production date when none is printed) of the product's
// free stock, or a null QVariant when no box qualifies. dataCriterio, taken at midnight, is an
// inclusive lower bound, and antesDe is an exclusive upper bound. For example, dataCriterio 2 and
// antesDe 10 of the same month admit the 2nd through the 9th. An idCampanhaFifo above 0 limits the
// search to that campaign's boxes.
QVariant EstadoDetalhe::MenorDataProducao(double codigoProduto, int incluirDevolucaoPeps, const QDate &dataCriterio,
                                          double idCampanhaFifo, const QDate &antesDe)
{
    Q_MenorDataProducao.close();
    Q_MenorDataProducao.bind(QStringLiteral("codigo_produto"), codigoProduto);
    Q_MenorDataProducao.bind(QStringLiteral("codigo_empresa"), empresa());
    Q_MenorDataProducao.bind(QStringLiteral("incluir_devolucao_peps"), incluirDevolucaoPeps);
    Q_MenorDataProducao.bind(QStringLiteral("data_criterio"), QDateTime(dataCriterio, QTime(0, 0)));
    Q_MenorDataProducao.bind(QStringLiteral("id_campanha_fifo"), idCampanhaFifo);
    Q_MenorDataProducao.bind(QStringLiteral("antes_de"), limiteAntesDe(antesDe));
    Q_MenorDataProducao.open();
    return campo(Q_MenorDataProducao, QStringLiteral("DATA_PRODUCAO"));
}

// Binding campaign id 0 makes the campaign test match any current campaign of the company. Boxes
// held by one are skipped, and a whole-product campaign yields no row. There is no lower bound, so
// the earliest unexpired validity date under antesDe is returned, or null.
QVariant EstadoDetalhe::MenorDataValidade(double codigoProduto, int incluirDevolucaoPeps, const QDate &antesDe)
{
    Q_MenorDataValidade.close();
    Q_MenorDataValidade.bind(QStringLiteral("id_campanha_fifo"), 0);
    Q_MenorDataValidade.bind(QStringLiteral("codigo_produto"), codigoProduto);
    Q_MenorDataValidade.bind(QStringLiteral("codigo_empresa"), empresa());
    Q_MenorDataValidade.bind(QStringLiteral("incluir_devolucao_peps"), incluirDevolucaoPeps);
    Q_MenorDataValidade.bind(QStringLiteral("antes_de"), limiteAntesDe(antesDe));
    Q_MenorDataValidade.open();
    return campo(Q_MenorDataValidade, QStringLiteral("DATA_VALIDADE"));
}

// Opens the full line list and the default line. The default is the company's line with the lowest
// id, or no row.
void EstadoDetalhe::AbreLinhas()
{
    Q_LinhaProducao.close();
    Q_LinhaProducao.open();
    Q_LinhaPadrao.close();
    Q_LinhaPadrao.bind(QStringLiteral("CODIGO_EMPRESA"), empresa()).open();
}

// Returns whether the product has a line. HabilitaPeps and the first-in-first-out day limits read
// from this row.
bool EstadoDetalhe::AbreLinha(double codigoProduto)
{
    Q_Linha.close();
    Q_Linha.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).open();
    return !Q_Linha.isEmpty();
}

// Gives 0 when no line row is open, through campo's null result.
int EstadoDetalhe::HabilitaPeps() const
{
    return int(db::nz(campo(Q_Linha, QStringLiteral("HABILITA_PEPS"))));
}

// Reads a column of the query's current row. The result is null when the query is closed, has run
// past its last row or lacks the column.
QVariant EstadoDetalhe::campo(const db::Query &q, const QString &coluna)
{
    if (!q.isOpen() || q.eof() || q.columnIndex(coluna) < 0)
        return {};
    return q.value(coluna);
}

// linhaPedido, set by the screen, picks the row; −1 or a row past the end gives null.
QVariant EstadoDetalhe::pedido(const QString &coluna) const
{
    return valorModelo(Q_Pedidos, linhaPedido, coluna);
}

// linhaItem picks the item grid row in the same way.
QVariant EstadoDetalhe::item(const QString &coluna) const
{
    return valorModelo(Q_Itens, linhaItem, coluna);
}

// linhaComposicao picks the component grid row in the same way.
QVariant EstadoDetalhe::componente(const QString &coluna) const
{
    return valorModelo(Q_Composicao, linhaComposicao, coluna);
}

// Clearing the cache makes localItens read its configuration again. metodo later decides the
// weight window in DefineJanelaPeso.
void EstadoDetalhe::LeConfiguracao()
{
    m_filtraTipoEmbarque.reset();
    metodo = host::ValorConfiguracao(QStringLiteral("Calculo_Faturamento")).toString();
    ordem_carregamento_romaneio = int(db::nz(host::ValorConfiguracao(QStringLiteral("ordem_carregamento_romaneio"))));
    contrato_exportacao = host::ValorConfiguracao(QStringLiteral("contrato_exportacao")).toString();
    v_utiliza_rastreabilidade = int(db::nz(host::ValorConfiguracao(QStringLiteral("utiliza_rastreabilidade"))));
    v_forma_faturamento = host::ValorConfiguracao(QStringLiteral("forma_faturamento")).toString();
}

// Finds the employee whose user name equals the session user, ignoring case. With no such
// employee, every right is 0 or false. Manual bar codes are allowed only when the stored value is
// exactly 1.
void EstadoDetalhe::LeDireitos()
{
    db::Query q(m_db, QStringLiteral(
        "SELECT /*PRG #7843*/ PERMITE_EXPEDICAO_MANUAL, ENCERRAR_ITEM_EXPEDICAO, CODBAR_MANUAL_EXPEDICAO "
        "  FROM KORVA_RH.FUNCIONARIO WHERE lower(USERNAME) = lower(session_user)"));
    q.open();
    temFuncionario = !q.isEmpty();
    permiteExpedicaoManual = temFuncionario ? q.number(QStringLiteral("PERMITE_EXPEDICAO_MANUAL")) : 0;
    V_ENCERRAR_ITEM_EXPEDICAO = temFuncionario ? q.number(QStringLiteral("ENCERRAR_ITEM_EXPEDICAO")) : 0;
    permiteCodigoBarraManual = temFuncionario && q.number(QStringLiteral("CODBAR_MANUAL_EXPEDICAO")) == 1;
}

// Resets every release flag on items of the load's orders, except re-deliveries. The LIBERADO
// counts in the order and item statements then read 0 until new releases are logged.
void EstadoDetalhe::LimpaLiberacoes()
{
    db::Query q(m_db, QStringLiteral(
        "UPDATE /*PRG #7843*/ KORVA_VEN.ITEM_PEDIDO_LOG SET LIBERACAO = 0 "
        " WHERE LIBERACAO = 1 "
        "   AND SEQUENCIAL_ITEM_PEDIDO IN (SELECT i.SEQUENCIAL_ITEM_PEDIDO "
        "                                    FROM KORVA_VEN.ITEM_PEDIDO i "
        "                                    JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "                                   WHERE p.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO "
        "                                     AND coalesce(p.REENTREGA, 0) <> 1)"));
    q.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio()).exec();
}

// The sequence name is bound as text and cast to regclass for nextval. liberacao is stored as 0 or
// 1, and a row stored with 1 counts toward the item's and order's LIBERADO.
void EstadoDetalhe::AdicionaLogItemPedido(const QString &descricao, const QString &usuario, int liberacao,
                                          double sequencialItemPedido)
{
    db::Query q(m_db, QStringLiteral(
        "INSERT /*PRG #7843*/ INTO KORVA_VEN.ITEM_PEDIDO_LOG "
        "  (ID_ITEM_PEDIDO_LOG, SEQUENCIAL_ITEM_PEDIDO, DATA, USERNAME, DESCRICAO, LIBERACAO) "
        "VALUES (nextval(CAST(:SEQUENCIA AS regclass)), :SEQUENCIAL_ITEM_PEDIDO, localtimestamp, :USERNAME, :DESCRICAO, :LIBERACAO)"));
    q.bind(QStringLiteral("SEQUENCIA"), QStringLiteral("KORVA_VEN.SQ_ITEM_PEDIDO_LOG"));
    q.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItemPedido);
    q.bind(QStringLiteral("USERNAME"), usuario);
    q.bind(QStringLiteral("DESCRICAO"), descricao);
    q.bind(QStringLiteral("LIBERACAO"), liberacao ? 1 : 0);
    q.exec();
}

// METODO_E and METODO_J accept any weight from 1 upward. The other methods allow from 40% to 160%
// of the gross weight times xquantidade, which must be set beforehand. For example, pesoBruto 20
// with xquantidade 3 gives a window of 24 to 96.
void EstadoDetalhe::DefineJanelaPeso(double pesoBruto)
{
    if (metodo == QLatin1String("METODO_E") || metodo == QLatin1String("METODO_J")) {
        peso_maximo = 99999999999.0;
        peso_minimo = 1;
    } else {
        peso_maximo = pesoBruto * xquantidade * 1.6;
        peso_minimo = pesoBruto * xquantidade * 0.4;
    }
}

// Sets v_confirma_peso_expedicao to 1 only when four things hold: the list parameter is on, a
// scale is present, the product's classification is CCO, and the company has no tendal row for the
// product. When Q_DetalhesProduto already holds this product, it is reused instead of reopened.
void EstadoDetalhe::DefineConfirmaPesoTendal(double codigoProduto)
{
    v_confirma_peso_expedicao = 0;
    if (db::nz(parametroLista(QStringLiteral("CONFIRMA_PESO_EXPEDICAO_TENDAL"))) == 0 || !possuiBalanca)
        return;
    if (db::nz(campo(Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO"))) != codigoProduto
        && !AbreDetalhesProduto(codigoProduto))
        return;
    if (campo(Q_DetalhesProduto, QStringLiteral("TIPO_CLASSIFICACAO")).toString() != QLatin1String("CCO"))
        return;
    db::Query q(m_db, QStringLiteral(
        "SELECT /*PRG #7843*/ count(*) AS N FROM KORVA_VEN.PARAMETRO_EXPEDICAO_TENDAL t "
        "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = t.SEQUENCIAL_PRODUTO "
        " WHERE t.CODIGO_EMPRESA = :CODIGO_EMPRESA AND pr.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), empresa()).bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).open();
    if (q.number(QStringLiteral("N")) == 0)
        v_confirma_peso_expedicao = 1;
}

// A second call while a transaction object is held keeps the first one.
void EstadoDetalhe::IniciaTransacao()
{
    if (!m_transacao)
        m_transacao = std::make_unique<db::Transaction>(m_db);
}

// True only when the held object owns a transaction that is still active.
bool EstadoDetalhe::transacaoPropria() const
{
    return m_transacao && m_transacao->isOwner() && m_transacao->isActive();
}

// Ends a write step with its outcome. A failed step while weighing a CAPOTE item without a label
// also clears the quartering flag.
void EstadoDetalhe::GravaTransacao(bool valor)
{
    gravou = valor;
    if (!valor && vExpedidoPesandoCapoteSemEtiqueta)
        v_expediu_quarteio = false;
    // With no transaction on the connection, the held object is simply dropped, with neither a
    // commit nor a rollback.
    if (!m_db.inTransaction()) {
        m_transacao.reset();
        return;
    }
    // While several labels make one weighing, the outcome waits for the end of that weighing.
    if (pesandoGancheira || multiplas_etiquetas || vLendoPalletTendal || vExpedidoPesandoCapoteSemEtiqueta)
        return;
    // A commit that returns false replaces gravou, so the pending labels below are discarded.
    if (m_transacao) {
        // Ours ends here; a scope nested in someone else's only marks the outcome. A commit that
        // rolled back (a refused step, the session gone) wrote nothing: not recorded.
        if (gravou)
            gravou = m_transacao->commit();
        else
            m_transacao->rollback();
        m_transacao.reset();
        // Client labels queued during the step print only when it committed.
        ImprimeEtiquetasClientePendentes(gravou);
        return;
    }
    // A transaction this screen did not open: the refusal is marked for its owner.
    if (!gravou)
        m_db.rollbackOnly() = true;
}

// The swap empties the queue before anything prints, so a label queued during printing waits for
// the next step. When the step did not commit, the queued labels are dropped without printing.
void EstadoDetalhe::ImprimeEtiquetasClientePendentes(bool gravouTransacao)
{
    std::vector<std::function<void()>> pendentes;
    pendentes.swap(etiquetasClientePendentes);
    if (gravouTransacao)
        for (const auto &imprime : pendentes)
            ImprimeEtiquetaCliente(imprime);
}

} // namespace korva::loadout
