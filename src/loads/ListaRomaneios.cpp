#include "ListaRomaneios.h"

#include "db/DbError.h"
#include "db/Query.h"

namespace korva::loads {

namespace {

// The list carries what the grid shows and what the actions on the current row test: a few
// columns of the load, the region and representative names and the counts the database keeps
// on the load (ROMANEIO.QTDE_*). A list of thousands of loads opens fast because its rows are
// narrow; a screen that needs the whole load reads it by its number (V_ROMANEIO).
const QString selectLista = QStringLiteral(
    "SELECT /*PRG #7842*/ R.SEQUENCIAL_ROMANEIO, R.DATA, R.PLACA_VEICULO, RV.NOME AS REGIAO_NOME,\n"
    "       REP.NOME_FANTASIA AS FANTASIA_REPRESENTANTE, SUBSTR(R.OBSERVACOES, 1, 250) AS OBSERVACAO,\n"
    "       R.QTDE_PEDIDOS AS PEDIDOS, R.QTDE_PEDIDOS_EXPEDIDOS AS EXPEDIDOS, R.QTDE_PEDIDOS_FATURADOS AS FATURADOS,\n"
    "       R.QTDE_CAIXAS AS TEM_ITEM_LOTE, R.QTDE_PEDIDOS_TOTAL AS CONSULTA_SEFAZ,\n"
    "       R.LIBERADO_EXPEDICAO AS EXPEDIDO, R.LOCAL_EXPEDICAO, R.ID_PESAGEM, R.QUANTIDADE_GANCHO, R.QUANTIDADE_PALLET,\n"
    "       CASE WHEN R.QTDE_PEDIDOS_EXPEDIDOS = R.QTDE_PEDIDOS OR R.QTDE_PEDIDOS_FATURADOS = R.QTDE_PEDIDOS THEN 'CONCLUIDO'\n"
    "            WHEN R.QTDE_PEDIDOS_EXPEDIDOS = 0 AND R.QTDE_CAIXAS > 0 THEN 'PROCESSO'\n"
    "            WHEN R.QTDE_PEDIDOS_EXPEDIDOS = 0 THEN 'PENDENTE'\n"
    "            ELSE 'PROCESSO' END AS SITUACAO,\n"
    "       CASE WHEN R.ID_PESAGEM IS NOT NULL AND EXISTS (SELECT 1 FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP L\n"
    "                 WHERE L.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND L.ID_PESAGEM = R.ID_PESAGEM)\n"
    "            THEN 1 ELSE 0 END AS POSSUI_LIBERACAO_CARGA\n"
    "  FROM KORVA_VEN.ROMANEIO R\n"
    "  LEFT JOIN KORVA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA\n"
    "  LEFT JOIN KORVA_FIN.REPRESENTANTE REP ON REP.CODIGO_AGENTE = R.CODIGO_AGENTE_PEDIDO\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SITUACAO_ROMANEIO <> 'C'\n"
    "   AND R.LOCAL_EXPEDICAO IN ('L', 'M')\n"
    "   AND (CAST(:FORMA_FATURAMENTO AS text) IS DISTINCT FROM 'R' OR R.NUMERO_LACRE IS NULL)\n"
    "   AND R.QTDE_PEDIDOS_BLOQUEADOS = 0\n"
    "   AND R.DATA >= :DATA_INICIAL AND R.DATA < :DATA_FINAL");

} // namespace

const QStringList &colunasListaRomaneios()
{
    static const QStringList colunas = {
        QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("DATA"), QStringLiteral("PLACA_VEICULO"),
        QStringLiteral("REGIAO_NOME"), QStringLiteral("FANTASIA_REPRESENTANTE"), QStringLiteral("OBSERVACAO"),
        QStringLiteral("PEDIDOS"), QStringLiteral("EXPEDIDOS"), QStringLiteral("FATURADOS"), QStringLiteral("TEM_ITEM_LOTE"),
        QStringLiteral("CONSULTA_SEFAZ"), QStringLiteral("EXPEDIDO"), QStringLiteral("LOCAL_EXPEDICAO"),
        QStringLiteral("ID_PESAGEM"), QStringLiteral("QUANTIDADE_GANCHO"), QStringLiteral("QUANTIDADE_PALLET"),
        QStringLiteral("SITUACAO"), QStringLiteral("POSSUI_LIBERACAO_CARGA")};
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
    vinculaFiltro(q, filtro);
}

void vinculaFiltro(db::Query &q, const FiltroRomaneios &filtro)
{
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
