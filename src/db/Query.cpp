/*
 * Runs SQL with named parameters through libpq and exposes one result as rows of QVariants. setSql
 * parses the text once, and bind stores each value under its upper-cased name. run, behind open
 * and exec, converts the values in montaEnvio, prepares the statement from its second run on,
 * executes it, and hands the result to aceitaResultado, which makes it current. openTogether sends
 * several queries in one pipeline round trip, or runs them one by one when the connection cannot
 * pipeline. Reads go through valueAt and convertValue, which map each column's type OID to a Qt
 * type.
 */
#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "PgResult.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <charconv>
#include <cmath>

namespace korva::db {

namespace {

enum Oid : unsigned {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestampTzOid = 1184, NumericOid = 1700
};

// One parameter in libpq's form: text (or binary for bytea) and its type.
struct Param {
    QByteArray bytes;
    unsigned type = 0;
    bool null = true;
    bool binary = false;
};

// Qt 6's QVariant::isNull() no longer looks inside the value: a variant holding a null
// QString, QDate or QByteArray is not null to it, but it is a NULL to the database. An empty
// text is a NULL too, as the host's database always treated it.
bool isNullValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    // Both QString() and QString("") become NULL.
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isEmpty();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
    default: return false;
    }
}

Param toParam(const QVariant &v)
{
    Param p;
    if (isNullValue(v))
        return p;
    p.null = false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        p.bytes = v.toBool() ? "t" : "f";
        p.type = BoolOid;
        break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong: case QMetaType::ULongLong: {
        const qlonglong n = v.toLongLong();
        p.bytes = QByteArray::number(n);
        // A value that fits 32 bits goes as int4, a larger one as int8: 5 is int4, 5000000000 is
        // int8.
        p.type = (n >= INT32_MIN && n <= INT32_MAX) ? Int4Oid : Int8Oid;
        break;
    }
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw DbError(QStringLiteral("Valor numérico inválido para parâmetro."));
        // Shortest round-trip text, typed numeric, so 0.1 goes as "0.1". NaN and infinities throw
        // before anything is formatted.
        p.bytes = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        p.type = NumericOid;
        break;
    }
    case QMetaType::QDate:
        p.bytes = v.toDate().toString(Qt::ISODate).toLatin1();
        p.type = DateOid;
        break;
    case QMetaType::QDateTime:
        // Sent as a timestamp without a zone, to the millisecond, in the QDateTime's own date and
        // time.
        p.bytes = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        p.type = TimestampOid;
        break;
    case QMetaType::QTime:
        p.bytes = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        p.type = TimeOid;
        break;
    case QMetaType::QByteArray:
        // The raw bytes go in binary format. A binary parameter keeps montaEnvio from preparing
        // the statement.
        p.bytes = v.toByteArray();
        p.type = ByteaOid;
        p.binary = true;
        break;
    default:
        // Texts go untyped: the server takes the type from where the value is used.
        p.bytes = v.toString().toUtf8();
        break;
    }
    return p;
}

