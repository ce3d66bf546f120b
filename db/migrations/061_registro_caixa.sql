-- Box read: the checks that are answered by the database in one call each (laboratory analyses
-- for an export destination, FIFO campaign reservations, the slaughter destination's
-- requirements), the components of a product, boxes consumed by a product requisition, and the
-- registration block that writes a box link and closes its item.

-- Boxes consumed by a product requisition (they can no longer be shipped).
CREATE SEQUENCE IF NOT EXISTS KORVA_MAT.SQ_REQUISICAO_PRODUTO;
CREATE TABLE IF NOT EXISTS KORVA_MAT.REQUISICAO_PRODUTO (
  ID_REQUISICAO_PRODUTO numeric(18) NOT NULL DEFAULT nextval('KORVA_MAT.SQ_REQUISICAO_PRODUTO'),
  DOCUMENTO             varchar(30) NOT NULL,
  DATA                  timestamp NOT NULL DEFAULT localtimestamp,
  NUMERO_CAIXA          varchar(20) NOT NULL,
  CODIGO_EMPRESA        numeric(10) NOT NULL REFERENCES KORVA_FIS.EMPRESA (CODIGO_EMPRESA),
  CONSTRAINT REQUISICAO_PRODUTO_PK PRIMARY KEY (ID_REQUISICAO_PRODUTO)
);
CREATE INDEX IF NOT EXISTS REQUISICAO_PRODUTO_CAIXA_IX ON KORVA_MAT.REQUISICAO_PRODUTO (NUMERO_CAIXA);

-- The box-number lookups of the read.
CREATE INDEX IF NOT EXISTS LOTE_ENTRADA_NUMERO_LIVRE_IX ON KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, ID_LOTE_ENTRADA)
  WHERE EXPEDIDO = 0;
CREATE INDEX IF NOT EXISTS HIST_BLOQUEIO_CAIXA_IX ON KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA
  (ID_LOTE_ENTRADA, DATA_OPERACAO DESC, ID_HIST_BLOQUEIO_LOTE_ENTRADA DESC);
CREATE INDEX IF NOT EXISTS CRITERIO_EXPEDICAO_ITEM_IX ON KORVA_VEN.CRITERIO_EXPEDICAO (SEQUENCIAL_ITEM_PEDIDO);
CREATE INDEX IF NOT EXISTS CAMPANHA_FIFO_ITEM_PRODUTO_IX ON KORVA_VEN.CAMPANHA_FIFO_ITEM (SEQUENCIAL_PRODUTO);

-- The components of a product as listed for shipping: its children and their children (two
-- levels), in warehouses of the company of p_codigo_almoxarifado (any when it is null).
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_PRODUTO_PPL_COMPOSICAO(
  p_sequencial_produto numeric, p_codigo_almoxarifado numeric, p_nivel numeric DEFAULT 1)
RETURNS TABLE (SEQUENCIAL_PRODUTO numeric, NIVEL integer)
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE arvore(produto, nivel) AS (
    SELECT c.SEQUENCIAL_PRODUTO_FILHO, 1
      FROM KORVA_VEN.COMPOSICAO c
     WHERE c.SEQUENCIAL_PRODUTO = p_sequencial_produto
       AND (p_codigo_almoxarifado IS NULL OR c.CODIGO_ALMOXARIFADO IN (
              SELECT a.CODIGO_ALMOXARIFADO FROM KORVA_MAT.ALMOXARIFADO a
               WHERE a.CODIGO_EMPRESA = (SELECT b.CODIGO_EMPRESA FROM KORVA_MAT.ALMOXARIFADO b
                                          WHERE b.CODIGO_ALMOXARIFADO = p_codigo_almoxarifado)))
    UNION
    SELECT c.SEQUENCIAL_PRODUTO_FILHO, a.nivel + 1
      FROM arvore a JOIN KORVA_VEN.COMPOSICAO c ON c.SEQUENCIAL_PRODUTO = a.produto
     WHERE a.nivel < 2)
  SELECT produto, min(nivel) FROM arvore GROUP BY produto;
