#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The statements of the lookup dialogs, without widgets: the caller's statement wrapped between
// the search and order markers, the search condition of a column, the sort of dialog 1.
namespace korva::forms {

enum pgStyle { pgSingle, pgWordSearch };

// How the search compares text: "&Maiúsculas", "Mi&núsculas", "&Idêntico".
enum class ModoCaixa { Maiusculas, Minusculas, Identico };

inline constexpr const char *kMarcaWhere = "/* Clausula WHERE */";

// The operators of dialog 2, and of dialog 5 and the multiple dialog, in their order.
const QStringList &operadoresPesquisa2();
const QStringList &operadoresPesquisa5();

// What a result column holds, as far as a search cares.
enum class TipoColuna { Texto, Numero, Data, DataHora, Outro };
TipoColuna tipoColuna(unsigned oid);

// The caller's statement as the dialogs run it: "SELECT * FROM (" statement ") V", the two
// marker lines and, given `campoOrdem`, the order by that column. The multiple dialog's puts the
// tick column SEL (0) before the caller's columns.
QString embrulhaPesquisa(const QString &sql, const QString &campoOrdem, bool comMarcacao);
// The wrapped statement with `condicao` (e.g. "WHERE ...", or empty) between the markers in
// place of the previous one; the order stays.
QString comCondicao(const QString &embrulhado, const QString &condicao);

// The search condition of one column. The value always travels as the parameter `parametro`.
struct Predicado {
    QString condicao;   // "WHERE ..." (empty when refused)
    QVariant valor;     // the bound value
    QString erro;       // the operator's message when the value does not fit the column
    bool valido() const { return erro.isEmpty(); }
};
// "Contendo", "Iniciado" and "Finalizado" match the column's text as the grid shows it (numbers
// as digits, dates dd/mm/yyyy); "%", "_" and "\" typed are themselves, never wildcards. The
// comparisons read the typed value as the column's type (a number, a date) and compare values.
// Upper or lower case applies to text columns only.
Predicado montaPredicado(const QString &operador, const QString &texto, const QString &coluna, TipoColuna tipo,
                         ModoCaixa modo, const QString &parametro);

// A typed text as a LIKE pattern that matches it literally.
QString escapaLike(const QString &texto);

// Dialog 1's WordSearch value for the typed text: upper case, trimmed, literal, with "%" around it
// ("Conteúdo"), after it ("Iniciado por") or before it ("Finalizado por").
enum class ModoPalavra { Conteudo, Iniciado, Finalizado };
QString valorWordSearch(const QString &texto, ModoPalavra modo);

// Dialog 1's title sort: the caller's statement wrapped once, ordered by `campo`; ascending
// unless `sqlAtual` already orders ascending by it, then descending.
QString sqlOrdenadoGlobal(const QString &sqlAtual, const QString &campo);

// A number or a date typed by the operator: the workstation's form first, the plain form too.
bool leNumeroDigitado(const QString &texto, double *valor);
bool leDataDigitada(const QString &texto, QDate *data, QDateTime *dataHora);

} // namespace korva::forms
