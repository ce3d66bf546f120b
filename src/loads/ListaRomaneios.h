#pragma once

#include "db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace korva::db { class Connection; }

// The load list's statements, its filters and its status rule, without widgets.
namespace korva::loads {

struct FiltroRomaneios {
    int empresa = 0;
    QDate inicio, fim;
    bool pendente = true, processo = true, concluido = false;
    QString formaFaturamento;   // 'R' lists only loads without a seal
};

enum class CorRomaneio { Preto, Azul, Verde };

// The columns the list returns (a title click may sort by any of them).
const QStringList &colunasListaRomaneios();
// The statement of one page of the list, with the filter's parameters and those of the page
// (see PaginasRomaneios), ordered by load number, newest first.
QString sqlPaginaRomaneios();
// The whole period's list in one statement, unordered: what a title sort wraps and orders
// (forms::OrdenaColunaTitulo), ties newest first (desempateRomaneios).
QString sqlListaRomaneios();
QString desempateRomaneios();
// Binds the filter to a statement that holds the list's filter (a page or the counts).
void vinculaFiltro(db::Query &q, const FiltroRomaneios &filtro);

// The list read a page at a time. Each page starts after the last load number of the one before
// (keyset), never at an offset, so a page deep in the list costs what the first one costs and
// no load is listed twice or skipped when others are added meanwhile. A title sort's statement
// (the whole list, sorted) is read as its one page.
class PaginasRomaneios {
public:
    static constexpr int linhasPorPagina = 100;

    explicit PaginasRomaneios(db::Connection &db, int linhas = linhasPorPagina);

    // Starts the list again from its first row (the statement stays prepared while the order
    // does not change). `sqlOrdenado`, when given, is a title sort's statement. `acima`, when known, is a load number above every listed one and at
    // most one above the highest (ContagemRomaneios::acima): the first page then starts there
    // instead of walking down past newer loads of other days.
    void abre(const FiltroRomaneios &filtro, const QString &sqlOrdenado = {}, const QString &acima = {});
    // Reads the next page into query(): false, with no rows, once the list is over.
    bool proxima();
    // Ends the list where it is (no more pages until it is opened again).
    void fecha();
    db::Query &query() { return m_q; }
    bool terminou() const { return m_terminou; }
    const QString &sqlOrdenado() const { return m_sqlOrdenado; }

private:
    db::Query m_q;
    int m_linhas;
    QString m_sqlOrdenado;
    bool m_aberta = false, m_terminou = true;
    QString m_ultimoRomaneio;   // where the next page starts, as the server wrote it
};

// The period's loads by status, counted by the database from the counts it keeps on each load
// (the status boxes do not narrow them; listados() adds up the checked ones).
struct ContagemRomaneios {
    qlonglong pendentes = 0, processo = 0, concluidos = 0;
    QString acima;   // one above the period's highest load number (empty when it has none)
    qlonglong listados(const FiltroRomaneios &filtro) const;
};
ContagemRomaneios contaRomaneios(db::Query &q, const FiltroRomaneios &filtro);
// The status bar's text for the listed loads, e.g. "Romaneios: 1.250 (Pendente: 1.000, Em processo: 250)".
QString textoContagem(const ContagemRomaneios &contagem, const FiltroRomaneios &filtro);

// Font colour of a row that is neither current nor selected.
CorRomaneio corRomaneio(int pedidos, int expedidos, int faturados, int temItemLote);

} // namespace korva::loads
