-- How long a stable weight of the workstation's scale serves a confirmation after the last frame
-- that confirmed it, in milliseconds (0 turns the rule off).
ALTER TABLE KORVA_PCP.PARAMETRO_BALANCA ADD COLUMN JANELA_PESO_MS integer NOT NULL DEFAULT 2000
  CONSTRAINT PARAMETRO_BALANCA_JANELA_PESO_CK CHECK (JANELA_PESO_MS >= 0);
