/*
 * Shows a company's loads (romaneios) for a date period and a set of statuses, read page by page
 * from the database. It also gates what an operator may do with the selected load. ModeloRomaneios
 * wraps a PaginasRomaneios cursor: abre reads the first page, the grid pulls later pages through
 * canFetchMore and fetchMore, and data colours each row by how far its orders have been shipped
 * and invoiced. TF_ExpedicaoNovo builds the screen in montaTela and loads settings and data on the
 * first show. It sends every filter change through AtualizaRomaneio to abreLista, and re-enables
 * the buttons for the current row in Q_RomaneioAfterScroll. The parameter maps and flags read on
 * refresh are copied into a ContextoExpedicao whenever the detail screen is opened.
 */
#include "TF_ExpedicaoNovo.h"

#include "LiberacaoCarga.h"
#include "TF_ExpedicaoLogin.h"
#include "TF_ExpedicaoPlaca.h"
#include "db/Query.h"
#include "devices/PastaTrabalho.h"
#include "forms/Grade.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "integracao/Pendencias.h"
#include "host/U_KORVA.h"

#include <QButtonGroup>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::loads {

using forms::Operator;
using host::Database1;

namespace {

// Caption for the window and for every message box the three helpers below show.
const QString titulo = QStringLiteral("Expedição");
const QString mascaraVazia = QStringLiteral("//");   // what an empty "99/99/9999" box holds

// The grid's columns, in order, with their captions.
const QList<QPair<QString, QString>> colunasGrade = {
    {QStringLiteral("DATA"), QStringLiteral("Data")},
    {QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("Romaneio")},
    {QStringLiteral("PLACA_VEICULO"), QStringLiteral("Placa Veículo")},
    {QStringLiteral("REGIAO_NOME"), QStringLiteral("Região Venda")},
    {QStringLiteral("FANTASIA_REPRESENTANTE"), QStringLiteral("Vendedor")},
    {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação")},
    {QStringLiteral("PEDIDOS"), QStringLiteral("Pedidos")},
    {QStringLiteral("EXPEDIDOS"), QStringLiteral("Expedidos")},
};

// Copies only the first row of an already opened query into a map keyed by upper-cased column
// names. Any further rows are ignored. An empty result gives an empty map, so a later lookup of
// any key yields a null QVariant, which db::nz reads as zero.
QVariantMap linha(const db::Query &q)
{
    QVariantMap m;
    if (q.isEmpty())
        return m;
    for (int c = 0; c < q.columnCount(); ++c)
        m.insert(q.columnName(c).toUpper(), q.valueAt(0, c));
    return m;
}

// A partly typed or impossible date, such as day 31 in February, parses to an invalid QDate.
// AtualizaRomaneio rejects that with isValid before any query runs.
QDate leData(const QLineEdit *edit)
{
    return QDate::fromString(edit->text(), QStringLiteral("dd/MM/yyyy"));
}

// The three helpers differ only in the icon. Each goes through the current Operator, so messages
// follow that object's modal handling rather than opening a QMessageBox directly.
void informacao(const QString &texto)
{
    Operator::current().message(Operator::Icon::Information, titulo, texto);
}

void aviso(const QString &texto)
{
    Operator::current().message(Operator::Icon::Warning, titulo, texto);
}

void erro(const QString &texto)
{
    Operator::current().message(Operator::Icon::Critical, titulo, texto);
}

} // namespace

// Field names come from the header's Qt::UserRole data rather than from the column position, so
// the formatting follows a field wherever the grid shows it. Roles not handled here fall through
// to db::ResultModel::data.
QVariant ModeloRomaneios::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString coluna = headerData(index.column(), Qt::Horizontal, Qt::UserRole).toString();
    // Every column of a row gets the same colour. The four counters are read with db::nz, so a
    // null counter counts as zero when corRomaneio picks the colour.
    if (role == Qt::ForegroundRole) {
        const int r = index.row();
        const auto n = [&](const char *c) { return int(db::nz(value(r, QString::fromLatin1(c)))); };
        switch (corRomaneio(n("PEDIDOS"), n("EXPEDIDOS"), n("FATURADOS"), n("TEM_ITEM_LOTE"))) {
        case CorRomaneio::Verde: return QColor(Qt::darkGreen);
        case CorRomaneio::Azul: return QColor(Qt::blue);
        case CorRomaneio::Preto: return QColor(Qt::black);
        }
    }
    if (role == Qt::TextAlignmentRole && (coluna == QLatin1String("PEDIDOS") || coluna == QLatin1String("EXPEDIDOS")))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DisplayRole) {
        const QVariant v = value(index.row(), index.column());
        // Drops the time part, so a DATA holding a date and a time shows only day/month/year.
        if (coluna == QLatin1String("DATA"))
            return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        // A null quantity stays blank instead of showing "0". A value such as 12345 is shown with
        // the Brazilian group separator as "12.345".
        if (coluna == QLatin1String("QUANTIDADE_GANCHO") || coluna == QLatin1String("QUANTIDADE_PALLET"))
            return v.isNull() ? QVariant() : QVariant(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.toLongLong()));
        // Any other floating-point value is shown rounded with no decimals, so 12.6 appears as
        // "13".
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'f', 0);
        return v;
    }
    return db::ResultModel::data(index, role);
}

ModeloRomaneios::~ModeloRomaneios() = default;

// Gives the paging object's last ordered statement once one exists and is not empty. Otherwise it
// gives the base list statement from sqlListaRomaneios.
QString ModeloRomaneios::sqlOrdenavel() const
{
    return m_paginas && !m_paginas->sqlOrdenado().isEmpty() ? m_paginas->sqlOrdenado() : sqlListaRomaneios();
}

