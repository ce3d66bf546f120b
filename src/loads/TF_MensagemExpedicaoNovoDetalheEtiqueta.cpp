/*
 * Shows the free stock of the message's product in two grids: the left one groups the boxes by
 * reference date, and the right one lists the boxes of the date that is current on the left. On
 * its first show, FormShow reads the detail context, finds the order item's first-in-first-out
 * campaign and criterion date, stores the shared parameters in members and loads the summary. Each
 * change of the current summary row reloads the detail with the same parameters plus the chosen
 * date. Both queries wrap the same stock query, so their filters match.
 */
#include "TF_MensagemExpedicaoNovoDetalheEtiqueta.h"

#include "BarrasMensagem.h"
#include "ContextoMensagemDetalhe.h"
#include "db/ResultModel.h"
#include "forms/Guard.h"
#include "host/DataModule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace korva::loads {

namespace {

// The free stock of the product in the company's warehouses that may be shipped now, each box
// with its reference date DATA (printed date for date kind 'P', expiry date otherwise): not
// shipped, cancelled, linked or expired; returned boxes only when they are included; not a
// production surplus unless surplus may be shipped; not blocked by its latest blocking row; and
// out of (campaign 0) or in (campaign above 0) the session's campaign boxes, in-list key 97.
const char *const kEstoque =
    "SELECT (CASE WHEN :tipo_data = 'P' THEN COALESCE(l.DATA_IMPRESSA, l.DATA_PRODUCAO) "
    "             ELSE l.DATA_VALIDADE END)::date AS DATA, "
    "       l.NUMERO_CAIXA, l.PESO "
    "  FROM KORVA_PCP.LOTE_ENTRADA l "
    "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = l.CODIGO_ALMOXARIFADO "
    "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO "
    "  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE pl ON pl.ID_PARAMETRO_LOTE = l.ID_PARAMETRO_LOTE "
    " WHERE a.CODIGO_EMPRESA = :codigo_empresa "
    "   AND p.CODIGO_PRODUTO = :codigo_produto "
    "   AND l.EXPEDIDO = 0 AND l.CANCELADO = 0 AND l.ID_ITEM_PEDIDO_LOTE IS NULL "
    "   AND (:incluir_devolucao_peps = 1 OR l.ID_ITEM_LOTE_DEVOLUCAO IS NULL) "
    "   AND l.DATA_VALIDADE >= CAST(localtimestamp AS date) "
    "   AND (pl.ID_PARAMETRO_LOTE IS NULL "
    "        OR (COALESCE(pl.SOBRA_PRODUCAO, 0) = 0 AND COALESCE(pl.PERMITI_EXPEDIR_SOBRA, 0) = 0) "
    "        OR (pl.SOBRA_PRODUCAO = 1 AND pl.PERMITI_EXPEDIR_SOBRA = 1)) "
    "   AND (SELECT h.BLOQUEADO FROM KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA h "
    "         WHERE h.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA "
    "         ORDER BY h.DATA_OPERACAO DESC, h.ID_HIST_BLOQUEIO_LOTE_ENTRADA DESC LIMIT 1) IS DISTINCT FROM 1 "
    "   AND CASE WHEN :id_campanha_fifo > 0 "
    "            THEN EXISTS (SELECT 1 FROM KORVA.CLAUSULA_IN c WHERE c.CHAVE = 97 AND c.NUMERO = l.ID_LOTE_ENTRADA) "
    "            ELSE NOT EXISTS (SELECT 1 FROM KORVA.CLAUSULA_IN c WHERE c.CHAVE = 97 AND c.NUMERO = l.ID_LOTE_ENTRADA) "
    "       END";

// Weights shown with three decimals and the plant's separators.
class FormatoPeso : public QIdentityProxyModel {
public:
    // m_colunas holds column names as the source model reports them under Qt::UserRole, not
    // display captions.
    FormatoPeso(db::ResultModel *origem, QStringList colunas, QObject *parent)
        : QIdentityProxyModel(parent), m_origem(origem), m_colunas(std::move(colunas))
    {
        setSourceModel(origem);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            // The column is identified by name, so the format follows the column wherever it sits.
            const QString coluna = m_origem->headerData(index.column(), Qt::Horizontal, Qt::UserRole).toString();
            if (m_colunas.contains(coluna)) {
                // The raw value is read in EditRole. A null weight stays empty instead of being
                // formatted as zero.
                const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
                return v.isNull() ? QVariant() : QVariant(FormataNumero(QStringLiteral(",0.000"), v.toDouble()));
            }
        }
        // Formatted weight columns are right-aligned; every other role and column passes through
        // unchanged.
        if (role == Qt::TextAlignmentRole
            && m_colunas.contains(m_origem->headerData(index.column(), Qt::Horizontal, Qt::UserRole).toString()))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QIdentityProxyModel::data(index, role);
    }

private:
    db::ResultModel *m_origem;
    QStringList m_colunas;
};

