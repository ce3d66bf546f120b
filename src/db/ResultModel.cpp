#include "ResultModel.h"

#include "Query.h"

#include <QDate>
#include <QDateTime>

namespace korva::db {

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent) {}

void ResultModel::load(const Query &query)
{
    beginResetModel();
    m_columns.clear();
    m_rows.clear();
    for (int c = 0; c < query.columnCount(); ++c)
        m_columns.append(query.columnName(c));
    m_headers = m_columns;
    m_rows.reserve(query.rowCount());
    for (int r = 0; r < query.rowCount(); ++r) {
        QVector<QVariant> row(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            row[c] = query.valueAt(r, c);
        m_rows.append(std::move(row));
    }
    endResetModel();
}

void ResultModel::clear()
{
    beginResetModel();
    m_columns.clear();
    m_headers.clear();
    m_rows.clear();
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const QVariant &v = m_rows[index.row()][index.column()];
    if (role == Qt::EditRole)
        return v;
    if (role != Qt::DisplayRole)
        return {};
    // Dates are shown as the plant reads them.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return v;
}

QVariant ResultModel::headerData(int section, Qt::Orientation o, int role) const
{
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
    const int c = columnIndex(column);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return m_rows[row][c];
}

void ResultModel::setHeader(const QString &column, const QString &caption)
{
    const int c = columnIndex(column);
    if (c < 0)
        return;
    m_headers[c] = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

} // namespace korva::db