$$;

-- Laboratory analyses that hold a box back from the slaughter destination of its order's export
-- sales order: the refusal text, or null when the box may go.
CREATE OR REPLACE FUNCTION KORVA_PCP.VERIFICA_ANALISE_LABORATORIAL(p_id_lote_entrada numeric, p_sequencial_pedido numeric)
RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT 'A caixa não pode ser expedida! A OP ' || le.ID_TABELA_PCP
         || CASE WHEN al.RESULTADO = 'P' THEN ' está em processo de Análise Laboratorial ['
                 ELSE ' não foi liberada na Análise Laboratorial [' END
         || t.DESCRICAO || '] para o destino ' || da.SIGLA || ' !'
    FROM KORVA_VEN.CONTAINER ct
    JOIN KORVA_VEN.INVOICE inv ON inv.ID_INVOICE = ct.ID_INVOICE
    JOIN KORVA_VEN.ORDEM_VENDA ov ON ov.ID_ORDEM_VENDA = inv.ID_ORDEM_VENDA
    JOIN KORVA_PEC.DESTINO_ABATE da ON da.ID_DESTINO_ABATE = ov.ID_DESTINO_ABATE
    JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = p_id_lote_entrada
    JOIN KORVA_PCP.ANALISE_LABORATORIAL_OP ao ON ao.ID_TABELA_PCP = le.ID_TABELA_PCP
    JOIN KORVA_PCP.ANALISE_LABORATORIAL al ON al.ID_ANALISE_LABORATORIAL = ao.ID_ANALISE_LABORATORIAL
    JOIN KORVA_PCP.ANALISE_TIPO_DESTINO td ON td.ID_ANALISE_TIPO = al.ID_ANALISE_TIPO
                                          AND td.ID_DESTINO_ABATE = da.ID_DESTINO_ABATE
    JOIN KORVA_PCP.ANALISE_TIPO t ON t.ID_ANALISE_TIPO = al.ID_ANALISE_TIPO
   WHERE ct.SEQUENCIAL_PEDIDO = p_sequencial_pedido
     AND al.RESULTADO IN ('P', 'N')
   ORDER BY al.ID_ANALISE_LABORATORIAL
   LIMIT 1;
$$;

