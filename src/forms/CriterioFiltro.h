#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace korva::forms {

// A filter's criterion is shown to the operator as SQL text ("NOME" = 'X' AND ...). What runs is
// never that text: it is read against a small grammar (fields of the list, literals, comparisons,
// AND/OR/NOT, LIKE, BETWEEN, IN of literals, IS [NOT] NULL, parentheses, TO_DATE of a literal) and
// written again with every value a bound parameter and every field a quoted name from the list.
// Anything else is refused with a message for the operator.
class ErroCriterio : public std::runtime_error {
public:
    explicit ErroCriterio(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// What the filter may name: the dataset's fields, with what they hold.
struct CampoFiltro {
    enum class Tipo { Texto, Numero, Data, Outro };
    QString nome;   // as the dataset has it
    Tipo tipo = Tipo::Texto;
};

using ValoresFiltro = QList<QPair<QString, QVariant>>;   // parameter name → value

struct CriterioTraduzido {
    QString sql;           // with ":<prefixo><n>" parameters
    ValoresFiltro valores;
};

// Throws ErroCriterio. Parameter names are prefixo + 1, 2 ...
CriterioTraduzido traduzCriterio(const QString &criterio, const QList<CampoFiltro> &campos, const QString &prefixo);

// The statements the filter dialog builds ("&OK"): the test (no rows) and the result.
struct ComandoFiltro {
    QString teste;
    QString resultado;
    ValoresFiltro valores;
};

// sqlPrincipal: the statement filtered; criterio: the operator's memo (parsed); extra: the
// screen's own condition (taken as written); ordem: the sort entries ("NOME", "NOME desc").
ComandoFiltro montaComandoFiltro(const QString &sqlPrincipal, const QString &criterio, const QString &extra,
                                 const QStringList &ordem, const QList<CampoFiltro> &campos,
                                 const QString &prefixo);

// A prefix for the filter's parameters that no parameter of the statement starts with.
QString prefixoParametros(const QStringList &nomesDoComando);

// The memo's forms of a value typed for a field.
QString literalTexto(const QString &valor);                  // 'it''s'
QString literalData(const QDate &data);                      // TO_DATE('dd/mm/yyyy', 'DD-MM-YYYY')
std::optional<QString> literalNumero(const QString &valor);  // "1234.5", or none when not a number
std::optional<QDate> leData(const QString &valor);           // day/month/year

// The sort list as comma text (entries with blanks quoted as a whole) and back.
QString commaText(const QStringList &itens);
QStringList leCommaText(const QString &texto);

} // namespace korva::forms
