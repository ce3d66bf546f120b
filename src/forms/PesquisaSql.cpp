/*
 * Builds the SQL text of the lookup dialogs without touching any widget. embrulhaPesquisa wraps a
 * caller's statement as the derived table V and follows it with the WHERE and ORDER BY marker
 * comments. Each later search uses comCondicao to replace whatever lies between those markers with
 * a condition from montaPredicado. That condition names the typed value only as a parameter, and
 * the value itself is returned separately for binding. The typed text is either read as the
 * column's type (number or date) or escaped for LIKE, so that %, _ and backslash match themselves.
 */
#include "PesquisaSql.h"

#include "OrdenaColunaTitulo.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace korva::forms {

namespace {

// montaPredicado compares the chosen operator with these same strings, so they must match the list
// entries exactly.
const QString kContendo = QStringLiteral("Contendo");
const QString kIniciado = QStringLiteral("Iniciado");
const QString kFinalizado = QStringLiteral("Finalizado");

// Wraps the column in UPPER or LOWER so its case matches the typed value converted by textoCaixa.
// Identico leaves the column as it is.
QString comCaixa(const QString &expressao, ModoCaixa modo)
{
    switch (modo) {
    case ModoCaixa::Maiusculas: return QStringLiteral("UPPER(%1)").arg(expressao);
    case ModoCaixa::Minusculas: return QStringLiteral("LOWER(%1)").arg(expressao);
    case ModoCaixa::Identico: break;
    }
    return expressao;
}

// Applies the same case choice to the typed value, so 'abc' searched in Maiusculas becomes 'ABC'
// and meets UPPER(column).
QString textoCaixa(const QString &texto, ModoCaixa modo)
{
    switch (modo) {
    case ModoCaixa::Maiusculas: return texto.toUpper();
    case ModoCaixa::Minusculas: return texto.toLower();
    case ModoCaixa::Identico: break;
    }
    return texto;
}

// The column as the grid shows it, for the pattern operators.
QString formaTexto(const QString &coluna, TipoColuna tipo, ModoCaixa modo)
{
    // Dates become dd/mm/yyyy text, so typing '/03/' with Contendo finds every day of a third
    // month. Numbers and other types fall through to a plain text cast, and only text columns take
    // the case mode.
    switch (tipo) {
    case TipoColuna::Texto: return comCaixa(coluna, modo);
    case TipoColuna::Data: return QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(coluna);
    case TipoColuna::DataHora: return QStringLiteral("to_char(%1, 'DD/MM/YYYY HH24:MI:SS')").arg(coluna);
    case TipoColuna::Numero:
    case TipoColuna::Outro: break;
    }
    return QStringLiteral("CAST(%1 AS text)").arg(coluna);
}

} // namespace

