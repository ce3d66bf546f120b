/*
 * Gives each test binary a PostgreSQL database of its own and runs SQL on it through libpq.
 * TestDatabase::instance creates one object per process on its first call. That object either
 * copies the template into a database named after the executable and process id on the shared
 * server, or builds a throw-away cluster with initdb and pg_ctl and restores the template into it.
 * The destructor drops that database, or stops and deletes that cluster. Every statement goes
 * through executa: admin reuses one cached superuser session, while ensureUser opens a fresh
 * session and caches role passwords by name.
 */
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korva::test {

namespace {

// An empty password puts nullptr in the password key's slot, which ends libpq's key list there, so
// no password is sent and libpq uses its other sources, such as PGPASSFILE.
PGconn *connectTo(const QString &host, const QString &db, const QString &user, const QString &password)
{
    const QByteArray h = host.toUtf8(), d = db.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    const char *keys[] = {"host", "dbname", "user", password.isEmpty() ? nullptr : "password", nullptr};
    const char *vals[] = {h.constData(), d.constData(), u.constData(), p.constData(), nullptr};
    PGconn *c = PQconnectdbParams(keys, vals, 0);
    // libpq allocates a PGconn even when the connection fails, so it is finished before throwing.
    if (PQstatus(c) != CONNECTION_OK) {
        const std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test database: " + msg);
    }
    return c;
}

} // namespace

PgHandle::~PgHandle()
{
    if (m_c)
        PQfinish(m_c);
}

QVariant executa(PGconn *c, const QString &sql, const QVariantList &values)
{
    // All strings are built first and pointers taken afterwards, because pushing into bytes can
    // reallocate it and invalidate earlier constData pointers.
    std::vector<QByteArray> bytes;
    std::vector<const char *> ptrs;
    for (const QVariant &v : values)
        bytes.push_back(v.toString().toUtf8());
    for (int i = 0; i < values.size(); ++i)
        ptrs.push_back(values[i].isNull() ? nullptr : bytes[i].constData());
    // Without values the text may hold several statements, as a script does.
    PGresult *r = values.isEmpty() ? PQexec(c, sql.toUtf8().constData())
                                   : PQexecParams(c, sql.toUtf8().constData(), int(ptrs.size()), nullptr, ptrs.data(),
                                                  nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    // Every other status counts as failure, including an empty query; the SQL text is added to the
    // error message.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error("test database: " + msg + " in: " + sql.toStdString());
    }
    QVariant out;
    // Only the first field of the first row is kept, as a QString. No rows, no columns or a NULL
    // value give an invalid QVariant; e.g. SELECT 1 yields the QString "1".
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return out;
}

// For test bodies: the failure is recorded and an invalid QVariant returned instead of an
// exception ending the test.
QVariant executaNoTeste(PGconn *c, const QString &sql, const QVariantList &values)
{
    try {
        return executa(c, sql, values);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
        return {};
    }
}

TestDatabase &TestDatabase::instance()
{
    // A function-local static, so it is built on the first call and destroyed after main returns,
    // when the application object no longer exists.
    static TestDatabase db;
    return db;
}

namespace {

const char *const pgBin = "/usr/lib/postgresql/15/bin";

// Runs a bash script (no values of ours in it but paths made here); throws on failure. Plain
// fork and exec: it also runs while the program ends, after the application object is gone.
void shell(const QString &script)
{
    // With pipefail, a failing pg_dump fails its whole pipeline even though psql after it
    // succeeds.
    const QByteArray texto = QStringLiteral("set -o pipefail; %1").arg(script).toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/bash", "bash", "-c", texto.constData(), static_cast<char *>(nullptr));
        // _exit skips atexit handlers and static destructors in the child, so a failed exec does
        // not run this process's TestDatabase destructor a second time.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a death by signal and any non-zero exit status all throw.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("test cluster: failed: " + script.toStdString());
}

QString comoPostgres()
{
    // initdb and pg_ctl refuse to run as root, so under root they run as postgres.
    return geteuid() == 0 ? QStringLiteral("runuser -u postgres -- ") : QString();
}

} // namespace

void TestDatabase::criaCluster()
{
    // mkdtemp replaces the XXXXXX in place, which gives each process a unique folder.
    char modelo[] = "/tmp/korva-cluster.XXXXXX";
    if (!mkdtemp(modelo))
        throw std::runtime_error("test cluster: mkdtemp failed");
    m_dir = QString::fromLocal8Bit(modelo);
    const QString dados = m_dir + QStringLiteral("/data"), socket = m_dir + QStringLiteral("/socket");
    QDir().mkpath(dados);
    QDir().mkpath(socket);
    // The socket folder is world-writable with the sticky bit and the data folder is private, as
    // initdb requires. Under root the data folder is also handed to postgres.
    shell(QStringLiteral("chmod 755 '%1' && chmod 1777 '%2' && chmod 700 '%3' %4")
              .arg(m_dir, socket, dados, geteuid() == 0 ? QStringLiteral("&& chown postgres:postgres '%1'").arg(dados) : QString()));
    // Local sockets only, in a folder of its own; trust is enough for a throw-away cluster.
    shell(QStringLiteral("%1%2/initdb -D '%3' -U postgres --auth-local=trust --auth-host=reject -E UTF8 --locale=C.UTF-8 "
                         ">'%4/initdb.log' 2>&1")
              .arg(comoPostgres(), QString::fromLatin1(pgBin), dados, m_dir));
    // No TCP listening, the socket in the binary's own folder, fsync off, and small limits on
    // connections and memory.
    shell(QStringLiteral("cat >> '%1/postgresql.conf' <<'CONF'\nlisten_addresses = ''\nunix_socket_directories = '%2'\n"
                         "unix_socket_permissions = 0777\nfsync = off\nmax_connections = 40\nshared_buffers = 16MB\njit = off\nCONF")
              .arg(dados, socket));
    inicia();
}

void TestDatabase::pgCtl(const QStringList &args) const
{
    // -w -t 60 makes pg_ctl wait up to 60 seconds for the start or stop to complete before it
    // returns.
    shell(QStringLiteral("%1%2/pg_ctl -D '%3/data' -l '%3/data/server.log' -w -t 60 %4 >/dev/null")
              .arg(comoPostgres(), QString::fromLatin1(pgBin), m_dir, args.join(u' ')));
}

void TestDatabase::reinicia(const QString &modo)
{
    // The cached superuser session is closed first, so the next admin() call opens a new one on
    // the restarted server.
    m_admin.reset();
    pgCtl({QStringLiteral("-m"), modo, QStringLiteral("restart")});
}

void TestDatabase::para()
{
    m_admin.reset();
    pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

void TestDatabase::inicia()
{
    pgCtl({QStringLiteral("start")});
}

TestDatabase::TestDatabase()
{
    if (qEnvironmentVariable("KORVA_TEST_CLUSTER_PROPRIO") == QLatin1String("1")) {
        // The template lives on the shared cluster (the libpq variables of ./run test).
        const QString tmpl = qEnvironmentVariable("KORVA_TEST_TEMPLATE", QStringLiteral("korva_template"));
        criaCluster();
        m_host = m_dir + QStringLiteral("/socket");
        m_name = QStringLiteral("korva");
        const QString destino = QStringLiteral("psql -X -q -h '%1' -U postgres -v ON_ERROR_STOP=0").arg(m_host);
        // Roles are copied first, with errors discarded and the status ignored because of the ';'.
        // Then the database is created and the template restored; with ON_ERROR_STOP=0, SQL errors
        // only go to restore.log.
        shell(QStringLiteral("pg_dumpall -r | %1 -d postgres >/dev/null 2>&1; "
                             "%1 -d postgres -c 'CREATE DATABASE korva' >/dev/null && "
                             "pg_dump -d '%2' | %1 -d korva >/dev/null 2>'%3/restore.log'")
                  .arg(destino, tmpl, m_dir));
        // m_dir is set from here on, so proprio() is true and the destructor removes the cluster.
        return;
    }
    m_host = qEnvironmentVariable("KORVA_TEST_PGHOST", qEnvironmentVariable("PGHOST"));
    const QString tmpl = qEnvironmentVariable("KORVA_TEST_TEMPLATE", QStringLiteral("korva_template"));
    if (m_host.isEmpty())
        throw std::runtime_error("KORVA_TEST_PGHOST not set: run the tests through ./run test");
    const QString exe = QFileInfo(QString::fromLocal8Bit(program_invocation_name)).fileName();
    // Lowercase and underscores keep the name a plain SQL identifier; e.g. a program korva-Tests
    // with pid 4321 gives t_korva_tests_4321.
    m_name = QStringLiteral("t_%1_%2").arg(exe.toLower().replace(u'-', u'_')).arg(getpid());
    PGconn *c = connectTo(m_host, QStringLiteral("postgres"), QStringLiteral("postgres"), {});
    for (int attempt = 0;; ++attempt) {
        // Two binaries copying the template at the same instant may collide; try again.
        PGresult *r = PQexec(c, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, tmpl).toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        if (ok)
            break;
        // attempt counts 0 to 20, so there are 21 tries with 200 ms between them, about 4 seconds,
        // before the last error is thrown.
        if (attempt == 20) {
            PQfinish(c);
            throw std::runtime_error("test database: " + msg);
        }
        usleep(200 * 1000);
    }
    PQfinish(c);
}

TestDatabase::~TestDatabase()
{
    // Our superuser session is closed before the database is dropped or the server stopped.
    m_admin.reset();
    if (proprio()) {
        try {
            // Errors are swallowed because a destructor at program exit must not throw; the folder
            // is removed either way.
            pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
        } catch (...) {
        }
        QDir(m_dir).removeRecursively();
        return;
    }
    try {
        PGconn *c = connectTo(m_host, QStringLiteral("postgres"), QStringLiteral("postgres"), {});
        // WITH (FORCE) ends other sessions still connected to the database; the result is cleared
        // without being checked.
        PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8().constData()));
        PQfinish(c);
    } catch (...) {
    }
}

