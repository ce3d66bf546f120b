/*
 * Builds the load list's SQL, binds its filter, reads it a page at a time, counts the period's
 * loads by status and picks a row's colour. doPeriodo holds the FROM and WHERE shared by the list
 * and the counts, and works out each load's status once in a lateral subquery. lista wraps that in
 * an inner select that can be cut into a page, and looks up region and representative names only
 * in the outer select. PaginasRomaneios keeps one query: abre prepares and binds it and resets the
 * page key, then each proxima binds the last load number read, opens the query and records where
 * the next page starts. contaRomaneios reuses the period's conditions to count the loads and to
 * give abre a starting bound.
 */
#include "ListaRomaneios.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QLocale>

namespace korva::loads {

namespace {

// The load's status from the counts the database keeps on the load (ROMANEIO.QTDE_*).
const char *const situacao =
    "CASE WHEN R.QTDE_PEDIDOS_EXPEDIDOS = R.QTDE_PEDIDOS OR R.QTDE_PEDIDOS_FATURADOS = R.QTDE_PEDIDOS THEN 'CONCLUIDO'\n"
    "            WHEN R.QTDE_PEDIDOS_EXPEDIDOS = 0 AND R.QTDE_CAIXAS > 0 THEN 'PROCESSO'\n"
    "            WHEN R.QTDE_PEDIDOS_EXPEDIDOS = 0 THEN 'PENDENTE'\n"
    "            ELSE 'PROCESSO' END";

// The loads of the period the list shows, whatever their status.
QString doPeriodo()
{
    // Cancelled loads ('C') and loads with blocked orders are never listed. IS DISTINCT FROM lets
    // a null FORMA_FATURAMENTO, or any value but 'R', keep sealed loads. With 'R' only loads with
    // no seal remain. The dates form a half-open range, so DATA_FINAL itself is excluded.
    return QStringLiteral(
        "  FROM KORVA_VEN.ROMANEIO R\n"
        " CROSS JOIN LATERAL (SELECT %1 AS SITUACAO) S\n"
        " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   AND R.SITUACAO_ROMANEIO <> 'C'\n"
        "   AND R.LOCAL_EXPEDICAO IN ('L', 'M')\n"
        "   AND (CAST(:FORMA_FATURAMENTO AS text) IS DISTINCT FROM 'R' OR R.NUMERO_LACRE IS NULL)\n"
        "   AND R.QTDE_PEDIDOS_BLOQUEADOS = 0\n"
        "   AND R.DATA >= :DATA_INICIAL AND R.DATA < :DATA_FINAL\n").arg(QLatin1String(situacao));
}

} // namespace

const QStringList &colunasListaRomaneios()
{
    // Built once, on the first call, and returned by reference, so callers may keep the reference.
    static const QStringList colunas = {
        QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("DATA"), QStringLiteral("PLACA_VEICULO"),
        QStringLiteral("REGIAO_NOME"), QStringLiteral("FANTASIA_REPRESENTANTE"), QStringLiteral("OBSERVACAO"),
        QStringLiteral("PEDIDOS"), QStringLiteral("EXPEDIDOS"), QStringLiteral("FATURADOS"), QStringLiteral("TEM_ITEM_LOTE"),
        QStringLiteral("CONSULTA_SEFAZ"), QStringLiteral("EXPEDIDO"), QStringLiteral("LOCAL_EXPEDICAO"),
        QStringLiteral("ID_PESAGEM"), QStringLiteral("QUANTIDADE_GANCHO"), QStringLiteral("QUANTIDADE_PALLET"),
        QStringLiteral("SITUACAO"), QStringLiteral("POSSUI_LIBERACAO_CARGA")};
    return colunas;
}

namespace {

// The list's rows; %1 the period's loads, %2 what cuts a page.
QString lista()
{
    // The list's rows: names looked up for the rows of the inner select only.
    const QString texto = QStringLiteral(
        "SELECT /*PRG #7842*/ P.SEQUENCIAL_ROMANEIO, P.DATA, P.PLACA_VEICULO, RV.NOME AS REGIAO_NOME,\n"
        "       REP.NOME_FANTASIA AS FANTASIA_REPRESENTANTE, P.OBSERVACAO,\n"
        "       P.QTDE_PEDIDOS AS PEDIDOS, P.QTDE_PEDIDOS_EXPEDIDOS AS EXPEDIDOS, P.QTDE_PEDIDOS_FATURADOS AS FATURADOS,\n"
        "       P.QTDE_CAIXAS AS TEM_ITEM_LOTE, P.QTDE_PEDIDOS_TOTAL AS CONSULTA_SEFAZ,\n"
        "       P.LIBERADO_EXPEDICAO AS EXPEDIDO, P.LOCAL_EXPEDICAO, P.ID_PESAGEM, P.QUANTIDADE_GANCHO, P.QUANTIDADE_PALLET,\n"
        "       P.SITUACAO,\n"
        "       CASE WHEN P.ID_PESAGEM IS NOT NULL AND EXISTS (SELECT 1 FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP L\n"
        "                 WHERE L.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO AND L.ID_PESAGEM = P.ID_PESAGEM)\n"
        "            THEN 1 ELSE 0 END AS POSSUI_LIBERACAO_CARGA\n"
        "  FROM (SELECT R.SEQUENCIAL_ROMANEIO, R.DATA, R.PLACA_VEICULO, R.SEQUENCIAL_REGIAO_VENDA, R.CODIGO_AGENTE_PEDIDO,\n"
        "               SUBSTR(R.OBSERVACOES, 1, 250) AS OBSERVACAO, R.QTDE_PEDIDOS, R.QTDE_PEDIDOS_EXPEDIDOS,\n"
        "               R.QTDE_PEDIDOS_FATURADOS, R.QTDE_CAIXAS, R.QTDE_PEDIDOS_TOTAL, R.LIBERADO_EXPEDICAO, R.LOCAL_EXPEDICAO,\n"
        "               R.ID_PESAGEM, R.QUANTIDADE_GANCHO, R.QUANTIDADE_PALLET, S.SITUACAO\n"
        "%1"
        "   AND S.SITUACAO IN (:PENDENTE, :PROCESSO, :CONCLUIDO)\n"
        "%2) P\n"
        "  LEFT JOIN KORVA_FIN.REGIAO_VENDA RV ON RV.SEQUENCIAL_REGIAO_VENDA = P.SEQUENCIAL_REGIAO_VENDA\n"
        "  LEFT JOIN KORVA_FIN.REPRESENTANTE REP ON REP.CODIGO_AGENTE = P.CODIGO_AGENTE_PEDIDO\n");
    // The caller fills %1 and %2 with a single arg call. doPeriodo's text holds no % marker, so
    // nothing in it is replaced a second time. POSSUI_LIBERACAO_CARGA is 1 only when the load has
    // a weighing and a release row names that load and that weighing.
    return texto;
}

} // namespace

// The inner ORDER BY only chooses which rows the LIMIT keeps. The outer ORDER BY is needed because
// SQL does not promise that the joins keep the subquery's order.
QString sqlPaginaRomaneios()
{
    // A page: the load numbers below the last one read, walked down the company's load-number
    // index, cut before any name is looked up.
    return lista().arg(doPeriodo(), QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO < :ULTIMO_ROMANEIO\n"
                                                   " ORDER BY R.SEQUENCIAL_ROMANEIO DESC LIMIT :LINHAS"))
        + QStringLiteral(" ORDER BY P.SEQUENCIAL_ROMANEIO DESC");
}

