#include "Transaction.h"

#include "Connection.h"
#include "DbError.h"

#include <libpq-fe.h>

namespace korva::db {

Transaction::Transaction(Connection &db) : m_db(db)
{
    if (!m_db.inTransaction()) {
        m_db.execRaw("BEGIN");
        m_owner = true;
        m_db.rollbackOnly() = false;
    }
}

Transaction::~Transaction()
{
    if (m_active) {
        if (!m_owner) {
            // Left without a word (an exception passing through): the step is refused.
            m_db.rollbackOnly() = true;
        } else if (m_db.isConnected()) {
            try {
                m_db.execRaw("ROLLBACK");
            } catch (...) {
                // The session is gone or broken; nothing is left open to end.
            }
        }
        m_active = false;
    }
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_owner) {
        m_active = false;
        return true;
    }
    m_active = false;
    if (!m_db.isConnected())
        return false;   // the session is gone, and its transaction with it
    // A refused nested step, or a failed statement, turns the commit into a rollback.
    if (m_db.rollbackOnly() || PQtransactionStatus(m_db.handleIfConnected()) == PQTRANS_INERROR) {
        m_db.execRaw("ROLLBACK");
        m_db.rollbackOnly() = false;
        return false;
    }
    m_db.execRaw("COMMIT");
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (!m_owner) {
        m_db.rollbackOnly() = true;
        return;
    }
    m_db.rollbackOnly() = false;
    if (m_db.isConnected())
        m_db.execRaw("ROLLBACK");
}

void withSavepoint(Connection &db, const std::function<void()> &fn)
{
    if (!db.inTransaction()) {
        fn();
        return;
    }
    db.execRaw("SAVEPOINT korva_sp");
    try {
        fn();
    } catch (...) {
        db.execRaw("ROLLBACK TO SAVEPOINT korva_sp");
        db.execRaw("RELEASE SAVEPOINT korva_sp");
        throw;
    }
    db.execRaw("RELEASE SAVEPOINT korva_sp");
}

} // namespace korva::db
