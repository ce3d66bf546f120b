#pragma once

// The statements of the box read, apart from its logic: each is prepared once per screen and
// run by RotinaLeitura.

namespace korva::loadout::sql_leitura {

// Links of a box already shipped by the company: the newest first, a link of a product reception
// never; a warehouse-remittance order's link only when no free stock record of that number is
// left (the box came back and is in stock again).
inline constexpr const char *sqlNumeroCaixa =
    "SELECT /*PRG #7843*/ l.NUMERO_CAIXA, l.SEQUENCIAL_ITEM_PEDIDO, i.SEQUENCIAL_PEDIDO, p.SEQUENCIAL_ROMANEIO, "
    "       l.ID_LOTE_ENTRADA, l.DATA_MOVIMENTACAO, l.ID_ITEM_PEDIDO_LOTE, "
    "       CASE WHEN l.DATA_MOVIMENTACAO < localtimestamp - interval '10 seconds' THEN 1 ELSE 0 END "
    "         AS EXIBIR_MENSAGEM_ETQ_EXPEDIDA, "
    "       (SELECT rq.DOCUMENTO || ' - ' || to_char(rq.DATA, 'DD/MM/YYYY') FROM KORVA_MAT.REQUISICAO_PRODUTO rq "
    "         WHERE rq.NUMERO_CAIXA = l.NUMERO_CAIXA AND rq.CODIGO_EMPRESA = p.CODIGO_EMPRESA "
    "         ORDER BY rq.DATA DESC LIMIT 1) AS REQUISICAO "
    "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
    "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
    "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
    "  LEFT JOIN KORVA_VEN.CATEGORIA_PEDIDO cat ON cat.SEQUENCIAL_CATEGORIA_PEDIDO = p.SEQUENCIAL_CATEGORIA_PEDIDO "
    " WHERE l.NUMERO_CAIXA = :NUMERO_CAIXA "
    "   AND p.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "   AND l.ID_ITEM_RECEPCAO_PRODUTO IS NULL "
    "   AND (coalesce(cat.REMESSA_ARMAZENAGEM, 0) = 0 "
    "        OR NOT EXISTS (SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA le "
    "                        WHERE le.NUMERO_CAIXA = l.NUMERO_CAIXA AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 "
    "                          AND coalesce(le.ITEM_PEDIDO_LOTE_ARMAZENAGEM, 0) = 0)) "
    " ORDER BY l.ID_ITEM_PEDIDO_LOTE DESC LIMIT 1";

// The box of a read with what the checks need of it: the newest unshipped record of that number,
// the company's own first (a record of another company of the group only when the company has
// none), its warehouse, return, blocking, shelf, pallet and hook-rack state, the inspection
// service restriction for the order's customer, a FIFO campaign's hold on it, and whether the
// load has an open stoppage.
inline constexpr const char *sqlCaixa =
    "SELECT /*PRG #7843*/ le.ID_LOTE_ENTRADA, le.NUMERO_CAIXA, le.CANCELADO, le.SEQUENCIAL_PRODUTO, le.PESO, le.PESO_EXPEDIDO, "
    "       le.TARA_TOTAL, le.QUANTIDADE, le.DATA_VALIDADE, coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) AS DATA_IMPRESSA, "
    "       le.NUMERO_LOTE, le.CODIGO_SIF, le.ID_ITEM_LOTE_DEVOLUCAO, coalesce(le.LIBERADO, 0) AS LIBERADO, "
    "       coalesce(le.ORIGEM_ETIQUETA, 'X') AS ORIGEM_ETIQUETA, le.CODIGO_ALMOXARIFADO, le.ID_ENDERECO_ALMOXARIFADO, "
    "       coalesce(le.ID_GANCHEIRA, 0) AS ID_GANCHEIRA, le.ID_PALLET, le.ID_TABELA_PCP, le.ID_ITEM_RECEPCAO_PRODUTO, "
    "       coalesce(le.ID_ORDEM_VENDA, itp.ID_ORDEM_VENDA, tp.ID_ORDEM_VENDA) AS ID_ORDEM_VENDA, "
    "       coalesce(pl.SOBRA_PRODUCAO, 0) AS SOBRA_PRODUCAO, coalesce(pl.PERMITI_EXPEDIR_SOBRA, 0) AS PERMITI_EXPEDIR_SOBRA, "
    "       pr.CODIGO_PRODUTO, pr.DESCRICAO, pr.DIAS_VALIDADE, coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0) AS APURACAO_QUANTIDADE_EXPEDIDA, "
    "       CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END AS PRODUTO_SEM_ETIQUETA, "
    "       CASE WHEN irp.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO, "
    "       CASE WHEN pr.TIPO_CLASSIFICACAO = 'CCO' THEN 'T' ELSE tp.ORIGEM END AS ORIGEM_OP, "
    "       a.CODIGO_EMPRESA, a.DESCRICAO AS ALMOXARIFADO, coalesce(a.TERCEIROS, 0) AS TERCEIROS, "
    "       emp.RAZAO_SOCIAL AS EMPRESA_CAIXA, "
    "       CASE WHEN a.CODIGO_EMPRESA = :CODIGO_EMPRESA THEN 1 ELSE 0 END AS DA_EMPRESA, "
    "       (SELECT count(*) FROM KORVA_MAT.ITEM_LOTE_DEVOLUCAO ild "
    "          JOIN KORVA_MAT.NOTA_DEVOLUCAO nd ON nd.ID_NOTA_DEVOLUCAO = ild.ID_NOTA_DEVOLUCAO "
    "         WHERE ild.NUMERO_CAIXA = le.NUMERO_CAIXA AND nd.CONCLUIDA = 0) AS PROECESSOS_ABERTOS, "
    "       bl.BLOQUEADO AS BLOQUEIO_HISTORICO, bl.MENSAGEM_ERRO, coalesce(le.BLOQUEADO, 0) AS BLOQUEADO, "
    "       ip.ID_ITEM_PRATELEIRA, ip.POSICAO_PRATELEIRA, ant.CAIXA_ANTERIOR, ant.POSICAO_ANTERIOR, ant.VALIDADE_MENOR, "
    "       CASE WHEN pal.DESMONTAR_AUTOMATICO = 1 THEN pal.ID_PALLET END AS PALLET_DESMONTAR, "
    "       mov.OPERACAO AS OPERACAO_PALLET, mov.ID_PALLET AS PALLET_MOVIMENTACAO, "
    "       (SELECT rs.CODIGO_SIF FROM KORVA_VEN.RESTRICAO_SIF rs "
    "         WHERE rs.CODIGO_SIF = le.CODIGO_SIF AND rs.ATIVO = 1 "
    "           AND (rs.CODIGO_CLIENTE IS NULL OR rs.CODIGO_CLIENTE = :CODIGO_CLIENTE) "
    "           AND (rs.SEQUENCIAL_PRODUTO IS NULL OR rs.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO) "
    "           AND (rs.SEQUENCIAL_CATEGORIA_PEDIDO IS NULL OR rs.SEQUENCIAL_CATEGORIA_PEDIDO = :SEQUENCIAL_CATEGORIA_PEDIDO) "
    "         LIMIT 1) AS SIF_RESTRITO, "
    // what a current FIFO campaign says against shipping the box (null: nothing)
    "       KORVA_VEN.VERIFICA_CAMPANHA_FIFO(le.ID_LOTE_ENTRADA, le.SEQUENCIAL_PRODUTO, :CODIGO_EMPRESA) AS CAMPANHA_FIFO, "
    "       localtimestamp AS AGORA, "
    "       EXISTS (SELECT 1 FROM KORVA_PCP.PARALISACAO pa WHERE pa.SEQUENCIAL_ROMANEIO = :ROMANEIO AND pa.DATA_FINAL IS NULL) "
    "         AS PARALISACAO_ABERTA "
    "  FROM KORVA_PCP.LOTE_ENTRADA le "
    "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_FIS.EMPRESA emp ON emp.CODIGO_EMPRESA = a.CODIGO_EMPRESA "
    "  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE "
    "  LEFT JOIN KORVA_PCP.TABELA_PCP tp ON tp.ID_TABELA_PCP = le.ID_TABELA_PCP "
    "  LEFT JOIN KORVA_PCP.ITEM_TABELA_PCP itp ON itp.ID_ITEM_TABELA_PCP = le.ID_ITEM_TABELA_PCP "
    "  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.ID_ITEM_RECEPCAO_PRODUTO = le.ID_ITEM_RECEPCAO_PRODUTO "
    "  LEFT JOIN KORVA_PCP.PALLET pal ON pal.ID_PALLET = le.ID_PALLET "
    "  LEFT JOIN LATERAL (SELECT h.BLOQUEADO, h.MENSAGEM_ERRO FROM KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA h "
    "                      WHERE h.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
    "                      ORDER BY h.DATA_OPERACAO DESC, h.ID_HIST_BLOQUEIO_LOTE_ENTRADA DESC LIMIT 1) bl ON true "
    "  LEFT JOIN LATERAL (SELECT m.OPERACAO, m.ID_PALLET FROM KORVA_PCP.PALLET_MOVIMENTACAO m "
    "                      WHERE m.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
    "                      ORDER BY m.DATA_MOVIMENTACAO DESC, m.ID_PALLET_MOVIMENTACAO DESC LIMIT 1) mov ON true "
    "  LEFT JOIN LATERAL (SELECT it.ID_ITEM_PRATELEIRA, it.ID_PRATELEIRA, "
    "                            pt.RUA || '/' || pt.NUMERO || '/' || it.NIVEL || '/' || it.POSICAO AS POSICAO_PRATELEIRA "
    "                       FROM KORVA_PCP.ITEM_PRATELEIRA it JOIN KORVA_PCP.PRATELEIRA pt ON pt.ID_PRATELEIRA = it.ID_PRATELEIRA "
    "                      WHERE it.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA AND it.DATA_MOVIMENTACAO IS NULL) ip ON true "
    // the earliest other box of the same product on that shelf
    "  LEFT JOIN LATERAL (SELECT o.NUMERO_CAIXA AS CAIXA_ANTERIOR, "
    "                            pt.RUA || '/' || pt.NUMERO || '/' || it.NIVEL || '/' || it.POSICAO AS POSICAO_ANTERIOR, "
    "                            CASE WHEN o.DATA_VALIDADE < le.DATA_VALIDADE THEN 1 ELSE 0 END AS VALIDADE_MENOR "
    "                       FROM KORVA_PCP.ITEM_PRATELEIRA it "
    "                       JOIN KORVA_PCP.PRATELEIRA pt ON pt.ID_PRATELEIRA = it.ID_PRATELEIRA "
    "                       JOIN KORVA_PCP.LOTE_ENTRADA o ON o.ID_LOTE_ENTRADA = it.ID_LOTE_ENTRADA "
    "                      WHERE it.ID_PRATELEIRA = ip.ID_PRATELEIRA AND it.DATA_MOVIMENTACAO IS NULL "
    "                        AND o.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO AND o.EXPEDIDO = 0 AND o.CANCELADO = 0 "
    "                        AND o.DATA_VALIDADE <= le.DATA_VALIDADE "
    "                      ORDER BY o.DATA_VALIDADE, coalesce(o.DATA_IMPRESSA, o.DATA_PRODUCAO), o.ID_LOTE_ENTRADA LIMIT 1) ant "
    "    ON ip.ID_PRATELEIRA IS NOT NULL "
    " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND le.EXPEDIDO = 0 "
    " ORDER BY CASE WHEN a.CODIGO_EMPRESA = :CODIGO_EMPRESA THEN 0 ELSE 1 END, le.ID_LOTE_ENTRADA DESC LIMIT 1";

// The item of a read, with the quantities of the decision and what the item's checks need.
inline constexpr const char *sqlItemLeitura =
    "SELECT /*PRG #7843*/ q.*, i.PERMITE_CARREGAR_PRODUCAO_DIA, coalesce(i.DESATIVAR_CONTRATO, 0) AS DESATIVAR_CONTRATO, "
    "       i.ID_CONTRATO, i.ID_TABELA_PCP, i.PESO_MINIMO_EXPEDICAO, i.QUANTIDADE_EXPEDIDO, coalesce(i.ID_CAMPANHA_FIFO, 0) AS ID_CAMPANHA_FIFO, "
    "       i.ID_ORDEM_VENDA, ov.ID_DESTINO_ABATE, coalesce(da.SIGLA, 'M.I.') AS DESTINO, i.SEQUENCIAL_PEDIDO, i.SEQUENCIAL_PRODUTO, "
    "       pr.CODIGO_PRODUTO, pr.DESCRICAO AS DESCRICAO_PRODUTO, coalesce(pr.PESO_BRUTO, 0) AS PESO_BRUTO, "
    "       coalesce(pr.ROMANEIO_COMPOSICAO, 0) AS ROMANEIO_COMPOSICAO, "
    "       (SELECT min(c.DATA_INICIAL) FROM KORVA_VEN.CRITERIO_EXPEDICAO c "
    "         WHERE c.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND c.CRITERIO = 'P') AS DATA_CRITERIO, "
    "       (SELECT count(*) FROM KORVA_VEN.CRITERIO_EXPEDICAO c WHERE c.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO) AS CRITERIOS "
    "  FROM (%1) q "
    "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = q.SEQUENCIAL_ITEM_PEDIDO "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_VEN.ORDEM_VENDA ov ON ov.ID_ORDEM_VENDA = i.ID_ORDEM_VENDA "
    "  LEFT JOIN KORVA_PEC.DESTINO_ABATE da ON da.ID_DESTINO_ABATE = ov.ID_DESTINO_ABATE";

// The item of the order for a product: the item of that product, or one whose product the read
// product may substitute (substitution groups), the current item first.
inline constexpr const char *sqlItemSemelhante =
    "SELECT /*PRG #7843*/ i.SEQUENCIAL_ITEM_PEDIDO "
    "  FROM KORVA_VEN.ITEM_PEDIDO i "
    "  JOIN KORVA_VEN.PRODUTO pi ON pi.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
    " WHERE i.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND i.MODO_EMBARQUE = 'L' "
    "   AND (pi.CODIGO_PRODUTO = :CODIGO_PRODUTO "
    "        OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g JOIN KORVA_VEN.PRODUTO ps ON ps.SEQUENCIAL_PRODUTO = g.PRODUTO_SUBSTITUIDO "
    "                    WHERE g.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO AND ps.CODIGO_PRODUTO = :CODIGO_PRODUTO)) "
    " ORDER BY CASE WHEN i.SEQUENCIAL_ITEM_PEDIDO = :ITEM_ATUAL THEN 0 ELSE 1 END, "
    "          CASE WHEN pi.CODIGO_PRODUTO = :CODIGO_PRODUTO THEN 0 ELSE 1 END, i.EXPEDIDO, i.SEQUENCIAL_ITEM_PEDIDO";

// The read product: what the weight window, labels and shelf life need.
inline constexpr const char *sqlProdutoLeitura =
    "SELECT /*PRG #7843*/ pr.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, pr.DESCRICAO, coalesce(pr.PESO_BRUTO, 0) AS PESO_BRUTO, "
    "       pr.DIAS_VALIDADE, coalesce(pr.PERMITE_TENDAL, 0) AS PERMITE_TENDAL, coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0) AS APURACAO, "
    "       CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END AS PRODUTO_SEM_ETIQUETA, "
    "       coalesce(pr.VALIDAR_LIMITE_PESO, 0) AS VALIDAR_LIMITE_PESO, pr.TIPO_LIMITE_PESO, pr.PESO_EXPED_MINIMO, pr.PESO_EXPED_MAXIMO, "
    "       coalesce(ln.VALIDA_PRODUCAO_EXPEDICAO, 0) AS VALIDA_PRODUCAO_EXPEDICAO, "
    "       coalesce(ln.VALIDA_PALLETIZACAO_EXPEDICAO, 0) AS VALIDA_PALLETIZACAO_EXPEDICAO, "
    "       coalesce(ln.HABILITA_PEPS, 0) AS HABILITA_PEPS, "
    "       coalesce(ln.DIAS_ALERTA_PEPS, pr.DIAS_ALERTA_PEPS, 0) AS DIAS_ALERTA_PEPS, "
    "       coalesce(ln.DIAS_BLOQUEIO_PEPS, pr.DIAS_BLOQUEIO_PEPS, 0) AS DIAS_BLOQUEIO_PEPS, "
    "       c.ISENTA_PEPS, c.PERMITE_EXPEDIR_PROD_VENCIDO, "
    "       EXISTS (SELECT 1 FROM KORVA_VEN.LIBERACAO_PEPS lp WHERE lp.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    "                  AND lp.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO) AS LIBERACAO_PEPS, "
    "       EXISTS (SELECT 1 FROM KORVA_VEN.LIBERACAO_VENCIDOS lv WHERE lv.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    "                  AND lv.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO) AS LIBERACAO_VENCIDOS, "
    "       EXISTS (SELECT 1 FROM KORVA_VEN.CAMPANHA_FIFO_ITEM ci "
    "                 JOIN KORVA_VEN.CAMPANHA_FIFO cf ON cf.ID_CAMPANHA_FIFO = ci.ID_CAMPANHA_FIFO "
    "                WHERE ci.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO AND cf.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    "                  AND cf.DATA_VIGENCIA_FINAL >= date_trunc('day', localtimestamp)) AS TEM_CAMPANHA "
    "  FROM KORVA_VEN.PRODUTO pr "
    "  LEFT JOIN KORVA_VEN.LINHA ln ON ln.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
    "  LEFT JOIN KORVA_FIN.CLIENTE c ON c.CODIGO_CLIENTE = :CODIGO_CLIENTE "
    " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO";

