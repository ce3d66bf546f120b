#pragma once

#include "CriterioFiltro.h"
#include "TF_Global_Form.h"

#include <QString>

namespace korva::db { class DataSet; }

namespace korva::forms {

// A list form: a grid over a dataset with buttons that follow the user's insert, update and
// delete rights, and the filter builder ("&Filtro"), whose last criterion, sort and extra
// condition it remembers between openings. Descendants set MainTable when created and bind
// their own insert, edit and delete routines (B_NovoClick, B_AlteraClick, B_ExcluiClick).
//
// "&Imprime" prints a listing only for a descendant that names a grid for it; none does, so
// the button and its menu entry stay hidden.
class TF_EntryGrid2 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_EntryGrid2(QWidget *parent = nullptr);
    ~TF_EntryGrid2() override;

    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }

    // Title sort of a grid over MainTableFiltro (a click on a column title, wired on show): the
    // statement re-sorted by the column (OrdenaColunaTitulo), the order kept for the next filter.
    void OrdenaPorTitulo(int coluna);

    db::DataSet *MainTable = nullptr;
    db::DataSet *MainTableFiltro = nullptr;
    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    QToolButton *B_Novo = nullptr;
    QToolButton *B_Altera = nullptr;
    QToolButton *B_Exclui = nullptr;
    QToolButton *B_Filtro = nullptr;
    QToolButton *B_Print = nullptr;
    QAction *Novo1 = nullptr;
    QAction *Altera1 = nullptr;
    QAction *Exclui1 = nullptr;
    QAction *Filtro1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *Permissoes1 = nullptr;

    // The filter's values bound in MainTableFiltro's statement now.
    const ValoresFiltro &valoresFiltro() const { return m_valoresFiltro; }

protected:
    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_FiltroClick();
    // The form's set-up on its first showing: rights, buttons, the dataset opened.
    virtual void FormShow();

    bool FormKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_preparada = false;
    ValoresFiltro m_valoresFiltro;
};

} // namespace korva::forms