// Precondition: the n characters are ASCII digits, with no sign or space ("12" gives 12).
int digits(const char *s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// "2026-12-15 02:11:53.123456" (timestamptz adds "+00"; the session's time zone is local).
QDateTime parseTimestamp(const char *s, int len)
{
    // Text outside the server's "YYYY-MM-DD HH:MM:SS" layout (too short, or other separators)
    // falls back to Qt's ISO parser.
    if (len < 19 || s[4] != '-' || s[10] != ' ')
        return QDateTime::fromString(QString::fromLatin1(s, len), Qt::ISODate);
    const QDate date(digits(s, 4), digits(s + 5, 2), digits(s + 8, 2));
    int ms = 0;
    if (len > 20 && s[19] == '.') {
        // Fraction digits are weighted 100, 10, 1 and then 0, so ".123456" gives 123 ms and ".5"
        // gives 500 ms. Any zone suffix after the digits is ignored.
        int scale = 100, i = 20;
        while (i < len && s[i] >= '0' && s[i] <= '9') {
            ms += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    return QDateTime(date, QTime(digits(s + 11, 2), digits(s + 14, 2), digits(s + 17, 2), ms));
}

} // namespace

// Null, invalid and non-numeric values give 0: nz(QVariant()) and nz("abc") are 0.0, while
// nz("2.5") is 2.5.
double nz(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

void checkResult(PGconn *conn, const PGresult *r)
{
    if (r) {
        const ExecStatusType st = PQresultStatus(r);
        // PGRES_EMPTY_QUERY passes too, so an empty or comment-only statement is not an error.
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
            return;
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char *detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        const QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString sqlState = state ? QString::fromLatin1(state) : QString();
        // A connection that is no longer OK is reported as a lost connection whatever the
        // SQLSTATE, with libpq's full message as the detail.
        if (PQstatus(conn) != CONNECTION_OK || indicaPerdaConexao(sqlState, message))
            throw DbError::conexaoPerdida(QString::fromUtf8(PQresultErrorMessage(r)).trimmed());
        throw DbError(message, sqlState, detail ? QString::fromUtf8(detail) : QString());
    }
    // With no result object, the error text comes from the connection itself.
    const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (PQstatus(conn) != CONNECTION_OK || indicaPerdaConexao(QString(), message))
        throw DbError::conexaoPerdida(message);
    throw DbError(message);
}

Query::Query(Connection &db, const QString &sql) : m_db(&db)
{
    // Registered with its connection for its whole life; the destructor unregisters it.
    m_db->registerQuery(this);
    if (!sql.isEmpty())
        setSql(sql);
}

Query::~Query()
{
    close();
    descartaPreparado();
    if (m_db)
        m_db->unregisterQuery(this);
}

void Query::descartaPreparado()
{
    // The server-side statement is released only in the session that prepared it. After a
    // reconnect the name is unknown there, so only the local record is cleared.
    if (!m_preparado.isEmpty() && m_db && m_db->sessao() == m_sessaoPreparada)
        m_db->descartaPreparado(m_preparado);
    m_preparado.clear();
    m_tiposPreparados.clear();
}

void Query::setSql(const QString &sql)
{
    close();
    descartaPreparado();
    // A new text restarts the run count, so it is prepared again only on its second run.
    m_execucoes = 0;
    m_sql = sql;
    m_parsed = parseNamedParameters(sql);
    m_text = m_parsed.text.toUtf8();
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    // ":EMP" and "emp" both bind EMP. A name the statement does not use throws at once, not at run
    // time.
    const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
    if (!m_parsed.names.contains(key))
        throw DbError(QStringLiteral("Parâmetro %1 não existe na consulta.").arg(name));
    // A later bind of the same name replaces the value. setSql leaves m_values as it is.
    m_values.insert(key, value);
    return *this;
}

void Query::close()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    // Only the result is dropped here: the prepared statement and its run count survive for the
    // next run.
    m_types.clear();
    m_columns.clear();
    m_rows = m_row = 0;
}

// One run's parameters in libpq's form, and how it is sent: prepared under m_preparado, or to
// be prepared first under a new name, or unprepared.
struct Query::Envio {
    std::vector<Param> params;
    // Each entry points into the matching params[i].bytes, or is nullptr for a NULL.
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;
    bool preparado = false;    // run as the prepared statement m_preparado
    QByteArray novoNome;       // prepare under this name first (then run it prepared)
};

void Query::montaEnvio(Envio &envio, PGconn *conn)
{
    const int n = int(m_parsed.names.size());
    // params is sized before any pointer into it is taken, because values[i] points at
    // params[i].bytes. Neither vector may be resized again until the statement is sent.
    envio.params.resize(n);
    envio.values.resize(n);
    envio.lengths.resize(n);
    envio.formats.resize(n);
    envio.types.resize(n);
    for (int i = 0; i < n; ++i) {
        const auto it = m_values.constFind(m_parsed.names[i]);
        if (it == m_values.constEnd())
            throw DbError(QStringLiteral("Parâmetro %1 sem valor.").arg(m_parsed.names[i]));
        envio.params[i] = toParam(*it);
        envio.values[i] = envio.params[i].null ? nullptr : envio.params[i].bytes.constData();
        envio.lengths[i] = int(envio.params[i].bytes.size());
        envio.formats[i] = envio.params[i].binary ? 1 : 0;
        envio.types[i] = envio.params[i].type;
    }
    // The second run of a query prepares it: its later runs skip parsing and planning. A new
    // session, or parameter types the prepared statement does not take, prepare it again.
    bool preparar = ++m_execucoes >= 2;
    // Any binary (bytea) parameter leaves this run unprepared.
    for (int i = 0; preparar && i < n; ++i)
        preparar = !envio.params[i].binary;
    if (!preparar)
        return;
    bool serve = !m_preparado.isEmpty() && m_sessaoPreparada == m_db->sessao();
    for (int i = 0; serve && i < n; ++i)
        serve = envio.types[i] == 0 || envio.types[i] == m_tiposPreparados[i];
    // In a failed transaction nothing new can be prepared, so serve stays false and the run goes
    // unprepared.
    if (!serve && PQtransactionStatus(conn) != PQTRANS_INERROR) {
        descartaPreparado();
        m_db->liberaPreparados();
        envio.novoNome = m_db->nomePreparado();
        serve = true;
    }
    envio.preparado = serve;
}

void Query::preparou(const Envio &envio)
{
    // Called only after the preparation's own result was checked, so m_preparado names only
    // statements the server accepted.
    m_preparado = envio.novoNome;
    m_tiposPreparados = envio.types;
    m_sessaoPreparada = m_db->sessao();
}

void Query::aceitaResultado(PGresult *r)
{
    try {
        // On error the result is freed here, because it has not yet passed to m_result.
        m_db->confere(r);
    } catch (...) {
        PQclear(r);
        throw;
    }
    m_result = r;
    m_rows = PQntuples(r);
    const int cols = PQnfields(r);
    m_types.resize(cols);
    for (int c = 0; c < cols; ++c) {
        m_types[c] = PQftype(r, c);
        m_columns.append(QString::fromUtf8(PQfname(r, c)));
    }
    const char *affected = PQcmdTuples(r);
    // PQcmdTuples is empty for commands that report no row count, which gives 0.
    m_affected = (affected && *affected) ? QByteArray(affected).toLongLong() : 0;
}

void Query::run()
{
    close();
    if (!m_db)
        throw DbError(QStringLiteral("A conexão desta consulta não existe mais."));
    PGconn *conn = m_db->handle();
    Envio envio;
    montaEnvio(envio, conn);
    const int n = int(envio.values.size());
    // A new name means preparing first, checked on its own, and only then running under that name.
    if (!envio.novoNome.isEmpty()) {
        Connection::countStatement();
        PGresult *p = PQprepare(conn, envio.novoNome.constData(), m_text.constData(), n, envio.types.data());
        try {
            m_db->confere(p);   // the statement's own error, as running it would give
        } catch (...) {
            PQclear(p);
            throw;
        }
        PQclear(p);
        preparou(envio);
    }
    Connection::countStatement();
    PGresult *r = envio.preparado
        ? PQexecPrepared(conn, m_preparado.constData(), n, envio.values.data(), envio.lengths.data(), envio.formats.data(), 0)
        : PQexecParams(conn, m_text.constData(), n, envio.types.data(), envio.values.data(), envio.lengths.data(),
                       envio.formats.data(), 0);
    // Someone discarded the session's prepared statements (DISCARD ALL): outside a transaction
    // the statement is simply run again unprepared, and prepared anew next time.
    if (envio.preparado && PQresultStatus(r) == PGRES_FATAL_ERROR
        && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "26000") == 0) {
        // 26000 is SQLSTATE invalid_sql_statement_name, so the stale name is forgotten either way.
        // Inside a transaction the error stands, since the failed statement has already aborted
        // it.
        m_preparado.clear();
        m_tiposPreparados.clear();
        if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
            PQclear(r);
            Connection::countStatement();
            r = PQexecParams(conn, m_text.constData(), n, envio.types.data(), envio.values.data(), envio.lengths.data(),
                             envio.formats.data(), 0);
        }
    }
    // aceitaResultado owns r from here: r either becomes m_result or is freed before the error is
    // rethrown.
    aceitaResultado(r);
}

