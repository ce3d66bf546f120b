-- Demo plant, pallet reads: a pallet of 60 picanha boxes to read into one load, pallets that trip
-- each check of a pallet read, and company 2 reading pallets whole.
--
-- The pallets hold palletised picanha (product 1501, line 15 without first in, first out).
-- Load 7150 (company 1, order 815001: picanha 1,500 kg, contrafilé 100 kg):
--   P915001  60 picanha boxes (15000001 to 15000060, 20.0 to 20.59 kg): read box by box, each
--            box committed by itself, one refresh of the screen at the end
--   P915002  3 boxes, 15000102 blocked by QUALIDADE for ANÁLISE DE TEMPERATURA: refused with
--            the blocking sector and reason
--   P915003  3 boxes, 15000203 blocked without history: "... Bloqueio Produção dentro deste Pallet!"
--   P915004  3 boxes, 15000301 of inspection service 7777, which customer 101 may not receive
--   P915005  2 picanha boxes and 15000503 of CARNE MOÍDA MISTURA (moved without labels): refused
--            with the product list
--   P915006  empty: "Pallet Vazio !"
--   P915099  no such pallet: "Pallet inválido !" (as "PABC")
--   P915007  3 boxes, 15000702 read an hour ago into order 815002 of the same load: the other
--            two are read, that one refused as already shipped
-- (order 815002: picanha 20 kg, the box above)
--
-- Load 7151 (company 2, which reads pallets whole, order 815101: picanha 300 kg):
--   P915101  10 picanha boxes: read whole, in one transaction
--   P915102  3 boxes, 15010202 cancelled: nothing of the pallet is read, and the message names the box

UPDATE KORVA_VEN.PARAMETROS SET LEITURA_PALLET_INTEGRAL = 1 WHERE CODIGO_EMPRESA = 2;

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, SITUACAO_ROMANEIO, LOCAL_EXPEDICAO,
                                LIBERADO_EXPEDICAO, PLACA_VEICULO, UF_PLACA, MARCA_VEICULO, CODIGO_VEICULO,
                                SEQUENCIAL_TRANSPORTADORA, CODIGO_MOTORISTA, SEQUENCIAL_REGIAO_VENDA, CODIGO_MODALIDADE_FRETE,
                                TIPO_TRANSPORTE, DATA_SAIDA, OBSERVACOES)
VALUES
  (7150, 1, localtimestamp::date + time '06:00', 'A', 'L', 1, 'PAL 1E50', 'SP', 'MARCA CARRETA', 2, 1, 3, 1, 0, 'RODOVIÁRIO',
   localtimestamp::date + time '15:00', 'CARGA PALETIZADA'),
  (7151, 2, localtimestamp::date + time '06:00', 'A', 'L', 1, 'PAL 1E51', 'MT', 'MARCA TRUCK', 4, 2, 5, 3, 0, 'RODOVIÁRIO',
   localtimestamp::date + time '16:00', 'PALLETS INTEIROS');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, DATA_PEDIDO, DATA_ENTREGA,
                              SITUACAO, EXPEDIDO, FECHADO, REENTREGA, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO, OBSERVACAO,
                              SITUACAO_SEFAZ_EXPEDICAO, VALOR_TOTAL)
VALUES
  (815001, 815001, 1, 7150, 1, 101, 11, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1, NULL, 'H', 110000.00),
  (815002, 815002, 1, 7150, 1, 103, 11, localtimestamp::date - 2, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 2, NULL, 'H', 1400.00),
  (815101, 815101, 2, 7151, 1, 105, 12, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1, NULL, 'H', 21750.00);

-- Palletised picanha on a line of its own without first in, first out (pallets leave whole, not
-- by the age of each box), and a product of that line moved at production without labels, in the
-- order so that only its lack of labels stops its pallet.
INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA, ORIGEM, LOCAL_EMBARQUE,
                             VALIDA_PRODUCAO_EXPEDICAO, VALIDA_PALLETIZACAO_EXPEDICAO, HABILITA_PEPS)
