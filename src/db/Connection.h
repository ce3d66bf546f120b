#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

struct pg_conn;
typedef struct pg_conn PGconn;
struct pg_result;
typedef struct pg_result PGresult;

namespace korva::db {

class Query;

// The library's one database connection ("Data_Base"). It either shares a PGconn* owned by
// the host (attach) or opens one of its own from its parameter list (lines NAME=VALUE).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Shares a handle someone else owns; it is never closed by us.
    void attach(PGconn *handle);
    // Forgets the handle (or closes our own), closing every open query first.
    void close();
    // The server answers: a handle is set, libpq last saw the link working and the session was
    // set up after its last reset. No round trip: a link that broke since the last statement is
    // found by the next one.
    bool isConnected() const;
    bool ownsHandle() const { return m_owned; }
    // Connects by itself when needed (see open); mends a lost link first (see reconecta) and
    // throws DbError::conexaoPerdida when it cannot.
    PGconn *handle();
    PGconn *handleIfConnected() const { return m_conn; }

    // Parameter list: "NAME=VALUE" lines. Only changed while not connected by us.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &params) { m_params = params; }
    QString param(const QString &name) const;   // empty when missing

    // Opens a connection of our own. Connection settings come from the parameter list
    // ("SERVER NAME", "USER NAME", "PASSWORD"), which may be empty to use libpq's defaults
    // (PGHOST, PGDATABASE ...). Runs the after-connect hook; on its failure the connection
    // is closed again and the error passes on.
    void open();
    void setAfterConnect(std::function<void(Connection &)> hook) { m_afterConnect = std::move(hook); }

    // The session's set-up that must hold whenever statements run: run by open() (after the
    // after-connect hook), by the owner of a handle it attached (preparaSessao), and again after
    // every reset of a lost link, so a mended session is the same as the one that was lost.
    enum class Origem { Abertura, Anexo, Reconexao };
    void setSessionSetup(std::function<void(Connection &, Origem)> hook) { m_setup = std::move(hook); }
    void preparaSessao(Origem origem);

    // A lost link: resets the handle in place (PQreset: the handle keeps its address, also when
    // someone else owns it), then redoes the session's set-up (the after-connect hook for a
    // session of our own, then the set-up hook). Whatever the server held for the old session
    // is forgotten: prepared statements (the session number changes), its scratch rows (they
    // are keyed by the server session) and advisory locks (released with it). True when the
    // session answers again. Does nothing (true) when the link is working.
    bool reconecta();
    // Times the link was found lost, and statements that committed something (COMMIT, or a
    // write outside a transaction): a caller compares them before and after its work to learn
    // whether a loss hit it and whether anything of it may have been kept.
    unsigned long perdas() const { return m_perdas; }
    unsigned long gravacoes() const { return m_gravacoes; }
    void contaGravacao() { ++m_gravacoes; }
    // A write that does not count in gravacoes(): a log row whose repetition is harmless.
    struct EscritaAvulsa {
        explicit EscritaAvulsa(Connection &c) : c(c), antes(c.m_gravacoes) {}
        ~EscritaAvulsa() { c.m_gravacoes = antes; }
        Connection &c;
        unsigned long antes;
    };

    // Throws DbError for a failed result (checkResult); a lost link is mended first (reconecta)
    // and reported as DbError::conexaoPerdida. A successful write outside a transaction counts
    // in gravacoes().
    void confere(const PGresult *result);

    // Transaction state of the session (whoever opened it).
    bool inTransaction() const;

    // Queries register themselves so that close() can close them first.
    void registerQuery(Query *q) { m_queries.insert(q); }
    void unregisterQuery(Query *q) { m_queries.erase(q); }
    int openQueryCount() const;

    // Set when a nested Transaction scope refused its step (see Transaction.h).
    bool &rollbackOnly() { return m_rollbackOnly; }

