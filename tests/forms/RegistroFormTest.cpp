/*
 * Runs record forms (TF_DetailGrid2 and TF_DetailGrid5) against a real PostgreSQL test database.
 * FormProbe binds two line edits to the FORM_PROBE columns with vinculaCampo, and the fixture
 * opens a DataSet over that table on its own connection. ScriptedOperator's onModal callback
 * receives the form window while it is shown. The callback types and clicks like a user, and
 * answer() supplies the replies to questions. Results are checked in two ways: gravadas reads the
 * table from a separate admin session, and ociosa reads the transaction status of the form's
 * connection, so uncommitted or leftover transactions show up.
 */
#include "FormsTestSupport.h"
#include "support/ScriptedOperator.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Idioma.h"
#include "forms/SaidaCampo.h"
#include "forms/TF_DetailGrid5.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <stdexcept>

using namespace korva;
using korva::test::PgHandle;
using korva::test::ScriptedOperator;
using korva::test::TestDatabase;
using namespace Qt::StringLiterals;

namespace {

// A small record form over FORM_PROBE: the name, the quantity, and a grid (parked by the
// read-only mode). Its pre-commit hook records what it saw inside the transaction.
template <typename Base>
class FormProbe : public Base {
public:
    // FirstTabField is the widget the tests expect to hold focus when the form opens and after
    // B_Novo starts another row.
    FormProbe()
    {
        auto *layout = new QVBoxLayout(this->clientArea());
        edNome = new QLineEdit(this->clientArea());
        edNome->setObjectName(u"edNome"_s);
        edQtd = new QLineEdit(this->clientArea());
        edQtd->setObjectName(u"edQtd"_s);
        grade = new QTableView(this->clientArea());
        layout->addWidget(edNome);
        layout->addWidget(edQtd);
        layout->addWidget(grade);
        this->vinculaCampo(edNome, u"NOME"_s);
        this->vinculaCampo(edQtd, u"QTD"_s);
        this->FirstTabField = edNome;
    }

    // Tests see operacao 0 for an insert and 1 for a delete. The count runs on the form's own
    // MainTable connection, so it sees rows written inside the still-open transaction. Throwing
    // here makes the save fail after the row was already written.
    void OnCommit(int operacao) override
    {
        operacoes.append(operacao);
        db::Query q(this->MainTable->connection(), u"SELECT count(*) AS N FROM FORM_PROBE WHERE NOME = :NOME"_s);
        q.bind(u"NOME"_s, nomeVisto).open();
        linhasVistas.append(int(q.number(u"N"_s)));
        if (falhaNoCommit)
            throw std::runtime_error("gancho recusou");
    }

    QLineEdit *edNome, *edQtd;
    QTableView *grade;
    QString nomeVisto;
    QList<int> operacoes, linhasVistas;
    bool falhaNoCommit = false;
};

// Typing into a field, over what it held.
void digita(QLineEdit *edit, const QString &texto)
{
    edit->setFocus();
    // Selecting everything first makes the keystrokes replace the old text instead of appending to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, texto);
}

class RegistroFormTest : public ::testing::Test {
protected:
    RegistroFormTest()
    {
        // The static local runs CREATE TABLE only for the first test in the process. Every later
        // test reuses the table and just empties it.
        static const bool criada = TestDatabase::instance()
            .admin(u"CREATE TABLE FORM_PROBE (ID serial PRIMARY KEY, NOME varchar(40) NOT NULL, "
                   "QTD numeric(12,3) CHECK (QTD >= 0))"_s)
            .isNull();
        (void)criada;
        // RESTART IDENTITY resets the serial column, so the first row inserted in each test gets
        // ID 1, which the tests rely on. Deleting the TESTE_FORM permission row gives back every
        // right that semDireito may have removed.
        TestDatabase::instance().admin(u"TRUNCATE FORM_PROBE RESTART IDENTITY"_s);
        TestDatabase::instance().admin(u"DELETE FROM KORVA.PERMISSAO_PROGRAMA WHERE PROGRAMA = 'TESTE_FORM'"_s);
        // Everything the form does goes through host, the same libpq connection that ociosa
        // inspects.
        db.attach(host);
        // Sets the session's program name to TESTE_FORM, the same PROGRAMA value that semDireito
        // writes permission rows for.
        test::executa(host, u"SELECT set_config('korva.programa', 'TESTE_FORM', false)"_s);
        dados.setSql(u"SELECT ID, NOME, QTD FROM FORM_PROBE ORDER BY ID"_s);
        // Writes go to FORM_PROBE and locate the row by ID.
        dados.updateSql().tabela = u"FORM_PROBE"_s;
        dados.updateSql().chaves = {u"ID"_s};
    }