VALUES (15, 'BOVINOS PALETIZADOS', NULL, 'D', 1, 1, 0, 0);
CREATE TEMP TABLE produto_pallet AS SELECT * FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 1001;
UPDATE produto_pallet SET SEQUENCIAL_PRODUTO = 1501, CODIGO_PRODUTO = 1501, SEQUENCIAL_LINHA = 15, CODIGO_BARRA = NULL,
                          DESCRICAO = 'PICANHA BOVINA RESFRIADA PALETIZADA CX 20KG';
INSERT INTO KORVA_VEN.PRODUTO SELECT * FROM produto_pallet;
UPDATE produto_pallet SET SEQUENCIAL_PRODUTO = 1599, CODIGO_PRODUTO = 1599, MOVIMENTACAO_PRODUCAO = 'A', FORMA_MOVIMENTACAO = 'S',
                          DESCRICAO = 'CARNE MOÍDA MISTURA (SEM ETIQUETA)';
INSERT INTO KORVA_VEN.PRODUTO SELECT * FROM produto_pallet;
DROP TABLE produto_pallet;

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE)
SELECT i.item, i.pedido, p.SEQUENCIAL_PRODUTO, i.qtde, i.qtde, i.qtde, i.valor, 'L'
  FROM (VALUES (8150011, 815001, 1501, 1500.000, 69.90), (8150012, 815001, 1002, 100.000, 54.90),
               (8150013, 815001, 1599,   50.000, 19.90), (8150021, 815002, 1501, 20.000, 69.90),
               (8151011, 815101, 1501,  300.000, 72.50))
       AS i (item, pedido, produto, qtde, valor)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = i.produto;

-- Boxes: number, product code, warehouse, days since production, net weight.
INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
                                    DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL,
                                    TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE, NUMERO_LOTE, TIPO_MOVIMENTO,
                                    ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, USUARIO_CRIACAO,
                                    ID_PALLET, DATA_MONTAGEM_PALLET)
SELECT c.caixa, p.SEQUENCIAL_PRODUTO, c.almox, e.CODIGO_FABRICA,
       localtimestamp::date - c.dias + time '09:00',
       localtimestamp::date - c.dias + time '09:00',
       localtimestamp::date - c.dias + p.DIAS_VALIDADE,
       localtimestamp::date - c.dias + time '09:05',
       c.peso, coalesce(p.EMBALAGEM_INDIVIDUAL, 0) * coalesce(p.QUANTIDADE_EMBALAGEM, 1) + coalesce(p.EMBALAGEM_COLETIVA, 0),
       coalesce(p.EMBALAGEM_INDIVIDUAL, 0) * coalesce(p.QUANTIDADE_EMBALAGEM, 1), coalesce(p.EMBALAGEM_COLETIVA, 0),
       1, to_char(localtimestamp::date - c.dias, 'YYMMDD') || '-' || e.CODIGO_FABRICA,
       'PRD', 'PRD', 1, e.SIF, 'E', 'supervisor', c.pallet, localtimestamp - interval '1 day'
  FROM (SELECT lpad((15000000 + n)::text, 8, '0'), 1501, 10, 4, 20.000 + (n - 1) / 100.0, 915001 FROM generate_series(1, 60) n
        UNION ALL VALUES
          ('15000101', 1501, 10, 4, 20.110, 915002), ('15000102', 1501, 10, 4, 20.220, 915002),
          ('15000103', 1501, 10, 4, 20.330, 915002),
          ('15000201', 1501, 10, 4, 20.110, 915003), ('15000202', 1501, 10, 4, 20.220, 915003),
          ('15000203', 1501, 10, 4, 20.330, 915003),
          ('15000301', 1501, 10, 4, 20.110, 915004), ('15000302', 1501, 10, 4, 20.220, 915004),
          ('15000303', 1501, 10, 4, 20.330, 915004),
          ('15000501', 1501, 10, 4, 20.110, 915005), ('15000502', 1501, 10, 4, 20.220, 915005),
          ('15000503', 1599, 10, 4, 20.330, 915005),
          ('15000701', 1501, 10, 4, 20.110, 915007), ('15000702', 1501, 10, 4, 20.220, 915007),
          ('15000703', 1501, 10, 4, 20.330, 915007),
          ('15010101', 1501, 20, 4, 20.010, 915101), ('15010102', 1501, 20, 4, 20.020, 915101),
          ('15010103', 1501, 20, 4, 20.030, 915101), ('15010104', 1501, 20, 4, 20.040, 915101),
          ('15010105', 1501, 20, 4, 20.050, 915101), ('15010106', 1501, 20, 4, 20.060, 915101),
          ('15010107', 1501, 20, 4, 20.070, 915101), ('15010108', 1501, 20, 4, 20.080, 915101),
          ('15010109', 1501, 20, 4, 20.090, 915101), ('15010110', 1501, 20, 4, 20.100, 915101),
          ('15010201', 1501, 20, 4, 20.110, 915102), ('15010202', 1501, 20, 4, 20.220, 915102),
          ('15010203', 1501, 20, 4, 20.330, 915102))
       AS c (caixa, produto, almox, dias, peso, pallet)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = c.produto
  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.almox
  JOIN KORVA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = a.CODIGO_EMPRESA
 ORDER BY c.caixa;

