#pragma once

// The statements of label generation. Program tag of the detail screen.

namespace korva::labels::sql {

// The fields of a layout with their record's order, in line order.
inline constexpr const char *Q_Campos =
    "SELECT /*PRG #7843*/ r.ORDEM AS ORDEM_REGISTRO, c.ID_LAYOUT_EXP_CAMPO, c.ID_LAYOUT_EXP_REGISTRO, c.ORDEM, "
    "       c.TIPO, c.CONTEUDO, c.FORMATO, c.TAMANHO, c.NOME "
    "  FROM KORVA_VEN.LAYOUT_EXP_REGISTRO r "
    "  JOIN KORVA_VEN.LAYOUT_EXP_CAMPO c ON c.ID_LAYOUT_EXP_REGISTRO = r.ID_LAYOUT_EXP_REGISTRO "
    " WHERE r.ID_LAYOUT_EXP = :ID_LAYOUT "
    " ORDER BY r.ORDEM, c.ORDEM";

// The material layout of a product: a material without one gives a null id and flag.
inline constexpr const char *Q_Layout =
    "SELECT /*PRG #7843*/ m.ID_LAYOUT_EXP, l.ATIVO AS LAYOUT_ATIVO, l.NOVO_LAYOUT "
    "  FROM KORVA_VEN.PRODUTO p "
    "  JOIN KORVA_MAT.MATERIAL m ON m.CODIGO_MATERIAL = p.CODIGO_MATERIAL "
    "  LEFT JOIN KORVA_VEN.LAYOUT_EXP l ON l.ID_LAYOUT_EXP = m.ID_LAYOUT_EXP "
    " WHERE p.CODIGO_PRODUTO = :CODIGO_PRODUTO";

// The active layout row.
inline constexpr const char *Q_Arquivos =
    "SELECT /*PRG #7843*/ ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, SQL "
    "  FROM KORVA_VEN.LAYOUT_EXP "
    " WHERE ID_LAYOUT_EXP = :ID_LAYOUT AND ATIVO = 1";

// The built-in label data of a box (when the company keeps no statement of its own). Weights
// are taken to three decimals before anything is made of them, so the barcode's grams and the
// cut gross and net weights carry no binary tail. Column names are quoted in upper case: field
// rows name them so.
inline constexpr const char *Q_CarneComOssoPadrao =
    "SELECT /*PRG #7843*/ "
    "       trim(CAST(:NUMERO_CAIXA AS text)) AS \"NUMERO_ETIQUETA\", "
    "       trim(CAST(:NUMERO_CAIXA AS text)) AS \"ETIQUETA\", "
    "       trim(CAST(:NUMERO_CAIXA AS text)) AS \"NUMERO_CAIXA\", "
    "       CAST(:DATA_PRODUCAO AS timestamp) AS \"DATA_PRODUCAO\", "
    "       CAST(:DATA_VALIDADE AS timestamp) AS \"DATA_VALIDADE\", "
    "       round(CAST(:PESO AS numeric), 3) AS \"PESO\", "
    "       CAST(:NUMERO_LOTE AS numeric) AS \"NUMERO_LOTE\", "
    "       CAST(:QUANTIDADE AS numeric) AS \"QUANTIDADE\", "
    "       round(CAST(:TARA_EMBALAGEM AS numeric), 3) + round(CAST(:TARA_CAIXA AS numeric), 3) AS \"TARA_TOTAL\", "
    "       lpad(CAST(CAST(round(CAST(:CODIGO_PRODUTO AS numeric)) AS bigint) AS text), 6, '0') AS \"CODIGO_PRODUTO\", "
    "       CASE WHEN coalesce(CAST(:PRODUTO_SIMILAR AS numeric), 0) = 0 THEN p.DESCRICAO "
    "            ELSE (SELECT ps.DESCRICAO FROM KORVA_VEN.PRODUTO ps "
    "                   WHERE ps.SEQUENCIAL_PRODUTO = CAST(:SEQUENCIAL_PRODUTO_SIMILAR AS numeric)) END AS \"DESCRICAO\", "
    "       b.CODIGO_BARRA AS \"CODIGO_BARRA\", "
    "       length(b.CODIGO_BARRA) AS \"QUANTIDADE_DIGITOS\", "
    "       p.ID_EMBALAGEM AS \"ID_EMBALAGEM\", p.REGISTRO_ROTULO AS \"REGISTRO_ROTULO\", "
    "       p.DESCRICAO_MINISTERIO AS \"DESCRICAO_MINISTERIO\", p.QUANTIDADE_EMBALAGEM AS \"QUANTIDADE_EMBALAGEM\", "
    "       p.DESCRICAO_ETIQUETA AS \"DESCRICAO_ETIQUETA\", p.SIF AS \"SIF\", p.SEQUENCIAL_PRODUTO AS \"SEQUENCIAL_PRODUTO\", "
    "       round(CAST(:TARA_EMBALAGEM AS numeric), 3) AS \"PESO_EMBALAGEM\", "
    "       round(CAST(:TARA_CAIXA AS numeric), 3) AS \"TARA_CAIXA\", "
    "       trunc(round(CAST(:PESO_BRUTO AS numeric), 3), 1) AS \"PESO_BRUTO\", "
    "       trunc(round(CAST(:PESO_LIQUIDO AS numeric), 3), 1) AS \"PESO_LIQUIDO\", "
    "       CAST('.' AS text) AS \"QUINZENA\", CAST('.' AS text) AS \"SEGUNDA_VIA\", "
    "       CASE WHEN p.SEXO = 'F' THEN 'FEMEA' ELSE 'MACHO' END AS \"CAMPO_SEXO\", "
    "       CAST(:CLIENTE AS text) AS \"CLIENTE\", "
    "       cl.NOME_FANTAZIA AS \"CAMPO_MARCA\", "
    "       em.RAZAO_SOCIAL AS \"RAZAO_SOCIAL_EMPRESA\", "
    "       em.ENDERECO || ' ' || em.NUMERO AS \"ENDERECO_EMPRESA\", "
    "       em.BAIRRO AS \"BAIRRO_EMPRESA\", em.CIDADE AS \"CIDADE_EMPRESA\", em.UF AS \"UF_EMPRESA\", "
    "       em.CGC AS \"CNPJ_EMPRESA\", em.INSCRICAO_ESTADUAL AS \"INSCRICAO_EMPRESA\", "
    "       em.FONE AS \"FONE_EMPRESA\", em.FAX AS \"FAX_EMPRESA\" "
    "  FROM KORVA_VEN.PRODUTO p "
    "  JOIN KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA pe ON pe.CODIGO_EMPRESA = CAST(:CODIGO_EMPRESA AS numeric) "
    "  JOIN KORVA_FIS.EMPRESA em ON em.CODIGO_EMPRESA = pe.CODIGO_EMPRESA "
    "  JOIN KORVA_FIN.CLIENTE cl ON cl.CODIGO_CLIENTE = CAST(CAST(:CLIENTE AS text) AS numeric) "
    " CROSS JOIN LATERAL (SELECT trim(substr(trim(CAST(:NUMERO_CAIXA AS text)), 1, 8)) "
    "                         || trim(lpad(trim(CAST(:CODIGO_FABRICA AS text)), 3, '0')) "
    "                         || trim(coalesce(p.CODIGO_BARRA, '')) "
    "                         || lpad(CAST(CAST(round(CAST(:PESO AS numeric), 3) * 1000 AS bigint) AS text), 7, '0') "
    "                         || '3' "
    "                         || to_char(CAST(:DATA_PRODUCAO AS timestamp), 'YYMMDD') "
    "                         || '00' AS CODIGO_BARRA) b "
    " WHERE p.SEQUENCIAL_PRODUTO = CAST(:SEQUENCIAL_PRODUTO AS numeric)";

// The last box this user linked to an order of the company, with what its label needs.
inline constexpr const char *Q_UltimaEtiqueta =
    "SELECT /*PRG #7843*/ ipl.*, "
    "       coalesce(le.TARA_TOTAL, KORVA_VEN.PESO_BRUTO_PRODUTO(p.SEQUENCIAL_PRODUTO, 0, ipl.QUANTIDADE)) AS TARA_TOTAL, "
    "       coalesce(le.TARA_EMBALAGEM, coalesce(p.EMBALAGEM_INDIVIDUAL, 0) * ipl.QUANTIDADE "
    "                                   + coalesce(p.EMBALAGEM_COLETIVA, 0)) AS TARA_EMBALAGEM, "
    "       coalesce(le.TARA_CAIXA, p.EMBALAGEM_COLETIVA) AS TARA_CAIXA, "
    "       p.CODIGO_PRODUTO, p.DESCRICAO, coalesce(p.EMITIR_ETIQUETA, 1) AS EMITIR_ETIQUETA, p.DIAS_VALIDADE, "
    "       ipl.DATA_PRODUCAO + make_interval(days => coalesce(p.DIAS_VALIDADE, 0)) AS DATA_VALIDADE, "
    "       pd.CODIGO_CLIENTE "
    "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE ipl "
    "  JOIN KORVA_VEN.ITEM_PEDIDO ip ON ip.SEQUENCIAL_ITEM_PEDIDO = ipl.SEQUENCIAL_ITEM_PEDIDO "
    "  JOIN KORVA_VEN.PEDIDO pd ON pd.SEQUENCIAL_PEDIDO = ip.SEQUENCIAL_PEDIDO "
    "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = coalesce(ipl.SEQUENCIAL_PRODUTO, ip.SEQUENCIAL_PRODUTO) "
    "  LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = ipl.ID_LOTE_ENTRADA "
    " WHERE ipl.USUARIO_CRIACAO = session_user AND pd.CODIGO_EMPRESA = :CODIGO_EMPRESA "
    " ORDER BY ipl.ID_ITEM_PEDIDO_LOTE DESC LIMIT 1";

// The plant code of the production line chosen on the screen.
inline constexpr const char *Q_FabricaLinha =
    "SELECT /*PRG #7843*/ lp.DESCRICAO, lp.CODIGO_FABRICA FROM KORVA_PCP.LINHA_PRODUCAO lp "
    " WHERE lp.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO";

// The workstation's printer resolution: "1" 203 dpi, "2" 300 dpi, "3" 600 dpi.
inline constexpr const char *Q_Resolucao =
    "SELECT /*PRG #7843*/ RESOLUCAO_IMPRESSORA_ZEBRA FROM KORVA_PCP.PARAMETRO_BALANCA "
    " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ESTACAO = :ESTACAO";

inline constexpr const char *Q_LayoutTemplate =
    "SELECT /*PRG #7843*/ SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI "
    "  FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT AND NOVO_LAYOUT = 1";

inline constexpr const char *SetarDataUtilizacao =
    "SELECT /*PRG #7843*/ KORVA_VEN.PKG_LAYOUT_EXP_SETAR_DATA_UTILIZACAO(:ID_LAYOUT_EXP)";

} // namespace korva::labels::sql
