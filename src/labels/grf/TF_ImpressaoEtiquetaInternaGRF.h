#pragma once

#include "forms/TF_Single_Form5.h"
#include "labels/grf/EnvioGrf.h"

class QTabWidget;
class QTableWidget;
class QToolButton;
class QPushButton;

namespace korva::labels::grf {

// "Selecionar Pacotes GRF": the packages of stored printer files, those the layouts in use
// (selection key 99, written by the caller) need already ticked. "&Arquivos" opens the file
// dialog for the ticked packages; "&Sair" empties key 99.
class TF_ImpressaoEtiquetaInternaGRF : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ImpressaoEtiquetaInternaGRF(QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;   // "Pacotes", "Layouts Utilizados"
    QTableWidget *gridPacotes = nullptr;
    QTableWidget *gridLayouts = nullptr;
    QPushButton *btnSelecionarTodos = nullptr, *btnDesmarcarTodos = nullptr, *btnInverterSelecao = nullptr;
    QToolButton *btnConfirmar = nullptr;  // "&Arquivos"
    QToolButton *btnPorta = nullptr;

    void btnConfirmarClick();
    void btnPortaClick();
    QList<PacoteGrf> pacotes() const;     // as ticked on the grid

protected:
    void B_SairClick() override;

private:
    void marca(int modo);                 // 1 all, 0 none, -1 invert
};

} // namespace korva::labels::grf
