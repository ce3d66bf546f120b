// The lookup dialogs, real and offscreen, over a real table, worked by the scripted operator.
#include "FormsTestSupport.h"
#include "support/ScriptedOperator.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "forms/TF_PesquisaMultiplaSelecao.h"
#include "forms/TNumEdit.h"

#include <QLineEdit>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace korva;
using test::PesquisaDriver;
using test::ScriptedOperator;

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One row per kind of text an operator may type, numbers and dates of both orders of size.
const char *const kTabela = R"SQL(
DROP TABLE IF EXISTS PESQ_ITEM; DROP TABLE IF EXISTS PESQ_CANARIO;
CREATE TABLE PESQ_CANARIO (ID integer);
INSERT INTO PESQ_CANARIO VALUES (1);
CREATE TABLE PESQ_ITEM (CODIGO numeric(10), DESCRICAO varchar(200), PESO numeric(12,3), DATA_PRODUCAO date, CRIADO timestamp);
INSERT INTO PESQ_ITEM VALUES
 (9, 'Picanha bovina', 9.5, '2026-12-01', '2026-12-01 08:00'),
 (10, 'PICANHA suína', 10.25, '2026-12-15', '2026-12-15 23:59:59'),
 (100, 'Alcatra', 100, '2025-01-31', '2025-01-31 10:00'),
 (205, 'Contra-filé 50% gordura', 12.5, '2026-11-30', NULL),
 (3001, 'O''Brien_especial', 1, '2026-02-10', NULL),
 (3002, 'barra\invertida', 2, '2026-02-11', NULL),
 (3003, 'nota /* Clausula WHERE */ texto', 3, '2026-02-12', NULL),
 (3004, 'param :WordSearch e $1', 4, '2026-02-13', NULL),
 (3005, 'x''; DROP TABLE PESQ_CANARIO; --', 5, '2026-02-14', NULL),
 (3006, 'sempre 0 OR 1=1', 6, '2026-02-15', NULL),
 (3007, 'fim 1) UNION SELECT ID FROM PESQ_CANARIO', 7, '2026-02-16', NULL),
 (3008, 'com' || chr(9) || 'tab e ' || chr(1) || 'soh', 8, '2026-02-17', NULL),
 (3009, 'Açúcar ótimo', 9, '2026-02-18', NULL);
)SQL";

// The statement behind dialog 2 and the multiple-selection dialog. Its aliases are the column
// titles that the tests pass to coluna, valores and clicaTitulo, accents included. Field numbers
// given to Open count from 1 in this list: 1 is Código, 2 Descrição, 3 Peso. So Open(kSql2, 2, …)
// returns the chosen row's description.
const QString kSql2 = QStringLiteral(
    "SELECT CODIGO AS \"Código\", DESCRICAO AS \"Descrição\", PESO AS \"Peso\", DATA_PRODUCAO AS \"Produção\", "
    "CRIADO AS \"Criado\" FROM PESQ_ITEM");

