#pragma once

#include "LeituraBalanca.h"

#include <QLabel>
#include <QWidget>

class QCheckBox;
class QTimer;
class QToolButton;

namespace korva::devices {
class PortaSerial;
}

namespace korva::loadout {

// The confirmation lamp: an on/off light, never clicked.
class Lampada : public QLabel {
    Q_OBJECT
public:
    explicit Lampada(QWidget *parent = nullptr);
    bool ligada() const { return m_ligada; }
    void setLigada(bool ligada);

private:
    bool m_ligada = false;
};

// The scale's read-out on the weighing panel: gross, tare and net figures under their
// captions, the confirmation lamp, "Peso Confirmado!" for five seconds after a weighing was
// recorded, "Pesagem Automática", the weighing on/off button (F6), the file-fed scale's
// switch and the scale set-up button. It only shows what the scale reading decided
// (MostradorBalanca) and passes the operator's clicks on; the detail screen wires it.
class PainelBalanca : public QWidget {
    Q_OBJECT
public:
    explicit PainelBalanca(QWidget *parent = nullptr);

    // The figures, the lamp and "Peso Confirmado!" of a decision of the scale reading.
    void aplica(const MostradorBalanca &m);
    // Weighing on or off (F6): the button's caption, colour and picture, "Pesagem Desativada",
    // the captions and figures (cleared when off, "Peso Bruto"/"Tara"/"Líquido" and
    // "0,0"/"0,000"/"0,0" when back on).
    void mostraPesagemAtiva(bool ativa);
    // "Peso Confirmado!" and its 5-second timer.
    void mostraPesoConfirmado();
    void TmrPesoConfirmadoTimer();

    QLabel *Label19, *Label20, *Label21;   // captions
    QLabel *Label22, *Label23, *Label24;   // gross, tare, net
    Lampada *LedConfirma;
    QLabel *LblPesoConfirmado;
    QTimer *TmrPesoConfirmado;
    QCheckBox *cbPesaAutomatico;
    QToolButton *B_Desativa;
    QLabel *label_pesagem_desativada;
    QCheckBox *b_Liga;                     // file-fed scale on/off
    QToolButton *B_Porta_Balanca;
};

// The serial set-up dialog of the scale port ("&Balança"): port name, baud rate, data bits,
// stop bits, parity and flow control. On OK the settings are applied to the port and saved in
// "PORT.INI" of the work folder. Runs through the installed Operator (tests answer it).
// True when the operator confirmed.
bool ConfiguraPortaBalanca(devices::PortaSerial &porta, QWidget *parent);

} // namespace korva::loadout
