#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace korva::db {
class Connection;
class Query;
}

namespace korva::labels {

// An error of label generation, with the text the operator is shown.
class ErroEtiqueta : public std::runtime_error {
public:
    explicit ErroEtiqueta(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

// Binds a parameter only when the statement declares it.
void VinculaSeDeclarado(db::Query &q, const QString &nome, const QVariant &valor);
bool Declara(const db::Query &q, const QString &nome);

// The text of a field layout: one select item per field of the layout over the label's data
// query (the base query), one line per record.
//
// The field rows are data typed in by the plants' layout editor, never SQL: a constant and a
// format travel as bound values, and a field names a column only when the base query has that
// column (the exact name first, else the one column of that name in any letter case, since the
// database folds unquoted names). The layout's own data query, which plants write on purpose,
// is run as stored.
class GeradorLayout {
public:
    explicit GeradorLayout(db::Connection &db);

    // What a layout without fields gives: one empty line per base row, or an error (hook racks).
    enum class SemCampos { LinhaVazia, Erro };

    // Appends one field (the current row of Q_Campos) to the select list. The base query must be
    // open: a variable field is typed by the base column it names. Numbers (integer, floating,
    // numeric) are formatted with the field's model in the plants' form (decimal comma, full-stop
    // groups) and trimmed; dates and timestamps with the model; texts as they are; a column of
    // any other type (money, say) adds nothing. Every item is padded and cut to TAMANHO; a null
    // value or an empty constant is an empty item.
    void MontarCampoLayout(const db::Query &base, const db::Query &campo);
    // The select list built so far ("SELECT item AS C1, ..."), empty before the first field.
    const QString &TempSQL() const { return m_tempSql; }
    // Empties the select list (every label starts with an empty one).
    void limpa();

    // Runs the line query over `sqlBase` (bound by `vincula`, which sets the base query's
    // parameters again) and returns the lines of every row in turn, each trimmed of blanks and
    // control characters. `ajusta`, when given, sees the line as it is being assembled, after
    // each column added, and may change it.
    QStringList linhas(const QString &sqlBase, const std::function<void(db::Query &)> &vincula, SemCampos semCampos,
                       const std::function<void(QString &)> &ajusta = {});

    // The whole of it for one layout: its fields (Q_Campos) added, the lines run.
    QStringList gera(double idLayout, const db::Query &base, const std::function<void(db::Query &)> &vincula,
                     SemCampos semCampos, const std::function<void(QString &)> &ajusta = {});

private:
    db::Connection &m_db;
    QString m_tempSql;
    QVector<int> m_registros;                 // the record (line) of each select item
    QVector<QPair<QString, QVariant>> m_valores;   // bound constants, formats and sizes
};

// The print file of labels, "etiqueta.txt" in the per-user work folder.
QString ArquivoEtiqueta();
// Writes the lines, each followed by CR LF, in the plants' code page. Throws ErroEtiqueta.
void GravarArquivoEtiqueta(const QString &caminho, const QStringList &linhas);

} // namespace korva::labels