// A different connection object forces a new PaginasRomaneios, because the old one is bound to the
// connection it was built with.
void ModeloRomaneios::abre(db::Connection &db, const FiltroRomaneios &filtro, const QString &sqlOrdenado,
                           const QString &acima)
{
    // Kept from one refresh to the next, so its statement stays prepared.
    if (!m_paginas || m_db != &db) {
        m_paginas = std::make_unique<PaginasRomaneios>(db);
        m_db = &db;
    }
    m_paginas->abre(filtro, sqlOrdenado, acima);
    // The first page has to be fetched before query() has columns and rows to copy.
    m_paginas->proxima();
    m_nomes.clear();
    // The names are collected again on each open, because an ordered statement may return its
    // columns in another layout.
    for (int c = 0; c < m_paginas->query().columnCount(); ++c)
        m_nomes << m_paginas->query().columnName(c);
    load(m_paginas->query());
}

// Only the cursor is closed; the paging object itself is kept, so the next abre on the same
// connection reuses it.
void ModeloRomaneios::fecha()
{
    if (m_paginas)
        m_paginas->fecha();
    clear();
}

// Only the table's root parent can grow. Nothing more is offered before the first abre, or once
// terminou reports the end of the rows.
bool ModeloRomaneios::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_paginas && !m_paginas->terminou();
}

// Checked again here because the grid and ReabreRomaneio both call this directly.
void ModeloRomaneios::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // The grid asks from its own events: an error is shown here and ends the list where it is
    // (the next refresh starts it again), rather than coming back on every scroll.
    forms::guarded([this] {
        // A false result means there were no more rows, so nothing is appended.
        try {
            if (m_paginas->proxima())
                append(m_paginas->query());
        } catch (...) {
            // The cursor is closed before rethrowing, so the error still reaches forms::guarded to
            // be shown.
            m_paginas->fecha();
            throw;
        }
    });
}

// Only widgets are built here. Data and settings wait for the first show, where FormShow runs.
TF_ExpedicaoNovo::TF_ExpedicaoNovo(QWidget *parent) : forms::TF_Single_Form(parent)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovo"));
    setWindowTitle(titulo);
    resize(1024, 680);
    montaTela();
}

TF_ExpedicaoNovo::~TF_ExpedicaoNovo() = default;

