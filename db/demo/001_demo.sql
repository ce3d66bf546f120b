-- Demo plant: two companies with their parameters, the dock operator and the supervisor (login
-- roles and employee rows), customers, carriers, fleet, warehouses, products, barcode layouts,
-- truck weighings, loads in every status with orders and items, boxes in stock and shipped, and
-- the workstation's scale and reader row.
--
-- Loaded once into a freshly migrated database by db/migrate.sh --demo, with the psql variables
-- db_user, db_password, supervisor_password and estacao. Dates are relative to the day it is
-- loaded. The list of demo loads and boxes is at the end of this file.

-- ---------------------------------------------------------------------------------------------
-- Login roles
-- ---------------------------------------------------------------------------------------------
SELECT set_config('korva.demo_operador', :'db_user', false);

DO $$
DECLARE
  v_papel text;
BEGIN
  FOREACH v_papel IN ARRAY ARRAY[current_setting('korva.demo_operador'), 'supervisor'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_papel) THEN
      EXECUTE format('CREATE ROLE %I LOGIN', v_papel);
    END IF;
    IF NOT pg_has_role(v_papel, 'korva_user', 'MEMBER') THEN
      EXECUTE format('GRANT korva_user TO %I', v_papel);
    END IF;
    EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), v_papel);
  END LOOP;
END
$$;

ALTER ROLE :"db_user" LOGIN PASSWORD :'db_password';
ALTER ROLE supervisor LOGIN PASSWORD :'supervisor_password';

-- ---------------------------------------------------------------------------------------------
-- Companies and configuration
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL,
                               ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE, SIF, CODIGO_FABRICA)
VALUES (1, 'FRIGORÍFICO VALE DO CAPIVARI LTDA', 'VALE DO CAPIVARI', '11.222.333/0001-81', '123.456.789.110',
        'RODOVIA DOS TROPEIROS, KM 42', 'S/N', 'DISTRITO INDUSTRIAL', 'PIRACAIA DO SUL', 'SP', '13300-000',
        '(11) 4000-1000', '1234', 101),
       (2, 'FRIGORÍFICO SERRA AZUL S.A.', 'SERRA AZUL', '22.444.555/0001-65', '13.345.678-9',
        'AVENIDA DAS INDÚSTRIAS', '1500', 'SETOR INDUSTRIAL', 'NOVA ALVORADA DO NORTE', 'MT', '78400-000',
        '(65) 3300-2000', '4321', 202);

INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO, ARQUIVO_BALANCA_EXPEDICAO, UTILIZA_VALIDACAO_CARGA_EXPED,
                                VERSAO_CONTROLE_ESTOQUE, ESTOQUE_ON_LINE, SOLICITA_SENHA_EXPEDICAO, CALCULO_FATURAMENTO,
                                ORDEM_CARREGAMENTO_ROMANEIO, CONTRATO_EXPORTACAO, UTILIZA_RASTREABILIDADE,
                                IMPRIMIR_ETQ_QUARTEIO, FIXAR_TARA_EXPEDICAO, FILTRA_TIPO_EMBARQUE_EXPEDICAO,
                                NUMERO_CAIXA_EXPEDICAO_MANUAL, CODIGO_FUNCAO_MOTORISTA, CODIGO_PAIS_EMPRESA)
VALUES (1, 'R', NULL, 0, 1, 0, 0, 'METODO_P', 0, 'O', 0, 0, 1, 0, 1, 5, '1058');

INSERT INTO KORVA.AUTO_TEXTO (ID_AUTO_TEXTO, DESCRICAO, ASSUNTO, MENSAGEM)
VALUES (1, 'DIVERGÊNCIA DE CARGA NA EXPEDIÇÃO', 'Liberação de carga acima da capacidade',
        'A carga do romaneio foi liberada acima da capacidade do veículo.');

-- ---------------------------------------------------------------------------------------------
-- Entities, customers, representatives, regions, carriers, employees
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, TIPO_PESSOA, CNPJ_CPF, INSCRICAO_ESTADUAL,
                                ENDERECO, CIDADE, UF, EMAIL, ATIVA)
VALUES
  (1,  'SUPERMERCADO IRMÃOS TONELLI LTDA',       'TONELLI',            'J', '33.111.222/0001-30', '110.220.330.114', 'RUA DO COMÉRCIO, 100',  'SÃO PAULO',      'SP', 'compras@tonelli.example',   1),
  (2,  'DISTRIBUIDORA PANTANEIRA DE CARNES LTDA', 'PANTANEIRA',         'J', '44.555.666/0001-81', '13.111.222-3',    'AV. DO PANTANAL, 2500', 'CUIABÁ',         'MT', 'pedidos@pantaneira.example', 1),
  (3,  'CASA DE CARNES SÃO JORGE LTDA',          'SÃO JORGE',          'J', '55.777.888/0001-65', '062.123.456.0078', 'RUA DAS PALMEIRAS, 45', 'UBERABA',        'MG', NULL,                        1),
  (4,  'JOSÉ APARECIDO DA SILVA',                'AÇOUGUE DO ZÉ',      'F', '123.456.789-09',     NULL,              'RUA SETE, 77',          'CAMPINAS',       'SP', NULL,                        1),
  (5,  'MARIA HELENA FERREIRA',                  'EMPÓRIO DA MARIA',   'F', '987.654.321-00',     NULL,              'RUA DOS IPÊS, 12',      'RONDONÓPOLIS',   'MT', NULL,                        1),
  (6,  'EMPÓRIO RIO VERDE COMÉRCIO DE ALIMENTOS LTDA', 'RIO VERDE',    'J', '66.000.111/0001-06', '10.987.654-3',    'AV. GOIÁS, 900',        'RIO VERDE',      'GO', NULL,                        0),
  (7,  'TRANSPORTES RODOFRIO LTDA',              'RODOFRIO',           'J', '77.123.123/0001-44', '110.555.666.117', 'RODOVIA SP-000, KM 5',  'JUNDIAÍ',        'SP', NULL,                        1),
  (8,  'EXPRESSO GELADO TRANSPORTES LTDA',       'EXPRESSO GELADO',    'J', '88.234.234/0001-44', '13.222.333-4',    'AV. FERROVIÁRIA, 10',   'VÁRZEA GRANDE',  'MT', NULL,                        1),
  (9,  'CARLOS EDUARDO MENDES REPRESENTAÇÕES',   'CADU REPRESENTAÇÕES','J', '99.345.345/0001-44', NULL,              'RUA DAS FLORES, 8',     'SÃO PAULO',      'SP', NULL,                        1),
  (10, 'REPRESENTAÇÕES CHAPADA LTDA',            'CHAPADA REP.',       'J', '10.456.456/0001-14', NULL,              'AV. CENTRAL, 300',      'CUIABÁ',         'MT', NULL,                        1),
  (11, 'OPERADOR DE EXPEDIÇÃO',                  NULL,                 'F', '456.123.789-55',     NULL,              NULL,                    'PIRACAIA DO SUL','SP', NULL,                        1),
  (12, 'SUPERVISOR DE EXPEDIÇÃO',                NULL,                 'F', '741.852.963-55',     NULL,              NULL,                    'PIRACAIA DO SUL','SP', NULL,                        1),
  (13, 'JOÃO BATISTA NOGUEIRA',                  NULL,                 'F', '369.258.147-55',     NULL,              NULL,                    'PIRACAIA DO SUL','SP', NULL,                        1),
  (14, 'PEDRO HENRIQUE ALVES',                   NULL,                 'F', NULL,                 NULL,              NULL,                    'PIRACAIA DO SUL','SP', NULL,                        1),
  (15, 'ANTÔNIO CARLOS RIBEIRO',                 NULL,                 'F', NULL,                 NULL,              NULL,                    'NOVA ALVORADA DO NORTE','MT', NULL,                 0),
  (16, 'ARMAZÉM FRIGORIFICADO PARCEIRO LTDA',    'ARMAZÉM PARCEIRO',   'J', '11.567.567/0001-60', NULL,              NULL,                    'JUNDIAÍ',        'SP', NULL,                        1);

