-- Carcasses and their quarters at the dock: species, the carcass weighing of a slaughter record,
-- the deboning entry, yield families, quartering parameters per species and slaughter line,
-- service-slaughter cattle orders, the history of production tables, the company's label
-- pattern, and the quartering made at shipping.

-- Species of the slaughtered animals; SEQUENCIAL_PRODUTO is the species' raw-material product.
CREATE TABLE IF NOT EXISTS KORVA_PEC.ESPECIE (
  ID_ESPECIE         numeric(10) NOT NULL,
  DESCRICAO          varchar(100) NOT NULL,
  SEQUENCIAL_PRODUTO numeric(18) REFERENCES KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO),
  CONSTRAINT ESPECIE_PK PRIMARY KEY (ID_ESPECIE)
);

-- Slaughter lines (line A takes side 1 of a carcass, line B side 2).
CREATE TABLE IF NOT EXISTS KORVA_PEC.LINHA_ABATE (
  ID_LINHA_ABATE numeric(10) NOT NULL,
  DESCRICAO      varchar(100) NOT NULL,
  CONSTRAINT LINHA_ABATE_PK PRIMARY KEY (ID_LINHA_ABATE)
);

-- Cattle purchase orders; TIPO_ABATE 'T' is a service slaughter: the meat stays the owner's.
CREATE TABLE IF NOT EXISTS KORVA_PEC.ORDEM_COMPRA_GADO (
  ID_ORDEM_COMPRA_GADO     numeric(18) NOT NULL,
  TIPO_ABATE               char(1),
  ID_ENTIDADE_PROPRIETARIO numeric(18) REFERENCES KORVA_VEN.ENTIDADE (ID_ENTIDADE),
  CONSTRAINT ORDEM_COMPRA_GADO_PK PRIMARY KEY (ID_ORDEM_COMPRA_GADO)
);
ALTER TABLE KORVA_PEC.LOTE_ABATE
  ADD COLUMN IF NOT EXISTS ID_ORDEM_COMPRA_GADO numeric(18) REFERENCES KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO);

-- The carcass weighing of a slaughter record (the warehouse the carcass went into).
CREATE TABLE IF NOT EXISTS KORVA_PEC.CARCACA_PESAGEM (
  ID_CARCACA_PESAGEM  numeric(18) NOT NULL,
  ID_REGISTRO_ABATE   numeric(18) REFERENCES KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE),
  CODIGO_ALMOXARIFADO numeric(10) REFERENCES KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO),
  PESO                numeric(12,3),
  DATA_PESAGEM        timestamp NOT NULL DEFAULT localtimestamp,
  CONSTRAINT CARCACA_PESAGEM_PK PRIMARY KEY (ID_CARCACA_PESAGEM)
);
CREATE INDEX IF NOT EXISTS CARCACA_PESAGEM_REGISTRO_IX ON KORVA_PEC.CARCACA_PESAGEM (ID_REGISTRO_ABATE);

-- The slaughter lines of each side, the slaughter sequence and the disqualification reason.
ALTER TABLE KORVA_PEC.REGISTRO_ABATE
  ADD COLUMN IF NOT EXISTS ID_LINHA_ABATE_A      numeric(10) REFERENCES KORVA_PEC.LINHA_ABATE (ID_LINHA_ABATE),
  ADD COLUMN IF NOT EXISTS ID_LINHA_ABATE_B      numeric(10) REFERENCES KORVA_PEC.LINHA_ABATE (ID_LINHA_ABATE),
  ADD COLUMN IF NOT EXISTS MOTIVO_DESCLASSIFICACAO varchar(200);

-- Quarters weighed at the deboning entry (such a quarter is no longer shipped as a quarter).
CREATE TABLE IF NOT EXISTS KORVA_PEC.PESAGEM_DESOSSA (
  ID_PESAGEM_DESOSSA numeric(18) NOT NULL,
  ID_LOTE_ENTRADA    numeric(18) REFERENCES KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA),
  ID_REGISTRO_ABATE  numeric(18) NOT NULL REFERENCES KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE),
  BANDA              smallint NOT NULL,
  TIPO_PECA          smallint NOT NULL,
  PESO               numeric(12,3),
  DATA_PESAGEM       timestamp NOT NULL DEFAULT localtimestamp,
  CONSTRAINT PESAGEM_DESOSSA_PK PRIMARY KEY (ID_PESAGEM_DESOSSA)
);
CREATE INDEX IF NOT EXISTS PESAGEM_DESOSSA_REGISTRO_IX ON KORVA_PEC.PESAGEM_DESOSSA (ID_REGISTRO_ABATE, BANDA, TIPO_PECA);