// An empty %2 leaves the inner select with no cut and no :ULTIMO_ROMANEIO or :LINHAS to bind.
QString sqlListaRomaneios()
{
    // A title sort reads the whole period in one statement: a name looked up has no index to cut
    // pages on, and sorting the period again for every page would cost more than reading it once.
    return lista().arg(doPeriodo(), QString());
}

QString desempateRomaneios()
{
    // Quoted and lower case, so it matches the column as PostgreSQL names an unquoted identifier
    // once the list is wrapped.
    return QStringLiteral("\"sequencial_romaneio\" DESC");
}

void vinculaFiltro(db::Query &q, const FiltroRomaneios &filtro)
{
    // Example: a filter ending on day D binds midnight of D+1, so every load of D, up to its last
    // second, passes R.DATA < :DATA_FINAL.
    q.bind(QStringLiteral("CODIGO_EMPRESA"), filtro.empresa)
        .bind(QStringLiteral("FORMA_FATURAMENTO"), filtro.formaFaturamento)
        // The whole of the last day: everything before the next day's midnight.
        .bind(QStringLiteral("DATA_INICIAL"), filtro.inicio.startOfDay())
        .bind(QStringLiteral("DATA_FINAL"), filtro.fim.addDays(1).startOfDay());
    // The counts statement has no status parameters, since it counts every status at once, so
    // binding stops here.
    if (!q.paramNames().contains(QStringLiteral("PENDENTE")))
        return;
    // A status word, or "NADA" (matches nothing) for an unchecked box.
    const auto palavra = [](bool marcado, const char *situacao) {
        // "NADA" equals no status the CASE produces, so the rows of an unchecked status drop out.
        return marcado ? QString::fromLatin1(situacao) : QStringLiteral("NADA");
    };
    q.bind(QStringLiteral("PENDENTE"), palavra(filtro.pendente, "PENDENTE"))
        .bind(QStringLiteral("PROCESSO"), palavra(filtro.processo, "PROCESSO"))
        .bind(QStringLiteral("CONCLUIDO"), palavra(filtro.concluido, "CONCLUIDO"));
}

PaginasRomaneios::PaginasRomaneios(db::Connection &db, int linhas) : m_q(db), m_linhas(linhas) {}

