-- Demo loads for the load list's opening checks (company 2 asks for the truck's weighing
-- before loading orders of the category "VENDA COM CONFERÊNCIA DE PESAGEM"):
--
--   7101  opens after the plate dialog: JKL 2M34 finds its open weighing 506
--   7106  plate PQR 8S90, weighing 509: the truck left the scale without an entry weight
--         ("Atenção! Para expedir é necessário pesar a Entrada do Caminhão!")
--   7107  plate STU 1V23, weighing 510: 500 kg of difference, beyond the 200 kg tolerance,
--         without a justification (the truck must be released first)
--   7006  company 1: an order blocked by the tax registry keeps the load off the list

UPDATE KORVA_VEN.PARAMETROS SET SOLICITA_PLACA_EXPEDICAO = 1 WHERE CODIGO_EMPRESA = 2;
UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = 2 WHERE SEQUENCIAL_ROMANEIO = 7101;

INSERT INTO KORVA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, ID_CATEGORIA_PESAGEM, PLACA, TARA, CANCELADO, DATA_CRIACAO,
                               DATA_TARA, USUARIO_CRIACAO)
VALUES (509, 2, 1, 'PQR 8S90', 9900, 0, localtimestamp::date + time '05:30', localtimestamp::date + time '05:30', 'supervisor'),
       (510, 2, 1, 'STU 1V23', 10000, 0, localtimestamp::date + time '05:45', localtimestamp::date + time '05:45', 'supervisor');
INSERT INTO KORVA_PEC.PESAGEM_ITEM (ID_PESAGEM_ITEM, ID_PESAGEM, DATA, PESO_ENTRADA, PESO_SAIDA)
VALUES (5, 509, localtimestamp::date + time '05:30', 0, 12000),
       (6, 510, localtimestamp::date + time '05:45', 10000, 10500);

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO, OBSERVACOES)
VALUES (7106, 2, localtimestamp::date + time '07:00', 1, 'PQR 8S90', 'Caminhão sem peso de entrada'),
       (7107, 2, localtimestamp::date + time '07:30', 1, 'STU 1V23', 'Diferença de peso sem justificativa'),
       (7006, 1, localtimestamp::date + time '08:00', 1, 'VWX 4Y56', 'Pedido bloqueado no Sintegra');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, SITUACAO, SITUACAO_SINTEGRA)
SELECT p.numero, p.numero, p.empresa, p.romaneio, p.categoria, c.CODIGO_CLIENTE, 'A', p.sintegra
  FROM (VALUES (910601, 2, 7106, 2, NULL), (910701, 2, 7107, 2, NULL), (800601, 1, 7006, 1, 'B'))
         AS p(numero, empresa, romaneio, categoria, sintegra)
  CROSS JOIN LATERAL (SELECT min(CODIGO_CLIENTE) AS CODIGO_CLIENTE FROM KORVA_FIN.CLIENTE) c;

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE)
VALUES (9106011, 910601, 1, 100, 'L'), (9107011, 910701, 2, 100, 'L'), (8006011, 800601, 1, 60, 'L');

-- Closed for shipping, as the orders of a load ready for the dock are.
UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_ROMANEIO IN (7106, 7107, 7006);

-- Keys loaded above were written by hand: sequences move past them.
SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
