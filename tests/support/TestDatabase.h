#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace korva::test {

// RAII owner of a PGconn for tests.
class PgHandle {
public:
    explicit PgHandle(PGconn *c) : m_c(c) {}
    ~PgHandle();
    PgHandle(const PgHandle &) = delete;
    PgHandle &operator=(const PgHandle &) = delete;
    PGconn *get() const { return m_c; }
    operator PGconn *() const { return m_c; }
private:
    PGconn *m_c;
};

// The database of one test binary: a fresh copy of the migrated template on the private
// cluster that "./run test" started (PGHOST, PGPASSFILE, KORVA_TEST_TEMPLATE), dropped when
// the binary ends.
//
// A binary that stops and restarts its server (KORVA_TEST_CLUSTER_PROPRIO=1 in its environment)
// gets a small cluster of its own instead, so the other binaries running at the same time keep
// theirs: initdb into a temporary folder (as postgres when run by root), the roles and the
// template copied over with pg_dumpall/pg_dump, and everything removed when the binary ends.
class TestDatabase {
public:
    static TestDatabase &instance();
    ~TestDatabase();

    QString name() const { return m_name; }
    QString socketDir() const { return m_host; }
    // "SERVER NAME" as the library's own connection reads it.
    QString serverName() const { return m_host + u'/' + m_name; }

    // A new connection as the superuser (the caller PQfinish-es it) ...
    PGconn *connectAdmin() const;
    // ... or as a plant user created by ensureUser.
    PGconn *connect(const QString &user, const QString &password) const;

    // Runs one statement as the superuser, values bound ($1, $2 ...); returns the first
    // column of the first row (null when none).
    QVariant admin(const QString &sql, const QVariantList &values = {}) const;

    // A login role, member of KORVA_USER, with a generated password (returned). Roles belong
    // to the cluster, which test binaries share: give each binary names of its own.
    QString ensureUser(const QString &role);

    // The server of a cluster of the binary's own: pg_ctl restart with a shutdown mode ("fast",
    // "immediate"), stop (fast) and start; each returns once pg_ctl is done. Sessions open on it
    // are left to find out for themselves; the superuser session of admin() reconnects.
    bool proprio() const { return !m_dir.isEmpty(); }
    void reinicia(const QString &modo);
    void para();
    void inicia();

private:
    TestDatabase();
    void criaCluster();
    void pgCtl(const QStringList &args) const;
    QString m_host, m_name;
    QString m_dir;   // the binary's own cluster, when it has one
    mutable std::unique_ptr<PgHandle> m_admin;
    QHash<QString, QString> m_passwords;
};

// Runs one statement on a session, values bound as $1, $2 ... (as text, typed by the server);
// returns the first column of the first row, null when none. Without values the text may hold
// several statements. executa throws on an error; executaNoTeste reports it as a test failure.
QVariant executa(PGconn *c, const QString &sql, const QVariantList &values = {});
QVariant executaNoTeste(PGconn *c, const QString &sql, const QVariantList &values = {});

} // namespace korva::test