// Shipping criteria of an item against a box: whether the box falls inside each one and how many
// of the item's boxes already do.
inline constexpr const char *sqlCriterios =
    "SELECT /*PRG #7843*/ c.ID_CRITERIO_EXPEDICAO, c.CRITERIO, c.DATA_INICIAL, c.DATA_FINAL, c.NUMERO_LOTE, c.QUANTIDADE, "
    "       CASE c.CRITERIO "
    "         WHEN 'P' THEN CAST(:DATA_PRODUCAO AS date) BETWEEN c.DATA_INICIAL::date AND coalesce(c.DATA_FINAL, c.DATA_INICIAL)::date "
    "         WHEN 'V' THEN CAST(:DATA_VALIDADE AS date) BETWEEN c.DATA_INICIAL::date AND coalesce(c.DATA_FINAL, c.DATA_INICIAL)::date "
    "         WHEN 'L' THEN c.NUMERO_LOTE = CAST(:NUMERO_LOTE AS text) ELSE false END AS DENTRO, "
    "       (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
    "          LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA "
    "         WHERE l.SEQUENCIAL_ITEM_PEDIDO = c.SEQUENCIAL_ITEM_PEDIDO "
    "           AND CASE c.CRITERIO "
    "                 WHEN 'P' THEN l.DATA_PRODUCAO::date BETWEEN c.DATA_INICIAL::date AND coalesce(c.DATA_FINAL, c.DATA_INICIAL)::date "
    "                 WHEN 'V' THEN le.DATA_VALIDADE::date BETWEEN c.DATA_INICIAL::date AND coalesce(c.DATA_FINAL, c.DATA_INICIAL)::date "
    "                 WHEN 'L' THEN le.NUMERO_LOTE = c.NUMERO_LOTE ELSE false END) AS EXPEDIDAS "
    "  FROM KORVA_VEN.CRITERIO_EXPEDICAO c "
    " WHERE c.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO "
    " ORDER BY c.ID_CRITERIO_EXPEDICAO";

