/*
 * Runs the lookup dialog. abre resets the last lookup, wraps the caller's statement with
 * embrulhaPesquisa, opens it in a ModeloPesquisa on the lookup connection and shows the dialog
 * modally, filling the field combo from the result's columns. A search builds a predicate from the
 * chosen column, operator, typed text and case mode. It adds that predicate to the current
 * statement with comCondicao and reopens, binding the typed value under a parameter name the
 * caller's statement does not use. With marks, rows sort on the client through a proxy; otherwise
 * title clicks go to OrdenaColunaTitulo, and the model is given m_sql and reabre. After the dialog
 * closes, linhaEscolhida and valorColuna read the chosen row in model terms.
 */
#include "TF_PesquisaBase.h"

#include "Abort.h"
#include "Guard.h"
#include "ModeloPesquisa.h"
#include "Operator.h"
#include "PesquisasGlobais.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {

namespace {

bool isEnter(const QKeyEvent *e)
{
    // Stricter than the base's test: any modifier other than keypad rules the key out, so
    // Shift+Enter goes to the base handler.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier);
}

bool ehRowid(const QString &nome)
{
    return nome.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0;
}

// A parameter name for the search value that the caller's statement does not use.
QString nomeLivre(const QStringList &usados)
{
    // If the statement already uses KORVA_PESQUISA and KORVA_PESQUISA_2, the loop settles on
    // KORVA_PESQUISA_3.
    QString nome = QStringLiteral("KORVA_PESQUISA");
    for (int n = 2; usados.contains(nome); ++n)
        nome = QStringLiteral("KORVA_PESQUISA_%1").arg(n);
    return nome;
}

} // namespace

