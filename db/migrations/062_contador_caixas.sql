-- An order's count of box links follows each link by one instead of being counted again from
-- all the order's links: a read into a load of thousands of boxes then costs the same as the
-- first one. The order row is locked by the update, so two docks reading into one order take
-- turns and no step is lost; items still recount their order's pending items as before.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_CONTADORES() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_ITEM_PEDIDO IS DISTINCT FROM OLD.SEQUENCIAL_ITEM_PEDIDO) THEN
    UPDATE KORVA_VEN.PEDIDO p SET CAIXAS_LIDAS = p.CAIXAS_LIDAS - 1
      FROM KORVA_VEN.ITEM_PEDIDO i
     WHERE i.SEQUENCIAL_ITEM_PEDIDO = OLD.SEQUENCIAL_ITEM_PEDIDO AND p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO;
  END IF;
  IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_ITEM_PEDIDO IS DISTINCT FROM OLD.SEQUENCIAL_ITEM_PEDIDO) THEN
    UPDATE KORVA_VEN.PEDIDO p SET CAIXAS_LIDAS = p.CAIXAS_LIDAS + 1
      FROM KORVA_VEN.ITEM_PEDIDO i
     WHERE i.SEQUENCIAL_ITEM_PEDIDO = NEW.SEQUENCIAL_ITEM_PEDIDO AND p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO;
  END IF;
  RETURN NULL;
END
$$;
