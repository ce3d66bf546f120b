/*
 * Translates a filter criterion typed by the user into SQL with bound values, and builds the
 * commands that apply it over a main query. separa cuts the text into tokens ending in a Fim
 * token; Leitor descends through them with OR lowest, then AND, then NOT and parentheses, then one
 * predicate. Field names must match the given CampoFiltro list and are emitted double-quoted under
 * their stored name. Every literal becomes a named parameter built from the prefix, and the values
 * come back in order. montaComandoFiltro wraps the main SQL as a subquery, adds the condition and
 * the order clause, and also returns a copy of the command that returns no rows. The remaining
 * helpers write SQL literals and read and write comma lists.
 */
#include "CriterioFiltro.h"

#include "OrdenaColunaTitulo.h"

#include <QLocale>

#include <cmath>

namespace korva::forms {

namespace {

// The nesting depth of parentheses and NOT is limited, so a long run of them ends in ErroCriterio
// instead of ever deeper recursion.
constexpr int kProfundidadeMaxima = 64;

struct Token {
    enum class Tipo { Fim, Texto, Numero, Campo, Palavra, Simbolo };
    Tipo tipo = Tipo::Fim;
    QString texto;   // the literal's value, the field's name, the upper-cased word, the symbol
    // Position of the token's first character, counting from 1, used in error messages.
    qsizetype posicao = 0;
};

// Inner quotes are doubled: a"b becomes "a""b".
QString aspasDuplas(const QString &nome)
{
    QString n = nome;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Long texts are cut to 40 characters in messages.
QString mostra(const QString &t)
{
    return t.size() > 40 ? t.left(40) + QStringLiteral("…") : t;
}

// Whitespace separates tokens. A single-quoted part is a text literal and a double-quoted part is
// a field name; a doubled quote inside either stands for one, so 'O''Brien' gives O'Brien.
QList<Token> separa(const QString &s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            ++i;
            continue;
        }
        Token t;
        t.posicao = i + 1;
        if (c == u'\'' || c == u'"') {
            QString valor;
            qsizetype j = i + 1;
            bool fechou = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        valor += c;
                        j += 2;
                        continue;
                    }
                    fechou = true;
                    ++j;
                    break;
                }
                valor += s[j++];
            }
            if (!fechou)
                throw ErroCriterio(c == u'\'' ? QStringLiteral("Texto sem o apóstrofo de fechamento (posição %1).").arg(i + 1)
                                              : QStringLiteral("Nome de campo sem as aspas de fechamento (posição %1).").arg(i + 1));
            t.tipo = c == u'\'' ? Token::Tipo::Texto : Token::Tipo::Campo;
            t.texto = valor;
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            // An exponent is taken only when digits follow it: "1e5" is one number, and in "1e"
            // the check below refuses the 'e'.
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            // A letter or underscore right after the digits is an error, so "12abc" is not read as
            // 12 followed by a word.
            if (j < n && (s[j].isLetter() || s[j] == u'_'))
                throw ErroCriterio(QStringLiteral("Número inválido na posição %1.").arg(i + 1));
            t.tipo = Token::Tipo::Numero;
            t.texto = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
                ++j;
            t.tipo = Token::Tipo::Palavra;
            t.texto = s.mid(i, j - i);
            i = j;
        } else {
            // The two-character operators are tried first, so "<=" is not split into "<" and "=".
            static const QStringList duplos{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                            QStringLiteral(">=")};
            const QString dois = s.mid(i, 2);
            if (duplos.contains(dois)) {
                t.texto = dois;
                i += 2;
            } else if (QStringLiteral("=<>(),-").contains(c)) {
                t.texto = c;
                ++i;
            } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
                throw ErroCriterio(QStringLiteral("Caractere de controle na posição %1.").arg(i + 1));
            } else {
                throw ErroCriterio(QStringLiteral("Símbolo não permitido no critério: %1 (posição %2).").arg(c).arg(i + 1));
            }
            t.tipo = Token::Tipo::Simbolo;
        }
        out.append(t);
    }
    // The closing Fim token lets atual() look one token past the last without going out of range.
    Token fim;
    fim.posicao = n + 1;
    out.append(fim);
    return out;
}

