-- Demo loads for closing a load's shipping, its billing closure and the reversal (company 1,
-- the supervisor has every right; see the README's "Closing loads" steps):
--
--   7601, 7602  items not shipped yet: select both (and 7603) and "Encerrar Romaneio" closes them
--   7603        shipped from 'M': selected with the others, it stays open
--   7604        every item shipped (one labelled 'CANCELADO' is not): "Fechamento" asks for the
--               supervisor's password and the header; a seal saves the closure
--   7605        sealed, truck weighed out (gross weight 24.300 kg): the reversal asks whether to clear it
--   7606        sealed, its weighing audit closed: the reversal is refused after the question
--   7607        sealed, one order invoiced: the reversal's lookup does not offer it

INSERT INTO KORVA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, ID_CATEGORIA_PESAGEM, PLACA, TARA, PESO_BRUTO, PESO_LIQUIDO, CANCELADO,
                               DATA_CRIACAO, DATA_TARA, DATA_PESO_BRUTO, USUARIO_CRIACAO, PESO_BRUTO_CONFERENCIA,
                               DATA_CONFERENCIA_BRUTO, USUARIO_CONFERENCIA_BRUTO)
VALUES (521, 1, 1, 'RST 6U78', 9800, 24300, 14500, 0, localtimestamp::date + time '05:00', localtimestamp::date + time '05:00',
        localtimestamp::date + time '11:00', 'supervisor', 24300, localtimestamp::date + time '11:05', 'supervisor');

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LOCAL_EXPEDICAO, LIBERADO_EXPEDICAO, ID_PESAGEM,
                                PLACA_VEICULO, UF_PLACA, MARCA_VEICULO, CODIGO_VEICULO, SEQUENCIAL_TRANSPORTADORA,
                                CODIGO_MOTORISTA, SEQUENCIAL_REGIAO_VENDA, CODIGO_MODALIDADE_FRETE, TIPO_TRANSPORTE,
                                NUMERO_LACRE, OBSERVACOES)
VALUES (7601, 1, localtimestamp::date + time '08:10', 'L', 1, NULL, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', NULL,
        'ENCERRAR A EXPEDIÇÃO'),
       (7602, 1, localtimestamp::date + time '08:20', 'L', 1, NULL, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', NULL,
        'ENCERRAR A EXPEDIÇÃO'),
       (7603, 1, localtimestamp::date + time '08:30', 'M', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1, 9, NULL, NULL,
        'EXPEDIDO PELO MERCADO: NÃO SE ENCERRA DAQUI'),
       (7604, 1, localtimestamp::date + time '08:40', 'L', 1, NULL, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', NULL,
        'PRONTO PARA O FECHAMENTO'),
       (7605, 1, localtimestamp::date + time '05:00', 'L', 1, 521, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', 'LAC-7605',
        'FECHADO, CAMINHÃO PESADO NA SAÍDA'),
       (7606, 1, localtimestamp::date + time '05:10', 'L', 1, NULL, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', 'LAC-7606',
        'FECHADO, AUDITORIA DA PESAGEM FECHADA'),
       (7607, 1, localtimestamp::date + time '05:20', 'L', 1, NULL, 'RST 6U78', 'SP', 'MARCA TRUCK', 1, 1, 3, 1, 0, 'RODOVIÁRIO', 'LAC-7607',
        'FECHADO E FATURADO');

INSERT INTO KORVA_VEN.ROMANEIO_LOG (SEQUENCIAL_ROMANEIO, DATA_INICIO, USUARIO_INICIO, DATA_TERMINO, USUARIO_TERMINO)
VALUES (7604, localtimestamp::date + time '09:00', :'db_user', NULL, NULL),
       (7605, localtimestamp::date + time '05:30', :'db_user', localtimestamp::date + time '10:30', 'supervisor'),
       (7606, localtimestamp::date + time '05:40', :'db_user', localtimestamp::date + time '10:40', 'supervisor'),
       (7607, localtimestamp::date + time '05:50', :'db_user', localtimestamp::date + time '10:50', 'supervisor');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO,
                              CODIGO_CLIENTE, SITUACAO, EXPEDIDO, FECHADO, DATA_FATURAMENTO)
SELECT p.numero, p.numero, 1, p.romaneio, 1, c.CODIGO_CLIENTE, p.situacao, p.expedido, 1, p.faturamento
  FROM (VALUES (760101, 7601, 'A', 0, NULL::timestamp), (760102, 7601, 'A', 0, NULL), (760201, 7602, 'A', 0, NULL),
               (760301, 7603, 'A', 0, NULL), (760401, 7604, 'A', 1, NULL), (760501, 7605, 'A', 1, NULL),
               (760601, 7606, 'A', 1, NULL), (760701, 7607, 'F', 1, localtimestamp::date + time '12:00'),
               (760702, 7607, 'A', 1, NULL))
         AS p(numero, romaneio, situacao, expedido, faturamento)
  CROSS JOIN LATERAL (SELECT min(CODIGO_CLIENTE) AS CODIGO_CLIENTE FROM KORVA_FIN.CLIENTE) c;

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE,
                                   EXPEDIDO, ROTULO)
VALUES (7601011, 760101, 1, 40, 'L', 0, NULL), (7601012, 760101, 2, 20, 'L', 0, NULL), (7601021, 760102, 1, 30, 'L', 0, NULL),
       (7602011, 760201, 2, 50, 'L', 0, NULL), (7603011, 760301, 1, 10, 'L', 0, NULL),
       (7604011, 760401, 1, 40, 'L', 1, NULL), (7604012, 760401, 2, 15, 'L', 0, 'CANCELADO'),
       (7605011, 760501, 1, 40, 'L', 1, NULL), (7606011, 760601, 1, 40, 'L', 1, NULL),
       (7607011, 760701, 1, 40, 'L', 1, NULL), (7607021, 760702, 2, 40, 'L', 1, NULL);

INSERT INTO KORVA_PEC.PESAGEM_AUDITORIA (ID_PESAGEM_AUDITORIA, SEQUENCIAL_ROMANEIO, SITUACAO, USUARIO)
VALUES (1, 7606, 'F', 'supervisor');

-- Keys loaded above were written by hand: sequences move past them.
SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
