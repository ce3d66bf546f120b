#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

struct pg_result;
typedef struct pg_result PGresult;

namespace korva::db {

class Query;

// A read-only table model over a query's rows, for grids. It keeps the query's result as the
// server sent it and converts a cell only when it is shown or read, so a list of thousands of
// rows opens as fast as the server answers. A list read page by page appends each later page's
// result as it comes (the same statement, so the same columns).
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject *parent = nullptr);

    // Takes the open query's rows (the query is closed afterwards).
    void load(Query &query);
    // Adds the open query's rows after the ones held (a later page of the same statement).
    void append(Query &query);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Qt::UserRole of a horizontal header gives the column's name in upper case.
    int columnIndex(const QString &name) const;
    QVariant value(int row, const QString &column) const;
    QVariant value(int row, int column) const;
    void setHeader(const QString &column, const QString &caption);

    // Replaces the values of one row: by the columns of the open query's current row with the
    // same names, or one value. The rest of the model stays as the server sent it; a load or a
    // clear forgets the replacements.
    void replaceRow(int row, const Query &query);
    void setValue(int row, const QString &column, const QVariant &value);

private:
    std::vector<std::vector<std::pair<int, QVariant>>> m_changed;   // per row: (column, value)
    // One result per page read, with the model row of its first row.
    struct Pagina {
        std::shared_ptr<PGresult> result;
        int inicio = 0;
    };
    const Pagina *pagina(int row) const;

    std::vector<Pagina> m_paginas;
    std::vector<unsigned> m_types;
    QStringList m_columns, m_headers;
    int m_rows = 0;
};

} // namespace korva::db
