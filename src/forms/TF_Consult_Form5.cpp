/*
 * Builds the consultation window's four tool buttons with the chart one hidden, wires only the
 * locate button, and sends the printer dialog through the current operator.
 */
#include "TF_Consult_Form5.h"

#include "Guard.h"
#include "Operator.h"

#include <QToolButton>

namespace korva::forms {

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), {});
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"), {});
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"), {});
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"), {});
    b_grafico->hide();
    connect(B_Localiza, &QToolButton::clicked, this, guard([this] { B_LocalizaClick(); }));
}

void TF_Consult_Form5::B_LocalizaClick()
{
    // Clearing the focus sends the edited field its focus-out now, so anything attached to it,
    // such as an exit handler, runs before the locate.
    if (QWidget *active = focusWidget())
        active->clearFocus();
}

bool TF_Consult_Form5::executePrintDialog(QPrinter &printer)
{
    return Operator::current().choosePrinter(printer, this);
}

} // namespace korva::forms