// The not cancelled records of a box number (unshipped first, newest first) with its product,
// and what the entry paths check of it: the stock block of the box (1 chamber not for sale,
// 2 blocking hours after production) and whether it came from an outside supplier's reception
// of a composed product.
inline constexpr const char *sqlLocalizaCodigoBarras =
    "SELECT /*PRG #7843*/ le.ID_LOTE_ENTRADA, le.NUMERO_CAIXA, pr.TIPO_CLASSIFICACAO, pr.CODIGO_PRODUTO, pr.DESCRICAO, "
    "       pr.CODIGO_MATERIAL, le.EXPEDIDO, CASE WHEN pr.TIPO_CLASSIFICACAO = 'CCO' THEN 'T' ELSE tp.ORIGEM END AS ORIGEM_OP, "
    "       KORVA_MAT.PKG_SALDO_ESTOQUE_VALIDA_BLOQUEIO_PRODUCAO(:CODIGO_EMPRESA, pr.CODIGO_MATERIAL, le.NUMERO_CAIXA) "
    "         AS BLOQUEIO_ESTOQUE, "
    "       le.ID_GANCHEIRA, "
    "       CASE WHEN le.EXPEDIDO = 0 AND irp.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS COMPOSTO_TERCEIRO "
    "  FROM KORVA_PCP.LOTE_ENTRADA le "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_PCP.TABELA_PCP tp ON tp.ID_TABELA_PCP = le.ID_TABELA_PCP "
    "  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.ID_ITEM_RECEPCAO_PRODUTO = le.ID_ITEM_RECEPCAO_PRODUTO "
    " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND le.CANCELADO = 0 "
    " ORDER BY le.EXPEDIDO, le.ID_LOTE_ENTRADA DESC";

