-- The load list's counts, kept in step by the database.
--
-- The list shows, per load, how many live orders it has, how many of them are fully shipped or
-- invoiced, how many boxes were read into it and whether an order blocks it. Counting that from
-- the items and box links of thousands of loads on every refresh is too slow, so the counts are
-- kept here, whichever path changes an item, a box link or an order:
--   * KORVA_VEN.PEDIDO.ITENS_NAO_EXPEDIDOS / CAIXAS_LIDAS: the order's items not yet shipped
--     and its box links, recomputed when an item or a link of the order changes;
--   * the QTDE_* columns of KORVA_VEN.ROMANEIO, recomputed from the load's orders when one
--     changes (on the load's own row, so the list reads one table).
-- Locks follow the same order everywhere (item, order, load), so two docks loading the same
-- truck take turns instead of deadlocking.

ALTER TABLE KORVA_VEN.PEDIDO
  ADD COLUMN ITENS_NAO_EXPEDIDOS integer NOT NULL DEFAULT 0,
  ADD COLUMN CAIXAS_LIDAS        integer NOT NULL DEFAULT 0;

ALTER TABLE KORVA_VEN.ROMANEIO
  ADD COLUMN QTDE_PEDIDOS            integer NOT NULL DEFAULT 0,   -- orders not cancelled
  ADD COLUMN QTDE_PEDIDOS_EXPEDIDOS  integer NOT NULL DEFAULT 0,   -- of those, orders with no item left to ship
  ADD COLUMN QTDE_PEDIDOS_FATURADOS  integer NOT NULL DEFAULT 0,   -- orders invoiced and released
  ADD COLUMN QTDE_CAIXAS             integer NOT NULL DEFAULT 0,   -- box links of all the orders
  ADD COLUMN QTDE_PEDIDOS_TOTAL      integer NOT NULL DEFAULT 0,   -- all orders, any situation
  ADD COLUMN QTDE_PEDIDOS_BLOQUEADOS integer NOT NULL DEFAULT 0,   -- pending orders or blocked by the tax registry
  ADD COLUMN CODIGO_AGENTE_PEDIDO    numeric(10);                  -- representative of the first order that has one

CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(p_pedido numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE KORVA_VEN.PEDIDO p
     SET ITENS_NAO_EXPEDIDOS = c.pendentes, CAIXAS_LIDAS = c.caixas
    FROM (SELECT (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO i
                   WHERE i.SEQUENCIAL_PEDIDO = p_pedido AND i.EXPEDIDO = 0) AS pendentes,
                 (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
                    JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO
                   WHERE i.SEQUENCIAL_PEDIDO = p_pedido) AS caixas) c
   WHERE p.SEQUENCIAL_PEDIDO = p_pedido
     AND (p.ITENS_NAO_EXPEDIDOS <> c.pendentes OR p.CAIXAS_LIDAS <> c.caixas);
$$;

CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(p_romaneio numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE KORVA_VEN.ROMANEIO r
     SET QTDE_PEDIDOS = c.pedidos, QTDE_PEDIDOS_EXPEDIDOS = c.expedidos, QTDE_PEDIDOS_FATURADOS = c.faturados,
         QTDE_CAIXAS = c.caixas, QTDE_PEDIDOS_TOTAL = c.total, QTDE_PEDIDOS_BLOQUEADOS = c.bloqueados,
         CODIGO_AGENTE_PEDIDO = c.agente
    FROM (SELECT count(*) FILTER (WHERE p.SITUACAO <> 'C') AS pedidos,
                 count(*) FILTER (WHERE p.SITUACAO <> 'C' AND p.ITENS_NAO_EXPEDIDOS = 0) AS expedidos,
                 count(*) FILTER (WHERE p.SITUACAO = 'F' AND p.EXPEDIDO = 1) AS faturados,
                 coalesce(sum(p.CAIXAS_LIDAS), 0) AS caixas,
                 count(*) AS total,
                 count(*) FILTER (WHERE p.SITUACAO = 'E' OR p.SITUACAO_SINTEGRA IN ('N', 'B')) AS bloqueados,
                 (array_agg(p.CODIGO_AGENTE ORDER BY p.SEQUENCIAL_PEDIDO) FILTER (WHERE p.CODIGO_AGENTE IS NOT NULL))[1] AS agente
            FROM KORVA_VEN.PEDIDO p WHERE p.SEQUENCIAL_ROMANEIO = p_romaneio) c
   WHERE r.SEQUENCIAL_ROMANEIO = p_romaneio
     AND (r.QTDE_PEDIDOS, r.QTDE_PEDIDOS_EXPEDIDOS, r.QTDE_PEDIDOS_FATURADOS, r.QTDE_CAIXAS, r.QTDE_PEDIDOS_TOTAL,
          r.QTDE_PEDIDOS_BLOQUEADOS, r.CODIGO_AGENTE_PEDIDO)
         IS DISTINCT FROM (c.pedidos, c.expedidos, c.faturados, c.caixas, c.total, c.bloqueados, c.agente);
$$;

-- An order changed: its load's summary (and the old load's, when it moved).
CREATE OR REPLACE FUNCTION KORVA_VEN.PEDIDO_SITUACAO_ROMANEIO() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD.SEQUENCIAL_ROMANEIO IS NOT NULL THEN
    PERFORM KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(OLD.SEQUENCIAL_ROMANEIO);
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') AND NEW.SEQUENCIAL_ROMANEIO IS NOT NULL
     AND (TG_OP = 'INSERT' OR NEW.SEQUENCIAL_ROMANEIO IS DISTINCT FROM OLD.SEQUENCIAL_ROMANEIO) THEN
    PERFORM KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(NEW.SEQUENCIAL_ROMANEIO);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER PEDIDO_SITUACAO_ROMANEIO_AIUD
  AFTER INSERT OR DELETE OR UPDATE OF SEQUENCIAL_ROMANEIO, SITUACAO, EXPEDIDO, SITUACAO_SINTEGRA, CODIGO_AGENTE,
                                      ITENS_NAO_EXPEDIDOS, CAIXAS_LIDAS
  ON KORVA_VEN.PEDIDO FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.PEDIDO_SITUACAO_ROMANEIO();

-- An item changed: its order's counters (and the old order's, when it moved).
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_CONTADORES() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(OLD.SEQUENCIAL_PEDIDO);
  END IF;
  IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_PEDIDO IS DISTINCT FROM OLD.SEQUENCIAL_PEDIDO) THEN
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(NEW.SEQUENCIAL_PEDIDO);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER ITEM_PEDIDO_CONTADORES_AIUD
  AFTER INSERT OR DELETE OR UPDATE OF SEQUENCIAL_PEDIDO, EXPEDIDO
  ON KORVA_VEN.ITEM_PEDIDO FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_CONTADORES();