-- Yield families: REFERENCIA_RASTREABILIDADE is the piece type (1 hindquarter, 2 "P.A.",
-- 3 forequarter) the family's raw materials come from.
CREATE TABLE IF NOT EXISTS KORVA_PCP.FAMILIA (
  ID_FAMILIA                 numeric(10) NOT NULL,
  DESCRICAO                  varchar(100) NOT NULL,
  REFERENCIA_RASTREABILIDADE smallint,
  CONSTRAINT FAMILIA_PCP_PK PRIMARY KEY (ID_FAMILIA)
);
CREATE INDEX IF NOT EXISTS FAMILIA_REFERENCIA_IX ON KORVA_PCP.FAMILIA (REFERENCIA_RASTREABILIDADE);
CREATE TABLE IF NOT EXISTS KORVA_PCP.FAMILIA_MATERIA_PRIMA (
  ID_FAMILIA      numeric(10) NOT NULL REFERENCES KORVA_PCP.FAMILIA (ID_FAMILIA) ON DELETE CASCADE,
  CODIGO_MATERIAL numeric(10) NOT NULL REFERENCES KORVA_MAT.MATERIAL (CODIGO_MATERIAL),
  CONSTRAINT FAMILIA_MATERIA_PRIMA_PK PRIMARY KEY (ID_FAMILIA, CODIGO_MATERIAL)
);
CREATE INDEX IF NOT EXISTS FAMILIA_MATERIA_PRIMA_MATERIAL_IX ON KORVA_PCP.FAMILIA_MATERIA_PRIMA (CODIGO_MATERIAL);

-- Quartering parameters: the species a quarter product may be made of, and the slaughter lines
-- it may come from (a product without line rows takes every line).
CREATE TABLE IF NOT EXISTS KORVA_PCP.PARAMETRO_QUARTEIO_ESPECIE (
  SEQUENCIAL_PRODUTO numeric(18) NOT NULL REFERENCES KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO),
  ID_ESPECIE         numeric(10) NOT NULL REFERENCES KORVA_PEC.ESPECIE (ID_ESPECIE),
  CONSTRAINT PARAMETRO_QUARTEIO_ESPECIE_PK PRIMARY KEY (SEQUENCIAL_PRODUTO, ID_ESPECIE)
);
CREATE TABLE IF NOT EXISTS KORVA_PCP.PARAMETRO_QUARTEIO_LINHA (
  SEQUENCIAL_PRODUTO numeric(18) NOT NULL REFERENCES KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO),
  ID_LINHA_ABATE     numeric(10) NOT NULL REFERENCES KORVA_PEC.LINHA_ABATE (ID_LINHA_ABATE),
  CONSTRAINT PARAMETRO_QUARTEIO_LINHA_PK PRIMARY KEY (SEQUENCIAL_PRODUTO, ID_LINHA_ABATE)
);

-- Production tables run on a line; their history (SITUACAO 'A' active while DATA_FIM is null).
ALTER TABLE KORVA_PCP.TABELA_PCP
  ADD COLUMN IF NOT EXISTS ID_LINHA_PRODUCAO numeric(18) REFERENCES KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO);
CREATE INDEX IF NOT EXISTS TABELA_PCP_LINHA_IX ON KORVA_PCP.TABELA_PCP (ID_LINHA_PRODUCAO) WHERE ID_LINHA_PRODUCAO IS NOT NULL;
CREATE SEQUENCE IF NOT EXISTS KORVA_PCP.SQ_TABELA_PCP_HISTORICO;
CREATE TABLE IF NOT EXISTS KORVA_PCP.TABELA_PCP_HISTORICO (
  ID_TABELA_PCP_HISTORICO numeric(18) NOT NULL DEFAULT nextval('KORVA_PCP.SQ_TABELA_PCP_HISTORICO'),
  ID_TABELA_PCP           numeric(18) NOT NULL REFERENCES KORVA_PCP.TABELA_PCP (ID_TABELA_PCP),
  SITUACAO                char(1) NOT NULL,
  DATA_INICIO             timestamp NOT NULL DEFAULT localtimestamp,
  DATA_FIM                timestamp,
  CONSTRAINT TABELA_PCP_HISTORICO_PK PRIMARY KEY (ID_TABELA_PCP_HISTORICO)
);
CREATE INDEX IF NOT EXISTS TABELA_PCP_HISTORICO_ABERTO_IX ON KORVA_PCP.TABELA_PCP_HISTORICO (ID_TABELA_PCP)
  WHERE DATA_FIM IS NULL;

-- The company's label pattern: with validation on, the side of a quarter label made at shipping
-- is written as a letter ('A') or a digit ('N').
ALTER TABLE KORVA_PCP.PARAMETROS
  ADD COLUMN IF NOT EXISTS VALIDAR_PADRAO_ETQ_RASTREAB smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS PADRAO_ETQ_RASTREABILIDADE  char(1);

-- A quarter box made at shipping is weighed whole ('Q'), not cut smaller.
ALTER TABLE KORVA_PCP.LOTE_ENTRADA
  ADD COLUMN IF NOT EXISTS CORTE_MENOR              smallint DEFAULT 0,
  ADD COLUMN IF NOT EXISTS QUARTEIO_SEM_CORTE_MENOR smallint DEFAULT 0;

