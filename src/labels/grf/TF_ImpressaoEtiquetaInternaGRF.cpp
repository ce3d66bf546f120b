/*
 * A window that lists every stored printer-file package with a tick box and, on a second tab, the
 * layouts in use, both read once from Database1 when the window is built. Ticks live only on the
 * grid's first-column items, which also carry each package id, and pacotes() reads them back only
 * when "&Arquivos" is pressed. That press empties selection key 1 and needs a port already saved
 * through the "&Porta" dialog. It then asks ArquivosDosPacotes for the ticked packages' files and
 * opens the send dialog modally with its own copy of that list. Leaving the window empties key 99.
 */
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF.h"

#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"
#include "labels/TF_ExpedicaoNovoDetalheImpressora.h"
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF_Enviar.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace korva::labels::grf {

using forms::Operator;

namespace {

// Builds a read-only table with one column per title and no rows yet; whole rows are selected one
// at a time, and callers size it later with setRowCount.
QTableWidget *grade(QWidget *pai, const QString &nome, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, int(titulos.size()), pai);
    g->setObjectName(nome);
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A plain cell that can be selected but not edited or ticked; only the first column's items are
// made tickable.
QTableWidgetItem *celula(const QString &texto)
{
    auto *c = new QTableWidgetItem(texto);
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return c;
}

// Ids arrive as doubles and are shown as whole numbers by truncation toward zero, so 12.0 gives
// "12" and 12.7 also gives "12".
QString numero(double v)
{
    return QString::number(qint64(v));
}

} // namespace

TF_ImpressaoEtiquetaInternaGRF::TF_ImpressaoEtiquetaInternaGRF(QWidget *parent) : forms::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ImpressaoEtiquetaInternaGRF"));
    setWindowTitle(QStringLiteral("Selecionar Pacotes GRF"));
    btnConfirmar = addToolButton(QStringLiteral("btnConfirmar"), QStringLiteral("&Arquivos"),
                                 QStringLiteral("Envia .GRF para a Impressora"));
    btnPorta = addToolButton(QStringLiteral("btnPorta"), QStringLiteral("&Porta"), QStringLiteral("Porta Impressora"));
    createExitButton(QStringLiteral("Sair"));

    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *pagPacotes = new QWidget;
    gridPacotes = grade(pagPacotes, QStringLiteral("gridPacotes"),
                        {QString(), QStringLiteral("Código Pacote"), QStringLiteral("Descrição Pacote")});
    auto *botoes = new QHBoxLayout;
    auto botao = [&](const QString &nome, const QString &texto, const QString &dica) {
        auto *b = new QPushButton(texto, pagPacotes);
        b->setObjectName(nome);
        b->setToolTip(dica);
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        botoes->addWidget(b);
        return b;
    };
    btnSelecionarTodos = botao(QStringLiteral("btnSelecionarTodos"), QStringLiteral("✔"), QStringLiteral("Selecionar Todos"));
    btnDesmarcarTodos = botao(QStringLiteral("btnDesmarcarTodos"), QStringLiteral("☐"), QStringLiteral("Desmarcar Todos"));
    btnInverterSelecao = botao(QStringLiteral("btnInverterSelecao"), QStringLiteral("⇄"), QStringLiteral("Inverter Seleção"));
    botoes->addStretch(1);
    auto *lp = new QVBoxLayout(pagPacotes);
    lp->addWidget(gridPacotes);
    lp->addLayout(botoes);
    PageControl1->addTab(pagPacotes, QStringLiteral("Pacotes"));
    auto *pagLayouts = new QWidget;
    gridLayouts = grade(pagLayouts, QStringLiteral("gridLayouts"), {QStringLiteral("Código"), QStringLiteral("Descrição")});
    (new QVBoxLayout(pagLayouts))->addWidget(gridLayouts);
    PageControl1->addTab(pagLayouts, QStringLiteral("Layouts Utilizados"));
    (new QVBoxLayout(clientArea()))->addWidget(PageControl1);
    resize(520, 380);

    // The lists as they stand at opening; ticks live on this window only.
    db::Connection &conn = host::Database1();
    // Row order follows PacotesGrf, which returns the packages by id with those needed by a layout
    // in use already ticked.
    const QList<PacoteGrf> lista = PacotesGrf(conn);
    gridPacotes->setRowCount(int(lista.size()));
    for (int i = 0; i < lista.size(); ++i) {
        // Column 0 holds the tick box and the package id (Qt::UserRole). pacotes() reads both back
        // from this item, so every row must keep it.
        auto *marca = new QTableWidgetItem;
        marca->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        marca->setCheckState(lista[i].selecionado ? Qt::Checked : Qt::Unchecked);
        marca->setData(Qt::UserRole, lista[i].id);
        gridPacotes->setItem(i, 0, marca);
        gridPacotes->setItem(i, 1, celula(numero(lista[i].id)));
        gridPacotes->setItem(i, 2, celula(lista[i].descricao));
    }
    const auto layouts = LayoutsEmUso(conn);
    gridLayouts->setRowCount(int(layouts.size()));
    for (int i = 0; i < layouts.size(); ++i) {
        gridLayouts->setItem(i, 0, celula(numero(layouts[i].first)));
        gridLayouts->setItem(i, 1, celula(layouts[i].second));
    }
    gridPacotes->resizeColumnsToContents();
    // With no packages there is no current cell (-1), and "&Arquivos" is disabled just below, so
    // the confirm handler is never reached with an empty grid.
    gridPacotes->setCurrentCell(lista.isEmpty() ? -1 : 0, 0);
    PageControl1->setCurrentIndex(0);
    btnConfirmar->setEnabled(!lista.isEmpty());

    // marca takes 1 to tick all, 0 to untick all and -1 to invert.
    connect(btnSelecionarTodos, &QPushButton::clicked, this, [this] { marca(1); });
    connect(btnDesmarcarTodos, &QPushButton::clicked, this, [this] { marca(0); });
    connect(btnInverterSelecao, &QPushButton::clicked, this, [this] { marca(-1); });
    connect(btnConfirmar, &QToolButton::clicked, this, forms::guard([this] { btnConfirmarClick(); }));
    connect(btnPorta, &QToolButton::clicked, this, forms::guard([this] { btnPortaClick(); }));
}