-- A box link changed: the counters of its item's order.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_CONTADORES() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_pedido numeric;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    SELECT SEQUENCIAL_PEDIDO INTO v_pedido FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = OLD.SEQUENCIAL_ITEM_PEDIDO;
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(v_pedido);
  END IF;
  IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_ITEM_PEDIDO IS DISTINCT FROM OLD.SEQUENCIAL_ITEM_PEDIDO) THEN
    SELECT SEQUENCIAL_PEDIDO INTO v_pedido FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = NEW.SEQUENCIAL_ITEM_PEDIDO;
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(v_pedido);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER ITEM_PEDIDO_LOTE_CONTADORES_AIUD
  AFTER INSERT OR DELETE OR UPDATE OF SEQUENCIAL_ITEM_PEDIDO
  ON KORVA_VEN.ITEM_PEDIDO_LOTE FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_CONTADORES();

-- What was there before these counters existed.
UPDATE KORVA_VEN.PEDIDO p SET ITENS_NAO_EXPEDIDOS = c.pendentes, CAIXAS_LIDAS = c.caixas
  FROM (SELECT p2.SEQUENCIAL_PEDIDO,
               (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_PEDIDO = p2.SEQUENCIAL_PEDIDO AND i.EXPEDIDO = 0) AS pendentes,
               (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l JOIN KORVA_VEN.ITEM_PEDIDO i
                    ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO WHERE i.SEQUENCIAL_PEDIDO = p2.SEQUENCIAL_PEDIDO) AS caixas
          FROM KORVA_VEN.PEDIDO p2) c
 WHERE c.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO;
SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(SEQUENCIAL_ROMANEIO) FROM KORVA_VEN.ROMANEIO;

-- The load log holds one row per load (its key), whichever dock opens the load first: the
-- screen writes it with INSERT ... ON CONFLICT DO NOTHING.