const QStringList &operadoresPesquisa2()
{
    // Dialog 5's list below holds the same nine entries with Iniciado first. montaPredicado checks
    // every non-pattern operator against this list, so both dialogs accept the same set.
    static const QStringList l = {kContendo, kIniciado, kFinalizado, QStringLiteral("="), QStringLiteral("<"),
                                  QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    return l;
}

const QStringList &operadoresPesquisa5()
{
    static const QStringList l = {kIniciado, kFinalizado, kContendo, QStringLiteral("="), QStringLiteral("<"),
                                  QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    return l;
}

// Any type code not listed, including zero, becomes Outro, which montaPredicado compares as text.
TipoColuna tipoColuna(unsigned oid)
{
    switch (oid) {
    case 25: case 1043: case 1042: case 19: case 18: return TipoColuna::Texto;          // text, varchar, char, name
    case 20: case 21: case 23: case 700: case 701: case 1700: return TipoColuna::Numero;  // integers, floats, numeric
    case 1082: return TipoColuna::Data;
    case 1114: case 1184: return TipoColuna::DataHora;
    default: return TipoColuna::Outro;
    }
}

QString embrulhaPesquisa(const QString &sql, const QString &campoOrdem, bool comMarcacao)
{
    // With the tick column, SEL is a constant 0 placed ahead of V.*, and the ORDER BY then
    // qualifies the order column with V.
    QString s = comMarcacao ? QStringLiteral("SELECT 0 AS \"SEL\", V.* FROM (\n") : QStringLiteral("SELECT * FROM (\n");
    // The closing parenthesis on a line of its own: the caller's statement may end in a comment.
    s += sql + QStringLiteral("\n) V\n") + QLatin1String(kMarcaWhere) + u'\n' + QLatin1String(kMarcaOrderBy);
    // Example: sql 'SELECT a FROM t', campoOrdem 'a' and no tick give 'SELECT * FROM (', the
    // statement, ') V', the WHERE marker line, the ORDER marker, then a newline, 'ORDER BY ' and
    // nomeCampoSql('a').
    if (!campoOrdem.isEmpty())
        s += QStringLiteral("\nORDER BY ") + (comMarcacao ? QStringLiteral("V.") : QString()) + nomeCampoSql(campoOrdem);
    return s;
}

QString comCondicao(const QString &embrulhado, const QString &condicao)
{
    const QString where = QLatin1String(kMarcaWhere), order = QLatin1String(kMarcaOrderBy);
    // The markers are the last ones: the caller's statement may hold the same texts.
    const qsizetype w = embrulhado.lastIndexOf(where);
    const qsizetype o = embrulhado.lastIndexOf(order);
    // With no WHERE marker, or an ORDER marker that comes before it, the statement is returned
    // unchanged.
    if (w < 0 || o < w)
        return embrulhado;
    // Everything between the end of the WHERE marker and the ORDER marker is replaced, so the
    // previous condition goes away. An empty condition leaves a single newline there, the same
    // shape embrulhaPesquisa produced.
    QString meio(u'\n');
    if (!condicao.isEmpty())
        meio += condicao + u'\n';
    return embrulhado.left(w + where.size()) + meio + embrulhado.mid(o);
}

// Puts a backslash before each backslash, percent and underscore, so '50%_a' becomes '50\%\_a'.
// The LIKE conditions built here add no ESCAPE clause.
QString escapaLike(const QString &texto)
{
    QString s;
    s.reserve(texto.size() + 4);
    for (const QChar c : texto) {
        if (c == u'\\' || c == u'%' || c == u'_')
            s += u'\\';
        s += c;
    }
    return s;
}

// Tries the workstation's locale first and the C locale second, so a comma-decimal '1234,5' and a
// point-decimal '1234.5' both read. Infinities and NaN are refused, and valor is written only on
// success.
bool leNumeroDigitado(const QString &texto, double *valor)
{
    const QString t = texto.trimmed();
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *valor = v;
    return true;
}

// Forms with a time are tried before date-only forms. Text with a time after the day therefore
// fills dataHora and clears data. On success exactly one output is valid, and on failure neither
// is written.
bool leDataDigitada(const QString &texto, QDate *data, QDateTime *dataHora)
{
    const QString t = texto.trimmed();
    for (const char *f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy H:m:s", "d/M/yyyy H:m"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) {
            *dataHora = dt;
            *data = {};
            return true;
        }
    }
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            *data = d;
            *dataHora = {};
            return true;
        }
    }
    return false;
}

