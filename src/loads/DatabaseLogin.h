#pragma once

#include <QString>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace korva::loads {

// Proves a user name and password against the database's own accounts: opens a short-lived
// session as that user on the server and database `session` is connected to, and closes it at
// once. Role names are lower case on the server, so the typed name is lowered. Any failure to
// open counts as a refusal; so does a server that let the session in without asking for the
// password (trust or peer rules prove nothing). The password is not kept, logged or put in any
// message; the copy handed to the client library is wiped once the attempt is over.
bool databaseLoginSucceeds(PGconn *session, const QString &user, const QString &password);

} // namespace korva::loads
