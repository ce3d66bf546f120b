#include "ListaRomaneios.h"

#include "db/DbError.h"
#include "db/Query.h"

namespace korva::loads {

namespace {

// The list carries the load's own columns that the grid and the actions read, the region name
// and the counts kept by the database (KORVA_VEN.ROMANEIO_SITUACAO). The other display names of
// a load are read with the load itself when a screen needs them.
const QString selectLista = QStringLiteral(
    "SELECT /*PRG #7842*/ R.SEQUENCIAL_ROMANEIO, R.CODIGO_EMPRESA, R.DATA, R.PLACA_VEICULO, R.UF_PLACA,\n"
    "       R.LIBERADO_EXPEDICAO AS EXPEDIDO, R.LOCAL_EXPEDICAO, R.SITUACAO_ROMANEIO, R.NUMERO_LACRE, R.ID_PESAGEM,\n"
    "       R.SEQUENCIAL_ROMANEIO_MESTRE, R.CODIGO_VEICULO, R.SEQUENCIAL_TRANSPORTADORA, R.CODIGO_MODALIDADE_FRETE,\n"
    "       R.QUANTIDADE_GANCHO, R.QUANTIDADE_GANCHEIRA, R.QUANTIDADE_PALLET, R.ID_SETOR_ENTREGA,\n"
    "       R.SEQUENCIAL_REGIAO_VENDA, RV.NOME AS REGIAO_NOME, SUBSTR(R.OBSERVACOES, 1, 250) AS OBSERVACAO,\n"
    "       S.PEDIDOS, S.EXPEDIDOS, S.FATURADOS, S.TEM_ITEM_LOTE, S.CONSULTA_SEFAZ,\n"
    "       REP.NOME_FANTASIA AS FANTASIA_REPRESENTANTE,\n"
    "       SE.CODIGO_SETOR_ENTREGA, SE.DESCRICAO AS DESCRICAO_SETOR_ENTREGA,\n"
    "       CASE WHEN S.EXPEDIDOS = S.PEDIDOS OR S.FATURADOS = S.PEDIDOS THEN 'CONCLUIDO'\n"
    "            WHEN S.EXPEDIDOS = 0 AND S.TEM_ITEM_LOTE > 0 THEN 'PROCESSO'\n"
    "            WHEN S.EXPEDIDOS = 0 THEN 'PENDENTE'\n"
    "            ELSE 'PROCESSO' END AS SITUACAO,\n"
    "       CASE WHEN R.ID_PESAGEM IS NOT NULL AND EXISTS (SELECT 1 FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP L\n"
    "                 WHERE L.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND L.ID_PESAGEM = R.ID_PESAGEM)\n"
    "            THEN 1 ELSE 0 END AS POSSUI_LIBERACAO_CARGA\n"
    "  FROM KORVA_VEN.ROMANEIO R\n"
    "  JOIN KORVA_VEN.ROMANEIO_SITUACAO S ON S.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN KORVA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA\n"
    "  LEFT JOIN KORVA_FIN.REPRESENTANTE REP ON REP.CODIGO_AGENTE = S.CODIGO_AGENTE\n"
    "  LEFT JOIN KORVA_VEN.SETOR_ENTREGA SE ON SE.ID_SETOR_ENTREGA = R.ID_SETOR_ENTREGA\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SITUACAO_ROMANEIO <> 'C'\n"
    "   AND R.LOCAL_EXPEDICAO IN ('L', 'M')\n"
    "   AND (CAST(:FORMA_FATURAMENTO AS text) IS DISTINCT FROM 'R' OR R.NUMERO_LACRE IS NULL)\n"
    "   AND S.PEDIDOS_BLOQUEADOS = 0\n"
    "   AND R.DATA >= :DATA_INICIAL AND R.DATA < :DATA_FINAL");

} // namespace

const QStringList &colunasListaRomaneios()
{
    static const QStringList colunas = {
        QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"),
        QStringLiteral("PLACA_VEICULO"), QStringLiteral("UF_PLACA"), QStringLiteral("EXPEDIDO"),
        QStringLiteral("LOCAL_EXPEDICAO"), QStringLiteral("SITUACAO_ROMANEIO"), QStringLiteral("NUMERO_LACRE"),
        QStringLiteral("ID_PESAGEM"), QStringLiteral("SEQUENCIAL_ROMANEIO_MESTRE"), QStringLiteral("CODIGO_VEICULO"),
        QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QStringLiteral("CODIGO_MODALIDADE_FRETE"),
        QStringLiteral("QUANTIDADE_GANCHO"), QStringLiteral("QUANTIDADE_GANCHEIRA"), QStringLiteral("QUANTIDADE_PALLET"),
        QStringLiteral("ID_SETOR_ENTREGA"), QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), QStringLiteral("REGIAO_NOME"),
        QStringLiteral("OBSERVACAO"), QStringLiteral("PEDIDOS"), QStringLiteral("EXPEDIDOS"), QStringLiteral("FATURADOS"),
        QStringLiteral("TEM_ITEM_LOTE"), QStringLiteral("CONSULTA_SEFAZ"), QStringLiteral("FANTASIA_REPRESENTANTE"),
        QStringLiteral("CODIGO_SETOR_ENTREGA"), QStringLiteral("DESCRICAO_SETOR_ENTREGA"), QStringLiteral("SITUACAO"),
        QStringLiteral("POSSUI_LIBERACAO_CARGA")};
    return colunas;
}

