-- Demo plant, customer labels: load 7001's two customers want their own label on every box.
-- Customer 101 (order 800101) has a template layout (18001) that prints as many labels as the
-- dialog asks for, each with its number; customer 104 (order 800102) a field layout (18002)
-- written straight to the printer port, which asks the dialog for the box number. The company
-- lets the operator choose ("Imprime Etq. Cliente" offered, checked).

INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA)
VALUES (18001, 'ETIQUETA CLIENTE - MODELO', 1, 1,
        'SELECT CAST(:NOME_FANTASIA AS text) AS nome, CAST(:NUMERO_CAIXA AS text) AS numero_caixa, '
        || 'n AS sequencia, CAST(:QUANTIDADE_ETIQUETA AS text) AS total '
        || 'FROM generate_series(1, CAST(:QUANTIDADE_ETIQUETA AS integer)) n',
        '^XA^CI28^PW812^LL406^FO20,20^A0N,40,40^FD<<NOME>>^FS^FO20,80^A0N,30,30^FDCAIXA <<NUMERO_CAIXA>>^FS'
        || '^FO20,130^A0N,30,30^FDETIQUETA <<SEQUENCIA>> DE <<TOTAL>>^FS^XZ');
INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL)
VALUES (18002, 'ETIQUETA CLIENTE - CAMPOS', 1, 0,
        'SELECT c.NOME_FANTAZIA AS "NOME", CAST(:NUMERO_CAIXA AS text) AS "CAIXA", '
        || 'CAST(:DATA_PRODUCAO AS timestamp) AS "DATA" FROM KORVA_FIN.CLIENTE c '
        || 'WHERE c.CODIGO_CLIENTE = CAST(:CODIGO_CLIENTE AS numeric)');
WITH registros AS (
  INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM) VALUES (18002, 1), (18002, 2), (18002, 3)
  RETURNING ID_LAYOUT_EXP_REGISTRO, ORDEM
)
INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, FORMATO, TAMANHO)
SELECT r.ID_LAYOUT_EXP_REGISTRO, c.ordem, c.tipo, c.conteudo, c.formato, c.tamanho
  FROM registros r
  JOIN (VALUES (1, 1, 'C', '^XA^CI27^FO20,20^A0N,40,40^FD', NULL, 29),
               (1, 2, 'V', 'NOME', NULL, 30),
               (1, 3, 'C', '^FS', NULL, 3),
               (2, 1, 'C', '^FO20,80^A0N,30,30^FDCAIXA ', NULL, 27),
               (2, 2, 'V', 'CAIXA', NULL, 11),
               (2, 3, 'C', '^FS', NULL, 3),
               (3, 1, 'C', '^FO20,130^A0N,30,30^FD', NULL, 22),
               (3, 2, 'V', 'DATA', 'DD/MM/YYYY', 10),
               (3, 3, 'C', '^FS^XZ', NULL, 6))
       AS c (registro, ordem, tipo, conteudo, formato, tamanho) ON c.registro = r.ORDEM;
SELECT setval('KORVA_VEN.SQ_LAYOUT_EXP', (SELECT CAST(max(ID_LAYOUT_EXP) AS bigint) FROM KORVA_VEN.LAYOUT_EXP));

UPDATE KORVA_FIN.CLIENTE SET LAYOUT_ETQ_CLIENTE_EXPEDICAO = 18001 WHERE CODIGO_CLIENTE = 101;
UPDATE KORVA_FIN.CLIENTE SET LAYOUT_ETQ_CLIENTE_EXPEDICAO = 18002 WHERE CODIGO_CLIENTE = 104;