-- FIFO campaigns: a box of a product that a current campaign of the company reserves (the
-- campaign's free boxes in its range are not more than what it still has to ship) cannot go on
-- an order item without a campaign. The refusal text, or null. Campaigns are looked at in id
-- order; the first that holds the box decides.
CREATE OR REPLACE FUNCTION KORVA_VEN.VERIFICA_CAMPANHA_FIFO(
  p_id_lote_entrada numeric, p_sequencial_produto numeric, p_codigo_empresa numeric)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  c        record;
  v_caixa  record;
  v_livres bigint;
  v_usado  numeric;
BEGIN
  SELECT le.DATA_VALIDADE, coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO) AS DATA_IMPRESSA
    INTO v_caixa FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = p_id_lote_entrada;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  FOR c IN
    SELECT cf.ID_CAMPANHA_FIFO, cf.DESCRICAO, ci.TIPO_FAIXA, ci.DATA_INICIAL, ci.DATA_FINAL,
           coalesce(ci.QUANTIDADE_DISPONIVEL, 0) AS DISPONIVEL
      FROM KORVA_VEN.CAMPANHA_FIFO_ITEM ci
      JOIN KORVA_VEN.CAMPANHA_FIFO cf ON cf.ID_CAMPANHA_FIFO = ci.ID_CAMPANHA_FIFO
     WHERE ci.SEQUENCIAL_PRODUTO = p_sequencial_produto
       AND cf.CODIGO_EMPRESA = p_codigo_empresa
       AND cf.DATA_VIGENCIA_FINAL >= date_trunc('day', localtimestamp)
     ORDER BY cf.ID_CAMPANHA_FIFO, ci.ID_CAMPANHA_FIFO_ITEM
  LOOP
    IF NOT (c.TIPO_FAIXA = 'C'
            OR (c.TIPO_FAIXA = 'F' AND v_caixa.DATA_VALIDADE::date BETWEEN c.DATA_INICIAL::date AND c.DATA_FINAL::date)
            OR (c.TIPO_FAIXA = 'P' AND v_caixa.DATA_IMPRESSA::date BETWEEN c.DATA_INICIAL::date AND c.DATA_FINAL::date)) THEN
      CONTINUE;
    END IF;
    SELECT count(*) INTO v_livres
      FROM KORVA_PCP.LOTE_ENTRADA le
      JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO
      LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = le.ID_PARAMETRO_LOTE
     WHERE le.SEQUENCIAL_PRODUTO = p_sequencial_produto
       AND a.CODIGO_EMPRESA = p_codigo_empresa
       AND le.EXPEDIDO = 0 AND le.CANCELADO = 0
       AND le.DATA_VALIDADE >= date_trunc('day', localtimestamp)
       AND coalesce(pl.SOBRA_PRODUCAO, 0) = 0
       AND (c.TIPO_FAIXA = 'C'
            OR (c.TIPO_FAIXA = 'F' AND le.DATA_VALIDADE::date BETWEEN c.DATA_INICIAL::date AND c.DATA_FINAL::date)
            OR (c.TIPO_FAIXA = 'P' AND coalesce(le.DATA_IMPRESSA, le.DATA_PRODUCAO)::date
                                       BETWEEN c.DATA_INICIAL::date AND c.DATA_FINAL::date));
    SELECT count(l.ID_ITEM_PEDIDO_LOTE) INTO v_usado
      FROM KORVA_VEN.ITEM_PEDIDO i
      JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO
      JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO
     WHERE i.ID_CAMPANHA_FIFO = c.ID_CAMPANHA_FIFO
       AND p.SITUACAO NOT IN ('F', 'C', 'R');
    IF c.DISPONIVEL - v_usado >= v_livres THEN
      RETURN 'Esta etiqueta não pode ser expedida neste pedido!' || chr(13)
             || ' A mesma encontra-se reservada para venda da campanha: ' || chr(13)
             || c.ID_CAMPANHA_FIFO || '-' || c.DESCRICAO || chr(13);
    END IF;
  END LOOP;
  RETURN NULL;
END
$$;

-- What a slaughter destination requires of the carcass a box was quartered from: the refusal
-- text, or null when the box meets every requirement. p_banda is the side read (1 A, else B).
CREATE OR REPLACE FUNCTION KORVA_PEC.VERIFICA_DESTINO_ABATE(
  p_id_lote_entrada numeric, p_id_destino_abate numeric, p_banda numeric, p_codigo_empresa numeric)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  d        record;
  r        record;
  dp       record;
  ph       record;
  v_ue     smallint;
  v_motivo text;
  v_classe text;
  v_horas  numeric;