TF_PesquisaBase::TF_PesquisaBase(const Estilo &estilo, QWidget *parent) : TF_Global_Form(parent), m_estilo(estilo)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    // Key preview lets FormKeyPress see Enter and Esc before the line edit or the grid.
    setKeyPreview(true);
    resize(640, 420);

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Pesquisa = addToolButton(estilo.botaoNome, estilo.botaoTexto, QString());

    auto *layout = new QVBoxLayout(clientArea());
    Panel_Pesquisa = new QWidget(clientArea());
    Panel_Pesquisa->setObjectName(QStringLiteral("Panel_Pesquisa"));
    auto *painel = new QGridLayout(Panel_Pesquisa);
    Word_Search = new QLineEdit(Panel_Pesquisa);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel_Pesquisa);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel_Pesquisa);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The operator list is fixed by the style. abre picks the default operator by its 1-based
    // position.
    ComboBox2->addItems(estilo.operadores);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel_Pesquisa);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel_Pesquisa);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel_Pesquisa);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    painel->addWidget(new QLabel(QStringLiteral("Pesquisar:"), Panel_Pesquisa), 0, 0);
    painel->addWidget(Word_Search, 0, 1, 1, 3);
    painel->addWidget(ComboBox1, 1, 1);
    painel->addWidget(ComboBox2, 1, 2);
    auto *caixa = new QHBoxLayout;
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    painel->addLayout(caixa, 2, 1, 1, 3);
    layout->addWidget(Panel_Pesquisa);

    m_modelo = new ModeloPesquisa(this);
    m_modelo->setMarcavel(estilo.marcacao);
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    if (estilo.marcacao) {
        // The multiple dialog's rows sort on the client, by the values themselves.
        m_ordem = new QSortFilterProxyModel(this);
        // EditRole sorts by the raw values, so numbers and dates are not compared as display text.
        m_ordem->setSortRole(Qt::EditRole);
        m_ordem->setSourceModel(m_modelo);
        DBGrid1->setModel(m_ordem);
        DBGrid1->setSortingEnabled(true);
        DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
    } else {
        DBGrid1->setModel(m_modelo);
        // Without the proxy, sorting reopens the statement: the model can read m_sql and call
        // reabre with a reordered one.
        connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, guard([this](int coluna) { OrdenaColunaTitulo(*m_modelo, coluna); }));
        m_modelo->setOrdenacao([this] { return m_sql; }, [this](const QString &sql) { reabre(sql); });
    }
    layout->addWidget(DBGrid1, 1);

    Pesquisar1 = new QAction(QStringLiteral("&Pesquisar"), this);
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    Pesquisar1->setShortcutContext(Qt::WindowShortcut);
    // Added to the form, so F3 works wherever focus is in the window.
    addAction(Pesquisar1);

    connect(B_OK, &QToolButton::clicked, this, guard([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guard([this] { B_CancelaClick(); }));
    connect(B_Pesquisa, &QToolButton::clicked, this, guard([this] { pesquisa(); }));
    connect(Pesquisar1, &QAction::triggered, this, guard([this] {
                // F3 searches only in word-search style, and, when pesquisaSoComTexto is set, only
                // once text has been typed.
                if (B_Pesquisa->isVisible() && B_Pesquisa->isEnabled())
                    pesquisa();
            }));
    // Double-click accepts the current row.
    connect(DBGrid1, &QTableView::doubleClicked, this, guard([this](const QModelIndex &) { B_OKClick(); }));
    if (estilo.pesquisaSoComTexto)
        connect(Word_Search, &QLineEdit::textChanged, this,
                [this](const QString &texto) { B_Pesquisa->setEnabled(!texto.isEmpty()); });
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

db::Connection &TF_PesquisaBase::conexao() const
{
    // The dialog's own connection when m_db is set, else the shared lookup connection.
    return m_db ? *m_db : ConexaoPesquisas();
}

forms::Predicado TF_PesquisaBase::Predicado(const QString &operador, const QString &valor) const
{
    // The item data is the model column set in abre, not the combo index, so a skipped ROWID
    // column does not shift it.
    const int coluna = ComboBox1->currentData().toInt();
    const ModoCaixa modo = RadioMinuscula->isChecked() ? ModoCaixa::Minusculas
        : RadioIdentico->isChecked()                   ? ModoCaixa::Identico
                                                       : ModoCaixa::Maiusculas;
    const auto &tipos = m_modelo->tipos();
    // A column outside the type list is treated as TipoColuna::Outro.
    const TipoColuna tipo = coluna >= 0 && coluna < int(tipos.size()) ? tipoColuna(tipos[size_t(coluna)]) : TipoColuna::Outro;
    return montaPredicado(operador, valor, m_modelo->nomeColuna(coluna), tipo, modo, m_parametroPesquisa);
}

void TF_PesquisaBase::reabre(const QString &sql)
{
    // If opening throws, m_sql keeps the previous statement, so later searches and sorts build on
    // one that ran.
    m_modelo->abre(conexao(), sql, m_parametros, m_parametroPesquisa, m_valorPesquisa);
    m_sql = sql;
    // Hidden columns and the current row are set again after each reopen.
    ajustaGrade();
}

void TF_PesquisaBase::ajustaGrade()
{
    const int colunas = m_modelo->columnCount();
    for (int c = 0; c < colunas; ++c) {
        // The multiple dialog's grid has ten columns: the tick and the first nine of the caller's.
        const bool oculta = (m_estilo.ocultaRowid && ehRowid(m_modelo->nomeColuna(c))) || (m_estilo.marcacao && c >= 10);
        DBGrid1->setColumnHidden(c, oculta);
    }
    // Sets a current row so that Enter on the grid accepts the top row at once.
    if (m_modelo->rowCount() > 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, primeiraColuna()));
}

bool TF_PesquisaBase::abre(const QString &sql, const QString &campoOrdem, pgStyle style, int defaultOperator,
                           int defaultField, const QVariantMap &parametros)
{
    // A clean start: nothing of the last lookup stays.
    m_parametros = parametros;
    m_valorPesquisa = QVariant();
    // The name comes from the parameters of the caller's own statement, so it never clashes with
    // those in m_parametros.
    m_parametroPesquisa = nomeLivre(db::parseNamedParameters(sql).names);
    Word_Search->clear();
    RadioMaiuscula->setChecked(true);
    if (m_ordem)
        // Back to the statement's order; the first title click sorts ascending.
        DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_modelo->clear();

    // m_sql becomes the wrapped statement; searches and sorts start from it.
    reabre(embrulhaPesquisa(sql, campoOrdem, m_estilo.marcacao));

    ComboBox1->clear();
    for (int c = primeiraColuna(); c < m_modelo->columnCount(); ++c) {
        const QString nome = m_modelo->nomeColuna(c);
        if (!(m_estilo.ocultaRowid && ehRowid(nome)))
            ComboBox1->addItem(nome, c);
    }
    // defaultField is 1-based over the caller's columns; with primeiraColuna() 1 and defaultField
    // 2 the data looked for is 2. If it is absent (a hidden ROWID, or out of range), the first
    // field is used.
    const int campo = ComboBox1->findData(defaultField - 1 + primeiraColuna());
    ComboBox1->setCurrentIndex(campo >= 0 ? campo : 0);
    // A defaultOperator of 0 or beyond the list falls back to the first operator.
    ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : 0);

    const bool busca = style == pgWordSearch;
    Panel_Pesquisa->setVisible(busca);
    B_Pesquisa->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    B_Pesquisa->setEnabled(busca && !m_estilo.pesquisaSoComTexto);
    m_focoNoTexto = busca;

    // The result starts as Rejected, so any close that does not go through B_OKClick reports a
    // cancel.
    setResult(QDialog::Rejected);
    const int resultado = Operator::current().execModal(this);
    // An accepted dialog with no current row, as with an empty result, still returns false.
    return resultado == QDialog::Accepted && linhaEscolhida() >= 0;
}

