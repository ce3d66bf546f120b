-- Weighing at the dock: what the weighing panel reads (lots, packaging, the tendal line's plant
-- code and warehouse address) and what a confirmed weighing writes (the produced box, its
-- quartering row, the item closed under supervision, the order released for invoicing).

-- Lot parameters of a company: the number the operator types (NUMERO_LOTE), where the lot comes
-- from (ORIGEM 'T' tendal) and for which operation ('PR' production).
ALTER TABLE KORVA_PCP.PARAMETRO_LOTE
  ADD COLUMN NUMERO_LOTE    numeric(10),
  ADD COLUMN CODIGO_EMPRESA numeric(10) REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  ADD COLUMN ORIGEM         char(1),
  ADD COLUMN OPERACAO       varchar(2);
CREATE INDEX PARAMETRO_LOTE_NUMERO_IX ON KORVA_PCP.PARAMETRO_LOTE (CODIGO_EMPRESA, NUMERO_LOTE);

-- The production parameters' PRODUCAO is the movement type of a produced box (as ESTORNO_ENTRADA
-- is the one of an entry reversal), not a warehouse.
ALTER TABLE KORVA_PCP.PARAMETROS ALTER COLUMN PRODUCAO TYPE varchar(10) USING PRODUCAO::text;

-- Packaging (a product's box) and its weight, the box tare of a weighing.
CREATE TABLE KORVA_VEN.EMBALAGEM (
  ID_EMBALAGEM numeric(10) NOT NULL,
  DESCRICAO    varchar(100),
  PESO         numeric(12,3) DEFAULT 0,
  CONSTRAINT EMBALAGEM_PK PRIMARY KEY (ID_EMBALAGEM)
);

-- A tendal line's plant code (printed after the box number), storage address and production
-- warehouse (the warehouse of a box link weighed on it).
ALTER TABLE KORVA_PCP.LINHA_PRODUCAO
  ADD COLUMN CODIGO_FABRICA           numeric(10),
  ADD COLUMN ID_ENDERECO_ALMOXARIFADO numeric(18) REFERENCES KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO),
  ADD COLUMN CODIGO_ALMOXARIFADO      numeric(10) REFERENCES KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO);

-- A box produced at the dock: ORIGEM 'E' (null for boxes of the stock; only 'E' rows are what a
-- reversal of a weighing deletes), weighed on which workstation, its slaughter date. Weights of
-- produced boxes and of their links carry four decimals: a one-piece composition gives its first
-- component the exact remainder of the weighing (10.0005 kg = 3.0005 + 3.000 + 4.000).
ALTER TABLE KORVA_PCP.LOTE_ENTRADA
  ADD COLUMN ORIGEM        char(1),
  ADD COLUMN QUARTEIO      smallint DEFAULT 0,
  ADD COLUMN EXPEDICAO     smallint DEFAULT 0,
  ADD COLUMN DATA_ABATE    timestamp,
  ADD COLUMN NOME_TERMINAL varchar(60),
  ALTER COLUMN PESO TYPE numeric(13,4);
ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE ALTER COLUMN PESO TYPE numeric(13,4);
ALTER TABLE KORVA_PCP.QUARTEIO ALTER COLUMN PESO TYPE numeric(13,4),
  ADD COLUMN SEQUENCIAL_PEDIDO numeric(18);

-- An export container may switch off the shipped-weight tolerance of its orders.
ALTER TABLE KORVA_VEN.CONTAINER ADD COLUMN DESATIVAR_TOLERANCIA_EXPEDICAO smallint DEFAULT 0;

-- The production statement of a weighing (one call, all or nothing): the box row, with a
-- quartering row when asked (p->>'insere_quarteio' = 1, a product with labels). Weights come as
-- decimal texts and are stored as given. Returns the new box's ID_LOTE_ENTRADA.
CREATE OR REPLACE FUNCTION KORVA_PCP.PKG_LOTE_ENTRADA_GRAVA_RASTREABILIDADE(p jsonb) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_id         numeric := (p->>'id_lote_entrada')::numeric;
  v_sem_codbar boolean := coalesce((p->>'produto_sem_cod_barra')::numeric, 0) <> 0;
  v_quarteio   boolean := NOT v_sem_codbar AND coalesce((p->>'insere_quarteio')::numeric, 0) = 1;
  v_hoje       timestamp := date_trunc('day', localtimestamp);