QString sqlListaRomaneios(const QString &colunaOrdem)
{
    // The status filter applies to the computed status, so the list is a sub-select.
    const QString filtrada = QStringLiteral("SELECT * FROM (\n%1\n) LISTA WHERE SITUACAO IN (:PENDENTE, :PROCESSO, :CONCLUIDO)")
                                 .arg(selectLista);
    if (colunaOrdem.isEmpty())
        return filtrada + QStringLiteral("\nORDER BY SEQUENCIAL_ROMANEIO DESC");
    // Only a column of the list itself may name the order.
    const QString coluna = colunaOrdem.toUpper();
    if (!colunasListaRomaneios().contains(coluna))
        throw db::DbError(QStringLiteral("Coluna de ordenação inválida: %1").arg(colunaOrdem));
    return QStringLiteral("SELECT * FROM (\n%1\n) ORDENADA ORDER BY %2, SEQUENCIAL_ROMANEIO DESC").arg(filtrada, coluna);
}

void preparaListaRomaneios(db::Query &q, const FiltroRomaneios &filtro, const QString &colunaOrdem)
{
    q.setSql(sqlListaRomaneios(colunaOrdem));
    const auto palavra = [](bool marcado, const char *situacao) {
        return marcado ? QString::fromLatin1(situacao) : QStringLiteral("NADA");
    };
    q.bind(QStringLiteral("CODIGO_EMPRESA"), filtro.empresa)
        .bind(QStringLiteral("FORMA_FATURAMENTO"), filtro.formaFaturamento)
        // The whole of the last day: everything before the next day's midnight.
        .bind(QStringLiteral("DATA_INICIAL"), filtro.inicio.startOfDay())
        .bind(QStringLiteral("DATA_FINAL"), filtro.fim.addDays(1).startOfDay())
        .bind(QStringLiteral("PENDENTE"), palavra(filtro.pendente, "PENDENTE"))
        .bind(QStringLiteral("PROCESSO"), palavra(filtro.processo, "PROCESSO"))
        .bind(QStringLiteral("CONCLUIDO"), palavra(filtro.concluido, "CONCLUIDO"));
}

CorRomaneio corRomaneio(int pedidos, int expedidos, int faturados, int temItemLote)
{
    if (pedidos == expedidos || pedidos == faturados)
        return CorRomaneio::Verde;
    if (expedidos != 0 || temItemLote > 0)
        return CorRomaneio::Azul;
    return CorRomaneio::Preto;
}

} // namespace korva::loads
