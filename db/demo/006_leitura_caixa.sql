-- Demo plant, box reads: boxes and records for the refusals of the box read that the boxes of
-- 001_demo.sql do not show, an open stoppage, a pallet that dismantles itself, a shelf, a hook
-- rack, a returned box, an export load with its container, sales order, laboratory analysis and
-- slaughter destination, and the reversal reasons. Everything belongs to company 1
-- (FRIGORÍFICO VALE DO CAPIVARI).
--
-- Boxes to read (8-digit numbers):
--
--   10001001  picanha, 28.500 kg: above the weight limit (21 kg × 130% = 27.30 kg), refused
--   10001002  picanha, 24.000 kg: above the maximum (23.10 kg), the weight-range options open
--   10001003  picanha, 15.500 kg: below the minimum (16.80 kg), refused
--   10001101  picanha in the outside party's warehouse 14 (ARMAZÉM DE TERCEIRO): refused on
--             orders whose category does not return processed goods
--   10001201  picanha returned by customer 101 (return note 1 of invoice 5001, still open):
--             refused until the return is concluded
--   10001202  picanha in the return warehouse 13 (DEVOLUÇÃO - QUALIDADE): refused
--   10001301  contrafilé of inspection service 9999, which customer 104 may not receive:
--             refused on order 800102 (load 7001), accepted elsewhere
--   10001401  alcatra on pallet 900001 (code P900001), which dismantles itself when one of its
--   10001402  boxes is shipped (order 800201, load 7002)
--   10001501  half carcass hanging on hook rack 501 (code G501): refused when read by itself
--   10001601  costela on shelf A-01, level 1, position 1 (older)
--   10001602  costela on the same shelf, position 2: refused while 10001601, with an earlier
--             expiry date, is still on the shelf (order 800202, load 7002)
--   10001701  contrafilé of production order 1, whose E. coli analysis is still in progress:
--             refused on the export order 801001 (load 7010, destination CHI)
--   10001702  contrafilé without quartering record: refused on order 801001 (the destination's
--             requirements need the carcass data)
--   10001703  contrafilé quartered from a carcass of procedence MERCADO INTERNO, which the
--             destination CHI does not accept: refused on order 801001
--   10001901  picanha stored at address C03-A, in a chamber not available for sale: refused
--   10001902  alcatra produced an hour ago; alcatra stays blocked 12 hours after production
--
-- Load 7001 has an open stoppage ("FALTA DE PALLETS"); the next box registered on it closes it.
-- Order 800301 (load 7003) is the order whose invoice 5001 came back: only boxes of the return's
-- physical reception (10001201) belong to it.

-- ---------------------------------------------------------------------------------------------
-- Boxes. Each row: box number, product code, warehouse, days since production, net weight.
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
                                    DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL,
                                    TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE, NUMERO_LOTE, TIPO_MOVIMENTO,
                                    ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, USUARIO_CRIACAO)
SELECT c.caixa, p.SEQUENCIAL_PRODUTO, c.almox, e.CODIGO_FABRICA,
       localtimestamp::date - c.dias + time '09:00',
       localtimestamp::date - c.dias + time '09:00',
       localtimestamp::date - c.dias + p.DIAS_VALIDADE,
       localtimestamp::date - c.dias + time '09:05',
       c.peso, p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM + p.EMBALAGEM_COLETIVA,
       p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM, p.EMBALAGEM_COLETIVA,
       CASE WHEN p.APURACAO_QUANTIDADE_EXPEDIDA = 1 THEN p.QUANTIDADE_EMBALAGEM ELSE 1 END,
       to_char(localtimestamp::date - c.dias, 'YYMMDD') || '-' || e.CODIGO_FABRICA,
       'PRD', 'PRD', 1, e.SIF, 'E', 'supervisor'
  FROM (VALUES
          ('10001001', 1001, 10,  8,  28.500), ('10001002', 1001, 10,  8,  24.000),
          ('10001003', 1001, 10,  8,  15.500),
          ('10001101', 1001, 14,  8,  20.080),
          ('10001201', 1001, 10,  8,  20.050), ('10001202', 1001, 13,  8,  19.940),
          ('10001301', 1002, 10,  4,  25.040),
          ('10001401', 1003, 10,  4,  20.110), ('10001402', 1003, 10,  4,  19.890),
          ('10001501', 4001, 12,  1, 120.000),
          ('10001601', 2002, 11, 33,  22.110), ('10001602', 2002, 11, 30,  21.960),
          ('10001701', 1002, 10,  4,  25.120), ('10001702', 1002, 10,  4,  24.930),
          ('10001703', 1002, 10,  4,  25.010),
          ('10001901', 1001, 10,  8,  20.070),
          ('10001902', 1003, 10,  0,  20.020))
       AS c (caixa, produto, almox, dias, peso)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = c.produto
  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.almox
  JOIN KORVA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = a.CODIGO_EMPRESA
 ORDER BY c.caixa;

