#pragma once

#include <QString>
#include <QVariant>

// The weighing panel's lookups (lot and product buttons, F3 in their fields), ready for the panel
// to call: each opens the long-lived lookup of one value over its statement, with the values of
// the statement bound, and returns the chosen code (null when nothing was chosen). The caller puts
// it into its field and runs the field's exit handling (forms::PoeResultado).
namespace korva::loadout {

// The company's production lots of origin 'T' and operation 'PR': "Número do Lote", "Descrição".
QString sqlPesquisaLote();
QVariant PesquisaLote(int empresa);

// Products whose line has origin 'T': "Código", "Descrição".
QString sqlPesquisaProduto();
QVariant PesquisaProduto();

} // namespace korva::loadout