INSERT INTO KORVA_FIN.REGIAO_VENDA (SEQUENCIAL_REGIAO_VENDA, NOME)
VALUES (1, 'GRANDE SÃO PAULO'), (2, 'INTERIOR PAULISTA'), (3, 'CENTRO-OESTE'), (4, 'TRIÂNGULO MINEIRO');

INSERT INTO KORVA_FIN.REPRESENTANTE (CODIGO_AGENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, CIDADE, UF)
VALUES (11, 9,  'CARLOS EDUARDO MENDES REPRESENTAÇÕES', 'CADU', 'SÃO PAULO', 'SP'),
       (12, 10, 'REPRESENTAÇÕES CHAPADA LTDA',          'CHAPADA', 'CUIABÁ', 'MT');

INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, TIPO_PESSOA, CGC,
                               INSCRICAO_ESTADUAL, CIDADE, UF, CODIGO_AGENTE, ISENTA_PEPS, PERMITE_EXPEDIR_PROD_VENCIDO)
SELECT c.codigo, e.ID_ENTIDADE, e.RAZAO_SOCIAL, e.NOME_FANTASIA, e.TIPO_PESSOA, e.CNPJ_CPF,
       e.INSCRICAO_ESTADUAL, e.CIDADE, e.UF, c.agente, 0, 0
  FROM (VALUES (101, 1, 11), (102, 2, 12), (103, 3, 11), (104, 4, 11), (105, 5, 12), (106, 6, 11))
       AS c (codigo, entidade, agente)
  JOIN KORVA_VEN.ENTIDADE e ON e.ID_ENTIDADE = c.entidade;

INSERT INTO KORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, GERAR_CONHECIMENTO_TRANSPORTE)
VALUES (1, 7, 'TRANSPORTES RODOFRIO LTDA', 0),
       (2, 8, 'EXPRESSO GELADO TRANSPORTES LTDA', 0);

INSERT INTO KORVA_VEN.SETOR_ENTREGA (ID_SETOR_ENTREGA, CODIGO_SETOR_ENTREGA, DESCRICAO)
VALUES (1, 'ZN', 'ZONA NORTE'), (2, 'ZS', 'ZONA SUL'), (3, 'INT', 'INTERIOR');

-- the operator may read codes by hand and enter boxes manually; the supervisor has every right
INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE, CODIGO_FUNCAO, USERNAME,
       PERMITE_ENCERRAR_ROMANEIO_EXP, PERMITE_ESTORNO_FECH_EXPEDICAO, PERMITE_LIBERAR_CARGA_EXP,
       PERMITE_INF_QTDE_GANCHOS_ROMAN, PERMITE_INF_QTDE_PALLET_ROMAN, CODBAR_MANUAL_EXPEDICAO,
       PERMITE_EXPEDICAO_MANUAL, ENCERRAR_ITEM_EXPEDICAO, PERMITE_ESTORNO_EXPEDICAO, LIBERAR_EXPEDICAO,
       LIBERA_PEDIDO_SEM_SINTEGRA, ALTERAR_NOTA_SAIDA)