BEGIN
  SELECT * INTO d FROM KORVA_PEC.DESTINO_ABATE WHERE ID_DESTINO_ABATE = p_id_destino_abate;
  IF NOT FOUND THEN
    RETURN NULL;
  END IF;
  SELECT ra.ID_REGISTRO_ABATE, ra.ID_LOTE_ABATE, ra.IDADE_MINIMA_MESES, ra.IDADE_MAXIMA_MESES,
         ra.CLASSIFICACAO_CHILE_A, ra.CLASSIFICACAO_CHILE_B,
         coalesce(le.ID_PROCEDENCIA, ra.ID_PROCEDENCIA_FINAL, la.ID_PROCEDENCIA_DESTINO) AS ID_PROCEDENCIA
    INTO r
    FROM KORVA_PCP.QUARTEIO q
    JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA
    JOIN KORVA_PEC.REGISTRO_ABATE ra ON ra.ID_REGISTRO_ABATE = q.ID_REGISTRO_ABATE
    JOIN KORVA_PEC.LOTE_ABATE la ON la.ID_LOTE_ABATE = ra.ID_LOTE_ABATE
   WHERE q.ID_LOTE_ENTRADA = p_id_lote_entrada AND q.DATA_ESTORNO IS NULL
   ORDER BY q.ID_QUARTEIO DESC LIMIT 1;
  IF NOT FOUND THEN
    RETURN 'A etiqueta lida não foi gerada pela pesagem de Quarteio!' || chr(13)
           || 'Não é possível obter dados necessários para validação de exigências do destino informado no Item do Pedido !'
           || chr(13) || 'Esta etiqueta não pode ser expedida!';
  END IF;

  v_motivo := KORVA_PEC.DESCLASSIFICA_DESTINO_ABATE(r.ID_LOTE_ABATE, 0, p_id_destino_abate);
  IF v_motivo <> '' THEN
    RETURN 'Operação não permitida!' || chr(13)
           || 'Esta carcaça pertence a um lote desclassificado para o Mercado de Destino ' || v_motivo;
  END IF;

  SELECT dap.*, pc.DESCRICAO AS PROCEDENCIA INTO dp
    FROM KORVA_PEC.DESTINO_ABATE_PROCEDENCIA dap
    JOIN KORVA_PEC.PROCEDENCIA pc ON pc.ID_PROCEDENCIA = dap.ID_PROCEDENCIA
   WHERE dap.ID_DESTINO_ABATE = p_id_destino_abate AND dap.ID_PROCEDENCIA = r.ID_PROCEDENCIA;
  IF NOT FOUND THEN
    IF NOT EXISTS (SELECT 1 FROM KORVA_PEC.DESTINO_ABATE_PROCEDENCIA WHERE ID_DESTINO_ABATE = p_id_destino_abate) THEN
      RETURN 'Não está parametrizado as procedências do Mercado Destino Informado no Item deste Pedido.' || chr(13)
             || 'Acesse o cadastro de "Destino Abate" e informe as procedências permitidas!!!';
    END IF;
    RETURN 'O Mercado Destino "' || d.SIGLA || '" - ' || coalesce(d.DESCRICAO, '') || ' da O.V. não permite carcaça habilitada para '
           || coalesce((SELECT DESCRICAO FROM KORVA_PEC.PROCEDENCIA WHERE ID_PROCEDENCIA = r.ID_PROCEDENCIA), '');
  END IF;
  IF dp.PERMITIR = 0 THEN
    RETURN 'O Mercado Destino "' || d.SIGLA || '" - ' || coalesce(d.DESCRICAO, '') || ' da O.V. não permite carcaça habilitada para '
           || dp.PROCEDENCIA;
  END IF;
  IF dp.EXIGE_CLASSIFICACAO_CHILE = 1 THEN
    v_classe := CASE WHEN p_banda = 1 THEN r.CLASSIFICACAO_CHILE_A ELSE r.CLASSIFICACAO_CHILE_B END;
    IF v_classe IS NULL OR NOT (trim(v_classe) = ANY (string_to_array(replace(coalesce(dp.CLASSIFICACOES_PERMITIDAS, ''), ' ', ''), ';'))) THEN
      RETURN 'O Mercado Destino "' || coalesce(d.DESCRICAO, d.SIGLA) || '" da O.V. não permite a Classificação Chile "'
             || coalesce(v_classe, '') || '"';
    END IF;
  END IF;

  SELECT coalesce(p.HABILITADO_UE, 0) INTO v_ue FROM KORVA_PEC.PARAMETROS p WHERE p.CODIGO_EMPRESA = p_codigo_empresa;
  v_ue := coalesce(v_ue, 0);
  -- the latest pH typing of the carcass, with its chamber
  SELECT i.CLASSIFICACAO, dg.MATURADA, dg.ID_CAMARA, dg.DATA_FECHAMENTO_CAMARA, dg.DATA_ABERTURA_CAMARA, c.DESCRICAO AS CAMARA
    INTO ph
    FROM KORVA_PEC.ITEM_DIGITACAO_PH i
    JOIN KORVA_PEC.DIGITACAO_PH dg ON dg.ID_DIGITACAO_PH = i.ID_DIGITACAO_PH
    LEFT JOIN KORVA_PCP.CAMARA c ON c.ID_CAMARA = dg.ID_CAMARA
   WHERE i.ID_REGISTRO_ABATE = r.ID_REGISTRO_ABATE
   ORDER BY i.DATA_LEITURA DESC, i.ID_ITEM_DIGITACAO_PH DESC LIMIT 1;

  IF d.PH = 1 THEN
    IF v_ue = 1 THEN
      SELECT i.PH INTO v_horas
        FROM KORVA_PEC.ITEM_DIGITACAO_PH i
        JOIN KORVA_PEC.DIGITACAO_PH dg ON dg.ID_DIGITACAO_PH = i.ID_DIGITACAO_PH
       WHERE i.ID_REGISTRO_ABATE = r.ID_REGISTRO_ABATE
         AND (i.PH IS NULL
              OR i.PH < CASE WHEN dg.MATURADA = 1 THEN d.MINIMO_PH_MATURADO ELSE d.MINIMO_PH END
              OR i.PH > CASE WHEN dg.MATURADA = 1 THEN d.LIMITE_PH_MATURADO ELSE d.LIMITE_PH END)
       ORDER BY i.DATA_LEITURA LIMIT 1;
      IF FOUND THEN
        RETURN 'Esta carcaça não está classificada por PH!' || chr(13) || 'PH Carcaça = ' || coalesce(v_horas::text, '')
               || 'PH Mercado Destino = '
               || CASE WHEN coalesce(ph.MATURADA, 0) = 1 THEN d.MINIMO_PH_MATURADO || ' e ' || d.LIMITE_PH_MATURADO
                       ELSE d.MINIMO_PH || ' e ' || d.LIMITE_PH END;
      END IF;
    ELSIF d.MODELO_RASTREABILIDADE >= 2 AND coalesce(ph.CLASSIFICACAO, '') <> 'EX' THEN
      RETURN 'Esta carcaça não está classificada como "EX" - Exportável na Digitação de PH. ' || chr(13)
             || 'E o destino informado no Item do Pedido exige que o PH seja verificado.!!';
    ELSIF d.MODELO_RASTREABILIDADE < 2 AND (ph.CLASSIFICACAO IS NULL OR ph.CLASSIFICACAO = 'NE') THEN
      RETURN 'Esta carcaça não está classificada como "EX" ou "NR" - Exportável ou Não Exportável na Digitação de PH. '
             || chr(13) || 'E o destino informado no Item do Pedido exige que o PH seja verificado.!!';
    END IF;
  END IF;

  IF d.TEMPO_MATURACAO = 1 THEN
    IF coalesce(ph.MATURADA, 0) <> 1 THEN
      RETURN 'A Carcaça pertence a uma Câmara que NÃO está marcada como Maturada na Digitação de PH!!' || chr(13)
             || 'E o destino informado no Item do Pedido exige o tempo de maturação!';
    END IF;
    v_horas := extract(epoch FROM (ph.DATA_ABERTURA_CAMARA - ph.DATA_FECHAMENTO_CAMARA)) / 3600;
    IF v_horas IS NULL OR v_horas < coalesce(d.QTDE_TEMPO_MATURACAO, 0) THEN
      RETURN 'A quantidade de tempo de maturação - ' || coalesce(d.QTDE_TEMPO_MATURACAO, 0)
             || ' hora(s) -  é maior que o intervalo entre o fechamento e a abertura da câmara (' || coalesce(ph.CAMARA, '')
             || ') - ' || coalesce(trunc(v_horas, 2)::text, '0') || ' hora(s) -. ' || chr(13)
             || 'E o destino informado no Item do Pedido exige que seja maior ou igual.!!';
    END IF;
  END IF;

  IF d.EXIGENCIA_CRONOLOGIA = 1
     AND (r.IDADE_MINIMA_MESES IS NULL OR r.IDADE_MAXIMA_MESES IS NULL
          OR r.IDADE_MINIMA_MESES < coalesce(d.MES_MININO_CRONOLOGIA, 0)
          OR r.IDADE_MAXIMA_MESES > coalesce(d.MES_MAXIMO_CRONOLOGIA, 999)) THEN
    RETURN 'Esta carcaça possui uma cronologia(' || coalesce(r.IDADE_MINIMA_MESES::text, '') || ' à '
           || coalesce(r.IDADE_MAXIMA_MESES::text, '') || ') não válida para o Destino informado no Item do Pedido '
           || 'que prevê Cronologia de "' || coalesce(d.MES_MININO_CRONOLOGIA::text, '') || ' à '
           || coalesce(d.MES_MAXIMO_CRONOLOGIA::text, '') || '". '
           || 'O destino informado no Item do Pedido exige que a Cronologia seja válida!!';
  END IF;

  IF d.CLASSIFICADO_ABATE = 1 OR v_ue = 1 THEN
    v_motivo := KORVA_PEC.DESCLASSIFICA_DESTINO_ABATE(r.ID_LOTE_ABATE, r.ID_REGISTRO_ABATE, p_id_destino_abate);
    IF v_motivo <> '' THEN
      RETURN 'Esta carcaça foi desclassificada para o Mercado Destino "' || d.SIGLA || '" !' || 'Motivos: ' || v_motivo;
    END IF;
  END IF;
  RETURN NULL;
