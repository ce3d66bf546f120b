#pragma once

#include <QString>

namespace korva::forms {

// Where every error that no screen caught ends. The host installs its translator; until then the
// raw text is shown in a critical box through the operator.
class ErrorHandler {
public:
    virtual ~ErrorHandler();
    virtual void handle(const QString &rawMessage);
    // The database link was lost under the operation that failed: the operator is told once,
    // never with the client library's English text. The host's handler also waits for the
    // database to come back; this plain one only says so.
    virtual void perdaConexao();

    static ErrorHandler &current();
    // Not owned; nullptr goes back to the plain box.
    static void install(ErrorHandler *handler);
};

} // namespace korva::forms
