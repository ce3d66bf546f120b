#pragma once

#include "TF_PesquisaBase.h"

#include <QStringList>
#include <optional>

class QPushButton;

namespace korva::forms {

// Lookup of several values: as dialog 5, with a tick column before the caller's columns. The
// ticks live on the client; the grid sorts by its own column headers. Made for one use.
class TF_PesquisaMultiplaSelecao : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaMultiplaSelecao(QWidget *parent = nullptr);

    // The values of column `ResultField` (the caller's columns from 1) of the ticked rows in grid
    // order; the one row's value when the list has a single row, ticked or not; an empty list
    // when several rows and none ticked; nothing when cancelled.
    std::optional<QStringList> Open(const QString &SQL, int ResultField, const QString &OrderField, int DefaultOperator,
                                    int DefaultField, const QVariantMap &parametros = {});

    QPushButton *b_SelecionarTodos = nullptr, *b_DesmarcarTodos = nullptr, *b_InverterSelecao = nullptr;
};

// A value of a row as the list gives it back (whole numbers without decimals, dates dd/mm/yyyy).
QString textoResultado(const QVariant &valor);

} // namespace korva::forms
