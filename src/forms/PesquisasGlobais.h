#pragma once

#include <QVariant>
#include <functional>

class QLineEdit;

namespace korva::db { class Connection; }

namespace korva::forms {

class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

// The lookup dialogs that live from the library's start-up to its exit (null before and after).
TF_PesquisaGlobal *F_PesquisaGlobal();
TF_PesquisaGlobal2 *F_PesquisaGlobal2();
TF_PesquisaGlobal5 *F_PesquisaGlobal5();
TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report();

// Start-up: creates the four, in this order. Exit: frees them in the same order, each global
// reference cleared before its dialog goes.
void CriaPesquisasGlobais();
void LiberaPesquisasGlobais();

// The connection the lookups read (the library's shared one); the library sets it at start-up.
void DefineConexaoPesquisas(std::function<db::Connection &()> conexao);
db::Connection &ConexaoPesquisas();

// What every caller of a lookup does with its answer: a value that is not null goes into the
// field (a number field takes it as its value) and the field's exit handler runs as if the
// operator had typed it. False, and the field untouched, when nothing was chosen.
bool PoeResultado(const QVariant &valor, QLineEdit *campo, const std::function<void()> &aoSair);

} // namespace korva::forms