void Query::openTogether(const std::vector<Query *> &queries, const char *antes)
{
    if (queries.empty())
        return;
    if (!queries.front()->m_db)
        throw DbError(QStringLiteral("A conexão desta consulta não existe mais."));
    Connection &db = *queries.front()->m_db;
    PGconn *conn = db.handle();
    // Pipeline mode needs an idle connection, not one in a failed transaction: else one by one.
    const bool juntas = PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQtransactionStatus(conn) != PQTRANS_INERROR
                        && PQtransactionStatus(conn) != PQTRANS_ACTIVE;
    if (!juntas) {
        if (antes)
            db.execRaw(antes);
        for (Query *q : queries)
            q->run();
        return;
    }
    // Every query is closed and its parameters converted before pipeline mode is entered, so a
    // missing parameter throws with the connection still in its normal mode.
    std::vector<Envio> envios(queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
        queries[i]->close();
        queries[i]->montaEnvio(envios[i], conn);
    }
    // What was sent, in order: the leading statement, then per query an optional preparation
    // and its run. Their results come back in the same order.
    struct Enviado {
        int query;          // -1: the leading statement
        bool preparacao;
    };
    std::vector<Enviado> enviados;
    // From here each send happens only while every earlier one succeeded. enviados records each
    // send, so results can be matched by position.
    bool enviou = PQenterPipelineMode(conn) == 1;
    if (enviou && antes) {
        Connection::countStatement(false);
        enviou = PQsendQueryParams(conn, antes, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        enviados.push_back({-1, false});
    }
    for (size_t i = 0; enviou && i < queries.size(); ++i) {
        Query &q = *queries[i];
        Envio &e = envios[i];
        const int n = int(e.values.size());
        if (!e.novoNome.isEmpty()) {
            Connection::countStatement(false);
            enviou = PQsendPrepare(conn, e.novoNome.constData(), q.m_text.constData(), n, e.types.data()) == 1;
            enviados.push_back({int(i), true});
            if (!enviou)
                break;
        }
        Connection::countStatement(false);
        const QByteArray &nome = e.novoNome.isEmpty() ? q.m_preparado : e.novoNome;
        enviou = e.preparado
            ? PQsendQueryPrepared(conn, nome.constData(), n, e.values.data(), e.lengths.data(), e.formats.data(), 0) == 1
            : PQsendQueryParams(conn, q.m_text.constData(), n, e.types.data(), e.values.data(), e.lengths.data(),
                                e.formats.data(), 0) == 1;
        enviados.push_back({int(i), false});
    }
    // The end of the pipeline goes also after a failed send, so whatever was sent is answered
    // and the connection leaves pipeline mode clean.
    const bool sincronizou = PQpipelineStatus(conn) != PQ_PIPELINE_OFF && PQpipelineSync(conn) == 1;
    Connection::countRoundTrip();
    // Every result, then the end of the pipeline, before any is looked at.
    std::vector<PgResult> resultados(enviados.size());
    // Each statement's answer is its result followed by a null. The inner loop drains anything
    // more the same statement returned.
    for (size_t k = 0; enviou && sincronizou && k < enviados.size(); ++k) {
        resultados[k].reset(PQgetResult(conn));
        // A missing result stops the reading, and the slots after it stay null.
        if (!resultados[k])
            break;
        while (PGresult *mais = PQgetResult(conn))
            PQclear(mais);
    }
    for (int nulos = 0; sincronizou && nulos < 2;) {
        PGresult *r = PQgetResult(conn);
        if (!r) {
            ++nulos;   // between the answers of two statements; twice: nothing more is coming
            continue;
        }
        nulos = 0;
        const bool fim = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (fim)
            break;
    }
    // Leaves pipeline mode (anything still unread is read and dropped first); a lost link
    // leaves it with the reset that mends the link.
    for (int vez = 0; PQexitPipelineMode(conn) == 0 && PQstatus(conn) == CONNECTION_OK && sincronizou && vez < 1000; ++vez) {
        PGresult *r = PQgetResult(conn);
        if (r)
            PQclear(r);
    }
    if (!enviou || !sincronizou)
        db.confere(nullptr);   // the connection's error (a lost link is mended first)
    // The first failure is the error of the whole (the statements after it were not run).
    bool refazer = false;   // the session's prepared statements were discarded
    // Results are checked in send order, so the first failure throws and the queries after it stay
    // closed.
    for (size_t k = 0; k < enviados.size(); ++k) {
        PGresult *r = resultados[k].get();
        const Enviado &o = enviados[k];
        if (o.query < 0) {
            db.confere(r);
            continue;
        }
        Query &q = *queries[size_t(o.query)];
        if (refazer)
            continue;
        // The same case as in run: a prepared run whose name the session no longer knows, outside
        // a transaction. The results after it are skipped, and every query still closed is run
        // again below.
        if (!o.preparacao && envios[size_t(o.query)].preparado && r && PQresultStatus(r) == PGRES_FATAL_ERROR
            && qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "26000") == 0 && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            refazer = true;
            continue;
        }
        if (o.preparacao) {
            db.confere(r);
            q.preparou(envios[size_t(o.query)]);
        } else {
            q.aceitaResultado(resultados[k].release());
        }
    }
    if (refazer) {
        for (Query *q : queries)
            if (!q->isOpen()) {
                // Clearing the name and types keeps run from reusing the name that was discarded.
                q->m_preparado.clear();
                q->m_tiposPreparados.clear();
                q->run();
            }
    }
}