// The condition always names the column through nomeCampoSql and the value as ':' plus parametro,
// so the typed text never enters the SQL. Text values take the case mode before trimming, and
// other types are only trimmed.
Predicado montaPredicado(const QString &operador, const QString &texto, const QString &coluna, TipoColuna tipo,
                         ModoCaixa modo, const QString &parametro)
{
    Predicado p;
    const QString campo = nomeCampoSql(coluna);
    const QString param = u':' + parametro;
    const QString valor = (tipo == TipoColuna::Texto ? textoCaixa(texto, modo) : texto).trimmed();

    // Pattern operators work on every column type through formaTexto. Example: Iniciado with 'ab%'
    // on a text column in Maiusculas gives the value 'AB\%%' and the condition 'WHERE
    // UPPER(column) LIKE :p'.
    if (operador == kContendo || operador == kIniciado || operador == kFinalizado) {
        const QString literal = escapaLike(valor);
        p.valor = operador == kContendo ? u'%' + literal + u'%'
            : operador == kIniciado     ? literal + u'%'
                                        : u'%' + literal;
        p.condicao = QStringLiteral("WHERE %1 LIKE %2").arg(formaTexto(campo, tipo, modo), param);
        return p;
    }
    // Any other operator is pasted into the SQL as text, so it must be one of dialog 2's entries;
    // otherwise erro is set and condicao stays empty.
    if (!operadoresPesquisa2().contains(operador)) {
        p.erro = QStringLiteral("Operador de pesquisa inválido!");
        return p;
    }
    // The message quotes at most the first 60 characters of the value. condicao stays empty, so
    // valido() is false.
    const auto invalido = [&] {
        p.erro = QStringLiteral("Valor inválido para pesquisar a coluna %1: %2").arg(coluna, valor.left(60));
        return p;
    };
    switch (tipo) {
    case TipoColuna::Texto:
        p.valor = valor;
        p.condicao = QStringLiteral("WHERE %1 %2 %3").arg(comCaixa(campo, modo), operador, param);
        return p;
    case TipoColuna::Numero: {
        double v = 0;
        // A value that does not read as a number refuses the search instead of being compared as
        // text.
        if (!leNumeroDigitado(valor, &v))
            return invalido();
        p.valor = v;
        p.condicao = QStringLiteral("WHERE %1 %2 %3").arg(campo, operador, param);
        return p;
    }
    case TipoColuna::Data:
    case TipoColuna::DataHora: {
        QDate d;
        QDateTime dt;
        if (!leDataDigitada(valor, &d, &dt))
            return invalido();
        // A typed time binds a QDateTime and compares it with the column directly, whatever the
        // column's own type.
        if (dt.isValid()) {
            p.valor = dt;
            p.condicao = QStringLiteral("WHERE %1 %2 %3").arg(campo, operador, param);
        } else {
            // A day typed against a date and time compares the day.
            p.valor = d;
            p.condicao = QStringLiteral("WHERE CAST(%1 AS date) %2 %3").arg(campo, operador, param);
        }
        return p;
    }
    case TipoColuna::Outro:
        break;
    }
    // Outro casts both sides to text. '=' therefore works on any type, while '<' orders as text,
    // so '10' < '9' is true.
    p.valor = valor;
    p.condicao = QStringLiteral("WHERE CAST(%1 AS text) %2 CAST(%3 AS text)").arg(campo, operador, param);
    return p;
}

// Dialog 1's value is always upper case, whatever ModoCaixa is. The switch covers every
// ModoPalavra, so the final return is reached only by a value outside the enum.
QString valorWordSearch(const QString &texto, ModoPalavra modo)
{
    const QString literal = escapaLike(texto.toUpper().trimmed());
    switch (modo) {
    case ModoPalavra::Conteudo: return u'%' + literal + u'%';
    case ModoPalavra::Iniciado: return literal + u'%';
    case ModoPalavra::Finalizado: return u'%' + literal;
    }
    return literal;
}

QString sqlOrdenadoGlobal(const QString &sqlAtual, const QString &campo)
{
    const QString ascendente = QStringLiteral("ORDER BY ") + nomeCampoSql(campo) + QStringLiteral(" ASC /* ORDER ASC */");
    const bool inverte = sqlAtual.endsWith(ascendente);
    // The wrapping and the marker come from the shared title sort; only the direction is ours.
    QString s = sqlOrdenadoPorCampo(sqlAtual, campo);
    return s + (inverte ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
}

} // namespace korva::forms
