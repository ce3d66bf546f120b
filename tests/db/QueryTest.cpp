/*
 * Tests the query layer against a live PostgreSQL test database. The tests cover values bound by
 * name and read back with their types, case-insensitive column lookup, independence from the
 * locale, errors raised by the server and by the layer, reuse of prepared statements, several
 * queries sent in one pipeline, attached and owned libpq connections, splitting a server name into
 * libpq keywords, and loading results into a ResultModel. Most tests share a fixture whose
 * Connection attaches to a superuser handle the test holds. This lets the test inspect or disturb
 * the session through libpq directly while the layer uses it.
 */
#include "QtPrinters.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ResultModel.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <clocale>
#include <functional>
#include <limits>
#include <string>

using namespace korva::db;
using korva::test::PgHandle;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

// A server process of the test database is alive; waits a little for one that is ending.
bool backendAlive(qlonglong pid)
{
    // Polls pg_stat_activity up to 100 times, 20 ms apart (about 2 s), because a process may stay
    // listed briefly after it starts ending; it returns true only if the process is still listed
    // after the last try.
    for (int i = 0; i < 100; ++i) {
        if (TestDatabase::instance().admin(u"SELECT count(*) FROM pg_stat_activity WHERE pid = $1"_s, {pid}).toInt() == 0)
            return false;
        QThread::msleep(20);
    }
    return true;
}

qlonglong backendPid(Connection &db)
{
    // Finds the server process behind a Connection so a test can later check whether that process
    // ended.
    Query q(db, u"SELECT pg_backend_pid() AS PID"_s);
    return q.open().value(u"PID"_s).toLongLong();
}

// The layer on a superuser session of the test database that the test owns.
class QueryTest : public ::testing::Test {
protected:
    // host is declared before db, so it is constructed first and destroyed after db;
    // AttachedHandleOutlivesClose shows that closing db leaves this handle connected.
    QueryTest() { db.attach(host); }

    PgHandle host{TestDatabase::instance().connectAdmin()};
    Connection db;
};

// Returns a null QVariant that still carries a type, unlike QVariant(), which has none; this
// checks that typed nulls bind as SQL NULL.
QVariant typedNull(QMetaType type) { return QVariant(type); }

// --- values -----------------------------------------------------------------------------------

struct RoundTrip {
    const char *label;
    QVariant value;
    const char *cast;          // placed after the parameter where the server cannot infer a type
    const char *serverText;    // what the server must have received, in its own notation
    // The type the expected text is cast to on the server, through CAST(:E AS ...).
    const char *serverType;
    QMetaType::Type readType;  // what the layer hands back
};

std::ostream &operator<<(std::ostream &os, const RoundTrip &c) { return os << c.label; }

// Holds eight bytes with NULs at both ends; the explicit length keeps QByteArray from stopping at
// the first NUL. The quote, backslash and ":A" would expose any escaping or parameter parsing
// applied to the value.
const QByteArray kBinary("\0\x01\xff'\\:A\0", 8);

