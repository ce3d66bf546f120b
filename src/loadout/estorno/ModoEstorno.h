#pragma once

#include "RotinaEstorno.h"

#include <QObject>
#include <memory>

class QAction;
class QToolButton;

namespace korva::loadout {
class TF_ExpedicaoNovoDetalhe;
}

namespace korva::loadout::estorno {

// The reversal mode of the detail screen: the command B_Processo ("E&stornar") and the menu
// entry Estornar1, one handler, and the routine that takes the boxes off. Lives as a child of
// the screen; installed once the screen's controls and read routine exist.
class ModoEstorno : public QObject {
    Q_OBJECT
public:
    explicit ModoEstorno(TF_ExpedicaoNovoDetalhe &tela);
    ~ModoEstorno() override;

    static ModoEstorno *de(TF_ExpedicaoNovoDetalhe &tela);

    // Asks, then switches shipping to reversal (password, right, batch) or back.
    void B_ProcessoClick();

    RotinaEstorno &rotina() { return *m_rotina; }
    QToolButton *B_Processo = nullptr;
    QAction *Estornar1 = nullptr;

private:
    void depoisDaPergunta();
    TF_ExpedicaoNovoDetalhe &t;
    std::unique_ptr<TelaEstorno> m_tela;
    std::unique_ptr<RotinaEstorno> m_rotina;
};

void InstalaEstorno(TF_ExpedicaoNovoDetalhe &tela);

} // namespace korva::loadout::estorno
