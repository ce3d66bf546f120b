// The error box: the database's translation, its fallback, and the accounting list.
#include "HostFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "host/DataModule.h"
#include "host/TF_Erro.h"
#include "forms/report/Report.h"
#include "host/TF_ProcessarContabilizacaoInconsistencia.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableView>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

class TF_ErroTest : public korva::test::HostFixture {
protected:
    host::TF_Erro &erro() { return *host::Library::instance().F_Erro(); }
    // The raw text of a statement that fails on the library's connection.
    QString failureOf(const QString &statement)
    {
        try {
            db::Query(host::Database1(), statement).exec();
        } catch (const db::DbError &e) {
            return e.rawText();
        }
        ADD_FAILURE() << "no error from " << statement.toStdString();
        return {};
    }
};

TEST_F(TF_ErroTest, UnhandledErrorsReachTheBoxTranslatedByTheDatabase)
{
    sql(QStringLiteral("CREATE TABLE public.caixa (numero int CONSTRAINT caixa_pk PRIMARY KEY)"));
    sql(QStringLiteral("INSERT INTO public.caixa VALUES (1)"));
    const QString raw = failureOf(QStringLiteral("INSERT INTO public.caixa VALUES (1)"));
    const QString expected = sql(QStringLiteral("SELECT KORVA.PKG_ERRO_MENSAGEM_ERRO('%1')").arg(QString(raw).replace(u'\'', QStringLiteral("''")))).toString();
    ASSERT_NE(expected, raw);   // a unique violation has a message of its own

    // A slot that fails: the guard hands the error to the box DBSync installed.
    QString shown;
    op.onModal([&](QWidget *w) { shown = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(); return 1; });
    forms::guarded([&] { db::Query(host::Database1(), QStringLiteral("INSERT INTO public.caixa VALUES (1)")).exec(); });
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].windowTitle, QStringLiteral("Mensagem"));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(erro().sMensagemTecnica, raw);
    EXPECT_EQ(erro().informacoesTecnicas(),
              QStringLiteral("****** Mensagem Exibida ******\n%1\n\n****** Mensagem Técnica ******\n%2").arg(expected, raw));
}

TEST_F(TF_ErroTest, WithoutTheTranslatorTheRawTextIsShown)
{
    // A failed statement leaves the host's transaction aborted: the translation cannot run.
    sql(QStringLiteral("BEGIN"));
    PQclear(PQexec(session->get(), "SELECT 1/0"));
    erro().Translate(QStringLiteral("ERROR: division by zero"));
    sql(QStringLiteral("ROLLBACK"));
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Modal).size(), 1u);
    EXPECT_EQ(erro().Memo1->toPlainText(), QStringLiteral("ERROR: division by zero"));
}

TEST_F(TF_ErroTest, AccountingErrorsListTheirInconsistenciesAndEmptyTheList)
{
    sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (61, 'Frigorífico Contábil')"));
    sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(61)"));
    // An accounting routine records what is wrong, then fails; its rows go with the failure.
    sql(QStringLiteral(
        "CREATE FUNCTION public.contabiliza() RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_REGISTRA(1, localtimestamp, 'ROM-1', 'NF', '123', repeat('conta não parametrizada ', 20)); "
        "PERFORM KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_REGISTRA(1, localtimestamp, 'ROM-1', 'NF', '124', 'sem centro de custo'); "
        "PERFORM KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL_LEVANTA('lançamento sem conta'); END $$"));
    int rows = -1;
    qsizetype longest = 0;
    QStringList printed;
    op.onModal([&](QWidget *w) {
        auto *lista = static_cast<host::TF_ProcessarContabilizacaoInconsistencia *>(w);
        rows = lista->Grid->model()->rowCount();
        for (int r = 0; r < rows; ++r)
            longest = qMax(longest, lista->Q_Inconsistencia.value(r, QStringLiteral("DESCRICAO")).toString().size());
        const auto document = lista->relatorio()->produce();
        for (const auto &page : document.pages)
            printed += page.texts();
        return 1;
    });
    forms::guarded([] { db::Query(host::Database1(), QStringLiteral("SELECT public.contabiliza()")).exec(); });
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].windowTitle, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(longest, 250);   // the grid shows the start of a long description ...
    EXPECT_TRUE(printed.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Empresa: FRIGORÍFICO CONTÁBIL")));
    EXPECT_TRUE(printed.contains(QStringLiteral("conta não parametrizada ").repeated(20)));   // ... the report all of it
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 0);

    // Nothing recorded: no list.
    op.calls.clear();
    erro().Translate(QStringLiteral("ERROR: CTB_ONLINE: outra"));
    EXPECT_TRUE(op.calls.empty());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 0);
}

} // namespace
