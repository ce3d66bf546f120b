-- A label of another plant's box (not in stock), read where its product is not on the order: the
-- dock offers the products that substitute the order item's. 27-character layout, the whole code
-- being the box number: EAN in 1-13, net weight in 14-19 (2 decimals), production date YYMMDD in
-- 20-25, then "01". E.g. 7899999020020 002200 <today YYMMDD> 01: a costela box of 22 kg.
INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO)
VALUES (10, 27, 'ETIQUETA DE OUTRA PLANTA (EAN, PESO, DATA)');
INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS,
                                                    COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS)
VALUES (101, 10, 'NUMERO_CAIXA', 1, 27),
       (102, 10, 'EAN13', 1, 13),
       (103, 10, 'PESO_LIQUIDO', 14, 6),
       (104, 10, 'DATA_PRODUCAO', 20, 6);
-- Costela also comes from the hooks, so a costela label that is not in stock is read.
UPDATE KORVA_VEN.PRODUTO SET PERMITE_TENDAL = 1 WHERE SEQUENCIAL_PRODUTO = 5;