// All tests share one admin handle and one db::Connection for the whole suite, and also the global
// lookup dialogs created once in SetUpTestSuite. Any state a dialog keeps after Open is therefore
// seen by the next test.
class PesquisaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The table must exist before the dialogs are created. The dialogs reach the connection
        // only through the function given to DefineConexaoPesquisas, which reads s_db each time it
        // is called.
        s_host = new test::PgHandle(test::TestDatabase::instance().connectAdmin());
        test::executa(*s_host, QString::fromUtf8(kTabela));
        s_db = new db::Connection;
        s_db->attach(*s_host);
        forms::DefineConexaoPesquisas([]() -> db::Connection & { return *s_db; });
        forms::CriaPesquisasGlobais();
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in reverse. The dialogs are freed and the connection provider is cleared
        // before s_db is deleted, so the provider never hands out a deleted connection.
        forms::LiberaPesquisasGlobais();
        forms::DefineConexaoPesquisas({});
        delete s_db;
        delete s_host;
    }
    // Brazilian Portuguese makes the dialogs read "10,25" as ten and a quarter, "3.001" as three
    // thousand and one, and dates as dd/mm/yyyy. TearDown puts the C locale back for whatever runs
    // next in the process.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        // The canary table keeps its single row only if no hostile text was run as SQL. Any error
        // that reached the recording handler fails the test even when every expectation passed.
        EXPECT_EQ(test::executa(*s_host, QStringLiteral("SELECT count(*) FROM PESQ_CANARIO")).toInt(), 1);
        for (const QString &erro : erros.messages)
            ADD_FAILURE() << "error: " << erro.toStdString();
    }

    // The grid order depends on the dialog's current sort, so the codes are sorted before
    // comparing. The sort is numeric: as strings, "10", "100" and "205" would come before "9".
    static QStringList codigos(const PesquisaDriver &d)
    {
        QStringList l = d.valores(QStringLiteral("Código"));
        std::sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
        return l;
    }

    // The suite's handle and connection, alive from SetUpTestSuite to TearDownTestSuite.
    static inline test::PgHandle *s_host = nullptr;
    static inline db::Connection *s_db = nullptr;
    // The scripted operator drives each lookup through the handler set with onPesquisa and records
    // the messages it is shown. erros collects error reports, and TearDown fails on any of them.
    ScriptedOperator op;
    test::RecordingErrorHandler erros;
};

// ---- Searches by operator and case ----------------------------------------------------------

struct Busca {
    // One search: a column title of kSql2, an operator and a case mode as the dialog lists them
    // ("Maiusculas", "Minusculas", "Identico"), and the text pasted into the search box.
    const char *nome;
    const char *coluna;
    const char *operador;
    const char *modo;
    QString texto;
    QStringList codigos;   // the rows found; empty with `erro` set: refused
    bool erro = false;
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const Busca &b, std::ostream *os) { *os << b.nome; }

class BuscaDialogo2 : public PesquisaTest, public ::testing::WithParamInterface<Busca> {};

// Each case sets column, operator and case mode, pastes the text, searches, reads the codes and
// leaves with Esc. The cancelled Open therefore returns an invalid QVariant.
TEST_P(BuscaDialogo2, FindsWhatTheOperatorMeans)
{
    const Busca &b = GetParam();
    QStringList achados;
    op.onPesquisa([&](PesquisaDriver &d) {
        d.coluna(QString::fromUtf8(b.coluna));
        d.operador(QString::fromUtf8(b.operador));
        d.caixa(QString::fromLatin1(b.modo));
        d.cola(b.texto);
        d.pesquisa();
        achados = codigos(d);
        d.esc();
    });
    // Arguments: result field 1, word search, operator 1, initial column 1.
    EXPECT_FALSE(forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgWordSearch, 1, 1).isValid());
    const auto mensagens = op.callsOf(ScriptedOperator::Kind::Message);
    if (b.erro) {
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_TRUE(mensagens[0].text.startsWith(QStringLiteral("Valor inválido"))) << mensagens[0].text.toStdString();
        // 13 is every row of PESQ_ITEM, the grid as first loaded.
        EXPECT_EQ(achados.size(), 13) << "a refused search leaves the rows as they were";
    } else {
        EXPECT_TRUE(mensagens.empty());
        EXPECT_EQ(achados, b.codigos);
    }
}

// Every code in numeric order, as codigos returns them. NotEqualNumber drops the first one, "9",
// with mid(1).
const QStringList kTodos = {"9", "10", "100", "205", "3001", "3002", "3003", "3004", "3005", "3006", "3007", "3008", "3009"};

