#pragma once

#include <functional>

class QWidget;

namespace korva::forms {

// A field's exit handler: runs when the field loses the focus to another control of its window.
// A handler that refuses (returns false, or throws: Abort after its own message) keeps the focus
// in the field, so the operator cannot leave a wrong value behind. Record forms run it once more
// before saving (ExecutaOnExit); numeric edits and lookup helpers use the same handlers.
using TratadorSaida = std::function<bool(QWidget *campo)>;

void defineSaida(QWidget *campo, TratadorSaida tratador);
bool temSaida(const QWidget *campo);

// Runs the field's handler now, once; true when it accepted (or there is none). An error it
// throws passes on.
bool executaSaida(QWidget *campo);

// While it lives, the field's handler does not run on focus changes (it is detached).
class SaidaSuspensa {
public:
    explicit SaidaSuspensa(QWidget *campo);
    ~SaidaSuspensa();
    SaidaSuspensa(const SaidaSuspensa &) = delete;
    SaidaSuspensa &operator=(const SaidaSuspensa &) = delete;

private:
    QWidget *m_campo;
    bool m_antes = false;
};

} // namespace korva::forms
