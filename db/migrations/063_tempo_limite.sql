-- Operator messages for the time limits the dock's sessions run under. The lock time-out
-- (lock_timeout, 55P03: "O registro está sendo alterado por outro usuário. Tente novamente em
-- instantes.") is worded by the general translation already; the statement time-out
-- (statement_timeout, 57014) gets its own message here. Like every server error they are
-- worded for the operator in the database, not in the client.
--
-- The general translation stays as it was, under another name; the new one answers the
-- statement time-out and passes everything else on to it.
ALTER FUNCTION KORVA.PKG_ERRO_MENSAGEM_ERRO(text) RENAME TO PKG_ERRO_MENSAGEM_ERRO_GERAL;

CREATE OR REPLACE FUNCTION KORVA.PKG_ERRO_MENSAGEM_ERRO(p_mensagem text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  v_principal text;
BEGIN
  -- the primary line, without "ERROR:" and an optional SQLSTATE ("ERROR:  57014: ...")
  v_principal := split_part(coalesce(p_mensagem, ''), E'\n', 1);
  v_principal := regexp_replace(v_principal, E'^\\s*(ERROR|ERRO|FATAL):\\s*', '');
  v_principal := regexp_replace(v_principal, E'^[0-9A-Z]{5}:\\s+', '');

  -- statement time-out (57014 from statement_timeout; a cancel by request keeps its own text)
  IF v_principal ~ '^canceling statement due to statement timeout' THEN
    RETURN 'A operação demorou mais que o tempo limite do banco de dados e foi cancelada; nada foi gravado. '
           'Tente novamente em instantes; se persistir, avise o suporte.';
  END IF;

  RETURN KORVA.PKG_ERRO_MENSAGEM_ERRO_GERAL(p_mensagem);
END
$$;
