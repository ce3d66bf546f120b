-- Workstation devices: scale models, the device parameters of each workstation (one row per
-- company and workstation name: default scale, barcode readers, pH reader, classification
-- device, label printers) and the scales of a workstation. A scale item overrides the
-- workstation's scale settings wherever its own column is not null.

CREATE TABLE KORVA_PCP.BALANCA (
  ID_BALANCA                 numeric(10) NOT NULL,
  NOME_MODELO_BALANCA        varchar(60) NOT NULL,
  ROTINA                     char(1) DEFAULT 'G',     -- G generic frame parser, F fixed routine
  FORMA_ENVIO_PESO           smallint,
  POSICAO_INICIO_SEQ_PESAGEM integer,
  TAMANHO_SEQ_PESAGEM        integer,
  CONSTRAINT BALANCA_PK PRIMARY KEY (ID_BALANCA)
);

-- ESTACAO is the workstation name in upper case. PARIDADE: NENHUM, PAR, ÍMPAR, MARCA or ESPAÇO;
-- CONTROLE_FLUXO: NENHUM, HARDWARE or SOFTWARE; INICIO_STRING / FIM_STRING are character codes.
CREATE SEQUENCE KORVA_PCP.SQ_PARAMETRO_BALANCA;
CREATE TABLE KORVA_PCP.PARAMETRO_BALANCA (
  ID_PARAMETRO_BALANCA           numeric(18) NOT NULL DEFAULT nextval('KORVA_PCP.SQ_PARAMETRO_BALANCA'),
  CODIGO_EMPRESA                 numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  ESTACAO                        varchar(60) NOT NULL,
  -- default scale
  BALANCA                        varchar(60),
  PORTA                          varchar(200),
  BITS_SEGUNDOS                  integer,
  BITS_DADOS                     smallint,
  BITS_PARADA                    numeric(3,1),
  PARIDADE                       varchar(10),
  CONTROLE_FLUXO                 varchar(10),
  INICIO_STRING                  integer,
  FIM_STRING                     integer,
  TAMANHO_STRING                 integer,
  POSICOES_PESO                  integer,
  POSICOES_ESTAB                 integer,
  NUMERO_DECIMAIS                integer,
  CASAS_DECIMAIS_ARREDONDA_PESO  integer,
  CARACTER_ESTAB                 varchar(5),
  CARACTER_ZERADA                varchar(5),
  MASCARA_STRING_PESO            varchar(30),
  QUANTIDADE_VERIFICACAO_PESO    integer,
  VARIACAO_VERIFICACAO_PESO      numeric(12,3),
  INTERVALO_PESO                 integer,
  SLEEP                          integer,
  ARMAZENA_BUFFER                smallint,
  UTILIZA_ESTABILIZACAO_BALANCA  smallint DEFAULT 1,
  UTILIZA_ESTABILIZACAO_BALANCAO smallint DEFAULT 1,
  TERMINAL_SEM_PORTA_SERIAL      smallint DEFAULT 0,
  TERMINAL_DIF                   smallint DEFAULT 0,
  TROCAR_PROD_BALANCA_ZERADA     smallint DEFAULT 0,
  UTILIZA_RFID                   smallint DEFAULT 0,
  -- label printers
  USA_SPOOL_IMPRESSAO_ETIQUETA   smallint DEFAULT 0,
  PORTA_IMPRESSORA_1             varchar(200),
  PORTA_IMPRESSORA_2             varchar(200),
  RESOLUCAO_IMPRESSORA_ZEBRA     integer,
  -- main barcode reader
  PORTA_LEITOR                   varchar(200),
  TIPO_LEITOR                    char(1),               -- S serial; other: keyboard reader
  STRING_INICIO_LEITOR           varchar(10),
  STRING_FIM_LEITOR              varchar(10),
  BITS_SEGUNDOS_LEITOR           integer,
  BITS_DADOS_LEITOR              smallint,
  BITS_PARADA_LEITOR             numeric(3,1),
  PARIDADE_LEITOR                varchar(10),
  CONTROLE_FLUXO_LEITOR          varchar(10),
  ENVIAR_FEEDBACK_LEITOR_SERIAL  smallint DEFAULT 0,
  -- second reader
  ATIVA_LEITOR_2                 smallint DEFAULT 0,
  PORTA_LEITOR_2                 varchar(200),
  TIPO_LEITOR_2                  char(1),
  STRING_INICIO_LEITOR_2         varchar(10),
  STRING_FIM_LEITOR_2            varchar(10),
  TAMANHO_STRING_LEITOR_2        integer,
  BITS_SEGUNDOS_LEITOR_2         integer,
  BITS_DADOS_LEITOR_2            smallint,
  BITS_PARADA_LEITOR_2           numeric(3,1),
  PARIDADE_LEITOR_2              varchar(10),
  CONTROLE_FLUXO_LEITOR_2        varchar(10),
  ENV_FEEDBACK_LEITOR_SERIAL_2   smallint DEFAULT 0,
  -- pH reader
  UTILIZA_LEITOR_PH              smallint DEFAULT 0,
  PORTA_LEITOR_PH                varchar(200),
  TIPO_LEITOR_PH                 char(1),
  STRING_INICIO_LEITOR_PH        varchar(10),
  STRING_FIM_LEITOR_PH           varchar(10),
  TAMANHO_STRING_LEITOR_PH       integer,
  TAMANHO_MEDICAO_PH             integer,
  POSICAO_INICIO_MEDICAO_PH      integer,
  NUMERO_DECIMAIS_MEDICAO_PH     integer,
  BITS_SEGUNDOS_LEITOR_PH        integer,
  BITS_DADOS_LEITOR_PH           smallint,
  BITS_PARADA_LEITOR_PH          numeric(3,1),
  PARIDADE_LEITOR_PH             varchar(10),
  CONTROLE_FLUXO_LEITOR_PH       varchar(10),
  -- carcass classification device
  EQUIP_CLAS_UTILIZA             smallint DEFAULT 0,
  EQUIP_CLAS_CONFIRMACAO_AUTO    smallint DEFAULT 0,
  EQUIP_CLAS_PORTA               varchar(200),
  EQUIP_CLAS_BITS_SEGUNDOS       integer,
  EQUIP_CLAS_BITS_DADOS          smallint,
  EQUIP_CLAS_BITS_PARADA         numeric(3,1),
  EQUIP_CLAS_PARIDADE            varchar(10),
  EQUIP_CLAS_CONTROLE_FLUXO      varchar(10),
  EQUIP_CLAS_CARC_INI_STR        varchar(10),
  EQUIP_CLAS_CARC_FIM_STR        varchar(10),
  EQUIP_CLAS_INICIO_TOUCINHO     smallint,
  EQUIP_CLAS_TAMANHO_TOUCINHO    smallint,
  EQUIP_CLAS_INICIO_LOMBO        smallint,
  EQUIP_CLAS_TAMANHO_LOMBO       smallint,
  EQUIP_CLAS_INICIO_PCM          smallint,
  EQUIP_CLAS_TAMANHO_PCM         smallint,
  CONSTRAINT PARAMETRO_BALANCA_PK PRIMARY KEY (ID_PARAMETRO_BALANCA),
  CONSTRAINT PARAMETRO_BALANCA_ESTACAO_UK UNIQUE (CODIGO_EMPRESA, ESTACAO),
  CONSTRAINT PARAMETRO_BALANCA_ESTACAO_CK CHECK (ESTACAO = upper(ESTACAO))
);