-- produced an hour ago
UPDATE KORVA_PCP.LOTE_ENTRADA
   SET DATA_PRODUCAO = localtimestamp - interval '1 hour', DATA_IMPRESSA = localtimestamp - interval '1 hour',
       DATA_ETIQUETA = localtimestamp - interval '55 minutes'
 WHERE NUMERO_CAIXA = '10001902';
UPDATE KORVA_VEN.PRODUTO SET HORAS_BLOQUEIO_PRODUCAO = 12 WHERE CODIGO_PRODUTO = 1003;

-- inspection service of another plant
UPDATE KORVA_PCP.LOTE_ENTRADA SET CODIGO_SIF = '9999' WHERE NUMERO_CAIXA = '10001301';
INSERT INTO KORVA_VEN.RESTRICAO_SIF (ID_RESTRICAO_SIF, CODIGO_SIF, CODIGO_CLIENTE, SEQUENCIAL_PRODUTO,
                                     SEQUENCIAL_CATEGORIA_PEDIDO, ATIVO)
VALUES (1, '9999', 104, NULL, NULL, 1);

-- hook rack 501
UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_GANCHEIRA = 501, QUANTIDADE_GANCHEIRA = 1 WHERE NUMERO_CAIXA = '10001501';

-- ---------------------------------------------------------------------------------------------
-- Chambers and addresses
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.CAMARA (ID_CAMARA, CODIGO_EMPRESA, DESCRICAO, DISPONIVEL_VENDA, ATIVA)
VALUES (1, 1, 'CÂMARA 01 - RESFRIADOS', 1, 1),
       (2, 1, 'CÂMARA 03 - PRODUTO SEQUESTRADO', 0, 1),
       (3, 1, 'CÂMARA DE MATURAÇÃO 01', 1, 1);

INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, DESCRICAO, ID_CAMARA, ATIVO)
VALUES (1, 10, 'C01-A', 1, 1),
       (2, 10, 'C03-A', 2, 1);
UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_ENDERECO_ALMOXARIFADO = 2 WHERE NUMERO_CAIXA = '10001901';

-- ---------------------------------------------------------------------------------------------
-- Blocking sector and reason of the box blocked by quality control in 001_demo.sql
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.SETOR_BLOQUEIO (ID_SETOR_BLOQUEIO, DESCRICAO) VALUES (1, 'QUALIDADE'), (2, 'PRODUÇÃO');
INSERT INTO KORVA_PCP.MOTIVO_BLOQUEIO (ID_MOTIVO_BLOQUEIO, DESCRICAO)
VALUES (1, 'ANÁLISE DE TEMPERATURA'), (2, 'EMBALAGEM DANIFICADA');
UPDATE KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA h
   SET ID_SETOR_BLOQUEIO = 1, ID_MOTIVO_BLOQUEIO = 1
  FROM KORVA_PCP.LOTE_ENTRADA le
 WHERE le.ID_LOTE_ENTRADA = h.ID_LOTE_ENTRADA AND le.NUMERO_CAIXA = '10000802';

-- ---------------------------------------------------------------------------------------------
-- Pallet 900001 (alcatra), dismantled automatically at shipping
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.PALLET (ID_PALLET, TIPO, SEQUENCIAL_PRODUTO, CODIGO_EMPRESA, DATA_MONTAGEM, DESMONTAR_AUTOMATICO)
SELECT 900001, 'N', SEQUENCIAL_PRODUTO, 1, localtimestamp - interval '1 day', 1
  FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 1003;
UPDATE KORVA_PCP.LOTE_ENTRADA
   SET ID_PALLET = 900001, DATA_MONTAGEM_PALLET = localtimestamp - interval '1 day'
 WHERE NUMERO_CAIXA IN ('10001401', '10001402');