// 9007199254740993 is 2^53+1, which a double cannot hold exactly, so a round trip through double
// would change it. Rows with readType UnknownType expect a null back.
const RoundTrip kRoundTrips[] = {
    {"int", 42, "", "42", "int", QMetaType::LongLong},
    {"int64 beyond double precision", 9007199254740993LL, "", "9007199254740993", "bigint", QMetaType::LongLong},
    {"int64 minimum", std::numeric_limits<qlonglong>::min(), "", "-9223372036854775808", "bigint", QMetaType::LongLong},
    {"decimal sent exactly", 12.345, "", "12.345", "numeric", QMetaType::Double},
    {"decimal into NUMERIC(12,3)", 12.345, "::numeric(12,3)", "12.345", "numeric", QMetaType::Double},
    {"small negative decimal", -0.001, "", "-0.001", "numeric", QMetaType::Double},
    {"large decimal", 1e20, "", "100000000000000000000", "numeric", QMetaType::Double},
    {"date", QDate(2026, 2, 28), "", "2026-02-28", "date", QMetaType::QDate},
    {"timestamp with ms", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), "", "2026-03-04 05:06:07.089",
     "timestamp", QMetaType::QDateTime},
    {"true", true, "", "t", "boolean", QMetaType::Bool},
    {"false", false, "", "f", "boolean", QMetaType::Bool},
    {"bytes with NULs", kBinary, "", "\\x0001ff275c3a4100", "bytea", QMetaType::QByteArray},
    {"text with quotes, accents, ;", u"O'Brien \"diz\": ação; -- :X ; DROP TABLE t; 🥩"_s, "",
     "O'Brien \"diz\": ação; -- :X ; DROP TABLE t; 🥩", "text", QMetaType::QString},
    {"null", QVariant(), "::int", nullptr, "int", QMetaType::UnknownType},
    {"null int", typedNull(QMetaType::fromType<int>()), "::int", nullptr, "int", QMetaType::UnknownType},
    {"null int64", typedNull(QMetaType::fromType<qlonglong>()), "::bigint", nullptr, "bigint", QMetaType::UnknownType},
    {"null decimal", typedNull(QMetaType::fromType<double>()), "::numeric", nullptr, "numeric", QMetaType::UnknownType},
    {"null date", QDate(), "::date", nullptr, "date", QMetaType::UnknownType},
    {"null timestamp", QDateTime(), "::timestamp", nullptr, "timestamp", QMetaType::UnknownType},
    {"null bool", typedNull(QMetaType::fromType<bool>()), "::boolean", nullptr, "boolean", QMetaType::UnknownType},
    {"null bytes", QByteArray(), "::bytea", nullptr, "bytea", QMetaType::UnknownType},
    {"null text", QString(), "::text", nullptr, "text", QMetaType::UnknownType},
};

class RoundTripTable : public QueryTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTable, SelectParameterReturnsWhatWasBound)
{
    const RoundTrip &c = GetParam();
    // The expected value travels as text and is cast by the server, so the comparison does
    // not rest on the layer's own encoding.
    Query q(db, u"SELECT :V%1 AS Valor, (:V%1 IS NOT DISTINCT FROM CAST(:E AS %2)) AS Igual"_s
                    .arg(QLatin1String(c.cast), QLatin1String(c.serverType)));
    q.bind(u"V"_s, c.value);
    // The name is given with a leading colon and in lower case; bind must still find parameter E.
    q.bind(u":e"_s, c.serverText ? QVariant(QString::fromUtf8(c.serverText)) : QVariant());
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_TRUE(q.value(u"IGUAL"_s).toBool()) << "the server received something else";

    const QVariant read = q.value(u"valor"_s);
    // For null rows, value, isNull and number must agree, and number must read the null as 0.
    if (c.readType == QMetaType::UnknownType) {
        EXPECT_TRUE(read.isNull()) << ::testing::PrintToString(read);
        EXPECT_TRUE(q.isNull(u"Valor"_s));
        EXPECT_EQ(q.number(u"VALOR"_s), 0.0);
        return;
    }
    EXPECT_FALSE(q.isNull(u"Valor"_s));
    EXPECT_EQ(read.typeId(), c.readType) << ::testing::PrintToString(read);
    EXPECT_EQ(read, c.value) << ::testing::PrintToString(read);
}

INSTANTIATE_TEST_SUITE_P(Query, RoundTripTable, ::testing::ValuesIn(kRoundTrips));

