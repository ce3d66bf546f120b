-- The detail screen of a load: what its order, item, box, parameter and stock-date queries read
-- that the shipping tables do not have yet: tendal production lines and the users assigned to
-- them, carcass products exempt from weighing at shipping, stock movement types, outgoing
-- invoices and their return notes, first-in-first-out campaigns, the gross-weight functions and
-- the indexes of the screen's queries.

-- Default storage address of a warehouse (the address a customer's third-party stock is kept at).
ALTER TABLE KORVA_MAT.ALMOXARIFADO ADD COLUMN ID_ENDERECO_PADRAO numeric(18);

-- Stock movement types; ESPECIE_RELACIONADA is the species of the box a movement produces.
CREATE TABLE KORVA_PCP.TIPO_MOVIMENTO (
  TIPO_MOVIMENTO      varchar(10) NOT NULL,
  DESCRICAO           varchar(100),
  ESPECIE_RELACIONADA varchar(10),
  CONSTRAINT TIPO_MOVIMENTO_PK PRIMARY KEY (TIPO_MOVIMENTO)
);

-- Production lines. TIPO_PROCESSO 'T' tendal (carcasses on hooks).
CREATE TABLE KORVA_PCP.LINHA_PRODUCAO (
  ID_LINHA_PRODUCAO numeric(18) NOT NULL,
  DESCRICAO         varchar(100) NOT NULL,
  CODIGO_EMPRESA    numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  TIPO_PROCESSO     char(1),
  ATIVO             smallint NOT NULL DEFAULT 1,
  CONSTRAINT LINHA_PRODUCAO_PK PRIMARY KEY (ID_LINHA_PRODUCAO)
);
CREATE INDEX LINHA_PRODUCAO_EMPRESA_IX ON KORVA_PCP.LINHA_PRODUCAO (CODIGO_EMPRESA, TIPO_PROCESSO);

-- Lines a user works on (USERNAME compared in upper case with the database user).
CREATE TABLE KORVA_PCP.USUARIO_LINHA_PRODUCAO (
  ID_LINHA_PRODUCAO numeric(18) NOT NULL REFERENCES KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO) ON DELETE CASCADE,
  USERNAME          varchar(128) NOT NULL,
  CONSTRAINT USUARIO_LINHA_PRODUCAO_PK PRIMARY KEY (ID_LINHA_PRODUCAO, USERNAME)
);
CREATE INDEX USUARIO_LINHA_PRODUCAO_USUARIO_IX ON KORVA_PCP.USUARIO_LINHA_PRODUCAO (upper(USERNAME));

-- Carcass products a company ships without confirming their weight on the dock scale.
CREATE TABLE KORVA_VEN.PARAMETRO_EXPEDICAO_TENDAL (
  CODIGO_EMPRESA     numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  SEQUENCIAL_PRODUTO numeric(18) NOT NULL REFERENCES KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO),
  CONSTRAINT PARAMETRO_EXPEDICAO_TENDAL_PK PRIMARY KEY (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO)
);

-- Outgoing invoices of orders, and the return notes that bring one back.
CREATE SEQUENCE KORVA_FIS.SQ_NOTA_SAIDA;
CREATE TABLE KORVA_FIS.NOTA_SAIDA (
  SEQUENCIAL_NOTA_SAIDA numeric(18) NOT NULL DEFAULT nextval('KORVA_FIS.SQ_NOTA_SAIDA'),
  CODIGO_EMPRESA        numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  SEQUENCIAL_PEDIDO     numeric(18) REFERENCES KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO),
  NUMERO_NOTA           numeric(10),
  SERIE                 varchar(5),
  DATA_EMISSAO          timestamp,
  CONSTRAINT NOTA_SAIDA_PK PRIMARY KEY (SEQUENCIAL_NOTA_SAIDA)
);
CREATE INDEX NOTA_SAIDA_PEDIDO_IX ON KORVA_FIS.NOTA_SAIDA (SEQUENCIAL_PEDIDO);

