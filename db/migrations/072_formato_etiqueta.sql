-- Number fields of labels are printed in the plant's national form, a decimal comma and a full
-- stop between thousands, whatever the server's locale: the format model's decimal and group
-- marks (D, G, '.', ',') are taken as fixed characters and then exchanged. A null value or
-- format prints nothing.
CREATE OR REPLACE FUNCTION KORVA_VEN.FORMATA_NUMERO_ETIQUETA(p_valor numeric, p_formato text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT translate(to_char(p_valor, translate(p_formato, 'DdGg', '..,,')), '.,', ',.');
$$;