class Leitor {
public:
    Leitor(const QString &criterio, const QList<CampoFiltro> &campos, const QString &prefixo)
        : m_tokens(separa(criterio)), m_campos(campos), m_prefixo(prefixo)
    {
    }

    CriterioTraduzido traduz()
    {
        CriterioTraduzido out;
        // The whole criterion must be one expression; any token left after it is an error.
        out.sql = ou(0);
        if (atual().tipo != Token::Tipo::Fim)
            erroAqui();
        out.valores = m_valores;
        return out;
    }

private:
    const Token &atual() const { return m_tokens[m_i]; }
    // Keywords match in any case, so "and" works as AND.
    bool palavra(const char *p) const
    {
        return atual().tipo == Token::Tipo::Palavra && atual().texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }
    bool simbolo(const char *s) const { return atual().tipo == Token::Tipo::Simbolo && atual().texto == QLatin1String(s); }
    void avanca() { ++m_i; }

    [[noreturn]] void erroAqui() const
    {
        const Token &t = atual();
        if (t.tipo == Token::Tipo::Fim)
            throw ErroCriterio(QStringLiteral("O critério termina antes de completo."));
        throw ErroCriterio(QStringLiteral("Não esperado na posição %1: %2").arg(t.posicao).arg(mostra(t.texto)));
    }
    void exige(const char *s)
    {
        if (!simbolo(s))
            erroAqui();
        avanca();
    }
    void profundidade(int nivel) const
    {
        if (nivel > kProfundidadeMaxima)
            throw ErroCriterio(QStringLiteral("O critério tem parênteses demais."));
    }

    // OR binds loosest: "A = 1 OR B = 2 AND C = 3" groups as A = 1 OR (B = 2 AND C = 3).
    QString ou(int nivel)
    {
        profundidade(nivel);
        QString sql = e(nivel);
        while (palavra("OR")) {
            avanca();
            sql += QStringLiteral(" OR ") + e(nivel);
        }
        return sql;
    }

    QString e(int nivel)
    {
        QString sql = nao(nivel);
        while (palavra("AND")) {
            avanca();
            sql += QStringLiteral(" AND ") + nao(nivel);
        }
        return sql;
    }

    QString nao(int nivel)
    {
        // Each NOT and each parenthesis raises the depth by one.
        if (palavra("NOT")) {
            avanca();
            profundidade(nivel + 1);
            return QStringLiteral("NOT ") + nao(nivel + 1);
        }
        if (simbolo("(")) {
            avanca();
            const QString dentro = ou(nivel + 1);
            exige(")");
            return u'(' + dentro + u')';
        }
        return predicado();
    }

    struct Operando {
        QString sql;
        const CampoFiltro *campo = nullptr;
    };

    // Parameter names number the values from 1 in the order read: with prefix FILTRO_ the first
    // literal is :FILTRO_1, the next :FILTRO_2. Numbers are bound as their text too.
    QString valor(const QVariant &v)
    {
        const QString nome = m_prefixo + QString::number(m_valores.size() + 1);
        m_valores.append({nome, v});
        return u':' + nome;
    }