INSERT INTO KORVA_PCP.PALLET (ID_PALLET, TIPO, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, DATA_MONTAGEM, DESMONTAR_AUTOMATICO)
SELECT x.id, x.tipo, p.SEQUENCIAL_PRODUTO, x.empresa, localtimestamp - interval '1 day', 0
  FROM (VALUES (915001, 'N', 1), (915002, 'N', 1), (915003, 'N', 1), (915004, 'N', 1), (915005, 'M', 1),
               (915006, 'N', 1), (915007, 'N', 1), (915101, 'N', 2), (915102, 'N', 2)) AS x (id, tipo, empresa)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = 1501;
-- the boxes were put on their pallets a day ago
INSERT INTO KORVA_PCP.PALLET_MOVIMENTACAO (ID_PALLET, ID_LOTE_ENTRADA, OPERACAO, DATA_MOVIMENTACAO, USUARIO)
SELECT ID_PALLET, ID_LOTE_ENTRADA, 1, localtimestamp - interval '1 day', 'supervisor'
  FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_PALLET BETWEEN 915001 AND 915102 ORDER BY ID_LOTE_ENTRADA;

-- P915002: blocked by quality control, with its history; P915003: blocked without history
UPDATE KORVA_PCP.LOTE_ENTRADA SET BLOQUEADO = 1 WHERE NUMERO_CAIXA IN ('15000102', '15000203');
INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, USUARIO,
                                                  MENSAGEM_ERRO, ID_SETOR_BLOQUEIO, ID_MOTIVO_BLOQUEIO)
SELECT ID_LOTE_ENTRADA, 1, 1, localtimestamp - interval '2 hours', 'qualidade', 'Retida pela Qualidade', 1, 1
  FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '15000102';

-- P915102 (company 2): a cancelled box
UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE NUMERO_CAIXA = '15010202';

-- P915004: inspection service 7777, which customer 101 may not receive
UPDATE KORVA_PCP.LOTE_ENTRADA SET CODIGO_SIF = '7777' WHERE NUMERO_CAIXA = '15000301';
INSERT INTO KORVA_VEN.RESTRICAO_SIF (ID_RESTRICAO_SIF, CODIGO_SIF, CODIGO_CLIENTE, SEQUENCIAL_PRODUTO,
                                     SEQUENCIAL_CATEGORIA_PEDIDO, ATIVO)
VALUES (1501, '7777', 101, NULL, NULL, 1);

-- P915007: one box was read an hour ago into the load's other order (815002)
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, PESO, TARA, DATA_PRODUCAO,
                                        DATA_MOVIMENTACAO, NOME_TERMINAL)
SELECT 8150021, NUMERO_CAIXA, NUMERO_CAIXA, PESO, TARA_TOTAL, DATA_PRODUCAO, localtimestamp - interval '1 hour', 'DOCA-02'
  FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '15000702';
