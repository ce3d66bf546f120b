#pragma once

#include "forms/TF_Single_Form.h"

namespace korva::loads {

// The shipping screen: the load list, hub of the shipping function.
class TF_ExpedicaoNovo : public forms::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovo(QWidget *parent = nullptr);
};

} // namespace korva::loads
