-- Workstation devices, continued: what the scale list and the device routines rely on beyond
-- the tables of 021_balancas.sql.

-- The scale list joins every item to its model; models are also checked before one is removed.
CREATE INDEX PARAMETRO_BALANCA_ITEM_BALANCA_IX ON KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_BALANCA);

-- Port names are stored as the workstation's settings program writes them: Windows device
-- names ("COM3") that each workstation maps to its own devices, or an absolute path of this
-- machine ("/dev/ttyUSB0"), kept exactly as written.
COMMENT ON COLUMN KORVA_PCP.PARAMETRO_BALANCA.PORTA IS
  'Serial port of the default scale: a Windows name mapped by the workstation (COM3) or an absolute device path';
COMMENT ON COLUMN KORVA_PCP.PARAMETRO_BALANCA_ITEM.PORTA IS
  'Serial port of this scale (null: the workstation''s); set by the automatic port detection';
-- Kept as an integer column without a range check: rows brought over from older workstations
-- may hold any number, and the dock refuses an unusable one with a message when it connects.
COMMENT ON COLUMN KORVA_PCP.PARAMETRO_BALANCA_ITEM.IP_PORTA IS
  'TCP port of a network scale (COMUNICACAO = I), 1 to 65535';