Query &Query::open()
{
    run();
    return *this;
}

long long Query::exec()
{
    // Returns the command's reported row count (3 for an UPDATE that touched three rows, 0 when
    // none is reported) and closes the result before returning.
    run();
    const long long affected = m_affected;
    close();
    return affected;
}

int Query::columnIndex(const QString &name) const
{
    // A case-insensitive linear search: when two columns share a name, the first one wins.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant Query::value(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado.").arg(name));
    return value(c);
}

QVariant Query::value(int column) const
{
    // value reads row m_row, which close sets to 0. With no rows, every value read throws.
    if (m_row < 0 || m_row >= m_rows)
        throw DbError(QStringLiteral("Nenhum registro corrente."));
    return valueAt(m_row, column);
}

bool Query::isNull(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado.").arg(name));
    if (m_row < 0 || m_row >= m_rows)
        throw DbError(QStringLiteral("Nenhum registro corrente."));
    return PQgetisnull(m_result, m_row, c);
}

QVariant Query::valueAt(int row, int column) const
{
    if (!m_result || row < 0 || row >= m_rows || column < 0 || column >= int(m_types.size()))
        throw DbError(QStringLiteral("Posição inválida no resultado."));
    return convertValue(m_result, row, column, m_types[column]);
}

QString Query::textAt(int row, int column) const
{
    if (!m_result || row < 0 || row >= m_rows || column < 0 || column >= int(m_types.size()))
        throw DbError(QStringLiteral("Posição inválida no resultado."));
    // Gives the server's own text of the value. A NULL is a null QString, which isNull() tells
    // apart from an empty text.
    if (PQgetisnull(m_result, row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

std::shared_ptr<PGresult> Query::takeResult()
{
    // Ownership moves to the shared pointer, which frees the result with PQclear. m_result is
    // cleared first so that close does not free it as well.
    std::shared_ptr<PGresult> r(m_result, PQclear);
    m_result = nullptr;
    close();
    return r;
}

QVariant convertValue(const PGresult *result, int row, int column, unsigned type)
{
    // A NULL is an invalid QVariant whatever the column's type.
    if (PQgetisnull(result, row, column))
        return {};
    const char *s = PQgetvalue(result, row, column);
    const int len = PQgetlength(result, row, column);
    switch (type) {
    case BoolOid:
        // The server's text form of a bool is 't' or 'f'.
        return QVariant(s[0] == 't');
    case Int2Oid: case Int4Oid: case Int8Oid: case OidOid:
    {
        qlonglong n = 0;
        // If the text does not parse, from_chars leaves n at 0. An oid of up to 4294967295 still
        // fits qlonglong.
        std::from_chars(s, s + len, n);
        return QVariant(n);
    }
    case Float4Oid: case Float8Oid: case NumericOid:
    {
        // from_chars ignores the process locale (a host may have set a decimal comma).
        double d = 0;
        if (std::from_chars(s, s + len, d).ec != std::errc())
            d = QByteArray(s, len).toDouble();   // "NaN", "Infinity"
        return QVariant(d);
    }
    case DateOid:
        return QVariant(QDate::fromString(QString::fromLatin1(s, len), Qt::ISODate));
    case TimestampOid: case TimestampTzOid:
        return QVariant(parseTimestamp(s, len));
    case TimeOid:
        return QVariant(QTime::fromString(QString::fromLatin1(s, len), Qt::ISODateWithMs));
    case ByteaOid: {
        size_t n = 0;
        // bytea arrives as escaped text, since results are requested in text format.
        // PQunescapeBytea decodes it into memory that is copied and then released with PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        // Any other type, such as text, varchar or uuid, comes back as its UTF-8 text.
        return QVariant(QString::fromUtf8(s, len));
    }
}

} // namespace korva::db
