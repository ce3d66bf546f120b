#pragma once

#include "forms/TF_DetailGrid2.h"

class QLineEdit;
class QWidget;

namespace korva::db {
class Connection;
class DataSet;
} // namespace korva::db

namespace korva::loadout::pallet {

// What the session's user may count on a load: hooks and pallets (both false without an employee row).
struct PermissoesPalletGancho {
    bool ganchos = false;
    bool pallets = false;
};
PermissoesPalletGancho LePermissoesPalletGancho(db::Connection &db);

// The load's hook and pallet counts, each shown only to a user who may count it.
class TF_ExpedicaoNovoDetalheQtdePalletGancho : public forms::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovoDetalheQtdePalletGancho(const PermissoesPalletGancho &permissoes, QWidget *parent = nullptr);

    QWidget *pnlGanchos, *pnlPallet;
    QLineEdit *edtQtdeGanchos, *edtQtdePallet;
};

// The load's row of counts (Q_QtdePalletGancho), written back by its SEQUENCIAL_ROMANEIO.
void AbreQtdePalletGancho(db::DataSet &dados, double romaneio);

// The "Pallet's / Ganchos" command: the rights, then the dialog on the load's row.
void btnPalletsGanchosClick(db::Connection &db, double romaneio, QWidget *parent);

} // namespace korva::loadout::pallet
