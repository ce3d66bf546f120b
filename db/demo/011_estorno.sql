-- Demo plant, taking boxes back off a load (company 1): load 7030 with boxes already read, for
-- the supervisor to reverse in reversal mode ("E&stornar" on the detail screen).
--
--   order 803001 (customer 101, open): item 8030011 picanha 1001, 100 kg
--     10003001  picanha read from stock: reversed, it goes back to stock and to its shelf place
--               A-01/1/4 (the read left it named there)
--     10003002  picanha read from shelf place A-01/1/5, which box 10003003 took since:
--               "A caixa deve ser Reprocessada antes de voltar ao estoque !", the box leaves the load
--   order 803002 (customer 102, invoiced after its box was read): item 8030021 contrafilé 1002
--     10003004  "Pedido Faturado. Impossível estornar !"
--   reasons:  the demo's reversal reasons (CAIXA LIDA NO PEDIDO ERRADO, CAIXA AVARIADA NO CARREGAMENTO, …)

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, SITUACAO_ROMANEIO, LOCAL_EXPEDICAO,
                                LIBERADO_EXPEDICAO, ID_PESAGEM, PLACA_VEICULO, UF_PLACA, MARCA_VEICULO, CODIGO_VEICULO,
                                SEQUENCIAL_TRANSPORTADORA, CODIGO_MOTORISTA, SEQUENCIAL_REGIAO_VENDA,
                                CODIGO_MODALIDADE_FRETE, TIPO_TRANSPORTE, DATA_SAIDA, OBSERVACOES)
VALUES (7030, 1, localtimestamp::date + time '07:00', 'A', 'L', 1, 501, 'ABC 1D23', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0,
        'RODOVIÁRIO', localtimestamp::date + time '17:00', 'ESTORNO DE CAIXAS');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, DATA_PEDIDO, DATA_ENTREGA,
                              SITUACAO, EXPEDIDO, FECHADO, REENTREGA, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO, OBSERVACAO,
                              SITUACAO_SEFAZ_EXPEDICAO, VALOR_TOTAL)
VALUES (803001, 803001, 1, 7030, 1, 101, 11, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1,
        'CAIXAS A ESTORNAR', 'H', 6990.00),
       (803002, 803002, 1, 7030, 1, 102, 12, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 2,
        'FATURADO', 'H', 1372.50);

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE)
VALUES (8030011, 803001, 1, 100.000, 100.000, 100.000, 69.90, 'L'),
       (8030021, 803002, 2, 25.000, 25.000, 25.000, 54.90, 'L');

INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
                                    DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL,
                                    TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE, NUMERO_LOTE, TIPO_MOVIMENTO,
                                    ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, USUARIO_CRIACAO)
SELECT c.caixa, p.SEQUENCIAL_PRODUTO, 10, e.CODIGO_FABRICA,
       localtimestamp::date - 3 + time '09:00', localtimestamp::date - 3 + time '09:00',
       localtimestamp::date - 3 + p.DIAS_VALIDADE, localtimestamp::date - 3 + time '09:05',
       c.peso, p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM + p.EMBALAGEM_COLETIVA,
       p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM, p.EMBALAGEM_COLETIVA, 1,
       to_char(localtimestamp::date - 3, 'YYMMDD') || '-' || e.CODIGO_FABRICA, 'PRD', 'PRD', 1, e.SIF, 'E', 'supervisor'
  FROM (VALUES ('10003001', 1001, 20.110), ('10003002', 1001, 19.980), ('10003003', 1001, 20.040),
               ('10003004', 1002, 25.020)) AS c (caixa, produto, peso)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = c.produto
  JOIN KORVA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = 1;

-- Shelf A-01 (made by the box-read demo), places 4 and 5: the two picanha boxes before the read.
INSERT INTO KORVA_PCP.ITEM_PRATELEIRA (ID_PRATELEIRA, NIVEL, POSICAO, ID_LOTE_ENTRADA, DATA_ENTRADA)
SELECT 1, '1', v.posicao, le.ID_LOTE_ENTRADA, le.DATA_ETIQUETA + interval '1 hour'
  FROM (VALUES ('4', '10003001'), ('5', '10003002')) AS v (posicao, caixa)
  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.NUMERO_CAIXA = v.caixa;

-- The reads, as the dock made them this morning: each link names the place its box left, marked moved.
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, PESO, TARA, DATA_PRODUCAO,
                                        SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, CODIGO_ALMOXARIFADO,
                                        IMPORTADO, NOME_TERMINAL, USUARIO_CRIACAO, ID_ITEM_PRATELEIRA)
SELECT v.item, le.NUMERO_CAIXA, le.NUMERO_CAIXA, le.PESO, le.TARA_TOTAL, le.DATA_IMPRESSA, le.SEQUENCIAL_PRODUTO,
       le.QUANTIDADE, localtimestamp::date + time '07:30' + v.n * interval '1 minute', 10, 0, upper(:'estacao'), :'db_user',
       ip.ID_ITEM_PRATELEIRA
  FROM (VALUES (8030011, '10003001', 1), (8030011, '10003002', 2), (8030021, '10003004', 3)) AS v (item, caixa, n)
  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.NUMERO_CAIXA = v.caixa
  LEFT JOIN KORVA_PCP.ITEM_PRATELEIRA ip ON ip.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA
 ORDER BY v.n;
UPDATE KORVA_PCP.ITEM_PRATELEIRA ip SET DATA_MOVIMENTACAO = localtimestamp::date + time '07:31', USUARIO_MOVIMENTACAO = :'db_user'
  FROM KORVA_VEN.ITEM_PEDIDO_LOTE l WHERE l.ID_ITEM_PRATELEIRA = ip.ID_ITEM_PRATELEIRA AND l.NUMERO_CAIXA IN ('10003001', '10003002');
-- place 5 taken by another box since
UPDATE KORVA_PCP.ITEM_PRATELEIRA SET ID_LOTE_ENTRADA = (SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '10003003'),
                                     DATA_ENTRADA = localtimestamp::date + time '08:00', DATA_MOVIMENTACAO = NULL,
                                     USUARIO_MOVIMENTACAO = NULL
 WHERE ID_PRATELEIRA = 1 AND POSICAO = '5';

-- order 803002 was invoiced after its box was read
UPDATE KORVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = 803002;

SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
