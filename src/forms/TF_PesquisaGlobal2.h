#pragma once

#include "TF_PesquisaBase.h"

namespace korva::forms {

// Lookup of one value: the dialog adds the search condition on a chosen column. Operators
// "Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>".
class TF_PesquisaGlobal2 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    // The value of column `ResultField` (1-based) of the chosen row; null when cancelled.
    // `parametros` are the caller's statement's own named parameters, always bound.
    QVariant Open(const QString &SQL, int ResultField, pgStyle Style, int DefaultOperator, int DefaultField,
                  const QVariantMap &parametros = {});
};

} // namespace korva::forms
