-- Field layouts of labels: the records (output lines) of a layout and the fixed-width fields of
-- each record. The label generator builds one select item per field over the label's data
-- query and writes one line per record into the print file.
CREATE SEQUENCE KORVA_VEN.SQ_LAYOUT_EXP_REGISTRO;
CREATE TABLE KORVA_VEN.LAYOUT_EXP_REGISTRO (
  ID_LAYOUT_EXP_REGISTRO numeric(18) NOT NULL DEFAULT nextval('KORVA_VEN.SQ_LAYOUT_EXP_REGISTRO'),
  ID_LAYOUT_EXP          numeric(18) NOT NULL REFERENCES KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP) ON DELETE CASCADE,
  ORDEM                  integer NOT NULL,
  CONSTRAINT LAYOUT_EXP_REGISTRO_PK PRIMARY KEY (ID_LAYOUT_EXP_REGISTRO)
);
CREATE INDEX LAYOUT_EXP_REGISTRO_LAYOUT_IX ON KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM);

-- TIPO 'V' takes the value of the data query's column named in CONTEUDO (exact name); any other
-- TIPO prints CONTEUDO itself. FORMATO is the number or date format model of a 'V' field.
CREATE SEQUENCE KORVA_VEN.SQ_LAYOUT_EXP_CAMPO;
CREATE TABLE KORVA_VEN.LAYOUT_EXP_CAMPO (
  ID_LAYOUT_EXP_CAMPO    numeric(18) NOT NULL DEFAULT nextval('KORVA_VEN.SQ_LAYOUT_EXP_CAMPO'),
  ID_LAYOUT_EXP_REGISTRO numeric(18) NOT NULL
    REFERENCES KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO) ON DELETE CASCADE,
  ORDEM                  integer NOT NULL,
  TIPO                   char(1) NOT NULL DEFAULT 'C',
  CONTEUDO               varchar(4000),
  FORMATO                varchar(60),
  TAMANHO                integer,
  NOME                   varchar(60),
  CONSTRAINT LAYOUT_EXP_CAMPO_PK PRIMARY KEY (ID_LAYOUT_EXP_CAMPO)
);
CREATE INDEX LAYOUT_EXP_CAMPO_REGISTRO_IX ON KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM);

-- The plant code printed after the box number comes from the production line the operator works on.
ALTER TABLE KORVA_PCP.LINHA_PRODUCAO ADD COLUMN IF NOT EXISTS CODIGO_FABRICA numeric(10);

