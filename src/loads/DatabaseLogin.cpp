#include "DatabaseLogin.h"

#include "db/Connection.h"
#include "db/DeploymentSettings.h"

#include <QByteArray>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace korva::loads {

namespace {

// Where the session is connected and how it is guarded (time-out, keepalives, TLS); nothing
// of its identity (user, password, password file).
constexpr const char *kPlaceKeywords[] = {"host", "hostaddr", "port", "dbname", "sslmode", "sslrootcert",
                                          "channel_binding", "connect_timeout", "keepalives", "keepalives_idle",
                                          "keepalives_interval", "keepalives_count", "tcp_user_timeout"};

} // namespace

bool databaseLoginSucceeds(PGconn *session, const QString &user, const QString &password)
{
    const QString role = user.trimmed().toLower();
    // An empty password would let the client library fall back to a password file or the
    // environment, proving nothing about what the operator typed.
    if (!session || role.isEmpty() || password.isEmpty())
        return false;

    // Where the session is, and only that: its own user and password must not stand in.
    db::ConnectParams params;
    if (PQconninfoOption *options = PQconninfo(session)) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            for (const char *wanted : kPlaceKeywords)
                if (o->val && *o->val && std::strcmp(o->keyword, wanted) == 0)
                    params.add(o->keyword, QByteArray(o->val));
        PQconninfoFree(options);
    } else {
        return false;
    }
    // A session opened without a time-out or a CA file takes the deployment's; connect() adds the
    // rest of the guards and refuses a password holding a NUL (the check then fails).
    if (params.value("connect_timeout").isEmpty() || params.value("sslrootcert").isEmpty())
        params.addMissing(db::DeploymentSettings::load());
    params.add("user", role).add("application_name", QByteArray("expedicao-login")).add("password", password);
    PGconn *login = params.connect(nullptr);
    params.wipe();
    const bool ok = login && PQconnectionUsedPassword(login);
    PQfinish(login);
    return ok;
}

} // namespace korva::loads
