#include "DatabaseLogin.h"

#include "db/Connection.h"

#include <QByteArray>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace korva::loads {

namespace {

// Where the session is connected; nothing of its identity (user, password, password file).
constexpr const char *kPlaceKeywords[] = {"host", "hostaddr", "port", "dbname", "sslmode", "sslrootcert",
                                          "channel_binding"};

// Long enough for a busy server, short enough for an operator waiting at the dock.
constexpr const char *kConnectTimeoutSeconds = "5";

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
    params.add("user", role).add("connect_timeout", QByteArray(kConnectTimeoutSeconds))
        .add("application_name", QByteArray("expedicao-login")).add("password", password);
    PGconn *login = params.connect(nullptr);
    params.wipe();
    const bool ok = login && PQconnectionUsedPassword(login);
    PQfinish(login);
    return ok;
}

} // namespace korva::loads
