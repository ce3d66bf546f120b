/*
 * Decides whether a record form holds unsaved changes: a closed form, or one with no record, never
 * does; otherwise one changed field is enough.
 */
#include "RegistroEdicao.h"

namespace korva::db {

bool RegistroAlterado(const RegistroEdicao *registro)
{
    if (!registro || registro->estado == RegistroEdicao::Estado::Fechado || !registro->temRegistro)
        return false;
    for (const CampoRegistro &campo : registro->campos) {
        if (campo.objetoGrande) {
            if (campo.modificado)
                return true;
        } else if (registro->estado == RegistroEdicao::Estado::Editando) {
            // Compared as text, so values of different variant types that print the same count as
            // unchanged.
            if (campo.novo.toString() != campo.antigo.toString())
                return true;
        } else if (registro->estado == RegistroEdicao::Estado::Inserindo) {
            if (!campo.novo.isNull())
                return true;
        }
    }
    return false;
}

} // namespace korva::db
