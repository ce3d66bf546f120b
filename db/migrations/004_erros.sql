-- Operator messages for database errors, and the accounting-inconsistency list.
--
-- KORVA.PKG_ERRO_MENSAGEM_ERRO turns the text of a server error (as the client library reports
-- it: "ERROR:  message", then DETAIL / HINT / CONTEXT lines) into the message the operator sees.
--
-- Accounting inconsistencies: an accounting routine that finds problems records each one with
-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_REGISTRA and then fails with
-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_LEVANTA, whose error text starts with "CTB_ONLINE:" and
-- whose DETAIL carries the recorded list (the failure rolls the recorded rows back, the error
-- text survives). The client then calls GRAVA_INCONSISTENCIA with that error text, shows
-- KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO and finally calls ZERA_INCONSISTENCIA.

CREATE OR REPLACE FUNCTION KORVA.PKG_ERRO_MENSAGEM_ERRO(p_mensagem text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_texto     text;
  v_principal text;
  v_detalhe   text;
  v_contexto  text;
  v_estado    text;
  v_pos       integer;
  m           text[];
  d           text[];
BEGIN
  IF p_mensagem IS NULL OR btrim(p_mensagem, E' \r\n\t') = '' THEN
    RETURN p_mensagem;
  END IF;
  v_texto := rtrim(p_mensagem, E'\r\n');

  -- primary message: everything before the first field line (DETAIL:, HINT:, CONTEXT: ...)
  SELECT min(p) INTO v_pos
    FROM (SELECT strpos(v_texto, E'\n' || k || ':') AS p
            FROM unnest(ARRAY['DETAIL', 'HINT', 'CONTEXT', 'QUERY', 'WHERE', 'LOCATION', 'STATEMENT']) k) s
   WHERE p > 0;
  v_principal := CASE WHEN v_pos IS NULL THEN v_texto ELSE left(v_texto, v_pos - 1) END;
  v_detalhe  := btrim((regexp_match(v_texto, E'\nDETAIL:\\s*([^\n]*)'))[1]);
  v_contexto := (regexp_match(v_texto, E'\nCONTEXT:(.*)$'))[1];

  -- "ERROR:  " and an optional SQLSTATE ("ERROR:  23505: ...")
  v_principal := regexp_replace(v_principal, E'^\\s*(ERROR|ERRO|FATAL|PANIC):\\s*', '');
  m := regexp_match(v_principal, E'^([0-9A-Z]{5}):\\s+');
  IF m IS NOT NULL AND m[1] ~ '[0-9]' THEN
    v_estado := m[1];
    v_principal := substr(v_principal, length(m[1]) + 2);
    v_principal := regexp_replace(v_principal, E'^\\s+', '');
  END IF;

  -- unique violation (23505)
  m := regexp_match(v_principal, 'duplicate key value violates unique constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    d := regexp_match(coalesce(v_detalhe, ''), '^Key \((.*)\)=\((.*)\) already exists');
    IF d IS NOT NULL THEN
      RETURN format('Registro já cadastrado: já existe um registro com %s = %s (restrição %s).',
                    upper(d[1]), d[2], upper(m[1]));
    END IF;
    RETURN format('Registro já cadastrado (restrição %s).', upper(m[1]));
  END IF;

  -- foreign key (23503): the referenced row is missing
  m := regexp_match(v_principal, 'insert or update on table "([^"]+)" violates foreign key constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    d := regexp_match(coalesce(v_detalhe, ''), '^Key \((.*)\)=\((.*)\) is not present in table "([^"]+)"');
    IF d IS NOT NULL THEN
      RETURN format('Registro relacionado não encontrado: %s = %s não está cadastrado em %s (restrição %s da tabela %s).',
                    upper(d[1]), d[2], upper(d[3]), upper(m[2]), upper(m[1]));
    END IF;
    RETURN format('Registro relacionado não encontrado (restrição %s da tabela %s).', upper(m[2]), upper(m[1]));
  END IF;

  -- foreign key (23503): the row is still referenced
  m := regexp_match(v_principal, 'update or delete on table "([^"]+)" violates foreign key constraint "([^"]+)" on table "([^"]+)"');
  IF m IS NOT NULL THEN
    RETURN format('O registro de %s não pode ser excluído nem alterado: existem registros ligados a ele em %s (restrição %s).',
                  upper(m[1]), upper(m[3]), upper(m[2]));
  END IF;

  -- not null (23502)
  m := regexp_match(v_principal, 'null value in column "([^"]+)" of relation "([^"]+)" violates not-null constraint');
  IF m IS NOT NULL THEN
    RETURN format('O campo %s da tabela %s é de preenchimento obrigatório.', upper(m[1]), upper(m[2]));
  END IF;
  m := regexp_match(v_principal, 'null value in column "([^"]+)" violates not-null constraint');
  IF m IS NOT NULL THEN
    RETURN format('O campo %s é de preenchimento obrigatório.', upper(m[1]));
  END IF;

  -- check (23514)
  m := regexp_match(v_principal, 'new row for relation "([^"]+)" violates check constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    RETURN format('Valor não permitido na tabela %s (restrição %s).', upper(m[1]), upper(m[2]));
  END IF;
  m := regexp_match(v_principal, 'value for domain (\S+) violates check constraint "([^"]+)"');
  IF m IS NOT NULL THEN
    RETURN format('Valor não permitido (restrição %s).', upper(m[2]));
  END IF;

  -- lock not available / lock timeout (55P03)
  IF v_estado = '55P03'
     OR v_principal ~ '^could not obtain lock on'
     OR v_principal ~ '^canceling statement due to lock timeout' THEN
    m := regexp_match(v_principal, 'relation "([^"]+)"');
    IF m IS NOT NULL THEN
      RETURN format('O registro está sendo alterado por outro usuário (tabela %s). Tente novamente em instantes.',
                    upper(m[1]));
    END IF;
    RETURN 'O registro está sendo alterado por outro usuário. Tente novamente em instantes.';
  END IF;

  -- messages raised by the system's own routines and triggers: their own text
  IF v_estado = 'P0001' OR v_contexto ~ 'at RAISE' THEN
    RETURN v_principal;
  END IF;

  RETURN p_mensagem;
END
$$;

-- Records one inconsistency of the accounting operation in progress.
CREATE OR REPLACE FUNCTION KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_REGISTRA(
  p_codigo_empresa numeric, p_data timestamp, p_chave text, p_especie text, p_documento text,
  p_descricao_erro text) RETURNS void
LANGUAGE sql VOLATILE AS $$
  INSERT INTO KORVA_FIS.INCONSISTENCIA_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
  VALUES (p_codigo_empresa, coalesce(p_data, localtimestamp), p_chave, p_especie, p_documento, p_descricao_erro);
$$;

-- Fails the accounting operation: "CTB_ONLINE: <message>", with the recorded inconsistencies as
-- JSON in the DETAIL ("CTB_INCONSISTENCIAS [...]", one line).
CREATE OR REPLACE FUNCTION KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_LEVANTA(p_mensagem text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_lista jsonb;
BEGIN
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'codigo_empresa', i.CODIGO_EMPRESA, 'data', i.DATA, 'chave', i.CHAVE,
           'especie', i.ESPECIE, 'documento', i.DOCUMENTO, 'descricao_erro', i.DESCRICAO_ERRO)), '[]'::jsonb)
    INTO v_lista
    FROM KORVA_FIS.INCONSISTENCIA_PENDENTE i;
  RAISE EXCEPTION 'CTB_ONLINE: %', coalesce(p_mensagem, 'Inconsistências na contabilização.')
    USING DETAIL = 'CTB_INCONSISTENCIAS ' || v_lista::text;
