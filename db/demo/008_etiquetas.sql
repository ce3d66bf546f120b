-- Demo plant, labels: the box label of every demo product (layout 1, on all materials), a
-- hook-rack label (layout 2, the production parameters' LAYOUT_GANCHEIRA) and a template label
-- in three printer resolutions (layout 3). The dock's printer port is LPT1, which the demo's
-- port map points at the printer simulator (socket://127.0.0.1:9101); its resolution is 1
-- (203 dpi). The plant code printed after the box number comes from the production line.
--
-- Box labels are ZPL written field by field: each record is one line of the print file, the
-- lines reach the printer joined into one, so a label is one ^XA ... ^XZ job. The file is in
-- Windows-1252, which ^CI27 tells the printer.

UPDATE KORVA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = 1, PORTA_IMPRESSORA_1 = 'LPT1';
-- The dock prints a weighed box's label: "Imprimir Etiqueta" offered and checked (the operator may
-- switch it off for a weighing).
UPDATE KORVA_VEN.PARAMETROS SET IMPRIME_ETQ_CLIENTE_EXPEDICAO = 'U' WHERE CODIGO_EMPRESA = 1;
UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = 101 WHERE CODIGO_EMPRESA = 1;
UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = 202 WHERE CODIGO_EMPRESA = 2;

UPDATE KORVA_VEN.LAYOUT_EXP SET DESCRICAO = 'ETIQUETA DE CAIXA PADRÃO' WHERE ID_LAYOUT_EXP = 1;
INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, PREFIXO, EXTENSAO, TIPO)
VALUES (2, 'ETIQUETA DE GANCHEIRA', 1, 0,
        'SELECT ''G'' || CAST(CAST(:ID_GANCHEIRA AS bigint) AS text) AS "CODIGO", '
        || 'CAST(localtimestamp AS timestamp) AS "DATA"', 'GAN', 'TXT', 'G');
INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL,
                                  LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI)
VALUES (3, 'ETIQUETA DO CLIENTE (MODELO)', 1, 1,
        'SELECT p.DESCRICAO_ETIQUETA AS descricao, CAST(:NUMERO_CAIXA AS text) AS numero_caixa, '
        || 'c.RAZAO_SOCIAL AS cliente FROM KORVA_VEN.PRODUTO p, KORVA_FIN.CLIENTE c '
        || 'WHERE p.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric) AND c.CODIGO_CLIENTE = CAST(:CLIENTE AS numeric)',
        '^XA^CI28^PW812^LL406^FO20,20^A0N,36,36^FD<<CLIENTE>>^FS^FO20,70^A0N,30,30^FD<<DESCRICAO>>^FS'
        || '^FO20,120^BY2^BCN,80,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ',
        '^XA^CI28^PW1218^LL609^FO30,30^A0N,54,54^FD<<CLIENTE>>^FS^FO30,105^A0N,45,45^FD<<DESCRICAO>>^FS'
        || '^FO30,180^BY3^BCN,120,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ',
        '^XA^CI28^PW2436^LL1218^FO60,60^A0N,108,108^FD<<CLIENTE>>^FS^FO60,210^A0N,90,90^FD<<DESCRICAO>>^FS'
        || '^FO60,360^BY6^BCN,240,Y,N,N^FD<<NUMERO_CAIXA>>^FS^XZ');
SELECT setval('KORVA_VEN.SQ_LAYOUT_EXP', (SELECT CAST(max(ID_LAYOUT_EXP) AS bigint) FROM KORVA_VEN.LAYOUT_EXP));
UPDATE KORVA_PCP.PARAMETROS SET LAYOUT_GANCHEIRA = 2;

-- The fields: (layout, record, field, type, content, format, width); a constant is as wide as
-- its text. The hook racks of the demo have three-digit numbers (G501).
WITH campos (layout, registro, ordem, tipo, conteudo, formato, tamanho) AS (VALUES
  (1, 1, 1, 'C', '^XA^CI27^PW812^LL609',                  NULL, CAST(NULL AS integer)),
  (1, 2, 1, 'C', '^FO30,25^A0N,40,40^FD',                 NULL, NULL),
  (1, 2, 2, 'V', 'DESCRICAO',                             NULL, 40),
  (1, 2, 3, 'C', '^FS',                                   NULL, NULL),
  (1, 3, 1, 'C', '^FO30,80^A0N,34,34^FDPESO LIQ.: ',      NULL, NULL),
  (1, 3, 2, 'V', 'PESO',                                  '9G990D000', 9),
  (1, 3, 3, 'C', ' KG   PEÇAS: ',                         NULL, NULL),
  (1, 3, 4, 'V', 'QUANTIDADE',                            '990', 3),
  (1, 3, 5, 'C', '^FS',                                   NULL, NULL),
  (1, 4, 1, 'C', '^FO30,125^A0N,30,30^FDPRODUÇÃO: ',      NULL, NULL),
  (1, 4, 2, 'V', 'DATA_PRODUCAO',                         'DD/MM/YYYY', 10),
  (1, 4, 3, 'C', '  VALIDADE: ',                          NULL, NULL),
  (1, 4, 4, 'V', 'DATA_VALIDADE',                         'DD/MM/YYYY', 10),
  (1, 4, 5, 'C', '^FS',                                   NULL, NULL),
  (1, 5, 1, 'C', '^FO30,165^A0N,30,30^FDCAIXA: ',         NULL, NULL),
  (1, 5, 2, 'V', 'NUMERO_CAIXA',                          NULL, 11),
  (1, 5, 3, 'C', '  SIF ',                                NULL, NULL),
  (1, 5, 4, 'V', 'SIF',                                   NULL, 6),
  (1, 5, 5, 'C', '^FS',                                   NULL, NULL),
  (1, 6, 1, 'C', '^FO30,215^BY2^BCN,110,Y,N,N^FD',        NULL, NULL),
  (1, 6, 2, 'V', 'CODIGO_BARRA',                          NULL, 40),
  (1, 6, 3, 'C', '^FS',                                   NULL, NULL),
  (1, 7, 1, 'C', '^FO30,380^A0N,24,24^FD',                NULL, NULL),
  (1, 7, 2, 'V', 'RAZAO_SOCIAL_EMPRESA',                  NULL, 50),
  (1, 7, 3, 'C', '^FS^XZ',                                NULL, NULL),
  (2, 1, 1, 'C', '^XA^CI27^FO30,30^A0N,50,50^FDGANCHEIRA ', NULL, NULL),
  (2, 1, 2, 'V', 'CODIGO',                                NULL, 4),
  (2, 1, 3, 'C', '^FS^FO30,100^A0N,30,30^FD',             NULL, NULL),
  (2, 1, 4, 'V', 'DATA',                                  'DD/MM/YYYY HH24:MI', 16),
  (2, 1, 5, 'C', '^FS^FO30,150^BY2^BCN,100,Y,N,N^FD',     NULL, NULL),
  (2, 1, 6, 'V', 'CODIGO',                                NULL, 4),
  (2, 1, 7, 'C', '^FS^XZ',                                NULL, NULL)
), registros AS (
  INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM)
  SELECT DISTINCT layout, registro FROM campos
  RETURNING ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM
)
INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, FORMATO, TAMANHO, NOME)
SELECT r.ID_LAYOUT_EXP_REGISTRO, c.ordem, c.tipo, c.conteudo, c.formato, coalesce(c.tamanho, length(c.conteudo)),
       CASE WHEN c.tipo = 'V' THEN c.conteudo END
  FROM campos c JOIN registros r ON r.ID_LAYOUT_EXP = c.layout AND r.ORDEM = c.registro;