VALUES (1, 'OPERADOR DE EXPEDIÇÃO',   11, 3, :'db_user',    0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0),
       (2, 'SUPERVISOR DE EXPEDIÇÃO', 12, 2, 'supervisor',  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1),
       (3, 'JOÃO BATISTA NOGUEIRA',   13, 5, NULL,          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
       (4, 'PEDRO HENRIQUE ALVES',    14, 6, NULL,          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
       (5, 'ANTÔNIO CARLOS RIBEIRO',  15, 5, NULL,          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

-- ---------------------------------------------------------------------------------------------
-- Fleet and warehouses
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_FRO.TIPO_FROTA (ID_TIPO_FROTA, DESCRICAO, PESO_MAXIMO_FROTA_BALANCAO, PESO_MINIMO_FROTA_BALANCAO)
VALUES (1, 'CAMINHÃO TRUCK', 150, 150), (2, 'CARRETA', 300, 300), (3, 'VUC', 0, 0);

INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, UF_PLACA, MARCA, ID_TIPO_FROTA,
                                   CAPACIDADE_CARGA, TARA, ATIVO_INATIVO)
VALUES (1, 'TRUCK BAÚ FRIGORÍFICO 01',    'ABC 1D23', 'SP', 'MARCA TRUCK',   1, 12000, 9800,  'A'),
       (2, 'CARRETA FRIGORÍFICA 02',      'DEF 4G56', 'SP', 'MARCA CARRETA', 2, 27000, 15200, 'A'),
       (3, 'VUC REFRIGERADO 03',          'GHI 7J89', 'SP', 'MARCA LEVE',    3, 3500,  3100,  'A'),
       (4, 'TRUCK BAÚ FRIGORÍFICO 04',    'JKL 2M34', 'MT', 'MARCA TRUCK',   1, 12000, 10100, 'A'),
       (5, 'TRUCK ANTIGO (BAIXADO)',      'MNO 5P67', 'MT', 'MARCA TRUCK',   1, 10000, 9900,  'I');

INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA, TERCEIROS, ID_ENTIDADE_RELACIONADA)
VALUES (10, 'CÂMARA 01 - RESFRIADOS',       1, 0, NULL),
       (11, 'CÂMARA 02 - CONGELADOS',       1, 0, NULL),
       (12, 'TENDAL - CARCAÇAS',            1, 0, NULL),
       (13, 'DEVOLUÇÃO - QUALIDADE',        1, 0, NULL),
       (14, 'ARMAZÉM DE TERCEIRO',          1, 1, 16),
       (20, 'CÂMARA FRIA SERRA AZUL',       2, 0, NULL),
       (21, 'CONGELADOS SERRA AZUL',        2, 0, NULL);

-- ---------------------------------------------------------------------------------------------
-- Label layout, materials, product lines, products
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, PREFIXO, EXTENSAO, TIPO)
VALUES (1, 'ETIQUETA DE CAIXA PADRÃO', 1, 0, 'ETQ', 'TXT', 'C');

INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA, ORIGEM, LOCAL_EMBARQUE,
                             VALIDA_PRODUCAO_EXPEDICAO, VALIDA_PALLETIZACAO_EXPEDICAO, HABILITA_PEPS,
                             DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS)
VALUES (1, 'BOVINOS RESFRIADOS',  NULL, 'D', 1, 1, 0, 2, 2, 5),   -- first in, first out by expiry
       (2, 'BOVINOS CONGELADOS',  NULL, 'D', 1, 1, 0, 1, 10, 30), -- by production date
       (3, 'MIÚDOS CONGELADOS',   NULL, 'M', 1, 0, 0, 0, NULL, NULL),
       (4, 'TENDAL - CARCAÇAS',   NULL, 'T', 2, 0, 0, 0, NULL, NULL);

INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_FAMILIA, CODIGO_GRUPO, ID_LAYOUT_EXP)
VALUES (1001, 'PICANHA BOVINA RESFRIADA',     1, 1, 1),
       (1002, 'CONTRAFILÉ BOVINO RESFRIADO',  1, 1, 1),
       (1003, 'ALCATRA BOVINA RESFRIADA',     1, 1, 1),
       (2001, 'CARNE MOÍDA BOVINA CONGELADA', 2, 1, 1),
       (2002, 'COSTELA BOVINA CONGELADA',     2, 1, 1),
       (3002, 'RABO BOVINO CONGELADO',        3, 2, 1),
       (4001, 'MEIA CARCAÇA BOVINA',          4, 3, 1);

INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL,
                               TIPO_UNIDADE_MEDIDA, PESO_BRUTO, PESO_LIQUIDO, PERCENTUAL_LIMITE_PESO,
                               QUANTIDADE_EMBALAGEM, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA, ESPECIE_VOLUME,
                               TIPO_CLASSIFICACAO, PERMITE_TENDAL, DIAS_VALIDADE, SEXO, EMITIR_ETIQUETA,
                               APURACAO_QUANTIDADE_EXPEDIDA, CODIGO_BARRA, SIF, DESCRICAO_ETIQUETA)
VALUES
  (1, 1001, 'PICANHA BOVINA RESFRIADA CX 20KG',       1, 1001, 'P', 21.000, 20.000, 15, 1,  0.200, 0.800, 'CAIXA', 'CRT', 0, 45,  'M', 1, 0, '7899999010014', '1234', 'PICANHA BOVINA'),
  (2, 1002, 'CONTRAFILÉ BOVINO RESFRIADO CX 25KG',    1, 1002, 'P', 26.200, 25.000, 15, 1,  0.300, 0.900, 'CAIXA', 'CRT', 0, 45,  'M', 1, 0, '7899999010021', '1234', 'CONTRAFILÉ BOVINO'),
  (3, 1003, 'ALCATRA BOVINA RESFRIADA CX 20KG',       1, 1003, 'P', 21.000, 20.000, 15, 1,  0.200, 0.800, 'CAIXA', 'CRT', 0, 45,  'M', 1, 0, '7899999010038', '1234', 'ALCATRA BOVINA'),
  (4, 2001, 'CARNE MOÍDA BOVINA CONGELADA CX 18KG',   2, 2001, 'P', 18.800, 18.000, 15, 18, 0.020, 0.440, 'CAIXA', 'CRT', 0, 365, 'M', 1, 0, '7899999020013', '1234', 'CARNE MOÍDA BOVINA'),
  (5, 2002, 'COSTELA BOVINA CONGELADA CX 22KG',       2, 2002, 'P', 22.900, 22.000, 15, 1,  0.100, 0.800, 'CAIXA', 'CRT', 0, 365, 'M', 1, 0, '7899999020020', '1234', 'COSTELA BOVINA'),
  (6, 3002, 'RABO BOVINO CONGELADO PCT 1KG CX 12UN',  3, 3002, 'U', 1.050, 1.000,  15, 12, 0.020, 0.360, 'CAIXA', 'MIU', 0, 365, 'M', 1, 1, '7899999030029', '1234', 'RABO BOVINO'),
  (7, 4001, 'MEIA CARCAÇA BOVINA (TENDAL)',           4, 4001, 'P', 0,      0,      15, 1,  0,     0,     'PEÇA',  'CCO', 1, 7,   'M', 1, 0, '7899999040011', '1234', 'MEIA CARCAÇA');

INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN)
SELECT SEQUENCIAL_PRODUTO, CODIGO_BARRA FROM KORVA_VEN.PRODUTO;

-- contrafilé may be shipped where alcatra was ordered
INSERT INTO KORVA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (1, 3, 2);