INSERT INTO KORVA_PCP.PALLET_MOVIMENTACAO (ID_PALLET, ID_LOTE_ENTRADA, OPERACAO, DATA_MOVIMENTACAO, USUARIO)
SELECT 900001, ID_LOTE_ENTRADA, 1, localtimestamp - interval '1 day', 'supervisor'
  FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA IN ('10001401', '10001402') ORDER BY NUMERO_CAIXA;

-- ---------------------------------------------------------------------------------------------
-- Shelf A-01 of the frozen chamber
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.PRATELEIRA (ID_PRATELEIRA, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, RUA, NUMERO, DESCRICAO, ATIVA)
VALUES (1, 1, 11, 'A', '01', 'PRATELEIRA A-01 - CONGELADOS', 1);
INSERT INTO KORVA_PCP.ITEM_PRATELEIRA (ID_ITEM_PRATELEIRA, ID_PRATELEIRA, NIVEL, POSICAO, ID_LOTE_ENTRADA, DATA_ENTRADA)
SELECT v.id, 1, '1', v.posicao, le.ID_LOTE_ENTRADA, le.DATA_ETIQUETA + interval '1 hour'
  FROM (VALUES (1, '1', '10001601'), (2, '2', '10001602'), (3, '3', NULL)) AS v (id, posicao, caixa)
  LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.NUMERO_CAIXA = v.caixa;

-- ---------------------------------------------------------------------------------------------
-- Box 10001201 came back: invoice 5001 of order 800301, return note 1 (open), incoming invoice
-- 7001 of the customer and the physical reception of its box
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_FIS.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, SEQUENCIAL_PEDIDO, NUMERO_NOTA, SERIE, DATA_EMISSAO)
VALUES (9001, 1, 800301, 5001, '1', localtimestamp::date - 2 + time '11:00');
INSERT INTO KORVA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA, DATA, CONCLUIDA)
VALUES (1, 9001, localtimestamp::date + time '07:00', 0);
INSERT INTO KORVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, ID_ENTIDADE, RAZAO_SOCIAL)
SELECT 1, ID_ENTIDADE, RAZAO_SOCIAL FROM KORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = 1;
INSERT INTO KORVA_MAT.NOTA_ENTRADA (ID_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NUMERO_NOTA, SERIE, DATA_EMISSAO, DATA_ENTRADA)
VALUES (1, 1, 1, 7001, '1', localtimestamp::date + time '06:00', localtimestamp::date + time '07:00');
INSERT INTO KORVA_MAT.ENTRADA_NOTA_DEVOLUCAO (ID_ENTRADA_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, ID_NOTA_ENTRADA) VALUES (1, 1, 1);
INSERT INTO KORVA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO, DOCUMENTO, DATA_RECEPCAO, NUMERO_NOTA,
                                        SERIE, ID_ENTIDADE, USUARIO_CRIACAO)
VALUES (1, 1, 'D', 'DEV-0001', localtimestamp::date + time '07:10', 7001, '1', 1, 'supervisor');
INSERT INTO KORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, NUMERO_CAIXA)
SELECT 1, 1, SEQUENCIAL_PRODUTO, '10001201' FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 1001;
INSERT INTO KORVA_MAT.ITEM_LOTE_DEVOLUCAO (ID_ITEM_LOTE_DEVOLUCAO, ID_NOTA_DEVOLUCAO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO,
                                           PESO, QUANTIDADE, DATA, USUARIO)
SELECT 1, 1, le.NUMERO_CAIXA, le.SEQUENCIAL_PRODUTO, le.PESO, 1, localtimestamp::date + time '07:15', 'supervisor'
  FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.NUMERO_CAIXA = '10001201';
UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_ITEM_LOTE_DEVOLUCAO = 1, LIBERADO = 0 WHERE NUMERO_CAIXA = '10001201';

-- ---------------------------------------------------------------------------------------------
-- Stoppage reasons and the open stoppage of load 7001
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.MOTIVO_PARALISACAO (ID_MOTIVO_PARALISACAO, DESCRICAO_MOTIVO, OBSERVACAO)
VALUES (1, 'FALTA DE PALLETS', NULL),
       (2, 'EMPILHADEIRA QUEBRADA', 'CHAMAR A MANUTENÇÃO'),
       (3, 'AGUARDANDO LIBERAÇÃO DA QUALIDADE', NULL);
