-- The shipping webhook in the demo: "./run demo" starts the receiver simulator and writes its
-- address and credentials into the "VelmoranWebhooks" row (registered switched off, without a
-- URL, by 001_demo.sql). Load 7604's closure then posts "insert" with its freight value, and 7605's
-- reversal "delete" (with the weights 0 once its gross weighing is cleared).
UPDATE KORVA_VEN.ROMANEIO SET VALOR_FRETE = 1850.00 WHERE SEQUENCIAL_ROMANEIO = 7604;
