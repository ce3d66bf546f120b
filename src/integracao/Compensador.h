#pragma once

// The library's background sender of compensations: a round at start, every minute and right
// after a post's unit of work ended, on the user-interface thread, one round at a time. Off
// until the library opens its screen (IniciaCompensador), so that a program that only links the
// library sends nothing by itself.
namespace korva::integracao {

void IniciaCompensador();
void ParaCompensador();
// A round soon (when the sender runs).
void AgendaRodadaCompensacao();

// Seconds a post recorded and not accepted waits for its closure's next attempt before it is
// compensated.
constexpr int kCarenciaCompensacao = 120;

} // namespace korva::integracao