void PaginasRomaneios::abre(const FiltroRomaneios &filtro, const QString &sqlOrdenado, const QString &acima)
{
    // setSql runs only on the first open or when the order changes. A new filter alone keeps the
    // prepared statement and only rebinds it.
    if (!m_aberta || sqlOrdenado != m_sqlOrdenado) {
        m_q.setSql(sqlOrdenado.isEmpty() ? sqlPaginaRomaneios() : sqlOrdenado);
        m_sqlOrdenado = sqlOrdenado;
        m_aberta = true;
    }
    m_q.close();
    // Bound after close, so the filter's values take effect on the next open.
    vinculaFiltro(m_q, filtro);
    if (m_sqlOrdenado.isEmpty())
        m_q.bind(QStringLiteral("LINHAS"), m_linhas);
    m_terminou = false;
    // Above every load number (NUMERIC(18)), unless the caller knows a closer bound.
    m_ultimoRomaneio = acima.isEmpty() ? QStringLiteral("1e18") : acima;
}

bool PaginasRomaneios::proxima()
{
    // A finished list closes its query and keeps returning false, whatever proxima is called again
    // for.
    if (m_terminou) {
        m_q.close();
        return false;
    }
    const bool paginada = m_sqlOrdenado.isEmpty();
    if (paginada)
        // Sent as the server wrote it, every digit kept.
        m_q.bind(QStringLiteral("ULTIMO_ROMANEIO"), m_ultimoRomaneio);
    m_q.open();
    const int n = m_q.rowCount();
    // Example: with 100 rows a page, a page of 37 rows is the last. A page of exactly 100 leaves
    // the list open, and the next call may bring 0 rows and return false.
    m_terminou = !paginada || n < m_linhas;
    if (n > 0 && paginada)
        m_ultimoRomaneio = m_q.textAt(n - 1, m_q.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO")));
    return n > 0;
}

void PaginasRomaneios::fecha()
{
    m_q.close();
    // Marked finished, so proxima returns false until abre is called again.
    m_terminou = true;
}

qlonglong ContagemRomaneios::listados(const FiltroRomaneios &filtro) const
{
    // Only the checked statuses are added up. Example: 1000 pending, 250 in process, 40 concluded,
    // with only the first two checked, gives 1250.
    return (filtro.pendente ? pendentes : 0) + (filtro.processo ? processo : 0) + (filtro.concluido ? concluidos : 0);
}

ContagemRomaneios contaRomaneios(db::Query &q, const FiltroRomaneios &filtro)
{
    // The statement is set only while the query is still empty, so a caller reusing the same query
    // prepares it once.
    if (q.sql().isEmpty())
        q.setSql(QStringLiteral("SELECT /*PRG #7842*/ count(*) FILTER (WHERE S.SITUACAO = 'PENDENTE') AS PENDENTES,\n"
                                "       count(*) FILTER (WHERE S.SITUACAO = 'PROCESSO') AS PROCESSO,\n"
                                "       count(*) FILTER (WHERE S.SITUACAO = 'CONCLUIDO') AS CONCLUIDOS,\n"
                                "       CAST(max(R.SEQUENCIAL_ROMANEIO) + 1 AS text) AS ACIMA\n")
                 + doPeriodo());
    vinculaFiltro(q, filtro);
    q.open();
    ContagemRomaneios c;
    c.pendentes = q.value(QStringLiteral("PENDENTES")).toLongLong();
    c.processo = q.value(QStringLiteral("PROCESSO")).toLongLong();
    c.concluidos = q.value(QStringLiteral("CONCLUIDOS")).toLongLong();
    // max() is null for an empty period, so ACIMA comes back null and becomes an empty string,
    // which makes abre fall back to its own bound.
    c.acima = q.value(QStringLiteral("ACIMA")).toString();
    q.close();
    return c;
}

QString textoContagem(const ContagemRomaneios &contagem, const FiltroRomaneios &filtro)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QStringList partes;
    if (filtro.pendente)
        partes << QStringLiteral("Pendente: %1").arg(br.toString(contagem.pendentes));
    if (filtro.processo)
        partes << QStringLiteral("Em processo: %1").arg(br.toString(contagem.processo));
    if (filtro.concluido)
        partes << QStringLiteral("Concluído: %1").arg(br.toString(contagem.concluidos));
    // With no box checked this gives "Romaneios: 0 ()".
    return QStringLiteral("Romaneios: %1 (%2)").arg(br.toString(contagem.listados(filtro)), partes.join(QStringLiteral(", ")));
}

CorRomaneio corRomaneio(int pedidos, int expedidos, int faturados, int temItemLote)
{
    // Follows the status CASE in doPeriodo, taking temItemLote as the box count: green is
    // CONCLUIDO, blue is PROCESSO, black is PENDENTE. A load with 0 orders and 0 shipped counts as
    // concluded here and in SQL alike.
    if (pedidos == expedidos || pedidos == faturados)
        return CorRomaneio::Verde;
    if (expedidos != 0 || temItemLote > 0)
        return CorRomaneio::Azul;
    return CorRomaneio::Preto;
}

} // namespace korva::loads
