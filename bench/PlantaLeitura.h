/*
 * Holds the script for the read benchmarks' plant and the one call that runs it. constroiPlanta
 * looks for load 92000001 and, only when it is absent, sends sqlPlanta as a single multi-statement
 * request, then refreshes statistics. The script stages boxes, orders and items in the temp tables
 * cx, ped and itm and derives every real row from them, so boxes and items agree by idx. Only
 * after triggers are switched back on does it recompute the order and load counters. Trace: box g
 * = 1000 is product 920001, rank 5, shipped in item idx 41000, which is item j = 0 of order 10250
 * on load 92002563.
 */
#pragma once

// The synthetic plant of the box-read benchmarks (company 92, a million boxes, 50,000 orders),
// built on first use and kept: shared by the programs that read boxes into its load 92000001.

#include "Medicao.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>

namespace korva::bench {

// The plant, in one transaction. Bulk rows go in without the per-row triggers: the boxes'
// shipped state, the item totals and the order counters those triggers keep are written with the
// rows, the counters of the orders under test and of the loads at the end.
// Boxes: product p = g % 200, rank r = g / 200 among the product's boxes (0 the oldest, 90 days
// ago); the oldest 2,000 of each product are shipped, in item idx = 40000 + p + 200 (r % 800).
// Orders: order o is the (o % 4 + 1)th of load o / 4 + 1 (one load every 10 minutes or so back to
// 90 days ago), its items are idx = 4 o + j; orders from 10000 on (loads older than 18 days) are
// shipped and invoiced. Order 0 is the one under test.
inline const char *const sqlPlanta = R"(
BEGIN;
SET LOCAL session_replication_role = replica;
INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG) VALUES (1) ON CONFLICT DO NOTHING;
INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, UF, SIF, CODIGO_FABRICA)
VALUES (92, 'Frigorífico Sintético da Leitura', 'LEITURA', 'SP', '9292', 92);
INSERT INTO KORVA_VEN.PARAMETROS (CODIGO_EMPRESA, TIPO_EXPEDICAO, IMPRIME_PESO_BRUTO_ROMANEIO, EXIBE_OPCAO_NAO_ACEITA_ENCERRA,
       PESO_MINIMO_EXPEDICAO, PESO_MAXIMO_EXPEDICAO, PESO_LIMITE_EXPEDICAO, TRAVA_DATA_VALIDADE_EXPEDICAO, LIMITE_DIAS_ENTREGA,
       DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS, IMPRIME_ETQ_CLIENTE_EXPEDICAO, ALMOXARIFADO_PADRAO, CODIGO_ALMOXARIFADO_EXPEDICAO)
VALUES (92, 'A', 1, 1, 80, 10, 30, 1, 3, 2, 5, 'N', 920, 920);
INSERT INTO KORVA_VEN.PARAMETRO_EXPORTACAO (CODIGO_EMPRESA, PERCENT_TOLERANCIA_EXPEDICAO, TIPO_TOLERANCIA_EXPEDICAO)
VALUES (92, 2, 'P');
INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, EXPEDICAO, ESTORNO_EXPEDICAO, TP_MOV_EXPEDICAO_AJUSTE_SAIDA,
       TP_MOV_EXPEDICAO_AJUSTE_ENTDA, PRODUCAO, MIUDOS, DESOSSA, HORA_INICIO_DIA, TARA_CARRETILHA, TARA_GANCHEIRA)
VALUES (92, 'SAI', 'ENT', 'AJS', 'AJE', 920, 922, 920, '05:00', 1.5, 18);
INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA, FORMATO_NUMERO_CAIXA, CODIGO_FABRICA, SIF)
VALUES (92, 0, '0000000000', 92, '9292');
INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO) VALUES (920, 'Produção normal');
INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, CONSULTA_SIT_CLIENTE_SEFAZ)
VALUES (920, 'Venda mercado interno', 0);
-- the plant's labels carry the bare 10-digit box number
INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO)
VALUES (920, 10, 'Número da caixa (10)');
INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, ID_PARAMETRO_CODIGO_BARRAS,
       COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES (920, 920, 'NUMERO_CAIXA', 1, 10);
INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA)
VALUES (920, 'Câmara 01 - resfriados', 92), (921, 'Câmara 02 - resfriados', 92), (922, 'Câmara 03 - congelados', 92);
INSERT INTO KORVA_VEN.ENTIDADE (ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, TIPO_PESSOA, UF, ATIVA)
SELECT 920000 + g, 'Cliente Sintético ' || g || ' Ltda', 'CLIENTE ' || g, 'J', 'SP', 1 FROM generate_series(0, 49) g;
INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTAZIA, UF, ISENTA_PEPS)
SELECT ID_ENTIDADE, ID_ENTIDADE, RAZAO_SOCIAL, NOME_FANTASIA, UF, 0 FROM KORVA_VEN.ENTIDADE
 WHERE ID_ENTIDADE BETWEEN 920000 AND 920049;
INSERT INTO KORVA_VEN.LINHA (SEQUENCIAL_LINHA, DESCRICAO, CODIGO_EMPRESA, ORIGEM, LOCAL_EMBARQUE, VALIDA_PRODUCAO_EXPEDICAO,
       HABILITA_PEPS, DIAS_ALERTA_PEPS, DIAS_BLOQUEIO_PEPS)
VALUES (921, 'Resfriados', 92, 'D', 1, 1, 2, 2, 5), (922, 'Congelados', 92, 'D', 1, 1, 1, 10, 30);
INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO)
SELECT 920000 + g, 'Material sintético ' || g FROM generate_series(1, 200) g;
INSERT INTO KORVA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, PESO_BRUTO,
       PESO_LIQUIDO, EMBALAGEM_INDIVIDUAL, EMBALAGEM_COLETIVA, ESPECIE_VOLUME, TIPO_CLASSIFICACAO, DIAS_VALIDADE, SEXO,
       CODIGO_BARRA, SIF)
SELECT 920000 + g, 920000 + g, CASE WHEN g <= 100 THEN 'Corte resfriado ' ELSE 'Corte congelado ' END || g,
       CASE WHEN g <= 100 THEN 921 ELSE 922 END, 920000 + g, 21, 20, 0.2, 0.8, 'CAIXA', 'CRT',
       CASE WHEN g <= 100 THEN 120 ELSE 365 END, 'M', '789920' || lpad(g::text, 7, '0'), '9292'
  FROM generate_series(1, 200) g;
INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN)
SELECT SEQUENCIAL_PRODUTO, CODIGO_BARRA FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO BETWEEN 920001 AND 920200;

CREATE TEMP TABLE cx AS
SELECT nextval('KORVA_PCP.SQ_LOTE_ENTRADA') AS id, g, '92' || lpad(g::text, 8, '0') AS numero, 920001 + g % 200 AS produto,
       CASE WHEN g % 200 < 100 THEN 920 + (g / 200) % 2 ELSE 922 END AS almox,
       d.dia + time '05:00' + (g % 720) * interval '1 minute' AS producao,
       d.dia + CASE WHEN g % 200 < 100 THEN 120 ELSE 365 END AS validade, 19.5 + (g % 1000) / 1000.0 AS peso,
       CASE WHEN g / 200 < 2000 THEN 40000 + g % 200 + 200 * ((g / 200) % 800) END AS idx,
       CASE WHEN g / 200 < 2000 THEN nextval('KORVA_VEN.SQ_ITEM_PEDIDO_LOTE') END AS link
  FROM generate_series(0, 999999) g
 CROSS JOIN LATERAL (SELECT localtimestamp::date - 90 + (g / 200) * 90 / 5000 AS dia) d;
