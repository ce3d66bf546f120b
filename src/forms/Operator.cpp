#include "Operator.h"

#include "WindowOperator.h"

namespace korva::forms {

namespace {
Operator *installed = nullptr;
}

Operator::~Operator() = default;

Operator &Operator::current()
{
    if (installed)
        return *installed;
    static WindowOperator real;
    return real;
}

void Operator::install(Operator *op)
{
    installed = op;
}

} // namespace korva::forms