-- ---------------------------------------------------------------------------------------------
-- Company parameters
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, TIPO_EXPEDICAO, UTILIZA_PESO_MINIMO, IMPRESSAO_ETIQUETA_AUTOMATICO,
       IMPRIME_PESO_BRUTO_ROMANEIO, SOLICITA_PLACA_EXPEDICAO, UTILIZA_REMESSA_ARMAZENAGEM, INCLUIR_DEVOLUCAO_PEPS,
       UTILIZA_SELO_FISCAL, CONFIRMA_PESO_EXPEDICAO_TENDAL, ID_AUTO_TEXTO_EXPED_LOGISTICA, EMAIL_DEST_EXPED_LOGISTICA,
       PERCENTUAL_TOLERANCIA_CARGA, DESABILITAR_PESAGEM_BALANCAO, PERMITE_PESAGEM_MULT_ROMANEIO,
       PESO_MAXIMO_BALANCAO, PESO_MINIMO_BALANCAO, EXIBE_OPCAO_NAO_ACEITA_ENCERRA,
       PESO_MINIMO_EXPEDICAO, PESO_MAXIMO_EXPEDICAO, PESO_LIMITE_EXPEDICAO,
       TRAVA_DATA_VALIDADE_EXPEDICAO, LIMITE_DIAS_ENTREGA, UTILIZA_ETIQUETA_RAST, DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS,
       IMPRIME_ETQ_CLIENTE_EXPEDICAO, ALMOXARIFADO_DEVOLUCAO, DEVOLUCAO, ALMOXARIFADO_PADRAO,
       CODIGO_ALMOXARIFADO_EXPEDICAO, EXPEDIR_COM_UMA_DEV_PENDENTE, ATIVA_CONTROLE_LOG_ETIQUETA, VERSAO_XML_NFE)
VALUES (1, 'A', 1, 1, 1, 0, 0, 0, 0, 0, 1, 'logistica@capivari.example', 5, 0, 0, 200, 200, 1,
        80, 10, 30, 1, 3, 0, 2, 5, 'N', 13, 1, 10, 12, 0, 1, '4.00'),
       (2, 'L', 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 5, 0, 0, 200, 200, 1,
        80, 10, 30, 1, 3, 0, 2, 5, 'N', NULL, 0, 20, 20, 0, 0, '4.00');

INSERT INTO KORVA_VEN.PARAMETRO_EXPORTACAO (CODIGO_EMPRESA, PERCENT_TOLERANCIA_EXPEDICAO, PESO_TOLERANCIA_EXPEDICAO,
                                           TIPO_TOLERANCIA_EXPEDICAO)
VALUES (1, 2, 0, 'P'), (2, 2, 0, 'P');

INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, EXPEDICAO, ESTORNO_EXPEDICAO, TP_MOV_EXPEDICAO_AJUSTE_SAIDA,
                                  TP_MOV_EXPEDICAO_AJUSTE_ENTDA, PRODUCAO, MIUDOS, DESOSSA, HORA_INICIO_DIA,
                                  TARA_CARRETILHA, TARA_GANCHEIRA, UTILIZA_QUEBRA_FRIO_EXPEDICAO, UTILIZA_QUARTEIO_EXPEDICAO)
VALUES (1, 'SAI', 'ENT', 'AJS', 'AJE', 10, 11, 10, '05:00', 1.500, 18.000, 0, 0),
       (2, 'SAI', 'ENT', 'AJS', 'AJE', 20, 21, 20, '05:00', 1.500, 18.000, 0, 0);

INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA, FORMATO_NUMERO_CAIXA, CODIGO_FABRICA, SIF)
VALUES (1, 0, '00000000', 101, '1234'), (2, 0, '00000000', 202, '4321');

INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, SOBRA_PRODUCAO, PERMITI_EXPEDIR_SOBRA)
VALUES (1, 'PRODUÇÃO NORMAL', 0, 0), (2, 'SOBRA DE PRODUÇÃO', 1, 0);

-- Barcode layouts: the bare box number (8), box number and plant code (11) and the full box
-- label (40: box, plant, EAN, weight in grams, decimals, production date YYMMDD, "00").
INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO)
VALUES (1, 8, 'NÚMERO DA CAIXA'), (2, 11, 'NÚMERO DA CAIXA E FÁBRICA'), (3, 40, 'ETIQUETA DE CAIXA COMPLETA');

INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS,
                                                    COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS)
VALUES (1, 1, 'NUMERO_CAIXA', 1, 8),
       (2, 2, 'NUMERO_CAIXA', 1, 8),
       (3, 2, 'CODIGO_FABRICA', 9, 3),
       (4, 3, 'NUMERO_CAIXA', 1, 8),
       (5, 3, 'CODIGO_FABRICA', 9, 3),
       (6, 3, 'EAN13', 12, 13),
       (7, 3, 'PESO_LIQUIDO', 25, 7),
       (8, 3, 'NUMERO_DECIMAIS', 32, 1),
       (9, 3, 'DATA_PRODUCAO', 33, 6);

-- ---------------------------------------------------------------------------------------------
-- Workstation: default scale, reader and label printer of this machine, for both companies.
-- Scale frames: STX, stability character (S stable, M moving), 7 weight digits with 3
-- decimals, CR (e.g. STX "S0020125" CR = 20.125 kg).
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA)
VALUES (1, 'GENERICA', 'G'), (2, 'LIDER', 'F'), (3, 'TOLEDO', 'F'), (4, 'DIGITRON', 'F');

INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, PORTA, BITS_SEGUNDOS,
       BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO, INICIO_STRING, FIM_STRING, TAMANHO_STRING, POSICOES_PESO,
       POSICOES_ESTAB, NUMERO_DECIMAIS, CASAS_DECIMAIS_ARREDONDA_PESO, CARACTER_ESTAB, CARACTER_ZERADA,
       QUANTIDADE_VERIFICACAO_PESO, SLEEP, UTILIZA_ESTABILIZACAO_BALANCA, TERMINAL_SEM_PORTA_SERIAL,
       PORTA_IMPRESSORA_1, PORTA_IMPRESSORA_2, RESOLUCAO_IMPRESSORA_ZEBRA,
       PORTA_LEITOR, TIPO_LEITOR, STRING_INICIO_LEITOR, STRING_FIM_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR,
       BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR, ENVIAR_FEEDBACK_LEITOR_SERIAL)
