#pragma once

#include <QMessageBox>
#include <QString>

class QPrinter;
class QWidget;

namespace korva::forms {

// The one way every message, question and dialog reaches the operator. The screens use the
// installed operator (real windows by default); tests install a scripted one that answers from
// a queue, so nothing ever waits on a modal window.
class Operator {
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~Operator();

    // A standard box with an OK button.
    virtual void message(Icon icon, const QString &title, const QString &text) = 0;
    virtual QMessageBox::StandardButton question(const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    // Shows a window modally and returns its result once it is closed (0 for a plain widget).
    virtual int execModal(QWidget *window) = 0;
    // The printer dialog; true when the operator confirmed it and `printer` is set up.
    virtual bool choosePrinter(QPrinter &printer, QWidget *parent) = 0;

    static Operator &current();
    // Not owned; nullptr goes back to the real windows.
    static void install(Operator *op);
};

} // namespace korva::forms
