/*
 * Builds an OK/Cancel dialog whose buttons end it through done() with Accepted or Rejected, but
 * only after limpaControleAtivo lets the focused control go; FormKeyPress takes over plain Enter,
 * cycling a grid's columns and otherwise moving to the next control.
 */
#include "TFilter5.h"

#include "Guard.h"
#include "TNumEdit.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace korva::forms {

TFilter5::TFilter5(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("Filter5"));
    setKeyPreview(true);
    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    connect(B_OK, &QToolButton::clicked, this, guard([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guard([this] { B_CancelaClick(); }));
}

bool TFilter5::limpaControleAtivo()
{
    QPointer<QWidget> foco = focusWidget();
    // Nothing holds the focus, so there is no field to finish.
    if (!foco)
        return true;
    if (auto *numero = qobject_cast<TNumEdit *>(foco.data())) {
        // The number box runs its exit (and range check) once, here.
        if (!numero->Sai())
            return false;
        // Without this, the clearFocus below would make the number box's focusOutEvent run Sai a
        // second time.
        numero->dispensaProximaSaida();
    }
    // Losing the focus lets any other control run its own exit handling before the dialog ends.
    foco->clearFocus();
    return true;
}

void TFilter5::B_OKClick()
{
    if (limpaControleAtivo())
        done(QDialog::Accepted);
}

void TFilter5::B_CancelaClick()
{
    if (limpaControleAtivo())
        done(QDialog::Rejected);
}

bool TFilter5::FormKeyPress(QKeyEvent *event)
{
    // Shift and keypad Enter count as plain Enter; with Ctrl, Alt or Meta the key goes to the base
    // form.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!enter)
        return TF_Global_Form::FormKeyPress(event);
    QWidget *foco = QApplication::focusWidget();
    if (auto *grade = qobject_cast<QTableView *>(foco)) {
        const QModelIndex atual = grade->currentIndex();
        if (atual.isValid()) {
            const QHeaderView *h = grade->horizontalHeader();
            const int n = h->count();
            // Walks the visual order from the next column, wrapping: with 4 columns and the
            // current at visual 3, i=1 gives (3+1)%4=0, the first column; hidden ones are skipped,
            // and i=n lands back on the current column.
            for (int i = 1; i <= n; ++i) {
                const int coluna = h->logicalIndex((h->visualIndex(atual.column()) + i) % n);
                if (!grade->isColumnHidden(coluna)) {
                    grade->setCurrentIndex(grade->model()->index(atual.row(), coluna, atual.parent()));
                    break;
                }
            }
        }
        // Enter in a grid is always consumed, even with no current cell, so it never moves the
        // focus out of the grid.
        return true;
    }
    // An error of the move (an exit handler that fails) is ignored: the key is dealt with.
    try {
        focusNextChild();
    } catch (...) {
    }
    return true;
}

} // namespace korva::forms
