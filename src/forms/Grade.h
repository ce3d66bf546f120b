#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTableView;

namespace korva::db { class ResultModel; }

namespace korva::forms {

// Shows a grid's chosen columns, in that order and with those captions, every time its model
// is filled again; the other columns of the result stay available to the code but hidden.
// Widths come once from the first rows that fill it, so a refresh costs nothing more.
void mostraColunas(QTableView *grade, db::ResultModel *modelo, const QList<QPair<QString, QString>> &colunas);

} // namespace korva::forms