TEST_F(QueryTest, TableRowRoundTripAndNullNumbersReadAsZero)
{
    // A temporary table lives only in this session, so no other test sees it.
    Query(db, u"CREATE TEMP TABLE RT (I INT, B BIGINT, Q SMALLINT, N NUMERIC(12,3), D DATE, TS TIMESTAMP, "
              u"OK BOOLEAN, BIN BYTEA, T TEXT, V VARCHAR(40))"_s).exec();
    Query ins(db, u"/*PRG #7843*/ INSERT INTO RT VALUES (:I, :B, :Q, :N, :D, :TS, :OK, :BIN, :T, :V)"_s);
    const QDateTime ts(QDate(2025, 12, 31), QTime(23, 59, 59, 999));
    // The SMALLINT column receives the text "3" and is left to the server to convert; it reads
    // back as the 64-bit integer 3.
    const QVariantList row = {7, 9007199254740993LL, u"3"_s, 12.345, QDate(2026, 1, 2), ts, true, kBinary,
                              u"a'b;c"_s, u"ção"_s};
    // paramNames follows the order of first appearance, which here matches the order of the
    // columns in VALUES.
    for (qsizetype i = 0; i < row.size(); ++i)
        ins.bind(ins.paramNames()[i], row[i]);
    EXPECT_EQ(ins.exec(), 1);
    // For the second row, every parameter is bound to a null QVariant, so every column is NULL.
    for (const QString &name : ins.paramNames())
        ins.bind(name, QVariant());
    EXPECT_EQ(ins.exec(), 1);

    // NULLS LAST puts the all-null row after the row with I = 7.
    Query q(db, u"SELECT * FROM RT ORDER BY I NULLS LAST"_s);
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    const QStringList columns = {u"i"_s, u"B"_s, u"q"_s, u"N"_s, u"d"_s, u"Ts"_s, u"ok"_s, u"BIN"_s, u"t"_s, u"V"_s};
    // Integer columns of every width come back as qlonglong, and numeric columns as double.
    const QVariantList expected = {7LL, 9007199254740993LL, 3LL, 12.345, QDate(2026, 1, 2), ts, true, kBinary,
                                   u"a'b;c"_s, u"ção"_s};
    for (qsizetype c = 0; c < columns.size(); ++c)
        EXPECT_EQ(q.value(columns[c]), expected[c]) << columns[c].toStdString() << ": " << ::testing::PrintToString(q.value(columns[c]));

    q.next();
    ASSERT_FALSE(q.eof());
    for (const QString &column : columns)
        EXPECT_TRUE(q.isNull(column)) << column.toStdString();
    EXPECT_EQ(q.number(u"N"_s), 0.0);
    EXPECT_EQ(q.number(u"I"_s), 0.0);
    // nz of a null value gives 0, as number does.
    EXPECT_EQ(nz(q.value(u"b"_s)), 0.0);
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_F(QueryTest, ColumnsAreFoundInAnyCase)
{
    // The quoted alias keeps its mixed case, while PostgreSQL folds unquoted aliases to lower
    // case. Lookup must ignore case in both cases, and the prefix "PES" must not match "peso".
    Query q(db, u"SELECT 1 AS \"Qtd_Caixas\", 2 AS peso, 3 AS TARA"_s);
    q.open();
    EXPECT_EQ(q.columnName(0), u"Qtd_Caixas"_s);
    EXPECT_EQ(q.columnIndex(u"QTD_CAIXAS"_s), 0);
    EXPECT_EQ(q.value(u"Peso"_s).toInt(), 2);
    EXPECT_EQ(q.value(u"tara"_s).toInt(), 3);
    EXPECT_EQ(q.columnIndex(u"PES"_s), -1);
}

TEST_F(QueryTest, ServerTimestampsReadToTheMillisecond)
{
    // Server timestamps carry microseconds, but the layer keeps milliseconds, so .123456 reads as
    // 123 ms.
    Query q(db, u"SELECT TIMESTAMP '2026-03-04 05:06:07.5' AS MEIO, TIMESTAMP '2026-03-04 05:06:07.123456' AS MICRO, "
                u"TIMESTAMP '2026-03-04 05:06:07' AS INTEIRO, DATE '2026-12-31' AS DIA"_s);
    q.open();
    const QDate day(2026, 3, 4);
    EXPECT_EQ(q.value(u"MEIO"_s), QVariant(QDateTime(day, QTime(5, 6, 7, 500))));
    EXPECT_EQ(q.value(u"MICRO"_s), QVariant(QDateTime(day, QTime(5, 6, 7, 123))));
    EXPECT_EQ(q.value(u"INTEIRO"_s), QVariant(QDateTime(day, QTime(5, 6, 7))));
    EXPECT_EQ(q.value(u"DIA"_s), QVariant(QDate(2026, 12, 31)));
}

// A host may switch the process to a decimal-comma locale; numbers still read and travel
// with a point.
TEST_F(QueryTest, DecimalCommaLocaleDoesNotChangeNumbers)
{
    // setlocale's return value may be overwritten by the next call, so the name is copied into a
    // std::string first.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "pt_BR.UTF-8"))
        GTEST_SKIP() << "locale pt_BR.UTF-8 not available";
    // Restores the previous locale however the test ends, including after a failed ASSERT, so
    // later tests run under it.
    struct Restore {
        std::string locale;
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore{previous};
    // Confirms the switch to a decimal comma took effect before the test relies on it.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // EXATO is true only if 12.345 was sent with a point and without binary rounding. F and G come
    // from the server in its own notation and must be read with a point despite the locale.
    Query q(db, u"SELECT :V::numeric(12,3) AS N, :V::numeric = 12.345 AS EXATO, 0.5::float8 AS F, "
                u"1234567.125::numeric AS G"_s);
    q.bind(u"V"_s, 12.345).open();
    EXPECT_EQ(q.value(u"N"_s).toDouble(), 12.345);
    EXPECT_TRUE(q.value(u"EXATO"_s).toBool());
    EXPECT_EQ(q.value(u"F"_s).toDouble(), 0.5);
    EXPECT_EQ(q.number(u"G"_s), 1234567.125);
}

// --- errors -----------------------------------------------------------------------------------

struct ServerError {
    const char *label;
    QString sql;
    QVariant value;   // bound to :V when the statement has it
    // The expected five-character SQLSTATE; inMessage is a substring the server's message must
    // contain.
    const char *sqlState;
    QString inMessage;
};

std::ostream &operator<<(std::ostream &os, const ServerError &c) { return os << c.label; }

const ServerError kServerErrors[] = {
    {"syntax error", u"SELEC 1"_s, {}, "42601", u"syntax error"_s},
    {"division by zero", u"SELECT 1/0"_s, {}, "22012", u"division by zero"_s},
    {"missing table", u"SELECT * FROM nao_existe_h3"_s, {}, "42P01", u"nao_existe_h3"_s},
    {"bad value for the type", u"SELECT :V::int"_s, u"abc"_s, "22P02", u"\"abc\""_s},
};

class ServerErrorTable : public QueryTest, public ::testing::WithParamInterface<ServerError> {};

TEST_P(ServerErrorTable, CarriesSqlStateAndServerMessage)
{
    const ServerError &c = GetParam();
    Query q(db, c.sql);
    // Only the statement with :V has a parameter; binding a name a statement lacks is itself an
    // error, as LayerErrorsNameWhatIsWrong shows.
    if (!q.paramNames().isEmpty())
        q.bind(u"V"_s, c.value);
    try {
        q.open();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QLatin1String(c.sqlState)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(c.inMessage)) << e.message().toStdString();
        // rawText starts with the severity, followed by the primary message.
        EXPECT_TRUE(e.rawText().startsWith(u"ERROR: "_s + e.message()));
    }
    EXPECT_FALSE(q.isOpen());
    // Outside a transaction the failure leaves the session as it was.
    EXPECT_FALSE(db.inTransaction());
    // A follow-up query must succeed, which shows the failure left the session able to run
    // statements.
    EXPECT_EQ(Query(db, u"SELECT 1 AS UM"_s).open().value(u"UM"_s).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Query, ServerErrorTable, ::testing::ValuesIn(kServerErrors));

TEST_F(QueryTest, UniqueViolationNamesTheConstraint)
{
    // Naming the constraint lets the test search the message for that name; PostgreSQL stores
    // unquoted identifiers in lower case, so the search below uses lower case.
    Query(db, u"CREATE TEMP TABLE CAIXA_H3 (CODIGO INT CONSTRAINT UQ_CAIXA_H3_CODIGO UNIQUE)"_s).exec();
    Query ins(db, u"INSERT INTO CAIXA_H3 (CODIGO) VALUES (:CODIGO)"_s);
    ins.bind(u"CODIGO"_s, 7).exec();
    try {
        // Running the same insert again, with 7 still bound, violates the unique constraint.
        ins.exec();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), u"23505"_s);
        EXPECT_TRUE(e.message().contains(u"uq_caixa_h3_codigo"_s)) << e.message().toStdString();
        // The server's DETAIL text gives the key column and its value.
        EXPECT_TRUE(e.detail().contains(u"(codigo)=(7)"_s)) << e.detail().toStdString();
        EXPECT_TRUE(e.rawText().contains(u"\nDETAIL: "_s + e.detail())) << e.rawText().toStdString();
    }
}