void TF_PesquisaBase::showEvent(QShowEvent *event)
{
    TF_Global_Form::showEvent(event);
    if (m_focoNoTexto) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

int TF_PesquisaBase::linhaEscolhida() const
{
    const QModelIndex atual = DBGrid1->currentIndex();
    if (!atual.isValid())
        return -1;
    // Maps the proxy row back to the model row, so valorColuna reads the right record after a
    // client-side sort.
    return m_ordem ? m_ordem->mapToSource(atual).row() : atual.row();
}

QVariant TF_PesquisaBase::valorColuna(int linha, int resultField) const
{
    // resultField is 1-based over the caller's columns; out of range gives an empty QVariant.
    const int coluna = resultField - 1 + primeiraColuna();
    if (linha < 0 || coluna < primeiraColuna() || coluna >= m_modelo->columnCount())
        return {};
    return m_modelo->value(linha, coluna);
}

void TF_PesquisaBase::pesquisa()
{
    const forms::Predicado p = Predicado(ComboBox2->currentText(), Word_Search->text());
    if (!p.valido()) {
        // An invalid predicate shows its error and leaves the grid and the bound value as they
        // were.
        Operator::current().message(Operator::Icon::Warning, windowTitle(), p.erro);
        Word_Search->setFocus();
        return;
    }
    const QVariant anterior = m_valorPesquisa;
    // The value has to be set before reabre because opening binds it. On failure it is restored,
    // so a later sort of the old statement binds the old value.
    m_valorPesquisa = p.valor;
    try {
        // The search replaces the previous one; the order stays.
        reabre(comCondicao(m_sql, p.condicao));
    } catch (...) {
        m_valorPesquisa = anterior;
        throw;
    }
    // With escolheUnica, a single match is accepted without waiting for the operator.
    if (m_estilo.escolheUnica && m_modelo->rowCount() == 1) {
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, primeiraColuna()));
        B_OKClick();
        return;
    }
    DBGrid1->setFocus();
}

void TF_PesquisaBase::B_OKClick()
{
    // done ends the modal loop in execModal; abre reads the result there.
    done(QDialog::Accepted);
}

void TF_PesquisaBase::B_CancelaClick()
{
    done(QDialog::Rejected);
}

bool TF_PesquisaBase::FormKeyPress(QKeyEvent *event)
{
    QWidget *foco = QApplication::focusWidget();
    if (isEnter(event)) {
        if (foco == Word_Search || (foco && Panel_Pesquisa->isAncestorOf(foco))) {
            // Enter in the search panel is consumed even when the search button is disabled, so it
            // never moves focus out of the panel.
            if (B_Pesquisa->isEnabled())
                pesquisa();
            return true;
        }
        if (foco == DBGrid1) {
            B_OKClick();
            return true;
        }
        // Anywhere else, Enter moves to the next control whatever the base's Enter mode.
        focusNextChild();
        return true;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Bare Esc cancels here, before the focused control or the base keyPressEvent sees it.
        B_CancelaClick();
        return true;
    }
    // Other keys, Shift+Enter among them, go to the base handler.
    return TF_Global_Form::FormKeyPress(event);
}

} // namespace korva::forms