// Read-only grid: whole-row selection of at most one row, no row numbers, and the last column
// stretched to the width.
QTableView *grade(const QString &nome, QAbstractItemModel *modelo, QWidget *parent)
{
    auto *g = new QTableView(parent);
    g->setObjectName(nome);
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// Both stock queries are built here by embedding kEstoque as a subquery, so they filter the stock
// identically and differ only in grouping and date test.
TF_MensagemExpedicaoNovoDetalheEtiqueta::TF_MensagemExpedicaoNovoDetalheEtiqueta(QWidget *parent)
    : forms::TF_Single_Form5(parent),
      Q_ExisteCriterio(host::Database1(), QStringLiteral(
          "SELECT /*PRG #7843*/ ID_CRITERIO_EXPEDICAO, CRITERIO, DATA_INICIAL "
          "  FROM KORVA_VEN.CRITERIO_EXPEDICAO WHERE SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO")),
      qryEtiqueta(host::Database1(),
                  QStringLiteral("SELECT /*PRG #9161*/ e.DATA, COUNT(*) AS ETIQUETAS, SUM(e.PESO) AS PESO_TOTAL "
                                 "  FROM (") + QLatin1String(kEstoque) + QStringLiteral(") e "
                                 " WHERE e.DATA >= :data_criterio AND e.DATA < :data_producao_vencimento "
                                 " GROUP BY e.DATA ORDER BY e.DATA")),
      qryEtiquetaDetalhe(host::Database1(),
                         QStringLiteral("SELECT /*PRG #9161*/ e.NUMERO_CAIXA, e.PESO FROM (") + QLatin1String(kEstoque)
                             + QStringLiteral(") e WHERE e.DATA = :data ORDER BY e.NUMERO_CAIXA"))
{
    setObjectName(QStringLiteral("F_MensagemExpedicaoNovoDetalheEtiqueta"));
    setWindowTitle(QStringLiteral("Detalhes das Etiquetas"));
    resize(640, 420);

    // Both models are owned by the dialog, and each is wrapped by its own FormatoPeso.
    mdlEtiqueta = new db::ResultModel(this);
    mdlEtiquetaDetalhe = new db::ResultModel(this);
    grdEtiqueta = grade(QStringLiteral("grdEtiqueta"),
                        new FormatoPeso(mdlEtiqueta, {QStringLiteral("PESO_TOTAL")}, this), clientArea());
    grdEtiquetaDetalhe = grade(QStringLiteral("grdEtiquetaDetalhe"),
                               new FormatoPeso(mdlEtiquetaDetalhe, {QStringLiteral("PESO")}, this), clientArea());
    lblRodape = new QLabel(QStringLiteral("*Não estão sendo consideradas etiquetas com Data Validade vencida"),
                           clientArea());
    lblRodape->setObjectName(QStringLiteral("lblRodape"));

    auto *layout = new QVBoxLayout(clientArea());
    auto *grades = new QHBoxLayout;
    // The summary grid takes three fifths of the width and the detail grid two fifths.
    grades->addWidget(grdEtiqueta, 3);
    grades->addWidget(grdEtiquetaDetalhe, 2);
    layout->addLayout(grades, 1);
    layout->addWidget(lblRodape);

    // Connected after grade has set the model, because setModel creates the selection model this
    // connection uses.
    connect(grdEtiqueta->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            forms::guard([this](const QModelIndex &atual, const QModelIndex &) { qryEtiquetaAfterScroll(atual.row()); }));
}

TF_MensagemExpedicaoNovoDetalheEtiqueta::~TF_MensagemExpedicaoNovoDetalheEtiqueta() = default;

// FormShow runs only on the first show, so showing the dialog again does not reload the grids.
void TF_MensagemExpedicaoNovoDetalheEtiqueta::showEvent(QShowEvent *event)
{
    forms::TF_Single_Form5::showEvent(event);
    if (m_mostrada)
        return;
    m_mostrada = true;
    forms::guarded([this] { FormShow(); });
}

void TF_MensagemExpedicaoNovoDetalheEtiqueta::FormShow()
{
    ContextoMensagemDetalhe *detalhe = ContextoMensagemDetalhe::current();
    // Without a detail context, both grids stay empty.
    if (!detalhe)
        return;

    // A code that is not numeric binds NULL, and CODIGO_PRODUTO = NULL matches no row, so every
    // query below returns nothing.
    bool numerico = false;
    const double codigo = detalhe->codigoProdutoMsg().trimmed().toDouble(&numerico);
    m_codigoProduto = numerico ? QVariant(codigo) : QVariant();

    // The order item of the product, with its first-in-first-out campaign.
    double item = 0;
    m_campanha = 0;
    {
        db::Query q(host::Database1(), QStringLiteral(
            "SELECT /*PRG #9161*/ i.SEQUENCIAL_ITEM_PEDIDO, COALESCE(i.ID_CAMPANHA_FIFO, 0) AS ID_CAMPANHA_FIFO "
            "  FROM KORVA_VEN.ITEM_PEDIDO i "
            "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
            " WHERE i.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND p.CODIGO_PRODUTO = :CODIGO_PRODUTO "
            " ORDER BY i.SEQUENCIAL_ITEM_PEDIDO"));
        q.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), detalhe->sequencialPedido())
            .bind(QStringLiteral("CODIGO_PRODUTO"), m_codigoProduto)
            .open();
        if (!q.isEmpty()) {
            item = q.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
            m_campanha = q.number(QStringLiteral("ID_CAMPANHA_FIFO"));
        }
    }

    // Used when the item has no criterion or its DATA_INICIAL is null; this early date puts no
    // practical lower bound on the stock dates.
    QDate dataCriterio(1899, 1, 1);
    Q_ExisteCriterio.close();
    Q_ExisteCriterio.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item).open();
    if (!Q_ExisteCriterio.isEmpty() && !Q_ExisteCriterio.isNull(QStringLiteral("DATA_INICIAL")))
        dataCriterio = Q_ExisteCriterio.value(QStringLiteral("DATA_INICIAL")).toDateTime().date();

    m_empresa = detalhe->empresaRomaneio();
    // 'P' dates the boxes by their printed date, or production date, when first-in-first-out is
    // enabled; 'V' dates them by expiry.
    m_tipoData = detalhe->habilitaPeps() == 1 ? QStringLiteral("P") : QStringLiteral("V");
    m_incluirDevolucao = detalhe->incluirDevolucaoPeps();
    const QDateTime base = detalhe->dataBaseMsg();

    qryEtiqueta.close();
    qryEtiqueta.bind(QStringLiteral("codigo_produto"), m_codigoProduto)
        .bind(QStringLiteral("codigo_empresa"), m_empresa)
        .bind(QStringLiteral("tipo_data"), m_tipoData)
        .bind(QStringLiteral("incluir_devolucao_peps"), m_incluirDevolucao)
        .bind(QStringLiteral("data_producao_vencimento"), base.isValid() ? QVariant(base.date()) : QVariant())
        .bind(QStringLiteral("id_campanha_fifo"), m_campanha)
        .bind(QStringLiteral("data_criterio"), dataCriterio)
        .open();
    mdlEtiqueta->load(qryEtiqueta);
    mdlEtiqueta->setHeader(QStringLiteral("DATA"), QStringLiteral("Data"));
    mdlEtiqueta->setHeader(QStringLiteral("ETIQUETAS"), QStringLiteral("Qtde Etiqueta"));
    mdlEtiqueta->setHeader(QStringLiteral("PESO_TOTAL"), QStringLiteral("Peso Total"));

    // Setting row 0 as current fires currentRowChanged, which loads the detail. With no rows, the
    // explicit -1 clears it.
    if (mdlEtiqueta->rowCount() > 0)
        grdEtiqueta->setCurrentIndex(grdEtiqueta->model()->index(0, 0));
    else
        qryEtiquetaAfterScroll(-1);
}

