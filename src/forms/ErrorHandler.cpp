/*
 * Keeps one process-wide handler pointer that current() returns when set. Otherwise current()
 * returns a function-local static plain handler whose methods show critical boxes through the
 * current operator.
 */
#include "ErrorHandler.h"

#include "Operator.h"

namespace korva::forms {

namespace {
// Set by install, which does not take ownership.
ErrorHandler *installed = nullptr;
}

ErrorHandler::~ErrorHandler() = default;

void ErrorHandler::handle(const QString &rawMessage)
{
    Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), rawMessage);
}

void ErrorHandler::perdaConexao()
{
    Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"),
                                QStringLiteral("Conexão com o banco de dados perdida. Repita a operação."));
}

ErrorHandler &ErrorHandler::current()
{
    if (installed)
        return *installed;
    static ErrorHandler plain;
    return plain;
}

void ErrorHandler::install(ErrorHandler *handler)
{
    installed = handler;
}

} // namespace korva::forms