    void linha(const QString &nome, double qtd)
    {
        TestDatabase::instance().admin(u"INSERT INTO FORM_PROBE (NOME, QTD) VALUES ($1, $2)"_s, {nome, qtd});
    }

    // "NOME:QTD" of every row another session sees, in id order.
    static QString gravadas()
    {
        // numeric(12,3) prints with three decimals, and a NULL QTD shows as '-'. For example, rows
        // Gama 1 and Delta 2 give "Gama:1.000,Delta:2.000". An empty table gives an empty string
        // instead of NULL.
        return TestDatabase::instance()
            .admin(u"SELECT coalesce(string_agg(NOME || ':' || coalesce(QTD::text, '-'), ',' ORDER BY ID), '') "
                   "FROM FORM_PROBE"_s)
            .toString();
    }

    void semDireito(const char *coluna)
    {
        // Upserts the row for session_user and TESTE_FORM, setting the named column to 1. The
        // column name is spliced into the SQL text rather than bound; callers pass NO_DELETE,
        // NO_UPDATE or NO_INSERT.
        TestDatabase::instance().admin(
            u"INSERT INTO KORVA.PERMISSAO_PROGRAMA (USUARIO, PROGRAMA, %1) VALUES (session_user, 'TESTE_FORM', 1) "
            "ON CONFLICT (USUARIO, PROGRAMA) DO UPDATE SET %1 = 1"_s.arg(QLatin1String(coluna)));
    }

    // PQTRANS_IDLE means no transaction is left open on the form's connection.
    bool ociosa() const { return PQtransactionStatus(host) == PQTRANS_IDLE; }

