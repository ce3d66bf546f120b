#pragma once

#include "db/ResultModel.h"

namespace korva::loadout {

// The items of the current order as the dock reads them: quantities with two decimals for items
// sold by units and three for items sold by weight, right-aligned.
class ModeloItens : public db::ResultModel {
    Q_OBJECT
public:
    using db::ResultModel::ResultModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace korva::loadout
