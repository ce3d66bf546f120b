#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace korva::test {

namespace {

PGconn *connectTo(const QString &host, const QString &db, const QString &user, const QString &password)
{
    const QByteArray h = host.toUtf8(), d = db.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    const char *keys[] = {"host", "dbname", "user", password.isEmpty() ? nullptr : "password", nullptr};
    const char *vals[] = {h.constData(), d.constData(), u.constData(), p.constData(), nullptr};
    PGconn *c = PQconnectdbParams(keys, vals, 0);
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
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error("test database: " + msg + " in: " + sql.toStdString());
    }
    QVariant out;
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    return out;
}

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
    static TestDatabase db;
    return db;
}

TestDatabase::TestDatabase()
{
    m_host = qEnvironmentVariable("KORVA_TEST_PGHOST", qEnvironmentVariable("PGHOST"));
    const QString tmpl = qEnvironmentVariable("KORVA_TEST_TEMPLATE", QStringLiteral("korva_template"));
    if (m_host.isEmpty())
        throw std::runtime_error("KORVA_TEST_PGHOST not set: run the tests through ./run test");
    const QString exe = QFileInfo(QString::fromLocal8Bit(program_invocation_name)).fileName();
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
    m_admin.reset();
    try {
        PGconn *c = connectTo(m_host, QStringLiteral("postgres"), QStringLiteral("postgres"), {});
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
    if (!m_admin)
        m_admin = std::make_unique<PgHandle>(connectAdmin());
    return executa(m_admin->get(), sql, values);
}

QString TestDatabase::ensureUser(const QString &role)
{
    if (m_passwords.contains(role))
        return m_passwords.value(role);
    QString password;
    for (int i = 0; i < 16; ++i)
        password += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    PgHandle c(connectAdmin());
    // Roles belong to the cluster, so another test binary may have made it already.
    executa(c, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                             "CREATE ROLE %1 LOGIN; END IF; END $$").arg(role.toLower()), {});
    const QString alter = executa(c, QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', $1::text, $2::text)"),
                                 {role.toLower(), password}).toString();
    executa(c, alter, {});
    executa(c, QStringLiteral("GRANT KORVA_USER TO %1").arg(role.toLower()), {});
    m_passwords.insert(role, password);
    return password;
}

} // namespace korva::test
