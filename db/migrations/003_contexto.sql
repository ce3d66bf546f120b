-- Session context: current company and program, program and company rights of the user,
-- national-language settings, role passwords, the replication switch and small text helpers.
--
-- The current company lives in the setting korva.empresa and the current program in
-- korva.programa, both for the life of the server session. The user is always session_user
-- (never the role enabled with SET ROLE); user names are compared in upper case.

-- Companies each user may work with. A user without any row may work with every company.
CREATE TABLE KORVA.USUARIO_EMPRESA (
  USUARIO        varchar(128) NOT NULL,
  CODIGO_EMPRESA numeric(10)  NOT NULL,
  CONSTRAINT USUARIO_EMPRESA_PK PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);

-- Rights withheld from a user in a program (1 = withheld). No row: everything allowed.
CREATE TABLE KORVA.PERMISSAO_PROGRAMA (
  USUARIO   varchar(128) NOT NULL,
  PROGRAMA  varchar(100) NOT NULL,
  NO_INSERT smallint NOT NULL DEFAULT 0,
  NO_UPDATE smallint NOT NULL DEFAULT 0,
  NO_DELETE smallint NOT NULL DEFAULT 0,
  CONSTRAINT PERMISSAO_PROGRAMA_PK PRIMARY KEY (USUARIO, PROGRAMA)
);

CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_SET_EMPRESA(p_empresa numeric) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_catalog.set_config('korva.empresa', coalesce(round(p_empresa)::bigint::text, ''), false);
$$;

-- The session's current company; null while none was set.
CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_GET_EMPRESA() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT nullif(current_setting('korva.empresa', true), '')::numeric;
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_SET_PROGRAMA(p_programa text) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_catalog.set_config('korva.programa', coalesce(upper(trim(p_programa)), ''), false);
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_GET_PROGRAMA() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT nullif(current_setting('korva.programa', true), '');
$$;

