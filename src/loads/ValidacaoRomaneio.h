#pragma once

#include "forms/Operator.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace korva::db {
class Connection;
class DataSet;
}

namespace korva::loads {

// Which of the header screen's boxes the operator can see: some checks apply only to them.
struct CamposVisiveisCabecalho {
    bool placa = false;       // dbEdtPlaca
    bool pedidoCTe = false;   // edtPedidoCTe
};

// Why a load header may not be saved: the message as the operator sees it, and whether the
// focus goes to the CT-e order box.
struct RecusaCabecalho {
    forms::Operator::Icon icone = forms::Operator::Icon::Critical;
    QString texto;
    bool focoPedidoCTe = false;
};

// The checks a load row passes before it is saved, in their order; the first that fails is
// returned and nothing else is looked at. `romaneio` is the row being edited (its edit buffer);
// on the way the delivery sector's code is turned into ID_SETOR_ENTREGA in that buffer.
// `parametros` are the company's shipping parameters (SOLICITA_PLACA_EXPEDICAO). Writes nothing
// to the database.
std::optional<RecusaCabecalho> Q_RomaneioBeforePost(db::DataSet &romaneio, db::Connection &db,
                                                    const CamposVisiveisCabecalho &visiveis,
                                                    const QVariantMap &parametros);

// A carrier from outside the group: it exists and its tax number is no company's of the group.
bool TransportadoraTerceira(db::Connection &db, const QVariant &transportadora);

} // namespace korva::loads