    // Members initialise in declaration order, so host exists before db attaches to it in the
    // constructor body. db is in turn built before dados, which is constructed from it.
    PgHandle host{TestDatabase::instance().connectAdmin()};
    db::Connection db;
    db::DataSet dados{db};
    ScriptedOperator op;
    test::RecordingErrorHandler erros;
};

TEST_F(RegistroFormTest, SaveRunsTheHookOnTheSavedRowAndEndsTheTransaction)
{
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    form.nomeVisto = u"Alfa"_s;
    bool focoNoPrimeiro = false;
    // The callback runs while the form is shown modally. Everything the user would do happens
    // inside it, and the form's call returns only after the window closes.
    op.onModal([&](QWidget *) {
        focoNoPrimeiro = QApplication::focusWidget() == form.edNome;
        digita(form.edNome, u"Alfa"_s);
        // Typed with a decimal comma; gravadas later reads it back as 2.500.
        digita(form.edQtd, u"2,5"_s);
        form.B_Grava->click();
        return 0;
    });
    form.NovoRegistro(dados);

    EXPECT_TRUE(focoNoPrimeiro);
    EXPECT_TRUE(erros.messages.empty()) << erros.messages.front().toStdString();
    EXPECT_EQ(form.operacoes, QList<int>{0});
    EXPECT_EQ(form.linhasVistas, QList<int>{1});   // inside the transaction, before the commit
    EXPECT_EQ(gravadas(), u"Alfa:2.500"_s);
    EXPECT_TRUE(ociosa());
    // The row took what the database gave it (its key), so it can be edited at once.
    ASSERT_EQ(dados.recordCount(), 1);
    EXPECT_EQ(dados.value(u"ID"_s).toInt(), 1);
    EXPECT_FALSE(dados.updatesPending());

    // Edits the row just inserted, which works only because it already carries ID 1 and has no
    // pending updates.
    op.onModal([&](QWidget *) {
        digita(form.edQtd, u"3"_s);
        form.B_Grava->click();
        return 0;
    });
    form.AlteraRegistro(dados);
    EXPECT_EQ(gravadas(), u"Alfa:3.000"_s);
    EXPECT_TRUE(ociosa());
}

TEST_F(RegistroFormTest, AFailedSaveKeepsNothingAndTheTypedValuesStayInEdit)
{
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    form.nomeVisto = u"Beta"_s;
    form.falhaNoCommit = true;
    op.onModal([&](QWidget *w) {
        digita(form.edNome, u"Beta"_s);
        digita(form.edQtd, u"-1"_s);   // refused by the table
        form.B_Grava->click();
        EXPECT_TRUE(w->isVisible());
        // The constraint failure left nothing in the table and no open transaction.
        EXPECT_EQ(gravadas(), QString());
        EXPECT_TRUE(ociosa());

        digita(form.edQtd, u"4"_s);     // now the hook refuses
        form.B_Grava->click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(form.linhasVistas, QList<int>{1});   // it saw the row that was then undone
        EXPECT_EQ(gravadas(), QString());
        EXPECT_TRUE(ociosa());
        // The dataset stays in edit mode holding the typed values, so the user can correct them
        // and save again.
        EXPECT_EQ(dados.estado(), db::DataSet::Estado::Editando);
        EXPECT_EQ(dados.value(u"NOME"_s).toString(), u"Beta"_s);
        EXPECT_EQ(form.edNome->text(), u"Beta"_s);
        EXPECT_EQ(form.edQtd->text(), u"4"_s);

        form.falhaNoCommit = false;   // the same insert, once more
        form.B_Grava->click();
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    form.NovoRegistro(dados);

    ASSERT_EQ(erros.messages.size(), 2u);
    // form_probe_qtd_check is PostgreSQL's default name for the QTD column's CHECK constraint.
    EXPECT_TRUE(erros.messages[0].contains(u"form_probe_qtd_check"_s)) << erros.messages[0].toStdString();
    EXPECT_EQ(erros.messages[1], u"gancho recusou"_s);
    EXPECT_EQ(gravadas(), u"Beta:4.000"_s);   // one row
    EXPECT_TRUE(ociosa());
}

TEST_F(RegistroFormTest, DeleteAsksRunsTheHookAndHonoursTheRight)
{
    linha(u"Gama"_s, 1);
    linha(u"Delta"_s, 2);
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    form.nomeVisto = u"Gama"_s;

    // Answering No to the confirmation leaves both rows in place.
    op.answer(QMessageBox::No);
    form.ExcluiRegistro(dados);
    EXPECT_EQ(gravadas(), u"Gama:1.000,Delta:2.000"_s);

    op.answer(QMessageBox::Yes);
    form.ExcluiRegistro(dados);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).back().text, u"Deseja excluir registro?"_s);
    EXPECT_EQ(gravadas(), u"Delta:2.000"_s);
    EXPECT_EQ(form.operacoes, QList<int>{1});
    // The hook counts Gama rows inside the transaction and finds none, so the delete runs before
    // OnCommit.
    EXPECT_EQ(form.linhasVistas, QList<int>{0});   // gone before the commit
    EXPECT_EQ(dados.recordCount(), 1);
    EXPECT_TRUE(ociosa());

    // A failing hook keeps the row, in the table and in the list.
    form.falhaNoCommit = true;
    op.answer(QMessageBox::Yes);
    // Unlike a save made from inside the modal form, the delete lets the hook's exception reach
    // the caller. The row stays in both the table and the dataset, and no update is left pending.
    EXPECT_THROW(form.ExcluiRegistro(dados), std::runtime_error);
    EXPECT_EQ(gravadas(), u"Delta:2.000"_s);
    EXPECT_EQ(dados.recordCount(), 1);
    EXPECT_FALSE(dados.updatesPending());
    EXPECT_TRUE(ociosa());

    // Without the right nothing is asked and nothing deleted.
    semDireito("NO_DELETE");
    // The question count is recorded first, so the check below can prove that no new question was
    // asked.
    const size_t perguntas = op.callsOf(ScriptedOperator::Kind::Question).size();
    form.ExcluiRegistro(dados);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).size(), perguntas);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).back().text,
              u"Você não tem permissão para excluir registros neste programa."_s);
    EXPECT_EQ(gravadas(), u"Delta:2.000"_s);
}

