-- Shipping routines: order item totals, the box-link triggers and the label layout use date.
--
-- Whatever path writes a box link (KORVA_VEN.ITEM_PEDIDO_LOTE), the triggers below keep in step:
--   * the box record: linking sets KORVA_PCP.LOTE_ENTRADA.EXPEDIDO = 1 and ID_ITEM_PEDIDO_LOTE,
--     deleting the link puts the box back in stock (EXPEDIDO = 0, no link);
--   * the order item's shipped totals (QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO).
-- A new link for a box number takes the newest free stock record of that number in the order's
-- company, locked for the rest of the transaction. When every record of the number is already
-- shipped, the link is refused (SQLSTATE 23505), so two workstations reading the same box end
-- with exactly one link: the second waits for the first and then finds no free box. A number
-- without any stock record (a box of another plant, a label-less product) is linked without one.
-- The program must not mark the box itself.

-- Recomputes the shipped totals of an order item from its box links: QUANTIDADE_PESO is the
-- sum of the link weights; QUANTIDADE_EXPEDIDO the sum of the link quantities for products that
-- count shipped units (APURACAO_QUANTIDADE_EXPEDIDA = 1), else the number of links. The second
-- argument is accepted for the callers' sake; the totals are always recomputed in full.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(
  p_sequencial_item_pedido numeric, p_opcao numeric DEFAULT 1) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_apura  smallint;
  v_caixas bigint;
  v_qtde   numeric;
  v_peso   numeric;
BEGIN
  -- lock the item first, then count in a new statement so that links committed meanwhile by
  -- another session are counted too
  SELECT coalesce(pr.APURACAO_QUANTIDADE_EXPEDIDA, 0)
    INTO v_apura
    FROM KORVA_VEN.ITEM_PEDIDO i
    JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO
   WHERE i.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido
     FOR UPDATE OF i;
  IF NOT FOUND THEN
    RETURN;
  END IF;

  SELECT count(*), coalesce(sum(l.QUANTIDADE), 0), coalesce(sum(l.PESO), 0)
    INTO v_caixas, v_qtde, v_peso
    FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
   WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido;

  UPDATE KORVA_VEN.ITEM_PEDIDO
     SET QUANTIDADE_EXPEDIDO = CASE WHEN v_apura = 1 THEN v_qtde ELSE v_caixas END,
         QUANTIDADE_PESO     = v_peso
   WHERE SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido
     AND (QUANTIDADE_EXPEDIDO IS DISTINCT FROM CASE WHEN v_apura = 1 THEN v_qtde ELSE v_caixas END
          OR QUANTIDADE_PESO IS DISTINCT FROM v_peso);
END
$$;

-- Before a link is inserted: find and lock the stock record it ships.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_ANTES_INSERIR() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  v_empresa numeric;
  v_id      numeric;
BEGIN
  IF NEW.NUMERO_CAIXA IS NULL THEN
    NEW.NUMERO_CAIXA := NEW.ID_LOTE;
  END IF;
  IF NEW.ID_LOTE IS NULL THEN
    NEW.ID_LOTE := NEW.NUMERO_CAIXA;
  END IF;

  -- the item first: every writer of the same item queues here, in the same order
  SELECT p.CODIGO_EMPRESA
    INTO v_empresa
    FROM KORVA_VEN.ITEM_PEDIDO i
    JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO
   WHERE i.SEQUENCIAL_ITEM_PEDIDO = NEW.SEQUENCIAL_ITEM_PEDIDO
     FOR UPDATE OF i;

  -- links recorded by a product reception do not ship a stock box
  IF NEW.ID_LOTE_ENTRADA IS NOT NULL OR NEW.NUMERO_CAIXA IS NULL OR NEW.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL THEN
    RETURN NEW;
  END IF;

  SELECT le.ID_LOTE_ENTRADA
    INTO v_id
    FROM KORVA_PCP.LOTE_ENTRADA le
   WHERE le.NUMERO_CAIXA = NEW.NUMERO_CAIXA
     AND le.CANCELADO = 0
     AND ((le.EXPEDIDO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL)
          OR le.ID_ITEM_PEDIDO_LOTE = NEW.ID_ITEM_PEDIDO_LOTE)
     AND (le.CODIGO_ALMOXARIFADO IS NULL
          OR EXISTS (SELECT 1 FROM KORVA_MAT.ALMOXARIFADO a
                      WHERE a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
                        AND a.CODIGO_EMPRESA = v_empresa))
   ORDER BY le.ID_LOTE_ENTRADA DESC
   LIMIT 1
     FOR UPDATE OF le;

  IF v_id IS NOT NULL THEN
    NEW.ID_LOTE_ENTRADA := v_id;
    RETURN NEW;
  END IF;

  -- no free record: refuse when the number is a box of the company that was already shipped
  IF EXISTS (SELECT 1
               FROM KORVA_PCP.LOTE_ENTRADA le
              WHERE le.NUMERO_CAIXA = NEW.NUMERO_CAIXA
                AND le.CANCELADO = 0
                AND (le.EXPEDIDO = 1 OR le.ID_ITEM_PEDIDO_LOTE IS NOT NULL)
                AND (le.CODIGO_ALMOXARIFADO IS NULL
                     OR EXISTS (SELECT 1 FROM KORVA_MAT.ALMOXARIFADO a
                                 WHERE a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
                                   AND a.CODIGO_EMPRESA = v_empresa))) THEN
    RAISE EXCEPTION 'A caixa % já foi expedida.', NEW.NUMERO_CAIXA
      USING ERRCODE = '23505', CONSTRAINT = 'item_pedido_lote_caixa_uk',
            TABLE = 'item_pedido_lote', SCHEMA = 'korva_ven';
  END IF;
  RETURN NEW;
