#pragma once

#include "TF_Global_Form.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace korva::db { class DataSet; }

namespace korva::forms {

// A record form: edits one row of a dataset that belongs to the calling screen. Insert, edit
// or delete are written in one unit of work with a hook that runs just before the commit
// (OnCommit); a user without the update right only looks (read-only mode); closing with unsaved
// changes asks first. The caller creates the form, calls NovoRegistro, AlteraRegistro or
// ExcluiRegistro, and releases it.
//
// Descendants put their controls into clientArea(), bind each edit box to its field
// (vinculaCampo) and set FirstTabField; a field's exit handler (SaidaCampo.h) runs once more
// before a save and can refuse it.
class TF_DetailGrid2 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QWidget *parent = nullptr);
    ~TF_DetailGrid2() override;

    void NovoRegistro(db::DataSet &dados);
    void AlteraRegistro(db::DataSet &dados);
    void ExcluiRegistro(db::DataSet &dados);

    // Finishes the field being edited without losing the focus: its text goes to the field and
    // its exit handler runs once. Throws Abort (silent) when the handler refuses.
    void ExecutaOnExit();

    // Binds an edit box to a field of MainTable: it shows the field and hands its text over.
    void vinculaCampo(QLineEdit *edit, const QString &campo);

    // A control the read-only mode parked, with its state.
    struct TSavedObject {
        QPointer<QObject> SavedObject;   // null for the entry of the form's show handler
        QString SavedClass;
        bool Enabled = true;
        bool ReadOnly = false;
        int editTriggers = 0;            // a grid's, as it was
    };

    db::DataSet *MainTable = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    QWidget *FirstTabField = nullptr;
    bool SaveObjectsNow = false;
    QList<TSavedObject> SavedObjects;
    int SavedObjectsCount = 0;

    QToolButton *B_Novo = nullptr;
    QToolButton *B_Grava = nullptr;
    QAction *Novo1 = nullptr;
    QAction *Grava1 = nullptr;
    // The grids' context menu of descendants: entries without actions of their own.
    QMenu *PopupMenuGrid = nullptr;
    QAction *Adiciona1 = nullptr;
    QAction *Modifica1 = nullptr;
    QAction *Exclui1 = nullptr;

protected:
    // Runs inside the transaction after the changes are applied, before the commit: 0 after a
    // save, 1 after a delete. Throwing undoes the whole save.
    virtual void OnCommit(int operacao);

    virtual void Novo();
    virtual void Altera();
    virtual void Grava();
    virtual void Cancela();
    virtual void B_NovoClick();
    virtual void B_GravaClick();
    // The form's show handler: focuses FirstTabField. Descendants that add to it call it first.
    virtual void FormShow();

    // The two questions (Portuguese here; TF_DetailGrid5 translates them).
    virtual QString textoExcluir() const;
    virtual QString textoGravar() const;
    // Whether to ask before deleting, and the answer assumed when not asking.
    virtual bool perguntaExclusao(bool &sim);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // TF_DetailGrid5's ways: any focused control is finished by ExecutaOnExit, the buttons
    // (not Grava) run it, and closing runs it first while a row is edited.
    bool m_modo5 = false;

private:
    void leDireitos();
    void carregaCampos();
    void entraSomenteLeitura();
    void restauraSomenteLeitura();
    void depoisDoModal();
    bool recusaSemDireito(bool semDireito, const QString &texto);

    QList<QPair<QPointer<QLineEdit>, QString>> m_campos;
    bool m_showParked = false;
    bool m_carregando = false;
};

} // namespace korva::forms
