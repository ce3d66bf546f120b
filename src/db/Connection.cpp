#include "Connection.h"

#include "DbError.h"
#include "DeploymentSettings.h"
#include "PgResult.h"
#include "Query.h"

#include <QElapsedTimer>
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

bool Connection::isConnected() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK && m_preparada;
}

void Connection::perdeu()
{
    // What the server held for the lost session went with it.
    ++m_perdas;
    ++m_sessao;
    m_descartados.clear();
    m_rollbackOnly = false;
    m_preparada = false;
}

bool Connection::reconecta()
{
    if (!m_conn)
        return false;
    if (m_preparando)
        return PQstatus(m_conn) == CONNECTION_OK;
    if (PQstatus(m_conn) == CONNECTION_OK && m_preparada)
        return true;
    if (m_preparada)
        perdeu();
    // A server just back from a crash may still drop the first session it accepts: a set-up
    // that loses its link again resets once more.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            PQreset(m_conn);
            if (PQstatus(m_conn) != CONNECTION_OK)
                return false;
        }
        try {
            if (m_owned && m_afterConnect) {
                m_preparando = true;
                m_afterConnect(*this);
                m_preparando = false;
            }
            preparaSessao(Origem::Reconexao);
            if (!m_setup) {
                // Nothing to set up: one round trip proves the new session answers.
                countStatement();
                PgResult r(PQexec(m_conn, "SELECT 1"));
                checkResult(m_conn, r.get());
            }
            return true;
        } catch (const DbError &e) {
            m_preparando = false;
            m_preparada = false;
            if (!e.perdaConexao())
                return false;
        } catch (...) {
            m_preparando = false;
            return false;
        }
    }
    // Set-up failed: the session stays unprepared and the next statement tries again.
    return false;
}

void Connection::preparaSessao(Origem origem)
{
    if (!m_setup || m_preparando) {
        m_preparada = true;
        return;
    }
    m_preparando = true;
    try {
        m_setup(*this, origem);
    } catch (...) {
        m_preparando = false;
        throw;
    }
    m_preparando = false;
    m_preparada = true;
}

void Connection::confere(const PGresult *result)
{
    try {
        checkResult(m_conn, result);
    } catch (const DbError &e) {
        if (e.perdaConexao()) {
            if (m_preparada)
                perdeu();
            reconecta();
        }
        throw;
    }
    if (!inTransaction()) {
        // A statement that changed rows, or ended a transaction with its changes, outside a
        // transaction: it is kept, whatever happens to the link afterwards.
        const char *tag = PQcmdStatus(const_cast<PGresult *>(result));
        const char *rows = PQcmdTuples(const_cast<PGresult *>(result));
        if (qstrcmp(tag, "COMMIT") == 0 || (rows && *rows && qstrcmp(rows, "0") != 0 && qstrncmp(tag, "SELECT", 6) != 0))
            ++m_gravacoes;
    }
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
    m_preparada = true;
    m_sessaoTransacao = 0;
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

namespace {

// True when some host of the list is reached over the network: a name or an address, not a
// socket folder ("/...") nor an abstract socket ("@..."). libpq falls back on PGHOST and
// PGHOSTADDR when no host was given.
bool reachedOverTcp(QByteArray host, QByteArray hostaddr)
{
    if (hostaddr.isEmpty())
        hostaddr = qgetenv("PGHOSTADDR");
    if (!hostaddr.trimmed().isEmpty())
        return true;
    if (host.isEmpty())
        host = qgetenv("PGHOST");
    for (const QByteArray &entry : host.split(',')) {
        const QByteArray h = entry.trimmed();
        if (!h.isEmpty() && !h.startsWith('/') && !h.startsWith('@'))
            return true;
    }
    return false;
}

// libpq's own words, after one sentence saying what happened in the operator's language
// (libpq may speak the machine's language: the time spent tells a time-out too).
QString explainFailure(const QString &libpq, const QByteArray &timeout, qint64 elapsedMs, bool tls)
{
    const qint64 seconds = timeout.toLongLong();
    if (libpq.contains(QLatin1String("timeout expired")) || (seconds > 0 && elapsedMs >= seconds * 1000))
        return QStringLiteral("O servidor do banco de dados não respondeu em %1 s (tempo de conexão esgotado). %2")
            .arg(QString::fromUtf8(timeout), libpq);
    if (tls && (libpq.contains(QLatin1String("certificate")) || libpq.contains(QLatin1String("certificado"))
                || libpq.contains(QLatin1String("does not support SSL"))))
        return QStringLiteral("Conexão segura recusada: o certificado do servidor do banco de dados não pôde ser "
                              "verificado com a autoridade certificadora de KORVA_DB_SSLROOTCERT. %1").arg(libpq);
    return libpq;
}

} // namespace

ConnectParams &ConnectParams::add(const char *keyword, const QByteArray &value)
{
    if (value.isEmpty())
        return *this;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == keyword) {
            m_values[i].fill('\0');
            m_values[i] = value;
            return *this;
        }
    }
    m_keys.emplace_back(keyword);
    m_values.push_back(value);
    return *this;
}

QByteArray ConnectParams::value(const char *keyword) const
{
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == keyword)
            return m_values[i];
    return {};
}

ConnectParams ConnectParams::toServer(const QString &serverName, const DeploymentSettings &settings)
{
    const ServerName server = parseServerName(serverName);
    ConnectParams p;
    p.add("host", server.host).add("port", server.port).add("dbname", server.dbname).addMissing(settings);
    return p;
}

