-- Per-session scratch tables: KORVA.KORVA_SESSION, KORVA.CLAUSULA_IN,
-- KORVA_VEN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP, KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO and
-- KORVA_FIS.INCONSISTENCIA_PENDENTE.
--
-- Each one is a view over a base table in KORVA_ADMIN that carries the owning server session in
-- the column SESSAO. The view shows only the rows of the calling session and is updatable, so
-- SELECT, INSERT, UPDATE and DELETE on the view name touch nothing of another session; new rows
-- take SESSAO from its default. Operators have no access to KORVA_ADMIN, so the base tables are
-- out of their reach. Rows left behind by sessions that ended are removed by
-- KORVA.LIMPA_SESSOES_ORFAS().

-- Identifier of the calling server session, unique for the life of the server and not repeated
-- when a process id is reused: "<pid>:<backend start in microseconds>". Worked out once per
-- session by KORVA.SESSAO_REGISTRA (as its owner: the start time of a backend is hidden from a
-- role enabled with SET ROLE) and cached in the setting korva.sessao; a cached value that names
-- another process is ignored.
CREATE OR REPLACE FUNCTION KORVA.SESSAO_REGISTRA() RETURNS text
LANGUAGE plpgsql STABLE PARALLEL RESTRICTED SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_sessao text;
BEGIN
  SELECT pg_backend_pid()::text || ':' || (extract(epoch FROM a.backend_start) * 1000000)::bigint
    INTO v_sessao
    FROM pg_stat_get_activity(pg_backend_pid()) a
   WHERE a.backend_start IS NOT NULL;
  IF v_sessao IS NULL THEN
    RAISE EXCEPTION 'Não foi possível identificar a sessão do banco de dados (processo %).', pg_backend_pid();
  END IF;
  PERFORM set_config('korva.sessao', v_sessao, false);
  RETURN v_sessao;
END
$$;

CREATE OR REPLACE FUNCTION KORVA.SESSAO_ATUAL() RETURNS text
LANGUAGE sql STABLE PARALLEL RESTRICTED AS $$
  SELECT CASE WHEN split_part(current_setting('korva.sessao', true), ':', 1) = pg_backend_pid()::text
              THEN current_setting('korva.sessao', true)
              ELSE KORVA.SESSAO_REGISTRA()
         END;
$$;

-- Parameters of the session (the host hands over its "*BDE*" rows here).
CREATE TABLE KORVA_ADMIN.KORVA_SESSION_DADOS (
  ID      bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  SESSAO  text NOT NULL DEFAULT KORVA.SESSAO_ATUAL(),
  NAME    varchar(200),
  C_VALUE varchar(4000),
  N_VALUE numeric
);
CREATE INDEX KORVA_SESSION_DADOS_IX ON KORVA_ADMIN.KORVA_SESSION_DADOS (SESSAO, NAME);

CREATE VIEW KORVA.KORVA_SESSION WITH (security_barrier) AS
  SELECT NAME, C_VALUE, N_VALUE
    FROM KORVA_ADMIN.KORVA_SESSION_DADOS
   WHERE SESSAO = KORVA.SESSAO_ATUAL()
  WITH CHECK OPTION;

-- Key lists of a session, one list per CHAVE (1 label packages, 8 report families, 9 report
-- groups, 97 first-in-first-out campaign boxes, 99 label layouts in use ...).
CREATE TABLE KORVA_ADMIN.CLAUSULA_IN_DADOS (
  ID        bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  SESSAO    text NOT NULL DEFAULT KORVA.SESSAO_ATUAL(),
  CHAVE     integer NOT NULL,
  NUMERO    numeric,
  DATA      timestamp,
  CARACTER  varchar(4000)
);
CREATE INDEX CLAUSULA_IN_DADOS_IX ON KORVA_ADMIN.CLAUSULA_IN_DADOS (SESSAO, CHAVE, NUMERO);

CREATE VIEW KORVA.CLAUSULA_IN WITH (security_barrier) AS
  SELECT CHAVE, NUMERO, DATA, CARACTER
    FROM KORVA_ADMIN.CLAUSULA_IN_DADOS
   WHERE SESSAO = KORVA.SESSAO_ATUAL()
  WITH CHECK OPTION;