TEST_F(RegistroFormTest, ARowChangedByAnotherSessionIsNotOverwritten)
{
    linha(u"Epsilon"_s, 1);
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    op.onModal([&](QWidget *w) {
        // Another session changes NOME after the dataset read the row, so the form's save finds
        // the row differs from what it read.
        TestDatabase::instance().admin(u"UPDATE FORM_PROBE SET NOME = 'Outro' WHERE ID = 1"_s);
        digita(form.edNome, u"Meu"_s);
        form.B_Grava->click();
        EXPECT_TRUE(w->isVisible());
        // The answer is queued before closing because closing with unsaved edits asks a question;
        // No discards the edits.
        op.answer(QMessageBox::No);
        w->close();
        return 0;
    });
    form.AlteraRegistro(dados);

    ASSERT_EQ(erros.messages.size(), 1u);
    EXPECT_TRUE(erros.messages[0].contains(u"alterado ou excluído por outro usuário"_s)) << erros.messages[0].toStdString();
    EXPECT_EQ(gravadas(), u"Outro:1.000"_s);
    EXPECT_TRUE(ociosa());

    // A change to another column of a row someone else touched is saved: only what is written
    // is compared.
    dados.open();
    TestDatabase::instance().admin(u"UPDATE FORM_PROBE SET QTD = 7 WHERE ID = 1"_s);
    op.onModal([&](QWidget *) {
        digita(form.edNome, u"Zeta"_s);
        form.B_Grava->click();
        return 0;
    });
    form.AlteraRegistro(dados);
    EXPECT_EQ(gravadas(), u"Zeta:7.000"_s);
}

TEST_F(RegistroFormTest, InsideACallersTransactionTheFormOnlyTakesPart)
{
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    form.nomeVisto = u"Eta"_s;
    {
        // The form saves inside a transaction the test opened itself. The failed save undoes only
        // its own statements and leaves the caller's transaction usable.
        db::Transaction caller(db);
        op.onModal([&](QWidget *w) {
            digita(form.edNome, u"Eta"_s);
            digita(form.edQtd, u"-5"_s);
            form.B_Grava->click();   // fails: only its own statements are undone
            EXPECT_TRUE(w->isVisible());
            digita(form.edQtd, u"5"_s);
            form.B_Grava->click();
            return 0;
        });
        form.NovoRegistro(dados);
        EXPECT_EQ(erros.messages.size(), 1u);
        EXPECT_EQ(form.linhasVistas, QList<int>{1});
        EXPECT_EQ(PQtransactionStatus(host), PQTRANS_INTRANS);   // still the caller's, and usable
        EXPECT_EQ(gravadas(), QString());                        // nothing committed yet
        // Rolling back the caller's transaction also discards the second, successful insert.
        caller.rollback();
    }
    EXPECT_EQ(gravadas(), QString());
    EXPECT_TRUE(ociosa());

    {
        db::Transaction caller(db);
        op.onModal([&](QWidget *) {
            digita(form.edNome, u"Eta"_s);
            form.B_Grava->click();
            return 0;
        });
        form.NovoRegistro(dados);
        EXPECT_TRUE(caller.commit());
    }
    // QTD was never typed, so it is stored as NULL and shown as '-'.
    EXPECT_EQ(gravadas(), u"Eta:-"_s);
    EXPECT_TRUE(ociosa());
}

