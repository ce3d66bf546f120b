/*
 * Tests parseNamedParameters, which turns ":name" markers in SQL text into numbered "$k"
 * placeholders and returns the rewritten text together with the upper-cased names in order of
 * first appearance. A table of cases fixes the expected text and names for quoting, comments,
 * dollar quotes, casts and positional markers. One test checks numbering past nine. A randomized
 * test builds text from colliding pieces and checks invariants by mapping each placeholder back to
 * its name with restoreNames.
 */
#include "QtPrinters.h"
#include "db/NamedParameters.h"

#include <gtest/gtest.h>

#include <random>

using korva::db::parseNamedParameters;
using namespace Qt::StringLiterals;

namespace {

// One table row holds the input SQL, the expected rewritten text and the expected names; label is
// what gtest prints for the case.
struct ParseCase {
    const char *label;
    QString sql;
    QString text;
    QStringList names;
};

// Lets gtest name a failing parameter by its label instead of dumping the struct's bytes.
std::ostream &operator<<(std::ostream &os, const ParseCase &c) { return os << c.label; }

// Names are upper-cased and listed once per distinct name, so ":empresa", ":EMPRESA" and
// ":Empresa" all share $1. Text inside quotes, comments and dollar quotes stays as it is, and "::"
// is read as a cast, not as a parameter.
const ParseCase kCases[] = {
    {"plain names", u"SELECT * FROM T WHERE A = :A AND B = :b"_s,
     u"SELECT * FROM T WHERE A = $1 AND B = $2"_s, {u"A"_s, u"B"_s}},
    {"repeated name in any case maps to one placeholder",
     u"WHERE EMPRESA = :empresa OR X = :EMPRESA AND Y = :Empresa AND Z = :Z"_s,
     u"WHERE EMPRESA = $1 OR X = $1 AND Y = $1 AND Z = $2"_s, {u"EMPRESA"_s, u"Z"_s}},
    {"digits, underscores, accents", u"VALUES (:COD_PRODUTO2, :_X, :a1_b, :preço)"_s,
     u"VALUES ($1, $2, $3, $4)"_s, {u"COD_PRODUTO2"_s, u"_X"_s, u"A1_B"_s, u"PREÇO"_s}},
    {"positional", u"VALUES (:1, :2, :1)"_s, u"VALUES ($1, $2, $1)"_s, {u"1"_s, u"2"_s}},
    {"quoted string with doubled quote and :X", u"SELECT 'it''s :X' || ':Y''' || :Z"_s,
     u"SELECT 'it''s :X' || ':Y''' || $1"_s, {u"Z"_s}},
    {"backslash is plain in a standard string", uR"(SELECT 'C:\dir\' || :ARQ)"_s,
     uR"(SELECT 'C:\dir\' || $1)"_s, {u"ARQ"_s}},
    {"E-string escapes its quote", uR"(SELECT E'it\'s :X', e'\\', :Y)"_s,
     uR"(SELECT E'it\'s :X', e'\\', $1)"_s, {u"Y"_s}},
    {"quoted identifiers", uR"(SELECT "Hora:Min", "a""b:X" FROM T WHERE C = :C)"_s,
     uR"(SELECT "Hora:Min", "a""b:X" FROM T WHERE C = $1)"_s, {u"C"_s}},
    {"line comment", u"SELECT 1 -- filtra por :EMPRESA\nWHERE A = :A -- e :B"_s,
     u"SELECT 1 -- filtra por :EMPRESA\nWHERE A = $1 -- e :B"_s, {u"A"_s}},
    {"line comment ended by a carriage return", u"SELECT 1 -- :X\rWHERE A = :A"_s,
     u"SELECT 1 -- :X\rWHERE A = $1"_s, {u"A"_s}},
    {"nested block comment", u"SELECT /* a /* b :X */ still :Y */ :Z /**/ :W"_s,
     u"SELECT /* a /* b :X */ still :Y */ $1 /**/ $2"_s, {u"Z"_s, u"W"_s}},
    {"program tag kept", u"/*PRG #7843*/ SELECT * FROM T WHERE ID = :ID"_s,
     u"/*PRG #7843*/ SELECT * FROM T WHERE ID = $1"_s, {u"ID"_s}},
    {"dollar quotes", u"DO $$ BEGIN x := :X; END $$; SELECT $body$ :X $$ :Y $body$, :Z"_s,
     u"DO $$ BEGIN x := :X; END $$; SELECT $body$ :X $$ :Y $body$, $1"_s, {u"Z"_s}},
    {"dollar inside an identifier opens nothing", u"SELECT NUM$ULT$, :C FROM T"_s,
     u"SELECT NUM$ULT$, $1 FROM T"_s, {u"C"_s}},
    {"casts", u"SELECT :A::numeric, 'x'::text, X::int, ':A'::text = :A"_s,
     u"SELECT $1::numeric, 'x'::text, X::int, ':A'::text = $1"_s, {u"A"_s}},
    {"assignments", u"BEGIN V := :A; W:=:B; END"_s, u"BEGIN V := $1; W:=$2; END"_s, {u"A"_s, u"B"_s}},
    {"lone colons", u"SELECT 1 : A, :"_s, u"SELECT 1 : A, :"_s, {}},
    {"unterminated string swallows the rest", u"SELECT :A, 'abc :X"_s, u"SELECT $1, 'abc :X"_s, {u"A"_s}},
    {"unterminated comment swallows the rest", u"SELECT :A /* :X"_s, u"SELECT $1 /* :X"_s, {u"A"_s}},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, RewritesNamesOutsideQuotesAndComments)
{
    const ParseCase &c = GetParam();
    const auto parsed = parseNamedParameters(c.sql);
    EXPECT_EQ(parsed.text, c.text);
    EXPECT_EQ(parsed.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(NamedParameters, ParseTable, ::testing::ValuesIn(kCases));

TEST(NamedParameters, NumbersPastNine)
{
    QString sql = u"SELECT "_s;
    // Builds ":P1, ... :P12, :p1"; the checks below expect two-digit placeholders $10 to $12, and
    // a trailing lower-case :p1 that reuses $1 instead of adding a thirteenth name.
    for (int i = 1; i <= 12; ++i)
        sql += u":P%1, "_s.arg(i);
    sql += u":p1"_s;
    const auto parsed = parseNamedParameters(sql);
    ASSERT_EQ(parsed.names.size(), 12);
    EXPECT_EQ(parsed.names.last(), u"P12"_s);
    EXPECT_TRUE(parsed.text.endsWith(u"$10, $11, $12, $1"_s)) << parsed.text.toStdString();
}

// Replaces each "$k" of a parser output by ":NAME"; the input carries no digits, so every
// "$digit" there is a placeholder. Returns false on a placeholder without a name.
bool restoreNames(const QString &text, const QStringList &names, QString &out, int &occurrences,
                  QList<bool> &used)
{
    out.clear();
    occurrences = 0;
    used = QList<bool>(names.size(), false);
    for (qsizetype i = 0; i < text.size();) {
        // A '$' followed by a digit starts a placeholder; the digits are read greedily, so "$12"
        // gives 12 rather than 1 followed by '2'.
        if (text[i] == u'$' && i + 1 < text.size() && text[i + 1].isDigit()) {
            qsizetype j = i + 1;
            while (j < text.size() && text[j].isDigit())
                ++j;
            const int k = text.mid(i + 1, j - i - 1).toInt();
            // A number of 0 or one past the names list is a placeholder with no name; it is
            // reported as false instead of indexing out of range.
            if (k < 1 || k > names.size())
                return false;
            out += u':' + names[k - 1];
            // used records which names received at least one placeholder, so the caller can detect
            // a listed name that never appears in the text.
            used[k - 1] = true;
            ++occurrences;
            i = j;
        } else {
            out += text[i++];
        }
    }
    return true;
}

TEST(NamedParameters, RandomTextKeepsItsInvariants)
{
    // SQL-ish pieces chosen to collide: quotes, colons, dollars, comment marks, escapes.
    const QStringList pieces = {
        u"'"_s, u"''"_s, u"\""_s, u":"_s, u"::"_s, u":="_s, u"$"_s, u"$$"_s, u"$q$"_s,
        u"-"_s, u"--"_s, u"/"_s, u"/*"_s, u"*/"_s, u"*"_s, u"\n"_s, u"\r"_s, u" "_s,
        u"E'"_s, u"e"_s, u"\\"_s, u"a"_s, u"B"_s, u"_"_s, u"x_y"_s, u"é"_s, u":a"_s,
        u":Emp"_s, u"SELECT "_s, u","_s, u"("_s};
    // The fixed seed makes the 300000 generated statements the same on every run, so any failure
    // reproduces.
    std::mt19937 rng(7843);
    // Statements are 0 to 24 pieces long; a length of 0 exercises the empty input.
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1), length(0, 24);

    for (int round = 0; round < 300000; ++round) {
        QString sql;
        for (int n = length(rng); n > 0; --n)
            sql += pieces[pick(rng)];
        const auto parsed = parseNamedParameters(sql);
        SCOPED_TRACE(sql.toStdString());

        // With no colon in the input there is nothing to rewrite, so the text must be unchanged
        // and there must be no names.
        if (!sql.contains(u':')) {
            ASSERT_EQ(parsed.text, sql);
            ASSERT_TRUE(parsed.names.isEmpty());
        }
        for (qsizetype i = 0; i < parsed.names.size(); ++i) {
            ASSERT_FALSE(parsed.names[i].isEmpty());
            ASSERT_EQ(parsed.names[i], parsed.names[i].toUpper());
            // If indexOf finds an earlier index, the same name is listed twice.
            ASSERT_EQ(parsed.names.indexOf(parsed.names[i]), i) << "name listed twice";
        }
        // Every placeholder stands for one ":name" of the input, and nothing else changed.
        QString restored;
        int occurrences = 0;
        QList<bool> used;
        ASSERT_TRUE(restoreNames(parsed.text, parsed.names, restored, occurrences, used))
            << parsed.text.toStdString();
        // The comparison ignores case because names come back upper-cased; restoring ":A" for an
        // input ":a" must still match.
        ASSERT_EQ(restored.compare(sql, Qt::CaseInsensitive), 0) << parsed.text.toStdString();
        ASSERT_FALSE(used.contains(false)) << "a name without a placeholder";
        // widest is the digit count of the largest placeholder number. Each ":name" has at least
        // one character after the colon, so each replacement grows the text by at most widest-1.
        // For example, 12 names give widest 2, and ":a" becomes "$12", which is one character
        // longer.
        const qsizetype widest = QString::number(parsed.names.size()).size();
        ASSERT_LE(parsed.text.size(), sql.size() + occurrences * (widest - 1));

        // Output without colons holds only "$k" placeholders and untouched text, so parsing it
        // again must change nothing and find no names.
        if (!parsed.text.contains(u':')) {
            const auto again = parseNamedParameters(parsed.text);
            ASSERT_EQ(again.text, parsed.text);
            ASSERT_TRUE(again.names.isEmpty());
        }
    }
}

} // namespace
