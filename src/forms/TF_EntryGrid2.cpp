/*
 * Builds the list form's toolbar buttons and context-menu entries, reads the user's rights once on
 * first show, and reruns the filter dataset's statement with the result of the filter dialog. The
 * constructor creates the buttons, and each menu entry or shortcut only clicks its button, so
 * enabling a button also governs its entry. showEvent runs FormShow once: it falls back to
 * MainTable as the filter dataset, records its starting statement and opens MainTable.
 * B_FiltroClick and OrdenaPorTitulo share the remembered criterion, sort and bound values that the
 * next filter starts from.
 */
#include "TF_EntryGrid2.h"

#include "GravacaoRegistro.h"
#include "Guard.h"
#include "OrdenaColunaTitulo.h"
#include "TF_FiltroGlobal.h"

#include "db/DataSet.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

namespace korva::forms {

namespace {

// Adds an action before antes (a null antes appends it at the end). A shortcut is also added to
// the form, so it works with the menu closed. Triggering clicks the button only while it is
// enabled, which makes the rights applied to the buttons hold for shortcuts too.
QAction *entrada(QWidget *form, QMenu *menu, QAction *antes, const QString &nome, const QString &texto,
                 const QKeySequence &atalho, QToolButton *botao)
{
    auto *a = new QAction(texto, form);
    a->setObjectName(nome);
    if (!atalho.isEmpty()) {
        a->setShortcut(atalho);
        a->setShortcutContext(Qt::WindowShortcut);
        form->addAction(a);
    }
    menu->insertAction(antes, a);
    if (botao)
        QObject::connect(a, &QAction::triggered, form, guard([botao] {
                             if (botao->isEnabled())
                                 botao->click();
                         }));
    return a;
}

// Shows the wait cursor for its scope and restores it when the scope ends, even if opening the
// dataset throws.
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TF_EntryGrid2::TF_EntryGrid2(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_EntryGrid2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setKeyPreview(true);
    setEnterNavigation(EnterNavigation::MemosMoveOn);

    createExitButton(QStringLiteral("Fechar a tela"));
    B_Novo = addToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = addToolButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"));
    B_Exclui = addToolButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"));
    B_Filtro = addToolButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
    B_Print = addToolButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                            QStringLiteral("Imprime relatório de conferência"));
    B_Print->hide();
    connect(B_Novo, &QToolButton::clicked, this, guard([this] { B_NovoClick(); }));
    connect(B_Altera, &QToolButton::clicked, this, guard([this] { B_AlteraClick(); }));
    connect(B_Exclui, &QToolButton::clicked, this, guard([this] { B_ExcluiClick(); }));
    connect(B_Filtro, &QToolButton::clicked, this, guard([this] { B_FiltroClick(); }));

    createExitMenu(QStringLiteral("&Sair"));
    // Here Esc (the form's key) and Alt+F4 leave; the entry shows Alt+F4.
    Sair1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    Novo1 = entrada(this, PopupMenu3, Sair1, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert), B_Novo);
    Altera1 = entrada(this, PopupMenu3, Sair1, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                      QKeySequence(Qt::ALT | Qt::Key_Return), B_Altera);
    Exclui1 = entrada(this, PopupMenu3, Sair1, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                      QKeySequence(Qt::CTRL | Qt::Key_Delete), B_Exclui);
    Filtro1 = entrada(this, PopupMenu3, Sair1, QStringLiteral("Filtro1"), QStringLiteral("&Filtro"),
                      QKeySequence(Qt::CTRL | Qt::Key_F), B_Filtro);
    // No button and no shortcut; it stays hidden like B_Print.
    Imprime1 = entrada(this, PopupMenu3, Sair1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), {}, nullptr);
    Imprime1->setVisible(false);
    // A null antes puts this entry after Sair1, at the end of the menu.
    Permissoes1 = entrada(this, PopupMenu3, nullptr, QStringLiteral("Permissoes1"), QStringLiteral("Permissões"), {}, nullptr);
}

TF_EntryGrid2::~TF_EntryGrid2()
{
    // Only MainTable is closed; a separate MainTableFiltro is left to its owner.
    if (MainTable)
        MainTable->close();
}

namespace {

// The title sort's view of a dataset: its statement, reopened with the same parameters.
class DadosOrdenaveis : public OrdenavelPorTitulo {
public:
    explicit DadosOrdenaveis(db::DataSet &dados) : m_dados(dados) {}
    QString sqlOrdenavel() const override { return m_dados.sql(); }
    QString campoDaColuna(int coluna) const override { return m_dados.fieldName(coluna); }
    // Only the statement is replaced; the parameters already set on the dataset are kept for the
    // reopen.
    void reabreOrdenado(const QString &sql) override
    {
        m_dados.setSql(sql);
        m_dados.open();
    }

private:
    db::DataSet &m_dados;
};

} // namespace