TEST_F(RegistroFormTest, WithoutTheUpdateRightTheFormOnlyShowsUntilAnInsert)
{
    linha(u"Teta"_s, 1);
    dados.open();
    semDireito("NO_UPDATE");
    FormProbe<forms::TF_DetailGrid2> form;
    // An edit trigger is set here so the test can see read-only mode replace it with
    // NoEditTriggers, and insert mode later restore it.
    form.grade->setEditTriggers(QAbstractItemView::DoubleClicked);
    op.onModal([&](QWidget *w) {
        EXPECT_FALSE(form.B_Grava->isEnabled());
        EXPECT_FALSE(form.B_Novo->isEnabled());
        EXPECT_FALSE(form.Grava1->isEnabled());
        EXPECT_FALSE(form.Novo1->isEnabled());
        EXPECT_TRUE(form.findChild<QToolButton *>(u"B_Sair"_s)->isEnabled());
        EXPECT_TRUE(form.findChild<QAction *>(u"Sair1"_s)->isEnabled());
        EXPECT_EQ(form.grade->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_TRUE(form.edNome->isReadOnly());
        QTest::keyClick(w, Qt::Key_Escape);   // no question: the form closes at once
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    form.AlteraRegistro(dados);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Question).empty());
    EXPECT_EQ(gravadas(), u"Teta:1.000"_s);

    // The same form, now inserting, which the missing update right does not forbid. All controls
    // and the focus handling come back.
    op.onModal([&](QWidget *) {
        EXPECT_TRUE(form.B_Grava->isEnabled());
        EXPECT_TRUE(form.B_Novo->isEnabled());
        EXPECT_TRUE(form.Grava1->isEnabled());
        EXPECT_EQ(form.grade->editTriggers(), QAbstractItemView::DoubleClicked);
        EXPECT_FALSE(form.edNome->isReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), form.edNome);   // the show handler is back
        digita(form.edNome, u"Iota"_s);
        form.B_Grava->click();
        return 0;
    });
    form.NovoRegistro(dados);
    EXPECT_EQ(gravadas(), u"Teta:1.000,Iota:-"_s);
}

TEST_F(RegistroFormTest, ClosingWithChangesAsksAndHonoursEachAnswer)
{
    // resposta is the reply to the close question, fechada says whether the window is expected to
    // close, and gravadas is the table content expected afterwards.
    struct Caso {
        QMessageBox::StandardButton resposta;
        bool fechada;
        const char *gravadas;
    };
    for (const Caso &c : {Caso{QMessageBox::Cancel, false, ""}, Caso{QMessageBox::No, true, ""},
                          Caso{QMessageBox::Yes, true, "Kapa:-"}}) {
        SCOPED_TRACE(int(c.resposta));
        // Each reply starts from an empty table and a fresh form.
        TestDatabase::instance().admin(u"TRUNCATE FORM_PROBE RESTART IDENTITY"_s);
        dados.open();
        FormProbe<forms::TF_DetailGrid2> form;
        op.onModal([&](QWidget *w) {
            digita(form.edNome, u"Kapa"_s);
            op.answer(c.resposta);
            w->close();
            EXPECT_EQ(w->isVisible(), !c.fechada);
            // After Cancel the form stays open with the typed text intact. A second close answered
            // No ends the modal call, so nothing is saved.
            if (w->isVisible()) {
                EXPECT_EQ(form.edNome->text(), u"Kapa"_s);
                op.answer(QMessageBox::No);
                w->close();
            }
            return 0;
        });
        form.NovoRegistro(dados);
        EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).back().text,
                  u"Dados alterados. Deseja gravar o registro?"_s);
        EXPECT_EQ(gravadas(), QString::fromLatin1(c.gravadas));
        EXPECT_FALSE(dados.updatesPending());
        EXPECT_FALSE(dados.editando());
        EXPECT_TRUE(ociosa());
    }
    // Unchanged: no question.
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    const size_t antes = op.callsOf(ScriptedOperator::Kind::Question).size();
    op.onModal([&](QWidget *w) {
        w->close();
        return 0;
    });
    form.AlteraRegistro(dados);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).size(), antes);
}

TEST_F(RegistroFormTest, NovoSavesAndStartsAnotherRow)
{
    dados.open();
    FormProbe<forms::TF_DetailGrid2> form;
    op.onModal([&](QWidget *) {
        digita(form.edNome, u"Lambda"_s);
        digita(form.edQtd, u"1"_s);
        // B_Novo saves the current row, then starts another insert with cleared fields and the
        // focus back on the first field.
        form.B_Novo->click();
        EXPECT_EQ(gravadas(), u"Lambda:1.000"_s);
        EXPECT_EQ(dados.estado(), db::DataSet::Estado::Inserindo);
        EXPECT_TRUE(form.edNome->text().isEmpty());
        EXPECT_TRUE(form.edQtd->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), form.edNome);
        digita(form.edNome, u"Mi"_s);
        form.B_Grava->click();
        return 0;
    });
    form.NovoRegistro(dados);
    EXPECT_EQ(gravadas(), u"Lambda:1.000,Mi:-"_s);
    EXPECT_EQ(dados.recordCount(), 2);
}

