/*
 * Tests the global filter dialog against a real database table. Each test builds a filter over one
 * listing statement, either through the dialog driven by a scripted operator or hidden through
 * Filtro(dados, true). It then runs the returned statement with the returned values bound and
 * compares the ids it yields. The fixture creates a probe table and a one-row canary table once,
 * and opens the list's data set. On teardown it checks that neither table lost rows and that the
 * connection is not left inside a transaction. The last tests wrap the data set in a list form to
 * check remembered filters, sorting and rights.
 */
#include "FormsTestSupport.h"
#include "support/ScriptedOperator.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/TF_EntryGrid2.h"
#include "forms/TF_FiltroGlobal.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <optional>

using namespace korva;
using korva::test::PgHandle;
using korva::test::ScriptedOperator;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

// Prefix of the message for a refused or failing criterion; it is compared with startsWith because
// the server's text can follow, as the transaction test checks for 'xyz'.
const QString kErroFiltro = u"Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"_s;
// DATA_ENTREGA is aliased with a space so that sorting must quote "DATA ENTREGA"; :MINIMO is the
// list's own parameter, which a criterion may not name.
const QString kSql = u"SELECT ID, NOME, QTD, DATA, DATA_ENTREGA AS \"DATA ENTREGA\" FROM FILTRO_PROBE WHERE ID >= :MINIMO"_s;
// Every id in FILTRO_PROBE, all at or above the bound MINIMO of 1; a refused or cancelled filter
// leaves the list giving these.
const QList<int> kTodas{1, 2, 3, 4, 5};

class FiltroGlobalTest : public ::testing::Test {
protected:
    FiltroGlobalTest()
    {
        // A function-local static, so the tables are created once per process rather than once per
        // test. The rows hold quotes, SQL-looking text and NULL dates, so any value pasted into
        // the statement instead of bound would show up in the ids or in the canary's count.
        static const bool criadas = TestDatabase::instance()
            .admin(u"CREATE TABLE FILTRO_PROBE (ID int PRIMARY KEY, NOME varchar(200), QTD numeric(12,3), DATA date, "
                   "DATA_ENTREGA date);"
                   "INSERT INTO FILTRO_PROBE VALUES (1, 'abc', 1, '2026-01-10', '2026-01-15'), "
                   "(2, 'ABC', 2.5, '2026-02-01', '2026-02-20'), (3, 'D''Ávila', 10, '2026-03-05', NULL), "
                   "(4, 'x''; DROP TABLE FILTRO_CANARIO; --', 0, NULL, NULL), "
                   "(5, '0 OR 1=1', 3, '2026-12-31', '2026-01-01');"
                   "CREATE TABLE FILTRO_CANARIO (ID int); INSERT INTO FILTRO_CANARIO VALUES (1)"_s)
            .isNull();
        (void)criadas;
        // The data set runs on the admin connection, so PQtransactionStatus(host) reports the
        // state the filter leaves behind.
        db.attach(host);
        dados.setSql(kSql);
        dados.setParam(u"MINIMO"_s, 1);
        dados.open();
    }

    // Runs after each test body but before the members are destroyed, so the connection is still
    // open for these checks.
    ~FiltroGlobalTest() override
    {
        EXPECT_EQ(TestDatabase::instance().admin(u"SELECT count(*) FROM FILTRO_CANARIO"_s).toInt(), 1);
        EXPECT_EQ(TestDatabase::instance().admin(u"SELECT count(*) FROM FILTRO_PROBE"_s).toInt(), 5);
        EXPECT_EQ(PQtransactionStatus(host), PQTRANS_IDLE);
    }