-- Quartering state lookups by record, piece and side (the not reversed ones), and the returned
-- boxes named by a quarter code.
CREATE INDEX IF NOT EXISTS QUARTEIO_REGISTRO_PECA_IX ON KORVA_PCP.QUARTEIO (ID_REGISTRO_ABATE, TIPO_PECA, BANDA)
  WHERE DATA_ESTORNO IS NULL;
CREATE INDEX IF NOT EXISTS LOTE_ENTRADA_DEVOLUCAO_CAIXA_IX ON KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA)
  WHERE ID_ITEM_LOTE_DEVOLUCAO IS NOT NULL AND EXPEDIDO = 0 AND CANCELADO = 0;

-- A quartering made at shipping (one call, all or nothing): the quartering row (ORIGEM 'E') and,
-- unless the product moves without labels (FORMA_MOVIMENTACAO 'S'), its box, which the
-- quartering then points to. Returns the box's id (null when no box was made).
CREATE OR REPLACE FUNCTION KORVA_PCP.PKG_QUARTEIO_GRAVA_EXPEDICAO(p jsonb) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_quarteio numeric := (p->>'id_quarteio')::numeric;
  v_caixa    numeric := (p->>'id_lote_entrada')::numeric;
  v_produto  numeric := (p->>'sequencial_produto')::numeric;
  v_forma    char(1);
  v_dias     integer;
  v_abate    timestamp := (p->>'data_abate')::timestamp;
BEGIN
  SELECT FORMA_MOVIMENTACAO, coalesce(DIAS_VALIDADE, 0) INTO v_forma, v_dias
    FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = v_produto;
  INSERT INTO KORVA_PCP.QUARTEIO
    (ID_QUARTEIO, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, SEQUENCIAL_PRODUTO, ID_CARCACA_PESAGEM,
     DATA_MOVIMENTACAO, PESO, TARA, USUARIO_CRIACAO, ID_LINHA_PRODUCAO, FORMA_PESAGEM, TIPO_PECA, ID_LOTE_ENTRADA_SAIDA,
     ID_REGISTRO_ABATE, BANDA, ORIGEM, HISTORICO_ESTOQUE, NOME_TERMINAL, ID_TABELA_PCP)
  VALUES
    (v_quarteio, (p->>'codigo_almoxarifado')::numeric, (p->>'id_endereco_almoxarifado')::numeric, v_produto,
     (p->>'id_carcaca_pesagem')::numeric, (p->>'data_movimentacao')::timestamp, (p->>'peso')::numeric, 0,
     trim(session_user::text), (p->>'id_linha_producao')::numeric, 'Q', (p->>'tipo_peca')::numeric, NULL,
     (p->>'id_registro_abate')::numeric, (p->>'banda')::numeric, 'E', NULL, p->>'nome_terminal',
     (p->>'id_tabela_pcp')::numeric);
  IF v_forma IS DISTINCT FROM 'S' THEN
    INSERT INTO KORVA_PCP.LOTE_ENTRADA
      (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, PESO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO,
       DATA_VALIDADE, QUANTIDADE, TIPO_EMBALAGEM, TARA_TOTAL, REIMPRESSAO, PRODUCAO, REPROCESSAMENTO, TARA_EMBALAGEM,
       TARA_CAIXA, ID_IDIOMA, DATA_IMPRESSA, CODIGO_SIF, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, QUARTEIO,
       ID_LOTE_ANTERIOR, DATA_ABATE, ID_ITEM_RECEPCAO_PRODUTO, ID_TABELA_PCP, CORTE_MENOR, QUARTEIO_SEM_CORTE_MENOR,
       ID_GANCHEIRA, QUANTIDADE_GANCHEIRA, NOME_TERMINAL, ID_PARAMETRO_LOTE, ID_LINHA_PRODUCAO, ID_ITEM_TABELA_PCP)
    VALUES
      (v_caixa, p->>'numero_caixa', date_trunc('day', (p->>'data_movimentacao')::timestamp), v_produto,
       (p->>'peso')::numeric, p->>'tipo_movimento', p->>'especie_movimento',
       date_trunc('day', v_abate + make_interval(days => v_dias)), 1, '1', 0, 0, 1, 0, 0, 0,
       (p->>'id_idioma')::numeric, v_abate, '', (p->>'codigo_almoxarifado')::numeric,
       (p->>'id_endereco_almoxarifado')::numeric, 1, NULL, v_abate, NULL, (p->>'id_tabela_pcp')::numeric, 0, 1,
       NULL, NULL, p->>'nome_terminal', NULL, (p->>'id_linha_producao')::numeric, NULL);
    UPDATE KORVA_PCP.QUARTEIO SET ID_LOTE_ENTRADA = v_caixa WHERE ID_QUARTEIO = v_quarteio;
    RETURN v_caixa;
  END IF;
  RETURN NULL;
END
$$;
