#include "ErrorHandler.h"

#include "Operator.h"

namespace korva::forms {

namespace {
ErrorHandler *installed = nullptr;
}

ErrorHandler::~ErrorHandler() = default;

void ErrorHandler::handle(const QString &rawMessage)
{
    Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), rawMessage);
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