    // The ids a statement of the filter gives, its values and the list's parameter bound.
    QList<int> ids(const QString &sql, const forms::ValoresFiltro &valores)
    {
        // A separate data set on the same connection, so checking the ids never touches the list's
        // own data set.
        db::DataSet d(db);
        d.setSql(sql);
        d.setParam(u"MINIMO"_s, 1);
        // Filter values are bound by name after MINIMO; the statement must reference each name it
        // uses.
        for (const auto &v : valores)
            d.setParam(v.first, v.second);
        d.open();
        QList<int> out;
        for (int r = 0; r < d.recordCount(); ++r) {
            d.setRecNo(r);
            out.append(d.value(u"ID"_s).toInt());
        }
        // Sorting makes the check ignore ORDER BY; for example, the "DATA ENTREGA" desc statement
        // still compares equal to kTodas.
        std::sort(out.begin(), out.end());
        return out;
    }

    // "&OK" at once, without the window.
    struct Oculto {
        QString resultado;
        forms::ValoresFiltro valores;
        QString mensagem;   // the last message shown, if one was
    };
    // Runs "&OK" without showing the window. Only a message added during this call is captured, so
    // an empty mensagem means the filter raised nothing.
    Oculto oculto(const QString &memo, const QString &extra = {}, const QString &ordem = {})
    {
        forms::TF_FiltroGlobal f;
        f.SQL_MAINTABLE = kSql;
        f.MemoWhere->setPlainText(memo);
        f.CONDICAO_EXTRA = extra;
        f.setOrdem(ordem);
        // Messages from earlier calls in the same test stay in op, hence the count before.
        const size_t antes = op.callsOf(ScriptedOperator::Kind::Message).size();
        Oculto o;
        o.resultado = f.Filtro(dados, true);
        o.valores = f.ResultValues;
        const auto mensagens = op.callsOf(ScriptedOperator::Kind::Message);
        if (mensagens.size() > antes)
            o.mensagem = mensagens.back().text;
        return o;
    }

    // Declaration order matters: host is initialized before db and db before dados, since dados is
    // built on db and db attaches to host.
    PgHandle host{TestDatabase::instance().connectAdmin()};
    db::Connection db;
    db::DataSet dados{db};
    ScriptedOperator op;
    test::RecordingErrorHandler erros;
};

// One operator-button case: the field chosen, the button pressed, and the input-box answers in
// order, where nullopt is a cancelled box.
struct CasoBotao {
    const char *rotulo;
    const char *campo;   // nullptr: none chosen
    const char *botao;
    std::vector<std::optional<QString>> respostas;
    QString memo;        // what the memo holds afterwards
    QString mensagem;    // the message shown, if any
    QList<int> ids;      // the rows of the list after "&OK"
};

std::ostream &operator<<(std::ostream &os, const CasoBotao &c) { return os << c.rotulo; }

