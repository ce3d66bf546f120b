/*
 * Runs a lookup whose caller-written statement filters itself through the WORDSEARCH parameter,
 * and returns one column of the chosen row. Open resets the panel, binds the caller's Parametros
 * plus the search value, and shows the dialog modally. The search button, F3 and Enter in the
 * panel recompute that value from the typed text and radio choice and rerun the last statement,
 * while a header click reruns it ordered by that column. OK, a double click or Enter on the grid
 * accepts; Open then copies every column of the current row into Results before clearing the
 * model.
 */
#include "TF_PesquisaGlobal.h"

#include "Guard.h"
#include "ModeloPesquisa.h"
#include "Operator.h"
#include "PesquisasGlobais.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {

namespace {
// Name under which the typed-search value is bound, next to the caller's own parameters.
const QString kWordSearch = QStringLiteral("WORDSEARCH");
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent) : TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setKeyPreview(true);
    resize(640, 420);

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Pesquisa = addToolButton(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), QString());

    auto *layout = new QVBoxLayout(clientArea());
    Panel_Pesquisa = new QWidget(clientArea());
    Panel_Pesquisa->setObjectName(QStringLiteral("Panel_Pesquisa"));
    auto *painel = new QHBoxLayout(Panel_Pesquisa);
    Word_Search = new QLineEdit(Panel_Pesquisa);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioConteudo = new QRadioButton(QStringLiteral("Conteúdo"), Panel_Pesquisa);
    RadioConteudo->setObjectName(QStringLiteral("RadioConteudo"));
    RadioIniciado = new QRadioButton(QStringLiteral("Iniciado por"), Panel_Pesquisa);
    RadioIniciado->setObjectName(QStringLiteral("RadioIniciado"));
    RadioFinalizado = new QRadioButton(QStringLiteral("Finalizado por"), Panel_Pesquisa);
    RadioFinalizado->setObjectName(QStringLiteral("RadioFinalizado"));
    painel->addWidget(new QLabel(QStringLiteral("Pesquisar:"), Panel_Pesquisa));
    painel->addWidget(Word_Search, 1);
    painel->addWidget(RadioConteudo);
    painel->addWidget(RadioIniciado);
    painel->addWidget(RadioFinalizado);
    layout->addWidget(Panel_Pesquisa);

    m_modelo = new ModeloPesquisa(this);
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_modelo);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DBGrid1, 1);

    Pesquisar1 = new QAction(QStringLiteral("&Pesquisar"), this);
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Pesquisar1);

    connect(B_OK, &QToolButton::clicked, this, guard([this] { done(QDialog::Accepted); }));
    connect(B_Cancela, &QToolButton::clicked, this, guard([this] { done(QDialog::Rejected); }));
    connect(B_Pesquisa, &QToolButton::clicked, this, guard([this] { B_PesquisaClick(); }));
    // F3 does nothing while the panel is hidden, besides Open disabling the action.
    connect(Pesquisar1, &QAction::triggered, this, guard([this] {
                if (WordSearch)
                    B_PesquisaClick();
            }));
    connect(DBGrid1, &QTableView::doubleClicked, this, guard([this](const QModelIndex &) { done(QDialog::Accepted); }));
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guard([this](int coluna) { DBGrid1TitleClick(coluna); }));
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

db::Connection &TF_PesquisaGlobal::conexao() const
{
    // The dialog's own connection when setConexao gave one, otherwise the library's shared lookup
    // connection.
    return m_db ? *m_db : ConexaoPesquisas();
}

void TF_PesquisaGlobal::reabre(const QString &sql)
{
    // m_sql is assigned only after the model opens, so if abre throws the dialog still holds the
    // statement that last worked. The first row becomes current so that Enter or OK has a row to
    // return.
    m_modelo->abre(conexao(), sql, Parametros, kWordSearch, m_wordSearch);
    m_sql = sql;
    if (m_modelo->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_modelo->index(0, 0));
}