INSERT INTO KORVA_PCP.PARALISACAO (ID_PARALISACAO, ID_MOTIVO_PARALISACAO, SEQUENCIAL_ROMANEIO, DATA_INICIAL, DATA_FINAL, USUARIO)
VALUES (1, 2, 7002, localtimestamp::date - 1 + time '09:00', localtimestamp::date - 1 + time '09:40', :'db_user'),
       (2, 1, 7001, localtimestamp - interval '30 minutes', NULL, :'db_user');

-- Reasons for taking boxes back off a load (the last one is no longer offered).
INSERT INTO KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO (ID_MOTIVO_ESTORNO_EXPEDICAO, DESCRICAO, ATIVO)
VALUES (1, 'CAIXA LIDA NO PEDIDO ERRADO', 1),
       (2, 'CAIXA AVARIADA NO CARREGAMENTO', 1),
       (3, 'DESISTÊNCIA DO CLIENTE', 1),
       (4, 'TROCA DE VEÍCULO (ANTIGO)', 0);

-- ---------------------------------------------------------------------------------------------
-- Export: destination CHI, contract, sales order 1, invoice, container and load 7010
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, DATA_ABATE, PH, MINIMO_PH, LIMITE_PH,
                                     MINIMO_PH_MATURADO, LIMITE_PH_MATURADO, TEMPO_MATURACAO, QTDE_TEMPO_MATURACAO,
                                     CLASSIFICADO_ABATE, EXIGENCIA_CRONOLOGIA, MES_MININO_CRONOLOGIA,
                                     MES_MAXIMO_CRONOLOGIA, MODELO_RASTREABILIDADE)
VALUES (1, 'CHI', 'CHILE', 0, 1, 5.40, 5.80, 5.40, 6.00, 0, NULL, 0, 1, 0, 30, 2);

INSERT INTO KORVA_PEC.PARAMETROS (CODIGO_EMPRESA, HABILITADO_UE) VALUES (1, 0), (2, 0);

INSERT INTO KORVA_PEC.PROCEDENCIA (ID_PROCEDENCIA, DESCRICAO, SIGLA, ATIVA)
VALUES (1, 'LISTA TRACE', 'TRC', 1), (2, 'MERCADO INTERNO', 'MI', 1);
INSERT INTO KORVA_PEC.DESTINO_ABATE_PROCEDENCIA (ID_DESTINO_ABATE_PROCEDENCIA, ID_DESTINO_ABATE, ID_PROCEDENCIA, PERMITIR,
                                                 EXIGE_CLASSIFICACAO_CHILE, CLASSIFICACOES_PERMITIDAS)
VALUES (1, 1, 1, 1, 1, 'V;U'), (2, 1, 2, 0, 0, NULL);

INSERT INTO KORVA_VEN.CONTRATO (ID_CONTRATO, CODIGO_EMPRESA, NUMERO_CONTRATO, CODIGO_CLIENTE, DESCRICAO, DATA_CONTRATO)
VALUES (1, 1, 'CT-0001', 102, 'CORTES RESFRIADOS PARA O CHILE', localtimestamp::date - 30);
INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO, ID_DESTINO_ABATE, ID_CONTRATO)
VALUES (1, 'OV 1 - CONTRAFILÉ CHILE', 1, 1);
INSERT INTO KORVA_VEN.INVOICE (ID_INVOICE, CODIGO_EMPRESA, NUMERO_INVOICE, ID_ORDEM_VENDA, DATA_INVOICE)
VALUES (1, 1, 'INV-0001/24', 1, localtimestamp::date);

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, EXPORTACAO, NUMERO_CONTAINER,
                                OBSERVACOES)
VALUES (7010, 1, localtimestamp::date + time '10:00', 1, 1, 'MSCU1234567', 'EXPORTAÇÃO CHILE - CONTAINER REEFER');
INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, SITUACAO, FECHADO, LOCAL_EXPEDICAO,
                              ORDEM_CARREGAMENTO, SITUACAO_SEFAZ_EXPEDICAO)
VALUES (801001, 801001, 1, 7010, 1, 102, 12, 'A', 1, 'L', 1, 'H');
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE, ID_ORDEM_VENDA)
SELECT 8010011, 801001, SEQUENCIAL_PRODUTO, 100, 100, 100, 61.50, 'L', 1
  FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 1002;
INSERT INTO KORVA_VEN.CONTAINER (ID_CONTAINER, SEQUENCIAL_PEDIDO, ID_INVOICE, NUMERO_CONTAINER)
VALUES (1, 801001, 1, 'MSCU1234567');
INSERT INTO KORVA_VEN.CONTAINER_PRODUTO (ID_CONTAINER_PRODUTO, ID_CONTAINER, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO,
                                         QUANTIDADE, PESO)
