/*
 * Rewrites a grid's SQL so it sorts by a clicked title, then has the rows reopened through the
 * OrdenavelPorTitulo interface. The entry for a view walks through proxies down to the source
 * model, mapping the column on the way, and then calls the interface-level entry. That entry
 * builds the new statement and asks the model to reopen under the wait cursor.
 */
#include "OrdenaColunaTitulo.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QScopeGuard>

namespace korva::forms {

OrdenavelPorTitulo::~OrdenavelPorTitulo() = default;

QString nomeCampoSql(const QString &campo)
{
    QString s = campo;
    // Example: a"b becomes "a""b".
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString sqlOrdenadoPorCampo(const QString &sql, const QString &campo, const QString &desempate)
{
    const QString marca = QString::fromLatin1(kMarcaOrderBy);
    // lastIndexOf finds the marker added by an earlier click, so the earlier order is replaced and
    // the statement is not wrapped again.
    const qsizetype at = sql.lastIndexOf(marca);   // ours comes after the statement it sorts
    QString base;
    if (at >= 0) {
        base = sql.left(at);
        // Trailing newlines and spaces are trimmed, so repeated clicks do not pile up blank lines
        // before the marker.
        while (base.endsWith(u'\n') || base.endsWith(u' '))
            base.chop(1);
    } else {
        // A line break before the closing parenthesis: the statement may end in a line comment.
        base = QStringLiteral("SELECT * FROM (\n") + sql + QStringLiteral("\n) X");
    }
    QString ordem = QStringLiteral("ORDER BY ") + nomeCampoSql(campo);
    if (!desempate.isEmpty())
        ordem += QStringLiteral(", ") + desempate;
    return base + u'\n' + marca + u'\n' + ordem;
}

QString OrdenaColunaTitulo(OrdenavelPorTitulo &dados, int coluna)
{
    const QString campo = dados.campoDaColuna(coluna);
    if (campo.isEmpty())
        return {};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restaura = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    dados.reabreOrdenado(sqlOrdenadoPorCampo(dados.sqlOrdenavel(), campo, dados.desempateOrdenacao()));
    return nomeCampoSql(campo);
}

QString OrdenaColunaTitulo(QAbstractItemView *grade, int coluna)
{
    if (!grade)
        return {};
    QAbstractItemModel *modelo = grade->model();
    // Through proxies down to the rows' own model, the column mapped on the way.
    while (auto *proxy = qobject_cast<QAbstractProxyModel *>(modelo)) {
        // Maps through row 0 of the proxy: an empty proxy gives an invalid index and column -1,
        // which the check below rejects.
        coluna = proxy->mapToSource(proxy->index(0, coluna)).column();
        modelo = proxy->sourceModel();
    }
    auto *dados = dynamic_cast<OrdenavelPorTitulo *>(modelo);
    if (!dados || coluna < 0)
        return {};
    return OrdenaColunaTitulo(*dados, coluna);
}

} // namespace korva::forms