    const CampoFiltro *campo(const QString &nome) const
    {
        // An exact match wins over a case-insensitive one, so fields that differ only in case stay
        // apart.
        for (const CampoFiltro &c : m_campos)
            if (c.nome == nome)
                return &c;
        for (const CampoFiltro &c : m_campos)
            if (c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }

    Operando literal()
    {
        const Token &t = atual();
        if (t.tipo == Token::Tipo::Texto) {
            avanca();
            return {valor(t.texto)};
        }
        if (t.tipo == Token::Tipo::Numero) {
            avanca();
            return {valor(t.texto)};
        }
        // A minus sign must be followed by a number and is joined to it: "- 5" binds "-5".
        if (simbolo("-")) {
            avanca();
            if (atual().tipo != Token::Tipo::Numero)
                erroAqui();
            const QString numero = u'-' + atual().texto;
            avanca();
            return {valor(numero)};
        }
        erroAqui();
    }

    Operando operando()
    {
        const Token &t = atual();
        // A word that is neither TO_DATE nor reserved names a field. A double-quoted name skips
        // that check, so "NULL" in quotes can name a field.
        if (t.tipo == Token::Tipo::Campo || (t.tipo == Token::Tipo::Palavra && !palavra("TO_DATE") && !reservada())) {
            const CampoFiltro *c = campo(t.texto);
            if (!c)
                throw ErroCriterio(QStringLiteral("Campo desconhecido: %1").arg(mostra(t.texto)));
            avanca();
            return {aspasDuplas(c->nome), c};
        }
        // The date text and the format are both bound as values; the format defaults to
        // DD/MM/YYYY.
        if (palavra("TO_DATE")) {
            avanca();
            exige("(");
            if (atual().tipo != Token::Tipo::Texto)
                erroAqui();
            const QString data = atual().texto;
            avanca();
            QString formato = QStringLiteral("DD/MM/YYYY");
            if (simbolo(",")) {
                avanca();
                if (atual().tipo != Token::Tipo::Texto)
                    erroAqui();
                formato = atual().texto;
                avanca();
            }
            exige(")");
            const QString d = valor(data);
            const QString f = valor(formato);
            return {QStringLiteral("TO_DATE(%1, %2)").arg(d, f)};
        }
        return literal();
    }

    // Keeps keywords such as LIKE or IS from being looked up as field names when they follow an
    // operand.
    bool reservada() const
    {
        for (const char *p : {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS", "NULL"})
            if (palavra(p))
                return true;
        return false;
    }

    // LIKE matches a field's text form: numbers as digits, dates as dd/mm/yyyy.
    static QString comoTexto(const Operando &o)
    {
        if (!o.campo)
            return o.sql;
        switch (o.campo->tipo) {
        case CampoFiltro::Tipo::Texto: return o.sql;
        case CampoFiltro::Tipo::Data: return QStringLiteral("to_char(%1, 'DD/MM/YYYY')").arg(o.sql);
        default: return QStringLiteral("CAST(%1 AS text)").arg(o.sql);
        }
    }

    QString predicado()
    {
        // The right side of a comparison may be a field, a literal or TO_DATE; "!=" is written as
        // "<>".
        const Operando esquerda = operando();
        if (atual().tipo == Token::Tipo::Simbolo) {
            static const QStringList comparacoes{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                                 QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                                 QStringLiteral(">=")};
            if (!comparacoes.contains(atual().texto))
                erroAqui();
            const QString op = atual().texto == QLatin1String("!=") ? QStringLiteral("<>") : atual().texto;
            avanca();
            const Operando direita = operando();
            return esquerda.sql + u' ' + op + u' ' + direita.sql;
        }
        if (palavra("IS")) {
            avanca();
            bool negado = false;
            if (palavra("NOT")) {
                negado = true;
                avanca();
            }
            if (!palavra("NULL"))
                erroAqui();
            avanca();
            return esquerda.sql + (negado ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
        }
        // NOT after the left operand applies to LIKE, BETWEEN or IN only; IS NOT was handled
        // above.
        bool negado = false;
        if (palavra("NOT")) {
            negado = true;
            avanca();
        }
        const QString nao = negado ? QStringLiteral(" NOT") : QString();
        if (palavra("LIKE")) {
            avanca();
            const Operando padrao = operando();
            return comoTexto(esquerda) + nao + QStringLiteral(" LIKE ") + padrao.sql;
        }
        // The AND of BETWEEN is consumed here, so e() never takes it as a conjunction.
        if (palavra("BETWEEN")) {
            avanca();
            const Operando de = operando();
            if (!palavra("AND"))
                erroAqui();
            avanca();
            const Operando ate = operando();
            return esquerda.sql + nao + QStringLiteral(" BETWEEN ") + de.sql + QStringLiteral(" AND ") + ate.sql;
        }
        // IN accepts only literals, at least one, separated by commas.
        if (palavra("IN")) {
            avanca();
            exige("(");
            QStringList itens{literal().sql};
            while (simbolo(",")) {
                avanca();
                itens.append(literal().sql);
            }
            exige(")");
            return esquerda.sql + nao + QStringLiteral(" IN (") + itens.join(QStringLiteral(", ")) + u')';
        }
        erroAqui();
    }

    QList<Token> m_tokens;
    // Held by reference: the reader must not outlive the list it was given.
    const QList<CampoFiltro> &m_campos;
    QString m_prefixo;
    ValoresFiltro m_valores;
    qsizetype m_i = 0;
};

// Each entry is a field name, bare or double-quoted, with an optional trailing " desc" in any
// case. Blank entries are skipped and an unknown name is an error. '"Nome" DESC' becomes '"Nome"
// desc'.
QString clausulaOrdem(const QStringList &ordem, const QList<CampoFiltro> &campos)
{
    QStringList partes;
    for (const QString &entrada : ordem) {
        QString nome = entrada.trimmed();
        if (nome.isEmpty())
            continue;
        bool desc = false;
        if (nome.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive)) {
            desc = true;
            nome = nome.left(nome.size() - 5).trimmed();
        }
        if (nome.size() >= 2 && nome.startsWith(u'"') && nome.endsWith(u'"'))
            nome = nome.mid(1, nome.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const CampoFiltro *achado = nullptr;
        for (const CampoFiltro &c : campos)
            if (!achado && c.nome == nome)
                achado = &c;
        for (const CampoFiltro &c : campos)
            if (!achado && c.nome.compare(nome, Qt::CaseInsensitive) == 0)
                achado = &c;
        if (!achado)
            throw ErroCriterio(QStringLiteral("Campo desconhecido na classificação: %1").arg(mostra(nome)));
        partes.append(aspasDuplas(achado->nome) + (desc ? QStringLiteral(" desc") : QString()));
    }
    return partes.join(QStringLiteral(", "));
}

} // namespace

CriterioTraduzido traduzCriterio(const QString &criterio, const QList<CampoFiltro> &campos, const QString &prefixo)
{
    Leitor leitor(criterio, campos, prefixo);
    return leitor.traduz();
}

// The extra condition is inserted as given, without parsing. With criterion "A = 1" and extra "B >
// 2" the condition is ("A" = :FILTRO_1) AND (B > 2).
ComandoFiltro montaComandoFiltro(const QString &sqlPrincipal, const QString &criterio, const QString &extra,
                                 const QStringList &ordem, const QList<CampoFiltro> &campos, const QString &prefixo)
{
    ComandoFiltro out;
    QString condicao;
    const QString memo = criterio.trimmed();
    const QString adicional = extra.trimmed();
    QString traduzido;
    if (!memo.isEmpty()) {
        CriterioTraduzido t = traduzCriterio(memo, campos, prefixo);
        traduzido = t.sql;
        out.valores = t.valores;
    }
    if (!traduzido.isEmpty() && !adicional.isEmpty())
        condicao = u'(' + traduzido + QStringLiteral(") AND (") + adicional + u')';
    else if (!traduzido.isEmpty())
        condicao = u'(' + traduzido + u')';
    else if (!adicional.isEmpty())
        condicao = u'(' + adicional + u')';

    const QString ordenacao = clausulaOrdem(ordem, campos);
    // Wrapping the main SQL as the subquery X lets the criterion name its output columns.
    const QString base = QStringLiteral("SELECT * FROM ( ") + sqlPrincipal + QStringLiteral(") X");
    const QString order = ordenacao.isEmpty() ? QString() : QString::fromLatin1(kMarcaOrderBy) + QStringLiteral(" order by ") + ordenacao;
    // teste has the same shape as resultado but "1 = 0" makes it return no rows.
    out.teste = base + (condicao.isEmpty() ? QStringLiteral(" where 1 = 0") : QStringLiteral(" where ") + condicao + QStringLiteral(" and 1 = 0")) + order;
    out.resultado = base + (condicao.isEmpty() ? QString() : QStringLiteral(" where ") + condicao) + order;
    return out;
}

// Starts at FILTRO_ and inserts an X before the underscore while any name of the command starts
// with the prefix, in any case. FILTRO_DATA gives FILTROX_, and FILTROX_A as well gives FILTROXX_.
QString prefixoParametros(const QStringList &nomesDoComando)
{
    QString prefixo = QStringLiteral("FILTRO_");
    auto usado = [&] {
        for (const QString &n : nomesDoComando)
            if (n.startsWith(prefixo, Qt::CaseInsensitive))
                return true;
        return false;
    };
    while (usado())
        prefixo.insert(prefixo.size() - 1, u'X');
    return prefixo;
}

// Apostrophes are doubled: O'Brien becomes 'O''Brien'.
QString literalTexto(const QString &valor)
{
    QString v = valor;
    v.replace(u'\'', QStringLiteral("''"));
    return u'\'' + v + u'\'';
}

QString literalData(const QDate &data)
{
    return QStringLiteral("TO_DATE('") + data.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("', 'DD-MM-YYYY')");
}

// "1,5" is read by the Brazilian locale when the workstation's locale refuses it, and comes back
// as "1.5". Infinite and NaN values give nullopt.
std::optional<QString> literalNumero(const QString &valor)
{
    const QString t = valor.trimmed();
    // The workstation's form, else the plant's (decimal comma), else the plain one.
    bool ok = false;
    double d = QLocale().toDouble(t, &ok);
    if (!ok)
        d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (!ok)
        d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest).remove(u',');
}

// The formats are tried in order and the first valid date wins; nullopt when none fits.
std::optional<QDate> leData(const QString &valor)
{
    const QString t = valor.trimmed();
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "d-M-yyyy", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// An item with a blank, comma or quote is quoted with inner quotes doubled. Items are joined by
// bare commas, so ["A", "B C"] gives A,"B C".
QString commaText(const QStringList &itens)
{
    QStringList out;
    for (const QString &i : itens) {
        if (i.contains(u' ') || i.contains(u',') || i.contains(u'"')) {
            QString q = i;
            q.replace(u'"', QStringLiteral("\"\""));
            out.append(u'"' + q + u'"');
        } else {
            out.append(i);
        }
    }
    return out.join(u',');
}

// Reverses commaText: '"""NOME"" desc"' reads back as '"NOME" desc'. Leading blanks are skipped,
// items are trimmed, and empty items are dropped.
QStringList leCommaText(const QString &texto)
{
    QStringList out;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && texto[i] == u' ')
            ++i;
        QString item;
        if (i < n && texto[i] == u'"') {
            ++i;
            while (i < n) {
                if (texto[i] == u'"') {
                    if (i + 1 < n && texto[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += texto[i++];
            }
            // What follows a quoted part up to the comma belongs to the entry (a title sort's
            // "NOME" desc).
            while (i < n && texto[i] != u',')
                item += texto[i++];
        } else {
            while (i < n && texto[i] != u',')
                item += texto[i++];
        }
        if (!item.trimmed().isEmpty())
            out.append(item.trimmed());
        if (i < n && texto[i] == u',')
            ++i;
    }
    return out;
}

} // namespace korva::forms
