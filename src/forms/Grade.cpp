#include "Grade.h"

#include "db/ResultModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVariant>

namespace korva::forms {

void mostraColunas(QTableView *grade, db::ResultModel *modelo, const QList<QPair<QString, QString>> &colunas)
{
    QObject::connect(modelo, &QAbstractItemModel::modelReset, grade, [grade, modelo, colunas] {
        QHeaderView *h = grade->horizontalHeader();
        for (int c = 0; c < modelo->columnCount(); ++c)
            grade->setColumnHidden(c, true);
        for (int i = 0; i < colunas.size(); ++i) {
            const int c = modelo->columnIndex(colunas[i].first);
            if (c < 0)
                continue;
            modelo->setHeader(colunas[i].first, colunas[i].second);
            grade->setColumnHidden(c, false);
            h->moveSection(h->visualIndex(c), i);
        }
        // Widths are taken once, from the first rows that fill the grid: later refreshes keep
        // them (and whatever the operator dragged them to).
        if (modelo->rowCount() > 0 && !grade->property("korvaLarguras").toBool()) {
            h->setResizeContentsPrecision(50);
            grade->resizeColumnsToContents();
            grade->setProperty("korvaLarguras", true);
        }
        h->setStretchLastSection(true);
    });
}

} // namespace korva::forms