-- 1 when the user may not insert / update / delete in the program (the given one, else the
-- session's current program); else 0.
CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_GET_NO_INSERT(p_programa text DEFAULT NULL) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce(max(CASE WHEN p.NO_INSERT = 1 THEN 1 ELSE 0 END), 0)
    FROM KORVA.PERMISSAO_PROGRAMA p
   WHERE upper(p.USUARIO) = upper(session_user)
     AND upper(p.PROGRAMA) = upper(trim(coalesce(p_programa, KORVA.PKG_KORVA_GET_PROGRAMA())));
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_GET_NO_UPDATE(p_programa text DEFAULT NULL) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce(max(CASE WHEN p.NO_UPDATE = 1 THEN 1 ELSE 0 END), 0)
    FROM KORVA.PERMISSAO_PROGRAMA p
   WHERE upper(p.USUARIO) = upper(session_user)
     AND upper(p.PROGRAMA) = upper(trim(coalesce(p_programa, KORVA.PKG_KORVA_GET_PROGRAMA())));
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_KORVA_GET_NO_DELETE(p_programa text DEFAULT NULL) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce(max(CASE WHEN p.NO_DELETE = 1 THEN 1 ELSE 0 END), 0)
    FROM KORVA.PERMISSAO_PROGRAMA p
   WHERE upper(p.USUARIO) = upper(session_user)
     AND upper(p.PROGRAMA) = upper(trim(coalesce(p_programa, KORVA.PKG_KORVA_GET_PROGRAMA())));
$$;

-- 1 when the session's user may work with the company: the user has a row for it, or has no
-- row at all; else 0.
CREATE OR REPLACE FUNCTION KORVA.PERMISSAO_EMPRESA(p_empresa numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE
           WHEN p_empresa IS NULL THEN 0
           WHEN NOT EXISTS (SELECT 1 FROM KORVA.USUARIO_EMPRESA u
                             WHERE upper(u.USUARIO) = upper(session_user)) THEN 1
           WHEN EXISTS (SELECT 1 FROM KORVA.USUARIO_EMPRESA u
                         WHERE upper(u.USUARIO) = upper(session_user)
                           AND u.CODIGO_EMPRESA = p_empresa) THEN 1
           ELSE 0
         END;
$$;

-- Date input day/month/year with ISO output, "." as decimal separator, server messages in their
-- original wording. Runs as its owner because lc_messages is reserved to superusers; the
-- settings stay for the rest of the session.
CREATE OR REPLACE FUNCTION KORVA.SET_NLS_PARAMETERS() RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM pg_catalog.set_config('datestyle', 'ISO, DMY', false);
  PERFORM pg_catalog.set_config('intervalstyle', 'postgres', false);
  PERFORM pg_catalog.set_config('lc_numeric', 'C', false);
  PERFORM pg_catalog.set_config('lc_monetary', 'C', false);
  PERFORM pg_catalog.set_config('lc_messages', 'C', false);
END
$$;

-- The digits of a text; null when it has none (an empty result is null, as the host expects).
CREATE OR REPLACE FUNCTION KORVA.SO_NUMERO(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT nullif(regexp_replace(p_texto, '[^0-9]', '', 'g'), '');
$$;

-- Replication switch: writes made while it is on are not replicated to other sites. Triggers
-- that replicate read KORVA.PKG_RPL_MODO_REPLICACAO().
CREATE OR REPLACE FUNCTION KORVA.PKG_RPL_ENABLE_REPLICATION_MODE() RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_catalog.set_config('korva.modo_replicacao', '1', false);
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_RPL_DISABLE_REPLICATION_MODE() RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_catalog.set_config('korva.modo_replicacao', '0', false);
$$;

CREATE OR REPLACE FUNCTION KORVA.PKG_RPL_MODO_REPLICACAO() RETURNS integer
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(nullif(current_setting('korva.modo_replicacao', true), '')::integer, 0);
$$;

-- Role passwords (bcrypt, pgcrypto). Only superusers read this table.
CREATE TABLE KORVA_ADMIN.SENHA_PAPEL (
  PAPEL    name CONSTRAINT SENHA_PAPEL_PK PRIMARY KEY,
  HASH     text NOT NULL,
  ALTERADA timestamp NOT NULL DEFAULT localtimestamp
);
REVOKE ALL ON KORVA_ADMIN.SENHA_PAPEL FROM PUBLIC;

-- Stores the password that enables a role (run by the deployment as a superuser).
CREATE OR REPLACE FUNCTION KORVA.DEFINE_SENHA_PAPEL(papel text, senha text) RETURNS void
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, korva_admin, public, pg_temp AS $$
DECLARE
  v_papel name := lower(trim(papel));
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_papel) THEN
    RAISE EXCEPTION 'Papel % não existe.', papel USING ERRCODE = '42704';
  END IF;
  IF senha IS NULL OR senha = '' THEN
    RAISE EXCEPTION 'A senha do papel % não pode ser vazia.', papel USING ERRCODE = '22023';
  END IF;
  INSERT INTO korva_admin.senha_papel AS s (papel, hash)
       VALUES (v_papel, crypt(senha, gen_salt('bf')))
  ON CONFLICT ON CONSTRAINT senha_papel_pk DO UPDATE SET hash = excluded.hash, alterada = localtimestamp;
END
$$;
REVOKE EXECUTE ON FUNCTION KORVA.DEFINE_SENHA_PAPEL(text, text) FROM PUBLIC, KORVA_USER;

-- Checks the password of a role before the caller runs SET ROLE. Raises SQLSTATE 28P01 when the
-- password does not match (or the role has none), 42501 when the session's user is no member.
CREATE OR REPLACE FUNCTION KORVA.HABILITA_PAPEL(papel text, senha text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, korva_admin, public, pg_temp AS $$
DECLARE
  v_papel name := lower(trim(papel));
  v_hash  text;
BEGIN
  SELECT s.hash INTO v_hash FROM korva_admin.senha_papel s WHERE s.papel = v_papel;
  IF v_hash IS NULL OR senha IS NULL OR crypt(senha, v_hash) <> v_hash THEN
    RAISE EXCEPTION 'Senha do papel inválida' USING ERRCODE = '28P01';
  END IF;
  IF NOT pg_has_role(session_user, v_papel, 'MEMBER') THEN
    RAISE EXCEPTION 'Usuário % não pode habilitar o papel %.', session_user, papel USING ERRCODE = '42501';
  END IF;
END
$$;
