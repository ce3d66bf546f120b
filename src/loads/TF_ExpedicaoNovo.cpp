#include "TF_ExpedicaoNovo.h"

namespace korva::loads {

TF_ExpedicaoNovo::TF_ExpedicaoNovo(QWidget *parent) : forms::TF_Single_Form(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovo"));
    setWindowTitle(QStringLiteral("Expedição"));
}

} // namespace korva::loads
