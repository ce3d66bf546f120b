#pragma once

#include <QString>

namespace korva::forms {

// Whether the named form may print and preview its reports. Every form may.
bool PermiteImprimir(const QString &formName);

} // namespace korva::forms