// Worked cases. ">=" with "10,25" keeps Peso 10.25, 100 and 12.5, giving codes 10, 100 and 205.
// "<" with "01/02/2026" keeps only 2025-01-31, which string order on dd/mm/yyyy would get wrong.
// "=" with "15/12/2026" matches the timestamp 23:59:59 of that day. "31/02/2026" and "dez" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Pesquisa, BuscaDialogo2,
    ::testing::Values(
        Busca{"ContendoUpperFindsBothCases", "Descrição", "Contendo", "Maiusculas", "picanha", {"9", "10"}},
        Busca{"ContendoLowerFindsBothCases", "Descrição", "Contendo", "Minusculas", "PICANHA", {"9", "10"}},
        Busca{"IdenticoKeepsTheCase", "Descrição", "Contendo", "Identico", "PICANHA", {"10"}},
        Busca{"IniciadoText", "Descrição", "Iniciado", "Maiusculas", "alc", {"100"}},
        Busca{"FinalizadoText", "Descrição", "Finalizado", "Maiusculas", "BOVINA", {"9"}},
        Busca{"NonAsciiUpperCase", "Descrição", "Contendo", "Maiusculas", "açúcar", {"3009"}},
        Busca{"EmptyContendoListsAll", "Descrição", "Contendo", "Maiusculas", "", kTodos},
        Busca{"IniciadoOnNumberIsItsDigits", "Código", "Iniciado", "Maiusculas", "10", {"10", "100"}},
        Busca{"ContendoOnDecimalNumber", "Peso", "Contendo", "Maiusculas", "9.5", {"9"}},
        Busca{"LessThanComparesNumbers", "Código", "<", "Maiusculas", "100", {"9", "10"}},
        Busca{"GreaterOrEqualWithDecimalComma", "Peso", ">=", "Maiusculas", "10,25", {"10", "100", "205"}},
        Busca{"EqualsNumberTypedWithGrouping", "Código", "=", "Maiusculas", "3.001", {"3001"}},
        Busca{"NotEqualNumber", "Código", "<>", "Maiusculas", "9", kTodos.mid(1)},
        Busca{"ContendoOnDateIsDdMmYyyy", "Produção", "Contendo", "Maiusculas", "/12/2026", {"9", "10"}},
        Busca{"FinalizadoOnDateYear", "Produção", "Finalizado", "Maiusculas", "2025", {"100"}},
        Busca{"EqualsDate", "Produção", "=", "Maiusculas", "01/12/2026", {"9"}},
        Busca{"LessThanDateIsChronological", "Produção", "<", "Maiusculas", "01/02/2026", {"100"}},
        Busca{"DayAgainstTimestampComparesTheDay", "Criado", "=", "Maiusculas", "15/12/2026", {"10"}},
        Busca{"ContendoOnTimestampText", "Criado", "Contendo", "Maiusculas", "23:59", {"10"}},
        Busca{"ImpossibleDateRefused", "Produção", "=", "Maiusculas", "31/02/2026", {}, true},
        Busca{"WordsForANumberRefused", "Código", ">", "Maiusculas", "dez", {}, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// ---- Hostile input: found literally or refused, nothing else run -----------------------------

struct Hostil {
    // Hostile text pasted as is, and the codes of the rows whose description holds it.
    const char *nome;
    QString texto;
    QStringList codigos;
};

void PrintTo(const Hostil &h, std::ostream *os) { *os << h.nome; }

class EntradaHostil : public PesquisaTest, public ::testing::WithParamInterface<Hostil> {};

// Dialog 2 (the dialog's condition on a column) and dialog 1 (the caller's statement with
// :WordSearch) find the rows holding the typed text as it is.
TEST_P(EntradaHostil, FindsTheTextLiterally)
{
    // The same text goes through both dialogs in one test. Dialog 2 uses "Identico" so the pasted
    // case is kept.
    const Hostil &h = GetParam();
    QStringList achados2, achados1;
    op.onPesquisa([&](PesquisaDriver &d) {
        d.coluna(QStringLiteral("Descrição"));
        d.operador(QStringLiteral("Contendo"));
        d.caixa(QStringLiteral("Identico"));
        d.cola(h.texto);
        d.pesquisa();
        achados2 = codigos(d);
        d.esc();
    });
    forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgWordSearch, 1, 1);
    EXPECT_EQ(achados2, h.codigos) << "dialog 2";

    op.onPesquisa([&](PesquisaDriver &d) {
        d.cola(h.texto);
        d.pesquisa();
        achados1 = codigos(d);
        d.esc();
    });
    forms::TF_PesquisaGlobal &p1 = *forms::F_PesquisaGlobal();
    // Dialog 1 is global, so every field it reads is set again here rather than taken from an
    // earlier test.
    p1.Query = QStringLiteral("SELECT CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" FROM PESQ_ITEM "
                              "WHERE UPPER(DESCRICAO) LIKE :WordSearch");
    p1.Parametros = {};
    p1.ResultField = 1;
    p1.WordSearch = true;
    p1.Open();
    EXPECT_EQ(achados1, h.codigos) << "dialog 1";
    // None of these texts is refused: each either matches literally or finds nothing.
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty());
}