// Whether the current item takes a box of another product: a composition item taking the box's
// product (or one it substitutes) as a component, or an item accepting it as a substitute.
inline constexpr const char *sqlItemAceitaProduto =
    "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.PRODUTO pb WHERE pb.CODIGO_PRODUTO = :PRODUTO AND ( "
    "  EXISTS (SELECT 1 FROM KORVA_VEN.PKG_PRODUTO_PPL_COMPOSICAO(:ITEM_PRODUTO, NULL, 1) c "
    "           WHERE c.SEQUENCIAL_PRODUTO = pb.SEQUENCIAL_PRODUTO "
    "              OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g WHERE g.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO "
    "                           AND g.PRODUTO_SUBSTITUIDO = pb.SEQUENCIAL_PRODUTO)) "
    "  OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g WHERE g.SEQUENCIAL_PRODUTO = :ITEM_PRODUTO "
    "              AND g.PRODUTO_SUBSTITUIDO = pb.SEQUENCIAL_PRODUTO))";

// The same question as a column of the box's records (pr, the record's product) for the current
// item's product :ITEM_PRODUTO (code :ITEM_CODIGO): null without an item or for the item's own
// product, so the entry path learns it with the records.
inline constexpr const char *sqlItemAceitaCaixa =
    "CASE WHEN CAST(:ITEM_PRODUTO AS numeric) IS NULL OR pr.CODIGO_PRODUTO = CAST(:ITEM_CODIGO AS numeric) THEN NULL "
    "     ELSE EXISTS (SELECT 1 FROM KORVA_VEN.PKG_PRODUTO_PPL_COMPOSICAO(CAST(:ITEM_PRODUTO AS numeric), NULL, 1) c "
    "                   WHERE c.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO "
    "                      OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g WHERE g.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO "
    "                                   AND g.PRODUTO_SUBSTITUIDO = pr.SEQUENCIAL_PRODUTO)) "
    "          OR EXISTS (SELECT 1 FROM KORVA_VEN.GRUPO_PRODUTO g WHERE g.SEQUENCIAL_PRODUTO = CAST(:ITEM_PRODUTO AS numeric) "
    "                      AND g.PRODUTO_SUBSTITUIDO = pr.SEQUENCIAL_PRODUTO) END AS ITEM_ACEITA";

} // namespace korva::loadout::sql_leitura
