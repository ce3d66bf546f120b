#include "TF_Print_Form.h"

#include "Guard.h"
#include "Printing.h"

#include <QToolButton>

namespace korva::forms {

TF_Print_Form::TF_Print_Form(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_Print_Form"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setKeyPreview(true);
    setEnterNavigation(EnterNavigation::MemosMoveOn);

    B_Visualiza = addToolButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibe o relatório no vídeo"));
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprime o relatório"));
    addToolBarDivider(QStringLiteral("Divider1"));
    createExitButton(QStringLiteral("Fecha a tela"));

    connect(B_Visualiza, &QToolButton::clicked, this,
            guard([this] { printButtonClick(B_Visualiza, EventoVisualizaFilho); }));
    connect(B_Imprime, &QToolButton::clicked, this,
            guard([this] { printButtonClick(B_Imprime, EventoImprimeFilho); }));
}

void TF_Print_Form::setPrintHandlers(PrintHandler visualiza, PrintHandler imprime)
{
    EventoVisualizaFilho = std::move(visualiza);
    EventoImprimeFilho = std::move(imprime);
}

void TF_Print_Form::showEvent(QShowEvent *event)
{
    TF_Global_Form::showEvent(event);
    const bool allowed = PermiteImprimir(objectName());
    B_Visualiza->setEnabled(allowed);
    B_Imprime->setEnabled(allowed);
}

// The handler is a copy: it may rebind the buttons while it runs.
void TF_Print_Form::printButtonClick(QAbstractButton *sender, PrintHandler handler)
{
    // Taking the focus away first lets the field being edited finish (its exit handler runs)
    // before the report reads it.
    if (QWidget *active = focusWidget())
        active->clearFocus();
    // A report that waits on the operator or the database spins the event loop; a second
    // click arriving meanwhile is dropped.
    if (m_botaoClicado || !handler)
        return;
    m_botaoClicado = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_botaoClicado};
    handler(sender); // an error passes on to guarded(), after the flag is back to false
}

} // namespace korva::forms