END
$$;

-- Records the inconsistencies of the failed operation in KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO:
-- those carried by the error text given (the DETAIL written by ..._LEVANTA) and those still
-- pending in the session. Returns how many were recorded.
CREATE OR REPLACE FUNCTION KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_GRAVA_INCONSISTENCIA(p_mensagem text DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_json  text;
  v_lista jsonb := '[]'::jsonb;
  v_total integer;
BEGIN
  v_json := (regexp_match(coalesce(p_mensagem, ''), E'CTB_INCONSISTENCIAS (\\[[^\n]*\\])'))[1];
  IF v_json IS NOT NULL THEN
    BEGIN
      v_lista := v_json::jsonb;
    EXCEPTION WHEN others THEN
      v_lista := '[]'::jsonb;
    END;
  END IF;

  INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
  SELECT DISTINCT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
    FROM (SELECT (e->>'codigo_empresa')::numeric AS CODIGO_EMPRESA, (e->>'data')::timestamp AS DATA,
                 e->>'chave' AS CHAVE, e->>'especie' AS ESPECIE, e->>'documento' AS DOCUMENTO,
                 e->>'descricao_erro' AS DESCRICAO_ERRO
            FROM jsonb_array_elements(CASE WHEN jsonb_typeof(v_lista) = 'array' THEN v_lista ELSE '[]'::jsonb END) e
          UNION ALL
          SELECT p.CODIGO_EMPRESA, p.DATA, p.CHAVE, p.ESPECIE, p.DOCUMENTO, p.DESCRICAO_ERRO
            FROM KORVA_FIS.INCONSISTENCIA_PENDENTE p) t;
  GET DIAGNOSTICS v_total = ROW_COUNT;
  DELETE FROM KORVA_FIS.INCONSISTENCIA_PENDENTE;
  RETURN v_total;
END
$$;

-- Empties the session's inconsistency list and pending inconsistencies.
CREATE OR REPLACE FUNCTION KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_ZERA_INCONSISTENCIA() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;
  DELETE FROM KORVA_FIS.INCONSISTENCIA_PENDENTE;
END
$$;
