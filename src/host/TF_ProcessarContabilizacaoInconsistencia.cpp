/*
 * Lists the rows of KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO in a grid and prints them. The
 * constructor builds the print button and the grid over Q_Inconsistencia, and it fills the company
 * and period labels from the server. abreLista loads the model, so quantidade and printing only
 * reflect data after it has run. relatorio turns the model's rows into a landscape report with a
 * page header, a detail band that wraps, and the standard footer. B_ImprimeClick sends that
 * report's output to a printer.
 */
#include "TF_ProcessarContabilizacaoInconsistencia.h"

#include "DataModule.h"
#include "U_KORVA.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "forms/report/Canvas.h"
#include "forms/report/Output.h"
#include "forms/report/Report.h"

#include <QHeaderView>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::host {

namespace {
// colunas and titulos are parallel lists: entry i of one belongs to entry i of the other, both for
// the grid headers and for the printed column heads.
const QStringList colunas = {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"), QStringLiteral("CHAVE"),
                             QStringLiteral("ESPECIE"), QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO")};
const QStringList titulos = {QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                             QStringLiteral("Espécie"), QStringLiteral("Documento"), QStringLiteral("Descrição")};
} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : forms::TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    resize(900, 420);
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprime a relação"));
    // The click runs through forms::guard rather than calling B_ImprimeClick directly.
    connect(B_Imprime, &QToolButton::clicked, this, forms::guard([this] { B_ImprimeClick(); }));

    auto *layout = new QVBoxLayout(clientArea());
    Grid = new QTableView(clientArea());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(&Q_Inconsistencia);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Grid);

    // Company label from the session's current company; a code of zero or less gives "<Todas>".
    sEmpresaContabil = RazaoSocialEmpresa(EmpresaAtual());
    const QString hoje = DataHoraServidor().toString(QStringLiteral("dd/MM/yyyy"));
    // The period is the server's current day on both sides, in the form "dd/MM/yyyy a dd/MM/yyyy".
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::abreLista()
{
    db::Query q(Database1(), QStringLiteral(
        "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, SUBSTR(DESCRICAO_ERRO, 1, 250) AS DESCRICAO, DESCRICAO_ERRO "
        "FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO ORDER BY DATA, ESPECIE"));
    q.open();
    Q_Inconsistencia.load(q);
    for (int i = 0; i < colunas.size(); ++i)
        Q_Inconsistencia.setHeader(colunas[i], titulos[i]);
    Grid->setColumnHidden(Q_Inconsistencia.columnIndex(QStringLiteral("DESCRICAO_ERRO")), true);
}

std::unique_ptr<forms::report::Report> TF_ProcessarContabilizacaoInconsistencia::relatorio() const
{
    using namespace forms::report;
    auto report = std::make_unique<Report>();
    // Column positions in millimetres across a landscape page.
    static const qreal x[] = {0, 18, 42, 80, 105, 135};
    static const qreal w[] = {18, 24, 38, 25, 30, 140};
    QFont normal(QStringLiteral("Arial"), 8), negrito(QStringLiteral("Arial"), 8, QFont::Bold),
        titulo(QStringLiteral("Arial"), 12, QFont::Bold);
    const QString empresa = sEmpresaContabil, periodo = sPeriodoContabil;

    report->pageSetup().landscape = true;
    // The header band is 24 mm tall: title from 0 to 7, company from 8 to 13, period from 13 to
    // 18, column heads from 19 to 24, and a rule at 24.
    report->setPageHeader(Band(24, [=](Canvas &c, const BandContext &) {
        c.text(QRectF(0, 0, c.width(), 7), QStringLiteral("Relação Inconsistências Contabilização"), titulo, Qt::AlignCenter);
        c.text(QRectF(0, 8, c.width(), 5), QStringLiteral("Empresa: ") + empresa, normal);
        c.text(QRectF(0, 13, c.width(), 5), QStringLiteral("Período: ") + periodo, normal);
        for (int i = 0; i < 6; ++i)
            c.text(QRectF(x[i], 19, w[i], 5), titulos[i], negrito);
        c.line(QPointF(0, 24), QPointF(c.width(), 24));
    }));
    Band detalhe;
    detalhe = Band(0, [=](Canvas &c, const BandContext &ctx) {
        // The first five values take one 5 mm line each; date-times print as dd/MM/yyyy and other
        // values as plain text.
        for (int i = 0; i < 5; ++i) {
            const QVariant v = ctx.value(i);
            c.text(QRectF(x[i], 0, w[i], 5), v.typeId() == QMetaType::QDateTime
                       ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy")) : v.toString(), normal);
        }
        // The description wraps inside its 140 mm column and uses the band's full height.
        c.text(QRectF(x[5], 0, w[5], c.height()), ctx.value(5).toString(), normal, Qt::AlignLeft | Qt::TextWordWrap);
    });
    detalhe.setHeight([=](const BandContext &ctx) {
        // The band grows to fit the wrapped description and is never shorter than one 5 mm line.
        return qMax<qreal>(5, Canvas::textHeight(w[5], ctx.value(5).toString(), normal));
    });
    report->setDetail(detalhe);
    report->setPageFooter(Report::standardFooter());

    // The printed list shows the whole description.
    QList<QVariantList> rows;
    // Each printed row holds the five columns named in colunas, in their order, followed by the
    // full DESCRICAO_ERRO; ctx.value(i) in the bands reads the row by this position.
    const int descricao = Q_Inconsistencia.columnIndex(QStringLiteral("DESCRICAO_ERRO"));
    for (int r = 0; r < Q_Inconsistencia.rowCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < 5; ++i)
            row << Q_Inconsistencia.value(r, colunas[i]);
        row << Q_Inconsistencia.data(Q_Inconsistencia.index(r, descricao), Qt::EditRole);
        rows << row;
    }
    report->setRows(rows);
    return report;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // Straight to the workstation's default printer, no dialog.
    QPrinter printer;
    const auto report = relatorio();
    // The report object lives until print returns.
    forms::report::print(report->produce(), printer);
}

} // namespace korva::host