void TF_ImpressaoEtiquetaInternaGRF::marca(int modo)
{
    for (int i = 0; i < gridPacotes->rowCount(); ++i) {
        QTableWidgetItem *m = gridPacotes->item(i, 0);
        // When inverting, each row flips on its own state, so a ticked row becomes unticked.
        // Otherwise every row takes the same state, ticked only for mode 1.
        const bool marcado = modo < 0 ? m->checkState() != Qt::Checked : modo == 1;
        m->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
}

QList<PacoteGrf> TF_ImpressaoEtiquetaInternaGRF::pacotes() const
{
    QList<PacoteGrf> lista;
    // Every row is returned, ticked or not, in grid order. The id comes from column 0's user data
    // and the description from column 2, not from the original list.
    for (int i = 0; i < gridPacotes->rowCount(); ++i)
        lista.push_back({gridPacotes->item(i, 0)->data(Qt::UserRole).toDouble(), gridPacotes->item(i, 2)->text(),
                         gridPacotes->item(i, 0)->checkState() == Qt::Checked});
    return lista;
}

void TF_ImpressaoEtiquetaInternaGRF::btnPortaClick()
{
    // The port chosen here is not passed back; btnConfirmarClick reads it later through
    // TF_PortaImpressao::portaGravada().
    TF_PortaImpressao porta(this);
    Operator::current().execModal(&porta);
}

void TF_ImpressaoEtiquetaInternaGRF::btnConfirmarClick()
{
    // Key 1 is emptied before any check, so even a press refused for lack of a port leaves no
    // earlier selection behind. ArquivosDosPacotes then keeps the ticked packages in it.
    host::LimpaClausulaIn(1);
    const QString porta = TF_PortaImpressao::portaGravada();
    if (porta.isEmpty()) {
        Operator::current().message(Operator::Icon::Critical, QString(), QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    // All rows go in with their ticks; which packages count as chosen is decided by
    // ArquivosDosPacotes from the tick flag.
    QList<ArquivoGrf> arquivos = ArquivosDosPacotes(host::Database1(), pacotes());
    // The current cell goes back to the first row after the query, whatever row was current
    // before.
    if (gridPacotes->rowCount() > 0)
        gridPacotes->setCurrentCell(0, 0);
    // An empty list means either no package was ticked or the ticked ones hold no files; both get
    // the same warning.
    if (arquivos.isEmpty()) {
        Operator::current().message(Operator::Icon::Warning, QString(),
                                    QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!"));
        return;
    }
    // The list is moved into the dialog, so ticks and statuses changed while sending stay there
    // and never reach this window.
    TF_ImpressaoEtiquetaInternaGRF_Enviar envio(std::move(arquivos), porta, this);
    Operator::current().execModal(&envio);
}

void TF_ImpressaoEtiquetaInternaGRF::B_SairClick()
{
    // Key 99, which the caller wrote before opening this window, is emptied before the base class
    // handles the exit.
    forms::guarded([] { host::LimpaClausulaIn(99); });
    forms::TF_Single_Form5::B_SairClick();
}

} // namespace korva::labels::grf