    // A second, independent session as the same user on the same database, for writes that
    // must survive a rollback of this one (logs). The caller owns it (PQfinish).
    PGconn *openSibling();

    // Runs one statement with no parameters and no result (BEGIN, SAVEPOINT ...).
    void execRaw(const char *sql);
    // Statements sent to the server by this process (Query runs and execRaw), and the round
    // trips they took (statements sent together in one pipeline take one), for the benchmarks'
    // per-operation figures.
    static long long statementsSent();
    static long long roundTrips();
    // One statement sent; idaVolta: in a round trip of its own.
    static void countStatement(bool idaVolta = true);
    static void countRoundTrip();

    // Server-side prepared statements of the queries: a session number that changes whenever the
    // session does (their names are only valid in the session that prepared them), a new name,
    // and names to deallocate once the session can run a statement again.
    unsigned sessao() const { return m_sessao; }
    QByteArray nomePreparado();
    void descartaPreparado(const QByteArray &nome);
    void liberaPreparados();

    // The owner of a transaction marks the session it began in; while that session is lost
    // every statement fails, so nothing meant for the transaction runs unguarded in the new one.
    void marcaTransacao(unsigned sessao) { m_sessaoTransacao = sessao; }

private:
    void perdeu();
    PGconn *m_conn = nullptr;
    bool m_owned = false;
    QStringList m_params;
    std::function<void(Connection &)> m_afterConnect;
    std::function<void(Connection &, Origem)> m_setup;
    bool m_preparada = true;      // false from a reset until the set-up ran through
    bool m_preparando = false;
    unsigned long m_perdas = 0, m_gravacoes = 0;
    unsigned m_sessaoTransacao = 0;
    std::set<Query *> m_queries;
    bool m_rollbackOnly = false;
    unsigned m_sessao = 1;
    std::vector<QByteArray> m_descartados;
};

class DeploymentSettings;

// The keywords and values of a libpq connection, built up one by one (empty values are left
// out; a keyword given again replaces its value). connect() returns the new session, or null
// with a message in *error. Whatever the caller built, connect() gives every connection the
// same guards: a connect time-out and TCP keepalives when none were given, and for a server
// reached over TCP, TLS with the server's certificate and host name verified (verify-full)
// against the CA file in sslrootcert: without one the connection is refused, never made
// unverified. A value holding a NUL character (libpq would cut it there) is refused too.
class ConnectParams {
public:
    ConnectParams &add(const char *keyword, const QString &value) { return add(keyword, value.toUtf8()); }
    ConnectParams &add(const char *keyword, const QByteArray &value);
    QByteArray value(const char *keyword) const;   // empty when not given
    // The place a "SERVER NAME" names, with the deployment's connection settings
    // (KORVA_DB_CONNECT_TIMEOUT, KORVA_DB_SSLROOTCERT).
    static ConnectParams toServer(const QString &serverName, const DeploymentSettings &settings);
    // The deployment's time-out and CA file, where not given already.
    ConnectParams &addMissing(const DeploymentSettings &settings);
    // Every setting of an open session (password included): a second session to the same place.
    static ConnectParams of(PGconn *session);
    PGconn *connect(QString *error) const;
    // Overwrites the values in memory (a password must not linger after use).
    void wipe();

    // Values connect() uses when the caller gave none.
    static constexpr const char *kConnectTimeout = "5";
    static constexpr const char *kKeepalivesIdle = "30", *kKeepalivesInterval = "10", *kKeepalivesCount = "3";

private:
    // Why the connection must not be attempted (empty when it may).
    QString refusal() const;
    std::vector<QByteArray> m_keys, m_values;
};

// Splits "SERVER NAME" ("dbname", "host/dbname", "host:port/dbname"; host may be a socket
// folder) into libpq keywords. Exposed for tests.
struct ServerName { QString host, port, dbname; };
ServerName parseServerName(const QString &serverName);

} // namespace korva::db
