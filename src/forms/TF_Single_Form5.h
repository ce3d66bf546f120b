#pragma once

#include "TF_Global_Form.h"

namespace korva::forms {

// As TF_Single_Form, but a multi-line box keeps Enter for its new lines.
class TF_Single_Form5 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
};

} // namespace korva::forms
