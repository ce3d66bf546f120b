#include "TF_ExpedicaoNovo.h"

namespace korva::loads {

TF_ExpedicaoNovo::TF_ExpedicaoNovo(QWidget *parent) : forms::TF_Single_Form(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovo"));
    setWindowTitle(QStringLiteral("Expedição"));
    resize(1024, 680);
}

} // namespace korva::loads
