#pragma once

#include "Operator.h"

namespace korva::forms {

// The operator seen through real windows: standard message boxes and modal event loops.
class WindowOperator : public Operator {
public:
    void message(Icon icon, const QString &title, const QString &text) override;
    QMessageBox::StandardButton question(const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    int execModal(QWidget *window) override;
    bool choosePrinter(QPrinter &printer, QWidget *parent) override;
};

} // namespace korva::forms
