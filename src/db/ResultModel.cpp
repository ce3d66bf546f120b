/*
 * Holds a query's rows as the server sent them and converts a cell only when it is read. load
 * replaces everything with one page, and append adds later pages, each remembering its first model
 * row so that pagina can find it by binary search. Edits made through setValue and replaceRow sit
 * in a per-row overlay that value consults before the pages. load and clear both drop that
 * overlay.
 */
#include "ResultModel.h"

#include "Query.h"

#include <QDate>
#include <algorithm>
#include <QDateTime>
#include <algorithm>
#include <libpq-fe.h>

namespace korva::db {

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent) {}

void ResultModel::load(Query &query)
{
    beginResetModel();
    m_columns.clear();
    m_types.clear();
    for (int c = 0; c < query.columnCount(); ++c) {
        m_columns.append(query.columnName(c));
        m_types.push_back(query.columnType(c));
    }
    m_headers = m_columns;
    m_rows = query.rowCount();
    m_changed.clear();
    m_paginas.clear();
    // takeResult closes the query, so the column names and types must be copied before this line.
    m_paginas.push_back({query.takeResult(), 0});
    endResetModel();
}

void ResultModel::append(Query &query)
{
    // With no page yet, or a different column count, the rows cannot share the held columns, so
    // they replace the model instead.
    if (m_paginas.empty() || query.columnCount() != columnCount()) {
        load(query);
        return;
    }
    const int n = query.rowCount();
    // An empty page adds no rows, but the query is still closed, as both other paths leave it.
    if (n == 0) {
        query.close();
        return;
    }
    // Example: holding 100 rows and appending 50 inserts rows 100 to 149, and the new page starts
    // at model row 100.
    beginInsertRows({}, m_rows, m_rows + n - 1);
    m_paginas.push_back({query.takeResult(), m_rows});
    m_rows += n;
    endInsertRows();
}

const ResultModel::Pagina *ResultModel::pagina(int row) const
{
    // The last page whose first row is at or before `row`.
    auto it = std::upper_bound(m_paginas.begin(), m_paginas.end(), row,
                               [](int r, const Pagina &p) { return r < p.inicio; });
    // Example: with pages starting at rows 0 and 100, row 130 makes upper_bound stop past the
    // second page, which is then returned. An empty page list gives null.
    return it == m_paginas.begin() ? nullptr : &*std::prev(it);
}

void ResultModel::clear()
{
    beginResetModel();
    m_paginas.clear();
    m_types.clear();
    m_columns.clear();
    m_headers.clear();
    m_changed.clear();
    m_rows = 0;
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= int(m_types.size()))
        return {};
    // Only rows up to the highest one edited have an overlay entry; an overlay value wins over the
    // page's own cell.
    if (row < int(m_changed.size()))
        for (const auto &[c, v] : m_changed[row])
            if (c == column)
                return v;
    const Pagina *p = pagina(row);
    // The row inside the page is the model row minus the page's first row.
    return p ? convertValue(p->result.get(), row - p->inicio, column, m_types[column]) : QVariant();
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = value(index.row(), index.column());
    if (role == Qt::EditRole)
        return v;
    // Dates are shown as the plant reads them.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // Numbers arrive as doubles: keys and counts show as the whole numbers they are.
    if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
        return QString::number(qint64(v.toDouble()));
    return v;
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::UserRole)
        return m_columns.value(section).toUpper();   // the column's own name
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return m_headers.value(section);
    return section + 1;
}

int ResultModel::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant ResultModel::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

void ResultModel::setValue(int row, const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    if (row < 0 || row >= m_rows || c < 0)
        return;
    // The overlay grows only as far as this row. A column already set for the row has its value
    // replaced rather than getting a second entry.
    if (int(m_changed.size()) <= row)
        m_changed.resize(row + 1);
    auto &valores = m_changed[row];
    auto it = std::find_if(valores.begin(), valores.end(), [c](const auto &p) { return p.first == c; });
    if (it != valores.end())
        it->second = value;
    else
        valores.emplace_back(c, value);
    emit dataChanged(index(row, c), index(row, c));
}

void ResultModel::replaceRow(int row, const Query &query)
{
    // Only a query positioned on a row can supply values; query columns the model lacks are
    // skipped by setValue.
    if (row < 0 || row >= m_rows || !query.isOpen() || query.eof())
        return;
    for (int c = 0; c < query.columnCount(); ++c)
        setValue(row, query.columnName(c), query.value(c));
}

void ResultModel::setHeader(const QString &column, const QString &caption)
{
    const int c = columnIndex(column);
    if (c < 0)
        return;
    // Only the shown caption changes; columnIndex and the UserRole header still use the column's
    // own name.
    m_headers[c] = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

} // namespace korva::db
