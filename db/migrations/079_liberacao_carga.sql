-- Over-capacity load release: the host's e-mail notification queue, read by an outside mailer,
-- and its processes with their default senders.

-- Notification processes (what a notification is about) and the sender each uses by default.
CREATE TABLE KORVA.PROCESSO_NOTIFICACAO (
  ID_PROCESSO_NOTIFICACAO numeric(10) NOT NULL,
  DESCRICAO               varchar(100) NOT NULL,
  REMETENTE_DEFAULT       varchar(200),
  CONSTRAINT PROCESSO_NOTIFICACAO_PK PRIMARY KEY (ID_PROCESSO_NOTIFICACAO)
);

-- The processes this system queues for; the plant sets their senders.
INSERT INTO KORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO)
VALUES (5, 'DIVERGÊNCIA DE CARGA NA EXPEDIÇÃO');

-- The queue: TIPO 'E' e-mail; ENVIADO 0 waiting for the mailer, 1 sent. TABELA and CHAVE name
-- what the notification is about (CHAVE the load number for load divergences).
CREATE SEQUENCE KORVA.SQ_NOTIFICACAO;
CREATE TABLE KORVA.NOTIFICACAO (
  ID_NOTIFICACAO          numeric(18) NOT NULL DEFAULT nextval('KORVA.SQ_NOTIFICACAO'),
  ID_PROCESSO_NOTIFICACAO numeric(10) NOT NULL REFERENCES KORVA.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO),
  DATA_CRIACAO            timestamp NOT NULL DEFAULT date_trunc('day', localtimestamp),
  USUARIO_CRIACAO         varchar(128),
  TIPO                    char(1) NOT NULL DEFAULT 'E',
  REMETENTE               varchar(200),
  DESTINATARIO            varchar(1000),
  ASSUNTO                 varchar(200),
  MENSAGEM                text,
  ENVIADO                 smallint NOT NULL DEFAULT 0,
  TABELA                  varchar(60),
  CHAVE                   varchar(100),
  CODIGO_EMPRESA          numeric(10) REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  CONSTRAINT NOTIFICACAO_PK PRIMARY KEY (ID_NOTIFICACAO),
  CONSTRAINT NOTIFICACAO_TIPO_CK CHECK (TIPO IN ('E')),
  CONSTRAINT NOTIFICACAO_ENVIADO_CK CHECK (ENVIADO IN (0, 1))
);
-- what the mailer looks for
CREATE INDEX NOTIFICACAO_PENDENTE_IX ON KORVA.NOTIFICACAO (ID_NOTIFICACAO) WHERE ENVIADO = 0;

-- A release is written on a second session while a weighing's transaction is open on the dock's
-- own (it must stay whatever becomes of the weighing). Its key check on the load takes a key-share
-- lock, which the load summary's row lock must not block: an update that changes no key takes
-- FOR NO KEY UPDATE, as a plain UPDATE would. Docks still queue on the load's row as before.
CREATE OR REPLACE FUNCTION KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(p_romaneio numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT 1 FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = p_romaneio FOR NO KEY UPDATE;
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