SELECT e.CODIGO_EMPRESA, e.CODIGO_EMPRESA, upper(:'estacao'), 'GENERICA', 'COM3', 9600,
       8, 1, 'NENHUM', 'NENHUM', 2, 13, 7, 3,
       2, 3, 3, 'S', 'M',
       3, 100, 1, 0,
       'LPT1', NULL, 203,
       'COM4', 'L', NULL, NULL, 9600, 8,
       1, 'NENHUM', 'NENHUM', 1
  FROM KORVA_FIS.EMPRESA e;

INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,
                                              DESCRICAO_BALANCA, PADRAO, COMUNICACAO, DETECTAR_PORTA_SERIAL)
SELECT p.ID_PARAMETRO_BALANCA, p.ID_PARAMETRO_BALANCA, 1, 'BALANÇA DA DOCA', 1, 'S', 0
  FROM KORVA_PCP.PARAMETRO_BALANCA p;

-- ---------------------------------------------------------------------------------------------
-- Truck weighings
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_PEC.CATEGORIA_PESAGEM (ID_CATEGORIA_PESAGEM, DESCRICAO, CONFERE_FATURAMENTO)
VALUES (1, 'EXPEDIÇÃO DE PRODUTOS', 1), (2, 'ENTRADA DE GADO', 0);

INSERT INTO KORVA_PEC.PESAGEM (ID_PESAGEM, CODIGO_EMPRESA, ID_CATEGORIA_PESAGEM, PLACA, TARA, PESO_BRUTO, PESO_LIQUIDO,
                               CANCELADO, DATA_CRIACAO, DATA_TARA, DATA_PESO_BRUTO, USUARIO_CRIACAO)
VALUES
  -- open weighing of today, shared by load 7001 and its child 7005
  (501, 1, 1, 'ABC 1D23',  9800, NULL,  NULL,  0, localtimestamp::date + time '06:40', localtimestamp::date + time '06:40', NULL, 'supervisor'),
  -- yesterday's weighing of load 7002
  (502, 1, 1, 'DEF 4G56', 15200, NULL,  NULL,  0, localtimestamp::date - 1 + time '07:10', localtimestamp::date - 1 + time '07:10', NULL, 'supervisor'),
  -- closed weighing of ten days ago (too old to be used again)
  (503, 1, 1, 'ABC 1D23',  9750, 21430, 11680, 0, localtimestamp::date - 10 + time '08:00', localtimestamp::date - 10 + time '08:00', localtimestamp::date - 10 + time '15:30', 'supervisor'),
  -- cancelled weighing of yesterday, without tare
  (504, 1, 1, 'GHI 7J89',     0, NULL,  NULL,  1, localtimestamp::date - 1 + time '09:00', NULL, NULL, 'supervisor'),
  -- today's weighing without tare
  (505, 1, 1, 'GHI 7J89',     0, NULL,  NULL,  0, localtimestamp::date + time '07:30', NULL, NULL, 'supervisor'),
  -- open weighing of company 2, load 7101
  (506, 2, 1, 'JKL 2M34', 10100, NULL,  NULL,  0, localtimestamp::date + time '06:15', localtimestamp::date + time '06:15', NULL, 'supervisor'),
  -- cancelled weighing of company 2
  (507, 2, 1, 'JKL 2M34', 10050, NULL,  NULL,  1, localtimestamp::date - 2 + time '06:00', localtimestamp::date - 2 + time '06:00', NULL, 'supervisor'),
  -- today's cattle weighing: its category is not for shipping
  (508, 1, 2, 'MNO 5P67',  9900, NULL,  NULL,  0, localtimestamp::date + time '05:50', localtimestamp::date + time '05:50', NULL, 'supervisor');

INSERT INTO KORVA_PEC.PESAGEM_ITEM (ID_PESAGEM_ITEM, ID_PESAGEM, DATA, PESO_ENTRADA, PESO_SAIDA)
VALUES (1, 501, localtimestamp::date + time '06:40', 9800, NULL),
       (2, 502, localtimestamp::date - 1 + time '07:10', 15200, NULL),
       (3, 503, localtimestamp::date - 10 + time '08:00', 9750, 21430),
       (4, 506, localtimestamp::date + time '06:15', 10100, NULL);

-- ---------------------------------------------------------------------------------------------
-- Loads, orders, items
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OBRIGA_CONFERENCIA_PESAGEM,
                                        REMESSA_ARMAZENAGEM, RETORNO_BENEF_TERCEIRO, GERA_CONSISTENCIA_ENTRADA,
                                        CONSULTA_SIT_CLIENTE_SEFAZ, GERAR_NOTA_REMESSA)
VALUES (1, 'VENDA MERCADO INTERNO', 0, 0, 0, 0, 0, 0),
       (2, 'VENDA COM CONFERÊNCIA DE PESAGEM', 1, 0, 0, 0, 0, 0);

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, SITUACAO_ROMANEIO, LOCAL_EXPEDICAO,
                                LIBERADO_EXPEDICAO, ID_PESAGEM, SEQUENCIAL_ROMANEIO_MESTRE, PLACA_VEICULO, UF_PLACA,
                                MARCA_VEICULO, CODIGO_VEICULO, SEQUENCIAL_TRANSPORTADORA, CODIGO_MOTORISTA,
                                CODIGO_ENTREGADOR, SEQUENCIAL_REGIAO_VENDA, ID_SETOR_ENTREGA, CODIGO_MODALIDADE_FRETE,
                                TIPO_TRANSPORTE, DATA_SAIDA, OBSERVACOES)