TEST_F(FiltroGlobalTest, OperatorButtonsWriteTheCriterionAndItsValuesAreBound)
{
    // The text for non-numeric input into QTD, shared by the two cases that type words into a
    // number.
    const QString numerico = u"Número Inválido!\n\rO campo \"QTD\" é numérico: digite só o número (ex.: 1234,5)."_s;
    // Worked examples: "2,5" with a decimal comma becomes 2.5, and QTD > 2.5 keeps 10 and 3, ids 3
    // and 5. A period of 1 to 3 keeps 1, 2.5 and 3, ids 1, 2 and 5. The digit pattern "5" only
    // matches 2.5, id 2. A refused input leaves the memo empty and the list unfiltered.
    const std::vector<CasoBotao> casos{
        {"text equal", "NOME", "=", {u"abc"_s}, u" \"NOME\" = 'abc'"_s, {}, {1}},
        {"number greater", "QTD", ">", {u"2,5"_s}, u" \"QTD\" > 2.5"_s, {}, {3, 5}},
        {"date up to", "DATA", "<=", {u"01/02/2026"_s}, u" \"DATA\" <= TO_DATE('01/02/2026', 'DD-MM-YYYY')"_s, {}, {1, 2}},
        {"31 February", "DATA", "=", {u"31/02/2026"_s}, {}, u"Data Inválida!\n\rEstilo válido : DD/MM/AAAA"_s, kTodas},
        {"not a number", "QTD", "=", {u"0 OR 1=1"_s}, {}, numerico, kTodas},
        {"union as a number", "QTD", "<>", {u"1) UNION SELECT 1 --"_s}, {}, numerico, kTodas},
        {"cancelled box", "NOME", "=", {std::nullopt}, {}, {}, kTodas},
        {"no field", nullptr, "=", {u"abc"_s}, {}, u"Selecione um campo disponível!"_s, kTodas},
        {"no field for a pattern", nullptr, "Contendo", {}, {}, u"Nenhum campo foi selecionado !"_s, kTodas},
        {"pattern with a quote", "NOME", "Contendo", {u"D'Á"_s}, u" \"NOME\" like '%D''Á%'"_s, {}, {3}},
        {"starts with a quote", "NOME", "Iniciado por", {u" x' "_s}, u" \"NOME\" like 'x''%'"_s, {}, {4}},
        {"ends with", "NOME", "Finalizado por", {u"1=1"_s}, u" \"NOME\" like '%1=1'"_s, {}, {5}},
        {"pattern on a number's digits", "QTD", "Contendo", {u"5"_s}, u" \"QTD\" like '%5%'"_s, {}, {2}},
        {"period of dates", "DATA", "Período", {u"01/01/2026"_s, u"28/02/2026"_s},
         u" \"DATA\" BETWEEN TO_DATE('01/01/2026', 'DD-MM-YYYY') AND TO_DATE('28/02/2026', 'DD-MM-YYYY')"_s, {}, {1, 2}},
        {"period of numbers", "QTD", "Período", {u"1"_s, u"3"_s}, u" \"QTD\" BETWEEN 1 AND 3"_s, {}, {1, 2, 5}},
        {"injection as a text value", "NOME", "=", {u"x'; DROP TABLE FILTRO_CANARIO; --"_s},
         u" \"NOME\" = 'x''; DROP TABLE FILTRO_CANARIO; --'"_s, {}, {4}},
        {"tautology as a text value", "NOME", "=", {u"0 OR 1=1"_s}, u" \"NOME\" = '0 OR 1=1'"_s, {}, {5}},
    };
    for (const CasoBotao &c : casos) {
        SCOPED_TRACE(c.rotulo);
        // Answers are queued before the dialog opens and must all be consumed, which the check
        // after Filtro verifies.
        for (const auto &r : c.respostas)
            op.answerInput(r);
        const size_t mensagens = op.callsOf(ScriptedOperator::Kind::Message).size();
        forms::TF_FiltroGlobal f;
        f.SQL_MAINTABLE = kSql;
        QString memo;
        // Runs while the dialog is modal: select the field if any, press the operator button,
        // record the memo it wrote, then accept and expect the window closed.
        op.onModal([&](QWidget *w) {
            if (c.campo)
                f.ListFieldWhere->setCurrentItem(
                    f.ListFieldWhere->findItems(QString::fromLatin1(c.campo), Qt::MatchExactly).value(0));
            f.botao(QString::fromUtf8(c.botao))->click();
            memo = f.MemoWhere->toPlainText();
            f.B_OK->click();
            EXPECT_FALSE(w->isVisible());
            return 0;
        });
        // false shows the window, so the modal callback above drives it.
        const QString resultado = f.Filtro(dados, false);
        EXPECT_TRUE(op.inputs.empty());
        EXPECT_EQ(memo, c.memo);
        const auto todas = op.callsOf(ScriptedOperator::Kind::Message);
        // A message counts only if it was added during this case; earlier cases' messages are
        // ignored.
        EXPECT_EQ(todas.size() > mensagens ? todas.back().text : QString(), c.mensagem);
        EXPECT_EQ(ids(resultado, f.ResultValues), c.ids);
        // What runs holds no value the operator typed.
        for (const auto &r : c.respostas)
            if (r && r->size() > 1)
                EXPECT_FALSE(resultado.contains(r->trimmed())) << resultado.toStdString();
    }
    // No error escaped to the handler across all cases, refused ones included.
    EXPECT_TRUE(erros.messages.empty());
}