TEST_F(QueryTest, LayerErrorsNameWhatIsWrong)
{
    struct Case {
        const char *label;
        QString inMessage;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"parameter without value", u"B"_s, [&] {
             Query q(db, u"SELECT :A::int + :B::int AS S"_s);
             q.bind(u"A"_s, 1).open();
         }},
        {"binding a name the statement lacks", u"X"_s, [&] { Query(db, u"SELECT :A::int"_s).bind(u"X"_s, 1); }},
        {"unknown column", u"PESO_LIQ"_s, [&] { Query(db, u"SELECT 1 AS PESO"_s).open().value(u"PESO_LIQ"_s); }},
        {"no current row", u"registro"_s, [&] { Query(db, u"SELECT 1 AS A WHERE false"_s).open().value(u"A"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(c.inMessage)) << e.message().toStdString();
            // Errors raised by the layer itself carry no SQLSTATE.
            EXPECT_TRUE(e.sqlState().isEmpty());
        }
    }
}

// --- prepared statements ----------------------------------------------------------------------

// Statements of this session prepared by the query layer.
int preparedCount(PGconn *c)
{
    // Counts this session's prepared statements whose names carry the prefix the query layer uses,
    // which shows how many statements the layer keeps.
    PGresult *r = PQexec(c, "SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'korva_q%'");
    const int n = QByteArray(PQgetvalue(r, 0, 0)).toInt();
    PQclear(r);
    return n;
}