// Every slot connected here is wrapped in forms::guard, the same wrapper the menu entries reach
// through the buttons' click.
void TF_ExpedicaoNovo::montaTela()
{
    b_contar = addToolButton(QStringLiteral("b_contar"), QStringLiteral("&Detalhes"), QStringLiteral("Detalhes da Expedição"));
    b_imprimir = addToolButton(QStringLiteral("b_imprimir"), QStringLiteral("&Imprimir"), QStringLiteral("Imprime Relatório Expedição"));
    B_EncerrarRomaneio = addToolButton(QStringLiteral("B_EncerrarRomaneio"), QStringLiteral("Encerrar &Romaneio"),
                                       QStringLiteral("Encerra o Romaneio Selecionado"));
    b_fechamento = addToolButton(QStringLiteral("b_fechamento"), QStringLiteral("&Fechamento"), QStringLiteral("Fechamento da Carga"));
    B_EstornarFechamento = addToolButton(QStringLiteral("B_EstornarFechamento"), QStringLiteral("&Estornar Fechamento"),
                                         QStringLiteral("Estornar Fechamento da Carga"));
    B_LiberarCarga = addToolButton(QStringLiteral("B_LiberarCarga"), QStringLiteral("&Liberar Carga"),
                                   QStringLiteral("Liberação de Carga Máxima Romaneio"));

    connect(b_contar, &QToolButton::clicked, this, forms::guard([this] { b_contarClick(); }));
    connect(b_imprimir, &QToolButton::clicked, this, forms::guard([this] { b_imprimirClick(); }));
    connect(B_EncerrarRomaneio, &QToolButton::clicked, this, forms::guard([this] { B_EncerrarRomaneioClick(); }));
    connect(b_fechamento, &QToolButton::clicked, this, forms::guard([this] { b_fechamentoClick(); }));
    connect(B_EstornarFechamento, &QToolButton::clicked, this, forms::guard([this] { B_EstornarFechamentoClick(); }));
    connect(B_LiberarCarga, &QToolButton::clicked, this, forms::guard([this] { B_LiberarCargaClick(); }));

    // The popup menu: the exit entry the base form made, then the actions, in the plant's order.
    if (PopupMenu3) {
        PopupMenu3->addSeparator();
        // Each menu entry clicks its toolbar button. QAbstractButton::click does nothing on a
        // disabled button, so the menu follows the button's enabled state and runs the same
        // guarded slot.
        const auto entrada = [this](const QString &texto, QToolButton *botao) {
            PopupMenu3->addAction(texto, botao, &QToolButton::click);
        };
        entrada(QStringLiteral("Detalhes"), b_contar);
        entrada(QStringLiteral("Imprimir"), b_imprimir);
        entrada(QStringLiteral("Encerrar Romaneio"), B_EncerrarRomaneio);
        entrada(QStringLiteral("Fechamento"), b_fechamento);
        PopupMenu3->addSeparator();
        entrada(QStringLiteral("Estornar Fechamento"), B_EstornarFechamento);
        PopupMenu3->addSeparator();
        // FormShow looks this action up by this object name to hide it together with
        // B_LiberarCarga, so the name must not change.
        PopupMenu3->addAction(QStringLiteral("Liberar Carga"), B_LiberarCarga, &QToolButton::click)
            ->setObjectName(QStringLiteral("LiberarCarga1"));
    }

    auto *layout = new QVBoxLayout(clientArea());
    auto *filtros = new QHBoxLayout;
    layout->addLayout(filtros);

    auto *lblEmpresa = new QLabel(QStringLiteral("&Empresa"), clientArea());
    combo_empresas = new QComboBox(clientArea());
    combo_empresas->setObjectName(QStringLiteral("combo_empresas"));
    combo_empresas->setMinimumWidth(260);
    lblEmpresa->setBuddy(combo_empresas);
    filtros->addWidget(lblEmpresa);
    filtros->addWidget(combo_empresas);

    filtros->addWidget(new QLabel(QStringLiteral("Período"), clientArea()));
    AdrockDateTimeEdit1 = new QLineEdit(clientArea());
    AdrockDateTimeEdit2 = new QLineEdit(clientArea());
    AdrockDateTimeEdit1->setObjectName(QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit2->setObjectName(QStringLiteral("AdrockDateTimeEdit2"));
    // Digits are required and blanks show as "_". text() leaves the blanks out, so an empty box
    // reads "//", which is what mascaraVazia compares against.
    for (QLineEdit *e : {AdrockDateTimeEdit1, AdrockDateTimeEdit2}) {
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        // Sized for one character more than a full date, plus 12 pixels of margin.
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    }
    filtros->addWidget(AdrockDateTimeEdit1);
    filtros->addWidget(new QLabel(QStringLiteral("a"), clientArea()));
    filtros->addWidget(AdrockDateTimeEdit2);

    auto *situacao = new QGroupBox(QStringLiteral("Situação"), clientArea());
    auto *situacaoLayout = new QHBoxLayout(situacao);
    // Each box is tinted with one of the three colours the grid uses for rows. Each click
    // refreshes the list at once, and AtualizaRomaneio refuses a refresh with all three unchecked.
    const auto caixa = [&](const char *nome, const QString &texto, bool marcada, const QColor &cor) {
        auto *c = new QCheckBox(texto, situacao);
        c->setObjectName(QString::fromLatin1(nome));
        c->setChecked(marcada);
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, cor);
        c->setPalette(p);
        situacaoLayout->addWidget(c);
        connect(c, &QCheckBox::clicked, this, forms::guard([this] { AtualizaRomaneio(); }));
        return c;
    };
    cbPendente = caixa("cbPendente", QStringLiteral("Pendente"), true, Qt::black);
    cbProcesso = caixa("cbProcesso", QStringLiteral("Em processo"), true, Qt::blue);
    cbConcluido = caixa("cbConcluido", QStringLiteral("Concluído"), false, Qt::darkGreen);
    filtros->addWidget(situacao);

    rdgEspecieEmbarqueBox = new QGroupBox(QStringLiteral("Espécie de Embarque"), clientArea());
    rdgEspecieEmbarqueBox->setObjectName(QStringLiteral("rdgEspecieEmbarque"));
    auto *especieLayout = new QHBoxLayout(rdgEspecieEmbarqueBox);
    // The button ids 0, 1 and 2 follow the order of especies. contexto passes checkedId as
    // especieEmbarque, so reordering this list changes what each id means downstream.
    rdgEspecieEmbarque = new QButtonGroup(this);
    const QStringList especies = {QStringLiteral("Misto"), QStringLiteral("Caixas"), QStringLiteral("Tendal")};
    for (int i = 0; i < especies.size(); ++i) {
        auto *r = new QRadioButton(especies[i], rdgEspecieEmbarqueBox);
        rdgEspecieEmbarque->addButton(r, i);
        especieLayout->addWidget(r);
    }
    rdgEspecieEmbarque->button(0)->setChecked(true);
    filtros->addWidget(rdgEspecieEmbarqueBox);
    filtros->addStretch();

    // Extended row selection lets b_imprimirClick collect several loads at once, while the current
    // row drives the per-load buttons.
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(&Q_Romaneio);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DBGrid1, 1);
    setEnterLeavesGrid(DBGrid1);
    lblContagem = new QLabel(clientArea());
    lblContagem->setObjectName(QStringLiteral("lblContagem"));
    lblContagem->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(lblContagem);
    // Posts the webhook's service still has to be told about: a line, never a window.
    auto *lblCompensacoes = new QLabel(clientArea());
    lblCompensacoes->setObjectName(QStringLiteral("lblCompensacoes"));
    lblCompensacoes->setStyleSheet(QStringLiteral("color: #b00000"));
    lblCompensacoes->hide();
    layout->addWidget(lblCompensacoes);

    // QComboBox::activated fires only on a user's choice, so setting the index in FormShow does
    // not refresh by itself. Only the end date triggers a refresh when editing finishes; the start
    // date does not.
    connect(combo_empresas, qOverload<int>(&QComboBox::activated), this, forms::guard([this](int) { AtualizaRomaneio(); }));
    connect(AdrockDateTimeEdit2, &QLineEdit::editingFinished, this, forms::guard([this] { AtualizaRomaneio(); }));
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            forms::guard([this](int section) { DBGrid1TitleClick(section); }));
    connect(DBGrid1, &QTableView::doubleClicked, this, forms::guard([this](const QModelIndex &) { b_contarClick(); }));
    // Moving the current row re-evaluates the buttons, which can run up to two queries for that
    // row.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            forms::guard([this](const QModelIndex &, const QModelIndex &) { Q_RomaneioAfterScroll(); }));
    forms::mostraColunas(DBGrid1, &Q_Romaneio, colunasGrade);
}

// FormShow runs only on the first show. Hiding and showing the form again does not reload settings
// or reset the period.
void TF_ExpedicaoNovo::showEvent(QShowEvent *event)
{
    forms::TF_Single_Form::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        forms::guarded([this] { FormShow(); });
    }
}

// The company code travels as item data. With no item selected, currentData is invalid and toInt
// gives 0.
int TF_ExpedicaoNovo::empresaSelecionada() const
{
    return combo_empresas->currentData().toInt();
}