ConnectParams &ConnectParams::addMissing(const DeploymentSettings &settings)
{
    if (value("connect_timeout").isEmpty()) {
        bool ok = false;
        const int seconds = settings.value(QStringLiteral("KORVA_DB_CONNECT_TIMEOUT")).trimmed().toInt(&ok);
        if (ok && seconds > 0)
            add("connect_timeout", QByteArray::number(seconds));
    }
    if (value("sslrootcert").isEmpty())
        add("sslrootcert", settings.value(QStringLiteral("KORVA_DB_SSLROOTCERT")).trimmed());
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

QString ConnectParams::refusal() const
{
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_values[i].contains('\0')) {
            if (m_keys[i] == "password")
                return QStringLiteral("A senha contém um caractere nulo, que o banco de dados não aceita; "
                                      "a conexão não foi tentada.");
            return QStringLiteral("O valor de %1 contém um caractere nulo; a conexão não foi tentada.")
                .arg(QString::fromLatin1(m_keys[i]));
        }
    }
    if (reachedOverTcp(value("host"), value("hostaddr")) && value("sslrootcert").isEmpty()
        && qgetenv("PGSSLROOTCERT").isEmpty())
        return QStringLiteral("O banco de dados em %1 é acessado pela rede e só com TLS verificado: defina em "
                              "KORVA_DB_SSLROOTCERT o arquivo da autoridade certificadora (CA) que assinou o "
                              "certificado do servidor. A conexão não foi tentada.")
            .arg(QString::fromUtf8(value("host").isEmpty() ? value("hostaddr") : value("host")));
    return {};
}

PGconn *ConnectParams::connect(QString *error) const
{
    if (const QString why = refusal(); !why.isEmpty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    std::vector<const char *> k, v;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        k.push_back(m_keys[i].constData());
        v.push_back(m_values[i].constData());
    }
    // No wait without a bound, and a peer that vanished is noticed (harmless on a socket).
    const QByteArray timeout = value("connect_timeout").isEmpty() ? QByteArray(kConnectTimeout) : value("connect_timeout");
    const std::pair<const char *, const char *> guards[] = {
        {"connect_timeout", kConnectTimeout}, {"keepalives", "1"}, {"keepalives_idle", kKeepalivesIdle},
        {"keepalives_interval", kKeepalivesInterval}, {"keepalives_count", kKeepalivesCount},
        {"tcp_user_timeout", "60000"}};   // ms sent data may stay unacknowledged: a link that died mid-statement
    for (const auto &[keyword, fallback] : guards) {
        if (value(keyword).isEmpty()) {
            k.push_back(keyword);
            v.push_back(fallback);
        }
    }
    // Over the network only a verified server will do; listed last, it overrides a weaker mode.
    const bool tls = reachedOverTcp(value("host"), value("hostaddr"));
    if (tls) {
        k.push_back("sslmode");
        v.push_back("verify-full");
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (conn && PQstatus(conn) == CONNECTION_OK)
        return conn;
    if (error)
        *error = conn ? explainFailure(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), timeout, clock.elapsed(), tls)
                      : QStringLiteral("sem memória");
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
    // The deployment's settings give the time-out and the CA file of a server on the network.
    ConnectParams params = ConnectParams::toServer(param(QStringLiteral("SERVER NAME")), DeploymentSettings::load());
    params.add("user", param(QStringLiteral("USER NAME"))).add("password", param(QStringLiteral("PASSWORD")))
        .add("application_name", QStringLiteral("expedicao")).add("client_encoding", QStringLiteral("UTF8"));
    QString error;
    PGconn *conn = params.connect(&error);
    params.wipe();
    if (!conn)
        throw DbError(error, QStringLiteral("08001"));
    m_conn = conn;
    m_owned = true;
    try {
        if (m_afterConnect) {
            m_preparando = true;
            m_afterConnect(*this);
            m_preparando = false;
        }
        preparaSessao(Origem::Abertura);
    } catch (...) {
        m_preparando = false;
        close();
        throw;
    }
}

PGconn *Connection::handle()
{
    if (!m_conn)
        open();
    if (m_sessaoTransacao != 0 && m_sessaoTransacao != m_sessao && !m_preparando)
        throw DbError::conexaoPerdida(QStringLiteral("a transação em andamento foi perdida com a conexão"));
    if (!m_preparando && (PQstatus(m_conn) != CONNECTION_OK || !m_preparada) && !reconecta())
        throw DbError::conexaoPerdida(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    return m_conn;
}

PGconn *Connection::openSibling()
{
    // The settings this session was opened with (password, time-out and CA file included) name
    // the same place; a session the host opened without a CA file takes the deployment's.
    ConnectParams params = ConnectParams::of(handle());
    if (params.value("sslrootcert").isEmpty() && reachedOverTcp(params.value("host"), params.value("hostaddr")))
        params.addMissing(DeploymentSettings::load());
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
std::atomic<long long> g_roundTrips{0};
}

long long Connection::statementsSent()
{
    return g_statements.load(std::memory_order_relaxed);
}

long long Connection::roundTrips()
{
    return g_roundTrips.load(std::memory_order_relaxed);
}

void Connection::countStatement(bool idaVolta)
{
    g_statements.fetch_add(1, std::memory_order_relaxed);
    if (idaVolta)
        countRoundTrip();
}

void Connection::countRoundTrip()
{
    g_roundTrips.fetch_add(1, std::memory_order_relaxed);
}

void Connection::execRaw(const char *sql)
{
    PGconn *conn = handle();
    countStatement();
    PgResult r(PQexec(conn, sql));
    confere(r.get());
}

} // namespace korva::db
