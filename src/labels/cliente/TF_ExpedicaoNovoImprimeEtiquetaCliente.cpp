/*
 * Builds and runs the dialog that prints customer labels for one order on demand. The constructor
 * lays out the order's read-only fields, a label count and a box-number field. The number field
 * shows only when the layout, chosen without the bone-in rule, has a statement that declares
 * NUMERO_CAIXA. B_OKClick starts from the base data, fills in the order and dialog values, and
 * looks up the typed box among those shipped in this order, but only when the number field is
 * visible. It then hands the result to the injected print callback. A thrown error keeps the
 * dialog open; success sets imprimiu and closes it.
 */
#include "TF_ExpedicaoNovoImprimeEtiquetaCliente.h"

#include "db/Query.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "labels/EtiquetaSql.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>

namespace korva::labels {

namespace {

// Shows a value as a framed label so it looks like a field the operator cannot edit; the parent
// widget owns it.
QLabel *somenteLeitura(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

} // namespace

TF_ExpedicaoNovoImprimeEtiquetaCliente::TF_ExpedicaoNovoImprimeEtiquetaCliente(
    db::Connection &db, int empresa, const Pedido &pedido, const DadosEtiquetaCliente &base, Imprime imprime,
    std::function<void()> carregarGrf, QWidget *parent)
    : forms::TFilter(parent), m_db(db), m_pedido(pedido), m_base(base), m_imprime(std::move(imprime)),
      m_carregarGrf(std::move(carregarGrf))
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoImprimeEtiquetaCliente"));
    setWindowTitle(QStringLiteral("Impressão Etiquetas Cliente"));
    B_CarregarGRF = addToolButton(QStringLiteral("B_CarregarGRF"), QStringLiteral("&Carregar GRF"),
                                  QStringLiteral("Carrega as imagens das etiquetas na impressora"));
    connect(B_CarregarGRF, &QToolButton::clicked, this, forms::guard([this] { B_CarregarGRFClick(); }));

    auto *form = new QFormLayout(clientArea());
    form->addRow(QStringLiteral("Código Cliente"), somenteLeitura(QStringLiteral("lblCodigoCliente"), pedido.codigoCliente, this));
    form->addRow(QStringLiteral("Nome Fantasia"), somenteLeitura(QStringLiteral("lblNomeFantasia"), pedido.nomeFantasia, this));
    // QLocale::c() with 'f' and 0 decimals prints the order number as a plain integer with no
    // group separators, e.g. 12345.0 gives "12345" whatever the session locale.
    form->addRow(QStringLiteral("Pedido"),
                 somenteLeitura(QStringLiteral("lblPedido"), QLocale::c().toString(pedido.numeroPedido, 'f', 0), this));
    snQuantidadeEtiqueta = new QSpinBox(this);
    snQuantidadeEtiqueta->setObjectName(QStringLiteral("snQuantidadeEtiqueta"));
    // The spin box value becomes the quantidadeEtiqueta text in B_OKClick, so labels per request
    // run from 1 to 999.
    snQuantidadeEtiqueta->setRange(1, 999);
    snQuantidadeEtiqueta->setValue(1);
    form->addRow(QStringLiteral("Qtde Etiqueta"), snQuantidadeEtiqueta);
    edtNumeroEtiqueta = new QLineEdit(this);
    edtNumeroEtiqueta->setObjectName(QStringLiteral("edtNumeroEtiqueta"));
    lblNumeroEtiqueta = new QLabel(QStringLiteral("Número Etiqueta"), this);
    form->addRow(lblNumeroEtiqueta, edtNumeroEtiqueta);

