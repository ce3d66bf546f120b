-- Pallet reads at the dock.
--
-- LEITURA_PALLET_INTEGRAL = 1: the company reads a pallet whole or not at all (one transaction for
-- every box of it); 0 (default): after a clean check of all its boxes each box is read and
-- committed by itself.
ALTER TABLE KORVA_VEN.PARAMETROS
  ADD COLUMN IF NOT EXISTS LEITURA_PALLET_INTEGRAL smallint NOT NULL DEFAULT 0;

-- One lock order on every path that links a box of a pallet: the pallet row first, then the
-- boxes, then the item (the link's own triggers). A whole-pallet read takes the pallet and then
-- its boxes by id before registering any; a box read alone queues on its pallet before it takes
-- its item, so the two never wait on each other in a circle. The wait is bounded by the
-- session's lock_timeout (55P03), which the dock words as a box held by a pallet read.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_PALLET_ANTES() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_pallet numeric;
BEGIN
  IF NEW.ID_LOTE_ENTRADA IS NOT NULL THEN
    SELECT coalesce(le.ID_PALLET, le.ID_PALLET_EXPEDICAO) INTO v_pallet
      FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = NEW.ID_LOTE_ENTRADA;
  ELSIF NEW.NUMERO_CAIXA IS NOT NULL AND NEW.ID_ITEM_RECEPCAO_PRODUTO IS NULL THEN
    SELECT coalesce(le.ID_PALLET, le.ID_PALLET_EXPEDICAO) INTO v_pallet
      FROM KORVA_PCP.LOTE_ENTRADA le
     WHERE le.NUMERO_CAIXA = NEW.NUMERO_CAIXA AND le.CANCELADO = 0 AND le.EXPEDIDO = 0
       AND (le.ID_PALLET IS NOT NULL OR le.ID_PALLET_EXPEDICAO IS NOT NULL)
     ORDER BY le.ID_LOTE_ENTRADA DESC
     LIMIT 1;
  END IF;
  IF v_pallet IS NOT NULL THEN
    PERFORM 1 FROM KORVA_PCP.PALLET WHERE ID_PALLET = v_pallet FOR UPDATE;
  END IF;
  RETURN NEW;
END
$$;

-- Fires before ITEM_PEDIDO_LOTE_BI (triggers of one kind fire in name order), which locks the item.
DROP TRIGGER IF EXISTS ITEM_PEDIDO_LOTE_A_PALLET_BI ON KORVA_VEN.ITEM_PEDIDO_LOTE;
CREATE TRIGGER ITEM_PEDIDO_LOTE_A_PALLET_BI BEFORE INSERT ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_PALLET_ANTES();

