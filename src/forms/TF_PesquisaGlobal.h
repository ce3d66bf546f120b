#pragma once

#include "PesquisaSql.h"
#include "TF_Global_Form.h"

#include <QVariantList>
#include <QVariantMap>

class QAction;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;

namespace korva::db { class Connection; }

namespace korva::forms {

class ModeloPesquisa;

// Lookup of one value whose statement filters itself: the caller's SQL compares a column with
// LIKE :WordSearch, and the dialog only fills that parameter from the typed text. Keeps every
// column of the row chosen last in Results.
class TF_PesquisaGlobal : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // What the caller sets before Open: the statement, its own parameters (bound, never spliced),
    // the 1-based column returned and whether the search panel shows.
    QString Query;
    QVariantMap Parametros;
    int ResultField = 1;
    bool WordSearch = true;
    // Every column of the row chosen last, refreshed only by OK.
    QVariantList Results;

    // The value of column ResultField of the chosen row; null when cancelled.
    QVariant Open();
    // Column `index` (1-based) of the row chosen last; null when there is none.
    QVariant GetResults(int index) const;

    void setConexao(db::Connection *db) { m_db = db; }
    const QString &sqlAtual() const { return m_sql; }

    QWidget *Panel_Pesquisa = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioConteudo = nullptr, *RadioIniciado = nullptr, *RadioFinalizado = nullptr;
    QTableView *DBGrid1 = nullptr;
    QToolButton *B_OK = nullptr, *B_Cancela = nullptr, *B_Pesquisa = nullptr;
    QAction *Pesquisar1 = nullptr;

protected:
    bool FormKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void B_PesquisaClick();
    void DBGrid1TitleClick(int coluna);
    void reabre(const QString &sql);
    db::Connection &conexao() const;

    db::Connection *m_db = nullptr;
    ModeloPesquisa *m_modelo = nullptr;
    QString m_sql;
    QString m_wordSearch;
};

} // namespace korva::forms