TEST_F(FiltroGlobalTest, StatementTextFollowsTheCriterionTheExtraAndTheSort)
{
    // Every filtered statement wraps the list's statement as a subquery named X and appends its
    // clauses after it.
    const QString base = u"SELECT * FROM ( "_s + kSql + u") X"_s;

    Oculto extra = oculto({}, u"ID < 3"_s);
    EXPECT_EQ(extra.resultado, base + u" where (ID < 3)"_s);
    EXPECT_EQ(ids(extra.resultado, extra.valores), (QList<int>{1, 2}));

    // Field names are lower-cased and quoted, and each literal becomes a numbered parameter in
    // order of appearance. The extra condition is appended unchanged after AND, so only id 1
    // remains.
    Oculto ambos = oculto(u"\"NOME\" = 'abc' OR nome = 'ABC'"_s, u"ID < 2"_s);
    EXPECT_EQ(ambos.resultado, base + u" where (\"nome\" = :FILTRO_1 OR \"nome\" = :FILTRO_2) AND (ID < 2)"_s);
    EXPECT_EQ(ambos.valores, (forms::ValoresFiltro{{u"FILTRO_1"_s, u"abc"_s}, {u"FILTRO_2"_s, u"ABC"_s}}));
    EXPECT_EQ(ids(ambos.resultado, ambos.valores), QList<int>{1});

    // A quoted entry keeps its space-holding name and splits off desc; the unquoted NOME becomes
    // "nome". A marker comment precedes the clause.
    Oculto desc = oculto({}, {}, u"\"DATA ENTREGA desc\",NOME"_s);
    EXPECT_EQ(desc.resultado, base + u"/* Clausula ORDER BY */ order by \"DATA ENTREGA\" desc, \"nome\""_s);
    EXPECT_EQ(ids(desc.resultado, {}), kTodas);

    // Accepted grammar: NOT, BETWEEN, IS NOT NULL, IN, TO_DATE and a negative number. Only row 3
    // passes: QTD 10 lies outside 1 to 3, its date is on or after 01/03/2026, and its id is in the
    // list.
    Oculto tudo = oculto(u"NOT (\"QTD\" BETWEEN 1 AND 3) AND \"DATA\" IS NOT NULL AND \"ID\" IN (1, 3, 5) "
                         "AND \"DATA\" >= TO_DATE('01/03/2026', 'DD-MM-YYYY') AND \"QTD\" > -1"_s);
    EXPECT_EQ(tudo.mensagem, QString());
    EXPECT_EQ(ids(tudo.resultado, tudo.valores), QList<int>{3});

    // A hidden filter whose statement does not run says so and leaves the list's statement.
    Oculto falha = oculto(u"\"QTD\" = 'xyz'"_s);
    EXPECT_TRUE(falha.mensagem.startsWith(kErroFiltro)) << falha.mensagem.toStdString();
    EXPECT_EQ(falha.resultado, kSql);
}

// A criterion typed straight into the memo; recusado means it must be refused with kErroFiltro and
// leave the statement as it was.
struct CasoHostil {
    const char *rotulo;
    QString memo;
    bool recusado;
    QList<int> ids;   // when accepted: the rows holding the text literally
};

std::ostream &operator<<(std::ostream &os, const CasoHostil &c) { return os << c.rotulo; }

