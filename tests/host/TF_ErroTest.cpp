// The error box: the database's translation, its fallback, and the accounting list.
#include "HostFixture.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "host/DataModule.h"
#include "host/TF_Erro.h"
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
    const auto pending = [this](const QString &documento) {
        sql(QStringLiteral("INSERT INTO KORVA_FIS.INCONSISTENCIA_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                           "VALUES (1, localtimestamp, 'ROM-1', 'NF', '%1', repeat('conta não parametrizada ', 20))").arg(documento));
    };
    pending(QStringLiteral("123"));
    pending(QStringLiteral("124"));
    int rows = -1;
    QString descricao;
    op.onModal([&](QWidget *w) {
        auto *grid = w->findChild<QTableView *>(QStringLiteral("Grid"));
        rows = grid->model()->rowCount();
        descricao = static_cast<host::TF_ProcessarContabilizacaoInconsistencia *>(w)->Q_Inconsistencia.value(0, QStringLiteral("DESCRICAO")).toString();
        return 1;
    });
    erro().Translate(QStringLiteral("ERROR: CTB_ONLINE: lançamento sem conta"));
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].windowTitle, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(descricao.size(), 250);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 0);

    // Nothing recorded: no list.
    op.calls.clear();
    erro().Translate(QStringLiteral("ERROR: CTB_ONLINE: outra"));
    EXPECT_TRUE(op.calls.empty());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt(), 0);
}

} // namespace
