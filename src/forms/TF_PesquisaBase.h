#pragma once

#include "PesquisaSql.h"
#include "TF_Global_Form.h"

#include <QVariantMap>

class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;

namespace korva::db { class Connection; }

namespace korva::forms {

class ModeloPesquisa;

// What dialogs 2, 5 and the multiple dialog share: the caller's statement wrapped between the
// search and order markers, the search panel (typed text, column, operator, case), the grid
// over the rows, "&OK" and "&Cancela". Every Open starts clean: nothing of an earlier lookup
// (text, column, operator, case, condition, order, parameters) carries over.
class TF_PesquisaBase : public TF_Global_Form {
    Q_OBJECT
public:
    // What tells the dialogs apart.
    struct Estilo {
        QStringList operadores;
        bool escolheUnica = false;   // a search with one row chooses it
        bool ocultaRowid = false;    // ROWID columns neither shown nor searchable
        bool marcacao = false;       // the tick column SEL
        bool pesquisaSoComTexto = false;   // the search button only with a text typed
        QString botaoNome, botaoTexto;
    };
    ~TF_PesquisaBase() override;

    // The condition of a search (see montaPredicado) on the column chosen in ComboBox1.
    forms::Predicado Predicado(const QString &operador, const QString &valor) const;

    // The database the dialog reads; the shared connection of the library unless set.
    void setConexao(db::Connection *db) { m_db = db; }

    // The statement run last (tests and the benchmark look at it).
    const QString &sqlAtual() const { return m_sql; }
    ModeloPesquisa *modelo() const { return m_modelo; }

    QTableView *DBGrid1 = nullptr;
    QWidget *Panel_Pesquisa = nullptr;
    QLineEdit *Word_Search = nullptr;
    QComboBox *ComboBox1 = nullptr;   // column searched
    QComboBox *ComboBox2 = nullptr;   // operator
    QRadioButton *RadioMaiuscula = nullptr, *RadioMinuscula = nullptr, *RadioIdentico = nullptr;
    QToolButton *B_OK = nullptr, *B_Cancela = nullptr;
    QToolButton *B_Pesquisa = nullptr;   // "&Pesquisar" (dialog 2) or B_Localiza "&Localizar"
    QAction *Pesquisar1 = nullptr;       // the search menu entry (F3)

protected:
    TF_PesquisaBase(const Estilo &estilo, QWidget *parent);

    // Builds the wrapped statement, opens it, sets the panel up and shows the dialog modally.
    // True when the operator chose (OK), with the chosen row in linhaEscolhida().
    bool abre(const QString &sql, const QString &campoOrdem, pgStyle style, int defaultOperator, int defaultField,
              const QVariantMap &parametros);
    // The model row of the grid's current row (-1 when none).
    int linhaEscolhida() const;
    // The value of a caller's column (1-based) in a model row; null when out of range.
    QVariant valorColuna(int linha, int resultField) const;
    // Column offset of the caller's first column (1 with the tick column).
    int primeiraColuna() const { return m_estilo.marcacao ? 1 : 0; }

    void pesquisa();
    void B_OKClick();
    void B_CancelaClick();
    bool FormKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QSortFilterProxyModel *m_ordem = nullptr;   // the multiple dialog sorts on the client

private:
    void reabre(const QString &sql);
    void ajustaGrade();
    db::Connection &conexao() const;

    Estilo m_estilo;
    db::Connection *m_db = nullptr;
    ModeloPesquisa *m_modelo = nullptr;
    QString m_sql;
    QVariantMap m_parametros;
    QString m_parametroPesquisa;
    QVariant m_valorPesquisa;
    bool m_focoNoTexto = false;
};

} // namespace korva::forms