// A query run again is prepared once; values of other types, a statement error, a discarded
// session state and a new text all still give the right answer, and nothing is left behind.
TEST_F(QueryTest, RepeatedQueryIsPreparedOnceAndStaysRight)
{
    {
        // Both parameters sit inside CAST, so the server accepts whatever type of value is sent
        // for them.
        Query q(db, u"SELECT CAST(:A AS numeric) * 2 AS V, CAST(:B AS text) AS T"_s);
        // The runs change the value types (int, then double, then null), so the layer must cope
        // when a prepared statement's parameter types no longer fit.
        const struct { QVariant a; QVariant b; QVariant v; } runs[] = {
            {1, u"x"_s, 2.0}, {2, u"y"_s, 4.0}, {2.25, QVariant(), 4.5}, {QVariant(), u"z"_s, QVariant()}, {7, u"w"_s, 14.0},
        };
        for (const auto &run : runs) {
            q.bind(u"A"_s, run.a).bind(u"B"_s, run.b).open();
            EXPECT_EQ(q.value(u"V"_s).isNull(), run.v.isNull());
            if (!run.v.isNull()) {
                EXPECT_DOUBLE_EQ(q.number(u"V"_s), run.v.toDouble());
            }
            EXPECT_EQ(q.text(u"T"_s), run.b.toString());
        }
        EXPECT_EQ(preparedCount(host), 1);   // int and numeric took one statement each, one is left

        // a failing run inside a transaction reports its own error and spoils only that transaction
        db.execRaw("BEGIN");
        q.bind(u"A"_s, u"not a number"_s).bind(u"B"_s, u"x"_s);
        try {
            q.open();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.sqlState(), u"22P02"_s);
        }
        // ROLLBACK clears the aborted transaction so that later runs work.
        db.execRaw("ROLLBACK");

        // the session's statements discarded behind the layer's back
        PQclear(PQexec(host, "DISCARD ALL"));
        q.bind(u"A"_s, 3).open();
        EXPECT_DOUBLE_EQ(q.number(u"V"_s), 6.0);
        q.bind(u"A"_s, 4).open();
        EXPECT_DOUBLE_EQ(q.number(u"V"_s), 8.0);
        EXPECT_EQ(preparedCount(host), 1);

        // setSql replaces the text; the count staying at 1 afterwards shows that the statement for
        // the old text did not remain.
        q.setSql(u"SELECT CAST(:A AS integer) + 1 AS V"_s);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(q.bind(u"A"_s, i).open().number(u"V"_s), i + 1);
        EXPECT_EQ(preparedCount(host), 1);
    }
    // Once the query is destroyed, none of its statements remain in the session.
    EXPECT_EQ(preparedCount(host), 0);
}