END
$$;

-- The registration block of a read, one call that is all or nothing: the box link (its id taken
-- from KORVA_VEN.SQ_ITEM_PEDIDO_LOTE), the item's totals, the item closed with p_encerra = 1 or
-- when the box completes it (and a triangular export's reception marked when its last item
-- closes), the shipped weight of a carcass weighed at shipping (p_peso_expedido, written in
-- replication mode), the product-exchange log (p_log_troca), the shelf place the box leaves and
-- the pallet that dismantles itself (p_pallet_desmontar). With p_lendo_gancheira = 1 (a weighing
-- of several labels) the box's total tare is zeroed. Commits nothing: the caller's transaction
-- (the screen's own, or a weighing's) does. A box another session linked first raises SQLSTATE
-- 23505 (see the link triggers).
CREATE OR REPLACE FUNCTION KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_REGISTRA(
  p_sequencial_item_pedido numeric, p_numero_caixa text, p_peso numeric,
  p_data_producao timestamp, p_sequencial_produto numeric, p_quantidade numeric, p_codigo_almoxarifado numeric,
  p_importado numeric, p_nome_terminal text, p_id_item_pedido_lote_capote numeric, p_tara numeric,
  p_aceita numeric, p_encerra numeric, p_lendo_gancheira numeric, p_id_item_prateleira numeric,
  p_peso_expedido numeric, p_log_troca text, p_pallet_desmontar numeric)
RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  v_id              numeric;
  v_id_lote_entrada numeric;
BEGIN
  IF p_aceita = 1 THEN
    v_id := nextval('KORVA_VEN.SQ_ITEM_PEDIDO_LOTE');
    INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE
      (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, PESO, DATA_PRODUCAO, SEQUENCIAL_PRODUTO,
       QUANTIDADE, DATA_MOVIMENTACAO, CODIGO_ALMOXARIFADO, IMPORTADO, ID_REGISTRO_ABATE_CAPOTE, NOME_TERMINAL,
       ID_ITEM_PEDIDO_LOTE_CAPOTE, TARA, ID_ITEM_PRATELEIRA)
    VALUES
      (v_id, p_sequencial_item_pedido, p_numero_caixa, p_numero_caixa, coalesce(p_peso, 0), p_data_producao,
       p_sequencial_produto, coalesce(p_quantidade, 1), localtimestamp, p_codigo_almoxarifado, coalesce(p_importado, 0),
       (SELECT min(t.ID_REGISTRO_ABATE) FROM KORVA_VEN.ITEM_PEDIDO_LOTE_QUARTEIO_TMP t),
       p_nome_terminal, p_id_item_pedido_lote_capote, coalesce(p_tara, 0), p_id_item_prateleira)
    RETURNING ID_LOTE_ENTRADA INTO v_id_lote_entrada;
    IF p_lendo_gancheira = 1 AND v_id_lote_entrada IS NOT NULL THEN
      UPDATE KORVA_PCP.LOTE_ENTRADA SET TARA_TOTAL = 0 WHERE ID_LOTE_ENTRADA = v_id_lote_entrada;
    END IF;
    IF p_peso_expedido IS NOT NULL AND v_id_lote_entrada IS NOT NULL THEN
      PERFORM KORVA.PKG_RPL_ENABLE_REPLICATION_MODE();
      UPDATE KORVA_PCP.LOTE_ENTRADA SET PESO_EXPEDIDO = p_peso_expedido, PESO_BASE_QUEBRA = p_peso_expedido
       WHERE ID_LOTE_ENTRADA = v_id_lote_entrada;
      PERFORM KORVA.PKG_RPL_DISABLE_REPLICATION_MODE();
    END IF;
    IF p_log_troca IS NOT NULL THEN
      INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOG (SEQUENCIAL_ITEM_PEDIDO, DATA, USERNAME, DESCRICAO, LIBERACAO)
      VALUES (p_sequencial_item_pedido, localtimestamp, upper(session_user::text), p_log_troca, 0);
    END IF;
    IF p_id_item_prateleira IS NOT NULL THEN
      UPDATE KORVA_PCP.ITEM_PRATELEIRA SET DATA_MOVIMENTACAO = localtimestamp, USUARIO_MOVIMENTACAO = session_user
       WHERE ID_ITEM_PRATELEIRA = p_id_item_prateleira;
    END IF;
    -- (the link's triggers have recomputed the item's totals)
    -- an item the box completes is closed with it
    IF p_encerra = 0 AND EXISTS (
         SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO
          WHERE i.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido AND i.EXPEDIDO = 0
            AND i.QUANTIDADE - CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN coalesce(i.QUANTIDADE_EXPEDIDO, 0)
                                    ELSE coalesce(i.QUANTIDADE_PESO, 0) END <= 0) THEN
      p_encerra := 1;
    END IF;
  END IF;
  IF p_encerra = 1 THEN
    UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido;
    IF EXISTS (SELECT 1
                 FROM KORVA_VEN.CONTAINER_PRODUTO cp
                 JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = cp.SEQUENCIAL_ITEM_PEDIDO
                 JOIN KORVA_VEN.RECEPCAO_PRODUTO rp ON rp.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO AND rp.TIPO = 'X'
                WHERE cp.SEQUENCIAL_ITEM_PEDIDO = p_sequencial_item_pedido) THEN
      PERFORM KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_SET_RECEPCAO_TRIANGULAR(1);
    END IF;
  END IF;
  IF p_aceita = 1 AND p_pallet_desmontar IS NOT NULL THEN
    BEGIN
      PERFORM KORVA_PCP.PKG_PALLET_DESMONTAR_PALLET(p_pallet_desmontar, 1);
    EXCEPTION WHEN OTHERS THEN
      DECLARE
        v_estado text;
        v_texto  text;
      BEGIN
        GET STACKED DIAGNOSTICS v_estado = RETURNED_SQLSTATE, v_texto = MESSAGE_TEXT;
        RAISE EXCEPTION USING ERRCODE = v_estado, MESSAGE = v_texto || chr(13) || 'Desmontagem de Pallet comprometida.';
      END;
    END;
  END IF;
  RETURN v_id;
END
$$;