VALUES
  (7001, 1, localtimestamp::date + time '06:00',     'A', 'L', 1, 501, NULL, 'ABC 1D23', 'SP', 'MARCA TRUCK',   1, 1, 3, 4, 1, 1, 0, 'RODOVIÁRIO', localtimestamp::date + time '14:00', 'ENTREGA NA CAPITAL - DESCARGA PELA RUA LATERAL'),
  (7002, 1, localtimestamp::date - 1 + time '06:00', 'A', 'L', 1, 502, NULL, 'DEF 4G56', 'SP', 'MARCA CARRETA', 2, 2, 3, NULL, 2, 3, 0, 'RODOVIÁRIO', localtimestamp::date + time '18:00', 'CARREGAR CONGELADOS NO FUNDO'),
  (7003, 1, localtimestamp::date - 2 + time '06:00', 'A', 'L', 1, NULL, NULL, 'GHI 7J89', 'SP', 'MARCA LEVE', 3, 1, 3, NULL, 1, 2, 0, 'RODOVIÁRIO', localtimestamp::date - 1 + time '10:00', NULL),
  (7004, 1, localtimestamp::date + time '07:00',     'A', 'L', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 2, NULL, 9, NULL, NULL, 'AGUARDANDO LIBERAÇÃO DO COMERCIAL'),
  (7005, 1, localtimestamp::date + time '06:30',     'A', 'L', 1, 501, 7001, 'ABC 1D23', 'SP', 'MARCA TRUCK',  1, 1, 3, 4, 4, NULL, 0, 'RODOVIÁRIO', localtimestamp::date + time '14:00', 'CARGA COMPLEMENTAR DO ROMANEIO 7001'),
  (7101, 2, localtimestamp::date + time '06:00',     'A', 'L', 1, 506, NULL, 'JKL 2M34', 'MT', 'MARCA TRUCK',  4, 2, 5, NULL, 3, NULL, 0, 'RODOVIÁRIO', localtimestamp::date + time '16:00', NULL),
  (7102, 2, localtimestamp::date - 1 + time '06:00', 'A', 'L', 1, NULL, NULL, 'JKL 2M34', 'MT', 'MARCA TRUCK', 4, 2, 5, NULL, 3, NULL, 0, 'RODOVIÁRIO', localtimestamp::date + time '16:00', NULL),
  (7103, 2, localtimestamp::date - 3 + time '06:00', 'A', 'L', 1, NULL, NULL, 'JKL 2M34', 'MT', 'MARCA TRUCK', 4, 2, 5, NULL, 3, NULL, 0, 'RODOVIÁRIO', localtimestamp::date - 2 + time '09:00', NULL),
  -- a cancelled load never appears in the list
  (7104, 2, localtimestamp::date + time '06:00',     'C', 'L', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 3, NULL, 9, NULL, NULL, 'ROMANEIO CANCELADO');

INSERT INTO KORVA_VEN.ROMANEIO_LOG (SEQUENCIAL_ROMANEIO, DATA_INICIO, USUARIO_INICIO)
VALUES (7002, localtimestamp::date - 1 + time '07:30', :'db_user'),
       (7003, localtimestamp::date - 2 + time '07:00', :'db_user'),
       (7102, localtimestamp::date - 1 + time '07:00', :'db_user'),
       (7103, localtimestamp::date - 3 + time '07:00', :'db_user');

INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO,
                              SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE, CODIGO_AGENTE, DATA_PEDIDO, DATA_ENTREGA,
                              SITUACAO, EXPEDIDO, FECHADO, REENTREGA, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO, OBSERVACAO,
                              SITUACAO_SEFAZ_EXPEDICAO, VALOR_TOTAL)
VALUES
  (800101, 800101, 1, 7001, 1, 101, 11, localtimestamp::date - 2, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1, 'ENTREGAR ATÉ AS 10H',        'H', 18500.00),
  (800102, 800102, 1, 7001, 1, 104, 11, localtimestamp::date - 2, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 2, NULL,                         'H',  6900.00),
  (800201, 800201, 1, 7002, 1, 103, 11, localtimestamp::date - 3, localtimestamp::date,     'A', 0, 1, 0, 'L', 1, NULL,                         'H', 11800.00),
  (800202, 800202, 1, 7002, 1, 102, 12, localtimestamp::date - 3, localtimestamp::date,     'A', 0, 1, 0, 'L', 2, 'CLIENTE RECEBE SÓ PELA MANHÃ','H',  4100.00),
  (800301, 800301, 1, 7003, 1, 101, 11, localtimestamp::date - 4, localtimestamp::date - 1, 'A', 0, 1, 0, 'L', 1, NULL,                         'H',  3900.00),
  (800401, 800401, 1, 7004, 1, 101, 11, localtimestamp::date - 1, localtimestamp::date + 2, 'A', 0, 1, 0, 'L', 1, NULL,                         NULL, 3100.00),
  (800402, 800402, 1, 7004, 1, 106, 11, localtimestamp::date - 1, localtimestamp::date + 2, 'A', 0, 1, 0, 'L', 2, 'CLIENTE INATIVO',            NULL, 1500.00),
  (800501, 800501, 1, 7005, 1, 103, 11, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1, NULL,                         'H',  1300.00),
  (900101, 900101, 2, 7101, 1, 105, 12, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 1, NULL,                         'H',  5200.00),
  (900102, 900102, 2, 7101, 1, 102, 12, localtimestamp::date - 1, localtimestamp::date + 1, 'A', 0, 1, 0, 'L', 2, NULL,                         'H',  6100.00),
  (900201, 900201, 2, 7102, 1, 102, 12, localtimestamp::date - 2, localtimestamp::date,     'A', 0, 1, 0, 'L', 1, NULL,                         'H',  8000.00),
  (900301, 900301, 2, 7103, 1, 105, 12, localtimestamp::date - 4, localtimestamp::date - 2, 'A', 0, 1, 0, 'L', 1, NULL,                         'H',  4000.00),
  -- a cancelled order of load 7002 (not counted)
  (800203, 800203, 1, 7002, 1, 104, 11, localtimestamp::date - 3, localtimestamp::date,     'C', 0, 1, 0, 'L', 3, 'PEDIDO CANCELADO PELO CLIENTE', NULL, 900.00);

-- items: SEQUENCIAL_ITEM_PEDIDO = order number * 10 + item
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
                                   QUANTIDADE_ORIGINAL, QUANTIDADE_FATURAR, VALOR_UNITARIO, MODO_EMBARQUE)
