#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace korva::db {

class Query;

// A read-only table model holding a copy of an open query's rows, for grids.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);

    void load(const Query &query);     // replaces the rows with the query's rows
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &column) const;
    void setHeader(const QString &column, const QString &caption);

private:
    QStringList m_columns, m_headers;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace korva::db
