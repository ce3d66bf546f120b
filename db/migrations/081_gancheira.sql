-- Several labels in one weighing: whether each piece of such a weighing gets its own customer
-- label ("Imprimir uma Etiqueta Cliente para cada Peça Expedida" checked when the dialog opens).
ALTER TABLE KORVA_VEN.PRODUTO ADD COLUMN IF NOT EXISTS MULTIPLAS_ETQ_EXPEDICAO_IMP smallint DEFAULT 0;

-- The quarter of a label ("Etiquetas Lidas" checks its quartering state by record, side and piece)
-- and the newest record of a box number (each label's state) are found by index already; a rack's
-- boxes by LOTE_ENTRADA_GANCHEIRA_IX.
