/*
 * Reads the session user's rights and closes or re-opens a load's shipping through the sales
 * package's database functions. DireitoFuncionario maps the requested column onto a fixed list
 * before building its statement. EncerraExpedicao gives each load a transaction of its own and
 * collects closed, skipped and first-failure results instead of stopping. DesfazEncerramento runs
 * its reversal in a single transaction.
 */
#include "EncerramentoRomaneio.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"

#include <QStringList>
#include <stdexcept>

namespace korva::loads {

double DireitoFuncionario(db::Connection &db, const QString &coluna)
{
    static const QStringList colunas = {QStringLiteral("PERMITE_ENCERRAR_ROMANEIO_EXP"),
                                        QStringLiteral("PERMITE_ESTORNO_FECH_EXPEDICAO"),
                                        QStringLiteral("ALTERAR_NOTA_SAIDA")};
    // The column is chosen from a fixed list, so no name from outside reaches the statement.
    const int i = colunas.indexOf(coluna.toUpper());
    // Matching is on the upper-cased name, so 'alterar_nota_saida' picks the third entry; any
    // other name returns 0 without querying.
    if (i < 0)
        return 0;
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ %1 AS DIREITO FROM KORVA_RH.FUNCIONARIO "
                                   "WHERE lower(trim(USERNAME)) = lower(trim(session_user))").arg(colunas.at(i)));
    q.open();
    return q.isEmpty() ? 0 : q.number(QStringLiteral("DIREITO"));
}

ResultadoEncerramento EncerraExpedicao(db::Connection &db, const QList<RomaneioSelecionado> &romaneios)
{
    ResultadoEncerramento r;
    for (const RomaneioSelecionado &s : romaneios) {
        // 'M' loads are listed as ignored without opening a transaction.
        if (s.localExpedicao == QLatin1String("M")) {
            r.ignorados << s.numero;
            continue;
        }
        try {
            db::Transaction t(db);
            db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ KORVA_VEN.PKG_ROMANEIO_ENCERRAR_EXPEDICAO_ROMANEIO(:ROMANEIO)"));
            q.bind(QStringLiteral("ROMANEIO"), s.numero).open();
            // A refused commit is raised as an error, so the catch below counts the load as
            // ignored like any other failure.
            if (!t.commit())
                throw std::runtime_error("encerramento não gravado");
            r.encerrados << s.numero;
        } catch (...) {
            r.ignorados << s.numero;
            // Only the first failure is kept; later failures still mark their load as ignored.
            if (!r.primeiroErro)
                r.primeiroErro = std::current_exception();
        }
    }
    return r;
}

void DesfazEncerramento(db::Connection &db, double romaneio)
{
    db::Transaction t(db);
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ KORVA_VEN.PKG_ROMANEIO_DESFAZ_ENCERR_EXPED_ROMANEIO(:ROMANEIO)"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    t.commit();
}

} // namespace korva::loads