-- Quartered pieces chosen in the traceability label dialog (slaughter record, piece, side).
CREATE TABLE KORVA_ADMIN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP_DADOS (
  ID                bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  SESSAO            text NOT NULL DEFAULT KORVA.SESSAO_ATUAL(),
  ID_REGISTRO_ABATE numeric(18) NOT NULL,
  TIPO_PECA         smallint NOT NULL,
  BANDA             smallint NOT NULL,
  CONSTRAINT ITEM_PEDIDO_LOTE_QUARTEIO_TMP_UK UNIQUE (SESSAO, ID_REGISTRO_ABATE, TIPO_PECA, BANDA)
);

CREATE VIEW KORVA_VEN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP WITH (security_barrier) AS
  SELECT ID_REGISTRO_ABATE, TIPO_PECA, BANDA
    FROM KORVA_ADMIN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP_DADOS
   WHERE SESSAO = KORVA.SESSAO_ATUAL()
  WITH CHECK OPTION;

-- Accounting inconsistencies of the last failed operation (shown to the operator) and the ones
-- being collected by the operation in progress.
CREATE TABLE KORVA_ADMIN.INCONSISTENCIA_CONTABILIZACAO_DADOS (
  ID             bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  SESSAO         text NOT NULL DEFAULT KORVA.SESSAO_ATUAL(),
  CODIGO_EMPRESA numeric(10),
  DATA           timestamp,
  CHAVE          varchar(100),
  ESPECIE        varchar(30),
  DOCUMENTO      varchar(60),
  DESCRICAO_ERRO varchar(4000)
);
CREATE INDEX INCONSISTENCIA_CONTAB_DADOS_IX ON KORVA_ADMIN.INCONSISTENCIA_CONTABILIZACAO_DADOS (SESSAO, DATA);

CREATE VIEW KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO WITH (security_barrier) AS
  SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
    FROM KORVA_ADMIN.INCONSISTENCIA_CONTABILIZACAO_DADOS
   WHERE SESSAO = KORVA.SESSAO_ATUAL()
  WITH CHECK OPTION;

CREATE TABLE KORVA_ADMIN.INCONSISTENCIA_PENDENTE_DADOS (
  ID             bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  SESSAO         text NOT NULL DEFAULT KORVA.SESSAO_ATUAL(),
  CODIGO_EMPRESA numeric(10),
  DATA           timestamp,
  CHAVE          varchar(100),
  ESPECIE        varchar(30),
  DOCUMENTO      varchar(60),
  DESCRICAO_ERRO varchar(4000)
);
CREATE INDEX INCONSISTENCIA_PEND_DADOS_IX ON KORVA_ADMIN.INCONSISTENCIA_PENDENTE_DADOS (SESSAO);

CREATE VIEW KORVA_FIS.INCONSISTENCIA_PENDENTE WITH (security_barrier) AS
  SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
    FROM KORVA_ADMIN.INCONSISTENCIA_PENDENTE_DADOS
   WHERE SESSAO = KORVA.SESSAO_ATUAL()
  WITH CHECK OPTION;

-- Deletes the scratch rows of sessions that no longer exist; returns how many went.
CREATE OR REPLACE FUNCTION KORVA.LIMPA_SESSOES_ORFAS() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_vivas text[];
  v_total bigint := 0;
  v_n     bigint;
  v_tab   text;
BEGIN
  SELECT coalesce(array_agg(a.pid::text || ':' || (extract(epoch FROM a.backend_start) * 1000000)::bigint), '{}')
    INTO v_vivas
    FROM pg_stat_get_activity(NULL) a
   WHERE a.backend_start IS NOT NULL;
  FOREACH v_tab IN ARRAY ARRAY['korva_session_dados', 'clausula_in_dados',
                               'item_pedido_lote_quarteio_tmp_dados',
                               'inconsistencia_contabilizacao_dados', 'inconsistencia_pendente_dados']
  LOOP
    EXECUTE format('DELETE FROM korva_admin.%I WHERE sessao <> ALL ($1)', v_tab) USING v_vivas;
    GET DIAGNOSTICS v_n = ROW_COUNT;
    v_total := v_total + v_n;
  END LOOP;
  RETURN v_total;
END
$$;
