#pragma once

#include <QDialog>
#include <QObject>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korva::loadout {
class TF_ExpedicaoNovoDetalhe;
}

namespace korva::loadout::gancheira {

class RotinaGancheira;
class TelaGancheira;

// "Etiquetas Lidas": the labels of the pieces of one weighing, read one by one before the scale
// weighs them together. Not modal and always on top; created once with the detail screen and
// living as long as it. Leaves only through "&OK" (every piece read) or "&Cancela" (list emptied).
class TF_ExpedicaoNovoDetalheLeituraEtiqueta : public QDialog {
    Q_OBJECT
public:
    TF_ExpedicaoNovoDetalheLeituraEtiqueta(RotinaGancheira &rotina, QWidget *parent);

    // Shown for a first label: "Manual <F10>" of the screen and the reader type decide F12.
    void abre(bool manualTela, const QString &tipoLeitor, bool imprimeCadaPeca);
    void edtCodBarManualExit();
    void edtQuantidadePecasExit();
    void btnOKClick();
    void btnCancelaClick();
    // The labels read and the pieces expected.
    int qtd_registros = 0;
    void atualizaResumo();

    QCheckBox *cbCodBarManual, *ckbImprimirEtiquetaParaCadaPeca;
    QLineEdit *edtCodBarManual;
    QSpinBox *edtQuantidadePecas;
    QLabel *lblLidas, *lblRestantes;
    QListWidget *grdEtiquetas;
    QPushButton *btnOK, *btnCancela;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void fecha(bool ok);
    void cbCodBarManualClick();
    RotinaGancheira &rotina;
    bool m_fechando = false;
};

// Installs the rack and several-label routines and "Etiquetas Lidas" on the detail screen
// (children of it), once its read routine exists.
void InstalaGancheira(TF_ExpedicaoNovoDetalhe &tela);
// The screen's dialog (null before InstalaGancheira).
TF_ExpedicaoNovoDetalheLeituraEtiqueta *EtiquetasLidas(TF_ExpedicaoNovoDetalhe &tela);

} // namespace korva::loadout::gancheira