TEST_F(FiltroGlobalTest, HostileCriteriaAreRefusedOrMatchLiterally)
{
    // Refused cases cover a second statement, comments, subqueries, function calls, unknown
    // fields, unbalanced quotes, parameters, escape strings, stray control characters and deep
    // nesting. Accepted ones keep hostile text inside a literal, where it must match only rows
    // holding it exactly; no name equals '%', so = matches nothing.
    const std::vector<CasoHostil> casos{
        {"statement after ;", u"\"NOME\" = 'x'; DROP TABLE FILTRO_CANARIO; --"_s, true, {}},
        {"a lone ;", u";"_s, true, {}},
        {"line comment", u"\"NOME\" = 'abc' -- comentário"_s, true, {}},
        {"block comment", u"\"NOME\" = 'abc' /* Clausula WHERE */"_s, true, {}},
        {"sub-select", u"\"ID\" IN (SELECT ID FROM FILTRO_CANARIO)"_s, true, {}},
        {"union", u"\"ID\" = 1) UNION SELECT * FROM FILTRO_CANARIO --"_s, true, {}},
        {"pg_sleep", u"\"QTD\" = pg_sleep(5)"_s, true, {}},
        {"function on a field", u"upper(\"NOME\") = 'ABC'"_s, true, {}},
        {"unknown field", u"\"SENHA\" = 'x'"_s, true, {}},
        {"open quote", u"\"NOME\" = 'abc"_s, true, {}},
        {"open double quote", u"\"NOME = 'abc'"_s, true, {}},
        {"the list's parameter", u"\"ID\" >= :MINIMO"_s, true, {}},
        {"positional parameter", u"\"NOME\" = $1"_s, true, {}},
        {"escape string", u"\"NOME\" = E'\\x27'"_s, true, {}},
        {"control character outside a literal", u"\"NOME\"\u0001= 'abc'"_s, true, {}},
        {"10,000 parentheses", QString(10000, u'('), true, {}},
        {"injection inside a literal", u"\"NOME\" = 'x''; DROP TABLE FILTRO_CANARIO; --'"_s, false, {4}},
        {"tautology inside a literal", u"\"NOME\" = '0 OR 1=1'"_s, false, {5}},
        {"semicolon inside a literal", u"\"NOME\" = ';'"_s, false, {}},
        {"control character inside a literal", u"\"NOME\" = 'a\u0001b'"_s, false, {}},
        {"10,000 characters", u"\"NOME\" = '"_s + QString(10000, u'a') + u"'"_s, false, {}},
        {"percent matches itself only with LIKE", u"\"NOME\" = '%'"_s, false, {}},
    };
    for (const CasoHostil &c : casos) {
        SCOPED_TRACE(c.rotulo);
        const Oculto o = oculto(c.memo);
        if (c.recusado) {
            EXPECT_TRUE(o.mensagem.startsWith(kErroFiltro)) << o.mensagem.toStdString();
            EXPECT_EQ(o.resultado, kSql);
        } else {
            EXPECT_EQ(o.mensagem, QString());
            EXPECT_EQ(ids(o.resultado, o.valores), c.ids);
        }
    }
    EXPECT_TRUE(erros.messages.empty());
}

TEST_F(FiltroGlobalTest, AFailingTestKeepsTheDialogOpenAndTheCallersTransactionUsable)
{
    // Opens a transaction on db first; the failing test statements inside the dialog must not
    // spoil it, and it must still commit.
    db::Transaction caller(db);
    forms::TF_FiltroGlobal f;
    f.SQL_MAINTABLE = kSql;
    op.onModal([&](QWidget *w) {
        f.MemoWhere->setPlainText(u"\"QTD\" = 'xyz'"_s);
        f.B_OK->click();
        // A failing OK shows the error and keeps the dialog open for another try.
        EXPECT_TRUE(w->isVisible());
        const QString erro = op.callsOf(ScriptedOperator::Kind::Message).back().text;
        EXPECT_TRUE(erro.startsWith(kErroFiltro) && erro.contains(u"xyz"_s)) << erro.toStdString();

        // An unbalanced quote is refused as well, again without closing.
        f.MemoWhere->setPlainText(u"\"QTD\" = 'abc"_s);
        f.B_OK->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).back().text.startsWith(kErroFiltro));

        f.MemoWhere->setPlainText(u"\"QTD\" = 10"_s);
        // Only row 3 has QTD 10; this valid criterion finally closes the dialog.
        f.B_OK->click();
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    const QString resultado = f.Filtro(dados, false);
    EXPECT_TRUE(f.aceito());
    // Still inside the caller's transaction; committing it returns the connection to idle for the
    // teardown check.
    EXPECT_EQ(PQtransactionStatus(host), PQTRANS_INTRANS);
    EXPECT_EQ(ids(resultado, f.ResultValues), QList<int>{3});
    EXPECT_TRUE(caller.commit());
}

