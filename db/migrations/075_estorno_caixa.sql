-- Taking a shipped box back off a load: one call per box, all or nothing, committing nothing (the
-- dock's unit of work commits it together with the shelf place and the item log).
--
-- For the read number, and with a composition product (p_codigo_produto) every box of the item
-- whose number shares the first 15 characters and whose product is one of its components (all
-- parts of one carcass side), the links of the item p_sequencial_item_pedido are archived in
-- KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO (with the batch's declared quantity, not the link's) and
-- deleted; the item is open again. The link triggers give every stock box back (EXPEDIDO 0, no
-- link) and take the links' values off the item, order and load totals (066); the item's state
-- and the order's pending items follow the item's own trigger.
--
-- Stock is never deleted: only a box record made by a dock weighing (LOTE_ENTRADA.ORIGEM 'E'),
-- free once its link is gone, is removed. ORIGEM_ETIQUETA says how a label was printed and is 'E'
-- on ordinary stock too; it is not looked at.
--
-- Locks: the item first (every link writer queues there), then its links of those numbers, then
-- their box records and the previous lots. The links are read again once locked: a dock that
-- reversed the same box meanwhile leaves nothing to reverse, and the call then does nothing and
-- returns 0. Otherwise it returns how many links it removed.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ESTORNA(
  p_sequencial_item_pedido numeric, p_numero text, p_codigo_produto numeric, p_usuario text,
  p_data timestamp, p_quantidade numeric, p_id_motivo numeric, p_quarteio numeric,
  p_produto_composto numeric, p_id_lote_entrada_composicao numeric, p_especie_movimento_composicao text,
  p_peso_composicao numeric, p_tipo_movimento_composto text, p_numero_caixa_composicao text,
  p_id_parametro_lote_composicao numeric, p_quantidade_composicao numeric,
  p_codigo_almoxarifado_composicao numeric, p_sequencial_produto numeric,
  p_id_linha_producao_composicao numeric)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_numeros   text[];
  v_numero    text;
  v_registro  numeric;
  v_quarteio  record;
  v_apagados  integer;
  v_total     integer := 0;
  v_composto  numeric;
BEGIN
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;

  -- The numbers to reverse: the read one, and the parts of the same side of a composition.
  IF p_codigo_produto IS NOT NULL THEN
    SELECT pr.SEQUENCIAL_PRODUTO INTO v_composto
      FROM KORVA_VEN.PRODUTO pr
     WHERE pr.CODIGO_PRODUTO = p_codigo_produto AND coalesce(pr.ROMANEIO_COMPOSICAO, 0) = 0;
  END IF;
  SELECT array_agg(DISTINCT n) INTO v_numeros
    FROM (SELECT p_numero AS n
          UNION
          SELECT l.NUMERO_CAIXA
            FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
           WHERE v_composto IS NOT NULL
             AND l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido
             AND substr(l.NUMERO_CAIXA, 1, 15) = substr(p_numero, 1, 15)
             AND l.SEQUENCIAL_PRODUTO IN (
                   SELECT c.SEQUENCIAL_PRODUTO_FILHO
                     FROM KORVA_VEN.COMPOSICAO c
                     JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO
                    WHERE c.SEQUENCIAL_PRODUTO = v_composto
                      AND a.CODIGO_EMPRESA = KORVA.PKG_KORVA_GET_EMPRESA())) t;

  -- Links, then box records (the links' own, the dock-made ones of these numbers, the previous lot).
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
    WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido AND l.NUMERO_CAIXA = ANY (v_numeros)
    ORDER BY l.ID_ITEM_PEDIDO_LOTE FOR UPDATE;
  IF NOT FOUND THEN
    RETURN 0;
  END IF;
  PERFORM 1 FROM KORVA_PCP.LOTE_ENTRADA le
    WHERE le.ID_ITEM_PEDIDO_LOTE IN (SELECT l.ID_ITEM_PEDIDO_LOTE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
                                      WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido
                                        AND l.NUMERO_CAIXA = ANY (v_numeros))
       OR (le.NUMERO_CAIXA = ANY (v_numeros) AND le.ORIGEM = 'E')
       OR (p_produto_composto = 1 AND le.ID_LOTE_ENTRADA = p_id_lote_entrada_composicao)
    ORDER BY le.ID_LOTE_ENTRADA FOR UPDATE;

  -- A composed product received from outside: its previous lot goes back to stock.
  IF p_produto_composto = 1 THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 0, EXPEDIDO = 0 WHERE ID_LOTE_ENTRADA = p_id_lote_entrada_composicao;
    PERFORM KORVA_PCP.PKG_LOTE_ENTRADA_INCLUIR_CONTA_CORRENTE(
      localtimestamp, p_especie_movimento_composicao, p_id_lote_entrada_composicao, p_peso_composicao,
      p_sequencial_produto, p_tipo_movimento_composto, p_numero_caixa_composicao, 0, 0, 0,
      KORVA.PKG_KORVA_GET_EMPRESA(), p_id_parametro_lote_composicao, p_quantidade_composicao,
      p_id_linha_producao_composicao, p_codigo_almoxarifado_composicao, 0, 0, 'E', NULL);
  END IF;

  FOREACH v_numero IN ARRAY v_numeros LOOP
    -- the slaughter record of a part shipped as one piece
    SELECT l.ID_REGISTRO_ABATE_CAPOTE INTO v_registro
      FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
     WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido AND l.NUMERO_CAIXA = v_numero
       AND l.ID_REGISTRO_ABATE_CAPOTE IS NOT NULL
     ORDER BY l.ID_ITEM_PEDIDO_LOTE LIMIT 1;

    WITH apagados AS (
      DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
       WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido AND l.NUMERO_CAIXA = v_numero
      RETURNING l.ID_ITEM_PEDIDO_LOTE, l.SEQUENCIAL_ITEM_PEDIDO, l.NUMERO_CAIXA, l.SEQUENCIAL_PRODUTO, l.PESO)
    INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO
      (ID_ITEM_PEDIDO_LOTE_ESTORNO, SEQUENCIAL_ITEM_PEDIDO, ID_ITEM_PEDIDO_LOTE, USUARIO, DATA, NUMERO_CAIXA,
       SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, ID_MOTIVO_ESTORNO_EXPEDICAO)
    SELECT a.ID_ITEM_PEDIDO_LOTE, a.SEQUENCIAL_ITEM_PEDIDO, a.ID_ITEM_PEDIDO_LOTE, p_usuario, p_data, a.NUMERO_CAIXA,
           a.SEQUENCIAL_PRODUTO, a.PESO, p_quantidade, p_id_motivo
      FROM apagados a;
    GET DIAGNOSTICS v_apagados = ROW_COUNT;
    v_total := v_total + v_apagados;

    UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 0
     WHERE SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido AND EXPEDIDO IS DISTINCT FROM 0;
    PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(p_sequencial_item_pedido, 1);

    IF v_registro IS NOT NULL THEN
      UPDATE KORVA_PCP.QUARTEIO SET DATA_ESTORNO = localtimestamp, USUARIO_ESTORNO = trim(session_user)
       WHERE ID_REGISTRO_ABATE = v_registro AND DATA_ESTORNO IS NULL AND USUARIO_ESTORNO IS NULL;
    END IF;

    -- a quartering made at shipping for this box
    IF p_quarteio = 1 THEN
      SELECT q.ID_QUARTEIO, q.ID_REGISTRO_ABATE, q.BANDA INTO v_quarteio
        FROM KORVA_PCP.QUARTEIO q
       WHERE q.ORIGEM = 'E'
         AND q.ID_LOTE_ENTRADA = (SELECT min(le.ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA le
                                   WHERE le.NUMERO_CAIXA = v_numero)
       ORDER BY q.ID_QUARTEIO LIMIT 1;
      IF FOUND THEN
        UPDATE KORVA_PCP.QUARTEIO SET DATA_ESTORNO = localtimestamp, USUARIO_ESTORNO = trim(session_user)
         WHERE ID_QUARTEIO = v_quarteio.ID_QUARTEIO;
        PERFORM KORVA_PCP.PKG_QUARTEIO_ESTORNAR_QUARTEIO_AUTOMATICO(v_quarteio.ID_REGISTRO_ABATE, v_quarteio.BANDA);
      END IF;
    END IF;

    -- the box a dock weighing made for this shipment (never a stock box, never one still linked)
    DELETE FROM KORVA_PCP.LOTE_ENTRADA le
     WHERE le.ID_LOTE_ENTRADA = (SELECT min(x.ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA x
                                  WHERE x.NUMERO_CAIXA = v_numero AND x.ORIGEM = 'E')
       AND le.ID_ITEM_PEDIDO_LOTE IS NULL AND le.EXPEDIDO = 0;
  END LOOP;
  RETURN v_total;
END
$$;
