#pragma once

#include "TF_Single_Form5.h"

class QPrinter;

namespace korva::forms {

// A consultation window: locate, details, print and chart buttons (the chart one hidden) and a
// printer dialog. Descendants wire the buttons and hide those they do not use.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);

protected:
    // Finishes a pending edit by taking the focus away from the field being edited.
    virtual void B_LocalizaClick();
    // The printer dialog, through the operator.
    bool executePrintDialog(QPrinter &printer);

    QToolButton *B_Localiza = nullptr;
    QToolButton *b_detalhe = nullptr;
    QToolButton *b_imprime = nullptr;
    QToolButton *b_grafico = nullptr;
};

} // namespace korva::forms