CREATE SEQUENCE KORVA_MAT.SQ_NOTA_DEVOLUCAO;
CREATE TABLE KORVA_MAT.NOTA_DEVOLUCAO (
  ID_NOTA_DEVOLUCAO     numeric(18) NOT NULL DEFAULT nextval('KORVA_MAT.SQ_NOTA_DEVOLUCAO'),
  SEQUENCIAL_NOTA_SAIDA numeric(18) NOT NULL REFERENCES KORVA_FIS.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA),
  DATA                  timestamp NOT NULL DEFAULT localtimestamp,
  CONSTRAINT NOTA_DEVOLUCAO_PK PRIMARY KEY (ID_NOTA_DEVOLUCAO)
);
CREATE INDEX NOTA_DEVOLUCAO_NOTA_SAIDA_IX ON KORVA_MAT.NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_SAIDA);

-- First-in-first-out campaigns: stock of a product set aside for the orders of a campaign. A
-- campaign item covers the boxes whose expiry date (TIPO_FAIXA 'F') or printed production date
-- ('P') lies in its range, or every box of the product ('C').
CREATE SEQUENCE KORVA_VEN.SQ_CAMPANHA_FIFO;
CREATE TABLE KORVA_VEN.CAMPANHA_FIFO (
  ID_CAMPANHA_FIFO        numeric(18) NOT NULL DEFAULT nextval('KORVA_VEN.SQ_CAMPANHA_FIFO'),
  CODIGO_EMPRESA          numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  DESCRICAO               varchar(100) NOT NULL,
  DATA_VIGENCIA_INICIAL   timestamp,
  DATA_VIGENCIA_FINAL     timestamp,
  CONSTRAINT CAMPANHA_FIFO_PK PRIMARY KEY (ID_CAMPANHA_FIFO)
);
CREATE INDEX CAMPANHA_FIFO_EMPRESA_IX ON KORVA_VEN.CAMPANHA_FIFO (CODIGO_EMPRESA, DATA_VIGENCIA_FINAL);

CREATE SEQUENCE KORVA_VEN.SQ_CAMPANHA_FIFO_ITEM;
CREATE TABLE KORVA_VEN.CAMPANHA_FIFO_ITEM (
  ID_CAMPANHA_FIFO_ITEM  numeric(18) NOT NULL DEFAULT nextval('KORVA_VEN.SQ_CAMPANHA_FIFO_ITEM'),
  ID_CAMPANHA_FIFO       numeric(18) NOT NULL REFERENCES KORVA_VEN.CAMPANHA_FIFO (ID_CAMPANHA_FIFO) ON DELETE CASCADE,
  SEQUENCIAL_PRODUTO     numeric(18) NOT NULL REFERENCES KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO),
  TIPO_FAIXA             char(1) NOT NULL DEFAULT 'C',
  DATA_INICIAL           timestamp,
  DATA_FINAL             timestamp,
  QUANTIDADE_DISPONIVEL  numeric(12,3) DEFAULT 0,
  CONSTRAINT CAMPANHA_FIFO_ITEM_PK PRIMARY KEY (ID_CAMPANHA_FIFO_ITEM),
  CONSTRAINT CAMPANHA_FIFO_ITEM_FAIXA_CK CHECK (TIPO_FAIXA IN ('F', 'P', 'C'))
);
CREATE INDEX CAMPANHA_FIFO_ITEM_PRODUTO_IX ON KORVA_VEN.CAMPANHA_FIFO_ITEM (SEQUENCIAL_PRODUTO, ID_CAMPANHA_FIFO);

