#pragma once

#include "TF_Global_Form.h"

class QToolButton;

namespace korva::forms {

// The OK/Cancel dialog whose buttons finish the field being edited first: each clears the
// active control (its exit handler runs; a field that refuses keeps the focus and the dialog
// stays), then "&OK" closes with Accepted and "&Cancela" with Rejected. Enter walks a grid's
// columns and moves on from every other control, multi-line boxes included.
class TFilter5 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TFilter5(QWidget *parent = nullptr);

    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;

protected:
    virtual void B_OKClick();
    virtual void B_CancelaClick();
    bool FormKeyPress(QKeyEvent *event) override;
    // Clears the active control; false when the field refused to be left.
    bool limpaControleAtivo();
};

} // namespace korva::forms
