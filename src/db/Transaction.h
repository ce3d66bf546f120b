#pragma once

#include <QString>
#include <functional>

namespace korva::db {

class Connection;

// A transaction has one owner: the scope that began it. A scope created while a transaction
// is already open (ours or the host's) is nested: its commit() and rollback() only mark the
// outcome; a refusal makes the owner's commit() roll back instead. The owner's destructor
// rolls back whatever it did not end, so no path leaves a transaction open.
class Transaction {
public:
    explicit Transaction(Connection &db);
    // The owner of a transaction whose BEGIN the caller sends itself, as the first statement
    // of a pipeline (Query::openTogether): only on a connection outside a transaction.
    struct InicioComProxima {};
    Transaction(Connection &db, InicioComProxima);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOwner() const { return m_owner; }
    // Owner: commits (or rolls back when a nested scope refused) and returns whether it
    // committed; throws DbError::conexaoPerdida when the session (and the transaction with it)
    // was lost. Nested: marks acceptance, returns true.
    bool commit();
    // Owner: rolls back. Nested: marks refusal.
    void rollback();
    bool isActive() const { return m_active; }

private:
    bool perdida() const;   // the session it began in was lost
    Connection &m_db;
    unsigned m_sessao = 0;
    bool m_owner = false;
    bool m_active = true;
};

// Runs fn under a savepoint when a transaction is open, so that a failing statement undoes
// only itself (as the host's database did) and the error passes on with the transaction
// still usable. Outside a transaction fn runs as it is.
void withSavepoint(Connection &db, const std::function<void()> &fn);

} // namespace korva::db
