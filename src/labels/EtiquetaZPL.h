#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace korva::db {
class Connection;
}

namespace korva::labels {

// One parameter of a template label's data query.
struct TParametrosEtiqueta {
    QString nome;
    QVariant valor;
    QMetaType tipoDados;   // the type the value is given to the query as
};
using PParametrosEtiqueta = TParametrosEtiqueta *;

// The parameters of a template label, and the template printer. The list owns its records.
class TParametrosEtiquetaList {
public:
    TParametrosEtiquetaList() = default;
    TParametrosEtiquetaList(const TParametrosEtiquetaList &) = delete;
    TParametrosEtiquetaList &operator=(const TParametrosEtiquetaList &) = delete;

    // Takes the record over; returns its index.
    int Add(PParametrosEtiqueta Value);
    int Add(const QString &nome, const QVariant &valor);   // the type is the value's own
    PParametrosEtiqueta Get(int Index) const;
    // The first record whose name equals ParamName, both upper-cased; nullptr when none.
    PParametrosEtiqueta GetParam(const QString &ParamName) const;
    PParametrosEtiqueta Items(int Index) const { return Get(Index); }
    PParametrosEtiqueta Params(const QString &ParamName) const { return GetParam(ParamName); }
    int Count() const { return int(m_itens.size()); }

    // Prints one label per row of the layout's query (or of `sql`, when given) on `porta`:
    // the template of the printer's resolution ("1" 203 dpi, "2" 300 dpi, "3" 600 dpi; empty:
    // the workstation's, "1" without a workstation record) with "<<COLUMN>>" replaced by the
    // column's value and "<<UNICODE COLUMN>>" by the text its hexadecimal UTF-16LE bytes spell.
    // The layout's use is recorded after each label sent. Another resolution prints nothing and
    // records nothing (plants use one to switch template labels off). Any failure throws, with
    // the operator's text; labels after the failing one are not printed.
    bool ImprimirEtiqueta(db::Connection &db, const QString &porta, const QString &sql, const QString &resolucao,
                          double idLayout);

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};

// Prints a template layout with the given parameters (name and value, in the order the caller
// declared them). Returns true; failures throw.
bool ImprimirEtiquetaZPL(db::Connection &db, const std::vector<std::pair<QString, QVariant>> &parametros,
                         const QString &porta, const QString &sql, double idLayout);

// "<<UNICODE ...>>": pairs of hexadecimal digits giving UTF-16LE bytes, as text.
QString TextoUnicodeHex(const QString &hex);

// The workstation's printer resolution for the session's company ("1" without a record) and the
// dots per inch it stands for (203 for anything but "2" 300 and "3" 600).
QString ResolucaoEstacao(db::Connection &db);
int DpiDaResolucao(const QString &resolucao);
// A column's value as the label shows it.
QString TextoValorEtiqueta(const QVariant &valor);

} // namespace korva::labels
