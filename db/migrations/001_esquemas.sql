-- Schemas of the host, the application role KORVA_USER and its privileges.
--
-- KORVA_USER is the role every operator works under (the library enables it with its password
-- through KORVA.HABILITA_PAPEL and then runs SET ROLE). It may read and write every table, use
-- every sequence and run every function of the host schemas; the default privileges below hand
-- the same rights on to every object that later migrations create.
-- KORVA_ADMIN (created by db/migrate.sh) holds what operators must not reach directly: the
-- migration record, the role passwords and the base tables behind the per-session views.

DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korva_user') THEN
    CREATE ROLE KORVA_USER NOLOGIN;
  END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS KORVA;
CREATE SCHEMA IF NOT EXISTS KORVA_VEN;
CREATE SCHEMA IF NOT EXISTS KORVA_PCP;
CREATE SCHEMA IF NOT EXISTS KORVA_FIS;
CREATE SCHEMA IF NOT EXISTS KORVA_FIN;
CREATE SCHEMA IF NOT EXISTS KORVA_MAT;
CREATE SCHEMA IF NOT EXISTS KORVA_RH;
CREATE SCHEMA IF NOT EXISTS KORVA_PEC;
CREATE SCHEMA IF NOT EXISTS KORVA_FRO;
CREATE SCHEMA IF NOT EXISTS KORVA_NFE;

REVOKE ALL ON SCHEMA KORVA_ADMIN FROM PUBLIC;

-- bcrypt hashes of the role passwords (KORVA.DEFINE_SENHA_PAPEL / KORVA.HABILITA_PAPEL)
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA KORVA_ADMIN;

DO $$
DECLARE
  s text;
BEGIN
  FOREACH s IN ARRAY ARRAY['korva', 'korva_ven', 'korva_pcp', 'korva_fis', 'korva_fin',
                           'korva_mat', 'korva_rh', 'korva_pec', 'korva_fro', 'korva_nfe']
  LOOP
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO korva_user', s);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO korva_user', s);
    EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO korva_user', s);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO korva_user', s);
    -- objects created later by the role that runs the migrations
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO korva_user', s);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO korva_user', s);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT EXECUTE ON FUNCTIONS TO korva_user', s);
  END LOOP;
END
$$;

-- Server error texts in their original (English) wording: KORVA.PKG_ERRO_MENSAGEM_ERRO
-- recognises them to give the operator a Portuguese message. (A database copied from this one
-- as a template does not inherit the setting; KORVA.SET_NLS_PARAMETERS sets it per session.)
DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET lc_messages = %L', current_database(), 'C');
END
$$;
