#pragma once

#include <QString>

namespace korva::forms {

// Where every error that no screen caught ends. The host installs its translator; until then the
// raw text is shown in a critical box through the operator.
class ErrorHandler {
public:
    virtual ~ErrorHandler();
    virtual void handle(const QString &rawMessage);

    static ErrorHandler &current();
    // Not owned; nullptr goes back to the plain box.
    static void install(ErrorHandler *handler);
};

} // namespace korva::forms
