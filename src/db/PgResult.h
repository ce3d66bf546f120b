#pragma once

#include <libpq-fe.h>
#include <memory>

namespace korva::db {

struct PgResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Throws DbError with the server's SQLSTATE, message and detail unless r succeeded.
void checkResult(PGconn *conn, const PGresult *r);

} // namespace korva::db