SELECT i.item, i.pedido, p.SEQUENCIAL_PRODUTO, i.qtde, i.qtde, i.qtde, i.valor, 'L'
  FROM (VALUES (8001011, 800101, 1001, 200.000, 69.90), (8001012, 800101, 2001, 180.000, 24.90),
               (8001021, 800102, 1002, 100.000, 54.90), (8001022, 800102, 3002,  24.000, 19.90),
               (8002011, 800201, 1001, 120.000, 69.90), (8002012, 800201, 1003,  80.000, 44.90),
               (8002021, 800202, 2002, 110.000, 29.90),
               (8002031, 800203, 1001,  20.000, 69.90),
               (8003011, 800301, 1002,  50.000, 54.90),
               (8004011, 800401, 1001,  40.000, 69.90),
               (8004021, 800402, 2001,  54.000, 24.90),
               (8005011, 800501, 2001,  36.000, 24.90),
               (9001011, 900101, 1001,  60.000, 72.50),
               (9001021, 900102, 1002,  75.000, 56.80),
               (9002011, 900201, 1001, 100.000, 72.50),
               (9003011, 900301, 1002,  50.000, 56.80))
       AS i (item, pedido, produto, qtde, valor)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = i.produto;

-- ---------------------------------------------------------------------------------------------
-- Boxes. Each row: box number, product code, warehouse, days since production, net weight.
-- The expiry date follows from the product's shelf life.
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
       'PRD', 'PRD', c.lote, e.SIF, 'E', 'supervisor'
  FROM (VALUES
          -- company 1, fresh (chamber 10); first in, first out by expiry date
          ('10000101', 1001, 10,  3, 20.115, 1), ('10000102', 1001, 10,  3, 19.870, 1),
          ('10000103', 1001, 10,  4, 20.340, 1), ('10000104', 1001, 10,  5, 20.020, 1),
          ('10000105', 1001, 10,  6, 19.760, 1), ('10000106', 1001, 10,  8, 20.210, 1),
          ('10000109', 1001, 10, 50, 20.010, 1), ('10000110', 1001, 10, 47, 19.900, 1),
          ('10000201', 1002, 10,  2, 25.110, 1), ('10000202', 1002, 10,  2, 24.880, 1),
          ('10000203', 1002, 10,  3, 25.300, 1), ('10000204', 1002, 10,  4, 24.950, 1),
          ('10000206', 1002, 10, 46, 24.990, 1),
          ('10000301', 1003, 10,  1, 20.050, 1), ('10000302', 1003, 10,  2, 19.980, 1),
          ('10000303', 1003, 10,  3, 20.160, 1), ('10000304', 1003, 10,  4, 20.220, 1),
          -- company 1, frozen (chamber 11); first in, first out by production date
          ('10000401', 2001, 11,   5, 18.020, 1), ('10000402', 2001, 11,   8, 17.960, 1),
          ('10000403', 2001, 11,  12, 18.050, 1), ('10000404', 2001, 11,  15, 18.010, 1),
          ('10000405', 2001, 11,  20, 17.990, 1), ('10000406', 2001, 11,  25, 18.030, 1),
          ('10000408', 2001, 11, 370, 17.980, 1),
          ('10000501', 2002, 11,  7, 22.150, 1), ('10000502', 2002, 11, 14, 21.870, 1),
          ('10000503', 2002, 11, 21, 22.340, 1), ('10000504', 2002, 11, 28, 22.060, 1),
          ('10000505', 2002, 11, 35, 21.920, 1),
          -- offal (no first in, first out): two boxes close to their expiry date
          ('10000601', 3002, 11,  10, 12.040, 1), ('10000602', 3002, 11,  11, 11.980, 1),
          ('10000603', 3002, 11,  12, 12.010, 1), ('10000604', 3002, 11,  13, 12.060, 1),
          ('10000605', 3002, 11, 363, 12.020, 1), ('10000606', 3002, 11, 360, 11.990, 1),
          -- company 1, carcasses on the rail (tendal)
          ('10000701', 4001, 12,  1, 121.400, 1), ('10000702', 4001, 12,  1, 118.900, 1),
          -- company 1, special cases: cancelled, blocked, production surplus
          ('10000801', 1001, 10,  4, 20.000, 1), ('10000802', 1001, 10,  4, 20.130, 1),
          ('10000803', 1002, 10,  3, 24.700, 2),
          -- company 1, boxes shipped below (linked to loads 7002 and 7003)
          ('10000901', 1001, 10,  5, 20.120, 1), ('10000902', 1001, 10,  5, 19.950, 1),
          ('10000903', 1001, 10,  6, 20.240, 1),
          ('10000905', 1002, 10,  3, 25.180, 1), ('10000906', 1002, 10,  3, 25.060, 1),
          -- company 2
          ('20000101', 1001, 20,  2, 20.060, 1), ('20000102', 1001, 20,  3, 19.910, 1),
          ('20000103', 1001, 20,  4, 20.270, 1), ('20000104', 1001, 20,  5, 20.140, 1),
          ('20000105', 1001, 20,  6, 19.830, 1), ('20000106', 1001, 20,  7, 20.190, 1),
          ('20000107', 1001, 20, 48, 20.000, 1),
          ('20000201', 1002, 20,  2, 25.020, 1), ('20000202', 1002, 20,  3, 24.910, 1),
          ('20000203', 1002, 20,  4, 25.230, 1), ('20000204', 1002, 20,  5, 25.080, 1),
          ('20000401', 2001, 21, 10, 18.040, 1), ('20000402', 2001, 21, 25, 17.970, 1),
          ('20000403', 2001, 21, 40, 18.020, 1),
          -- company 2, boxes shipped below (loads 7102 and 7103)
          ('20000901', 1001, 20,  4, 20.330, 1), ('20000902', 1001, 20,  4, 19.880, 1),
          ('20000903', 1002, 20,  5, 25.140, 1), ('20000904', 1002, 20,  5, 24.960, 1))
       AS c (caixa, produto, almox, dias, peso, lote)
  JOIN KORVA_VEN.PRODUTO p ON p.CODIGO_PRODUTO = c.produto
  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.almox
  JOIN KORVA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = a.CODIGO_EMPRESA
 ORDER BY c.caixa;

UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE NUMERO_CAIXA = '10000801';

INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, USUARIO, MENSAGEM_ERRO)
SELECT ID_LOTE_ENTRADA, 1, 1, localtimestamp - interval '2 hours', 'supervisor',
       'Operação não permitida! Caixa bloqueada pela Qualidade para análise de temperatura.'
  FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = '10000802';
UPDATE KORVA_PCP.LOTE_ENTRADA SET BLOQUEADO = 1 WHERE NUMERO_CAIXA = '10000802';

