-- The shipping webhook: the load's freight value it posts, and the posts whose outcome the
-- service and the database may not agree on.

ALTER TABLE KORVA_VEN.ROMANEIO ADD COLUMN IF NOT EXISTS VALOR_FRETE numeric(15,2);

-- New columns go at the end of the view: CREATE OR REPLACE keeps the existing ones in place.
CREATE OR REPLACE VIEW KORVA_VEN.V_ROMANEIO AS
  SELECT r.SEQUENCIAL_ROMANEIO, r.CODIGO_EMPRESA, r.DATA, r.SITUACAO_ROMANEIO, r.LOCAL_EXPEDICAO,
         r.LIBERADO_EXPEDICAO AS EXPEDIDO,
         r.NUMERO_LACRE, r.ID_PESAGEM, r.SEQUENCIAL_ROMANEIO_MESTRE,
         r.PLACA_VEICULO, r.UF_PLACA, r.MARCA_VEICULO, r.CODIGO_VEICULO, r.PLACA_CARRETA, r.PLACA_CARRETA2,
         r.SEQUENCIAL_TRANSPORTADORA, r.CODIGO_MOTORISTA, r.CODIGO_ENTREGADOR, r.CODIGO_ENTREGADOR2,
         r.CODIGO_MODALIDADE_FRETE, r.FRETE, r.TIPO_TRANSPORTE, r.CARREGAMENTO,
         r.SEQUENCIAL_REGIAO_VENDA, r.ID_SETOR_ENTREGA, r.ID_CTE_PEDIDO,
         r.NUMERO_CERTIFICADO, r.QUANTIDADE_GANCHO, r.QUANTIDADE_GANCHEIRA, r.QUANTIDADE_PALLET,
         r.DATA_SAIDA, r.DATA_REMESSA, r.OBSERVACOES,
         r.EXPORTACAO, r.EMBARCACAO, r.NUMERO_CONTAINER, r.NUMERO_LACRE_AGENCIA, r.LACRE_NAVIO, r.LACRE_INSPECAO,
         r.SELO_FISCAL_NUMERO, r.SELO_FISCAL_DIGITO, r.SELO_FISCAL_SERIE,
         rv.NOME          AS REGIAO_NOME,
         t.RAZAO_SOCIAL   AS RAZAO_SOCIAL_TRANSPORTADORA,
         fm.NOME          AS MOTORISTA_NOME,
         fe1.NOME         AS ENTREGADOR_NOME,
         fe2.NOME         AS ENTREGADOR_NOME2,
         substr(eq.DESCRICAO, 1, 30) AS VEICULO_DESCRICAO,
         r.VALOR_FRETE
    FROM KORVA_VEN.ROMANEIO r
    LEFT JOIN KORVA_FIN.REGIAO_VENDA rv ON rv.SEQUENCIAL_REGIAO_VENDA = r.SEQUENCIAL_REGIAO_VENDA
    LEFT JOIN KORVA_VEN.TRANSPORTADORA t ON t.SEQUENCIAL_TRANSPORTADORA = r.SEQUENCIAL_TRANSPORTADORA
    LEFT JOIN KORVA_RH.FUNCIONARIO fm ON fm.CODIGO_FUNCIONARIO = r.CODIGO_MOTORISTA
    LEFT JOIN KORVA_RH.FUNCIONARIO fe1 ON fe1.CODIGO_FUNCIONARIO = r.CODIGO_ENTREGADOR
    LEFT JOIN KORVA_RH.FUNCIONARIO fe2 ON fe2.CODIGO_FUNCIONARIO = r.CODIGO_ENTREGADOR2
    LEFT JOIN KORVA_FRO.EQUIPAMENTO eq ON eq.CODIGO_EQUIPAMENTO = r.CODIGO_VEICULO;

-- A post to an outside service that the caller's commit must agree with. Recorded on a second
-- connection before the request goes (SITUACAO 'E' sent, 'A' accepted) and deleted in the
-- caller's transaction: a row that outlives its owner (whose session holds an advisory lock on
-- the row's id while it works) means the service may hold what the database does not.
-- 'C': the compensation (the stored document with its operation flipped, under its own key)
-- the library's sender delivers with retries; deleted once accepted.
CREATE SEQUENCE KORVA_MAT.SQ_INTEGRACAO_PENDENTE;
CREATE TABLE KORVA_MAT.INTEGRACAO_PENDENTE (
  ID_INTEGRACAO_PENDENTE numeric(18) NOT NULL DEFAULT nextval('KORVA_MAT.SQ_INTEGRACAO_PENDENTE'),
  NOME_API               varchar(100) NOT NULL,
  NOME_RECURSO           varchar(100) NOT NULL,
  ID_INTEGRACAO          numeric(18) NOT NULL,        -- the document's key (the load number)
  OPERACAO               char(1) NOT NULL,            -- the document's operation, 'I' or 'D'
  CHAVE_IDEMPOTENCIA     varchar(80) NOT NULL,
  DOCUMENTO              text NOT NULL,
  SITUACAO               char(1) NOT NULL DEFAULT 'E',
  TENTATIVAS             integer NOT NULL DEFAULT 0,
  ULTIMO_ERRO            varchar(4000),
  DATA_REGISTRO          timestamp NOT NULL DEFAULT localtimestamp,
  PROXIMA_TENTATIVA      timestamp NOT NULL DEFAULT localtimestamp,
  USUARIO                varchar(128) NOT NULL DEFAULT SESSION_USER,
  CONSTRAINT INTEGRACAO_PENDENTE_PK PRIMARY KEY (ID_INTEGRACAO_PENDENTE),
  CONSTRAINT INTEGRACAO_PENDENTE_CHAVE_UK UNIQUE (CHAVE_IDEMPOTENCIA),
  CONSTRAINT INTEGRACAO_PENDENTE_SITUACAO_CK CHECK (SITUACAO IN ('E', 'A', 'C')),
  CONSTRAINT INTEGRACAO_PENDENTE_OPERACAO_CK CHECK (OPERACAO IN ('I', 'D'))
);
CREATE INDEX INTEGRACAO_PENDENTE_DOC_IX ON KORVA_MAT.INTEGRACAO_PENDENTE (NOME_API, ID_INTEGRACAO, OPERACAO);

-- The log's situations are longer than the column was ("Conexão Recusada (Servidor não está online)").
ALTER TABLE KORVA_MAT.INTEGRACAO_LOG ALTER COLUMN SITUACAO TYPE varchar(100);
