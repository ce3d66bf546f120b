#include "Connection.h"

#include "DbError.h"
#include "PgResult.h"
#include "Query.h"

#include <libpq-fe.h>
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

void Connection::close()
{
    // Open queries hold results of this session: close them before the handle goes.
    const auto queries = m_queries;
    for (Query *q : queries)
        q->close();
    if (m_conn && m_owned)
        PQfinish(m_conn);
    m_conn = nullptr;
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

void Connection::open()
{
    close();
    const ServerName server = parseServerName(param(QStringLiteral("SERVER NAME")));
    std::vector<QByteArray> keys, values;
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys.emplace_back(key);
            values.push_back(value.toUtf8());
        }
    };
    add("host", server.host);
    add("port", server.port);
    add("dbname", server.dbname);
    add("user", param(QStringLiteral("USER NAME")));
    add("password", param(QStringLiteral("PASSWORD")));
    add("application_name", QStringLiteral("expedicao"));
    add("client_encoding", QStringLiteral("UTF8"));
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DbError(message, QStringLiteral("08001"));
    }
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
    PQconninfoOption *options = PQconninfo(handle());
    if (!options)
        throw DbError(QStringLiteral("Sem memória para abrir a segunda conexão."));
    std::vector<const char *> keys, values;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (o->val && *o->val) {
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    PQconninfoFree(options);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DbError(message, QStringLiteral("08001"));
    }
    return conn;
}

bool Connection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void Connection::execRaw(const char *sql)
{
    PgResult r(PQexec(handle(), sql));
    checkResult(m_conn, r.get());
}

} // namespace korva::db
