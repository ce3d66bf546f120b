-- A synthetic plant for the load-list benchmark: :quantidade loads of company 1 spread over
-- the 15 days before :inicio (a period of its own, away from the demo's), each with three
-- orders of four items; one load in three has two boxes read into its first item.
-- Run on a database with the demo plant: psql -v quantidade=20000 -v inicio="'2020-03-31'" -f ...
\set ON_ERROR_STOP 1
BEGIN;
CREATE TEMP TABLE ref AS
  SELECT (SELECT min(CODIGO_CLIENTE) FROM KORVA_FIN.CLIENTE) AS cliente,
         (SELECT min(SEQUENCIAL_PRODUTO) FROM KORVA_VEN.PRODUTO) AS produto,
         (SELECT min(CODIGO_AGENTE) FROM KORVA_FIN.REPRESENTANTE) AS agente;

CREATE TEMP TABLE rom AS
  SELECT nextval('KORVA_VEN.SQ_ROMANEIO') AS seq, g,
         CAST(:inicio AS timestamp) - (g % 15) * interval '1 day' + (g % 86400) * interval '1 second' AS data
    FROM generate_series(1, :quantidade) g;
INSERT INTO KORVA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, LOCAL_EXPEDICAO, LIBERADO_EXPEDICAO, PLACA_VEICULO, OBSERVACOES)
  SELECT seq, 1, data, 'L', 1, 'SIN ' || lpad((g % 10000)::text, 4, '0'), 'Carga sintética ' || g FROM rom;

CREATE TEMP TABLE ped AS
  SELECT nextval('KORVA_VEN.SQ_PEDIDO') AS seq, r.seq AS romaneio, r.g, k
    FROM rom r CROSS JOIN generate_series(1, 3) k;
INSERT INTO KORVA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, CODIGO_CLIENTE, CODIGO_AGENTE, SITUACAO)
  SELECT p.seq, 900000000 + p.seq, 1, p.romaneio, ref.cliente, ref.agente, CASE WHEN p.g % 7 = 0 THEN 'F' ELSE 'A' END
    FROM ped p, ref;

CREATE TEMP TABLE itm AS
  SELECT nextval('KORVA_VEN.SQ_ITEM_PEDIDO') AS seq, p.seq AS pedido, p.g, p.k, j
    FROM ped p CROSS JOIN generate_series(1, 4) j;
INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO)
  SELECT i.seq, i.pedido, ref.produto, 100, CASE WHEN i.g % 5 = 0 THEN 1 ELSE 0 END FROM itm i, ref;

INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO)
  SELECT i.seq, 'S' || i.seq || '-' || c, ref.produto, 20
    FROM itm i CROSS JOIN generate_series(1, 2) c, ref
   WHERE i.g % 3 = 0 AND i.k = 1 AND i.j = 1;
COMMIT;
ANALYZE;