// Queries opened together (one pipeline, one round trip) answer as each opened alone, on every
// run (unprepared, preparing, prepared, after the session's statements were discarded); a
// leading BEGIN leaves the transaction open; a failure stops at the failing query with its own
// error, keeps the rows before it, and leaves the session usable.
TEST_F(QueryTest, QueriesOpenedTogetherAnswerAsAloneInOneRoundTrip)
{
    // The three queries return one row, no rows, and three rows (from generate_series)
    // respectively.
    Query soma(db, u"SELECT CAST(:A AS integer) + 1 AS V"_s);
    Query vazia(db, u"SELECT 1 AS V WHERE CAST(:A AS integer) < 0"_s);
    Query texto(db, u"SELECT upper(CAST(:T AS text)) AS T, generate_series(1, 3) AS N"_s);
    // Runs 0 to 2 cover the unprepared, preparing and prepared states. Run 3 first discards the
    // session's statements, and only its answers are checked, not its round-trip count.
    for (int run = 0; run < 4; ++run) {
        if (run == 3)
            PQclear(PQexec(host, "DISCARD ALL"));
        soma.bind(u"A"_s, run);
        vazia.bind(u"A"_s, run);
        texto.bind(u"T"_s, u"caixa %1"_s.arg(run));
        // roundTrips is read through the class, not an instance; the difference across
        // openTogether counts the round trips for the whole batch.
        const long long idas = Connection::roundTrips();
        Query::openTogether({&soma, &vazia, &texto});
        if (run < 3) {
            EXPECT_EQ(Connection::roundTrips() - idas, 1) << "run " << run;
        }
        EXPECT_EQ(soma.number(u"V"_s), run + 1) << "run " << run;
        EXPECT_TRUE(vazia.isOpen() && vazia.isEmpty()) << "run " << run;
        ASSERT_EQ(texto.rowCount(), 3) << "run " << run;
        EXPECT_EQ(texto.text(u"T"_s), u"CAIXA %1"_s.arg(run));
    }
    // There is one prepared statement for each of the three queries.
    EXPECT_EQ(preparedCount(host), 3);

    PQclear(PQexec(host, "CREATE TEMP TABLE juntas (n integer)"));
    Query insere(db, u"INSERT INTO juntas VALUES (CAST(:N AS integer)) RETURNING n"_s);
    insere.bind(u"N"_s, 5);
    // The leading BEGIN leaves a transaction open after the insert; rolling it back must remove
    // the row, so the count is 0.
    Query::openTogether({&insere}, "BEGIN");
    EXPECT_TRUE(db.inTransaction());
    db.execRaw("ROLLBACK");
    Query conta(db, u"SELECT count(*) AS N FROM juntas"_s);
    EXPECT_EQ(conta.open().number(u"N"_s), 0);

    soma.bind(u"A"_s, 10);
    Query falha(db, u"SELECT CAST(:A AS integer) AS V"_s);
    falha.bind(u"A"_s, u"not a number"_s);
    try {
        // The middle query fails. soma keeps its result (V = 11), falha and the texto after it are
        // left closed, and no transaction is left open.
        Query::openTogether({&soma, &falha, &texto});
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), u"22P02"_s);
    }
    EXPECT_EQ(soma.number(u"V"_s), 11);
    EXPECT_FALSE(falha.isOpen());
    EXPECT_FALSE(texto.isOpen());
    EXPECT_FALSE(db.inTransaction());
    // The session is still usable after the failed batch.
    EXPECT_EQ(soma.bind(u"A"_s, 1).open().number(u"V"_s), 2);
}

