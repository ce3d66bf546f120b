#pragma once

#include "TF_PesquisaBase.h"

namespace korva::forms {

// As dialog 2, with an initial order, ROWID columns hidden and a search that finds one row
// choosing it at once. Operators "Iniciado", "Finalizado", "Contendo", "=", ... ; the search
// button only with a text typed.
class TF_PesquisaGlobal5 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    // `OrderField`: a column name of the statement's result for the initial order (may be empty).
    QVariant Open(const QString &SQL, int ResultField, const QString &OrderField, pgStyle Style, int DefaultOperator,
                  int DefaultField, const QVariantMap &parametros = {});
};

// Made and freed with the other long-lived lookups; no screen opens it.
class TF_PesquisaGlobal5Report : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);
};

} // namespace korva::forms
