#pragma once

#include <exception>

namespace korva::forms {

// The silent cancel: a screen throws it after it has shown its own message, to end the action.
// guarded() swallows it; it never reaches the error handler.
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Operação cancelada"; }
};

} // namespace korva::forms