PGconn *TestDatabase::connectAdmin() const
{
    return connectTo(m_host, m_name, QStringLiteral("postgres"), {});
}

PGconn *TestDatabase::connect(const QString &user, const QString &password) const
{
    return connectTo(m_host, m_name, user, password);
}

QVariant TestDatabase::admin(const QString &sql, const QVariantList &values) const
{
    // One session serves every administrative statement of the binary.
    if (m_admin && PQstatus(m_admin->get()) != CONNECTION_OK)
        m_admin.reset();
    if (!m_admin)
        m_admin = std::make_unique<PgHandle>(connectAdmin());
    return executa(m_admin->get(), sql, values);
}

QString TestDatabase::ensureUser(const QString &role)
{
    // Cached by the name as given, so the role is created and its password set only once per
    // binary, and later calls get the same password.
    if (m_passwords.contains(role))
        return m_passwords.value(role);
    QString password;
    // Sixteen uppercase letters, each drawn on its own from A to Z.
    for (int i = 0; i < 16; ++i)
        password += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    PgHandle c(connectAdmin());
    // Roles belong to the cluster, so another test binary may have made it already.
    executa(c, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                             "CREATE ROLE %1 LOGIN; END IF; END $$").arg(role.toLower()), {});
    // ALTER ROLE takes no bound parameters, so the server's format() quotes the name (%I) and the
    // password (%L) into the statement text.
    const QString alter = executa(c, QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', $1::text, $2::text)"),
                                 {role.toLower(), password}).toString();
    executa(c, alter, {});
    executa(c, QStringLiteral("GRANT KORVA_USER TO %1").arg(role.toLower()), {});
    m_passwords.insert(role, password);
    return password;
}

} // namespace korva::test
