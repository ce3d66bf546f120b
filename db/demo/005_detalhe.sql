-- Demo loads for the detail screen:
--
--   7008  company 1: a barbecue kit shown as a composition (its two cuts listed below the items,
--         one of them half shipped), a forequarter shipped as one piece made of two ribs, and a
--         plain item with a release mark that the next opening of the screen clears
--   7009  company 1: plate GHI 7J89 (3,500 kg), weighing 511, 2,400 kg already loaded; the
--         vehicle-capacity box shows what is left
--
-- The plant validates vehicle capacity from here on, so the capacity box shows for every load
-- with a truck weighing (7001 and its child 7005 share weighing 501 of ABC 1D23).
--
-- Also: the tendal production line of company 1, assigned to the dock operator.

UPDATE KORVA.CONFIG_KORVA SET UTILIZA_VALIDACAO_CARGA_EXPED = 1;

INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, TIPO_UNIDADE_MEDIDA,
                               PESO_BRUTO, PESO_LIQUIDO, QUANTIDADE_EMBALAGEM, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA,
                               ESPECIE_VOLUME, TIPO_CLASSIFICACAO, DIAS_VALIDADE, EMITIR_ETIQUETA, ROMANEIO_COMPOSICAO,
                               DESCRICAO_ETIQUETA)
VALUES (8, 5001, 'KIT CHURRASCO (PICANHA + ALCATRA)', 1, 'U', 42.000, 40.000, 1, 0, 0, 'KIT',   'CRT', 45, 1, 1, 'KIT CHURRASCO'),
       (9, 5002, 'DIANTEIRO BOVINO (2 COSTELAS)',     2, 'P', 45.800, 44.000, 2, 0, 0, 'PEÇA',  'CRT', 365, 1, 0, 'DIANTEIRO BOVINO');

INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE, PERCENTUAL_PESO, CODIGO_ALMOXARIFADO)
VALUES (8, 1, 1, 50, 10),
       (8, 3, 1, 50, 10),
       (9, 5, 2, 100, 11);

INSERT INTO KORVA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, ID_CATEGORIA_PESAGEM, PLACA, TARA, CANCELADO, DATA_CRIACAO,
                               DATA_TARA, USUARIO_CRIACAO)
VALUES (511, 1, 1, 'GHI 7J89', 3100, 0, localtimestamp::date + time '06:50', localtimestamp::date + time '06:50', 'supervisor');
INSERT INTO KORVA_PEC.PESAGEM_ITEM (ID_PESAGEM_ITEM, ID_PESAGEM, DATA, PESO_ENTRADA, PESO_SAIDA)
VALUES (7, 511, localtimestamp::date + time '06:50', 3100, 0);

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, ID_PESAGEM, PLACA_VEICULO,
                                UF_PLACA, CODIGO_VEICULO, OBSERVACOES)
VALUES (7008, 1, localtimestamp::date + time '08:30', 1, NULL, NULL, NULL, NULL, 'KITS E DIANTEIROS'),
       (7009, 1, localtimestamp::date + time '09:00', 1, 511, 'GHI 7J89', 'SP', 3, 'VUC QUASE CHEIO');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, SITUACAO, LOCAL_EXPEDICAO,
                              ORDEM_CARREGAMENTO, SITUACAO_SEFAZ_EXPEDICAO)
VALUES (800801, 800801, 1, 7008, 1, 101, 11, 'A', 'L', 1, 'H'),
       (800802, 800802, 1, 7008, 1, 104, 11, 'A', 'L', 2, 'H'),
       (800901, 800901, 1, 7009, 1, 103, 11, 'A', 'L', 1, 'H');

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE)
VALUES (8008011, 800801, 8,   4.000,   4.000,   4.000, 310.00, 'L'),
       (8008012, 800801, 9, 180.000, 180.000, 180.000,  27.90, 'L'),
       (8008021, 800802, 1,  60.000,  60.000,  60.000,  69.90, 'L'),
       (8009011, 800901, 2, 3000.000, 3000.000, 3000.000, 54.90, 'L');

-- Two picanhas already in the kit item; the vehicle of 7009 carries 2,400 kg (boxes of the
-- outside warehouse, without a stock record here).
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, TARA,
                                       QUANTIDADE, DATA_PRODUCAO, CODIGO_ALMOXARIFADO, NOME_TERMINAL)
VALUES (8008011, '70080001', '70080001', 1, 20.150, 1.000, 1, localtimestamp::date - 3, 10, :'estacao'),
       (8008011, '70080002', '70080002', 1, 19.870, 1.000, 1, localtimestamp::date - 3, 10, :'estacao'),
       (8009011, '70090001', '70090001', 2, 1200.000, 0, 1, localtimestamp::date - 2, 10, :'estacao'),
       (8009011, '70090002', '70090002', 2, 1200.000, 0, 1, localtimestamp::date - 2, 10, :'estacao');

INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DATA, USERNAME, DESCRICAO, LIBERACAO)
VALUES (8008021, localtimestamp - interval '1 hour', 'supervisor', 'LIBERADO ACIMA DO LIMITE', 1);

INSERT INTO KORVA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, DESCRICAO, CODIGO_EMPRESA, TIPO_PROCESSO, ATIVO)
VALUES (1, 'TENDAL 01', 1, 'T', 1), (2, 'DESOSSA 01', 1, 'D', 1);
INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (ID_LINHA_PRODUCAO, USERNAME)
VALUES (1, :'db_user'), (1, 'supervisor');

-- Closed for shipping, as the orders of a load ready for the dock are.
UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_ROMANEIO IN (7008, 7009);

-- Keys loaded above were written by hand: sequences move past them.
SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
