#include "Grade.h"

#include "db/ResultModel.h"

#include <QHeaderView>
#include <QTableView>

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
        h->setResizeContentsPrecision(50);
        grade->resizeColumnsToContents();
        h->setStretchLastSection(true);
    });
}

} // namespace korva::forms