// "%" finds only 205, so it is matched as a character and not as a LIKE wildcard. "_" finds 3001
// through "O'Brien_especial", and 3005 and 3007 through the "PESQ_CANARIO" in their text. Ten
// thousand x's find no row.
INSTANTIATE_TEST_SUITE_P(
    Pesquisa, EntradaHostil,
    ::testing::Values(
        Hostil{"Quote", QStringLiteral("O'Brien"), {"3001"}},
        Hostil{"DropTable", QStringLiteral("'; DROP TABLE PESQ_CANARIO; --"), {"3005"}},
        Hostil{"OrTrue", QStringLiteral("0 OR 1=1"), {"3006"}},
        Hostil{"Union", QStringLiteral("1) UNION SELECT ID FROM PESQ_CANARIO"), {"3007"}},
        Hostil{"WhereMarker", QStringLiteral("/* Clausula WHERE */"), {"3003"}},
        Hostil{"Percent", QStringLiteral("%"), {"205"}},
        Hostil{"Underscore", QStringLiteral("_"), {"3001", "3005", "3007"}},   // PESQ_CANARIO too
        Hostil{"Backslash", QStringLiteral("\\"), {"3002"}},
        Hostil{"NamedParameter", QStringLiteral(":WordSearch"), {"3004"}},
        Hostil{"DollarParameter", QStringLiteral("$1"), {"3004"}},
        Hostil{"TenThousandCharacters", QString(10000, u'x'), {}},
        Hostil{"ControlCharacters", QStringLiteral("com\ttab e \x01soh"), {"3008"}},
        Hostil{"NonAscii", QStringLiteral("Açúcar ótimo"), {"3009"}}),
    [](const auto &info) { return std::string(info.param.nome); });

// A comparison on a number column reads the text as a number: SQL typed there is refused.
TEST_F(PesquisaTest, SqlTypedForANumberIsRefused)
{
    // Each text gets a fresh ScriptedOperator so that callsOf sees only that text's message. The
    // message must name the column and repeat the text as typed, and the grid keeps all 13 rows.
    for (const QString &texto : {QStringLiteral("0 OR 1=1"), QStringLiteral("1) UNION SELECT 1 --"), QStringLiteral("$1")}) {
        ScriptedOperator local;
        int linhas = -1;
        local.onPesquisa([&](PesquisaDriver &d) {
            d.coluna(QStringLiteral("Código"));
            d.operador(QStringLiteral("="));
            d.cola(texto);
            d.pesquisa();
            linhas = d.linhas();
            d.esc();
        });
        forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgWordSearch, 1, 1);
        const auto m = local.callsOf(ScriptedOperator::Kind::Message);
        ASSERT_EQ(m.size(), 1u) << texto.toStdString();
        EXPECT_EQ(m[0].text, QStringLiteral("Valor inválido para pesquisar a coluna Código: %1").arg(texto));
        EXPECT_EQ(linhas, 13);
    }
}

// ---- Choosing, defaults, nothing left from the last lookup -----------------------------------

