-- Administrative helpers, run by the deployment as a superuser (never by operators).

-- Moves every sequence used as a column default in the host schemas past the largest key already
-- stored, after rows were loaded with explicit keys (demo plant, synthetic plants). Returns the
-- number of sequences moved.
CREATE OR REPLACE FUNCTION KORVA_ADMIN.AJUSTA_SEQUENCIAS() RETURNS integer
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r       record;
  v_max   numeric;
  v_total integer := 0;
BEGIN
  FOR r IN
    SELECT c.table_schema, c.table_name, c.column_name,
           (regexp_match(c.column_default, 'nextval\(''([^'']+)''::regclass\)'))[1] AS sequencia
      FROM information_schema.columns c
      JOIN information_schema.tables t
        ON t.table_schema = c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE'
     WHERE c.table_schema LIKE 'korva%'
       AND c.column_default LIKE 'nextval(%'
  LOOP
    EXECUTE format('SELECT max(%I)::numeric FROM %I.%I', r.column_name, r.table_schema, r.table_name) INTO v_max;
    IF v_max IS NOT NULL AND v_max > 0 THEN
      PERFORM setval(r.sequencia::regclass, greatest(v_max::bigint,
                     (SELECT s.last_value FROM pg_sequences s
                       WHERE format('%I.%I', s.schemaname, s.sequencename)::regclass = r.sequencia::regclass)));
      v_total := v_total + 1;
    END IF;
  END LOOP;
  RETURN v_total;
END
$$;
REVOKE EXECUTE ON FUNCTION KORVA_ADMIN.AJUSTA_SEQUENCIAS() FROM PUBLIC;
