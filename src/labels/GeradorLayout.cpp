/*
 * Turns a layout's field rows into printable lines. gera reads the layout's fields and
 * MontarCampoLayout turns each into one select item over the base query. linhas then runs those
 * items with the base query as subquery B and splits each result row into one line per record.
 * m_tempSql, m_registros and m_valores hold the select list, each item's record and the values to
 * bind: MontarCampoLayout must fill them before linhas runs, and limpa empties them.
 * GravarArquivoEtiqueta writes the lines to the print file.
 */
#include "GeradorLayout.h"

#include "EtiquetaSql.h"
#include "Texto.h"
#include "db/Query.h"
#include "devices/PastaTrabalho.h"

#include <QFile>
#include <QSaveFile>

namespace korva::labels {

namespace {

// PostgreSQL type oids of the base query's columns.
enum class Tipo { Numero, Data, Texto, Outro };

// Any type not listed, a boolean say, is Outro, and MontarCampoLayout skips its field.
Tipo tipoDaColuna(unsigned oid)
{
    switch (oid) {
    case 20: case 21: case 23: case 700: case 701: case 1700:   // int8 int2 int4 float4 float8 numeric
        return Tipo::Numero;
    case 1082: case 1114: case 1184:   // date timestamp timestamptz
        return Tipo::Data;
    case 25: case 1042: case 1043: case 19:   // text bpchar varchar name
        return Tipo::Texto;
    default:
        return Tipo::Outro;   // money, booleans, bytea ...
    }
}

QString identificador(const QString &nome)
{
    // Quotes a column name exactly as the query reports it, doubling inner quotes: Ab"c becomes
    // "Ab""c", so a mixed-case name keeps its case.
    return u'"' + QString(nome).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// The base column a field names: the exact name, else the only one of that name in any case.
int colunaDoCampo(const db::Query &base, const QString &nome)
{
    int achada = -1, parecidas = 0;
    for (int c = 0; c < base.columnCount(); ++c) {
        if (base.columnName(c) == nome)
            return c;
        if (base.columnName(c).compare(nome, Qt::CaseInsensitive) == 0) {
            achada = c;
            ++parecidas;
        }
    }
    // With base columns "Peso" and "PESO", the name "PESO" returns the exact match, while "peso"
    // matches both and gives -1.
    return parecidas == 1 ? achada : -1;
}

QString semPontoEVirgulaFinal(QString sql)
{
    sql = sql.trimmed();
    // The base query goes inside parentheses, where a trailing semicolon is a syntax error:
    // "select 1 ; ;" becomes "select 1".
    while (sql.endsWith(u';'))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

} // namespace

bool Declara(const db::Query &q, const QString &nome)
{
    // Matches only when the statement reports the name in upper case, since nome is upper-cased
    // before the lookup.
    return q.paramNames().contains(nome.toUpper());
}

void VinculaSeDeclarado(db::Query &q, const QString &nome, const QVariant &valor)
{
    if (Declara(q, nome))
        q.bind(nome, valor);
}

GeradorLayout::GeradorLayout(db::Connection &db) : m_db(db) {}

void GeradorLayout::limpa()
{
    m_tempSql.clear();
    m_registros.clear();
    m_valores.clear();
}

void GeradorLayout::MontarCampoLayout(const db::Query &base, const db::Query &campo)
{
    // Parameter names are numbered from the items already added: the first field binds
    // KORVA_ETQ_1_C, _F and _T, and mid(1) drops the colon.
    const int indice = m_registros.size() + 1;
    const QString p = QStringLiteral(":KORVA_ETQ_%1_").arg(indice);
    const QVariant tamanho = campo.value(QStringLiteral("TAMANHO"));
    // A size of 12.7 is truncated to 12; a null size stays null.
    const QVariant tamanhoInt = tamanho.isNull() ? QVariant() : QVariant(qlonglong(tamanho.toDouble()));
    const QString tam = QStringLiteral("CAST(%1T AS integer)").arg(p);
    QString item;
    if (campo.text(QStringLiteral("TIPO")).trimmed() != QLatin1String("V")) {
        item = QStringLiteral("rpad(CAST(%1C AS text), %2)").arg(p, tam);
        m_valores.append({p.mid(1) + u'C', campo.value(QStringLiteral("CONTEUDO")).toString()});
    } else {
        const QString nome = campo.text(QStringLiteral("CONTEUDO"));
        const int c = colunaDoCampo(base, nome);
        if (c < 0)
            throw ErroEtiqueta(QStringLiteral("A coluna \"%1\" não existe na consulta de dados da etiqueta.").arg(nome));
        const QString col = QStringLiteral("B.") + identificador(base.columnName(c));
        const QString formato = QStringLiteral("CAST(%1F AS text)").arg(p);
        switch (tipoDaColuna(base.columnType(c))) {
        case Tipo::Numero:
            item = QStringLiteral("rpad(trim(KORVA_VEN.FORMATA_NUMERO_ETIQUETA(CAST(%1 AS numeric), %2)), %3)")
                       .arg(col, formato, tam);
            break;
        case Tipo::Data:
            item = QStringLiteral("rpad(to_char(CAST(%1 AS timestamp), %2), %3)").arg(col, formato, tam);
            break;
        case Tipo::Texto:
            item = QStringLiteral("rpad(CAST(%1 AS text), %2)").arg(col, tam);
            break;
        case Tipo::Outro:
            // The field is skipped before anything is appended, so m_registros keeps one entry per
            // select item, in step with columns C1, C2 and so on.
            return;
        }
        // Only number and date items use a format, so only they bind one.
        if (item.contains(formato))
            m_valores.append({p.mid(1) + u'F', campo.value(QStringLiteral("FORMATO")).toString()});
    }
    m_valores.append({p.mid(1) + u'T', tamanhoInt});
    m_tempSql += (m_tempSql.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", "))
                 + item + QStringLiteral(" AS C%1").arg(indice);
    m_registros.append(int(db::nz(campo.value(QStringLiteral("ORDEM_REGISTRO")))));
}

QStringList GeradorLayout::linhas(const QString &sqlBase, const std::function<void(db::Query &)> &vincula,
                                  SemCampos semCampos, const std::function<void(QString &)> &ajusta)
{
    const QString sub = QStringLiteral(" FROM (\n") + semPontoEVirgulaFinal(sqlBase) + QStringLiteral("\n) B");
    const bool vazio = m_tempSql.isEmpty();
    if (vazio && semCampos == SemCampos::Erro)
        throw ErroEtiqueta(QStringLiteral("O layout não tem campos."));
    // Without fields, one null text column per base row gives one empty line per row.
    db::Query q(m_db, vazio ? QStringLiteral("SELECT CAST(NULL AS text) AS LINHA") + sub : m_tempSql + sub);
    if (vincula)
        vincula(q);
    for (const auto &[nome, valor] : m_valores)
        q.bind(nome, valor);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        // One line per record: columns of the same record are joined, a new record starts a line.
        QString acumulado;
        for (int c = 0; c < q.columnCount(); ++c) {
            // QVector::value gives 0 past the end. Records [1,1,2] join C1 and C2 on one line and
            // start C3 on the next.
            if (c > 0 && m_registros.value(c) != m_registros.value(c - 1)) {
                out << TrimControle(acumulado);
                acumulado.clear();
            }
            acumulado += q.value(c).toString();
            if (ajusta)
                ajusta(acumulado);
        }
        out << TrimControle(acumulado);
    }
    return out;
}

QStringList GeradorLayout::gera(double idLayout, const db::Query &base, const std::function<void(db::Query &)> &vincula,
                                SemCampos semCampos, const std::function<void(QString &)> &ajusta)
{
    // The lists are also cleared first, since a throw in either step skips the clearing at the end
    // and leaves them filled.
    limpa();
    db::Query campos(m_db, QString::fromUtf8(sql::Q_Campos));
    campos.bind(QStringLiteral("ID_LAYOUT"), idLayout).open();
    for (campos.first(); !campos.eof(); campos.next())
        MontarCampoLayout(base, campos);
    QStringList out = linhas(base.sql(), vincula, semCampos, ajusta);
    limpa();
    return out;
}

QString ArquivoEtiqueta()
{
    return devices::PastaTrabalho() + QStringLiteral("etiqueta.txt");
}

void GravarArquivoEtiqueta(const QString &caminho, const QStringList &linhas)
{
    QByteArray bytes;
    for (const QString &l : linhas)
        bytes += ParaCp1252(l) + "\r\n";
    QSaveFile f(caminho);
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier file as it
    // was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ErroEtiqueta(QStringLiteral("Não foi possível gravar o arquivo de impressão \"%1\": %2")
                               .arg(caminho, f.errorString()));
}

} // namespace korva::labels
