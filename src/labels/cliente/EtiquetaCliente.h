#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <exception>
#include <utility>
#include <vector>

namespace korva::db {
class Connection;
}

namespace korva::labels {

// The customer label of a box: the layout the order's customer (or the company's sales
// parameters) names, with the box's values given to its own data query. Template layouts go
// through the template printer; field layouts are written straight to the printer port.

// What one customer label is printed with (the caller's values, in the order the screens pass them).
struct DadosEtiquetaCliente {
    QString codigoCliente;
    QString nomeFantasia;
    QString quantidadeEtiqueta = QStringLiteral("1");   // as text, as the layouts expect it
    double sequencialPedido = 0;
    QDateTime dataProducao;
    QString codigoProduto;       // empty: the parameter is left null
    QString numeroCaixa;
    double tara = 0;
    qint64 idLoteEntrada = 0;
    double quantidadePecas = 0;
};

// What the screen around it knows.
struct ContextoEtiquetaCliente {
    int empresa = 0;
    QVariant layoutPedido;       // the order's LAYOUT_ETQ_CLIENTE_EXPEDICAO (null: the sales parameter's)
    QString porta;               // the session's printer port
    double peso = 0;             // the scale's stabilised net weight
    bool etiquetaClienteUnica = false;   // a later label of one multiple read: nothing printed
    // The production-date field, when it is visible and enabled (else null): it replaces the
    // box's stored production date on a field layout line that shows only that date.
    QDate dataCampo;
};

// The layout a customer label takes: the order's, else the sales parameter's; for a bone-in
// product (TIPO_CLASSIFICACAO "CCO"), when the company uses bone-in layouts and names one, that
// one. `carneOsso` false: the first choice only (the dialog's number field).
QVariant EscolheLayoutCliente(db::Connection &db, int empresa, const QVariant &layoutPedido, const QString &codigoProduto,
                              bool carneOsso = true);

// The parameters the layout's statement may declare, typed, for these values.
std::vector<std::pair<QString, QVariant>> ParametrosEtiquetaCliente(const DadosEtiquetaCliente &d, double peso);

// Whether the statement declares the parameter (named ":NOME" outside strings and comments).
bool SqlDeclara(const QString &sql, const QString &parametro);

// Prints the customer label(s). False when nothing was printed because of the unique-label flag
// or a layout that is inactive or missing (its error dialog shown). Any other failure
// (database, port, template printer) throws, with the operator's text in what().
bool ImprimirEtiquetaCliente(db::Connection &db, const ContextoEtiquetaCliente &contexto, const DadosEtiquetaCliente &dados);

// What the screens add to a printing error's text.
QString TextoErroEtiquetaCliente(const QString &erro);
// A failure's text for the operator (the server's message of a database error).
QString TextoDoErro(const std::exception &e);

} // namespace korva::labels
