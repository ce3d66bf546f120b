#include "Guard.h"

#include "Abort.h"
#include "ErrorHandler.h"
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

void guarded(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Abort &) {
        // The screen has already told the operator; nothing more to say.
    } catch (const db::DbError &e) {
        report(e.rawText());
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Erro inesperado."));
    }
}

} // namespace korva::forms
