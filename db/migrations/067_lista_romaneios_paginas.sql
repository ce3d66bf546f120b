-- The load list is read a page at a time, newest load number first: a page walks down a
-- company's load numbers from the last one shown, and the period's dates are checked in the
-- index itself, so a page costs the same at the top of the list and deep in it, and loads
-- outside the period are passed over without reading their rows. Only columns that do not
-- change while a truck is loaded are indexed, so the counts the box reads keep on the load row
-- are still written in place (HOT).
CREATE INDEX ROMANEIO_EMPRESA_NUMERO_IX ON KORVA_VEN.ROMANEIO (CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA);