CREATE TEMP TABLE ped AS
SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, o, 92000001 + o / 4 AS romaneio, o % 4 + 1 AS k, o >= 10000 AS expedido
  FROM generate_series(0, 49999) o;
CREATE TEMP TABLE itm AS
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO') AS seq, p.seq AS pedido, p.expedido, 4 * p.o + j AS idx,
       920001 + (4 * p.o + j) % 200 AS produto, coalesce(x.n, 0) AS n, coalesce(x.peso, 0) AS peso
  FROM ped p CROSS JOIN generate_series(0, 3) j
  LEFT JOIN (SELECT idx, count(*) AS n, sum(peso) AS peso FROM cx WHERE idx IS NOT NULL GROUP BY idx) x ON x.idx = 4 * p.o + j
 WHERE p.o > 0;

INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO)
SELECT 92000000 + l, 92, localtimestamp::date - (l - 1) * 90 / 12500 + time '06:00' + (l % 600) * interval '1 minute', 1,
       'LEI ' || lpad((l % 10000)::text, 4, '0')
  FROM generate_series(1, 12500) l;
INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, SEQUENCIAL_CATEGORIA_PEDIDO,
       CODIGO_CLIENTE, DATA_PEDIDO, DATA_ENTREGA, SITUACAO, EXPEDIDO, FECHADO, LOCAL_EXPEDICAO, ORDEM_CARREGAMENTO,
       SITUACAO_SEFAZ_EXPEDICAO, ITENS_NAO_EXPEDIDOS, CAIXAS_LIDAS, QUANTIDADE_LIDA, PESO_LIQUIDO_LIDO, PESO_BRUTO_LIDO)
SELECT p.seq, p.seq, 92, p.romaneio, 920, 920000 + p.o % 50, r.DATA - interval '2 days', r.DATA + interval '1 day',
       CASE WHEN p.expedido THEN 'F' ELSE 'A' END, CASE WHEN p.expedido THEN 1 ELSE 0 END, 1, 'L', p.k, 'H',
       CASE WHEN p.expedido THEN 0 ELSE 4 END, coalesce(c.n, 0), coalesce(c.n, 0), coalesce(c.peso, 0),
       coalesce(c.peso, 0) + coalesce(c.n, 0)
  FROM ped p JOIN KORVA_VEN.ROMANEIO r ON r.SEQUENCIAL_ROMANEIO = p.romaneio
  LEFT JOIN (SELECT pedido, sum(n) AS n, sum(peso) AS peso FROM itm GROUP BY pedido) c ON c.pedido = p.seq;
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_ORIGINAL,
       QUANTIDADE_FATURAR, QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO, CAIXAS_LIDAS, PESO_BRUTO_EXPEDIDO, EXPEDIDO, MODO_EMBARQUE,
       VALOR_UNITARIO)
SELECT seq, pedido, produto, 60, 60, 60, n, peso, n, peso + n, CASE WHEN expedido THEN 1 ELSE 0 END, 'L', 32.5 FROM itm;
-- the order under test: five chilled and five frozen products, more than a day's reading each
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, QUANTIDADE_ORIGINAL,
       QUANTIDADE_FATURAR, MODO_EMBARQUE, VALOR_UNITARIO)
SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO'), p.seq, 920001 + d + 100 * h, 100000, 100000, 100000, 'L', 32.5
  FROM ped p CROSS JOIN generate_series(0, 1) h CROSS JOIN generate_series(0, 4) d WHERE p.o = 0;
INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, CODIGO_FABRICA,
       DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE, DATA_ETIQUETA, PESO, TARA_TOTAL, TARA_EMBALAGEM, TARA_CAIXA, QUANTIDADE,
       NUMERO_LOTE, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, ID_PARAMETRO_LOTE, CODIGO_SIF, ORIGEM_ETIQUETA, EXPEDIDO,
       ID_ITEM_PEDIDO_LOTE, BLOQUEADO, USUARIO_CRIACAO)
