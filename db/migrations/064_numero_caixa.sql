-- Box numbers as long as a label can carry them. A layout may cut a box number of any length out
-- of a code, and the dock reads codes of up to 200 characters (the longest label, as wide as the
-- label-read log's code): every column that holds a box number takes that many, so a supplier's
-- long label read whole is judged by the checks instead of failing on the column's width.
-- No view reads these columns; widening a varchar rewrites neither the tables nor their indexes.
ALTER TABLE KORVA_PCP.LOTE_ENTRADA                ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE            ALTER COLUMN NUMERO_CAIXA TYPE varchar(200),
                                                  ALTER COLUMN ID_LOTE      TYPE varchar(200);
ALTER TABLE KORVA_VEN.ITEM_RECEPCAO_PRODUTO       ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_MAT.ITEM_LOTE_DEVOLUCAO         ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_PCP.LOTE_ENTRADA_ESTORNO        ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO    ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_PCP.LOTE_ENTRADA_CONTA_CORRENTE ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
ALTER TABLE KORVA_MAT.REQUISICAO_PRODUTO          ALTER COLUMN NUMERO_CAIXA TYPE varchar(200);
