/*
 * Prints template labels. ImprimirEtiqueta reads the layout row for its SQL and the template of
 * the printer's resolution, binds every parameter the data query declares from the list's records,
 * and runs the query. For each row it puts the column values into the template, sends the text
 * through EnviarTextoImpressora and records the layout's use. ImprimirEtiquetaZPL builds a
 * throw-away list from name and value pairs and hands it to that method. ResolucaoEstacao supplies
 * the resolution when the caller gives none.
 */
#include "EtiquetaZPL.h"

#include "EtiquetaSql.h"
#include "GeradorLayout.h"
#include "PortaImpressora.h"
#include "db/Query.h"
#include "host/U_KORVA.h"

#include <QDateTime>
#include <QLocale>

namespace korva::labels {

namespace {

// Formats the layout id for messages; a whole id of up to 15 digits prints without a decimal tail,
// so 1234.0 gives "1234".
QString numeroId(double id)
{
    return QLocale::c().toString(id, 'g', 15);
}

} // namespace

QString ResolucaoEstacao(db::Connection &db)
{
    db::Query q(db, QString::fromUtf8(sql::Q_Resolucao));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), host::EmpresaAtual())
        .bind(QStringLiteral("ESTACAO"), host::NomeEstacao().toUpper())
        .open();
    // No row for this company and workstation falls back to 203 dpi. A row with a null resolution
    // gives an empty string, which ImprimirEtiqueta treats as an unknown resolution, so it prints
    // nothing.
    if (q.isEmpty())
        return QStringLiteral("1");
    const QVariant v = q.value(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA"));
    // The value is read as a number and truncated, so 2.0 gives "2" and matches the "1", "2" and
    // "3" codes.
    return v.isNull() ? QString() : QString::number(qlonglong(v.toDouble()));
}

int DpiDaResolucao(const QString &resolucao)
{
    const QString r = resolucao.trimmed();
    // Anything but "2" or "3" after trimming, including "1", an empty string or "9", is 203 dpi.
    return r == QLatin1String("2") ? 300 : r == QLatin1String("3") ? 600 : 203;
}

QString TextoUnicodeHex(const QString &hex)
{
    return host::HexParaTexto(hex.trimmed().toLatin1());
}

QString TextoValorEtiqueta(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::Double: {
        // Numbers in the plants' form: a decimal comma, no thousands mark.
        QString t = QLocale::c().toString(valor.toDouble(), 'g', QLocale::FloatingPointShortest);
        // Shortest round-trip digits, then the point is swapped for a comma: 1234.5 gives "1234,5"
        // and 3.0 gives "3".
        return t.replace(u'.', u',');
    }
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime d = valor.toDateTime();
        // A timestamp at exactly midnight shows as a date alone; 14:05:00 keeps the time.
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default:
        return valor.toString();
    }
}