SELECT id, numero, produto, almox, 92, producao, producao, validade, producao + interval '2 minutes', peso, 1, 0.2, 0.8, 1,
       to_char(producao, 'YYMMDD') || '-92', 'PRD', 'PRD', 920, '9292', 'E', CASE WHEN link IS NULL THEN 0 ELSE 1 END, link,
       CASE WHEN link IS NULL AND g % 997 = 0 THEN 1 ELSE 0 END, 'producao'
  FROM cx;
-- one free box in a thousand blocked by quality control
INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, USUARIO,
       MENSAGEM_ERRO)
SELECT id, 92, 1, producao + interval '6 hours', 'qualidade', 'Operação não permitida! Caixa bloqueada pela Qualidade.'
  FROM cx WHERE link IS NULL AND g % 997 = 0;
INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, ID_LOTE_ENTRADA,
       SEQUENCIAL_PRODUTO, PESO, TARA, QUANTIDADE, QUANTIDADE_APURADA, PESO_BRUTO, DATA_PRODUCAO, DATA_MOVIMENTACAO,
       CODIGO_ALMOXARIFADO, NOME_TERMINAL, USUARIO_CRIACAO)
SELECT c.link, i.seq, c.numero, c.numero, c.id, c.produto, c.peso, 1, 1, 1, c.peso + 1, c.producao,
       localtimestamp::date - (i.idx / 16) * 90 / 12500 + time '09:00' + (c.g % 300) * interval '1 second', c.almox,
       'DOCA 01', 'expedicao'
  FROM cx c JOIN itm i ON i.idx = c.idx;

SET LOCAL session_replication_role = origin;
SELECT KORVA_VEN.ATUALIZA_CONTADORES_PEDIDO(seq) FROM ped WHERE romaneio = 92000001;
SELECT KORVA_VEN.ATUALIZA_SITUACAO_ROMANEIO(92000000 + l) FROM generate_series(1, 12500) l;
COMMIT;
)";

// Builds the plant at most once per database. The script inserts load 92000001 inside its one
// transaction, so finding that load means the whole script committed.
inline void constroiPlanta(PGconn *c)
{
    // SELECT 1 returns one row when the load exists and none otherwise, so the row count alone
    // decides. An error result also counts zero rows and leads to a build attempt.
    PGresult *r = PQexec(c, "SELECT 1 FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 92000001");
    const bool existe = PQntuples(r) == 1;
    PQclear(r);
    // Nothing beyond this one load is checked, so a database that already holds the load is taken
    // as built.
    if (existe)
        return;
    std::printf("building the synthetic plant (once)...\n");
    // The flush puts the notice on screen before the long build, even when stdout is a fully
    // buffered pipe.
    std::fflush(stdout);
    // Timing starts after the check, so a run that finds the plant prints nothing.
    const auto inicio = Clock::now();
    // Sent as one PQexec, the script runs statement by statement inside its own BEGIN and COMMIT.
    // On any error exec ends the program and the server rolls back the open transaction, so a
    // failed build leaves nothing behind and the next run builds again. Dates use integer
    // arithmetic: box rank r lands on today - 90 + r*90/5000, so rank 4999 is yesterday. Load l
    // lands on today - (l-1)*90/12500, so load 2501, which holds order 10000, is 18 days back.
    // Shipped idx runs from 40000 to 199999, exactly the items of orders 10000 to 49999, and idx %
    // 200 equals the box's product.
    exec(c, sqlPlanta);
    // VACUUM cannot run inside a transaction block, so it comes after the committed script as a
    // statement of its own. With no table named it covers the whole database, and the analyze
    // gives the planner statistics for the new rows before the first timed reads.
    exec(c, "VACUUM ANALYZE");
    // The steady-clock span covers the script and the vacuum together, in seconds.
    std::printf("  built in %.1f s\n", std::chrono::duration<double>(Clock::now() - inicio).count());
}

} // namespace korva::bench