void TF_EntryGrid2::OrdenaPorTitulo(int coluna)
{
    // Before the first show, MainTableFiltro may still be unset, and a click then does nothing.
    if (!MainTableFiltro)
        return;
    DadosOrdenaveis dados(*MainTableFiltro);
    const QString campo = OrdenaColunaTitulo(dados, coluna);
    // An empty result keeps the previous order for the next filter.
    if (!campo.isEmpty())
        ULTIMO_ORDER_BY_Filtro = campo;
}

bool TF_EntryGrid2::FormKeyPress(QKeyEvent *event)
{
    // Plain Enter or Shift+Enter counts; Alt+Return does not, so it reaches the Altera1 shortcut
    // instead of moving the focus.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Returning false leaves every other key to the normal handling.
    if (!enter)
        return false;
    // On a list Enter always moves on, from grids too.
    focusNextChild();
    return true;
}

void TF_EntryGrid2::showEvent(QShowEvent *event)
{
    TF_Global_Form::showEvent(event);
    // showEvent fires again on every reshow, for example after a minimize, and the flag keeps
    // rights reading, signal wiring and the dataset open to the first one.
    if (!m_preparada) {
        m_preparada = true;
        guarded([this] { FormShow(); });
    }
}

void TF_EntryGrid2::FormShow()
{
    if (!MainTableFiltro)
        MainTableFiltro = MainTable;
    // Without MainTable nothing is wired and no rights are read, so the buttons stay enabled as
    // the constructor left them.
    if (!MainTable)
        return;
    for (QTableView *grade : findChildren<QTableView *>()) {
        // Only grids whose model is the filter dataset get title sorting.
        if (grade->model() == MainTableFiltro)
            connect(grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
                    guard([this](int coluna) { OrdenaPorTitulo(coluna); }));
    }
    // Captured before any filter runs; each later filter is built from this statement, not from
    // the filtered one.
    SQL_INICIAL_Filtro = MainTableFiltro->sql();
    const Direitos d = LeDireitos(MainTable->connection());
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    B_Novo->setEnabled(!NO_Insert);
    // Without the update right the button stays enabled but reads "&Visualiza", and the
    // descendant's edit routine is still called.
    B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->setEnabled(!NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    // Opened only after the rights are applied, so the grid never shows data with buttons the user
    // may not use.
    MainTable->open();
}

void TF_EntryGrid2::B_FiltroClick()
{
    if (!MainTableFiltro)
        return;
    db::DataSet &dados = *MainTableFiltro;
    QString novo, criterio, ordem;
    ValoresFiltro valores;
    QList<db::DataSet::Parametro> parametros;
    bool aceito = false;
    {
        // The dialog lives only in this block: everything needed is copied out before it is
        // destroyed and before the dataset reopens.
        TF_FiltroGlobal filtro(this);
        filtro.SQL_MAINTABLE = SQL_INICIAL_Filtro;
        filtro.MemoWhere->setPlainText(ULTIMO_CRITERIO_Filtro);
        filtro.CONDICAO_EXTRA = ULTIMA_CONDICAO_EXTRA;
        filtro.setOrdem(ULTIMO_ORDER_BY_Filtro);
        // Shows the dialog modally and returns the new statement, or dados.sql() unchanged when it
        // was cancelled.
        novo = filtro.Filtro(dados, false);
        aceito = filtro.aceito();
        parametros = filtro.ParametersValues;
        criterio = filtro.criterio();
        ordem = filtro.ordem();
        valores = filtro.ResultValues;
    }
    if (!aceito)
        return;
    // The same statement with the same values (compared exactly: a literal whose case alone
    // changed is another filter) leaves the list as it is.
    if (novo == dados.sql() && valores == m_valoresFiltro)
        return;
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    const CursorEspera espera;
    dados.setSql(novo);
    // The statement's own parameters are set first and the filter's values after them, so a filter
    // value with the same name wins.
    for (const auto &p : parametros)
        dados.setParam(p.nome, p.valor);
    for (const auto &v : valores)
        dados.setParam(v.first, v.second);
    dados.open();
    // Stored only after open succeeds; if open throws, the previous values remain as the ones in
    // use.
    m_valoresFiltro = valores;
}

} // namespace korva::forms
