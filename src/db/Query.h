#pragma once

#include "NamedParameters.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

struct pg_result;
typedef struct pg_result PGresult;
struct pg_conn;
typedef struct pg_conn PGconn;

namespace korva::db {

class Connection;

// The value of one cell of a result, typed by its column's type (null as an invalid QVariant).
QVariant convertValue(const PGresult *result, int row, int column, unsigned type);

// A reads-a-null-number-as-0 helper: the one place where that rule lives.
double nz(const QVariant &v);

// One statement with named parameters, run in one round trip (PQexecParams). Values travel
// as parameters with their types (integers as int4/int8, other numbers as numeric, dates,
// timestamps, booleans, bytea); texts travel untyped so the server infers them from context,
// as the host's database did. Results are read by column name, case-insensitively: numbers
// as double, integers as qlonglong, texts, dates, timestamps, booleans, bytea.
class Query {
public:
    explicit Query(Connection &db, const QString &sql = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    const QStringList &paramNames() const { return m_parsed.names; }

    Query &bind(const QString &name, const QVariant &value);
    void clearBindings() { m_values.clear(); }

    // Runs the statement and keeps its rows (cursor on the first row). Returns *this.
    Query &open();
    // Opens the queries (all on the same connection) in one round trip, in that order, after
    // the statement `antes` when given (e.g. BEGIN): libpq's pipeline mode. Until the first
    // failing statement each is opened as open() would; that failure's error is thrown and the
    // queries after it stay closed. A connection already in a pipeline, or in a failed
    // transaction, runs them one by one.
    static void openTogether(const std::vector<Query *> &queries, const char *antes = nullptr);
    // Runs the statement; returns the number of rows it touched.
    long long exec();
    // Rows the last run touched (or returned): a statement with RETURNING run by open().
    long long affected() const { return m_affected; }
    void close();
    bool isOpen() const { return m_result != nullptr; }
    // Hands the rows over (to a grid model) and closes the query.
    std::shared_ptr<PGresult> takeResult();
    unsigned columnType(int c) const { return m_types.at(c); }
    // The connection is being destroyed before this query.
    void detachConnection() { close(); m_db = nullptr; }

    // Cursor over the rows.
    int rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    bool eof() const { return m_row >= m_rows; }
    void first() { m_row = 0; }
    void next() { ++m_row; }
    int row() const { return m_row; }
    void setRow(int r) { m_row = r; }

    int columnCount() const { return m_columns.size(); }
    QString columnName(int c) const { return m_columns.value(c); }
    int columnIndex(const QString &name) const;   // -1 when absent

    // Values of the current row (throws DbError on an unknown column or no current row).
    QVariant value(const QString &name) const;
    QVariant value(int column) const;
    QVariant valueAt(int row, int column) const;
    // A cell as the server wrote it (a null QString for NULL): exact where a conversion is not,
    // e.g. to send back as a parameter of the same type.
    QString textAt(int row, int column) const;
    bool isNull(const QString &name) const;
    double number(const QString &name) const { return nz(value(name)); }
    QString text(const QString &name) const { return value(name).toString(); }

private:
    struct Envio;
    void run();
    void montaEnvio(Envio &envio, PGconn *conn);
    void preparou(const Envio &envio);
    void aceitaResultado(PGresult *r);

    Connection *m_db;   // cleared when the connection goes first
    QString m_sql;
    ParsedSql m_parsed;
    QByteArray m_text;   // parsed text, UTF-8, kept for speed
    QHash<QString, QVariant> m_values;
    PGresult *m_result = nullptr;
    std::vector<unsigned> m_types;
    QStringList m_columns;
    int m_rows = 0;
    int m_row = 0;
    long long m_affected = 0;
    // A query run again keeps its statement prepared on the server (parsed and planned once),
    // under this name, for these parameter types, in that session of the connection.
    int m_execucoes = 0;
    QByteArray m_preparado;
    std::vector<unsigned> m_tiposPreparados;
    unsigned m_sessaoPreparada = 0;
    void descartaPreparado();
};

} // namespace korva::db
