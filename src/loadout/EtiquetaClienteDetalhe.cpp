/*
 * Builds the customer-label data and print context from what the detail screen holds now, and
 * connects the customer-label button and its menu action to the customer-label dialog.
 * btnEtiquetaClienteClick fills an order header and a base label (production date, product) and
 * gives the dialog two callbacks. One prints each label through ImprimirEtiquetaCliente with a
 * context rebuilt at that moment. The other runs carregaGrf, which fills IN-clause key 99 before
 * it opens the stored-graphics dialog, so the key is complete by the time that dialog reads it.
 */
#include "EtiquetaClienteDetalhe.h"

#include "EtiquetaDetalhe.h"
#include "RotinaLeitura.h"
#include "TF_ExpedicaoNovoDetalhe.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "db/Query.h"
#include "host/U_KORVA.h"
#include "labels/EtiquetaSql.h"
#include "labels/cliente/TF_ExpedicaoNovoImprimeEtiquetaCliente.h"
#include "labels/grf/TF_ImpressaoEtiquetaInternaGRF.h"
#include "pesagem/PainelPesagem.h"

#include <QAction>
#include <algorithm>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

namespace korva::loadout {

namespace {

// Gives the value as whole-number text, truncated by the qlonglong cast (a stored 1234.0 becomes
// "1234"). A null value gives an empty string, not "0".
QString codigo(const QVariant &v)
{
    return v.isNull() ? QString() : QString::number(qlonglong(db::nz(v)));
}

// The product of the composition grid's current row when the composition is shown, else the
// current item's.
QString produtoDaTela(TF_ExpedicaoNovoDetalhe &tela)
{
    EstadoDetalhe &e = tela.state();
    // The composition grid is used only when its group box is shown and it has rows. A hidden or
    // empty grid falls back to the current order item.
    if (!tela.GB_Composicao->isHidden() && e.Q_Composicao.rowCount() > 0) {
        // A negative current row (nothing selected) reads row 0.
        const int linha = std::max(0, e.linhaComposicao);
        return codigo(e.Q_Composicao.value(linha, QStringLiteral("CODIGO_PRODUTO")));
    }
    return codigo(e.item(QStringLiteral("CODIGO_PRODUTO")));
}

// B_CarregarGRF: the layouts in use (key 99 of the selection table: the material layouts of the
// items from the current one on, the customer's and the company's customer layouts), then the
// stored-graphics dialog, which pre-ticks the packages they need.
void carregaGrf(TF_ExpedicaoNovoDetalhe &tela)
{
    EstadoDetalhe &e = tela.state();
    // Cleared first so that layouts gathered by an earlier call are not left in the set.
    host::LimpaClausulaIn(99);
    db::Query layout(e.conexao(), QString::fromUtf8(labels::sql::Q_Layout));
    // Starts at the current item row, or row 0 when none is current, and covers every later item.
    // Rows before the current one add nothing.
    for (int r = std::max(0, e.linhaItem); r < e.Q_Itens.rowCount(); ++r) {
        // The single query is re-bound for each item, so it is closed before each open.
        layout.close();
        layout.bind(QStringLiteral("CODIGO_PRODUTO"), db::nz(e.Q_Itens.value(r, QStringLiteral("CODIGO_PRODUTO")))).open();
        // An item with no layout row, or with a null ID_LAYOUT_EXP, adds nothing to key 99.
        if (!layout.isEmpty() && !layout.value(QStringLiteral("ID_LAYOUT_EXP")).isNull())
            host::InsereClausulaIn(99, layout.value(QStringLiteral("ID_LAYOUT_EXP")));
    }
    // Then the order's own customer layout and the sales parameters' customer layout; a null value
    // in either is skipped.
    const QVariant doCliente = e.pedido(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    if (!doCliente.isNull())
        host::InsereClausulaIn(99, doCliente);
    const QVariant doParametro = EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    if (!doParametro.isNull())
        host::InsereClausulaIn(99, doParametro);
    // Built only after key 99 is complete, because key 99 is what tells the dialog which packages
    // to pre-tick.
    labels::grf::TF_ImpressaoEtiquetaInternaGRF dlg(&tela);
    forms::Operator::current().execModal(&dlg);
    if (dlg.isVisible())
        dlg.close();
}

} // namespace

// The label quantity is fixed at "1". Tare comes from NumEdit2 and pieces from NumEdit4, both read
// through the weighing panel's number reader. The production date is the date field at midnight.
labels::DadosEtiquetaCliente DadosEtiquetaClienteDaTela(TF_ExpedicaoNovoDetalhe &tela)
{
    EstadoDetalhe &e = tela.state();
    labels::DadosEtiquetaCliente d;
    d.codigoCliente = codigo(e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    d.nomeFantasia = e.pedido(QStringLiteral("CLIENTE")).toString();
    d.quantidadeEtiqueta = QStringLiteral("1");
    d.sequencialPedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    d.dataProducao = QDateTime(tela.AdrockDateTimeEdit1->date(), QTime(0, 0));
    d.codigoProduto = produtoDaTela(tela);
    d.tara = pesagem::PainelPesagem::numero(tela.NumEdit2);
    d.quantidadePecas = pesagem::PainelPesagem::numero(tela.NumEdit4);
    return d;
}

labels::ContextoEtiquetaCliente ContextoEtiquetaClienteDaTela(TF_ExpedicaoNovoDetalhe &tela)
{
    EstadoDetalhe &e = tela.state();
    labels::ContextoEtiquetaCliente c;
    c.empresa = e.empresa();
    c.layoutPedido = e.pedido(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    c.porta = PortaImpressoraSessao(tela);
    // The stabilised net weight is used only when the weighing source reports a current weight;
    // otherwise the weight is 0.
    c.peso = tela.fontePesagem().pesoAtual() ? tela.fontePesagem().peso_liquido_estabilizado() : 0;
    c.etiquetaClienteUnica = e.EtiquetaClienteUnica;
    const QDateEdit *campo = tela.AdrockDateTimeEdit1;
    // The date is passed only when the field is both visible and enabled; otherwise dataCampo
    // keeps its default.
    if (campo->isVisible() && campo->isEnabled())
        c.dataCampo = campo->date();
    return c;
}

void btnEtiquetaClienteClick(TF_ExpedicaoNovoDetalhe &tela)
{
    // Returns without action when the button is hidden, which also applies to the menu action, or
    // when no order row is current, since the order fields below would have no row to read.
    if (tela.btnEtiquetaCliente->isHidden() || tela.state().linhaPedido < 0)
        return;
    EstadoDetalhe &e = tela.state();
    labels::TF_ExpedicaoNovoImprimeEtiquetaCliente::Pedido pedido;
    pedido.codigoCliente = codigo(e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    pedido.nomeFantasia = e.pedido(QStringLiteral("CLIENTE")).toString();
    pedido.numeroPedido = db::nz(e.pedido(QStringLiteral("NUMERO_PEDIDO")));
    pedido.sequencialPedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    pedido.layoutPedido = e.pedido(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    // Only the production date and the product are seeded here; every other value of a label comes
    // from the dialog.
    labels::DadosEtiquetaCliente base;
    base.dataProducao = QDateTime(tela.AdrockDateTimeEdit1->date(), QTime(0, 0));
    base.codigoProduto = produtoDaTela(tela);
    labels::TF_ExpedicaoNovoImprimeEtiquetaCliente dlg(
        e.conexao(), e.empresa(), pedido, base,
        [&tela](const labels::DadosEtiquetaCliente &d) {
            // The context is rebuilt on every print, so weight, port and date field are read when
            // each label prints, not when the dialog opened.
            labels::ImprimirEtiquetaCliente(tela.state().conexao(), ContextoEtiquetaClienteDaTela(tela), d);
        },
        [&tela] { carregaGrf(tela); }, &tela);
    forms::Operator::current().execModal(&dlg);
    if (dlg.isVisible())
        dlg.close();
}

void InstalaEtiquetaCliente(TF_ExpedicaoNovoDetalhe &tela)
{
    auto *menu = new QAction(QStringLiteral("Etiqueta Cliente"), &tela);
    menu->setObjectName(QStringLiteral("EtiquetaCliente1"));
    tela.addAction(menu);
    // The button and the menu action both go through forms::guard to the same handler, so the
    // hidden-button and current-order checks apply to each of them.
    QObject::connect(tela.btnEtiquetaCliente, &QToolButton::clicked, &tela,
                     forms::guard([&tela] { btnEtiquetaClienteClick(tela); }));
    QObject::connect(menu, &QAction::triggered, &tela, forms::guard([&tela] { btnEtiquetaClienteClick(tela); }));
}

} // namespace korva::loadout