// A list over FILTRO_PROBE with a grid.
class ListaProbe : public forms::TF_EntryGrid2 {
public:
    // A grid over the data set followed by a line edit, which the Enter check expects to receive
    // the focus; MainTable points the list at the fixture's data set.
    explicit ListaProbe(db::DataSet &dados)
    {
        auto *layout = new QVBoxLayout(clientArea());
        grade = new QTableView(clientArea());
        grade->setModel(&dados);
        depois = new QLineEdit(clientArea());
        layout->addWidget(grade);
        layout->addWidget(depois);
        MainTable = &dados;
    }
    // Activation is needed for qWaitForWindowActive and for the key and mouse events sent later.
    void mostra()
    {
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
    }
    QTableView *grade;
    QLineEdit *depois;
};

TEST_F(FiltroGlobalTest, TheListRemembersItsFilterAndReopensOnlyForAnotherOne)
{
    // Closed here so the list's own opening can be observed, with all 5 rows once shown.
    dados.close();
    ListaProbe lista(dados);
    lista.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lista));
    EXPECT_EQ(dados.recordCount(), 5);
    EXPECT_EQ(lista.GetSQLPrincipal(), kSql);
    EXPECT_EQ(lista.B_Altera->text(), u"&Altera"_s);
    EXPECT_FALSE(lista.B_Print->isVisible());

    // Installs the modal callback for the next dialog, which types the criterion and accepts, then
    // presses the list's filter button.
    auto filtra = [&](const QString &memo) {
        op.onModal([&, memo](QWidget *w) {
            auto *f = static_cast<forms::TF_FiltroGlobal *>(w);
            f->MemoWhere->setPlainText(memo);
            f->B_OK->click();
            return 0;
        });
        lista.B_Filtro->click();
    };
    // Each modelReset marks a reopening of the list's data set.
    QSignalSpy reaberturas(&dados, &QAbstractItemModel::modelReset);
    filtra(u"\"NOME\" = 'abc'"_s);
    EXPECT_EQ(ids(dados.sql(), lista.valoresFiltro()), QList<int>{1});
    EXPECT_EQ(dados.recordCount(), 1);
    const qsizetype primeira = reaberturas.count();
    EXPECT_GT(primeira, 0);

    // Only the bound value changed, yet the list must reopen and now show id 2.
    filtra(u"\"NOME\" = 'ABC'"_s);   // only a literal's case changed
    EXPECT_EQ(dados.recordCount(), 1);
    EXPECT_EQ(dados.value(u"ID"_s).toInt(), 2);
    const qsizetype segunda = reaberturas.count();
    EXPECT_GT(segunda, primeira);
    EXPECT_EQ(lista.GetCriterioFiltro(), u"\"NOME\" = 'ABC'"_s);

    // An identical criterion must not reopen the list.
    filtra(u"\"NOME\" = 'ABC'"_s);   // the same filter: the list stays
    EXPECT_EQ(reaberturas.count(), segunda);

    // The next opening offers the remembered criterion; Enter in the grid moves on.
    QString oferecido;
    // The dialog opens with the remembered criterion; cancelling leaves the list unopened.
    op.onModal([&](QWidget *w) {
        oferecido = static_cast<forms::TF_FiltroGlobal *>(w)->MemoWhere->toPlainText();
        static_cast<forms::TF_FiltroGlobal *>(w)->B_Cancela->click();
        return 0;
    });
    lista.B_Filtro->click();
    EXPECT_EQ(oferecido, u"\"NOME\" = 'ABC'"_s);
    EXPECT_EQ(reaberturas.count(), segunda);

    // A title click sorts the list once wrapped, and the next filter keeps that order.
    QHeaderView *titulos = lista.grade->horizontalHeader();
    const int nome = dados.fieldIndex(u"NOME"_s);
    // Two clicks on the NOME title; afterwards the remembered order is "nome", and the statement
    // carries exactly one ORDER BY marker.
    for (int vez = 0; vez < 2; ++vez)
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(nome) + titulos->sectionSize(nome) / 2, titulos->height() / 2));
    EXPECT_EQ(lista.ULTIMO_ORDER_BY_Filtro, u"\"nome\""_s);
    EXPECT_EQ(dados.sql().count(u"/* Clausula ORDER BY */"_s), 1);
    // The sort wraps the filtered statement again, giving two subquery openings, and the filter's
    // bound values still apply, keeping 1 row.
    EXPECT_EQ(dados.sql().count(u"SELECT * FROM ("_s), 2);   // the filter's and the sort's
    EXPECT_EQ(dados.recordCount(), 1);                        // the filter's values still bound
    // A new filter starts again from the list's statement, then reappends the remembered order;
    // ids above 1 leave 4 rows.
    filtra(u"\"ID\" > 1"_s);
    EXPECT_TRUE(dados.sql().startsWith(u"SELECT * FROM ( "_s + kSql + u") X where"_s)) << dados.sql().toStdString();
    EXPECT_TRUE(dados.sql().endsWith(u"/* Clausula ORDER BY */ order by \"nome\""_s)) << dados.sql().toStdString();
    EXPECT_EQ(dados.recordCount(), 4);

    lista.grade->setFocus();
    // Enter in the grid moves focus to the next widget, the line edit.
    QTest::keyClick(lista.grade, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), lista.depois);
}

