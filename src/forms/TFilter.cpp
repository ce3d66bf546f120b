/*
 * Builds a plain OK/Cancel dialog: two tool buttons, each connected through guard() to a virtual
 * handler, so a descendant's override runs wrapped by guard() whenever its button is clicked.
 */
#include "TFilter.h"

#include "Guard.h"

#include <QToolButton>

namespace korva::forms {

TFilter::TFilter(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("Filter"));
    setKeyPreview(true);
    setEnterNavigation(EnterNavigation::MemosTakeEnter);
    // No hint text: an empty QString is passed for both buttons.
    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    connect(B_OK, &QToolButton::clicked, this, guard([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guard([this] { B_CancelaClick(); }));
}

void TFilter::B_OKClick()
{
    close();
}

void TFilter::B_CancelaClick()
{
    close();
}

} // namespace korva::forms
