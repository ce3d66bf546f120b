#include "Guard.h"

#include "Abort.h"
#include "ErrorHandler.h"
#include "Operator.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QString>

namespace korva::forms {

namespace {

// The handler itself may fail (a lost connection while translating); that must not reach the
// event loop either.
void report(const QString &text)
{
    try {
        ErrorHandler::current().handle(text);
    } catch (...) {
        qWarning("korva: error handler failed while reporting: %s", qPrintable(text));
    }
}

} // namespace

bool ReconectaBanco(db::Connection &db)
{
    // About half a minute of tries, one every second and a half; each try is bounded by the
    // connection's own time-out.
    return Operator::current().aguardaReconexao(db::textoConexaoPerdida, [&db] { return db.reconecta(); }, 20, 1500);
}

void guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Abort &) {
        // The screen has already told the operator; nothing more to say.
    } catch (const db::DbError &e) {
        if (e.perdaConexao()) {
            try {
                ErrorHandler::current().perdaConexao();
            } catch (...) {
                qWarning("korva: error handler failed while reconnecting");
            }
            return;
        }
        report(e.rawText());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Erro inesperado."));
    }
}

} // namespace korva::forms
