#pragma once

#include "forms/TF_Global_Form.h"

class QComboBox;
class QGroupBox;

namespace korva::labels {

// The printer dialog of the detail screen ("Impressora"): the session's label port, chosen
// from the usual names or typed. Every change is the session's port at once (this load and the
// next ones); closing stores it in PORT.INI of the work folder, section F_ExpedicaoNovo, key PORT,
// where the load screen reads it at its next start. The file's other sections are kept.
class TF_ExpedicaoNovoDetalheImpressora : public forms::TF_Global_Form {
    Q_OBJECT
public:
    // `portaSessao` is the load screen's porta_impressora; it must outlive the dialog.
    explicit TF_ExpedicaoNovoDetalheImpressora(QString &portaSessao, QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;   // "Porta Impressora"
    QComboBox *ComboBox1 = nullptr;

    // Closing by any way (the exit button, Esc, the window's frame) stores the port.
    void done(int resultado) override;

private:
    QString &m_porta;
};

// The port dialog of the stored label images ("Porta Impressão"). Its choice lives in a
// one-line file of its own, "[PORTA] <port>", in the work folder (PORTAIMPRESSAO.INI), apart
// from PORT.INI. `porta` holds the confirmed port.
class TF_PortaImpressao : public forms::TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_PortaImpressao(QWidget *parent = nullptr);

    static QString arquivo();          // the one-line file
    static QString portaGravada();     // the port the file holds (empty when none)

    QGroupBox *GroupBox1 = nullptr;   // "Porta"
    QComboBox *ComboBox1 = nullptr;
    class QToolButton *b_OK = nullptr;
    QString porta;

    void b_OKClick();
};

} // namespace korva::labels
