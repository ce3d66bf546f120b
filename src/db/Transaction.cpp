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
        m_sessao = m_db.sessao();
        m_db.marcaTransacao(m_sessao);
        m_db.rollbackOnly() = false;
    }
}

Transaction::Transaction(Connection &db, InicioComProxima) : m_db(db)
{
    if (m_db.inTransaction())
        throw DbError(QStringLiteral("Transação já aberta nesta conexão."));
    m_owner = true;
    m_sessao = m_db.sessao();
    m_db.marcaTransacao(m_sessao);
    m_db.rollbackOnly() = false;
}

bool Transaction::perdida() const
{
    return m_db.sessao() != m_sessao;
}

Transaction::~Transaction()
{
    if (m_active) {
        if (!m_owner) {
            // Left without a word (an exception passing through): the step is refused.
            m_db.rollbackOnly() = true;
        } else {
            m_db.marcaTransacao(0);
            // A lost session took its transaction with it: nothing is left open to end.
            if (!perdida() && m_db.isConnected()) {
                try {
                    m_db.execRaw("ROLLBACK");
                } catch (...) {
                    // The session broke meanwhile; its transaction went with it.
                }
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
    m_db.marcaTransacao(0);
    // The session was lost under the transaction: nothing of it was kept.
    if (perdida() || !m_db.handleIfConnected())
        throw DbError::conexaoPerdida(QStringLiteral("a transação foi perdida com a conexão"));
    // A refused nested step, or a failed statement, turns the commit into a rollback.
    if (m_db.rollbackOnly() || PQtransactionStatus(m_db.handleIfConnected()) == PQTRANS_INERROR) {
        m_db.execRaw("ROLLBACK");
        m_db.rollbackOnly() = false;
        return false;
    }
    try {
        m_db.execRaw("COMMIT");
    } catch (const DbError &e) {
        // The link broke with the COMMIT on its way: the server may have kept it.
        if (e.perdaConexao())
            m_db.contaGravacao();
        throw;
    }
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
    m_db.marcaTransacao(0);
    if (!perdida() && m_db.isConnected())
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