    // The number field follows the order's (or the sales parameter's) layout, never the bone-in one.
    const QVariant layout = EscolheLayoutCliente(db, empresa, pedido.layoutPedido, base.codigoProduto, false);
    // The field stays hidden when no layout is chosen or its id has no row in Q_Arquivos;
    // B_OKClick then prints without a box.
    bool pedeNumero = false;
    if (!layout.isNull()) {
        db::Query q(db, QString::fromUtf8(sql::Q_Arquivos));
        q.bind(QStringLiteral("ID_LAYOUT"), layout).open();
        pedeNumero = !q.isEmpty() && SqlDeclara(q.text(QStringLiteral("SQL")), QStringLiteral("NUMERO_CAIXA"));
    }
    lblNumeroEtiqueta->setVisible(pedeNumero);
    edtNumeroEtiqueta->setVisible(pedeNumero);
    snQuantidadeEtiqueta->setFocus();
}

void TF_ExpedicaoNovoImprimeEtiquetaCliente::B_OKClick()
{
    forms::Operator &op = forms::Operator::current();
    // Copying m_base keeps the screen's production date and product code; the fields assigned
    // below overwrite whatever the base held.
    DadosEtiquetaCliente d = m_base;
    d.codigoCliente = m_pedido.codigoCliente;
    d.nomeFantasia = m_pedido.nomeFantasia;
    d.quantidadeEtiqueta = QString::number(snQuantidadeEtiqueta->value());
    d.sequencialPedido = m_pedido.sequencialPedido;
    d.quantidadePecas = 0;
    // Without a number field no box is looked up: no box, no tare, no box id.
    d.numeroCaixa.clear();
    d.tara = 0;
    d.idLoteEntrada = 0;
    // isHidden reflects only the setVisible call in the constructor, so it still holds while the
    // dialog itself is not shown, which isVisible would not.
    if (!edtNumeroEtiqueta->isHidden()) {
        const QString numero = edtNumeroEtiqueta->text().trimmed();
        if (numero.isEmpty()) {
            op.message(forms::Operator::Icon::Information, QString(), QStringLiteral("Informe o NÚMERO DA ETIQUETA"));
            edtNumeroEtiqueta->setFocus();
            return;
        }
        // When a box number was linked to this order more than once, ORDER BY ... DESC LIMIT 1
        // picks the link with the highest ID_ITEM_PEDIDO_LOTE.
        db::Query q(m_db, QStringLiteral(
            "SELECT /*PRG #7843*/ p.SEQUENCIAL_PEDIDO, le.ID_LOTE_ENTRADA, ipl.TARA "
            "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE ipl "
            "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = ipl.ID_LOTE_ENTRADA "
            "  JOIN KORVA_VEN.ITEM_PEDIDO ip ON ip.SEQUENCIAL_ITEM_PEDIDO = ipl.SEQUENCIAL_ITEM_PEDIDO "
            "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = ip.SEQUENCIAL_PEDIDO "
            " WHERE p.NUMERO_PEDIDO = :NUMERO_PEDIDO AND le.NUMERO_CAIXA = :NUMERO_CAIXA "
            " ORDER BY ipl.ID_ITEM_PEDIDO_LOTE DESC LIMIT 1"));
        q.bind(QStringLiteral("NUMERO_PEDIDO"), m_pedido.numeroPedido).bind(QStringLiteral("NUMERO_CAIXA"), numero).open();
        // A box not shipped in this order clears the field so the operator types it again; the
        // dialog stays open and nothing prints.
        if (q.isEmpty()) {
            edtNumeroEtiqueta->clear();
            op.message(forms::Operator::Icon::Warning, QString(),
                       QStringLiteral("Etiqueta não localizada! Não Foi expedida neste pedido. Verifique!"));
            edtNumeroEtiqueta->setFocus();
            return;
        }
        // The trimmed number is what the label receives, together with that link's tare and
        // entry-lot id.
        d.numeroCaixa = numero;
        d.tara = q.number(QStringLiteral("TARA"));
        d.idLoteEntrada = qint64(q.number(QStringLiteral("ID_LOTE_ENTRADA")));
    }
    // Any exception from the callback is shown in the screens' error wording; returning here
    // leaves imprimiu false and the dialog open for another try.
    try {
        m_imprime(d);
    } catch (const std::exception &e) {
        op.message(forms::Operator::Icon::Critical, QString(), TextoErroEtiquetaCliente(TextoDoErro(e)));
        return;
    }
    // Callers read imprimiu after the dialog closes to learn whether labels went out.
    imprimiu = true;
    close();
}

void TF_ExpedicaoNovoImprimeEtiquetaCliente::B_CarregarGRFClick()
{
    // The loader may be an empty function; the button then does nothing.
    if (m_carregarGrf)
        m_carregarGrf();
}

} // namespace korva::labels
