-- Barcode layouts are looked up by key on every read: the key index also carries the layout id,
-- so the layouts of a key come from the index alone, already in the order whose first row wins.
DROP INDEX KORVA_PCP.PARAMETRO_CODIGO_BARRAS_CHAVE_IX;
CREATE INDEX PARAMETRO_CODIGO_BARRAS_CHAVE_IX
  ON KORVA_PCP.PARAMETRO_CODIGO_BARRAS (CAMPO_CHAVE, ID_PARAMETRO_CODIGO_BARRAS);
