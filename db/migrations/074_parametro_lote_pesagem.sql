-- Lot parameters as the weighing panel picks them: the company's lots by number, of an origin
-- ('T' hook line) and an operation ('PR' production). Added only where missing, so the weighing
-- panel's own columns, when they came first, stay as they are.
ALTER TABLE KORVA_PCP.PARAMETRO_LOTE ADD COLUMN IF NOT EXISTS NUMERO_LOTE numeric(10);
ALTER TABLE KORVA_PCP.PARAMETRO_LOTE ADD COLUMN IF NOT EXISTS CODIGO_EMPRESA numeric(10);
ALTER TABLE KORVA_PCP.PARAMETRO_LOTE ADD COLUMN IF NOT EXISTS ORIGEM char(1);
ALTER TABLE KORVA_PCP.PARAMETRO_LOTE ADD COLUMN IF NOT EXISTS OPERACAO varchar(2);
CREATE INDEX IF NOT EXISTS PARAMETRO_LOTE_EMPRESA_IX ON KORVA_PCP.PARAMETRO_LOTE (CODIGO_EMPRESA, NUMERO_LOTE);
