#pragma once

#include <QList>
#include <QVariant>

namespace korva::db {

// A record being edited, as a record form sees it: whether a record form has unsaved changes.
struct CampoRegistro {
    QVariant antigo, novo;
    bool objetoGrande = false;   // large-object field
    bool modificado = false;     // its modified mark (large objects only)
};
struct RegistroEdicao {
    enum class Estado { Fechado, Navegando, Editando, Inserindo };
    Estado estado = Estado::Fechado;
    bool temRegistro = false;
    QList<CampoRegistro> campos;
};
bool RegistroAlterado(const RegistroEdicao *registro);

} // namespace korva::db
