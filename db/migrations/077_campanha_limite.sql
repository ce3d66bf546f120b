-- FIFO campaigns: a box is held for a campaign when the campaign still has as many boxes to ship
-- as there are free boxes in its range (available - used >= free). Only that comparison matters,
-- so the free boxes are counted up to one more than the campaign still has to ship, and not at
-- all when it has nothing left to ship: with a wide range (thousands of free boxes) the read no
-- longer counts them all. Same answers as the full count.
CREATE OR REPLACE FUNCTION KORVA_VEN.VERIFICA_CAMPANHA_FIFO(
  p_id_lote_entrada numeric, p_sequencial_produto numeric, p_codigo_empresa numeric)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  c        record;
  v_caixa  record;
  v_livres bigint;
  v_usado  numeric;
  v_resta  numeric;
BEGIN
  SELECT le.DATA_VALIDADE, coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) AS DATA_IMPRESSA
    INTO v_caixa FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = p_id_lote_entrada;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  FOR c IN
    SELECT cf.ID_CAMPANHA_FIFO, cf.DESCRICAO, ci.TIPO_FAIXA, ci.DATA_INICIAL::date AS INICIO,
           ci.DATA_FINAL::date + 1 AS FIM, coalesce(ci.QUANTIDADE_DISPONIVEL, 0) AS DISPONIVEL
      FROM KORVA_VEN.CAMPANHA_FIFO_ITEM ci
      JOIN KORVA_VEN.CAMPANHA_FIFO cf ON cf.ID_CAMPANHA_FIFO = ci.ID_CAMPANHA_FIFO
     WHERE ci.SEQUENCIAL_PRODUTO = p_sequencial_produto
       AND cf.CODIGO_EMPRESA = p_codigo_empresa
       AND cf.DATA_VIGENCIA_FINAL >= date_trunc('day', localtimestamp)
     ORDER BY cf.ID_CAMPANHA_FIFO, ci.ID_CAMPANHA_FIFO_ITEM
  LOOP
    IF NOT (c.TIPO_FAIXA = 'C'
            OR (c.TIPO_FAIXA = 'F' AND v_caixa.DATA_VALIDADE >= c.INICIO AND v_caixa.DATA_VALIDADE < c.FIM)
            OR (c.TIPO_FAIXA = 'P' AND v_caixa.DATA_IMPRESSA >= c.INICIO AND v_caixa.DATA_IMPRESSA < c.FIM)) THEN
      CONTINUE;
    END IF;
    SELECT count(l.ID_ITEM_PEDIDO_LOTE) INTO v_usado
      FROM KORVA_VEN.ITEM_PEDIDO i
      JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO
      JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO
     WHERE i.ID_CAMPANHA_FIFO = c.ID_CAMPANHA_FIFO
       AND p.SITUACAO NOT IN ('F', 'C', 'R');
    v_resta := c.DISPONIVEL - v_usado;
    -- never held while the campaign has nothing left to ship: free boxes are never fewer than 0
    CONTINUE WHEN v_resta < 0;
    IF c.TIPO_FAIXA = 'P' THEN
      SELECT count(*) INTO v_livres FROM (
        SELECT 1
          FROM KORVA_PCP.LOTE_ENTRADA le
          JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
          LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE
         WHERE le.SEQUENCIAL_PRODUTO = p_sequencial_produto
           AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL
           AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) >= c.INICIO
           AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) < c.FIM
           AND le.DATA_VALIDADE >= date_trunc('day', localtimestamp)
           AND a.CODIGO_EMPRESA = p_codigo_empresa
           AND coalesce(pl.SOBRA_PRODUCAO, 0) = 0
         LIMIT v_resta + 1) x;
    ELSE
      SELECT count(*) INTO v_livres FROM (
        SELECT 1
          FROM KORVA_PCP.LOTE_ENTRADA le
          JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
          LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE
         WHERE le.SEQUENCIAL_PRODUTO = p_sequencial_produto
           AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL
           AND le.DATA_VALIDADE >= greatest(date_trunc('day', localtimestamp),
                                            CASE WHEN c.TIPO_FAIXA = 'F' THEN c.INICIO END)
           AND (c.TIPO_FAIXA = 'C' OR le.DATA_VALIDADE < c.FIM)
           AND a.CODIGO_EMPRESA = p_codigo_empresa
           AND coalesce(pl.SOBRA_PRODUCAO, 0) = 0
         LIMIT v_resta + 1) x;
    END IF;
    IF v_resta >= v_livres THEN
      RETURN 'Esta etiqueta não pode ser expedida neste pedido!' || chr(13)
             || ' A mesma encontra-se reservada para venda da campanha: ' || chr(13)
             || c.ID_CAMPANHA_FIFO || '-' || c.DESCRICAO || chr(13);
    END IF;
  END LOOP;
  RETURN NULL;
END
$$;
