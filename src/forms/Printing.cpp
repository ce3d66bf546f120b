/*
 * Grants printing to every form and ignores the name.
 */
#include "Printing.h"

namespace korva::forms {

bool PermiteImprimir(const QString &formName)
{
    Q_UNUSED(formName);
    return true;
}

} // namespace korva::forms