TEST_F(FiltroGlobalTest, TheListFollowsTheRights)
{
    // Denies insert, update and delete for the current user on the program TESTE_LISTA; ON
    // CONFLICT DO NOTHING lets repeated runs reuse the row.
    TestDatabase::instance().admin(
        u"INSERT INTO KORVA.PERMISSAO_PROGRAMA (USUARIO, PROGRAMA, NO_INSERT, NO_UPDATE, NO_DELETE) "
        "VALUES (session_user, 'TESTE_LISTA', 1, 1, 1) ON CONFLICT DO NOTHING"_s);
    // Names the program for the session, so the list reads those rights when it opens.
    test::executa(host, u"SELECT set_config('korva.programa', 'TESTE_LISTA', false)"_s);
    dados.close();
    ListaProbe lista(dados);
    lista.mostra();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lista));
    EXPECT_FALSE(lista.B_Novo->isEnabled());
    EXPECT_FALSE(lista.Novo1->isEnabled());
    // Without update rights the edit button becomes a viewer and stays enabled; filtering remains
    // enabled too.
    EXPECT_EQ(lista.B_Altera->text(), u"&Visualiza"_s);
    EXPECT_TRUE(lista.Altera1->isEnabled());
    EXPECT_FALSE(lista.B_Exclui->isEnabled());
    EXPECT_FALSE(lista.Exclui1->isEnabled());
    EXPECT_TRUE(lista.B_Filtro->isEnabled());
    // Clears the program name so later tests on the same connection are unaffected.
    test::executa(host, u"SELECT set_config('korva.programa', '', false)"_s);
}

} // namespace
