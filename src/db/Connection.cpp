#include "Connection.h"

#include "DbError.h"
#include "PgResult.h"
#include "Query.h"

#include <libpq-fe.h>
#include <atomic>
#include <vector>

namespace korva::db {

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    for (Query *q : m_queries)
        q->detachConnection();
}

void Connection::attach(PGconn *handle)
{
    if (!handle || PQstatus(handle) != CONNECTION_OK)
        throw DbError(QStringLiteral("Conexão com o banco de dados inválida."), QStringLiteral("08003"));
    close();
    m_conn = handle;
    m_owned = false;
}

QByteArray Connection::nomePreparado()
{
    static std::atomic<unsigned long long> proximo{0};
    return QByteArray("korva_q") + QByteArray::number(++proximo);
}

void Connection::descartaPreparado(const QByteArray &nome)
{
    m_descartados.push_back(nome);
    liberaPreparados();
}

void Connection::liberaPreparados()
{
    // Only between transactions: a name someone discarded already must not spoil one.
    if (!m_conn || m_descartados.empty() || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return;
    QByteArray sql;
    for (const QByteArray &nome : m_descartados)
        sql += "DEALLOCATE " + nome + ";";
    m_descartados.clear();
    countStatement();
    PQclear(PQexec(m_conn, sql.constData()));
}

void Connection::close()
{
    // Open queries hold results of this session: close them before the handle goes.
    const auto queries = m_queries;
    for (Query *q : queries)
        q->close();
    if (m_conn && m_owned)
        PQfinish(m_conn);
    m_conn = nullptr;
    ++m_sessao;
    m_descartados.clear();
    m_owned = false;
    m_rollbackOnly = false;
}

int Connection::openQueryCount() const
{
    int n = 0;
    for (const Query *q : m_queries)
        n += q->isOpen() ? 1 : 0;
    return n;
}

QString Connection::param(const QString &name) const
{
    for (const QString &line : m_params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

ServerName parseServerName(const QString &serverName)
{
    ServerName out;
    const QString s = serverName.trimmed();
    const qsizetype slash = s.lastIndexOf(u'/');
    if (slash < 0) {
        out.dbname = s;
        return out;
    }
    out.dbname = s.mid(slash + 1);
    QString host = s.left(slash);
    // A port is a ":digits" suffix of the host part.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0) {
        const QString port = host.mid(colon + 1);
        bool ok = false;
        port.toUInt(&ok);
        if (ok) {
            out.port = port;
            host = host.left(colon);
        }
    }
    out.host = host;
    return out;
}

ConnectParams &ConnectParams::add(const char *keyword, const QByteArray &value)
{
    if (!value.isEmpty()) {
        m_keys.emplace_back(keyword);
        m_values.push_back(value);
    }
    return *this;
}

ConnectParams ConnectParams::of(PGconn *session)
{
    ConnectParams p;
    if (PQconninfoOption *options = PQconninfo(session)) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (o->val && *o->val)
                p.add(o->keyword, QByteArray(o->val));
        PQconninfoFree(options);
    }
    return p;
}

PGconn *ConnectParams::connect(QString *error) const
{
    std::vector<const char *> k, v;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        k.push_back(m_keys[i].constData());
        v.push_back(m_values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (conn && PQstatus(conn) == CONNECTION_OK)
        return conn;
    if (error)
        *error = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QStringLiteral("sem memória");
    PQfinish(conn);
    return nullptr;
}

void ConnectParams::wipe()
{
    for (QByteArray &v : m_values)
        v.fill('\0');
    m_values.clear();
    m_keys.clear();
}

void Connection::open()
{
    close();
    const ServerName server = parseServerName(param(QStringLiteral("SERVER NAME")));
    ConnectParams params;
    params.add("host", server.host).add("port", server.port).add("dbname", server.dbname)
        .add("user", param(QStringLiteral("USER NAME"))).add("password", param(QStringLiteral("PASSWORD")))
        .add("application_name", QStringLiteral("expedicao")).add("client_encoding", QStringLiteral("UTF8"));
    QString error;
    PGconn *conn = params.connect(&error);
    params.wipe();
    if (!conn)
        throw DbError(error, QStringLiteral("08001"));
    m_conn = conn;
    m_owned = true;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

PGconn *Connection::handle()
{
    if (!m_conn)
        open();
    return m_conn;
}

PGconn *Connection::openSibling()
{
    // The settings this session was opened with (password included) name the same place.
    ConnectParams params = ConnectParams::of(handle());
    QString error;
    PGconn *conn = params.connect(&error);
    params.wipe();
    if (!conn)
        throw DbError(error, QStringLiteral("08001"));
    return conn;
}

bool Connection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

namespace {
std::atomic<long long> g_statements{0};
}

long long Connection::statementsSent()
{
    return g_statements.load(std::memory_order_relaxed);
}

void Connection::countStatement()
{
    g_statements.fetch_add(1, std::memory_order_relaxed);
}

void Connection::execRaw(const char *sql)
{
    countStatement();
    PgResult r(PQexec(handle(), sql));
    checkResult(m_conn, r.get());
}

} // namespace korva::db