QVariant TF_PesquisaGlobal::Open()
{
    // Every Open starts from empty text and "Conteúdo", so nothing typed in an earlier lookup
    // filters this one.
    Pesquisar1->setEnabled(WordSearch);
    Panel_Pesquisa->setVisible(WordSearch);
    B_Pesquisa->setVisible(WordSearch);
    Word_Search->clear();
    RadioConteudo->setChecked(true);
    m_wordSearch = valorWordSearch(QString(), ModoPalavra::Conteudo);
    m_modelo->clear();
    reabre(Query);

    // Clears any result left by an earlier showing before the modal run.
    setResult(QDialog::Rejected);
    const int resultado = Operator::current().execModal(this);
    const QModelIndex atual = DBGrid1->currentIndex();
    QVariant valor;
    // A cancel, or OK with no current row (an empty result), leaves Results as the previous OK
    // left it and returns a null value.
    if (resultado == QDialog::Accepted && atual.isValid()) {
        Results.clear();
        for (int c = 0; c < m_modelo->columnCount(); ++c)
            Results << m_modelo->value(atual.row(), c);
        // QList::value gives a null QVariant out of range: with three columns, ResultField 2 reads
        // index 1, while ResultField 0 or 4 returns null.
        valor = Results.value(ResultField - 1);
    }
    // The rows are dropped once read, so they do not stay in memory between lookups.
    m_modelo->clear();
    return valor;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // index is 1-based; 0 or anything past the last column yields a null QVariant.
    return Results.value(index - 1);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    // With no radio checked the mode falls back to Conteudo.
    const ModoPalavra modo = RadioIniciado->isChecked() ? ModoPalavra::Iniciado
        : RadioFinalizado->isChecked()                   ? ModoPalavra::Finalizado
                                                         : ModoPalavra::Conteudo;
    m_wordSearch = valorWordSearch(Word_Search->text(), modo);
    // Reruns m_sql, which may already carry an order from a header click, so a new search keeps
    // the chosen order.
    reabre(m_sql);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int coluna)
{
    const QString campo = m_modelo->nomeColuna(coluna);
    // A column with no name cannot be ordered on, so the click is ignored.
    if (campo.isEmpty())
        return;
    const QString anterior = m_sql;
    try {
        // m_sql is replaced by the ordered statement only if it opens.
        reabre(sqlOrdenadoGlobal(m_sql, campo));
    } catch (const db::DbError &e) {
        // A lost connection is rethrown rather than retried. Any other error shows a message and
        // reopens the previous statement, so the grid is not left empty.
        if (e.perdaConexao())
            throw;
        Operator::current().message(Operator::Icon::Critical, windowTitle(), QStringLiteral("Erro no filtro!"));
        reabre(anterior);
    }
}

bool TF_PesquisaGlobal::FormKeyPress(QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, so that flag is masked out; Ctrl+Enter or Shift+Enter
    // do not count as Enter here.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
    QWidget *foco = QApplication::focusWidget();
    if (enter) {
        // Enter in the panel searches and moves to the grid, so a second Enter accepts the current
        // row. Enter elsewhere moves focus as Tab does.
        if (foco && (foco == Word_Search || Panel_Pesquisa->isAncestorOf(foco))) {
            B_PesquisaClick();
            DBGrid1->setFocus();
        } else if (foco == DBGrid1) {
            done(QDialog::Accepted);
        } else {
            focusNextChild();
        }
        // Every Enter is consumed, so it never reaches a default button.
        return true;
    }
    // Escape with a modifier falls through to the base form's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(QDialog::Rejected);
        return true;
    }
    return TF_Global_Form::FormKeyPress(event);
}

void TF_PesquisaGlobal::showEvent(QShowEvent *event)
{
    TF_Global_Form::showEvent(event);
    // With the panel hidden the grid takes the focus, so arrows and Enter work at once.
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

} // namespace korva::forms