// The quantity's exit handler refuses what is over 100: the save is cancelled and the focus
// stays in the field. Both record forms run it once, before saving.
template <typename Base>
void exitHandlerRefusesTheSave(RegistroFormTest *, db::DataSet &dados, ScriptedOperator &op,
                               const std::function<QString()> &gravadas)
{
    dados.open();
    FormProbe<Base> form;
    int execucoes = 0;
    // The handler accepts values up to 100: the 500 typed below is refused and the 50 typed later
    // is accepted. execucoes counts how often the handler runs.
    forms::defineSaida(form.edQtd, [&](QWidget *campo) {
        ++execucoes;
        return static_cast<QLineEdit *>(campo)->text().toDouble() <= 100;
    });
    op.onModal([&](QWidget *w) {
        digita(form.edNome, u"Ni"_s);
        digita(form.edQtd, u"500"_s);
        // Leaving the field is refused too: the focus comes back.
        form.edNome->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form.edQtd);
        EXPECT_GE(execucoes, 1);
        // The counter is reset so the save that follows can be shown to run the handler exactly
        // once.
        execucoes = 0;
        form.B_Grava->click();
        EXPECT_EQ(execucoes, 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), form.edQtd);
        EXPECT_EQ(gravadas(), QString());
        digita(form.edQtd, u"50"_s);
        form.B_Grava->click();
        EXPECT_FALSE(w->isVisible());
        return 0;
    });
    form.NovoRegistro(dados);
    EXPECT_EQ(gravadas(), u"Ni:50.000"_s);
}

TEST_F(RegistroFormTest, ARefusingExitHandlerCancelsTheSave)
{
    exitHandlerRefusesTheSave<forms::TF_DetailGrid2>(this, dados, op, [] { return gravadas(); });
    // The table is emptied between the two form types, so each run expects "Ni:50.000" alone.
    TestDatabase::instance().admin(u"TRUNCATE FORM_PROBE RESTART IDENTITY"_s);
    exitHandlerRefusesTheSave<forms::TF_DetailGrid5>(this, dados, op, [] { return gravadas(); });
    EXPECT_TRUE(erros.messages.empty());
}

TEST_F(RegistroFormTest, DetailGrid5AsksInTheInterfaceLanguageOrNotAtAll)
{
    linha(u"Xi"_s, 1);
    linha(u"Omicron"_s, 2);
    dados.open();
    FormProbe<forms::TF_DetailGrid5> form;
    // The interface language is switched for this one call and restored to 1 right after it,
    // before any assertion runs.
    forms::defineIdioma(2);
    op.answer(QMessageBox::No);
    form.ExcluiRegistro(dados);
    forms::defineIdioma(1);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).back().text, u"¿Desea eliminar el registro?"_s);
    EXPECT_EQ(gravadas(), u"Xi:1.000,Omicron:2.000"_s);

    const size_t perguntas = op.callsOf(ScriptedOperator::Kind::Question).size();
    // With false no question is asked and the passed answer decides: the question count stays the
    // same, Yes deletes Xi, and No below keeps Omicron.
    form.ExcluiRegistro(dados, false, QMessageBox::Yes);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).size(), perguntas);
    EXPECT_EQ(gravadas(), u"Omicron:2.000"_s);
    form.ExcluiRegistro(dados, false, QMessageBox::No);
    EXPECT_EQ(gravadas(), u"Omicron:2.000"_s);

}

TEST_F(RegistroFormTest, WithoutTheInsertRightNoRowIsStarted)
{
    dados.open();
    semDireito("NO_INSERT");
    FormProbe<forms::TF_DetailGrid2> form;
    // Without the insert right, NovoRegistro shows a message, never opens the form modally, and
    // leaves the dataset out of edit mode.
    form.NovoRegistro(dados);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty());
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).back().text,
              u"Você não tem permissão para incluir registros neste programa."_s);
    EXPECT_FALSE(dados.editando());
}

} // namespace
