#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace korva::db { class Query; }

// The load list's statement, its filters and its status rule, without widgets.
namespace korva::loads {

struct FiltroRomaneios {
    int empresa = 0;
    QDate inicio, fim;
    bool pendente = true, processo = true, concluido = false;
    QString formaFaturamento;   // 'R' lists only loads without a seal
};

enum class CorRomaneio { Preto, Azul, Verde };

// The statement of Q_Romaneio with its parameters; ordered by load number, newest first, or
// by `colunaOrdem` (a column of the list's own result) ascending.
QString sqlListaRomaneios(const QString &colunaOrdem = {});
// The columns the list returns (a title click may sort by any of them).
const QStringList &colunasListaRomaneios();
// Sets the statement and binds the filter (the status words, or "NADA" for an unchecked box).
void preparaListaRomaneios(db::Query &q, const FiltroRomaneios &filtro, const QString &colunaOrdem = {});
// Binds the filter to a statement that holds the list's statement.
void vinculaFiltro(db::Query &q, const FiltroRomaneios &filtro);

// Font colour of a row that is neither current nor selected.
CorRomaneio corRomaneio(int pedidos, int expedidos, int faturados, int temItemLote);

} // namespace korva::loads