int TParametrosEtiquetaList::Add(PParametrosEtiqueta Value)
{
    m_itens.emplace_back(Value);
    return int(m_itens.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString &nome, const QVariant &valor)
{
    // The value's own type is recorded, so the conversion in ImprimirEtiqueta leaves such values
    // as they are.
    return Add(new TParametrosEtiqueta{nome, valor, valor.metaType()});
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int Index) const
{
    // An index out of range gives nullptr rather than failing.
    return Index >= 0 && Index < int(m_itens.size()) ? m_itens[size_t(Index)].get() : nullptr;
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString &ParamName) const
{
    const QString procurado = ParamName.toUpper();
    for (const auto &p : m_itens)
        if (p->nome.toUpper() == procurado)
            return p.get();
    return nullptr;
}

bool TParametrosEtiquetaList::ImprimirEtiqueta(db::Connection &db, const QString &porta, const QString &sqlDado,
                                               const QString &resolucaoDada, double idLayout)
{
    const QString id = numeroId(idLayout);
    // A resolution that is given is only trimmed; an empty one is looked up for the workstation.
    const QString resolucao = resolucaoDada.isEmpty() ? ResolucaoEstacao(db) : resolucaoDada.trimmed();

    db::Query layout(db, QString::fromUtf8(sql::Q_LayoutTemplate));
    layout.bind(QStringLiteral("ID_LAYOUT"), idLayout).open();
    // A layout that is missing or not marked NOVO_LAYOUT = 1 finds no row and throws.
    if (layout.isEmpty())
        throw ErroEtiqueta(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    const QString sqlLayout = layout.text(QStringLiteral("SQL"));
    // The stored SQL is required even when the caller passes its own data query in sqlDado.
    if (sqlLayout.trimmed().isEmpty())
        throw ErroEtiqueta(
            QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id));
    QString modelo;
    bool imprime = true;
    if (resolucao == QLatin1String("1") || resolucao == QLatin1String("2") || resolucao == QLatin1String("3")) {
        static const char *const colunas[] = {"LAYOUT_ETIQUETA", "LAYOUT_ETIQUETA_300DPI", "LAYOUT_ETIQUETA_600DPI"};
        static const char *const nomes[] = {"203 dpi", "300 dpi", "600 dpi"};
        // Maps "1".."3" to index 0..2 of both tables, so "2" picks LAYOUT_ETIQUETA_300DPI and "300
        // dpi".
        const int i = resolucao.toInt() - 1;
        modelo = layout.text(QString::fromLatin1(colunas[i]));
        if (modelo.trimmed().isEmpty())
            throw ErroEtiqueta(
                QStringLiteral("O campo Código ZPL %1 do Layout Etiqueta (%2) está vazio. Por favor verifique.")
                    .arg(QString::fromLatin1(nomes[i]), id));
    } else {
        imprime = false;   // no template for this resolution: nothing sent, no use recorded
    }

    db::Query q(db, sqlDado.isEmpty() ? sqlLayout : sqlDado);
    // Every parameter the data query declares must have a record, matched by upper-cased name.
    // This check and the conversion run before the resolution check, so a broken layout throws
    // even when nothing would print.
    for (const QString &nome : q.paramNames()) {
        const PParametrosEtiqueta p = GetParam(nome);
        if (!p)
            throw ErroEtiqueta(QStringLiteral("Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto "
                                              "na Rotina de Impressão")
                                   .arg(nome, id));
        QVariant valor = p->valor;
        // Null and invalid values are bound untouched. Others are converted to the record's type,
        // and a failed conversion throws with the type's id.
        if (p->tipoDados.isValid() && valor.isValid() && !valor.isNull() && !valor.convert(p->tipoDados))
            throw ErroEtiqueta(QStringLiteral("Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                                   .arg(nome, p->valor.toString())
                                   .arg(p->tipoDados.id()));
        q.bind(nome, valor);
    }
    if (!imprime)
        return true;
    q.open();

    // Column names as the plants write them in templates: unquoted names come back folded to
    // lower case here, upper case in the host's database.
    QStringList colunas;
    for (int c = 0; c < q.columnCount(); ++c)
        colunas << q.columnName(c).toUpper();
    for (q.first(); !q.eof(); q.next()) {
        QString texto = modelo;
        for (int c = 0; c < colunas.size(); ++c) {
            const QString simples = QStringLiteral("<<") + colunas[c] + QStringLiteral(">>");
            // The presence check looks for the upper-cased name as written; once it is found, the
            // placeholder is replaced in any letter case.
            if (texto.contains(simples))
                texto.replace(simples, TextoValorEtiqueta(q.value(c)), Qt::CaseInsensitive);
            const QString unicode = QStringLiteral("<<UNICODE ") + colunas[c] + QStringLiteral(">>");
            if (texto.contains(unicode))
                texto.replace(unicode, TextoUnicodeHex(q.value(c).toString()), Qt::CaseInsensitive);
        }
        // A failure here throws out of the loop, so later rows print nothing; the use is recorded
        // once for each label sent.
        EnviarTextoImpressora(texto, porta);
        db::Query uso(db, QString::fromUtf8(sql::SetarDataUtilizacao));
        uso.bind(QStringLiteral("ID_LAYOUT_EXP"), idLayout).exec();
    }
    return true;
}

bool ImprimirEtiquetaZPL(db::Connection &db, const std::vector<std::pair<QString, QVariant>> &parametros,
                         const QString &porta, const QString &sql, double idLayout)
{
    TParametrosEtiquetaList lista;
    for (const auto &[nome, valor] : parametros)
        lista.Add(nome, valor);
    // The result is not used: failures arrive as exceptions.
    lista.ImprimirEtiqueta(db, porta, sql, QString(), idLayout);
    return true;
}

} // namespace korva::labels
