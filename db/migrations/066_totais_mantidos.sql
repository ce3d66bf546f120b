-- Shipped totals kept by the box-link triggers instead of counted again from every link.
--
-- Each link keeps the two values the totals add up, fixed when the link is written (or when its
-- weight, tare, pieces, product or item change): QUANTIDADE_APURADA, what the link counts
-- towards the shipped quantity (its pieces when its product counts shipped units,
-- APURACAO_QUANTIDADE_EXPEDIDA = 1, else 1), and PESO_BRUTO, its weight plus its tare (the
-- product's packing for its pieces and box when it has none). A later change of the product's
-- register leaves what was already shipped as it was shipped.
--
-- From those, by one step per link written, changed or deleted:
--   * the order item: CAIXAS_LIDAS (links), QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO (net),
--     PESO_BRUTO_EXPEDIDO;
--   * the order: CAIXAS_LIDAS (already so), QUANTIDADE_LIDA, PESO_LIQUIDO_LIDO, PESO_BRUTO_LIDO;
--   * the load: QTDE_CAIXAS, QUANTIDADE_LIDA, PESO_LIQUIDO_LIDO, PESO_BRUTO_LIDO, summed from its
--     orders as the load list's counts are, and VERSAO_LEITURA, one more for every link written,
--     changed or deleted in any of its orders: a dock screen that knows the version it last
--     showed knows whether anyone else read into the load since.
-- Locks are taken in the order every link writer keeps: item, order, load.
-- KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO still recounts an item in full, from the
-- same stored values.

ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE
  ADD COLUMN QUANTIDADE_APURADA numeric NOT NULL DEFAULT 1,
  ADD COLUMN PESO_BRUTO         numeric NOT NULL DEFAULT 0;
ALTER TABLE KORVA_VEN.ITEM_PEDIDO
  ADD COLUMN CAIXAS_LIDAS        integer NOT NULL DEFAULT 0,
  ADD COLUMN PESO_BRUTO_EXPEDIDO numeric NOT NULL DEFAULT 0;
ALTER TABLE KORVA_VEN.PEDIDO
  ADD COLUMN QUANTIDADE_LIDA   numeric NOT NULL DEFAULT 0,
  ADD COLUMN PESO_LIQUIDO_LIDO numeric NOT NULL DEFAULT 0,
  ADD COLUMN PESO_BRUTO_LIDO   numeric NOT NULL DEFAULT 0;
ALTER TABLE KORVA_VEN.ROMANEIO
  ADD COLUMN QUANTIDADE_LIDA   numeric NOT NULL DEFAULT 0,
  ADD COLUMN PESO_LIQUIDO_LIDO numeric NOT NULL DEFAULT 0,
  ADD COLUMN PESO_BRUTO_LIDO   numeric NOT NULL DEFAULT 0,
  ADD COLUMN VERSAO_LEITURA    bigint NOT NULL DEFAULT 0;

-- The values a link adds to the totals, from its product (the item's when the link has none).
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_VALORES() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_apura smallint;
  v_ind   numeric;
  v_col   numeric;
BEGIN
  IF TG_OP = 'UPDATE'
     AND NEW.PESO IS NOT DISTINCT FROM OLD.PESO AND NEW.TARA IS NOT DISTINCT FROM OLD.TARA
     AND NEW.QUANTIDADE IS NOT DISTINCT FROM OLD.QUANTIDADE
     AND NEW.SEQUENCIAL_PRODUTO IS NOT DISTINCT FROM OLD.SEQUENCIAL_PRODUTO
     AND NEW.SEQUENCIAL_ITEM_PEDIDO IS NOT DISTINCT FROM OLD.SEQUENCIAL_ITEM_PEDIDO THEN
    NEW.QUANTIDADE_APURADA := OLD.QUANTIDADE_APURADA;
    NEW.PESO_BRUTO := OLD.PESO_BRUTO;
    RETURN NEW;
  END IF;
  SELECT coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0), coalesce(pr.EMBALAGEM_INDIVIDUAL, 0), coalesce(pr.EMBALAGEM_COLETIVA, 0)
    INTO v_apura, v_ind, v_col
    FROM KORVA_VEN.PRODUTO pr
   WHERE pr.SEQUENCIAL_PRODUTO = coalesce(NEW.SEQUENCIAL_PRODUTO,
                                          (SELECT i.SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO i
                                            WHERE i.SEQUENCIAL_ITEM_PEDIDO = NEW.SEQUENCIAL_ITEM_PEDIDO));
  NEW.QUANTIDADE_APURADA := CASE WHEN coalesce(v_apura, 0) = 1 THEN coalesce(NEW.QUANTIDADE, 0) ELSE 1 END;
  NEW.PESO_BRUTO := coalesce(NEW.PESO, 0)
                    + CASE WHEN coalesce(NEW.TARA, 0) > 0 THEN NEW.TARA
                           ELSE coalesce(v_ind, 0) * coalesce(NEW.QUANTIDADE, 1) + coalesce(v_col, 0) END;
  RETURN NEW;
END
$$;

-- Adds (p_sinal 1) or takes away (-1) one link's values to its item and the item's order; the
-- load follows its orders (the order's trigger). Returns the order's load.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_SOMA(
  p_item numeric, p_sinal integer, p_quantidade numeric, p_peso numeric, p_bruto numeric) RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
  v_pedido   numeric;
  v_romaneio numeric;
BEGIN
  UPDATE KORVA_VEN.ITEM_PEDIDO
     SET CAIXAS_LIDAS = CAIXAS_LIDAS + p_sinal,
         QUANTIDADE_EXPEDIDO = coalesce(QUANTIDADE_EXPEDIDO, 0) + p_sinal * coalesce(p_quantidade, 0),
         QUANTIDADE_PESO = coalesce(QUANTIDADE_PESO, 0) + p_sinal * coalesce(p_peso, 0),
         PESO_BRUTO_EXPEDIDO = PESO_BRUTO_EXPEDIDO + p_sinal * coalesce(p_bruto, 0)
   WHERE SEQUENCIAL_ITEM_PEDIDO = p_item
  RETURNING SEQUENCIAL_PEDIDO INTO v_pedido;
  UPDATE KORVA_VEN.PEDIDO
     SET CAIXAS_LIDAS = CAIXAS_LIDAS + p_sinal,
         QUANTIDADE_LIDA = QUANTIDADE_LIDA + p_sinal * coalesce(p_quantidade, 0),
         PESO_LIQUIDO_LIDO = PESO_LIQUIDO_LIDO + p_sinal * coalesce(p_peso, 0),
         PESO_BRUTO_LIDO = PESO_BRUTO_LIDO + p_sinal * coalesce(p_bruto, 0)
   WHERE SEQUENCIAL_PEDIDO = v_pedido
  RETURNING SEQUENCIAL_ROMANEIO INTO v_romaneio;
  RETURN v_romaneio;
END
$$;

CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_VERSAO(p_romaneio numeric) RETURNS void
LANGUAGE sql AS $$
  UPDATE KORVA_VEN.ROMANEIO SET VERSAO_LEITURA = VERSAO_LEITURA + 1 WHERE SEQUENCIAL_ROMANEIO = p_romaneio;
$$;

-- The item's, order's and load's totals follow each link (replaces the order's box count of the
-- earlier trigger; the item's totals are no longer recounted from all its links).
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_CONTADORES() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_antigo numeric;
  v_novo   numeric;
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_ITEM_PEDIDO = OLD.SEQUENCIAL_ITEM_PEDIDO
     AND NEW.QUANTIDADE_APURADA = OLD.QUANTIDADE_APURADA AND NEW.PESO = OLD.PESO AND NEW.PESO_BRUTO = OLD.PESO_BRUTO THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_ITEM_PEDIDO <> OLD.SEQUENCIAL_ITEM_PEDIDO
     AND NEW.SEQUENCIAL_ITEM_PEDIDO < OLD.SEQUENCIAL_ITEM_PEDIDO THEN
    -- lower item first, as the other link triggers lock them
    v_novo := KORVA_VEN.ITEM_PEDIDO_LOTE_SOMA(NEW.SEQUENCIAL_ITEM_PEDIDO, 1, NEW.QUANTIDADE_APURADA, NEW.PESO, NEW.PESO_BRUTO);
    v_antigo := KORVA_VEN.ITEM_PEDIDO_LOTE_SOMA(OLD.SEQUENCIAL_ITEM_PEDIDO, -1, OLD.QUANTIDADE_APURADA, OLD.PESO, OLD.PESO_BRUTO);
  ELSE
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
      v_antigo := KORVA_VEN.ITEM_PEDIDO_LOTE_SOMA(OLD.SEQUENCIAL_ITEM_PEDIDO, -1, OLD.QUANTIDADE_APURADA, OLD.PESO, OLD.PESO_BRUTO);
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
      v_novo := KORVA_VEN.ITEM_PEDIDO_LOTE_SOMA(NEW.SEQUENCIAL_ITEM_PEDIDO, 1, NEW.QUANTIDADE_APURADA, NEW.PESO, NEW.PESO_BRUTO);
    END IF;
  END IF;
  IF v_antigo IS NOT NULL THEN
    PERFORM KORVA_VEN.ITEM_PEDIDO_LOTE_VERSAO(v_antigo);
  END IF;
  IF v_novo IS NOT NULL AND v_novo IS DISTINCT FROM v_antigo THEN
    PERFORM KORVA_VEN.ITEM_PEDIDO_LOTE_VERSAO(v_novo);
  END IF;
  RETURN NULL;
END
$$;
DROP TRIGGER ITEM_PEDIDO_LOTE_CONTADORES_AIUD ON KORVA_VEN.ITEM_PEDIDO_LOTE;
CREATE TRIGGER ITEM_PEDIDO_LOTE_CONTADORES_AIUD
  AFTER INSERT OR DELETE OR UPDATE ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_CONTADORES();
CREATE TRIGGER ITEM_PEDIDO_LOTE_VALORES_BIU
  BEFORE INSERT OR UPDATE ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_VALORES();

-- The box record follows its link; the totals are the counters' trigger's.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_INSERIR() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.ID_LOTE_ENTRADA IS NOT NULL THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA
       SET EXPEDIDO = 1, ID_ITEM_PEDIDO_LOTE = NEW.ID_ITEM_PEDIDO_LOTE
     WHERE ID_LOTE_ENTRADA = NEW.ID_LOTE_ENTRADA;
  END IF;
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_EXCLUIR() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- item before box, the order every link writer keeps
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = OLD.SEQUENCIAL_ITEM_PEDIDO FOR UPDATE;
  IF OLD.ID_LOTE_ENTRADA IS NOT NULL THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA
       SET EXPEDIDO = 0, ID_ITEM_PEDIDO_LOTE = NULL
     WHERE ID_LOTE_ENTRADA = OLD.ID_LOTE_ENTRADA AND ID_ITEM_PEDIDO_LOTE = OLD.ID_ITEM_PEDIDO_LOTE;
  ELSE
    UPDATE KORVA_PCP.LOTE_ENTRADA
       SET EXPEDIDO = 0, ID_ITEM_PEDIDO_LOTE = NULL
     WHERE ID_ITEM_PEDIDO_LOTE = OLD.ID_ITEM_PEDIDO_LOTE;
  END IF;
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_ALTERAR() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO
    WHERE SEQUENCIAL_ITEM_PEDIDO IN (OLD.SEQUENCIAL_ITEM_PEDIDO, NEW.SEQUENCIAL_ITEM_PEDIDO)
    ORDER BY SEQUENCIAL_ITEM_PEDIDO FOR UPDATE;
  IF NEW.ID_LOTE_ENTRADA IS DISTINCT FROM OLD.ID_LOTE_ENTRADA
     OR NEW.ID_ITEM_PEDIDO_LOTE <> OLD.ID_ITEM_PEDIDO_LOTE THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA
       SET EXPEDIDO = 0, ID_ITEM_PEDIDO_LOTE = NULL
     WHERE ID_ITEM_PEDIDO_LOTE = OLD.ID_ITEM_PEDIDO_LOTE;
    IF NEW.ID_LOTE_ENTRADA IS NOT NULL THEN
      UPDATE KORVA_PCP.LOTE_ENTRADA
         SET EXPEDIDO = 1, ID_ITEM_PEDIDO_LOTE = NEW.ID_ITEM_PEDIDO_LOTE
       WHERE ID_LOTE_ENTRADA = NEW.ID_LOTE_ENTRADA;
    END IF;
  END IF;
  RETURN NULL;
END
$$;

-- The full recount of an item, from the links' stored values.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(
  p_sequencial_item_pedido numeric, p_opcao numeric DEFAULT 1) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido FOR UPDATE;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  UPDATE KORVA_VEN.ITEM_PEDIDO i
     SET CAIXAS_LIDAS = c.caixas, QUANTIDADE_EXPEDIDO = c.quantidade, QUANTIDADE_PESO = c.peso, PESO_BRUTO_EXPEDIDO = c.bruto
    FROM (SELECT count(*) AS caixas, coalesce(sum(l.QUANTIDADE_APURADA), 0) AS quantidade,
                 coalesce(sum(l.PESO), 0) AS peso, coalesce(sum(l.PESO_BRUTO), 0) AS bruto
            FROM KORVA_VEN.ITEM_PEDIDO_LOTE l WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido) c
   WHERE i.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido
     AND (i.CAIXAS_LIDAS, i.QUANTIDADE_EXPEDIDO, i.QUANTIDADE_PESO, i.PESO_BRUTO_EXPEDIDO)
         IS DISTINCT FROM (c.caixas::integer, c.quantidade, c.peso, c.bruto);
END
$$;

-- Counting again under concurrent docks: the row is locked first and counted in a statement of
-- its own, which sees every change committed before the lock was granted (a count taken before
-- waiting for the lock would write back a figure without the other dock's change).

-- An order's counters counted again in full (an item moved to or from it): its pending items and
-- its links' stored values.
CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(p_pedido numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT 1 FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = p_pedido FOR UPDATE;
  UPDATE KORVA_VEN.PEDIDO p
     SET ITENS_NAO_EXPEDIDOS = c.pendentes, CAIXAS_LIDAS = c.caixas, QUANTIDADE_LIDA = c.quantidade,
         PESO_LIQUIDO_LIDO = c.peso, PESO_BRUTO_LIDO = c.bruto
    FROM (SELECT (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO i
                   WHERE i.SEQUENCIAL_PEDIDO = p_pedido AND i.EXPEDIDO = 0) AS pendentes,
                 l.caixas, l.quantidade, l.peso, l.bruto
            FROM (SELECT count(*) AS caixas, coalesce(sum(l.QUANTIDADE_APURADA), 0) AS quantidade,
                         coalesce(sum(l.PESO), 0) AS peso, coalesce(sum(l.PESO_BRUTO), 0) AS bruto
                    FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
                    JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO
                   WHERE i.SEQUENCIAL_PEDIDO = p_pedido) l) c
   WHERE p.SEQUENCIAL_PEDIDO = p_pedido
     AND (p.ITENS_NAO_EXPEDIDOS, p.CAIXAS_LIDAS, p.QUANTIDADE_LIDA, p.PESO_LIQUIDO_LIDO, p.PESO_BRUTO_LIDO)
         IS DISTINCT FROM (c.pendentes::integer, c.caixas::integer, c.quantidade, c.peso, c.bruto);
$$;

-- Only the pending items of an order (an item closed or opened again): its links are untouched.
CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_PENDENTES_PEDIDO(p_pedido numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT 1 FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = p_pedido FOR UPDATE;
  UPDATE KORVA_VEN.PEDIDO p
     SET ITENS_NAO_EXPEDIDOS = c.pendentes
    FROM (SELECT count(*) AS pendentes FROM KORVA_VEN.ITEM_PEDIDO i
           WHERE i.SEQUENCIAL_PEDIDO = p_pedido AND i.EXPEDIDO = 0) c
   WHERE p.SEQUENCIAL_PEDIDO = p_pedido AND p.ITENS_NAO_EXPEDIDOS <> c.pendentes;
$$;

CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_CONTADORES() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND NEW.SEQUENCIAL_PEDIDO IS NOT DISTINCT FROM OLD.SEQUENCIAL_PEDIDO THEN
    PERFORM KORVA_VEN.ATUALIZA_PENDENTES_PEDIDO(NEW.SEQUENCIAL_PEDIDO);
    RETURN NULL;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(OLD.SEQUENCIAL_PEDIDO);
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    PERFORM KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(NEW.SEQUENCIAL_PEDIDO);
  END IF;
  RETURN NULL;
END
$$;

-- The load's summary from its orders (the load list's counts and the totals of its links).
CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(p_romaneio numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT 1 FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = p_romaneio FOR UPDATE;
  UPDATE KORVA_VEN.ROMANEIO r
     SET QTDE_PEDIDOS = c.pedidos, QTDE_PEDIDOS_EXPEDIDOS = c.expedidos, QTDE_PEDIDOS_FATURADOS = c.faturados,
         QTDE_CAIXAS = c.caixas, QTDE_PEDIDOS_TOTAL = c.total, QTDE_PEDIDOS_BLOQUEADOS = c.bloqueados,
         CODIGO_AGENTE_PEDIDO = c.agente, QUANTIDADE_LIDA = c.quantidade, PESO_LIQUIDO_LIDO = c.peso,
         PESO_BRUTO_LIDO = c.bruto
    FROM (SELECT count(*) FILTER (WHERE p.SITUACAO <> 'C') AS pedidos,
                 count(*) FILTER (WHERE p.SITUACAO <> 'C' AND p.ITENS_NAO_EXPEDIDOS = 0) AS expedidos,
                 count(*) FILTER (WHERE p.SITUACAO = 'F' AND p.EXPEDIDO = 1) AS faturados,
                 coalesce(sum(p.CAIXAS_LIDAS), 0) AS caixas,
                 count(*) AS total,
                 count(*) FILTER (WHERE p.SITUACAO = 'E' OR p.SITUACAO_SINTEGRA IN ('N', 'B')) AS bloqueados,
                 (array_agg(p.CODIGO_AGENTE ORDER BY p.SEQUENCIAL_PEDIDO) FILTER (WHERE p.CODIGO_AGENTE IS NOT NULL))[1] AS agente,
                 coalesce(sum(p.QUANTIDADE_LIDA), 0) AS quantidade, coalesce(sum(p.PESO_LIQUIDO_LIDO), 0) AS peso,
                 coalesce(sum(p.PESO_BRUTO_LIDO), 0) AS bruto
            FROM KORVA_VEN.PEDIDO p WHERE p.SEQUENCIAL_ROMANEIO = p_romaneio) c
   WHERE r.SEQUENCIAL_ROMANEIO = p_romaneio
     AND (r.QTDE_PEDIDOS, r.QTDE_PEDIDOS_EXPEDIDOS, r.QTDE_PEDIDOS_FATURADOS, r.QTDE_CAIXAS, r.QTDE_PEDIDOS_TOTAL,
          r.QTDE_PEDIDOS_BLOQUEADOS, r.CODIGO_AGENTE_PEDIDO, r.QUANTIDADE_LIDA, r.PESO_LIQUIDO_LIDO, r.PESO_BRUTO_LIDO)
         IS DISTINCT FROM (c.pedidos, c.expedidos, c.faturados, c.caixas, c.total, c.bloqueados, c.agente, c.quantidade,
                           c.peso, c.bruto);
$$;

DROP TRIGGER PEDIDO_SITUACAO_ROMANEIO_AIUD ON KORVA_VEN.PEDIDO;
CREATE TRIGGER PEDIDO_SITUACAO_ROMANEIO_AIUD
  AFTER INSERT OR DELETE OR UPDATE OF SEQUENCIAL_ROMANEIO, SITUACAO, EXPEDIDO, SITUACAO_SINTEGRA, CODIGO_AGENTE,
                                      ITENS_NAO_EXPEDIDOS, CAIXAS_LIDAS, QUANTIDADE_LIDA, PESO_LIQUIDO_LIDO, PESO_BRUTO_LIDO
  ON KORVA_VEN.PEDIDO FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.PEDIDO_SITUACAO_ROMANEIO();

-- What was there before: the links' values, then items, orders and loads recounted.
ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE DISABLE TRIGGER USER;
UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE l
   SET QUANTIDADE_APURADA = CASE WHEN coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 1 THEN l.QUANTIDADE ELSE 1 END,
       PESO_BRUTO = l.PESO + CASE WHEN coalesce(l.TARA, 0) > 0 THEN l.TARA
                                  ELSE coalesce(pr.EMBALAGEM_INDIVIDUAL, 0) * coalesce(l.QUANTIDADE, 1)
                                       + coalesce(pr.EMBALAGEM_COLETIVA, 0) END
  FROM KORVA_VEN.ITEM_PEDIDO i, KORVA_VEN.PRODUTO pr
 WHERE i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO
   AND pr.SEQUENCIAL_PRODUTO = coalesce(l.SEQUENCIAL_PRODUTO, i.SEQUENCIAL_PRODUTO);
ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE ENABLE TRIGGER USER;
UPDATE KORVA_VEN.ITEM_PEDIDO i
   SET CAIXAS_LIDAS = c.caixas, QUANTIDADE_EXPEDIDO = c.quantidade, QUANTIDADE_PESO = c.peso, PESO_BRUTO_EXPEDIDO = c.bruto
  FROM (SELECT l.SEQUENCIAL_ITEM_PEDIDO, count(*) AS caixas, sum(l.QUANTIDADE_APURADA) AS quantidade, sum(l.PESO) AS peso,
               sum(l.PESO_BRUTO) AS bruto
          FROM KORVA_VEN.ITEM_PEDIDO_LOTE l GROUP BY l.SEQUENCIAL_ITEM_PEDIDO) c
 WHERE c.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO;
SELECT KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(SEQUENCIAL_PEDIDO) FROM KORVA_VEN.PEDIDO;
