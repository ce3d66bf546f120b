/*
 * Reads the session's withheld program rights from database functions. It also writes a dataset's
 * cached changes inside either its own transaction or a savepoint, chosen by whether the
 * connection already has a transaction open.
 */
#include "GravacaoRegistro.h"

#include "Abort.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "db/Transaction.h"

namespace korva::forms {

Direitos LeDireitos(db::Connection &db)
{
    db::Query q(db, QStringLiteral(
        "SELECT coalesce(KORVA.PKG_KORVA_GET_NO_INSERT(), 0) AS NO_INSERT, "
        "coalesce(KORVA.PKG_KORVA_GET_NO_UPDATE(), 0) AS NO_UPDATE, "
        "coalesce(KORVA.PKG_KORVA_GET_NO_DELETE(), 0) AS NO_DELETE"));
    q.open();
    // A right counts as withheld only when its function returns 1; a null result becomes 0 through
    // coalesce.
    return {q.number(QStringLiteral("NO_INSERT")) == 1, q.number(QStringLiteral("NO_UPDATE")) == 1,
            q.number(QStringLiteral("NO_DELETE")) == 1};
}

void GravaAlteracoes(db::DataSet &dados, int operacao, const std::function<void(int)> &onCommit)
{
    db::Connection &db = dados.connection();
    auto trabalho = [&] {
        dados.applyUpdates();
        if (onCommit)
            onCommit(operacao);
    };
    if (!db.inTransaction()) {
        db::Transaction t(db);
        trabalho();
        // A step of the hook refused (and said why): everything was rolled back.
        if (!t.commit())
            throw Abort();
    } else {
        db::withSavepoint(db, trabalho);
    }
    // Runs only if nothing above threw, so the dataset's cache is cleared only after the changes
    // and the hook have succeeded.
    dados.commitUpdates();
}

} // namespace korva::forms
