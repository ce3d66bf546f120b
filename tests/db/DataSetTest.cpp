/*
 * Tests how DataSet caches edits and applies them, either through hand-written statements with :X
 * and :OLD_X parameters or through statements it builds from a table and a key list. Each test
 * starts from a freshly filled two-row DS_PROBE. An admin session reads the table back to see what
 * really reached the database. After each apply, successful or failed, the shared handle's
 * transaction status must be idle.
 */
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace korva::db;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

// The dataset's cached changes through statements a screen wrote, with :X and :OLD_X.
class DataSetTest : public ::testing::Test {
protected:
    DataSetTest()
    {
        // The static makes CREATE TABLE run once per process. Each test then truncates the table
        // and refills its rows.
        static const bool criada = TestDatabase::instance()
            .admin(u"CREATE TABLE DS_PROBE (ID int PRIMARY KEY, GRUPO int, NOME text, MOMENTO timestamp)"_s).isNull();
        (void)criada;
        TestDatabase::instance().admin(u"TRUNCATE DS_PROBE"_s);
        TestDatabase::instance().admin(
            u"INSERT INTO DS_PROBE VALUES (1, 7, 'um', '2026-01-02 03:04:05.123456'), (2, 7, 'dois', NULL)"_s);
        // The dataset works through the test's own handle, so PQtransactionStatus(host) shows
        // whether applyUpdates left a transaction open.
        db.attach(host);
        dados.setSql(u"SELECT ID, GRUPO, NOME, MOMENTO FROM DS_PROBE ORDER BY ID"_s);
        dados.open();
    }

    static QString nomes()
    {
        return TestDatabase::instance().admin(u"SELECT string_agg(NOME, ',' ORDER BY ID) FROM DS_PROBE"_s).toString();
    }

    PgHandle host{TestDatabase::instance().connectAdmin()};
    Connection db;
    DataSet dados{db};
};

TEST_F(DataSetTest, OldValuesFindTheRowExactlyAndAStaleRowFails)
{
    // The old time stamp travels as the server wrote it: microseconds and all.
    dados.updateSql().modifySql =
        u"UPDATE DS_PROBE SET NOME = :NOME WHERE ID = :OLD_ID AND MOMENTO = :OLD_MOMENTO AND NOME = :OLD_NOME"_s;
    dados.edit();
    dados.setValue(u"NOME"_s, u"UM"_s);
    const RegistroEdicao editado = dados.registroEdicao();
    EXPECT_TRUE(RegistroAlterado(&editado));
    // post only caches the row. applyUpdates writes it, and commitUpdates empties the cache, as
    // updatesPending then confirms.
    dados.post();
    EXPECT_TRUE(dados.updatesPending());
    dados.applyUpdates();
    dados.commitUpdates();
    EXPECT_EQ(nomes(), u"UM,dois"_s);
    EXPECT_FALSE(dados.updatesPending());
    EXPECT_EQ(PQtransactionStatus(host), PQTRANS_IDLE);

    // Another session changes NOME, so the WHERE built from the old values matches no row and the
    // apply must fail.
    TestDatabase::instance().admin(u"UPDATE DS_PROBE SET NOME = 'outro' WHERE ID = 1"_s);
    dados.edit();
    dados.setValue(u"NOME"_s, u"meu"_s);
    dados.post();
    try {
        dados.applyUpdates();
        ADD_FAILURE() << "a stale row was saved";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), DataSet::textoRegistroAlterado);
    }
    EXPECT_EQ(nomes(), u"outro,dois"_s);
    EXPECT_TRUE(dados.updatesPending());   // kept, to be applied again or dropped
    // cancelUpdates drops the unsaved "meu" and brings back the last committed "UM", not the
    // database's "outro".
    dados.cancelUpdates();
    EXPECT_EQ(dados.value(u"NOME"_s).toString(), u"UM"_s);
    EXPECT_EQ(PQtransactionStatus(host), PQTRANS_IDLE);
}

TEST_F(DataSetTest, AStatementTouchingSeveralRowsKeepsNothing)
{
    // GRUPO 7 matches both rows, so deleting one row would remove two. The apply throws and both
    // rows stay in the table.
    dados.updateSql().deleteSql = u"DELETE FROM DS_PROBE WHERE GRUPO = :OLD_GRUPO"_s;
    dados.deleteRecord();
    EXPECT_EQ(dados.recordCount(), 1);
    EXPECT_THROW(dados.applyUpdates(), DbError);
    EXPECT_EQ(nomes(), u"um,dois"_s);
    EXPECT_EQ(PQtransactionStatus(host), PQTRANS_IDLE);
    dados.cancelUpdates();
    EXPECT_EQ(dados.recordCount(), 2);
    EXPECT_EQ(dados.value(u"ID"_s).toInt(), 1);   // back in its place
}

TEST_F(DataSetTest, GeneratedStatementsWriteOnlyWhatChanged)
{
    dados.updateSql().tabela = u"DS_PROBE"_s;
    dados.updateSql().chaves = {u"ID"_s};
    // The row edited is ID 2, as the check below shows, so record numbers start at 0.
    dados.setRecNo(1);
    dados.edit();
    dados.setValue(u"NOME"_s, QString());   // an emptied text is a null
    dados.post();
    // GRUPO is changed outside the dataset. Because only NOME is written, the 8 survives, and the
    // dataset reads the row back and shows 8 too.
    TestDatabase::instance().admin(u"UPDATE DS_PROBE SET GRUPO = 8 WHERE ID = 2"_s);
    dados.applyUpdates();
    dados.commitUpdates();
    EXPECT_EQ(TestDatabase::instance().admin(u"SELECT GRUPO || ':' || coalesce(NOME, 'nulo') FROM DS_PROBE WHERE ID = 2"_s),
              u"8:nulo"_s);
    EXPECT_EQ(dados.value(u"GRUPO"_s).toInt(), 8);   // what the database returned

    // Row 2's NOME is now null, and string_agg skips nulls, so the names read "um,três".
    dados.append();
    dados.setValue(u"ID"_s, 3);
    dados.setValue(u"NOME"_s, u"três"_s);
    dados.post();
    dados.applyUpdates();
    dados.commitUpdates();
    EXPECT_EQ(nomes(), u"um,três"_s);
}

} // namespace
