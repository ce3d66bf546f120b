/*
 * Loads a lookup's query result into the grid model and keeps one client-side tick per row beside
 * it, shown as a checkable column 0 when the model is markable. abre binds the parameters and
 * opens the query under a savepoint with the wait cursor, then passes it to carrega. carrega takes
 * the column names and types, resets every tick and only then lets the base model take the rows.
 * When the model is markable, column 0 shows only the tick in place of the base model's cell.
 */
#include "ModeloPesquisa.h"

#include "db/Query.h"
#include "db/Transaction.h"

#include <QApplication>
#include <QScopeGuard>

namespace korva::forms {

void ModeloPesquisa::carrega(db::Query &query)
{
    m_nomes.clear();
    m_tiposColunas.clear();
    for (int c = 0; c < query.columnCount(); ++c) {
        m_nomes << query.columnName(c);
        m_tiposColunas.push_back(query.columnType(c));
    }
    // Ticks are sized from the row count before load, so every reload starts with all rows
    // unticked.
    m_marcas.assign(size_t(query.rowCount()), 0);
    load(query);
}

void ModeloPesquisa::abre(db::Connection &db, const QString &sql, const QVariantMap &parametros,
                          const QString &parametroPesquisa, const QVariant &valorPesquisa)
{
    db::Query q(db, sql);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        q.bind(it.key(), it.value());
    // The search value is bound only when the statement declares that parameter; otherwise it is
    // skipped.
    if (q.paramNames().contains(parametroPesquisa))
        q.bind(parametroPesquisa, valorPesquisa);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor even when open throws.
    const auto restaura = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    db::withSavepoint(db, [&] { q.open(); });
    carrega(q);
}

void ModeloPesquisa::marca(int row, bool marcada)
{
    if (row < 0 || row >= int(m_marcas.size()))
        return;
    m_marcas[size_t(row)] = marcada;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void ModeloPesquisa::marcaTodas(int como)
{
    for (char &m : m_marcas)
        m = como < 0 ? !m : char(como);
    if (!m_marcas.empty())
        emit dataChanged(index(0, 0), index(int(m_marcas.size()) - 1, 0), {Qt::CheckStateRole});
}

Qt::ItemFlags ModeloPesquisa::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = db::ResultModel::flags(index);
    f &= ~Qt::ItemIsEditable;
    if (m_marcavel && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloPesquisa::data(const QModelIndex &index, int role) const
{
    if (m_marcavel && index.isValid() && index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return marcada(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return marcada(index.row()) ? 1 : 0;
        return {};
    }
    return db::ResultModel::data(index, role);
}

bool ModeloPesquisa::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_marcavel || !index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Any check state other than Qt::Checked, including partially checked, unticks the row.
    marca(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ModeloPesquisa::headerData(int section, Qt::Orientation o, int role) const
{
    if (m_marcavel && o == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QString();   // the tick column has no title
    return db::ResultModel::headerData(section, o, role);
}

} // namespace korva::forms