-- Scales of a workstation. PADRAO = 1 marks the default one (null counts as default where the
-- default is sought). COMUNICACAO 'S' serial, 'I' network (IP, IP_PORTA).
CREATE SEQUENCE KORVA_PCP.SQ_PARAMETRO_BALANCA_ITEM;
CREATE TABLE KORVA_PCP.PARAMETRO_BALANCA_ITEM (
  ID_PARAMETRO_BALANCA_ITEM     numeric(18) NOT NULL DEFAULT nextval('KORVA_PCP.SQ_PARAMETRO_BALANCA_ITEM'),
  ID_PARAMETRO_BALANCA          numeric(18) NOT NULL
    REFERENCES KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA) ON DELETE CASCADE,
  ID_BALANCA                    numeric(10) REFERENCES KORVA_PCP.BALANCA (ID_BALANCA),
  DESCRICAO_BALANCA             varchar(100),
  PADRAO                        smallint,
  COMUNICACAO                   char(1) DEFAULT 'S',
  IP                            varchar(100),
  IP_PORTA                      integer,
  DETECTAR_PORTA_SERIAL         smallint DEFAULT 0,
  TAMANHO_BUFFER                integer,
  COMANDO_LEITURA_BALANCA       smallint,
  PROTOCOLO_CAPTURA_PESO        smallint,
  FORMA_ENVIO_PESO              smallint,
  POSICAO_INICIO_SEQ_PESAGEM    integer,
  TAMANHO_SEQ_PESAGEM           integer,
  -- overrides of the workstation's scale settings (null: the workstation's value)
  PORTA                         varchar(200),
  BITS_SEGUNDOS                 integer,
  BITS_DADOS                    smallint,
  BITS_PARADA                   numeric(3,1),
  PARIDADE                      varchar(10),
  CONTROLE_FLUXO                varchar(10),
  INICIO_STRING                 integer,
  FIM_STRING                    integer,
  TAMANHO_STRING                integer,
  POSICOES_PESO                 integer,
  POSICOES_ESTAB                integer,
  NUMERO_DECIMAIS               integer,
  CASAS_DECIMAIS_ARREDONDA_PESO integer,
  CARACTER_ESTAB                varchar(5),
  CARACTER_ZERADA               varchar(5),
  MASCARA_STRING_PESO           varchar(30),
  QUANTIDADE_VERIFICACAO_PESO   integer,
  VARIACAO_VERIFICACAO_PESO     numeric(12,3),
  INTERVALO_PESO                integer,
  SLEEP                         integer,
  ARMAZENA_BUFFER               smallint,
  UTILIZA_ESTABILIZACAO_BALANCA smallint,
  CONSTRAINT PARAMETRO_BALANCA_ITEM_PK PRIMARY KEY (ID_PARAMETRO_BALANCA_ITEM)
);
CREATE INDEX PARAMETRO_BALANCA_ITEM_PAI_IX ON KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA);

-- Stores the serial port found by the automatic port detection on a scale item.
CREATE OR REPLACE FUNCTION KORVA_PCP.PKG_PARAMETRO_BALANCA_ITEM_SETAR_PORTA_SERIAL_BALANCA(
  p_id_parametro_balanca_item numeric, p_porta text) RETURNS void
LANGUAGE sql VOLATILE AS $$
  UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM
     SET PORTA = trim(p_porta)
   WHERE ID_PARAMETRO_BALANCA_ITEM = p_id_parametro_balanca_item
     AND nullif(trim(p_porta), '') IS NOT NULL;
$$;
