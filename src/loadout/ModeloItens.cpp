/*
 * Changes data() of the order-items result model for the quantity columns, which it finds by the
 * column name the header keeps under Qt::UserRole. Any other column, and any role other than
 * alignment and display, goes to db::ResultModel unchanged. The quantity columns are right-aligned
 * and formatted with loads::FormataNumero: two decimals when the row's TIPO_UNIDADE_MEDIDA is "U",
 * three otherwise.
 */
#include "ModeloItens.h"

#include "loads/BarrasMensagem.h"

#include <QSet>

namespace korva::loadout {

namespace {
const QSet<QString> quantidades = {
    QStringLiteral("QUANTIDADE_PEDIDO"), QStringLiteral("QUANTIDADE_ORIGINAL"), QStringLiteral("QUANTIDADE_UND_PEDIDO"),
    QStringLiteral("QUANTIDADE_PESO_PEDIDO"), QStringLiteral("QUANTIDADE_MINIMA"), QStringLiteral("QUANTIDADE_MAXIMA"),
    QStringLiteral("PESADO"), QStringLiteral("RESTANTE")};
} // namespace

QVariant ModeloItens::data(const QModelIndex &index, int role) const
{
    const QString coluna = headerData(index.column(), Qt::Horizontal, Qt::UserRole).toString();
    if (!quantidades.contains(coluna))
        return db::ResultModel::data(index, role);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return db::ResultModel::data(index, role);
    const QVariant v = value(index.row(), index.column());
    // A null quantity is shown blank rather than as 0.
    if (v.isNull())
        return {};
    // Any unit type other than "U", including null, uses three decimals.
    const bool unidades = value(index.row(), QStringLiteral("TIPO_UNIDADE_MEDIDA")).toString() == QLatin1String("U");
    return loads::FormataNumero(unidades ? QStringLiteral(",0.00") : QStringLiteral(",0.000"), v.toDouble());
}

} // namespace korva::loadout
