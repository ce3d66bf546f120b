#pragma once

#include "forms/TFilter.h"

#include <QVariant>

class QLabel;
class QLineEdit;

namespace korva::loads {

// Asks for the truck's plate and finds its open weighing: tare taken, gross weight not yet,
// not cancelled, created in the last three days, and free or already on this load. "&OK" or
// Enter in the plate box searches and closes; "&Cancela", Esc or closing the window gives up.
//
//     TF_ExpedicaoPlaca dlg(sequencialRomaneio);
//     dlg.MaskEdit1->setText(placaConhecida);   // optional
//     forms::Operator::current().execModal(&dlg);
//     if (dlg.pesagem_ok) ... dlg.id_pesagem ...
class TF_ExpedicaoPlaca : public forms::TFilter {
    Q_OBJECT
public:
    explicit TF_ExpedicaoPlaca(double sequencialRomaneio, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    // Three letters, a space, a digit, a letter or digit and two digits ("ABC 1D23"), in upper
    // case; the space is part of the text.
    QLineEdit *MaskEdit1 = nullptr;

    double sequencial_romaneio = 0;   // the load the weighing is for
    QVariant id_pesagem;              // the weighing found; null when none
    bool pesagem_ok = false;          // a weighing was found
    bool cancelou = false;            // the operator gave up

protected:
    void B_OKClick() override;
    void B_CancelaClick() override;
    bool FormKeyPress(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_answered = false;   // closed through "&OK" or "&Cancela"
};

} // namespace korva::loads