TEST_F(PesquisaTest, Dialog2ReturnsTheChosenColumnAndStartsCleanEachTime)
{
    // Defaults come from Open's arguments: operator 1 and field 2. Searching Código = 100 leaves
    // one row. A title click before Enter must not change which row is returned.
    op.onPesquisa([](PesquisaDriver &d) {
        EXPECT_EQ(d.janela().windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(d.operadorAtual(), QStringLiteral("Contendo"));   // operator 1 of dialog 2
        EXPECT_EQ(d.colunaAtual(), QStringLiteral("Descrição"));    // field 2
        d.operador(QStringLiteral("="));
        d.coluna(QStringLiteral("Código"));
        d.caixa(QStringLiteral("Identico"));
        d.digita(QStringLiteral("100"));
        d.pesquisa();
        ASSERT_EQ(d.linhas(), 1);
        d.clicaTitulo(QStringLiteral("Descrição"));
        d.enterNaGrade();
    });
    // Result field 2 (Descrição), operator 1, initial column 2. The Alcatra row is the one with
    // Código 100.
    EXPECT_EQ(forms::F_PesquisaGlobal2()->Open(kSql2, 2, forms::pgWordSearch, 1, 2), QVariant(QStringLiteral("Alcatra")));

    // Another statement: no text, the caller's defaults, every row, no condition or order left.
    op.onPesquisa([](PesquisaDriver &d) {
        // Operator 7 and column 3 show as ">" and "Peso". No search text, no condition and no
        // order survive from the previous Open.
        EXPECT_EQ(d.textoPesquisa(), QString());
        EXPECT_EQ(d.operadorAtual(), QStringLiteral(">"));
        EXPECT_EQ(d.colunaAtual(), QStringLiteral("Peso"));
        EXPECT_TRUE(d.janela().findChild<QWidget *>(QStringLiteral("RadioMaiuscula"))->property("checked").toBool());
        EXPECT_EQ(d.linhas(), 13);
        d.escolhe(0);
        d.ok();
    });
    const QVariant primeiro = forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgWordSearch, 7, 3);
    EXPECT_EQ(primeiro.toDouble(), 9);
    // The title click made in the previous Open left no ORDER BY in this one's statement.
    EXPECT_FALSE(forms::F_PesquisaGlobal2()->sqlAtual().contains(QStringLiteral("\nORDER BY")));

    // pgSingle: no search panel.
    op.onPesquisa([](PesquisaDriver &d) {
        EXPECT_FALSE(d.janela().findChild<QWidget *>(QStringLiteral("Panel_Pesquisa"))->isVisible());
        d.esc();
    });
    // pgSingle hides the search panel. Esc returns a null QVariant.
    EXPECT_TRUE(forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgSingle, 1, 1).isNull());
}

TEST_F(PesquisaTest, CallersParametersAreBound)
{
    // :PADRAO is bound to "%'%", so only descriptions holding a quote match: 3001 (O'Brien) and
    // 3005 (x'). escolhe(1), the grid's second row, gives 3005.
    op.onPesquisa([](PesquisaDriver &d) {
        EXPECT_EQ(codigos(d), (QStringList{"3001", "3005"}));
        d.escolhe(1);
        d.ok();
    });
    const QVariant v = forms::F_PesquisaGlobal2()->Open(kSql2 + QStringLiteral(" WHERE DESCRICAO LIKE :PADRAO"), 1,
                                                       forms::pgWordSearch, 1, 2,
                                                       {{QStringLiteral("PADRAO"), QStringLiteral("%'%")}});
    EXPECT_EQ(v.toDouble(), 3005);
}

