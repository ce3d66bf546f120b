-- Demo plant, over-capacity release (company 1; the supervisor may release loads, the dock user
-- may not; see the README's "Over-capacity release" steps):
--
--   * divergence e-mails of company 1 (template 1, to logistica@capivari.example) go out from
--     the load-divergence process's default sender, expedicao@capivari.example; the template
--     names all six figures of the release;
--   7009  truck GHI 7J89 (3,500 kg, 5% tolerance: 3,675 kg) now carries 3,660 kg: order 800951
--         brings 1,260 kg more (a box of the outside warehouse). Box 10090001 (contrafilé,
--         24.950 kg) read into order 800901 takes it over: the capacity dialog, "Liberar carga";
--   7001  and its child 7005 share weighing 501: "&Liberar Carga" on either releases the
--         family's master, 7001, and the button goes off on both.

UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = 'expedicao@capivari.example'
 WHERE ID_PROCESSO_NOTIFICACAO = 5;

UPDATE KORVA.AUTO_TEXTO
   SET MENSAGEM = 'A carga do romaneio foi liberada acima da capacidade do veículo <PLACA_VEICULO>.' || chr(10)
                  || 'Tara do veículo: <TARA_VEICULO> kg' || chr(10)
                  || 'Capacidade: <CAPACIDADE_CARGA_VEICULO> kg' || chr(10)
                  || 'Carregado: <PESO_ROMANEIO> kg' || chr(10)
                  || 'Diferença: <diferenca_peso_romaneio> kg' || chr(10)
                  || 'Motivo: <Motivo_Liberacao>'
 WHERE ID_AUTO_TEXTO = 1;

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, SITUACAO, LOCAL_EXPEDICAO,
                              ORDEM_CARREGAMENTO, SITUACAO_SEFAZ_EXPEDICAO)
VALUES (800951, 800951, 1, 7009, 1, 103, 11, 'A', 'L', 2, 'H');

INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE)
VALUES (8009511, 800951, 1, 2000.000, 2000.000, 2000.000, 69.90, 'L');

INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, TARA,
                                       QUANTIDADE, DATA_PRODUCAO, CODIGO_ALMOXARIFADO, NOME_TERMINAL)
VALUES (8009511, '70095101', '70095101', 1, 1260.000, 0, 1, localtimestamp::date - 2, 10, :'estacao');

UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = 800951;

-- The box that overloads the truck: contrafilé of chamber 10, three days old (younger than the
-- oldest contrafilé in stock by less than the first-in-first-out warning).
INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
                                    DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL,
                                    TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE, NUMERO_LOTE, TIPO_MOVIMENTO,
                                    ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, USUARIO_CRIACAO)
SELECT '10090001', p.SEQUENCIAL_PRODUTO, 10, e.CODIGO_FABRICA,
       localtimestamp::date - 3 + time '09:00', localtimestamp::date - 3 + time '09:00',
       localtimestamp::date - 3 + p.DIAS_VALIDADE, localtimestamp::date - 3 + time '09:05',
       24.950, p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM + p.EMBALAGEM_COLETIVA,
       p.EMBALAGEM_INDIVIDUAL * p.QUANTIDADE_EMBALAGEM, p.EMBALAGEM_COLETIVA, 1,
       to_char(localtimestamp::date - 3, 'YYMMDD') || '-' || e.CODIGO_FABRICA, 'PRD', 'PRD', 1, e.SIF, 'E', 'supervisor'
  FROM KORVA_VEN.PRODUTO p, KORVA_FIS.EMPRESA e
 WHERE p.CODIGO_PRODUTO = 1002 AND e.CODIGO_EMPRESA = 1;

SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