-- Puts under key 97 of the session's in-list the free stock boxes of the product in the company
-- that a current campaign holds: the given campaign's, or every current campaign's when 0.
CREATE OR REPLACE FUNCTION KORVA_PCP.PKG_LOTE_ENTRADA_ETIQUETAS_CAMPANHA_FIFO(
  p_codigo_empresa numeric, p_codigo_produto numeric, p_id_campanha_fifo numeric DEFAULT 0) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE = 97;
  INSERT INTO KORVA.CLAUSULA_IN (CHAVE, NUMERO)
  SELECT DISTINCT 97, le.ID_LOTE_ENTRADA
    FROM KORVA_VEN.CAMPANHA_FIFO c
    JOIN KORVA_VEN.CAMPANHA_FIFO_ITEM ci ON ci.ID_CAMPANHA_FIFO = c.ID_CAMPANHA_FIFO
    JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = ci.SEQUENCIAL_PRODUTO
    JOIN KORVA_PCP.LOTE_ENTRADA le ON le.SEQUENCIAL_PRODUTO = ci.SEQUENCIAL_PRODUTO
    JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
   WHERE c.CODIGO_EMPRESA = p_codigo_empresa
     AND pr.CODIGO_PRODUTO = p_codigo_produto
     AND (coalesce(p_id_campanha_fifo, 0) = 0 OR c.ID_CAMPANHA_FIFO = p_id_campanha_fifo)
     AND coalesce(c.DATA_VIGENCIA_FINAL, 'infinity'::timestamp) >= date_trunc('day', localtimestamp)
     AND a.CODIGO_EMPRESA = p_codigo_empresa
     AND le.EXPEDIDO = 0 AND le.CANCELADO = 0 AND le.ID_ITEM_PEDIDO_LOTE IS NULL
     AND (ci.TIPO_FAIXA = 'C'
          OR (ci.TIPO_FAIXA = 'F' AND le.DATA_VALIDADE BETWEEN ci.DATA_INICIAL AND ci.DATA_FINAL)
          OR (ci.TIPO_FAIXA = 'P' AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) BETWEEN ci.DATA_INICIAL AND ci.DATA_FINAL));
END
$$;

-- Gross weight of a product: the given net weight plus the packing of the pieces (inner packing
-- each, the product's pieces per box when not given) and of the boxes (one when not given).
-- With 0 as net weight it is the product's tare.
CREATE OR REPLACE FUNCTION KORVA_VEN.PESO_BRUTO_PRODUTO(
  p_sequencial_produto numeric, p_peso_liquido numeric DEFAULT 0,
  p_pecas numeric DEFAULT NULL, p_caixas numeric DEFAULT 1) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT round(coalesce(p_peso_liquido, 0)
               + coalesce(pr.EMBALAGEM_INDIVIDUAL, 0) * coalesce(p_pecas, nullif(pr.QUANTIDADE_EMBALAGEM, 0), 1)
               + coalesce(pr.EMBALAGEM_COLETIVA, 0) * coalesce(p_caixas, 1), 3)
    FROM KORVA_VEN.PRODUTO pr
   WHERE pr.SEQUENCIAL_PRODUTO = p_sequencial_produto;
$$;

-- Gross weight shipped in an order item: each box link's weight plus its tare, the product's
-- packing for the link's pieces when the link has none.
CREATE OR REPLACE FUNCTION KORVA_VEN.PESO_BRUTO_PRODUTO_EXPEDIDO(p_sequencial_item_pedido numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(round(sum(l.PESO
                            + CASE WHEN coalesce(l.TARA, 0) > 0 THEN l.TARA
                                   ELSE coalesce(pr.EMBALAGEM_INDIVIDUAL, 0) * coalesce(l.QUANTIDADE, 1)
                                        + coalesce(pr.EMBALAGEM_COLETIVA, 0) END), 3), 0)
    FROM KORVA_VEN.ITEM_PEDIDO_LOTE l
    JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO
    JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = coalesce(l.SEQUENCIAL_PRODUTO, i.SEQUENCIAL_PRODUTO)
   WHERE l.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido;
$$;

-- Indexes of the detail screen's queries.
-- free stock of a product by printed date (the printed date falls back to the production date)
CREATE INDEX LOTE_ENTRADA_ESTOQUE_IMPRESSA_IX ON KORVA_PCP.LOTE_ENTRADA
  (SEQUENCIAL_PRODUTO, (coalesce(DATA_IMPRESSA, DATA_PRODUCAO)))
  WHERE EXPEDIDO = 0 AND CANCELADO = 0 AND ID_ITEM_PEDIDO_LOTE IS NULL;
-- the orders of a load in loading order
CREATE INDEX PEDIDO_ROMANEIO_ORDEM_IX ON KORVA_VEN.PEDIDO (SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO);
-- release marks of items (the show step clears them per load)
CREATE INDEX ITEM_PEDIDO_LOG_LIBERACAO_IX ON KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO)
  WHERE LIBERACAO = 1;
CREATE INDEX ITEM_PEDIDO_LOTE_PRODUTO_IX ON KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO);
CREATE INDEX PESAGEM_PLACA_NORMALIZADA_IX ON KORVA_PEC.PESAGEM (upper(replace(replace(PLACA, ' ', ''), '-', '')));