// Closes the previous detail query before reloading. A row outside the summary clears the grid.
// The parameters are the members stored by FormShow, so the boxes listed add up to the count and
// total of the selected date.
void TF_MensagemExpedicaoNovoDetalheEtiqueta::qryEtiquetaAfterScroll(int linha)
{
    qryEtiquetaDetalhe.close();
    if (linha < 0 || linha >= mdlEtiqueta->rowCount()) {
        mdlEtiquetaDetalhe->clear();
        return;
    }
    qryEtiquetaDetalhe.bind(QStringLiteral("codigo_produto"), m_codigoProduto)
        .bind(QStringLiteral("codigo_empresa"), m_empresa)
        .bind(QStringLiteral("tipo_data"), m_tipoData)
        .bind(QStringLiteral("incluir_devolucao_peps"), m_incluirDevolucao)
        .bind(QStringLiteral("id_campanha_fifo"), m_campanha)
        .bind(QStringLiteral("data"), mdlEtiqueta->value(linha, QStringLiteral("DATA")))
        .open();
    mdlEtiquetaDetalhe->load(qryEtiquetaDetalhe);
    mdlEtiquetaDetalhe->setHeader(QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Etiqueta"));
    mdlEtiquetaDetalhe->setHeader(QStringLiteral("PESO"), QStringLiteral("Peso"));
}

} // namespace korva::loads