// --- connection -------------------------------------------------------------------------------

TEST_F(QueryTest, AttachedHandleOutlivesClose)
{
    const qlonglong pid = backendPid(db);
    Query q(db, u"SELECT 1 AS A"_s);
    q.open();
    // close must also close queries opened on it, while the attached handle stays connected to the
    // same backend, as pg_backend_pid on host confirms.
    db.close();
    EXPECT_FALSE(q.isOpen()) << "close() leaves a query open";
    EXPECT_FALSE(db.isConnected());

    ASSERT_EQ(PQstatus(host), CONNECTION_OK);
    PGresult *r = PQexec(host, "SELECT pg_backend_pid()");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_EQ(QByteArray(PQgetvalue(r, 0, 0)).toLongLong(), pid);
    PQclear(r);

    // Attaching a null handle throws and leaves db disconnected.
    EXPECT_THROW(db.attach(nullptr), DbError);
    EXPECT_FALSE(db.isConnected());
}

class OwnConnectionTest : public ::testing::Test {
protected:
    OwnConnectionTest()
    {
        // Parameters are "KEY=value" strings; SERVER NAME takes the host[:port]/dbname form that
        // parseServerName splits.
        db.setParams({u"SERVER NAME="_s + TestDatabase::instance().serverName(), u"USER NAME=postgres"_s});
    }
    Connection db;
};

TEST_F(OwnConnectionTest, OpenRunsHookAndCloseEndsTheSession)
{
    int hookRuns = 0;
    // The hook runs once, on the new connection, during open; here it sets a session setting that
    // the test then reads back.
    db.setAfterConnect([&](Connection &c) {
        ++hookRuns;
        Query(c, u"SELECT set_config('korva.empresa', :E, false)"_s).bind(u"E"_s, u"7"_s).exec();
    });
    db.open();
    ASSERT_TRUE(db.ownsHandle());
    EXPECT_EQ(hookRuns, 1);
    Query session(db, u"SELECT current_setting('korva.empresa') AS E, current_database() AS D"_s);
    session.open();
    EXPECT_EQ(session.value(u"E"_s).toString(), u"7"_s);
    EXPECT_EQ(session.value(u"D"_s).toString(), TestDatabase::instance().name());

    const qlonglong pid = backendPid(db);
    Query q(db, u"SELECT 1 AS A"_s);
    q.open();
    db.close();
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(db.isConnected());
    // Unlike the attached case, closing an owned connection ends its server process.
    EXPECT_FALSE(backendAlive(pid)) << "own connection left open";
}

