/*
 * Tests Transaction scopes and withSavepoint on a session the layer attaches to, reading rows
 * through a separate admin session so that only committed work shows. A Transaction created with
 * no transaction open owns it. Scopes created inside it, or inside a transaction the host opened
 * directly, are nested and never end it. A nested rollback or a failed statement makes the owner's
 * commit roll back. withSavepoint undoes only its own step on failure and rethrows, and simply
 * runs its step when no transaction is open.
 */
#include "QtPrinters.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <stdexcept>

using namespace korva::db;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

// The layer on a session of its own; what was committed is read through another session.
class TransactionTest : public ::testing::Test {
protected:
    TransactionTest()
    {
        // The function-local static makes the CREATE TABLE run only for the first test in the
        // process; every test then empties the table.
        static const bool created = TestDatabase::instance()
            .admin(u"CREATE TABLE TX_PROBE (ID INT PRIMARY KEY)"_s).isNull();
        (void)created;
        TestDatabase::instance().admin(u"TRUNCATE TX_PROBE"_s);
        db.attach(host);
    }

    void insert(int id) { Query(db, u"INSERT INTO TX_PROBE (ID) VALUES (:ID)"_s).bind(u"ID"_s, id).exec(); }

    // Ids another session sees, "1,2" (empty when none).
    static QString committed()
    {
        // string_agg returns NULL when there are no rows, which reads here as an empty string.
        return TestDatabase::instance()
            .admin(u"SELECT string_agg(ID::text, ',' ORDER BY ID) FROM TX_PROBE"_s).toString();
    }

    // Reports the transaction status of the host handle as libpq sees it, apart from the layer's
    // own bookkeeping.
    PGTransactionStatusType hostStatus() const { return PQtransactionStatus(host); }

    PgHandle host{TestDatabase::instance().connectAdmin()};
    Connection db;
};

// --- owner and nested scopes --------------------------------------------------------------------

enum class Step { None, Commit, Rollback, FailedStatement, Throw };

struct Outcome {
    const char *label;
    Step nested;        // what a scope nested in the owner does (None: no nested scope)
    Step owner;         // how the owner ends
    bool commitResult;  // owner's commit() result, when it commits
    // The ids the other session must see afterwards, comma-separated.
    const char *committed;
};

std::ostream &operator<<(std::ostream &os, const Outcome &c) { return os << c.label; }

// A nested rollback or a failed statement marks the whole transaction as refused, so the owner's
// commit returns false and rolls back. A nested commit on its own commits nothing.
const Outcome kOutcomes[] = {
    {"owner commits", Step::None, Step::Commit, true, "1"},
    {"owner rolls back", Step::None, Step::Rollback, false, ""},
    {"owner left by an exception", Step::None, Step::Throw, false, ""},
    {"nested accepts, owner commits", Step::Commit, Step::Commit, true, "1,2"},
    {"nested accepts, owner rolls back", Step::Commit, Step::Rollback, false, ""},
    {"nested refuses, owner's commit rolls back", Step::Rollback, Step::Commit, false, ""},
    {"failed statement, owner's commit rolls back", Step::FailedStatement, Step::Commit, false, ""},
};

class OutcomeTable : public TransactionTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(OutcomeTable, OnlyTheOwnerEndsTheTransaction)
{
    const Outcome &c = GetParam();
    try {
        Transaction owner(db);
        ASSERT_TRUE(owner.isOwner());
        insert(1);
        if (c.nested == Step::FailedStatement) {
            EXPECT_THROW(Query(db, u"SELECT 1/0"_s).exec(), DbError);
        } else if (c.nested != Step::None) {
            Transaction nested(db);
            EXPECT_FALSE(nested.isOwner());
            insert(2);
            if (c.nested == Step::Commit)
                EXPECT_TRUE(nested.commit());
            else
                nested.rollback();
            EXPECT_TRUE(db.inTransaction()) << "a nested scope ended the transaction";
        }
        // Nothing may be visible to the other session while the owner is still open.
        EXPECT_EQ(committed(), u""_s) << "work visible before the owner ended";

        switch (c.owner) {
        case Step::Commit:
            EXPECT_EQ(owner.commit(), c.commitResult);
            break;
        case Step::Rollback:
            owner.rollback();
            break;
        case Step::Throw:
            // Leaves the owner scope by exception, so its destructor must roll back.
            throw std::runtime_error("operação interrompida");
        default:
            break;
        }
    } catch (const std::runtime_error &) {
        EXPECT_EQ(c.owner, Step::Throw);
    }
    EXPECT_FALSE(db.inTransaction()) << "transaction left open";
    EXPECT_EQ(committed(), QString::fromLatin1(c.committed));

