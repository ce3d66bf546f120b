#pragma once

#include "db/Query.h"
#include "forms/TFilter5.h"

class QComboBox;

namespace korva::forms {
class TNumEdit;
}

namespace korva::loadout::estorno {

// "Quantidade para Estorno": how many boxes the batch takes off the load (at most
// totalPermitidoEstorno, the load's box links) and the reason, one of the active reasons.
// "&OK" or Enter anywhere checks both and closes with OK; "&Cancela" closes with Cancel.
class TF_ExpedicaoNovoDetalheQtdeEstorno : public forms::TFilter5 {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovoDetalheQtdeEstorno(db::Connection &db, QWidget *parent = nullptr);

    int totalPermitidoEstorno = 0;
    forms::TNumEdit *edtQuantidadeEstorno = nullptr;
    QComboBox *cmbMotivoEstorno = nullptr;
    db::Query Q_MotivoEstorno;

    // The typed quantity and the selected reason's id (0 when none).
    int quantidade() const;
    double motivo() const;

    // What showing the dialog does: the active reasons again, the first one selected.
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void B_OKClick() override;
    bool FormKeyPress(QKeyEvent *event) override;
};

} // namespace korva::loadout::estorno