-- ---------------------------------------------------------------------------------------------
-- Box links (the triggers mark the boxes shipped and total the items)
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, PESO, TARA, DATA_PRODUCAO,
                                        SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO, CODIGO_ALMOXARIFADO,
                                        IMPORTADO, NOME_TERMINAL, USUARIO_CRIACAO)
SELECT v.item, le.NUMERO_CAIXA, le.NUMERO_CAIXA, le.PESO, le.TARA_TOTAL, le.DATA_IMPRESSA,
       le.SEQUENCIAL_PRODUTO, le.QUANTIDADE, v.quando, le.CODIGO_ALMOXARIFADO, 0, upper(:'estacao'), :'db_user'
  FROM (VALUES (8002011, '10000901', localtimestamp::date - 1 + time '08:01'),
               (8002011, '10000902', localtimestamp::date - 1 + time '08:02'),
               (8002011, '10000903', localtimestamp::date - 1 + time '08:03'),
               (8003011, '10000905', localtimestamp::date - 2 + time '08:00'),
               (8003011, '10000906', localtimestamp::date - 2 + time '08:01'),
               (9002011, '20000901', localtimestamp::date - 1 + time '09:00'),
               (9002011, '20000902', localtimestamp::date - 1 + time '09:01'),
               (9003011, '20000903', localtimestamp::date - 3 + time '09:00'),
               (9003011, '20000904', localtimestamp::date - 3 + time '09:01'))
       AS v (item, caixa, quando)
  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.NUMERO_CAIXA = v.caixa
 ORDER BY v.quando;

-- the items of loads 7003 and 7103 are complete and closed
UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO IN (8003011, 9003011);

INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DATA, USERNAME, DESCRICAO, LIBERACAO)
VALUES (8003011, localtimestamp::date - 2 + time '08:02', :'db_user', '(ENCERRAMENTO) - PRODUTO : 1002 - PEDIDO : 800301', 0),
       (9003011, localtimestamp::date - 3 + time '09:02', :'db_user', '(ENCERRAMENTO) - PRODUTO : 1002 - PEDIDO : 900301', 0);

-- ---------------------------------------------------------------------------------------------
-- Integration: the shipping webhook is registered but switched off (no URL)
-- ---------------------------------------------------------------------------------------------
INSERT INTO KORVA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA)
VALUES (1, 'VelmoranWebhooks', NULL, NULL, NULL);
INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE, RESOLVE_AUTOMATICO)
VALUES (1, 1, 'Expedicao', '/webhooks/expedicao', 0);

SELECT KORVA_ADMIN.AJUSTA_SEQUENCIAS();
-- new box numbers continue after the demo's
SELECT setval('KORVA_PCP.SQ_NUMERO_CAIXA', 30000000);
SELECT KORVA.LIMPA_SESSOES_ORFAS();
SELECT set_config('korva.demo_operador', '', false);

-- ---------------------------------------------------------------------------------------------
-- Demo loads (status as the load list derives it; company 1 = FRIGORÍFICO VALE DO CAPIVARI,
-- company 2 = FRIGORÍFICO SERRA AZUL):
--
--   load  company  date       status     notes
--   7001  1        today      PENDENTE   orders 800101 (picanha 200 kg, carne moída 180 kg),
--                                        800102 (contrafilé 100 kg, rabo 24 un); weighing 501
--   7002  1        yesterday  PROCESSO   order 800201: 3 picanha boxes of 120 kg read, alcatra
--                                        80 kg; 800202 costela 110 kg; cancelled order 800203;
--                                        weighing 502
--   7003  1        -2 days    CONCLUIDO  order 800301: contrafilé 50 kg, 2 boxes, item closed
--   7004  1        today      PENDENTE   not released for shipping (opening it is refused);
--                                        order 800402 belongs to the inactive customer 106
--   7005  1        today      PENDENTE   child load of 7001 (same truck, weighing 501)
--   7101  2        today      PENDENTE   orders 900101 (picanha 60 kg), 900102 (contrafilé 75 kg)
--   7102  2        yesterday  PROCESSO   order 900201: 2 picanha boxes of 100 kg read
--   7103  2        -3 days    CONCLUIDO  order 900301: contrafilé 50 kg, 2 boxes, item closed
--   7104  2        today      (cancelled load, never listed)
--
-- Boxes to read (8-digit numbers; layouts for 8, 11 and 40-character codes are configured).
-- Fresh lines apply first in, first out by expiry (warning from 2 days, refusal from 5 days
-- younger than the oldest box in stock); frozen beef by production date (10 and 30 days).
--
--   10000106  picanha, company 1, oldest picanha in stock: accepted (load 7001, 7002)
--   10000105  picanha, company 1, 2 days younger than the oldest: accepted with a warning
--   10000101  picanha, company 1, 5 days younger than the oldest: refused (first in, first out)
--   10000204  contrafilé, company 1, oldest in stock: accepted (order 800102)
--   10000406  carne moída, company 1, frozen, oldest in stock: accepted (order 800101)
--   10000401  carne moída, company 1, 20 days younger than the oldest: accepted with a warning
--   10000601  rabo (sold by units, 12 per box), company 1, in stock: accepted (order 800102)
--   10000605  rabo, company 1, expires in 2 days: refused (delivery limit of 3 days)
--   10000109  picanha, company 1, expired 5 days ago
--   10000408  carne moída, company 1, expired
--   10000801  picanha, company 1, cancelled box
--   10000802  picanha, company 1, blocked by quality control
--   10000803  contrafilé, company 1, production surplus (not to be shipped)
--   10000901  picanha, company 1, already shipped in load 7002 (order 800201)
--   10000905  contrafilé, company 1, already shipped in load 7003 (order 800301)
--   20000106  picanha, company 2, oldest in stock: accepted (load 7101)
--   20000101  picanha, company 2, in stock (refused by first in, first out on 7101; a box of
--             another company when read on a company 1 load)
--   20000107  picanha, company 2, expired
--   20000901  picanha, company 2, already shipped in load 7102
--
-- Truck weighings: 501 (today, open, ABC 1D23), 502 (yesterday, DEF 4G56), 503 (10 days old),
-- 504 (cancelled and without tare), 505 (today, without tare), 506 (company 2, today),
-- 507 (company 2, cancelled), 508 (category not available for shipping).
-- ---------------------------------------------------------------------------------------------
