#pragma once

#include "forms/TF_DetailGrid2.h"

#include <QVariant>

class QLabel;
class QToolButton;

namespace korva::db {
class Connection;
}
namespace korva::forms {
class TNumEdit;
}

namespace korva::loadout {
class TF_ExpedicaoNovoDetalhe;
}

namespace korva::loadout::paralisacao {

// "Paralisação": records that loading of the order's load stopped, and why. The start is the
// server's time when the dialog opened; the stoppage stays open until the next box of the load
// is read. "Sair" leaves without writing.
class TF_ExpedicaoParalisacao : public forms::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_ExpedicaoParalisacao(db::Connection &db, QWidget *parent = nullptr);

    double vSequencialPedido = 0;

    // Q_Paralisacao's row: USUARIO, DATA, PEDIDO, ROMANEIO.
    QVariant usuario, data, pedido, romaneio;

    QLabel *lblRomaneio = nullptr, *lblPedido = nullptr, *lblData = nullptr, *lblUsuario = nullptr;
    forms::TNumEdit *NumEdit1 = nullptr;
    QLabel *lblMotivo = nullptr;   // the reason's description, "-" until one is looked up
    QToolButton *b_motivo = nullptr, *b_CadastroMotivo = nullptr;
    bool gravou = false;

    void NumEdit1Exit();
    void b_motivoClick();
    void b_CadastroMotivoClick();
    void B_GravaClick() override;

protected:
    void FormShow() override;
    bool FormKeyPress(QKeyEvent *event) override;

private:
    db::Connection &m_db;
    bool m_lido = false;
};

// The detail screen's B_Paralisacao ("&Paralização") and its menu item Paralisacao1: the
// stoppage dialog for the current order.
void InstalaParalisacao(TF_ExpedicaoNovoDetalhe &tela);
void B_ParalisacaoClick(TF_ExpedicaoNovoDetalhe &tela);

} // namespace korva::loadout::paralisacao
