-- The raw scale frames behind each recorded weighing, kept in the weighing's own transaction: the
-- bytes as they came, when they came, what they were read as and from which scale; tied to the
-- box produced and to its link (a refused weighing leaves none).
CREATE SEQUENCE KORVA_PCP.SQ_PESAGEM_EXPEDICAO_QUADRO;
CREATE TABLE KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO (
  ID_PESAGEM_EXPEDICAO_QUADRO numeric(18) NOT NULL DEFAULT nextval('KORVA_PCP.SQ_PESAGEM_EXPEDICAO_QUADRO'),
  ID_LOTE_ENTRADA             numeric(18) REFERENCES KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA) ON DELETE CASCADE,
  ID_ITEM_PEDIDO_LOTE         numeric(18) REFERENCES KORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE) ON DELETE SET NULL,
  NUMERO_CAIXA                varchar(20) NOT NULL,
  ORDEM                       integer NOT NULL,            -- order of the frame in the weighing
  QUADRO                      bytea NOT NULL,              -- the frame's bytes as received
  DATA_RECEBIMENTO            timestamp NOT NULL,          -- the workstation's time of arrival
  PESO_LIDO                   numeric(13,4),               -- the weight read from it (null: unparsable)
  ESTAVEL                     smallint,                    -- read as stable
  ID_PARAMETRO_BALANCA_ITEM   numeric(18),
  DESCRICAO_BALANCA           varchar(100),
  NOME_TERMINAL               varchar(60),
  USUARIO_CRIACAO             varchar(128) NOT NULL DEFAULT session_user,
  DATA_CRIACAO                timestamp NOT NULL DEFAULT localtimestamp,
  CONSTRAINT PESAGEM_EXPEDICAO_QUADRO_PK PRIMARY KEY (ID_PESAGEM_EXPEDICAO_QUADRO)
);
CREATE INDEX PESAGEM_EXPEDICAO_QUADRO_CAIXA_IX ON KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO (ID_LOTE_ENTRADA);
CREATE INDEX PESAGEM_EXPEDICAO_QUADRO_LINK_IX ON KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO (ID_ITEM_PEDIDO_LOTE);
