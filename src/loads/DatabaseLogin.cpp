#include "DatabaseLogin.h"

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

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, size_t(bytes.size()));
    bytes.clear();
}

} // namespace

bool databaseLoginSucceeds(PGconn *session, const QString &user, const QString &password)
{
    const QString role = user.trimmed().toLower();
    // An empty password would let the client library fall back to a password file or the
    // environment, proving nothing about what the operator typed.
    if (!session || role.isEmpty() || password.isEmpty())
        return false;

    std::vector<QByteArray> keys, values;
    if (PQconninfoOption *options = PQconninfo(session)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (!o->val || !*o->val)
                continue;
            for (const char *wanted : kPlaceKeywords) {
                if (std::strcmp(o->keyword, wanted) == 0) {
                    keys.emplace_back(o->keyword);
                    values.emplace_back(o->val);
                }
            }
        }
        PQconninfoFree(options);
    } else {
        return false;
    }
    keys.emplace_back("user");
    values.push_back(role.toUtf8());
    keys.emplace_back("connect_timeout");
    values.emplace_back(kConnectTimeoutSeconds);
    keys.emplace_back("application_name");
    values.emplace_back("expedicao-login");
    keys.emplace_back("password");
    values.push_back(password.toUtf8());

    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    PGconn *login = PQconnectdbParams(k.data(), v.data(), 0);
    wipe(values.back());
    const bool ok = login && PQstatus(login) == CONNECTION_OK && PQconnectionUsedPassword(login);
    PQfinish(login);   // also on failure: frees what the attempt allocated
    return ok;
}

} // namespace korva::loads
