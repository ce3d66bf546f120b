/*
 * Fills, shows and wires the scale combo from a workstation's scale list. The combo's items follow
 * the list's row order, so the activated index maps straight back to a row of the list in the
 * handler.
 */
#include "ComboBalanca.h"

#include "forms/Guard.h"

#include <QApplication>
#include <QComboBox>

namespace korva::devices {

void PreencherComboBalanca(QComboBox *cmbBalanca, const ConsultaBalancas &qryBalanca)
{
    // Signals are blocked while the items are rebuilt, so clearing and refilling fire no selection
    // handlers.
    const QSignalBlocker bloqueio(cmbBalanca);
    cmbBalanca->clear();
    for (const BalancaEstacao &b : qryBalanca.linhas())
        cmbBalanca->addItem(b.descricaoBalanca, b.idParametroBalancaItem);
    cmbBalanca->setCurrentIndex(qryBalanca.IsEmpty() ? -1 : 0);
}

void AjustarComboBalanca(QComboBox *cmbBalanca, QWidget *rotulo, bool modoBalanca, int quantidadeBalancas)
{
    cmbBalanca->setVisible(modoBalanca);
    if (rotulo)
        rotulo->setVisible(modoBalanca);
    if (!modoBalanca)
        return;
    const bool unica = quantidadeBalancas == 1;
    cmbBalanca->setEnabled(!unica);
    QPalette paleta = cmbBalanca->palette();
    const QPalette padrao = QApplication::palette(cmbBalanca);
    // A single scale gets the button colour as its base, so the disabled combo reads as fixed;
    // several scales restore the default base.
    paleta.setColor(QPalette::Base, unica ? padrao.color(QPalette::Button) : padrao.color(QPalette::Base));
    cmbBalanca->setPalette(paleta);
}

QMetaObject::Connection LigarComboBalanca(QComboBox *cmbBalanca, const ConsultaBalancas &qryBalanca,
                                          std::function<void(const BalancaEstacao &)> cmbBalancaClick)
{
    return QObject::connect(cmbBalanca, &QComboBox::activated, cmbBalanca,
                            forms::guard([&qryBalanca, handler = std::move(cmbBalancaClick)](int linha) {
                                // The index is checked against the list's current row count before
                                // its row is read.
                                if (linha >= 0 && linha < qryBalanca.RecordCount())
                                    handler(qryBalanca.linhas()[linha]);
                            }));
}

} // namespace korva::devices
