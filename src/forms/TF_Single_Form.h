#pragma once

#include "TF_Global_Form.h"

namespace korva::forms {

// A sizeable screen with the exit button and menu; Enter moves on from every field, multi-line
// boxes included.
class TF_Single_Form : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget *parent = nullptr);
};

} // namespace korva::forms
