/*
 * A modal detail window that inserts, edits or deletes one record of a caller's dataset.
 * NovoRegistro, AlteraRegistro and ExcluiRegistro point MainTable at the dataset, read the rights,
 * then append, edit or delete. Bound boxes copy their text into the record while it is in edit,
 * and carregaCampos fills them back. Saving runs the focused field's exit handler, then posts and
 * commits through GravaAlteracoes; closing asks about pending changes. Without update rights,
 * showing the window saves each control's state in SavedObjects and locks it until
 * restauraSomenteLeitura.
 */
#include "TF_DetailGrid2.h"

#include "Abort.h"
#include "GravacaoRegistro.h"
#include "Guard.h"
#include "Operator.h"
#include "SaidaCampo.h"

#include "db/DataSet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>

namespace korva::forms {

namespace {

const QString kConfirmacao = QStringLiteral(".:: Confirmação ::.");
const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");

// Null gives empty text. Doubles use the locale's shortest exact form, so 2.5 is '2,5' in a
// comma-decimal locale, and a date-time at midnight shows only the day.
QString textoDoValor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return QLocale().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

// The action belongs to the form and is added to it, so its shortcut works anywhere in the window
// even when menu is null. Given a menu, the action is inserted before antes.
QAction *acao(QWidget *form, QMenu *menu, QAction *antes, const QString &nome, const QString &texto,
              const QKeySequence &atalho)
{
    auto *a = new QAction(texto, form);
    a->setObjectName(nome);
    a->setShortcut(atalho);
    a->setShortcutContext(Qt::WindowShortcut);
    if (menu)
        menu->insertAction(antes, a);
    form->addAction(a);
    return a;
}

} // namespace

TF_DetailGrid2::TF_DetailGrid2(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_DetailGrid2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setKeyPreview(true);
    setEnterNavigation(EnterNavigation::MemosTakeEnter);

    createExitButton(QStringLiteral("Fechar a tela"));
    B_Novo = addToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Grava e insere um novo registro"));
    B_Grava = addToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"), QStringLiteral("Grava e fecha a tela"));
    connect(B_Novo, &QToolButton::clicked, this, guard([this] { B_NovoClick(); }));
    connect(B_Grava, &QToolButton::clicked, this, guard([this] { B_GravaClick(); }));

    createExitMenu(QStringLiteral("&Sair"));
    // The menu shortcuts click the tool buttons instead of calling the handlers, so the keyboard
    // and the buttons share one path.
    Novo1 = acao(this, PopupMenu3, Sair1, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 = acao(this, PopupMenu3, Sair1, QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                  QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(Novo1, &QAction::triggered, this, guard([this] { B_Novo->click(); }));
    connect(Grava1, &QAction::triggered, this, guard([this] { B_Grava->click(); }));

    // The grid menu's actions get shortcuts here but no connections.
    PopupMenuGrid = new QMenu(this);
    PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
    Adiciona1 = PopupMenuGrid->addAction(QStringLiteral("&Adiciona"));
    Adiciona1->setObjectName(QStringLiteral("Adiciona1"));
    Adiciona1->setShortcut(QKeySequence(Qt::Key_Insert));
    Modifica1 = PopupMenuGrid->addAction(QStringLiteral("&Modifica"));
    Modifica1->setObjectName(QStringLiteral("Modifica1"));
    Modifica1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = PopupMenuGrid->addAction(QStringLiteral("&Exclui"));
    Exclui1->setObjectName(QStringLiteral("Exclui1"));
    Exclui1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

// GravaAlteracoes calls this with the operation, passed below as 0 for a save and 1 for a delete.
// It does nothing here.
void TF_DetailGrid2::OnCommit(int) {}

QString TF_DetailGrid2::textoExcluir() const
{
    return QStringLiteral("Deseja excluir registro?");
}

QString TF_DetailGrid2::textoGravar() const
{
    return QStringLiteral("Dados alterados. Deseja gravar o registro?");
}

// Returning true makes ExcluiRegistro ask the standard question. An override can return false and
// set sim itself.
bool TF_DetailGrid2::perguntaExclusao(bool &)
{
    return true;
}

void TF_DetailGrid2::leDireitos()
{
    const Direitos d = LeDireitos(MainTable->connection());
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
}

bool TF_DetailGrid2::recusaSemDireito(bool semDireito, const QString &texto)
{
    if (semDireito)
        Operator::current().message(Operator::Icon::Warning, kAdvertencia, texto);
    return semDireito;
}

void TF_DetailGrid2::vinculaCampo(QLineEdit *edit, const QString &campo)
{
    m_campos.append({edit, campo});
    // Copies the text only while the dataset is in edit and not during carregaCampos, so values
    // loaded into the boxes are not written back. Both each keystroke and the end of editing
    // deliver.
    auto entrega = [this, edit, campo] {
        if (m_carregando || !MainTable || !MainTable->editando())
            return;
        MainTable->setValue(campo, edit->text());
    };
    connect(edit, &QLineEdit::textEdited, this, guard([entrega](const QString &) { entrega(); }));
    connect(edit, &QLineEdit::editingFinished, this, guard(entrega));
}

void TF_DetailGrid2::carregaCampos()
{
    if (!MainTable)
        return;
    m_carregando = true;
    for (const auto &c : m_campos) {
        if (c.first)
            c.first->setText(textoDoValor(MainTable->value(c.second)));
    }
    m_carregando = false;
}

void TF_DetailGrid2::NovoRegistro(db::DataSet &dados)
{
    MainTable = &dados;
    leDireitos();
    if (recusaSemDireito(NO_Insert, QStringLiteral("Você não tem permissão para incluir registros neste programa.")))
        return;
    // Undoes any read-only state left from an earlier opening of this window.
    restauraSomenteLeitura();
    // Tells showEvent whether to enter read-only mode: never for an insert, and for an edit only
    // when updates are not allowed.
    SaveObjectsNow = false;
    Novo();
    Operator::current().execModal(this);
    depoisDoModal();
}

void TF_DetailGrid2::AlteraRegistro(db::DataSet &dados)
{
    MainTable = &dados;
    leDireitos();
    restauraSomenteLeitura();
    SaveObjectsNow = NO_Update;
    Altera();
    Operator::current().execModal(this);
    depoisDoModal();
}

void TF_DetailGrid2::depoisDoModal()
{
    // Nothing the window left unsaved stays in the caller's dataset.
    if (MainTable && (MainTable->editando() || MainTable->updatesPending()))
        MainTable->cancelUpdates();
}

void TF_DetailGrid2::ExcluiRegistro(db::DataSet &dados)
{
    MainTable = &dados;
    leDireitos();
    if (recusaSemDireito(NO_Delete, QStringLiteral("Você não tem permissão para excluir registros neste programa.")))
        return;
    bool sim = false;
    // sim stays false unless the question is asked and answered Yes.
    if (perguntaExclusao(sim)) {
        sim = Operator::current().question(kConfirmacao, textoExcluir(), QMessageBox::Yes | QMessageBox::No,
                                           QMessageBox::No)
            == QMessageBox::Yes;
    }
    if (!sim)
        return;
    // Any failure in the delete or the commit cancels the dataset's updates, reloads the boxes,
    // and then rethrows the error.
    try {
        MainTable->deleteRecord();
        GravaAlteracoes(*MainTable, 1, [this](int operacao) { OnCommit(operacao); });
    } catch (...) {
        Cancela();
        throw;
    }
}

void TF_DetailGrid2::Novo()
{
    MainTable->append();
    carregaCampos();
}

void TF_DetailGrid2::Altera()
{
    MainTable->edit();
    carregaCampos();
}

void TF_DetailGrid2::Cancela()
{
    if (!MainTable)
        return;
    MainTable->cancelUpdates();
    carregaCampos();
}

void TF_DetailGrid2::Grava()
{
    // Outside mode 5, Grava runs the exit handler itself. In mode 5, the button handlers and
    // closeEvent run it before calling Grava.
    if (!m_modo5)
        ExecutaOnExit();
    if (!MainTable)
        return;
    // Read-only mode leaves no way to save; a descendant calling Grava gets the same answer.
    if (NO_Update && MainTable->estado() == db::DataSet::Estado::Editando
        && recusaSemDireito(true, QStringLiteral("Você não tem permissão para alterar registros neste programa.")))
        throw Abort();
    // post is outside the try, so only a failing commit puts the record back in edit through
    // Altera.
    MainTable->post();
    try {
        GravaAlteracoes(*MainTable, 0, [this](int operacao) { OnCommit(operacao); });
    } catch (...) {
        // The window stays open with the operator's values.
        Altera();
        throw;
    }
}

// A throw from Grava skips close; after a successful save, closeEvent finds nothing pending.
void TF_DetailGrid2::B_GravaClick()
{
    if (m_modo5)
        ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid2::B_NovoClick()
{
    if (m_modo5)
        ExecutaOnExit();
    // Saves the current record, appends a new one and focuses the first field. A failed save stops
    // before the append.
    Grava();
    Novo();
    FormShow();
}

void TF_DetailGrid2::ExecutaOnExit()
{
    // Only a focus inside this window counts. Outside mode 5 only a bound box's handler runs here,
    // while mode 5 runs the handler of any focused widget.
    QWidget *foco = QApplication::focusWidget();
    if (!foco || foco->window() != this)
        return;
    bool campoDeDados = false;
    for (const auto &c : m_campos)
        campoDeDados = campoDeDados || c.first == foco;
    if (!campoDeDados && !m_modo5)
        return;

    QPointer<QWidget> campo(foco);
    bool aceito = true;
    {
        // The suspension keeps the focus-out caused by clearFocus from running the handler through
        // the filter, so executaSaida runs it exactly once.
        const SaidaSuspensa detached(foco);
        try {
            foco->clearFocus();   // the box hands its text to the field
            if (campo)
                aceito = executaSaida(campo);
        } catch (...) {
            // On an error the focus returns to the field before the error passes on.
            if (campo && campo->isEnabled() && campo->focusPolicy() != Qt::NoFocus)
                campo->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
    // Whether the handler accepted or refused, the focus goes back to the field so the operator
    // stays where they were.
    if (campo && campo->isEnabled() && campo->isVisible() && campo->focusPolicy() != Qt::NoFocus)
        campo->setFocus(Qt::OtherFocusReason);
    // A refusal becomes Abort, which stops Grava, the button handlers and closing.
    if (!aceito)
        throw Abort();
}

void TF_DetailGrid2::FormShow()
{
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisible()
        && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid2::showEvent(QShowEvent *event)
{
    TF_Global_Form::showEvent(event);
    // While read-only is in force, m_showParked skips the focus step.
    if (!m_showParked)
        guarded([this] { FormShow(); });   // a failure to focus is no reason to stop
    if (SaveObjectsNow)
        entraSomenteLeitura();
}

void TF_DetailGrid2::entraSomenteLeitura()
{
    // Records each control's state before locking it. Tool buttons other than B_Sair and plain
    // actions other than Sair1 are disabled, item views lose their edit triggers, and bound boxes
    // become read-only, so only the exit stays usable.
    SavedObjects.clear();
    // The first entry stands for the form's show handler.
    TSavedObject show;
    show.SavedClass = QString::fromLatin1(metaObject()->className());
    SavedObjects.append(show);
    m_showParked = true;

    for (QToolButton *b : findChildren<QToolButton *>()) {
        if (b == B_Sair)
            continue;
        SavedObjects.append({b, QStringLiteral("TSpeedButton"), b->isEnabled(), false, 0});
        b->setEnabled(false);
    }
    for (QAction *a : findChildren<QAction *>()) {
        if (a == Sair1 || a->isSeparator() || a->menu())
            continue;
        SavedObjects.append({a, QStringLiteral("TMenuItem"), a->isEnabled(), false, 0});
        a->setEnabled(false);
    }
    for (QAbstractItemView *g : findChildren<QAbstractItemView *>()) {
        SavedObjects.append({g, QStringLiteral("TDBGrid"), g->isEnabled(),
                             g->editTriggers() == QAbstractItemView::NoEditTriggers, int(g->editTriggers())});
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The bound edit boxes too: what cannot be saved is not typed.
    for (const auto &c : m_campos) {
        if (!c.first)
            continue;
        SavedObjects.append({c.first.data(), QStringLiteral("TDBEdit"), c.first->isEnabled(), c.first->isReadOnly(), 0});
        c.first->setReadOnly(true);
    }
    SavedObjectsCount = int(SavedObjects.size());
    // Cleared so that a later show does not record the already locked states over the saved ones.
    SaveObjectsNow = false;
}

void TF_DetailGrid2::restauraSomenteLeitura()
{
    // A saved control that no longer exists comes back null and is skipped.
    for (const TSavedObject &s : SavedObjects) {
        QObject *o = s.SavedObject.data();
        if (!o)
            continue;
        if (auto *b = qobject_cast<QToolButton *>(o))
            b->setEnabled(s.Enabled);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(s.Enabled);
        else if (auto *g = qobject_cast<QAbstractItemView *>(o))
            g->setEditTriggers(QAbstractItemView::EditTriggers(s.editTriggers));
        else if (auto *e = qobject_cast<QLineEdit *>(o))
            e->setReadOnly(s.ReadOnly);
    }
    SavedObjects.clear();
    SavedObjectsCount = 0;
    // Lets the next show run FormShow again.
    m_showParked = false;
}

void TF_DetailGrid2::closeEvent(QCloseEvent *event)
{
    // fecha turns false before each step that may fail, so an error caught by guarded keeps the
    // window open. With no dataset or no update rights, the window closes without asking.
    bool fecha = true;
    guarded([&] {
        if (!MainTable || NO_Update)
            return;
        // In mode 5, an open edit first goes through the focused field's exit handler, and a
        // refusal throws and keeps the window open.
        if (m_modo5 && MainTable->editando()) {
            fecha = false;
            ExecutaOnExit();
            fecha = true;
        }
        const db::RegistroEdicao registro = MainTable->registroEdicao();
        // With nothing pending and the record unchanged, the window closes at once.
        if (!MainTable->updatesPending() && !db::RegistroAlterado(&registro))
            return;
        fecha = false;
        switch (Operator::current().question(kConfirmacao, textoGravar(),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                             QMessageBox::Yes)) {
        case QMessageBox::Yes:
            Grava();   // a failing save keeps the window open
            fecha = true;
            break;
        case QMessageBox::No:
            Cancela();
            fecha = true;
            break;
        // Cancel, or closing the box, leaves fecha false, so the close is ignored.
        default:
            break;
        }
    });
    if (fecha)
        TF_Global_Form::closeEvent(event);
    else
        event->ignore();
}

} // namespace korva::forms
