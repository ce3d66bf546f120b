#pragma once

#include "TF_Global_Form.h"

class QToolButton;

namespace korva::forms {

// The small OK/Cancel dialog of the password, plate and similar questions: "&OK" (B_OK) and
// "&Cancela" (B_Cancela) on the tool bar, fixed size, centred on the screen, Enter moving on to the
// next field. Both buttons only close the window: a descendant overrides B_OKClick and
// B_CancelaClick and tells the caller the outcome through members of its own, read after
// Operator::execModal returns.
class TFilter : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TFilter(QWidget *parent = nullptr);

    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;

protected:
    virtual void B_OKClick();
    virtual void B_CancelaClick();
};

} // namespace korva::forms