TEST_F(OwnConnectionTest, HookFailureClosesAndPassesTheError)
{
    qlonglong pid = 0;
    db.setAfterConnect([&](Connection &c) {
        // Records the pid before failing, so the test can check that the process ended.
        pid = backendPid(c);
        Query(c, u"SELECT 1/0"_s).exec();
    });
    try {
        db.open();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), u"22012"_s);
    }
    EXPECT_FALSE(db.isConnected());
    ASSERT_NE(pid, 0);
    EXPECT_FALSE(backendAlive(pid)) << "connection left open after the hook failed";
}

TEST_F(OwnConnectionTest, FailedOpenReportsTheServerMessage)
{
    // The host is the socket directory and the database is nao_existe_h3, which does not exist, so
    // open fails with 08001 and a message naming it.
    db.setParams({u"SERVER NAME="_s + TestDatabase::instance().socketDir() + u"/nao_existe_h3"_s,
                  u"USER NAME=postgres"_s});
    try {
        db.open();
        FAIL() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), u"08001"_s);
        EXPECT_TRUE(e.message().contains(u"nao_existe_h3"_s)) << e.message().toStdString();
    }
    EXPECT_FALSE(db.isConnected());
}

TEST(ServerName, SplitsIntoLibpqKeywords)
{
    struct Case {
        QString in, host, port, dbname;
    };
    // The last slash separates host from database. A colon splits off the port only when digits
    // follow, so "srv:abc" stays the host. Surrounding whitespace is trimmed, and a path host
    // keeps everything before the last slash.
    const Case cases[] = {
        {u"korva"_s, {}, {}, u"korva"_s},
        {u"srv/korva"_s, u"srv"_s, {}, u"korva"_s},
        {u"srv:5433/korva"_s, u"srv"_s, u"5433"_s, u"korva"_s},
        {u"/tmp/k.x/socket/korva"_s, u"/tmp/k.x/socket"_s, {}, u"korva"_s},
        {u"  10.0.0.5:6432/korva_bench \n"_s, u"10.0.0.5"_s, u"6432"_s, u"korva_bench"_s},
        {u"srv:abc/korva"_s, u"srv:abc"_s, {}, u"korva"_s},
    };
    for (const Case &c : cases) {
        const ServerName s = parseServerName(c.in);
        EXPECT_EQ(s.host, c.host) << c.in.toStdString();
        EXPECT_EQ(s.port, c.port) << c.in.toStdString();
        EXPECT_EQ(s.dbname, c.dbname) << c.in.toStdString();
    }
}

// --- result model -----------------------------------------------------------------------------

TEST_F(QueryTest, ResultModelKeepsTheRowsForGrids)
{
    // Row 1 has a null numeric and row 2 a null timestamp.
    Query q(db, u"SELECT * FROM (VALUES (1, 'Caixa', DATE '2026-01-31', TIMESTAMP '2026-01-31 14:05:09', "
                u"NULL::numeric), (2, 'Palete', DATE '2026-02-01', NULL, 12.5)) AS t(id, nome, dia, hora, peso) "
                u"ORDER BY id"_s);
    q.open();
    ResultModel model;
    model.load(q);
    EXPECT_FALSE(q.isOpen());   // the model took the rows over

    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"nome"_s);
    // setHeader changes only the displayed caption; lookup by column name still uses the original
    // name.
    model.setHeader(u"NOME"_s, u"Produto"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Produto"_s);
    EXPECT_EQ(model.columnIndex(u"Nome"_s), 1) << "a caption must not rename the column";

    // The display role formats dates as day/month/year, while EditRole returns the QDate itself.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), u"31/01/2026"_s);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole), QVariant(QDate(2026, 1, 31)));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), u"31/01/2026 14:05:09"_s);
    EXPECT_TRUE(model.data(model.index(0, 4)).isNull());
    EXPECT_EQ(model.value(1, u"PESO"_s).toDouble(), 12.5);
    EXPECT_EQ(model.value(1, u"Nome"_s).toString(), u"Palete"_s);
}

} // namespace