// The combo has to be filled and set before the printer, parameter and list queries, because each
// of them binds empresaSelecionada.
void TF_ExpedicaoNovo::FormShow()
{
    m_mostrado = true;
    arquivo_balanca = host::ValorConfiguracao(QStringLiteral("arquivo_balanca_expedicao")).toString();
    utilizaValidacaoCapacidadeCarga = db::nz(host::ValorConfiguracao(QStringLiteral("UTILIZA_VALIDACAO_CARGA_EXPED"))) != 0;
    const int empresaAtual = host::EmpresaAtual();

    versao_controle_estoque = int(db::nz(host::ValorConfiguracao(QStringLiteral("VERSAO_CONTROLE_ESTOQUE"))));
    // With stock control version 2 the species is forced to Misto (id 0) and the box is hidden, so
    // contexto always sends 0.
    if (versao_controle_estoque == 2) {
        rdgEspecieEmbarque->button(0)->setChecked(true);
        rdgEspecieEmbarqueBox->hide();
    } else {
        rdgEspecieEmbarqueBox->show();
    }

    abreEmpresas();
    // Selects the current company when the user is allowed to see it, otherwise the first listed
    // company. With an empty list it selects nothing (-1).
    const int indice = combo_empresas->findData(empresaAtual);
    combo_empresas->setCurrentIndex(indice >= 0 ? indice : (combo_empresas->count() > 0 ? 0 : -1));

    // The label printer: the workstation's port, unless this user's PORT.INI names another.
    {
        // The port stored for this workstation and company only serves as the default handed to
        // LerIniTrabalho. An empty result gives an empty default.
        db::Query q(Database1(), QStringLiteral("SELECT /*PRG #7842*/ PORTA_IMPRESSORA_1 FROM KORVA_PCP.PARAMETRO_BALANCA "
                                                "WHERE ESTACAO = :ESTACAO AND CODIGO_EMPRESA = :EMPRESA"));
        q.bind(QStringLiteral("ESTACAO"), host::NomeEstacao().toUpper()).bind(QStringLiteral("EMPRESA"), empresaSelecionada());
        q.open();
        const QString doBanco = q.isEmpty() ? QString() : q.text(QStringLiteral("PORTA_IMPRESSORA_1"));
        porta_impressora = devices::LerIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"),
                                                   QStringLiteral("PORT"), doBanco);
    }

    // The period comes from the server's date, not the workstation's clock. If the server date is
    // the 20th of a month, the start box gets the 5th and the end box the 20th.
    const QDate hoje = host::DataHoraServidor().date();
    AdrockDateTimeEdit1->setText(hoje.addDays(-15).toString(QStringLiteral("dd/MM/yyyy")));
    AdrockDateTimeEdit2->setText(hoje.toString(QStringLiteral("dd/MM/yyyy")));

    AtualizaRomaneio();

    // A billing form of "P" hides the Fechamento button; any other value, empty included, shows
    // it.
    m_formaFaturamento = host::ValorConfiguracao(QStringLiteral("forma_faturamento")).toString().trimmed();
    b_fechamento->setVisible(m_formaFaturamento != QLatin1String("P"));
    abreParametros();
    // The release button and its menu entry are shown only when the load capacity check is
    // configured. Q_RomaneioAfterScroll touches the button's enabled state only in that case as
    // well.
    B_LiberarCarga->setVisible(utilizaValidacaoCapacidadeCarga);
    if (PopupMenu3)
        if (QAction *a = PopupMenu3->findChild<QAction *>(QStringLiteral("LiberarCarga1")))
            a->setVisible(utilizaValidacaoCapacidadeCarga);
}

// Lists only the companies for which PERMISSAO_EMPRESA returns 1, ordered by the built
// description. Code 5 shows as "(05) ..." and code 1234 as "(1234) ...".
void TF_ExpedicaoNovo::abreEmpresas()
{
    db::Query q(Database1(), QStringLiteral(
        // Two digits at least ("(07)"); a longer code is shown whole, never as the model's "##".
        "SELECT /*PRG #7842*/ CODIGO_EMPRESA, '(' || CASE WHEN CODIGO_EMPRESA BETWEEN 0 AND 99 "
        "         THEN to_char(CODIGO_EMPRESA, 'FM09') ELSE CODIGO_EMPRESA::text END || ') ' || RAZAO_SOCIAL AS DESCRICAO "
        "FROM KORVA_FIS.EMPRESA WHERE KORVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1 ORDER BY 2"));
    q.open();
    combo_empresas->clear();
    for (q.first(); !q.eof(); q.next())
        combo_empresas->addItem(q.text(QStringLiteral("DESCRICAO")), int(q.number(QStringLiteral("CODIGO_EMPRESA"))));
}

