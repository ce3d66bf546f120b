-- Demo plant, workstation devices: next to the dock's serial scale (COM3) and reader (COM4) of
-- 001_demo.sql, a network scale on this machine, so both kinds of scale can be chosen in the
-- scale combo. The demo maps COM3 and COM4 to the simulators' pseudo-terminals through the
-- workstation's port map (KORVA_PORTAS or portas.ini in the work folder); the network scale
-- simulator listens on 127.0.0.1:45001.
--
-- Network frames are cut after the start character (STX), so the weight and the stability
-- character sit one place earlier than in the serial frames: "S0020125" CR, 9 characters.

INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA, ID_BALANCA, DESCRICAO_BALANCA, PADRAO,
                                              COMUNICACAO, IP, IP_PORTA, DETECTAR_PORTA_SERIAL,
                                              TAMANHO_BUFFER, POSICOES_PESO, POSICOES_ESTAB)
SELECT p.ID_PARAMETRO_BALANCA, 1, 'BALANÇA DE REDE', 0,
       'I', '127.0.0.1', 45001, 0,
       9, 2, 1
  FROM KORVA_PCP.PARAMETRO_BALANCA p
 WHERE p.ESTACAO = upper(:'estacao');