BEGIN
  IF coalesce((p->>'produto_composto')::numeric, 0) = 1 THEN
    UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1
     WHERE ID_LOTE_ENTRADA = (p->>'id_lote_entrada_composto')::numeric;
  END IF;
  INSERT INTO KORVA_PCP.LOTE_ENTRADA
    (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, PESO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO,
     DATA_VALIDADE, QUANTIDADE, TIPO_EMBALAGEM, TARA_TOTAL, REIMPRESSAO, PRODUCAO, REPROCESSAMENTO, TARA_EMBALAGEM,
     TARA_CAIXA, ID_IDIOMA, DATA_IMPRESSA, CODIGO_SIF, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, QUARTEIO,
     ID_LOTE_ANTERIOR, EXPEDICAO, DATA_ABATE, ORIGEM, LIBERADO, NOME_TERMINAL, ID_PARAMETRO_LOTE, ID_LINHA_PRODUCAO,
     NUMERO_LOTE)
  VALUES
    (v_id, p->>'numero_caixa', v_hoje, (p->>'sequencial_produto')::numeric, (p->>'peso')::numeric,
     p->>'tipo_movimento', p->>'especie_movimento', date_trunc('day', (p->>'data_validade')::timestamp),
     (p->>'quantidade')::numeric, p->>'tipo_embalagem', (p->>'tara_total')::numeric, 0, 1, 0,
     (p->>'tara_embalagem')::numeric, (p->>'tara_caixa')::numeric, (p->>'id_idioma')::numeric,
     (p->>'data_impressa')::timestamp, p->>'codigo_sif', (p->>'codigo_almoxarifado')::numeric,
     (p->>'id_endereco_almoxarifado')::numeric, 1, (p->>'id_lote_entrada_composto')::numeric, 1,
     CASE WHEN (p->>'grava_data_abate')::numeric = 1 THEN (p->>'data_abate')::timestamp END,
     CASE WHEN v_quarteio THEN NULL ELSE 'E' END, CASE WHEN v_quarteio THEN 0 ELSE 1 END,
     p->>'nome_terminal', (p->>'id_parametro_lote')::numeric, (p->>'id_linha_producao')::numeric, p->>'numero_lote');
  IF v_quarteio THEN
    INSERT INTO KORVA_PCP.QUARTEIO
      (ID_QUARTEIO, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, SEQUENCIAL_PRODUTO, ID_CARCACA_PESAGEM,
       DATA_MOVIMENTACAO, PESO, TARA, USUARIO_CRIACAO, ID_LINHA_PRODUCAO, FORMA_PESAGEM, TIPO_PECA, ID_REGISTRO_ABATE,
       BANDA, ORIGEM, SEQUENCIAL_PEDIDO, HISTORICO_ESTOQUE, NOME_TERMINAL, ID_LOTE_ENTRADA)
    VALUES
      (coalesce((p->>'id_quarteio')::numeric, nextval('KORVA_PCP.SQ_QUARTEIO')), (p->>'codigo_almoxarifado')::numeric,
       (p->>'id_endereco_almoxarifado')::numeric, (p->>'sequencial_produto')::numeric,
       (p->>'id_carcaca_pesagem')::numeric, localtimestamp, (p->>'peso')::numeric, (p->>'tara')::numeric,
       trim(session_user::text), (p->>'id_linha_producao')::numeric, p->>'forma_pesagem',
       (p->>'tipo_peca')::numeric, (p->>'id_registro_abate')::numeric, (p->>'banda')::numeric, 'E',
       (p->>'sequencial_pedido')::numeric, p->>'historico_estoque', p->>'nome_terminal', v_id);
  END IF;
  RETURN v_id;
END
$$;

-- Closing an item under supervision: shipped, the triangular export's reception marked, its totals.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ENCERRA_ITEM(p_item numeric, p_recepcao_triangular numeric)
RETURNS void LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = p_item;
  PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_SET_RECEPCAO_TRIANGULAR(p_recepcao_triangular);
  PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(p_item, 1);
END
$$;

-- Release for invoicing: the order is shipped exactly when every item of it is.
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_PEDIDO_LIBERA_FATURAMENTO(p_pedido numeric)
RETURNS smallint LANGUAGE sql VOLATILE AS $$
  UPDATE KORVA_VEN.PEDIDO p
     SET EXPEDIDO = CASE WHEN NOT EXISTS (SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO i
                                           WHERE i.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO AND i.EXPEDIDO <> 1)
                         THEN 1 ELSE 0 END
   WHERE p.SEQUENCIAL_PEDIDO = p_pedido
  RETURNING EXPEDIDO;
$$;