SELECT 1, 1, 8010011, SEQUENCIAL_PRODUTO, 100, 100 FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 1002;

-- Production order 1 made for sales order 1; its E. coli analysis is still in progress.
INSERT INTO KORVA_PCP.TABELA_PCP (ID_TABELA_PCP, DESCRICAO, ORIGEM, ID_CONTRATO, ID_ORDEM_VENDA)
VALUES (1, 'OP 1 - DESOSSA CHILE', 'D', 1, 1);
INSERT INTO KORVA_PCP.ANALISE_TIPO (ID_ANALISE_TIPO, DESCRICAO) VALUES (1, 'E. COLI O157:H7'), (2, 'SALMONELLA');
INSERT INTO KORVA_PCP.ANALISE_TIPO_DESTINO (ID_ANALISE_TIPO, ID_DESTINO_ABATE) VALUES (1, 1);
INSERT INTO KORVA_PCP.ANALISE_LABORATORIAL (ID_ANALISE_LABORATORIAL, CODIGO_EMPRESA, ID_ANALISE_TIPO, RESULTADO, DATA_COLETA, USUARIO)
VALUES (1, 1, 1, 'P', localtimestamp::date - 3 + time '10:00', 'supervisor');
INSERT INTO KORVA_PCP.ANALISE_LABORATORIAL_OP (ID_ANALISE_LABORATORIAL, ID_TABELA_PCP) VALUES (1, 1);
UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_TABELA_PCP = 1, ID_ORDEM_VENDA = 1 WHERE NUMERO_CAIXA = '10001701';

-- The carcass behind 10001703: slaughter lot 1, record 1000000000001 (final procedence MERCADO
-- INTERNO), its pH typing in the maturing chamber and its hindquarter.
INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, CODIGO_EMPRESA, NUMERO_LOTE, DATA_ABATE, ID_PROCEDENCIA_DESTINO)
VALUES (1, 1, 'LA-0001', localtimestamp::date - 5 + time '06:00', 1);
INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA, DATA_ABATE, SEXO, ID_PROCEDENCIA_FINAL,
                                      IDADE_MINIMA_MESES, IDADE_MAXIMA_MESES, CLASSIFICACAO_CHILE_A, CLASSIFICACAO_CHILE_B)
VALUES (1000000000001, 1, 1, localtimestamp::date - 5 + time '06:10', 'M', 2, 12, 24, 'V', 'V');
INSERT INTO KORVA_PEC.DIGITACAO_PH (ID_DIGITACAO_PH, CODIGO_EMPRESA, ID_CAMARA, DATA_FECHAMENTO_CAMARA, DATA_ABERTURA_CAMARA,
                                    MATURADA, DATA_DIGITACAO, USUARIO)
VALUES (1, 1, 3, localtimestamp::date - 5 + time '12:00', localtimestamp::date - 4 + time '12:00', 1,
        localtimestamp::date - 4 + time '12:30', 'supervisor');
INSERT INTO KORVA_PEC.ITEM_DIGITACAO_PH (ID_ITEM_DIGITACAO_PH, ID_DIGITACAO_PH, ID_REGISTRO_ABATE, BANDA, PH, CLASSIFICACAO,
                                         DATA_LEITURA)
VALUES (1, 1, 1000000000001, 1, 5.62, 'EX', localtimestamp::date - 4 + time '12:31'),
       (2, 1, 1000000000001, 2, 5.58, 'EX', localtimestamp::date - 4 + time '12:32');
INSERT INTO KORVA_PCP.QUARTEIO (ID_QUARTEIO, CODIGO_ALMOXARIFADO, SEQUENCIAL_PRODUTO, DATA_MOVIMENTACAO, PESO, TARA,
                                USUARIO_CRIACAO, FORMA_PESAGEM, TIPO_PECA, ID_REGISTRO_ABATE, BANDA, ORIGEM, ID_LOTE_ENTRADA)
SELECT 1, le.CODIGO_ALMOXARIFADO, le.SEQUENCIAL_PRODUTO, le.DATA_PRODUCAO, le.PESO, 0, 'supervisor', 'Q', 1,
       1000000000001, 1, 'H', le.ID_LOTE_ENTRADA
  FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.NUMERO_CAIXA = '10001703';

SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
