#pragma once

#include "PortasBalanca.h"

#include <QMetaObject>
#include <functional>

class QComboBox;
class QWidget;

namespace korva::devices {

// The scale combo of the detail screen (cmbBalanca): one entry per row of the workstation's
// scale list, the scale's description as text and its item id as data; the first row (the
// default scale) is chosen.
void PreencherComboBalanca(QComboBox *cmbBalanca, const ConsultaBalancas &qryBalanca);

// Hidden with its label in reader mode; shown in scale mode, where a single scale leaves it
// disabled in the button-face colour and several make it a normal, enabled combo.
void AjustarComboBalanca(QComboBox *cmbBalanca, QWidget *rotulo, bool modoBalanca, int quantidadeBalancas);

// Runs the handler with the chosen row whenever the operator picks a scale, inside the
// screens' guard. qryBalanca must outlive the combo's connection.
QMetaObject::Connection LigarComboBalanca(QComboBox *cmbBalanca, const ConsultaBalancas &qryBalanca,
                                          std::function<void(const BalancaEstacao &)> cmbBalancaClick);

} // namespace korva::devices