// Reads the sales parameters of the selected company, together with the subject and message of the
// linked auto text. It runs again on each refresh, so a change of company takes effect. With no
// row, every flag read from Q_Parametros through db::nz counts as 0.
void TF_ExpedicaoNovo::abreParametros()
{
    db::Query q(Database1(), QStringLiteral(
        "SELECT /*PRG #7842*/ P.*, A.ASSUNTO, A.MENSAGEM FROM KORVA_VEN.PARAMETROS P "
        "LEFT JOIN KORVA.AUTO_TEXTO A ON A.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_LOGISTICA "
        "WHERE P.CODIGO_EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), empresaSelecionada()).open();
    Q_Parametros = linha(q);
}

// Reads this workstation's scale settings for the selected company, joined to the default scale
// item (a null PADRAO also counts as default). Only the lowest item id is kept. Without an item,
// ROTINA reads 'F' and ID_PARAMETRO_BALANCA_ITEM reads 0. BalancaParametrizada is true as soon as
// a parameter row exists, even if no scale item is attached.
void TF_ExpedicaoNovo::abreParametroBalanca()
{
    db::Query q(Database1(), QStringLiteral(
        "SELECT /*PRG #7842*/ P.*, B.NOME_MODELO_BALANCA, COALESCE(B.ROTINA, 'F') AS ROTINA, "
        "       COALESCE(I.ID_PARAMETRO_BALANCA_ITEM, 0) AS ID_PARAMETRO_BALANCA_ITEM "
        "FROM KORVA_PCP.PARAMETRO_BALANCA P "
        "LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM I ON I.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA "
        "     AND COALESCE(I.PADRAO, 1) = 1 "
        "LEFT JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = I.ID_BALANCA "
        "WHERE P.CODIGO_EMPRESA = :EMPRESA AND P.ESTACAO = :ESTACAO "
        "ORDER BY I.ID_PARAMETRO_BALANCA_ITEM LIMIT 1"));
    q.bind(QStringLiteral("EMPRESA"), empresaSelecionada()).bind(QStringLiteral("ESTACAO"), host::NomeEstacao().toUpper());
    q.open();
    Q_ParametroBalanca = linha(q);
    BalancaParametrizada = !q.isEmpty();
}

// Takes a snapshot of the screen at the moment of the call. The billing form is read from
// configuration again each time, not from m_formaFaturamento.
FiltroRomaneios TF_ExpedicaoNovo::filtro() const
{
    FiltroRomaneios f;
    f.empresa = empresaSelecionada();
    f.inicio = leData(AdrockDateTimeEdit1);
    f.fim = leData(AdrockDateTimeEdit2);
    f.pendente = cbPendente->isChecked();
    f.processo = cbProcesso->isChecked();
    f.concluido = cbConcluido->isChecked();
    f.formaFaturamento = host::ValorConfiguracao(QStringLiteral("forma_faturamento")).toString().trimmed();
    return f;
}

// When conta is false, as on a column sort, the count label stays as it was and the list opens
// with a default-constructed acima.
bool TF_ExpedicaoNovo::abreLista(const QString &sqlOrdenado, bool conta)
{
    const FiltroRomaneios f = filtro();
    // The counts first: they also tell where the period's load numbers start, so the first
    // page does not walk past the newer loads of other days.
    ContagemRomaneios contagem;
    if (conta) {
        // The count query is created once and then reused on later refreshes.
        if (!m_contagem)
            m_contagem = std::make_unique<db::Query>(Database1());
        contagem = contaRomaneios(*m_contagem, f);
        lblContagem->setText(textoContagem(contagem, f));
        if (auto *l = findChild<QLabel *>(QStringLiteral("lblCompensacoes"))) {
            l->setText(integracao::TextoCompensacoes(Database1()));
            l->setVisible(!l->text().isEmpty());
        }
    }
    Q_Romaneio.abre(Database1(), f, sqlOrdenado, contagem.acima);
    m_sqlOrdenado = sqlOrdenado;
    // Starts on the first row's DATA cell.
    if (Q_Romaneio.rowCount() > 0)
        DBGrid1->setCurrentIndex(Q_Romaneio.index(0, Q_Romaneio.columnIndex(QStringLiteral("DATA"))));
    // Called explicitly because an empty list emits no row change, and the buttons must still be
    // disabled.
    Q_RomaneioAfterScroll();
    return true;
}

// Only the rows and the count label are cleared. The buttons keep whatever state
// Q_RomaneioAfterScroll last gave them.
void TF_ExpedicaoNovo::fechaLista()
{
    Q_Romaneio.fecha();
    lblContagem->clear();
}

void TF_ExpedicaoNovo::AtualizaRomaneio()
{
    // Moving the focus to a date below leaves the end date, which asks for a refresh again.
    if (m_atualizando)
        return;
    // The scope guard clears the flag on every return below, and also when a query throws.
    m_atualizando = true;
    const auto liberaAtualizacao = qScopeGuard([this] { m_atualizando = false; });
    // With no status chosen the list is closed, not just left as it was.
    if (!cbPendente->isChecked() && !cbProcesso->isChecked() && !cbConcluido->isChecked()) {
        erro(QStringLiteral("Selecione uma opção (Pendente,Em Processo,Concluído)!"));
        fechaLista();
        return;
    }
    // Only the case where both boxes are blank lands here. A single blank box falls through to the
    // invalid-date check below.
    if (AdrockDateTimeEdit1->text() == mascaraVazia && AdrockDateTimeEdit2->text() == mascaraVazia) {
        erro(QStringLiteral("Data Inicial e Data Final não podem ser nulas !"));
        return;
    }
    const QDate inicio = leData(AdrockDateTimeEdit1), fim = leData(AdrockDateTimeEdit2);
    if (!inicio.isValid() || !fim.isValid()) {
        erro(QStringLiteral("Data inválida!"));
        (inicio.isValid() ? AdrockDateTimeEdit2 : AdrockDateTimeEdit1)->setFocus();
        return;
    }
    if (inicio > fim) {
        erro(QStringLiteral("Data inicial não pode ser maior que a final !"));
        AdrockDateTimeEdit1->setFocus();
        fechaLista();
        return;
    }
    // The current ordering is kept across refreshes. The parameter maps follow the list, so the
    // actions see the settings of the company now selected.
    abreLista(m_sqlOrdenado);
    abreParametros();
    abreParametroBalanca();
}

// Copies the whole current row, keyed by the same header UserRole names that data uses. With no
// current index the map is empty, and every action reads that as no load selected.
QVariantMap TF_ExpedicaoNovo::romaneioAtual() const
{
    QVariantMap m;
    const QModelIndex atual = DBGrid1->currentIndex();
    if (!atual.isValid())
        return m;
    for (int c = 0; c < Q_Romaneio.columnCount(); ++c)
        m.insert(Q_Romaneio.headerData(c, Qt::Horizontal, Qt::UserRole).toString(), Q_Romaneio.value(atual.row(), c));
    return m;
}

double TF_ExpedicaoNovo::sequencialRomaneioAtual() const
{
    // A missing or null key gives 0.
    return db::nz(romaneioAtual().value(QStringLiteral("SEQUENCIAL_ROMANEIO")));
}

void TF_ExpedicaoNovo::Q_RomaneioAfterScroll()
{
    const QVariantMap r = romaneioAtual();
    const bool temLinha = !r.isEmpty();
    // Fechamento is enabled only when every ordered item is shipped. PEDIDOS 8 with EXPEDIDOS 8
    // enables it; 7 of 8 does not.
    b_fechamento->setEnabled(temLinha && db::nz(r.value(QStringLiteral("EXPEDIDOS"))) == db::nz(r.value(QStringLiteral("PEDIDOS"))));
    if (utilizaValidacaoCapacidadeCarga)
        // Released already (the family's master, for its weighing): nothing left to release.
        B_LiberarCarga->setEnabled(temLinha && !possuiLiberacaoCargaMaxima(Database1(), sequencialRomaneioAtual()));
    // The button's caption flips to undoing the close when no item of the load is still unshipped.
    if (temLinha && RomaneioEncerrado(sequencialRomaneioAtual())) {
        B_EncerrarRomaneio->setText(QStringLiteral("Desfazer Encerramento"));
        B_EncerrarRomaneio->setToolTip(QStringLiteral("Desfaz o Encerramento da Expedição do Romaneio Selecionado"));
    } else {
        B_EncerrarRomaneio->setText(QStringLiteral("Encerrar &Romaneio"));
        B_EncerrarRomaneio->setToolTip(QStringLiteral("Encerra o Romaneio Selecionado"));
    }
    // Disabled for any load whose LOCAL_EXPEDICAO is "M".
    B_EncerrarRomaneio->setEnabled(temLinha && r.value(QStringLiteral("LOCAL_EXPEDICAO")).toString() != QLatin1String("M"));
}

// True when no item of any order in the load has EXPEDIDO = 0. A load whose orders have no items
// at all therefore also counts as closed.
bool TF_ExpedicaoNovo::RomaneioEncerrado(double romaneio) const
{
    db::Query q(Database1(), QStringLiteral(
        "SELECT /*PRG #7842*/ 1 FROM KORVA_VEN.ITEM_PEDIDO I JOIN KORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
        "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND I.EXPEDIDO = 0 LIMIT 1"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    return q.isEmpty();
}

// True as soon as one order in the load belongs to a category that requires a weighing check.
bool TF_ExpedicaoNovo::ExigeConferenciaPesagem(double romaneio) const
{
    db::Query q(Database1(), QStringLiteral(
        "SELECT /*PRG #7842*/ 1 FROM KORVA_VEN.PEDIDO P "
        "JOIN KORVA_VEN.CATEGORIA_PEDIDO C ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
        "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND C.OBRIGA_CONFERENCIA_PESAGEM = 1 LIMIT 1"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    return !q.isEmpty();
}

// Reopens the list with fresh counts and then looks for the load that was current, fetching more
// pages only while the search is still within the number of rows read before. If 150 rows had been
// read and the load now sits lower down, the search stops and the first row stays current.
void TF_ExpedicaoNovo::ReabreRomaneio()
{
    const QVariant chave = romaneioAtual().value(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    const int lidas = Q_Romaneio.rowCount();
    abreLista(m_sqlOrdenado);
    if (chave.isNull() || Q_Romaneio.rowCount() == 0)
        return;
    // The load is looked for as far down as the list had been read (page by page).
    const int coluna = Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    for (int r = 0;; ++r) {
        if (r >= Q_Romaneio.rowCount()) {
            if (r >= lidas || !Q_Romaneio.canFetchMore())
                break;
            Q_Romaneio.fetchMore();
            // The fetch may add nothing, for instance when an error closed the cursor, so the
            // search stops there.
            if (r >= Q_Romaneio.rowCount())
                break;
        }
        // The key is compared as a QVariant, so it has to come back with the same type and value
        // it had before.
        if (Q_Romaneio.value(r, coluna) == chave) {
            DBGrid1->setCurrentIndex(Q_Romaneio.index(r, Q_Romaneio.columnIndex(QStringLiteral("DATA"))));
            break;
        }
    }
}

void TF_ExpedicaoNovo::DBGrid1TitleClick(int column)
{
    // The same loads in another order: the counts stand, the current load stays current.
    const QVariant chave = romaneioAtual().value(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // The callback is set on every click, so the sort reopens the list through abreLista without
    // counting again.
    Q_Romaneio.aoOrdenar = [this](const QString &sql) { abreLista(sql, false); };
    // An empty result means no new ordering was applied, so the current row is left alone.
    if (forms::OrdenaColunaTitulo(Q_Romaneio, column).isEmpty() || chave.isNull())
        return;
    const int coluna = Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // Only the rows already loaded are searched. If the load falls beyond the first page after
    // sorting, the current row stays where abreLista put it.
    for (int r = 0; r < Q_Romaneio.rowCount(); ++r)
        if (Q_Romaneio.value(r, coluna) == chave) {
            DBGrid1->setCurrentIndex(Q_Romaneio.index(r, Q_Romaneio.columnIndex(QStringLiteral("DATA"))));
            break;
        }
}

// Bundles the current row with the settings cached on the last refresh, so the detail screen sees
// the company and scale that were active when the list was loaded.
ContextoExpedicao TF_ExpedicaoNovo::contexto() const
{
    ContextoExpedicao c;
    c.romaneio = romaneioAtual();
    c.sequencialRomaneio = db::nz(c.romaneio.value(QStringLiteral("SEQUENCIAL_ROMANEIO")));
    c.empresa = empresaSelecionada();
    c.parametros = Q_Parametros;
    c.parametroBalanca = Q_ParametroBalanca;
    c.balancaParametrizada = BalancaParametrizada;
    c.arquivoBalanca = arquivo_balanca;
    c.versaoControleEstoque = versao_controle_estoque;
    c.utilizaValidacaoCapacidadeCarga = utilizaValidacaoCapacidadeCarga;
    c.portaImpressora = porta_impressora;
    // portaSessao points at this form's own member, so a port chosen there is what later calls
    // copy into portaImpressora.
    c.portaSessao = const_cast<QString *>(&porta_impressora);   // the printer dialog changes it for the session
    c.especieEmbarque = rdgEspecieEmbarque->checkedId();
    return c;
}

// Runs the checks in order. The first one that fails shows its message and returns before the
// detail screen opens.
void TF_ExpedicaoNovo::b_contarClick()
{
    const QVariantMap r = romaneioAtual();
    if (r.isEmpty())
        return;
    const double romaneio = db::nz(r.value(QStringLiteral("SEQUENCIAL_ROMANEIO")));

    // 1. Released for shipping.
    if (db::nz(r.value(QStringLiteral("EXPEDIDO"))) == 0) {
        informacao(QStringLiteral("Este Romaneio não está liberado para começar a Expedir! Efeturar a liberação para "
                                  "Expedição na tela de Cadastro Romaneio ou no cadastro de Pedido botão \"Gerar Romaneio\"!"));
        return;
    }
    // 2. A scale for this workstation.
    if (arquivo_balanca.isEmpty() && !BalancaParametrizada) {
        aviso(QStringLiteral("A balança não está parametrizada para a estação \"%1\".\rAcesse o programa \"Parâmetros de "
                             "Produção\" e cadastre a balança dessa estação para continuar.").arg(host::NomeEstacao()));
        return;
    }
    // 3. Stock movement parameters.
    if (db::nz(host::ValorConfiguracao(QStringLiteral("ESTOQUE_ON_LINE"))) == 1 || versao_controle_estoque == 2) {
        db::Query q(Database1(), QStringLiteral(
            "SELECT /*PRG #7842*/ EXPEDICAO, ESTORNO_EXPEDICAO, TP_MOV_EXPEDICAO_AJUSTE_SAIDA, TP_MOV_EXPEDICAO_AJUSTE_ENTDA "
            "FROM KORVA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"));
        q.bind(QStringLiteral("EMPRESA"), empresaSelecionada()).open();
        if (q.isEmpty()) {
            aviso(QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar os parâmetros de "
                                 "produção para empresa selecionada!"));
            return;
        }
        if (q.isNull(QStringLiteral("EXPEDICAO"))) {
            aviso(QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Saída\" "
                                 "no cadastro de parâmetros produção, aba \"Estoque\" grupo \"Expedição\"."));
            return;
        }
        if (q.isNull(QStringLiteral("ESTORNO_EXPEDICAO"))) {
            aviso(QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro "
                                 "\"Entrada/Estorno\" no cadastro de parâmetros produção, aba \"Estoque\" grupo \"Expedição\"."));
            return;
        }
        // The two adjustment movement types are required only when confirming the Tendal weight is
        // switched on.
        if ((q.isNull(QStringLiteral("TP_MOV_EXPEDICAO_AJUSTE_SAIDA")) || q.isNull(QStringLiteral("TP_MOV_EXPEDICAO_AJUSTE_ENTDA")))
            && db::nz(Q_Parametros.value(QStringLiteral("CONFIRMA_PESO_EXPEDICAO_TENDAL"))) == 1) {
            informacao(QStringLiteral("Não Existe espécie de Movimentação Cadastrada nos Parâmetros da Produção aba "
                                      "Estoque/Tipos de Movimento/Expedição para o controle de Quebra de Peso!"));
            return;
        }
    }
    // 4. The operator's password.
    if (db::nz(host::ValorConfiguracao(QStringLiteral("solicita_senha_expedicao"))) == 1) {
        TF_ExpedicaoLogin login(this);
        Operator::current().execModal(&login);
        // Stops unless the login dialog reports Conectou.
        if (!login.Conectou) {
            informacao(QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!"));
            return;
        }
    }
    // 5. The truck weighed before loading.
    if (db::nz(Q_Parametros.value(QStringLiteral("SOLICITA_PLACA_EXPEDICAO"))) == 1 && ExigeConferenciaPesagem(romaneio)) {
        TF_ExpedicaoPlaca placa(romaneio, this);
        if (!r.value(QStringLiteral("ID_PESAGEM")).isNull())
            placa.MaskEdit1->setText(host::BuscaValor(QStringLiteral("KORVA_PEC.PESAGEM"), QStringLiteral("PLACA"),
                                                      QStringLiteral("ID_PESAGEM"), r.value(QStringLiteral("ID_PESAGEM"))).toString());
        Operator::current().execModal(&placa);
        if (!placa.pesagem_ok) {
            informacao(QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário pesar o Caminhão!"));
            return;
        }
        // The weighing is linked to the load before the weight checks below. A weighing that then
        // fails them stays recorded on the load.
        db::Query grava(Database1(), QStringLiteral("UPDATE /*PRG #7842*/ KORVA_VEN.ROMANEIO SET ID_PESAGEM = :ID_PESAGEM "
                                                    "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"));
        grava.bind(QStringLiteral("ID_PESAGEM"), placa.id_pesagem).bind(QStringLiteral("ROMANEIO"), romaneio).exec();

        db::Query q(Database1(), QStringLiteral(
            "SELECT /*PRG #7842*/ I.PESO_SAIDA, I.PESO_ENTRADA, SUBSTR(I.JUSTIFICATIVA, 1, 200) AS JUSTIFICATIVA,\n"
            "       I.USUARIO_JUSTIFICATIVA, I.DATA_JUSTIFICATIVA,\n"
            // A weighing the truck has not left yet (no exit weight) has no difference to judge.
            "       I.PESO_SAIDA - COALESCE(I.PESO_ENTRADA, 0) AS DIFERENCA,\n"
            "       CASE WHEN COALESCE(I.PESO_ENTRADA, 0) <> 0\n"
            "             AND (I.PESO_SAIDA - COALESCE(I.PESO_ENTRADA, 0)\n"
            "                    > CASE WHEN TF.PESO_MAXIMO_FROTA_BALANCAO > 0 THEN TF.PESO_MAXIMO_FROTA_BALANCAO\n"
            "                           ELSE COALESCE(PA.PESO_MAXIMO_BALANCAO, 0) END\n"
            "               OR I.PESO_SAIDA - COALESCE(I.PESO_ENTRADA, 0)\n"
            "                    < -CASE WHEN TF.PESO_MINIMO_FROTA_BALANCAO > 0 THEN TF.PESO_MINIMO_FROTA_BALANCAO\n"
            "                            ELSE COALESCE(PA.PESO_MINIMO_BALANCAO, 0) END)\n"
            "            THEN 1 ELSE 0 END AS DIVERGENTE\n"
            "  FROM KORVA_PEC.PESAGEM_ITEM I\n"
            "  JOIN KORVA_PEC.PESAGEM P ON P.ID_PESAGEM = I.ID_PESAGEM\n"
            "  LEFT JOIN KORVA_FRO.EQUIPAMENTO E ON E.NUMERO_PLACA = P.PLACA\n"
            "  LEFT JOIN KORVA_FRO.TIPO_FROTA TF ON TF.ID_TIPO_FROTA = E.ID_TIPO_FROTA\n"
            "  LEFT JOIN KORVA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
            " WHERE I.ID_PESAGEM = :ID_PESAGEM\n"
            " ORDER BY I.ID_PESAGEM_ITEM DESC"));
        q.bind(QStringLiteral("ID_PESAGEM"), placa.id_pesagem).open();
        // Reads the newest item first. An exit weight with no entry weight, for example 15000
        // against 0, means the truck's entry was never weighed.
        if (!q.isEmpty() && q.number(QStringLiteral("PESO_SAIDA")) != 0 && q.number(QStringLiteral("PESO_ENTRADA")) == 0) {
            aviso(QStringLiteral("Atenção! Para expedir é necessário pesar a Entrada do Caminhão!"));
            return;
        }
        // DIVERGENTE marks a difference outside the fleet type's limits, or the company's limits
        // when the fleet has none. An exit of 15000 with an entry of 14200 gives 800; with a
        // maximum of 500 that needs a justification before shipping continues.
        for (q.first(); !q.eof(); q.next()) {
            if (q.number(QStringLiteral("DIVERGENTE")) == 1 && q.text(QStringLiteral("JUSTIFICATIVA")).trimmed().isEmpty()) {
                aviso(QStringLiteral("Atenção! O Caminhão encontra-se com diferença de peso fora do limite de tolerância e "
                                     "necessita ser liberado para prosseguimento da expedição!"));
                return;
            }
        }
    }
    // 6. The customers' tax-registry status is checked here once that check is in place.

    // 7 to 9. The detail screen; the list is refreshed whatever becomes of it.
    try {
        // The context is built before the screen opens. Without m_criaDetalhe no screen is shown,
        // but the start is still logged.
        const ContextoExpedicao ctx = contexto();
        std::unique_ptr<QWidget> detalhe = m_criaDetalhe ? m_criaDetalhe(ctx) : nullptr;
        // ON CONFLICT keeps the first start time and user, so later openings of the same load do
        // not overwrite them.
        db::Query log(Database1(), QStringLiteral(
            "INSERT /*PRG #7842*/ INTO KORVA_VEN.ROMANEIO_LOG (SEQUENCIAL_ROMANEIO, DATA_INICIO, USUARIO_INICIO) "
            "VALUES (:ROMANEIO, CAST(clock_timestamp() AS timestamp), SESSION_USER) "
            "ON CONFLICT (SEQUENCIAL_ROMANEIO) DO NOTHING"));
        log.bind(QStringLiteral("ROMANEIO"), romaneio).exec();
        if (detalhe)
            Operator::current().execModal(detalhe.get());
    } catch (...) {
        ReabreRomaneio();
        throw;
    }
    ReabreRomaneio();
}

// Collects the numbers of the selected loads. An empty selection shows a message and moves the
// focus to the grid.
void TF_ExpedicaoNovo::b_imprimirClick()
{
    QModelIndexList selecionadas = DBGrid1->selectionModel()->selectedRows();
    if (selecionadas.isEmpty()) {
        informacao(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !"));
        DBGrid1->setFocus();
        return;
    }
    // Sorted by row, so the numbers follow the grid's order rather than the order of clicking.
    std::sort(selecionadas.begin(), selecionadas.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const int coluna = Q_Romaneio.columnIndex(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    QStringList numeros;
    for (const QModelIndex &i : selecionadas)
        numeros << QString::number(Q_Romaneio.value(i.row(), coluna).toLongLong());   // whole numbers only
    // Joins the numbers with commas, as in "101,205,307", before funcaoIndisponivel tells the
    // operator about the report.
    clausula_in = numeros.join(u',');
    funcaoIndisponivel(QStringLiteral("Relatório de Expedição"));
}

void TF_ExpedicaoNovo::B_LiberarCargaClick()
{
    // Checked again because the method can be called directly, not only through the button or its
    // menu entry.
    if (!B_LiberarCarga->isEnabled() || romaneioAtual().isEmpty())
        return;
    liberacaoCargaMaxima(Database1(), sequencialRomaneioAtual(), Q_Parametros, this);
    // The list read again from its first row.
    fechaLista();
    abreLista(m_sqlOrdenado);
}

void TF_ExpedicaoNovo::funcaoIndisponivel(const QString &funcao)
{
    // The copy is needed because QString::remove changes the string in place. Accelerator marks
    // are dropped, so "&Imprimir" reads as "Imprimir".
    informacao(QStringLiteral("A função \"%1\" ainda não está disponível nesta versão da Expedição.")
                   .arg(QString(funcao).remove(u'&')));
}

} // namespace korva::loads