    // A refusal does not carry over into the next unit of work.
    Transaction next(db);
    insert(3);
    EXPECT_TRUE(next.commit());
    EXPECT_TRUE(committed().endsWith(u"3"_s));
}

INSTANTIATE_TEST_SUITE_P(Transaction, OutcomeTable, ::testing::ValuesIn(kOutcomes));

// A transaction the host opened on the shared session belongs to the host, whatever our
// scopes do.
TEST_F(TransactionTest, HostTransactionIsNeverEndedByAScope)
{
    // BEGIN is sent straight through libpq, so the layer finds a transaction already open and
    // every scope below is nested.
    PQclear(PQexec(host, "BEGIN"));
    ASSERT_EQ(hostStatus(), PQTRANS_INTRANS);
    const Step steps[] = {Step::Commit, Step::Rollback, Step::None, Step::Throw};
    int id = 0;
    for (Step step : steps) {
        SCOPED_TRACE(int(step));
        try {
            Transaction scope(db);
            EXPECT_FALSE(scope.isOwner());
            insert(++id);
            if (step == Step::Commit)
                EXPECT_TRUE(scope.commit());
            else if (step == Step::Rollback)
                scope.rollback();
            else if (step == Step::Throw)
                throw std::runtime_error("falha");
        } catch (const std::runtime_error &) {
        }
        EXPECT_EQ(hostStatus(), PQTRANS_INTRANS);
    }
    EXPECT_EQ(committed(), u""_s);
    PQclear(PQexec(host, "COMMIT"));
    // All four inserts are kept, including those from the rolled-back and throwing scopes, because
    // no scope ended the host's transaction.
    EXPECT_EQ(committed(), u"1,2,3,4"_s);
}

// --- savepoints ---------------------------------------------------------------------------------

TEST_F(TransactionTest, FailureUnderSavepointKeepsTheTransaction)
{
    Transaction owner(db);
    insert(1);
    // Inserting 2 and then a duplicate 1 fails; the savepoint undoes insert 2 and rethrows,
    // leaving the transaction usable.
    EXPECT_THROW(withSavepoint(db, [&] {
                     insert(2);
                     insert(1);   // duplicate key
                 }),
                 DbError);
    insert(3);   // the transaction is still usable

    // Nested use: an inner failure the outer step handles does not undo the outer step.
    withSavepoint(db, [&] {
        insert(4);
        // The inner failure undoes only the inner step, so 4 and 5 both survive.
        EXPECT_THROW(withSavepoint(db, [&] { Query(db, u"SELECT 1/0"_s).exec(); }), DbError);
        insert(5);
    });
    EXPECT_TRUE(owner.commit());
    EXPECT_EQ(committed(), u"1,3,4,5"_s);
}

TEST_F(TransactionTest, SavepointOutsideATransactionJustRuns)
{
    // With no transaction open, the insert simply commits on its own.
    withSavepoint(db, [&] { insert(1); });
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(committed(), u"1"_s);

    try {
        // The duplicate-key error passes through unchanged, and no transaction is left open.
        withSavepoint(db, [&] { insert(1); });
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), u"23505"_s) << e.message().toStdString();
    }
    EXPECT_FALSE(db.inTransaction());
}

} // namespace
