#pragma once

#include "TF_Global_Form.h"

#include <functional>

class QAbstractButton;

namespace korva::forms {

// A report's option window with "Visualiza" (screen) and "Imprime" (printer). Neither button
// can be pressed again while a report runs from one of them.
class TF_Print_Form : public TF_Global_Form {
    Q_OBJECT
public:
    // The descendant's print routine; the sender tells which button was pressed.
    using PrintHandler = std::function<void(QAbstractButton *sender)>;

    explicit TF_Print_Form(QWidget *parent = nullptr);

    // True while a print handler runs.
    bool BotaoClicado() const { return m_botaoClicado; }

protected:
    void setPrintHandlers(PrintHandler visualiza, PrintHandler imprime);
    // One routine for both buttons.
    void setPrintHandler(const PrintHandler &handler) { setPrintHandlers(handler, handler); }

    void showEvent(QShowEvent *event) override;

    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;

private:
    void printButtonClick(QAbstractButton *sender, PrintHandler handler);

    PrintHandler EventoVisualizaFilho;
    PrintHandler EventoImprimeFilho;
    bool m_botaoClicado = false;
};

} // namespace korva::forms