TEST_F(PesquisaTest, Dialog5PicksASingleMatchKeepsAnEmptyGridOpenAndHidesRowid)
{
    // ROWID comes first in the statement, so result field 2 is Código. The dialog hides the ROWID
    // column from both the grid and the list of searchable columns.
    const QString sql = QStringLiteral("SELECT ctid::text AS \"ROWID\", CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" FROM PESQ_ITEM");
    bool abertaSemLinhas = false;
    op.onPesquisa([&](PesquisaDriver &d) {
        EXPECT_EQ(d.titulosVisiveis(), (QStringList{"Código", "Descrição"}));
        EXPECT_FALSE(d.colunasPesquisaveis().contains(QStringLiteral("ROWID")));
        EXPECT_EQ(d.operadorAtual(), QStringLiteral("Iniciado"));   // operator 1 of dialog 5
        // The initial order is the caller's column's (the database's collation: byte order).
        EXPECT_EQ(d.texto(0, QStringLiteral("Descrição")), QStringLiteral("Alcatra"));
        EXPECT_FALSE(d.janela().findChild<QWidget *>(QStringLiteral("B_Localiza"))->isEnabled());
        // "zzz" matches nothing and the dialog stays open on an empty grid. "alca" leaves one row,
        // which is chosen and closes the dialog.
        d.digita(QStringLiteral("zzz"));
        d.pesquisa();
        abertaSemLinhas = d.aberta() && d.linhas() == 0;
        d.digita(QStringLiteral("alca"));
        d.pesquisa();   // one row: chosen at once
        EXPECT_FALSE(d.aberta());
        EXPECT_TRUE(d.titulosVisiveis().indexOf(QStringLiteral("ROWID")) < 0);
    });
    // Arguments: result field 2 (Código, counting ROWID), initial order by Descrição, word search,
    // operator 1, initial column 3.
    EXPECT_EQ(forms::F_PesquisaGlobal5()->Open(sql, 2, QStringLiteral("Descrição"), forms::pgWordSearch, 1, 3).toDouble(), 100);
    EXPECT_TRUE(abertaSemLinhas);
}

// ---- Title sorts -----------------------------------------------------------------------------

TEST_F(PesquisaTest, Dialog2TitleSortKeepsAscendingOneWrappingAndTheSearch)
{
    // Searching "a" on Descrição and then clicking Peso twice: both clicks must give ascending
    // weights with the row count unchanged. The statement must hold one wrapper and one ORDER BY,
    // not one per click.
    op.onPesquisa([](PesquisaDriver &d) {
        d.coluna(QStringLiteral("Descrição"));
        d.digita(QStringLiteral("a"));
        d.pesquisa();
        const int achados = d.linhas();
        for (int vez = 0; vez < 2; ++vez) {
            d.clicaTitulo(QStringLiteral("Peso"));
            QStringList pesos = d.valores(QStringLiteral("Peso"));
            QStringList ordenados = pesos;
            std::sort(ordenados.begin(), ordenados.end(),
                      [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
            EXPECT_EQ(pesos, ordenados) << "click " << vez;
            EXPECT_EQ(d.linhas(), achados);
        }
        const QString sql = forms::F_PesquisaGlobal2()->sqlAtual();
        EXPECT_EQ(sql.count(QStringLiteral("SELECT * FROM (")), 1);
        EXPECT_EQ(sql.count(QStringLiteral("\nORDER BY")), 1);
        d.esc();
    });
    forms::F_PesquisaGlobal2()->Open(kSql2, 1, forms::pgWordSearch, 1, 1);
}

TEST_F(PesquisaTest, Dialog1TitleSortTogglesAndAFailedSortRestoresTheStatement)
{
    // Dialog 1 toggles on each click of the same title: 9 first, then 3009, then 9. The
    // sub-select's PESO < 50 removes Alcatra (100), leaving 12 rows. In ascending order escolhe(2)
    // is the third row, code 205.
    forms::TF_PesquisaGlobal &p1 = *forms::F_PesquisaGlobal();
    p1.Query = QStringLiteral("SELECT CODIGO AS \"Código\", DESCRICAO AS \"Descrição\" FROM PESQ_ITEM "
                              "WHERE UPPER(DESCRICAO) LIKE :WordSearch AND CODIGO IN (SELECT CODIGO FROM PESQ_ITEM WHERE PESO < 50)");
    p1.Parametros = {};
    p1.ResultField = 2;
    p1.WordSearch = true;
    op.onPesquisa([](PesquisaDriver &d) {
        d.clicaTitulo(QStringLiteral("Código"));
        EXPECT_EQ(d.texto(0, QStringLiteral("Código")), QStringLiteral("9"));
        d.clicaTitulo(QStringLiteral("Código"));
        EXPECT_EQ(d.texto(0, QStringLiteral("Código")), QStringLiteral("3009"));
        d.clicaTitulo(QStringLiteral("Código"));
        EXPECT_EQ(d.texto(0, QStringLiteral("Código")), QStringLiteral("9"));
        EXPECT_EQ(forms::F_PesquisaGlobal()->sqlAtual().count(QStringLiteral("SELECT * FROM (")), 1);
        EXPECT_EQ(d.linhas(), 12);   // the sub-select's where kept
        d.escolhe(2);
        d.ok();
    });
    EXPECT_EQ(p1.Open(), QVariant(QStringLiteral("Contra-filé 50% gordura")));
    EXPECT_EQ(p1.GetResults(1).toDouble(), 205);

    // Two columns of one name: ordering by it fails; the message, and the rows as they were.
    p1.Query = QStringLiteral("SELECT CODIGO AS \"X\", PESO AS \"X\" FROM PESQ_ITEM WHERE DESCRICAO LIKE :WordSearch");
    QString antes, depois;
    op.onPesquisa([&](PesquisaDriver &d) {
        antes = forms::F_PesquisaGlobal()->sqlAtual();
        d.clicaTitulo(QStringLiteral("X"));
        depois = forms::F_PesquisaGlobal()->sqlAtual();
        EXPECT_EQ(d.linhas(), 13);
        d.esc();
    });
    EXPECT_TRUE(p1.Open().isNull());
    EXPECT_EQ(depois, antes);
    const auto m = op.callsOf(ScriptedOperator::Kind::Message);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, QStringLiteral("Erro no filtro!"));
    // A cancel leaves Results as the last OK left them.
    EXPECT_EQ(p1.GetResults(1).toDouble(), 205);
    EXPECT_EQ(p1.GetResults(2), QVariant(QStringLiteral("Contra-filé 50% gordura")));
}

TEST_F(PesquisaTest, Dialog1SearchModesAndAFailedSortInsideATransaction)
{
    // Everything runs inside one open transaction. "pic" as a prefix finds 9 and 10, and "ótimo"
    // as a suffix finds 3009. The failed sort is rolled back to a savepoint inside the dialog.
    // Without that, PostgreSQL would refuse the count below in the aborted transaction.
    forms::TF_PesquisaGlobal &p1 = *forms::F_PesquisaGlobal();
    p1.Query = QStringLiteral("SELECT CODIGO AS \"X\", PESO AS \"X\" FROM PESQ_ITEM WHERE UPPER(DESCRICAO) LIKE :WordSearch");
    p1.ResultField = 1;
    p1.WordSearch = true;
    db::Transaction t(*s_db);
    op.onPesquisa([](PesquisaDriver &d) {
        d.caixa(QStringLiteral("Iniciado"));
        d.digita(QStringLiteral("pic"));
        d.pesquisa();
        EXPECT_EQ(d.linhas(), 2);
        d.caixa(QStringLiteral("Finalizado"));
        d.digita(QStringLiteral("ótimo"));
        d.pesquisa();
        EXPECT_EQ(d.linhas(), 1);
        d.clicaTitulo(QStringLiteral("X"));   // fails under a savepoint
        d.enterNaGrade();
    });
    EXPECT_EQ(p1.Open().toDouble(), 3009);
    EXPECT_EQ(db::Query(*s_db, QStringLiteral("SELECT count(*) AS N FROM PESQ_ITEM")).open().number(QStringLiteral("N")), 13)
        << "the transaction stays usable";
}

// ---- Multiple selection ----------------------------------------------------------------------

class MultiplaTest : public PesquisaTest {
protected:
    // A new dialog per call. Arguments: result field 1 (Código), order by Código, operator 3,
    // initial column 2. nullopt means cancelled. A list, possibly empty, means OK.
    std::optional<QStringList> abre(const QString &onde)
    {
        forms::TF_PesquisaMultiplaSelecao dialogo;
        return dialogo.Open(kSql2 + onde, 1, QStringLiteral("Código"), 3, 2);
    }
};

// A lone row comes back on OK even with no tick. Several unticked rows come back as an empty list
// that still has a value. A tick followed by Esc gives nullopt.
TEST_F(MultiplaTest, LoneRowIsReturnedUntickedSeveralUntickedGiveAnEmptyListCancelNothing)
{
    op.onPesquisa([](PesquisaDriver &d) {
        EXPECT_EQ(d.operadorAtual(), QStringLiteral("Contendo"));   // operator 3 of the multiple dialog
        EXPECT_EQ(d.colunaAtual(), QStringLiteral("Descrição"));
        EXPECT_FALSE(d.colunasPesquisaveis().contains(QStringLiteral("SEL")));
        d.ok();
    });
    EXPECT_EQ(abre(QStringLiteral(" WHERE CODIGO = 100")), QStringList{QStringLiteral("100")});

    op.onPesquisa([](PesquisaDriver &d) { d.ok(); });
    const auto vazia = abre(QStringLiteral(" WHERE CODIGO < 200"));
    ASSERT_TRUE(vazia.has_value());
    EXPECT_TRUE(vazia->isEmpty());

    op.onPesquisa([](PesquisaDriver &d) {
        d.marca(0);
        d.esc();
    });
    EXPECT_FALSE(abre(QString()).has_value());
}

// The first dialog holds 9, 10, 100 and 205. Two Código clicks sort it descending, so ticking row
// 0 ticks 205 and inversion ticks 100, 10 and 9, returned in grid order. In the second dialog,
// "select all" and then marca(1) unticks 10, leaving 9, 100 and 205.
TEST_F(MultiplaTest, TicksFollowTheGridOrderAfterAHeaderSort)
{
    op.onPesquisa([](PesquisaDriver &d) {
        d.clicaTitulo(QStringLiteral("Código"));
        d.clicaTitulo(QStringLiteral("Código"));   // descending on the client
        EXPECT_EQ(d.texto(0, QStringLiteral("Código")), QStringLiteral("205"));
        d.marca(0);
        d.clicaBotao(QStringLiteral("b_InverterSelecao"));
        d.ok();
    });
    EXPECT_EQ(abre(QStringLiteral(" WHERE CODIGO < 1000")), (QStringList{"100", "10", "9"}));

    op.onPesquisa([](PesquisaDriver &d) {
        d.clicaBotao(QStringLiteral("b_SelecionarTodos"));
        d.marca(1);
        d.ok();
    });
    EXPECT_EQ(abre(QStringLiteral(" WHERE CODIGO < 1000")), (QStringList{"9", "100", "205"}));

    // A search that leaves one row chooses it.
    op.onPesquisa([](PesquisaDriver &d) {
        d.digita(QStringLiteral("alcatra"));
        d.pesquisa();
        EXPECT_FALSE(d.aberta());
    });
    EXPECT_EQ(abre(QString()), QStringList{QStringLiteral("100")});
}

// ---- The caller's side ------------------------------------------------------------------------

TEST(PoeResultado, PutsAValueAndRunsTheExitHandlerOnce)
{
    // A plain test, so it sets and restores the locale itself. An invalid value is not put and
    // does not run the exit handler. Each put value runs it once, hence 2 runs. No grouping
    // separator appears in "1234".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QLineEdit texto;
    forms::TNumEdit numero;
    numero.setObjectName(QStringLiteral("NumEdit3"));
    numero.setDecimals(0);
    int saidas = 0;
    const auto sai = [&] { ++saidas; };
    EXPECT_FALSE(forms::PoeResultado(QVariant(), &texto, sai));
    EXPECT_EQ(saidas, 0);
    EXPECT_TRUE(forms::PoeResultado(QVariant(1234.0), &texto, sai));
    EXPECT_EQ(texto.text(), QStringLiteral("1234"));
    EXPECT_TRUE(forms::PoeResultado(QVariant(4321.0), &numero, sai));
    EXPECT_EQ(numero.Value(), 4321);
    EXPECT_EQ(saidas, 2);
    QLocale::setDefault(QLocale::c());
}

} // namespace
