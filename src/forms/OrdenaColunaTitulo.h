#pragma once

#include <QString>

class QAbstractItemView;

namespace korva::forms {

// The line that separates a statement from the order a title click gave it.
inline constexpr const char *kMarcaOrderBy = "/* Clausula ORDER BY */";

// A field name as SQL text: in double quotes, a double quote inside doubled.
QString nomeCampoSql(const QString &campo);

// The statement re-sorted by `campo` (a column name of its result, exactly as the result gives
// it): the text before the order marker when there is one, else the statement wrapped once as
// "SELECT * FROM (" statement ") X"; then the marker line and "ORDER BY" the quoted field,
// ascending. `desempate`, when given, is SQL added after the field to order ties (a fixed text
// of the caller, never the operator's). Clicking again replaces the order, never wraps again.
QString sqlOrdenadoPorCampo(const QString &sql, const QString &campo, const QString &desempate = {});

// What a grid's title sort works on: the statement behind the grid and how to reopen it. A
// grid's model (or the dataset behind it) implements it; the parameters keep their values.
class OrdenavelPorTitulo {
public:
    virtual ~OrdenavelPorTitulo();
    // The statement the grid shows now.
    virtual QString sqlOrdenavel() const = 0;
    // The result's column name behind a grid column (model column), exactly as the server gave it.
    virtual QString campoDaColuna(int coluna) const = 0;
    // Reopens the rows with the new statement (same parameters).
    virtual void reabreOrdenado(const QString &sql) = 0;
    // Ties of the sort, see sqlOrdenadoPorCampo (none by default).
    virtual QString desempateOrdenacao() const { return {}; }
};

// Re-sorts `dados` by the clicked column with the wait cursor; returns the quoted field name (a
// list form keeps it as its last sort), empty when the column names no field.
QString OrdenaColunaTitulo(OrdenavelPorTitulo &dados, int coluna);
// The same for a grid whose model (or the source model behind a proxy) is OrdenavelPorTitulo;
// `coluna` is the grid's column. Empty when the grid's rows cannot be sorted that way.
QString OrdenaColunaTitulo(QAbstractItemView *grade, int coluna);

} // namespace korva::forms