END
$$;

-- After a link is inserted: mark its box shipped and recompute the item.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_INSERIR() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.ID_LOTE_ENTRADA IS NOT NULL THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA
       SET EXPEDIDO = 1, ID_ITEM_PEDIDO_LOTE = NEW.ID_ITEM_PEDIDO_LOTE
     WHERE ID_LOTE_ENTRADA = NEW.ID_LOTE_ENTRADA;
  END IF;
  PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(NEW.SEQUENCIAL_ITEM_PEDIDO, 1);
  RETURN NULL;
END
$$;

-- After a link is deleted: its box goes back to stock and the item is recomputed.
CREATE OR REPLACE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_EXCLUIR() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- item before box, the order every link writer keeps
  PERFORM 1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = OLD.SEQUENCIAL_ITEM_PEDIDO FOR UPDATE;
  UPDATE KORVA_PCP.LOTE_ENTRADA
     SET EXPEDIDO = 0, ID_ITEM_PEDIDO_LOTE = NULL
   WHERE ID_ITEM_PEDIDO_LOTE = OLD.ID_ITEM_PEDIDO_LOTE;
  PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(OLD.SEQUENCIAL_ITEM_PEDIDO, 1);
  RETURN NULL;
END
$$;

-- After a link is changed: follow a change of box or item, recompute the items involved.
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
  IF NEW.SEQUENCIAL_ITEM_PEDIDO <> OLD.SEQUENCIAL_ITEM_PEDIDO THEN
    -- lower item first, so that two such moves never wait on each other in a circle
    PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(least(OLD.SEQUENCIAL_ITEM_PEDIDO, NEW.SEQUENCIAL_ITEM_PEDIDO), 1);
    PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(greatest(OLD.SEQUENCIAL_ITEM_PEDIDO, NEW.SEQUENCIAL_ITEM_PEDIDO), 1);
  ELSIF NEW.PESO IS DISTINCT FROM OLD.PESO OR NEW.QUANTIDADE IS DISTINCT FROM OLD.QUANTIDADE THEN
    PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(NEW.SEQUENCIAL_ITEM_PEDIDO, 1);
  END IF;
  RETURN NULL;
END
$$;

CREATE TRIGGER ITEM_PEDIDO_LOTE_BI BEFORE INSERT ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_ANTES_INSERIR();
CREATE TRIGGER ITEM_PEDIDO_LOTE_AI AFTER INSERT ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_INSERIR();
CREATE TRIGGER ITEM_PEDIDO_LOTE_AD AFTER DELETE ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_EXCLUIR();
CREATE TRIGGER ITEM_PEDIDO_LOTE_AU AFTER UPDATE ON KORVA_VEN.ITEM_PEDIDO_LOTE
  FOR EACH ROW EXECUTE FUNCTION KORVA_VEN.ITEM_PEDIDO_LOTE_APOS_ALTERAR();

-- Sets the last-use date of a label layout.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_LAYOUT_EXP_SETAR_DATA_UTILIZACAO(p_id_layout_exp numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE KORVA_VEN.LAYOUT_EXP
     SET DATA_ULTIMA_UTILIZACAO = localtimestamp
   WHERE ID_LAYOUT_EXP = p_id_layout_exp;
$$;
