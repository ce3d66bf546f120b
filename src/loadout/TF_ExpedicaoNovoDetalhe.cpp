/*
 * The detail screen of one shipping load: it builds the widgets, shows the load's orders, the
 * items of the chosen order and that item's components, and passes codes from the code field or
 * the scale panel to the reading and weighing routines. TelaDetalhe and TelaConfirmacaoDetalhe
 * adapt the screen's widgets and refresh methods to what those routines ask, while EstadoDetalhe
 * holds the queries and flags they all share. The constructor builds the widgets, runs FormCreate,
 * then creates the adapters and routines in dependency order. Each showing runs FormShow, which
 * resets state, reads settings and selects the first order. Selecting an order reloads its items,
 * selecting an item reloads its components and the product shown, and AjustaControlesPedido then
 * sets which reading controls work.
 */
#include "TF_ExpedicaoNovoDetalhe.h"
#include "CarcacaTela.h"

#include "ContextoMensagemTela.h"
#include "EtiquetaClienteDetalhe.h"
#include "EtiquetaDetalhe.h"
#include "gancheira/TF_ExpedicaoNovoDetalheLeituraEtiqueta.h"
#include "estorno/ModoEstorno.h"
#include "paralisacao/TF_ExpedicaoParalisacao.h"
#include "pesagem/ConfirmaPesagem.h"
#include "pesagem/PainelPesagem.h"
#include "pesagem/RotinaPainelPesagem.h"
#include "pesagem/FonteBalanca.h"
#include "pesagem/PainelBalanca.h"
#include "pallet/TF_ExpedicaoNovoDetalheQtdePalletGancho.h"

#include "db/Connection.h"
#include "devices/ComboBalanca.h"
#include "devices/PastaTrabalho.h"
#include "devices/ResolvedorPortas.h"
#include "forms/Grade.h"
#include "forms/Guard.h"
#include "forms/LeituraTeclado.h"
#include "forms/Operator.h"
#include "forms/PesquisasGlobais.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TLabel3D.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"
#include "labels/zpl/VisualizaEtiqueta.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSoundEffect>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korva::loadout {

using forms::guard;
using forms::Operator;

namespace {

// Writes v with the given number of decimals in the Brazilian form, comma for decimals and dot for
// thousands: numero(1234.5, 3) gives "1.234,500" and numero(7, 0) gives "7".
QString numero(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

// A number typed or shown in one of the screen's number fields: the plant's form ("0,800",
// "1.234,5"), a plain "0.800" as well.
double numeroCampo(const QLineEdit *campo)
{
    // Surrounding spaces are dropped before parsing, so " 2,5 " reads as 2.5.
    const QString texto = campo->text().trimmed();
    bool ok = false;
    const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(texto, &ok);
    if (ok)
        return v;
    // The C locale is the fallback when the Brazilian reading fails; a text neither form reads, an
    // empty field included, gives 0, which callers such as NumEdit3Exit treat as no value.
    return QLocale::c().toDouble(texto);
}

// Creates a label owned by pai through Qt parenting; an empty texto gives a value label that is
// filled later, as the totals and vehicle labels are.
QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// Fractional numbers of a grid in the plant's form, with three decimals ("0,800"); whole ones
// come already written by the model.
class DelegadoNumero : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only values whose type is double are rewritten: 0.8 shows as "0,800". Integers, strings and
    // nulls keep the default delegate's text.
    QString displayText(const QVariant &valor, const QLocale &local) const override
    {
        if (valor.typeId() == QMetaType::Double)
            return numero(valor.toDouble(), 3);
        return QStyledItemDelegate::displayText(valor, local);
    }
};

// Creates any widget type W under pai with the given object name; W needs a constructor taking the
// parent widget.
template <typename W>
W *controle(const QString &nome, QWidget *pai)
{
    auto *w = new W(pai);
    w->setObjectName(nome);
    return w;
}

} // namespace

// What the box read asks of this screen.
class TelaDetalhe : public TelaLeitura {
public:
    // Keeps a reference to the screen, so it must not outlive it; the destructor drops the
    // routines that use it before the screen's members go.
    explicit TelaDetalhe(TF_ExpedicaoNovoDetalhe &t) : t(t) {}

    bool modoBalanca() const override { return t.modoBalanca(); }
    // Pallet reading is simply the state of the screen's checkbox, so the routine and the operator
    // switch the same flag.
    bool leituraPallets() const override { return t.cbLeituraDePallets->isChecked(); }
    void defineLeituraPallets(bool ligada) override { t.cbLeituraDePallets->setChecked(ligada); }
    void limpaCodigo() override
    {
        // With the field's signals blocked, clearing it reaches none of the screen's handlers for
        // that field.
        const QSignalBlocker bloqueio(t.EditCodBarra);
        t.EditCodBarra->clear();
        // A hidden field, as with a serial reader or in scale mode, is not given the focus.
        if (t.EditCodBarra->isVisible())
            t.EditCodBarra->setFocus();
    }
    void limpaCarcaca() override { t.Edit_Carcaca->clear(); }
    void defineCarcaca(const QString &codigo) override { t.Edit_Carcaca->setText(codigo); }
    void desligaArquivoBalanca() override
    {
        // FormShow hides this button on every showing; while it is hidden this call changes
        // nothing.
        if (t.b_Liga->isHidden())
            return;
        t.b_Liga->setChecked(false);
        t.b_Liga->setEnabled(false);
    }
    // The count is padded with zeros to six digits, so 42 shows as "000042"; a larger count keeps
    // all its digits.
    void mostraContador(int contador) override { t.txtContador->setText(QStringLiteral("%1").arg(contador, 6, 10, QLatin1Char('0'))); }
    void etiquetaExpedida() override
    {
        // The green banner goes away when the single-shot three-second timer ends, or earlier when
        // a new code is typed.
        t.pnlEtiquetaExpedida->show();
        t.TimerEtiquetaLida->start();
    }
    void somOK() override { t.SomOK(); }
    void atualizaPedidos(double sequencialPedido) override
    {
        // SelecionaPedido increments m_selecoesPedido. If AtualizaPedidos selected an order, the
        // items were already reloaded through Q_PedidosAfterScroll, which reads m_itemPreferido,
        // so they are reopened here only when no selection ran. Example: with item 5012 current,
        // either path lands back on 5012 when it still exists.
        const int selecoes = t.m_selecoesPedido;
        const double item = db::nz(t.estado->item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
        // The items are reopened on the item that was current, by the order list when it
        // selected its row again, else here.
        t.m_itemPreferido = item;
        t.AtualizaPedidos(sequencialPedido);
        if (t.m_selecoesPedido == selecoes)
            t.AtualizaItens(item);
        // Reset afterwards so later order selections start again at the first item.
        t.m_itemPreferido = 0;
    }
    void atualizaAposLeitura(double sequencialPedido, double sequencialItemPedido) override
    {
        t.AtualizaAposLeitura(sequencialPedido, sequencialItemPedido);
    }
    void atualizaItens() override { t.AtualizaItens(); }
    void atualizaTotalizacao() override { t.AtualizaTotalizacao(); }
    void atualizaVeiculo() override
    {
        t.estado->AbreDadosVeiculo();
        t.MostraVeiculo();
    }
    bool selecionaItemProduto(double codigoProduto) override
    {
        // Scans the items in grid order and the first row with that product code wins; false when
        // no item carries it.
        const db::ResultModel &itens = t.estado->Q_Itens;
        for (int r = 0; r < itens.rowCount(); ++r)
            if (db::nz(itens.value(r, QStringLiteral("CODIGO_PRODUTO"))) == codigoProduto) {
                t.DBGridItens->setCurrentIndex(itens.index(r, 0));
                // setCurrentIndex reports a changed row through the grid's signal, which already
                // runs SelecionaItem; the explicit call covers a row that stayed current while the
                // state's row differs, and never runs twice.
                if (t.estado->linhaItem != r)
                    t.SelecionaItem(r);
                return true;
            }
        return false;
    }
    // The scale's fresh stabilised net (0 when the weight no longer serves).
    double pesoEstabilizado() const override
    {
        return t.fontePesagem().pesoAtual() ? t.fontePesagem().peso_liquido_estabilizado() : 0;
    }
    QDate dataProducaoCampo() const override
    {
        const QDateEdit *campo = t.AdrockDateTimeEdit1;
        // The production date counts only when its field is visible and enabled and the weighing
        // panel is enabled; otherwise the date is null.
        return campo->isVisible() && campo->isEnabled() && t.pnlPesagem->isEnabled() ? campo->date() : QDate();
    }
    double linhaProducao() const override
    {
        // No line chosen (index -1) gives 0; otherwise the line's id stored as item data when
        // FormShow filled the lookup.
        return t.DBLookupLinhaProducao->currentIndex() < 0 ? 0 : db::nz(t.DBLookupLinhaProducao->currentData());
    }
    bool imprimeEtiquetaCliente() const override
    {
        // A box that is checked but hidden, as in scale mode, still gives false.
        return t.cbImprimeEtiquetaCliente->isChecked() && !t.cbImprimeEtiquetaCliente->isHidden();
    }
    labels::DadosEtiquetaCliente dadosEtiquetaCliente() const override { return DadosEtiquetaClienteDaTela(t); }
    std::function<void()> etiquetaCliente(const labels::DadosEtiquetaCliente &dados) override
    {
        // The returned function holds the connection by reference and the label context and data
        // by value as they are now, so it must be called while that connection still exists.
        db::Connection &db = t.estado->conexao();
        return [&db, contexto = ContextoEtiquetaClienteDaTela(t), dados] {
            labels::ImprimirEtiquetaCliente(db, contexto, dados);
        };
    }
    double escolheSubstituto(double sequencialProdutoItem) override
    {
        forms::TF_PesquisaGlobal2 *pesquisa = forms::F_PesquisaGlobal2();
        // Without a search window there is no substitute and the answer is 0.
        if (!pesquisa)
            return 0;
        // Lists the products registered as substitutes of the item's product in its product group,
        // ordered by description; the chosen value is read as a number by db::nz.
        const QVariant escolhido = pesquisa->Open(
            QStringLiteral("SELECT /*PRG #7843*/ ps.CODIGO_PRODUTO AS \"Produto\", ps.DESCRICAO AS \"Descricao\" "
                           "  FROM KORVA_VEN.GRUPO_PRODUTO g JOIN KORVA_VEN.PRODUTO ps ON ps.SEQUENCIAL_PRODUTO = g.PRODUTO_SUBSTITUIDO "
                           " WHERE g.SEQUENCIAL_PRODUTO = :PRODUTO ORDER BY ps.DESCRICAO"),
            1, forms::pgWordSearch, 1, 1, {{QStringLiteral("PRODUTO"), sequencialProdutoItem}});
        return db::nz(escolhido);
    }

private:
    // The screen this adapter reads and changes.
    TF_ExpedicaoNovoDetalhe &t;
};

// What the weighing's confirmation asks of this screen.
class TelaConfirmacaoDetalhe : public pesagem::TelaConfirmacao {
public:
    // Holds a reference to the screen, like TelaDetalhe, and is released with it in the
    // destructor.
    explicit TelaConfirmacaoDetalhe(TF_ExpedicaoNovoDetalhe &t) : t(t) {}
    bool rastreabilidadeVisivel() const override { return !t.panel_rastreabilidade->isHidden(); }
    bool leituraEtiqueta() const override { return t.cbLeituraEtiqueta->isChecked(); }
    QString carcaca() const override { return t.Edit_Carcaca->text(); }
    void limpaCarcaca() override
    {
        // The carcass field is emptied and takes the focus when shown, so the next carcass can be
        // typed at once.
        t.Edit_Carcaca->clear();
        if (t.Edit_Carcaca->isVisible())
            t.Edit_Carcaca->setFocus();
    }
    // Refusing traceability switches the panel to manual entry by checking cbManual.
    void recusaRastreabilidade() override { t.cbManual->setChecked(true); }
    bool confirmaHabilitado() const override { return t.B_Confirma->isEnabled(); }
    void desabilitaConfirma() override { t.B_Confirma->setEnabled(false); }
    bool pesagemAutomatica() const override { return t.cbPesaAutomatico->isChecked(); }
    bool composicaoVisivel() const override { return !t.GB_Composicao->isHidden(); }
    void recarregaProduto() override
    {
        // With the composition group shown, the component is reloaded; otherwise the current
        // item's product; with no item selected nothing changes.
        if (!t.GB_Composicao->isHidden())
            t.CarregaProdutoComposicao();
        else if (t.estado->linhaItem >= 0)
            t.MostraProduto(t.estado->item(QStringLiteral("DESCRICAO_PRODUTO")).toString(),
                            db::nz(t.estado->item(QStringLiteral("CODIGO_PRODUTO"))));
    }
    void focaCodigo() override
    {
        // Focus goes to the code field when it can take codes, else to the carcass field when
        // shown, else stays where it is.
        if (t.EditCodBarra->isVisible() && t.EditCodBarra->isEnabled())
            t.EditCodBarra->setFocus();
        else if (t.Edit_Carcaca->isVisible())
            t.Edit_Carcaca->setFocus();
    }
    // manterItem is the item sequence to keep selected after the reload.
    void atualizaItens(double manterItem) override { t.AtualizaItens(manterItem); }
    void mostraRastreabilidade(bool visivel) override { t.panel_rastreabilidade->setVisible(visivel); }
    labels::DadosEtiquetaPesagem dadosEtiqueta(const QString &numeroCaixa) override
    {
        // The label data are built from the screen's fields with the box number given.
        return DadosEtiquetaDaTela(t, numeroCaixa);
    }
    labels::ResultadoEtiqueta geraEtiquetaPesagem(const labels::DadosEtiquetaPesagem &dados) override
    {
        return GerarEtiquetaPesagem(t, dados);
    }

private:
    TF_ExpedicaoNovoDetalhe &t;
};

// Estorno and objBalanca are initialised from estado and leituraBalanca; members initialise in
// declaration order, so those two must be declared before them in the class.
TF_ExpedicaoNovoDetalhe::TF_ExpedicaoNovoDetalhe(const loads::ContextoExpedicao &contexto, QWidget *parent)
    : forms::TF_Single_Form(parent),
      estado(std::make_unique<EstadoDetalhe>(host::Database1(), contexto)),
      Estorno(estado->Estorno),
      leituraBalanca(std::make_unique<LeituraBalanca>()),
      objBalanca(leituraBalanca->objBalanca)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalhe"));
    setWindowTitle(QStringLiteral("Detalhes da Expedição"));
    // Default size of the window before any layout or user change.
    resize(1024, 700);
    // Widgets come first: the installers and FormCreate after it use the buttons, labels and
    // panels montaTela creates.
    montaTela();
    InstalaEtiquetas(*this);
    InstalaEtiquetaCliente(*this);
    paralisacao::InstalaParalisacao(*this);
    FormCreate();
    m_contextoMensagem = std::make_unique<ContextoMensagemTela>(*this);
    // The adapter exists before RotinaLeitura, which takes it by reference.
    m_telaLeitura = std::make_unique<TelaDetalhe>(*this);
    leitura = std::make_unique<RotinaLeitura>(*estado, *m_telaLeitura);
    // The weighing routine needs painelPesagem, created inside montaTela.
    rotinaPesagem = std::make_unique<pesagem::RotinaPainelPesagem>(*estado, *m_telaLeitura, *painelPesagem);
    m_telaConfirmacao = std::make_unique<TelaConfirmacaoDetalhe>(*this);
    // Dereferences m_fontePesagem, so it has to point at a weight source before this line;
    // defineFontePesagem later swaps it.
    confirmacao = std::make_unique<pesagem::ConfirmaPesagem>(*estado, *leitura, *m_telaLeitura, *m_telaConfirmacao,
                                                             *rotinaPesagem, *painelPesagem, *m_fontePesagem);
    estorno::InstalaEstorno(*this);
    InstalaCarcaca(*this);
    gancheira::InstalaGancheira(*this);
}

void TF_ExpedicaoNovoDetalhe::defineFontePesagem(pesagem::FontePesagem *fonte)
{
    // A null source falls back to pesosManuais, the manual weights; the confirmation is told of
    // the change so both use the same source.
    m_fontePesagem = fonte ? fonte : &pesosManuais;
    confirmacao->defineFonte(*m_fontePesagem);
}

TF_ExpedicaoNovoDetalhe::~TF_ExpedicaoNovoDetalhe()
{
    // The routines hold references to the state and to the adapters, so they are dropped first, in
    // reverse order of creation, whatever the members' declaration order; the devices are closed
    // last.
    confirmacao.reset();
    rotinaPesagem.reset();
    leitura.reset();
    m_contextoMensagem.reset();
    FechaDispositivos();
}

void TF_ExpedicaoNovoDetalhe::montaTela()
{
    // Everything below is laid out in the base form's client area, under its toolbar.
    QWidget *area = clientArea();
    auto *layout = new QVBoxLayout(area);

    // Each tool button's text carries an ampersand, so the marked letter works with Alt.
    B_Confirma = addToolButton(QStringLiteral("B_Confirma"), QStringLiteral("&Confirma"), QStringLiteral("Confirma a pesagem"));
    B_Encerra = addToolButton(QStringLiteral("B_Encerra"), QStringLiteral("&Encerra"), QStringLiteral("Encerra o item"));
    B_Manual = addToolButton(QStringLiteral("B_Manual"), QStringLiteral("&Manual"), QStringLiteral("Expedição manual"));
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhe"), QStringLiteral("Etiquetas do item"));
    B_UltimaEtiqueta = addToolButton(QStringLiteral("B_UltimaEtiqueta"), QStringLiteral("&Última Etiqueta"),
                                     QStringLiteral("Reimprime a última etiqueta"));
    btnEtiquetaCliente = addToolButton(QStringLiteral("btnEtiquetaCliente"), QStringLiteral("E&tiqueta Cliente"),
                                       QStringLiteral("Imprime etiquetas do cliente"));
    B_Paralisacao = addToolButton(QStringLiteral("B_Paralisacao"), QStringLiteral("&Paralização"),
                                  QStringLiteral("Registra uma paralisação do embarque"));
    B_VerEtiqueta = addToolButton(QStringLiteral("B_VerEtiqueta"), QStringLiteral("Ver Etiqueta"),
                                  QStringLiteral("Mostra a última etiqueta enviada à impressora"));
    // Stays disabled until MostrarUltimaEtiqueta receives a non-empty job.
    B_VerEtiqueta->setEnabled(false);
    connect(B_VerEtiqueta, &QToolButton::clicked, this, guard([this] { B_VerEtiquetaClick(); }));
    btnPalletsGanchos = addToolButton(QStringLiteral("btnPalletsGanchos"), QStringLiteral("Pallet's / Ganchos"),
                                      QStringLiteral("Informa Qtde de Pallet's e Ganchos do Romaneio"));
    connect(btnPalletsGanchos, &QToolButton::clicked, this,
            guard([this] { pallet::btnPalletsGanchosClick(estado->conexao(), estado->romaneio(), this); }));
    createExitButton(QStringLiteral("Sair"));

    // The load number is shown without decimals: 1234.0 becomes "Romaneio: 1234".
    L_Romaneio = rotulo(QStringLiteral("L_Romaneio"),
                        QStringLiteral("Romaneio: %1").arg(QString::number(estado->romaneio(), 'f', 0)), area);
    // The function-key hints, raised in bold red, beside the load's number.
    auto *cabecalho = new QHBoxLayout;
    cabecalho->addWidget(L_Romaneio);
    cabecalho->addStretch(1);
    // Four function-key hints, each created the same way and kept in DicasTeclas.
    for (const auto &[nome, tecla] : {std::pair{"Label3D_F2", "<F2>"}, std::pair{"Label3D_F8", "<F8>"},
                                      std::pair{"Label3D_F9", "<F9>"}, std::pair{"Label3D_F11", "<F11>"}}) {
        auto *dica = new forms::TLabel3D(QString::fromLatin1(tecla), area);
        dica->setObjectName(QString::fromLatin1(nome));
        dica->setShowAccelChar(false);
        QFont negrito = dica->font();
        negrito.setBold(true);
        dica->setFont(negrito);
        dica->setFontColor(Qt::red);
        dica->setStyle(forms::TLabel3D::lsRaised);
        cabecalho->addWidget(dica);
        DicasTeclas.append(dica);
    }
    layout->addLayout(cabecalho);

    // Orders and items side by side, the components below the items.
    auto *grades = new QHBoxLayout;
    DBGridPedidos = controle<QTableView>(QStringLiteral("DBGridPedidos"), area);
    DBGridItens = controle<QTableView>(QStringLiteral("DBGridItens"), area);
    // Both grids select whole rows, one at a time, with no editing and no row numbers.
    for (QTableView *g : {DBGridPedidos, DBGridItens}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
    }
    // The grids show the state's query models directly, so reopening a query in the state
    // refreshes the grid.
    DBGridPedidos->setModel(&estado->Q_Pedidos);
    DBGridItens->setModel(&estado->Q_Itens);
    grades->addWidget(DBGridPedidos, 1);
    auto *direita = new QVBoxLayout;
    direita->addWidget(DBGridItens, 2);
    GB_Composicao = controle<QGroupBox>(QStringLiteral("GB_Composicao"), area);
    GB_Composicao->setTitle(QStringLiteral("Composição"));
    DBGridComposicao = controle<QTableView>(QStringLiteral("DBGridComposicao"), GB_Composicao);
    DBGridComposicao->setModel(&estado->Q_Composicao);
    // Each grid is given the listed columns with their captions.
    forms::mostraColunas(DBGridPedidos, &estado->Q_Pedidos,
                         {{QStringLiteral("NUMERO_PEDIDO"), QStringLiteral("Pedido")},
                          {QStringLiteral("CLIENTE"), QStringLiteral("Cliente")},
                          {QStringLiteral("ORDEM_CARREGAMENTO"), QStringLiteral("Ordem")},
                          {QStringLiteral("REPRESENTANTE"), QStringLiteral("Vendedor")},
                          {QStringLiteral("OBSERVACAO"), QStringLiteral("Observação")}});
    forms::mostraColunas(DBGridItens, &estado->Q_Itens,
                         {{QStringLiteral("CODIGO_DESCRICAO_PRODUTO"), QStringLiteral("Produto")},
                          {QStringLiteral("TIPO_UNIDADE"), QStringLiteral("Tipo")},
                          {QStringLiteral("QUANTIDADE_PEDIDO"), QStringLiteral("Pedido")},
                          {QStringLiteral("PESADO"), QStringLiteral("Expedido")},
                          {QStringLiteral("RESTANTE"), QStringLiteral("Restante")}});
    forms::mostraColunas(DBGridComposicao, &estado->Q_Composicao,
                         {{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("Código")},
                          {QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("Componente")},
                          {QStringLiteral("QUANTIDADE_PEDIDO"), QStringLiteral("Pedido")},
                          {QStringLiteral("QUANTIDADE_EXPEDIDO"), QStringLiteral("Expedido")},
                          {QStringLiteral("TOTAL_PESO"), QStringLiteral("Peso")},
                          {QStringLiteral("QUANTIDADE_RESTANTE"), QStringLiteral("Restante")}});
    // Fractional numbers appear with three decimals in the composition and orders grids; the items
    // grid keeps the default display.
    DBGridComposicao->setItemDelegate(new DelegadoNumero(DBGridComposicao));
    DBGridPedidos->setItemDelegate(new DelegadoNumero(DBGridPedidos));
    DBGridComposicao->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridComposicao->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(GB_Composicao))->addWidget(DBGridComposicao);
    // Hidden until Q_ItensAfterScroll selects an item whose COMPOSICAO is above zero.
    GB_Composicao->hide();
    // Stretch factors: the items take two parts of the right column and the components one; the
    // orders take one third of the width.
    direita->addWidget(GB_Composicao, 1);
    grades->addLayout(direita, 2);
    layout->addLayout(grades, 1);

    // Reading: mode, code field, pallet box and the weighing panel.
    GB_ModoEmbarque = controle<QGroupBox>(QStringLiteral("GB_ModoEmbarque"), area);
    GB_ModoEmbarque->setTitle(QStringLiteral("Modo Embarque"));
    rbEmbarqueLeitor = controle<QRadioButton>(QStringLiteral("rbEmbarqueLeitor"), GB_ModoEmbarque);
    rbEmbarqueLeitor->setText(QStringLiteral("Leitor"));
    rbEmbarqueBalanca = controle<QRadioButton>(QStringLiteral("rbEmbarqueBalanca"), GB_ModoEmbarque);
    rbEmbarqueBalanca->setText(QStringLiteral("Balança"));
    // Reader mode is the default until FormShow or the operator changes it.
    rbEmbarqueLeitor->setChecked(true);
    auto *modo = new QHBoxLayout(GB_ModoEmbarque);
    modo->addWidget(rbEmbarqueLeitor);
    modo->addWidget(rbEmbarqueBalanca);

    // Panel5 holds the code field and read counter; ConfiguraModoLeitor hides it in scale mode.
    Panel5 = controle<QWidget>(QStringLiteral("Panel5"), area);
    // The code field's row, and below it the banner and the counter, read from the truck.
    auto *painelCodigo = new QVBoxLayout(Panel5);
    painelCodigo->setContentsMargins(0, 0, 0, 0);
    auto *codigo = new QHBoxLayout;
    auto *lidas = new QHBoxLayout;
    painelCodigo->addLayout(codigo);
    painelCodigo->addLayout(lidas);
    lblCodBarra = rotulo(QStringLiteral("lblCodBarra"), QStringLiteral("Código de Barras"), Panel5);
    EditCodBarra = controle<QLineEdit>(QStringLiteral("EditCodBarra"), Panel5);
    cbLeituraDePallets = controle<QCheckBox>(QStringLiteral("cbLeituraDePallets"), Panel5);
    cbLeituraDePallets->setText(QStringLiteral("Leitura de Pallets"));
    cbImprimeEtiquetaCliente = controle<QCheckBox>(QStringLiteral("cbImprimeEtiquetaCliente"), Panel5);
    cbImprimeEtiquetaCliente->setText(QStringLiteral("Imprime Etq. Cliente"));
    {
        QFont f = EditCodBarra->font();
        // A larger font for the code field, 16 points.
        f.setPointSize(16);
        EditCodBarra->setFont(f);
    }
    codigo->addWidget(lblCodBarra);
    codigo->addWidget(EditCodBarra, 1);
    codigo->addWidget(cbLeituraDePallets);
    codigo->addWidget(cbImprimeEtiquetaCliente);
    pnlEtiquetaExpedida = rotulo(QStringLiteral("pnlEtiquetaExpedida"), QStringLiteral("Etiqueta Expedida"), Panel5);
    pnlEtiquetaExpedida->setStyleSheet(
        QStringLiteral("background: #1e8c3a; color: white; font-weight: bold; font-size: 30pt; padding: 2px 16px;"));
    pnlEtiquetaExpedida->setAlignment(Qt::AlignCenter);
    {
        // Hidden, the banner keeps its room: the row does not jump at each read.
        QSizePolicy politica = pnlEtiquetaExpedida->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        politica.setHorizontalPolicy(QSizePolicy::Expanding);
        pnlEtiquetaExpedida->setSizePolicy(politica);
    }
    pnlEtiquetaExpedida->hide();
    // Label of the read counter that TelaDetalhe::mostraContador updates after reads.
    lblContador = rotulo(QStringLiteral("lblContador"), QStringLiteral("Etiquetas Lidas "), Panel5);
    lblContador->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18pt;"));
    txtContador = rotulo(QStringLiteral("txtContador"), QStringLiteral("000000"), Panel5);
    txtContador->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 30pt; padding: 0px 8px;"));
    btnContador = controle<QToolButton>(QStringLiteral("btnContador"), Panel5);
    btnContador->setText(QStringLiteral("&Zerar Contador"));
    btnContador->setFocusPolicy(Qt::NoFocus);   // a click never takes the focus from the code field
    lidas->addWidget(pnlEtiquetaExpedida, 1);
    lidas->addWidget(lblContador);
    lidas->addWidget(txtContador);
    lidas->addWidget(btnContador);

    pnlPesagem = controle<QWidget>(QStringLiteral("pnlPesagem"), area);
    auto *pesagem = new QGridLayout(pnlPesagem);
    // PainelPesagem creates the weighing fields; the screen keeps pointers to them under its own
    // member names.
    painelPesagem = new pesagem::PainelPesagem(estado->conexao(), estado->empresa(), pnlPesagem);
    NumEdit1 = painelPesagem->NumEdit1;
    NumEdit3 = painelPesagem->NumEdit3;
    NumEdit4 = painelPesagem->NumEdit4;
    NumEdit2 = painelPesagem->NumEdit2;
    nedtFatorPesagem = painelPesagem->nedtFatorPesagem;
    chktarafixa = painelPesagem->chktarafixa;
    cbImprimeEtqAut = painelPesagem->cbImprimeEtqAut;
    Label18 = painelPesagem->Label18;
    Label23 = painelPesagem->Label23;
    AdrockDateTimeEdit1 = painelPesagem->AdrockDateTimeEdit1;
    lblLinhaProducao = painelPesagem->lblLinhaProducao;
    DBLookupLinhaProducao = painelPesagem->DBLookupLinhaProducao;
    lblBalanca = painelPesagem->lblBalanca;
    cmbBalanca = painelPesagem->cmbBalanca;
    cbLeituraEtiqueta = controle<QCheckBox>(QStringLiteral("cbLeituraEtiqueta"), pnlPesagem);
    cbLeituraEtiqueta->setText(QStringLiteral("Leitura de Etiqueta <F4>"));
    // PainelBalanca creates the scale controls; their pointers are copied the same way.
    painelBalanca = new PainelBalanca(pnlPesagem);
    cbPesaAutomatico = painelBalanca->cbPesaAutomatico;
    b_Liga = painelBalanca->b_Liga;
    B_Desativa = painelBalanca->B_Desativa;
    B_Porta_Balanca = painelBalanca->B_Porta_Balanca;
    LblPesoConfirmado = painelBalanca->LblPesoConfirmado;
    // The weighing panel spans row 0 over six columns, the label-read box sits in row 1, and the
    // scale panel takes column 6 across both rows.
    pesagem->addWidget(painelPesagem, 0, 0, 1, 6);
    pesagem->addWidget(cbLeituraEtiqueta, 1, 0);
    pesagem->addWidget(painelBalanca, 0, 6, 2, 1);

    // Traceability: a manual-entry box and the carcass code field.
    panel_rastreabilidade = controle<QWidget>(QStringLiteral("panel_rastreabilidade"), area);
    auto *rastreio = new QHBoxLayout(panel_rastreabilidade);
    cbManual = controle<QCheckBox>(QStringLiteral("cbManual"), panel_rastreabilidade);
    cbManual->setText(QStringLiteral("Manual <F10>"));
    Edit_Carcaca = controle<QLineEdit>(QStringLiteral("Edit_Carcaca"), panel_rastreabilidade);
    rastreio->addWidget(cbManual);
    rastreio->addWidget(Edit_Carcaca, 1);

    // Notice, billing release button and reversal banner; their visibility is set in FormShow and
    // Q_PedidosAfterScroll.
    pnlArquivoArmazem = controle<QWidget>(QStringLiteral("pnlArquivoArmazem"), area);
    (new QHBoxLayout(pnlArquivoArmazem))->addWidget(rotulo(QStringLiteral("lblArquivoArmazem"),
                                                           QStringLiteral("Arquivo de Armazenagem"), pnlArquivoArmazem));
    pnlLiberarFaturamento = controle<QWidget>(QStringLiteral("pnlLiberarFaturamento"), area);
    b_liberar_faturamento = controle<QToolButton>(QStringLiteral("b_liberar_faturamento"), pnlLiberarFaturamento);
    b_liberar_faturamento->setText(QStringLiteral("Liberar Faturamento"));
    (new QHBoxLayout(pnlLiberarFaturamento))->addWidget(b_liberar_faturamento);
    pnlEstorno = controle<QWidget>(QStringLiteral("pnlEstorno"), area);
    (new QHBoxLayout(pnlEstorno))->addWidget(rotulo(QStringLiteral("lblEstorno"), QStringLiteral("ESTORNO"), pnlEstorno));

    // Totals and the vehicle's capacity.
    auto *rodape = new QHBoxLayout;
    // Load totals; the value labels are filled by MostraTotalizacao.
    GB_Totalizacao = controle<QGroupBox>(QStringLiteral("GB_Totalizacao"), area);
    GB_Totalizacao->setTitle(QStringLiteral("Totalização"));
    auto *tot = new QGridLayout(GB_Totalizacao);
    lblPesoLiquido = rotulo(QStringLiteral("lblPesoLiquido"), QString(), GB_Totalizacao);
    lblCarregado = rotulo(QStringLiteral("lblCarregado"), QStringLiteral("Carregado"), GB_Totalizacao);
    lblPesoBruto = rotulo(QStringLiteral("lblPesoBruto"), QString(), GB_Totalizacao);
    lblQuantidade = rotulo(QStringLiteral("lblQuantidade"), QString(), GB_Totalizacao);
    lblEtiquetas = rotulo(QStringLiteral("lblEtiquetas"), QString(), GB_Totalizacao);
    tot->addWidget(rotulo(QStringLiteral("lblLiquido"), QStringLiteral("Líquido"), GB_Totalizacao), 0, 0);
    tot->addWidget(lblPesoLiquido, 0, 1);
    tot->addWidget(lblCarregado, 1, 0);
    tot->addWidget(lblPesoBruto, 1, 1);
    tot->addWidget(rotulo(QStringLiteral("lblQtde"), QStringLiteral("Quantidade"), GB_Totalizacao), 2, 0);
    tot->addWidget(lblQuantidade, 2, 1);
    tot->addWidget(rotulo(QStringLiteral("lblEtq"), QStringLiteral("Etiquetas"), GB_Totalizacao), 3, 0);
    tot->addWidget(lblEtiquetas, 3, 1);
    // Vehicle capacity; MostraVeiculo fills the labels and sets the plate as title.
    GB_Veiculo = controle<QGroupBox>(QStringLiteral("GB_Veiculo"), area);
    auto *veic = new QGridLayout(GB_Veiculo);
    lblCapacidade = rotulo(QStringLiteral("lblCapacidade"), QString(), GB_Veiculo);
    lblCarregadoCarga = rotulo(QStringLiteral("lblCarregadoCarga"), QString(), GB_Veiculo);
    lblRestanteCarga = rotulo(QStringLiteral("lblRestanteCarga"), QString(), GB_Veiculo);
    lblTara = rotulo(QStringLiteral("lblTara"), QString(), GB_Veiculo);
    veic->addWidget(rotulo(QStringLiteral("lblCap"), QStringLiteral("Capacidade"), GB_Veiculo), 0, 0);
    veic->addWidget(lblCapacidade, 0, 1);
    veic->addWidget(rotulo(QStringLiteral("lblCarg"), QStringLiteral("Carregado"), GB_Veiculo), 1, 0);
    veic->addWidget(lblCarregadoCarga, 1, 1);
    veic->addWidget(rotulo(QStringLiteral("lblRest"), QStringLiteral("Restante"), GB_Veiculo), 2, 0);
    veic->addWidget(lblRestanteCarga, 2, 1);
    veic->addWidget(rotulo(QStringLiteral("lblTaraKg"), QStringLiteral("Tara"), GB_Veiculo), 3, 0);
    veic->addWidget(lblTara, 3, 1);

    // Top to bottom: mode, code area, weighing, traceability, notices, then the totals row.
    layout->addWidget(GB_ModoEmbarque);
    layout->addWidget(Panel5);
    layout->addWidget(pnlPesagem);
    layout->addWidget(panel_rastreabilidade);
    layout->addWidget(pnlArquivoArmazem);
    layout->addWidget(pnlLiberarFaturamento);
    layout->addWidget(pnlEstorno);
    rodape->addWidget(GB_Totalizacao);
    rodape->addWidget(GB_Veiculo);
    rodape->addStretch();
    layout->addLayout(rodape);

    tmRfid = new QTimer(this);
    // Single-shot, three seconds: a read's banner stays that long unless a new code replaces it.
    TimerEtiquetaLida = new QTimer(this);
    TimerEtiquetaLida->setSingleShot(true);
    TimerEtiquetaLida->setInterval(3000);
    connect(TimerEtiquetaLida, &QTimer::timeout, pnlEtiquetaExpedida, &QWidget::hide);
    // Only a non-empty text hides the banner, so clearing the field after a read leaves it shown.
    connect(EditCodBarra, &QLineEdit::textChanged, this, [this](const QString &texto) {
        if (!texto.isEmpty())
            pnlEtiquetaExpedida->hide();
    });
    // editingFinished also fires when the field loses focus; EditCodBarraExit ignores empty text
    // and calls made during a read.
    connect(EditCodBarra, &QLineEdit::editingFinished, this, guard([this] { EditCodBarraExit(); }));
    // Zeroes both the state's box counter and the shown one.
    connect(btnContador, &QToolButton::clicked, this, [this] {
        estado->contador_caixas = 0;
        txtContador->setText(QStringLiteral("000000"));
    });

    // A new current order row runs SelecionaPedido, a new item row SelecionaItem; the composition
    // grid only records its row in the state.
    connect(DBGridPedidos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this](const QModelIndex &atual, const QModelIndex &) { SelecionaPedido(atual.row()); }));
    connect(DBGridItens->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this](const QModelIndex &atual, const QModelIndex &) { SelecionaItem(atual.row()); }));
    connect(DBGridComposicao->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this](const QModelIndex &atual, const QModelIndex &) { estado->linhaComposicao = atual.row(); }));
    // Leaving each weighing field runs its own handler, as the product field runs NumEdit3Exit.
    connect(painelPesagem, &pesagem::PainelPesagem::produtoSaiu, this, guard([this] { NumEdit3Exit(); }));
    connect(painelPesagem, &pesagem::PainelPesagem::loteSaiu, this, guard([this] { NumEdit1Exit(); }));
    connect(painelPesagem, &pesagem::PainelPesagem::pecasSaiu, this, guard([this] { NumEdit4Exit(); }));
    connect(painelPesagem, &pesagem::PainelPesagem::taraSaiu, this, guard([this] { NumEdit2Exit(); }));
    connect(painelPesagem, &pesagem::PainelPesagem::fatorSaiu, this, guard([this] { nedtFatorPesagemExit(); }));
    connect(rbEmbarqueBalanca, &QRadioButton::clicked, this, guard([this] { rbEmbarqueBalancaClick(); }));
    connect(B_Confirma, &QToolButton::clicked, this, guard([this] { B_ConfirmaClick(); }));
    connect(B_Encerra, &QToolButton::clicked, this, guard([this] { B_EncerraClick(); }));
    connect(b_liberar_faturamento, &QToolButton::clicked, this, guard([this] { b_liberar_faturamentoClick(); }));
}

// Creation, once per opening.
void TF_ExpedicaoNovoDetalhe::FormCreate()
{
    // The gross weight labels appear only when the load parameter IMPRIME_PESO_BRUTO_ROMANEIO is
    // 1.
    const bool pesoBruto = db::nz(estado->parametroLista(QStringLiteral("IMPRIME_PESO_BRUTO_ROMANEIO"))) == 1;
    lblCarregado->setVisible(pesoBruto);
    lblPesoBruto->setVisible(pesoBruto);

    // The scale port object is created with the screen as parent before LigaBalanca, which comes
    // right after.
    portasBalanca = new devices::PortasBalanca(this);
    portasBalanca->setObjectName(QStringLiteral("portasBalanca"));
    LigaBalanca();

    estado->fixarTara = host::ValorConfiguracao(QStringLiteral("fixar_tara_expedicao"));
    // Fixed tare only when the configuration value is 1; otherwise the box is hidden and unchecked
    // so no fixed tare carries over.
    const bool fixar = db::nz(estado->fixarTara) == 1;
    chktarafixa->setVisible(fixar);
    if (!fixar)
        chktarafixa->setChecked(false);

    // Sound players; their sources are set on each showing, and only for files that exist.
    PlayerOK = new QSoundEffect(this);
    PlayerOK->setObjectName(QStringLiteral("PlayerOK"));
    PlayerPedido = new QSoundEffect(this);
    PlayerPedido->setObjectName(QStringLiteral("PlayerPedido"));
}

void TF_ExpedicaoNovoDetalhe::showEvent(QShowEvent *event)
{
    // The base class shows first; FormShow then runs on each showing, not only the first.
    TF_Single_Form::showEvent(event);
    forms::guarded([this] { FormShow(); });
}

bool TF_ExpedicaoNovoDetalhe::modoBalanca() const
{
    // Scale mode is the scale radio button's state.
    return rbEmbarqueBalanca->isChecked();
}

double TF_ExpedicaoNovoDetalhe::produtoAtual() const
{
    return NumEdit3->text().trimmed().toDouble();
}

void TF_ExpedicaoNovoDetalhe::FormShow()
{
    EstadoDetalhe &e = *estado;
    const loads::ContextoExpedicao &ctx = e.contexto();
    // While set, AjustaControlesPedido returns at once and Q_ItensAfterScroll skips it, so
    // controls are adjusted once at the end and not on each intermediate selection.
    m_mostrando = true;

    // 1.
    e.LeuTag = e.terminal_utiliza_rfid = e.produto_utiliza_rfid = false;
    // Read and RFID flags from a previous showing are cleared, so no multi-label or pallet read
    // carries into this load.
    e.LendoMultiplasEtiquetas = e.vLendoPalletTendal = e.vExpedidoPesandoCapoteSemEtiqueta = false;
    e.vNaoImprimirEtiqueta = e.EtiquetaClienteUnica = e.vPermiteLiberarProdutoVencido = false;
    tmRfid->stop();
    // 2. The operator's rights, kept for this showing.
    e.LeDireitos();
    // 3. The vehicle's capacity.
    if (ctx.utilizaValidacaoCapacidadeCarga) {
        e.AbreDadosVeiculo();
        MostraVeiculo();
        GB_Veiculo->show();
        GB_Totalizacao->setFixedWidth(175);
    } else {
        GB_Veiculo->hide();
        GB_Totalizacao->setFixedWidth(350);
    }
    // 4.
    {
        // The connected database's name, kept in vBancoConectado, comes from PostgreSQL's
        // current_database().
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ current_database() AS NOME"));
        q.open();
        e.vBancoConectado = q.text(QStringLiteral("NOME"));
    }
    // 5.
    e.BufferString.clear();
    forms::FilaLeituras::atual().limpa();   // scans kept for another load are not read into this one
    // Manual and weighing flags, the previous product, the tare and the box counter start from
    // zero.
    e.ExpedicaoManual = e.ExpedicaoPesando = e.imprimiuEtiqueta = e.ArquivoImportacao = false;
    e.old_produto = 0;
    e.valorTara = 0;
    e.contador_caixas = 0;
    // 6.
    e.LeConfiguracao();
    // 7. Manual entry only for users with that right; a user without an employee row has none.
    B_Manual->setEnabled(e.permiteExpedicaoManual == 1);
    // 8.
    e.xquantidade = 1.0;
    e.contador = 0;
    e.gerou_quarteio = e.v_expediu_quarteio = false;
    // 9. The workstation's scales decide whether quartering at shipping may be used.
    e.nomeTerminal = host::NomeEstacao();
    // Scales registered for this company and workstation; an empty result means the station has
    // none.
    qryBalanca.Open(e.empresa(), e.nomeTerminal);
    e.possuiBalanca = !qryBalanca.IsEmpty();
    // The device record of the first scale (the default one first): the reader type decides
    // the code field's visibility from the reader set-up below on.
    e.parametroPeriferico = devices::CarregarParametrosPeriferico(
        e.empresa(), e.nomeTerminal, qryBalanca.IsEmpty() ? 0 : qryBalanca.linhas().first().idParametroBalancaItem);
    e.AbreParametros();
    // 10.
    e.ProcessoEtiqueta = db::nz(host::ValorConfiguracao(QStringLiteral("imprimir_etq_quarteio"))) != 0;
    // 11. A release lasts one showing of the screen.
    e.LimpaLiberacoes();
    // 12. The version of the load's links first: what the grids show is at least that.
    AtualizaTotalizacao();
    // The link version is recorded before the orders open; AtualizaAposLeitura compares against
    // it. Example: known 41, and 42 after a read means only that read changed the load.
    e.versaoConhecida = e.versaoLeitura();
    e.AbrePedidos();
    // AtualizaTotalizacao increments m_totalizacoes, so an unchanged count afterwards shows the
    // selection did not refresh the totals.
    const int totalizacoes = m_totalizacoes;
    // The first order is selected through the grid, whose signal runs SelecionaPedido; with no
    // orders SelecionaPedido(-1) runs directly, so the order-dependent controls are still set.
    if (e.Q_Pedidos.rowCount() > 0)
        DBGridPedidos->setCurrentIndex(e.Q_Pedidos.index(0, 0));
    else
        SelecionaPedido(-1);
    // Selecting the order refreshed its items and with them the load's totals; a blocked order
    // did not.
    if (m_totalizacoes == totalizacoes)
        AtualizaTotalizacao();
    // 13.
    ConfiguraModoLeitor();
    e.CodBarra.clear();
    // Applies whatever the product field holds, with old_produto just reset to 0.
    NumEdit3Exit();
    // 14.
    e.Q_Localiza.setSql(EstadoDetalhe::sqlLocaliza());
    // 15.
    e.AbreLinhas();
    // The lookup shows each line's description and keeps its id as item data; the default line is
    // selected when present, and a default absent from the list leaves no line selected.
    DBLookupLinhaProducao->clear();
    for (e.Q_LinhaProducao.first(); !e.Q_LinhaProducao.eof(); e.Q_LinhaProducao.next())
        DBLookupLinhaProducao->addItem(e.Q_LinhaProducao.text(QStringLiteral("DESCRICAO")),
                                       e.Q_LinhaProducao.value(QStringLiteral("ID_LINHA_PRODUCAO")));
    if (!e.Q_LinhaPadrao.isEmpty())
        DBLookupLinhaProducao->setCurrentIndex(
            DBLookupLinhaProducao->findData(e.Q_LinhaPadrao.value(QStringLiteral("ID_LINHA_PRODUCAO"))));
    // 16. The weighing panel.
    const QString tipoExpedicao = e.parametroLista(QStringLiteral("TIPO_EXPEDICAO")).toString();
    // Type "L" hides the mode choice and the weighing panel; any other type shows them, the panel
    // disabled at height 153. Stock control version 2 forces reader mode and hides both radio
    // buttons.
    if (tipoExpedicao != QLatin1String("L")) {
        GB_ModoEmbarque->show();
        pnlPesagem->show();
        pnlPesagem->setEnabled(false);
        pnlPesagem->setFixedHeight(153);
        if (ctx.versaoControleEstoque == 2) {
            rbEmbarqueLeitor->setChecked(true);
            rbEmbarqueLeitor->hide();
            rbEmbarqueBalanca->hide();
            GB_ModoEmbarque->setTitle(QString());
        } else {
            rbEmbarqueLeitor->show();
            rbEmbarqueBalanca->show();
        }
    } else {
        GB_ModoEmbarque->hide();
        pnlPesagem->hide();
        pnlPesagem->setFixedHeight(92);
    }
    // Run again because the mode radio buttons may have changed above.
    ConfiguraModoLeitor();
    b_Liga->hide();
    // 17.
    B_Encerra->setEnabled(e.V_ENCERRAR_ITEM_EXPEDICAO != 0 && e.pedido(QStringLiteral("SITUACAO")).toString() == QLatin1String("A")
                          && !m_pedidoBloqueado);
    // 18.
    if (ctx.especieEmbarque == 0 && rbEmbarqueLeitor->isEnabled() && ctx.versaoControleEstoque == 1) {
        rbEmbarqueLeitor->setEnabled(true);
        rbEmbarqueBalanca->setEnabled(true);
        rbEmbarqueLeitor->setChecked(true);
        panel_rastreabilidade->hide();
    }
    // -1 differs from every product code, so the next product exit treats the product already in
    // the field as new and loads its tare and weight window.
    e.old_produto = -1;
    // 19.
    const QVariant layoutParametro = EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    const QString imprimeCliente = EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("IMPRIME_ETQ_CLIENTE_EXPEDICAO")).toString();
    const bool clienteTemLayout = !e.pedido(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO")).isNull();
    if (!modoBalanca()) {
        B_UltimaEtiqueta->setEnabled(false);
        cbImprimeEtqAut->hide();
        cbImprimeEtqAut->setEnabled(false);
        cbImprimeEtqAut->setChecked(false);
        cbPesaAutomatico->hide();
        const bool etiquetaCliente = !layoutParametro.isNull() ? imprimeCliente != QLatin1String("N") : clienteTemLayout;
        btnEtiquetaCliente->setVisible(etiquetaCliente);
        cbImprimeEtiquetaCliente->setVisible(etiquetaCliente);
        cbImprimeEtiquetaCliente->setChecked(!layoutParametro.isNull() ? imprimeCliente == QLatin1String("U") : clienteTemLayout);
        cbImprimeEtiquetaCliente->setEnabled(imprimeCliente == QLatin1String("U"));
        lblLinhaProducao->hide();
        DBLookupLinhaProducao->hide();
    } else {
        // Scale mode: last-label reprint on, automatic printing shown but disabled, pallet and
        // customer label controls hidden and the production line shown.
        B_UltimaEtiqueta->setEnabled(true);
        cbImprimeEtqAut->show();
        cbImprimeEtqAut->setEnabled(false);
        cbPesaAutomatico->show();
        cbLeituraDePallets->hide();
        cbImprimeEtiquetaCliente->hide();
        btnEtiquetaCliente->hide();
        lblLinhaProducao->show();
        DBLookupLinhaProducao->show();
        if (e.Q_LinhaProducao.isEmpty())
            Operator::current().MostraMensagem(
                QStringLiteral("\r\nUsuário sem permissão nas Linhas de Produção do Tipo Tendal! "), 20, true);
    }
    // 20.
    cbPesaAutomatico->setChecked(ctx.parametros.isEmpty()
                                 || db::nz(e.parametroLista(QStringLiteral("IMPRESSAO_ETIQUETA_AUTOMATICO"))) == 1);
    // 21.
    pnlLiberarFaturamento->setVisible(!e.Estorno && e.v_forma_faturamento == QLatin1String("P"));
    painelBalanca->TmrPesoConfirmadoTimer();
    if (!modoBalanca())
        B_Confirma->setEnabled(false);
    // 22.
    e.gravarDataabateLoteEntrada = modoBalanca();
    // 23. The workstation's scales.
    devices::PreencherComboBalanca(cmbBalanca, qryBalanca);
    // The scale combo is filled with this station's scales, then set by the mode and their count.
    devices::AjustarComboBalanca(cmbBalanca, lblBalanca, modoBalanca(), qryBalanca.RecordCount());
    e.DefineConfirmaPesoTendal(produtoAtual());
    // The reversal banner starts hidden on each showing.
    pnlEstorno->hide();
    // 24.
    e.utiliza_quebra_frio =
        (db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("UTILIZA_QUEBRA_FRIO_EXPEDICAO"))) == 1
         || (ctx.versaoControleEstoque == 2 && e.v_confirma_peso_expedicao == 1))
            ? 1 : 0;
    // 25.
    e.nomeTerminal = host::NomeEstacao();
    // Sound files come from the workstation settings with the given defaults; their existence is
    // checked once per showing, and toca beeps when a file is missing.
    m_somOk = QFileInfo::exists(arquivoSom("OK", "c:\\work\\ok.wav"));
    m_somPedido = QFileInfo::exists(arquivoSom("Pedido", "c:\\work\\chimes.wav"));
    if (m_somOk)
        PlayerOK->setSource(QUrl::fromLocalFile(arquivoSom("OK", "c:\\work\\ok.wav")));
    if (m_somPedido)
        PlayerPedido->setSource(QUrl::fromLocalFile(arquivoSom("Pedido", "c:\\work\\chimes.wav")));
    // Cleared before AjustaControlesPedido, which returns at once while it is set.
    m_mostrando = false;
    AjustaControlesPedido();
    // 13. The code field takes the focus: the first scan after opening a load is read.
    RetomaFoco(true);
}

// Reader or scale mode: which code and reading controls are visible.
void TF_ExpedicaoNovoDetalhe::ConfiguraModoLeitor()
{
    const bool balanca = modoBalanca();
    // A reader of type "S" hides the code field and its label even in reader mode.
    const bool serial = estado->parametroPeriferico.TipoLeitor == QLatin1String("S");
    // The whole code area goes away in scale mode.
    Panel5->setVisible(!balanca);
    EditCodBarra->setVisible(!serial && !balanca);
    lblCodBarra->setVisible(!serial && !balanca);
    // Traceability exists only in scale mode, shown when the sales parameter UTILIZA_ETIQUETA_RAST
    // is 1; a reader of type "L" then starts in manual entry with the carcass field focused.
    if (!balanca) {
        panel_rastreabilidade->hide();
    } else {
        cbLeituraDePallets->hide();
        cbImprimeEtiquetaCliente->hide();
        panel_rastreabilidade->setVisible(
            db::nz(EstadoDetalhe::campo(estado->Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1);
        if (estado->parametroPeriferico.TipoLeitor == QLatin1String("L") && !panel_rastreabilidade->isHidden()) {
            cbManual->setChecked(true);
            Edit_Carcaca->setFocus();
        }
    }
}

void TF_ExpedicaoNovoDetalhe::MostraTotalizacao()
{
    // Weights get three decimals and counts none: 12345.6 shows "12.345,600" and 40 shows "40".
    const db::Query &t = estado->Q_Totalizacao_Romaneio;
    lblPesoLiquido->setText(numero(db::nz(EstadoDetalhe::campo(t, QStringLiteral("PESO_LIQUIDO_TOTAL_ROMANEIO"))), 3));
    lblPesoBruto->setText(numero(db::nz(EstadoDetalhe::campo(t, QStringLiteral("PESO_BRUTO_TOTAL_ROMANEIO"))), 3));
    lblQuantidade->setText(numero(db::nz(EstadoDetalhe::campo(t, QStringLiteral("QUANTIDADE_TOTAL_ROMANEIO"))), 0));
    lblEtiquetas->setText(numero(db::nz(EstadoDetalhe::campo(t, QStringLiteral("QUANTIDADE_ETIQUETA"))), 0));
}

void TF_ExpedicaoNovoDetalhe::MostraVeiculo()
{
    // The plate becomes the group's title; capacity, load, remainder and tare get one decimal.
    const db::Query &v = estado->Q_DadosVeiculo;
    GB_Veiculo->setTitle(QStringLiteral("Placa ") + EstadoDetalhe::campo(v, QStringLiteral("NUMERO_PLACA")).toString());
    lblCapacidade->setText(numero(db::nz(EstadoDetalhe::campo(v, QStringLiteral("CAPACIDADE_CARGA"))), 1));
    lblCarregadoCarga->setText(numero(db::nz(EstadoDetalhe::campo(v, QStringLiteral("CARREGADO_CARGA"))), 1));
    lblRestanteCarga->setText(numero(db::nz(EstadoDetalhe::campo(v, QStringLiteral("RESTANTE_CARGA"))), 1));
    lblTara->setText(numero(db::nz(EstadoDetalhe::campo(v, QStringLiteral("TARA_KG"))), 1));
}

void TF_ExpedicaoNovoDetalhe::AtualizaTotalizacao()
{
    // Counted so FormShow can tell whether selecting an order already refreshed the totals.
    ++m_totalizacoes;
    estado->AtualizaTotalizacao();
    MostraTotalizacao();
}

void TF_ExpedicaoNovoDetalhe::AtualizaItens(double manterItem)
{
    // While labels wait for a weighing, the items are not reopened at all.
    if (estado->LendoMultiplasEtiquetas || estado->vLendoPalletTendal)
        return;
    // The items' location depends on the mode and is passed to the query of the current order.
    const QVariant local = estado->localItens(modoBalanca());
    estado->AbreItens(db::nz(estado->pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))), local);
    // The item to keep is the argument, else m_itemPreferido, else none. Example: 5012 found in
    // row 3 gives row 3; not found, or none asked, gives row 0.
    const double manter = manterItem != 0 ? manterItem : m_itemPreferido;
    int linha = 0;
    for (int r = 0; manter != 0 && r < estado->Q_Itens.rowCount(); ++r)
        if (db::nz(estado->Q_Itens.value(r, QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == manter)
            linha = r;
    // With no items SelecionaItem(-1) clears the item-dependent controls, since the grid has no
    // row to report.
    if (estado->Q_Itens.rowCount() > 0)
        DBGridItens->setCurrentIndex(estado->Q_Itens.index(linha, 0));
    else
        SelecionaItem(-1);
    // Totals are refreshed on every reload of the items.
    AtualizaTotalizacao();
}

void TF_ExpedicaoNovoDetalhe::AtualizaAposLeitura(double sequencialPedido, double sequencialItemPedido)
{
    EstadoDetalhe &e = *estado;
    // The totals by key, with the version of the load's links: one more than the grids show
    // means the link of this read is the only change since. The read item's row comes in the
    // same round trip.
    ++m_totalizacoes;
    // One round trip refreshes the load's totals and the read item's row, before the version is
    // compared.
    const QVariant local = e.localItens(modoBalanca());
    e.AtualizaTotalizacaoEItem(sequencialItemPedido, local);
    MostraTotalizacao();
    const qint64 versao = e.versaoLeitura();
    // Needs a valid known version and exactly one more: known 41 and now 42 is only this read; 43
    // means another read too, and the grids are reloaded.
    const bool soEstaLeitura = e.versaoConhecida >= 0 && versao == e.versaoConhecida + 1;
    e.versaoConhecida = versao;
    const bool aguardaPesagem = e.LendoMultiplasEtiquetas || e.vLendoPalletTendal;
    // The short path needs no weighing waited for, no carcass code, the read's order selected and
    // its item row refreshed by AtualizaItem; the order's labelled count then rises by one locally
    // instead of reopening the orders.
    if (soEstaLeitura && !aguardaPesagem && Edit_Carcaca->text().isEmpty() && e.linhaPedido >= 0
        && db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))) == sequencialPedido
        && e.AtualizaItem(sequencialItemPedido, local)) {
        e.Q_Pedidos.setValue(e.linhaPedido, QStringLiteral("TEM_ITEM_LOTE"),
                             db::nz(e.pedido(QStringLiteral("TEM_ITEM_LOTE"))) + 1);
        // The detail button follows the refreshed item only when it is the current one.
        if (db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == sequencialItemPedido)
            b_detalhe->setEnabled(db::nz(e.item(QStringLiteral("TEM_ITEM_LOTE"))) > 0);
        return;
    }
    // Someone else read into the load, or the item closed: the grids again, on the same item
    // (the items wait while labels wait for a weighing).
    e.descartaItemAntecipado();
    const int selecoes = m_selecoesPedido;
    const double item = db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
    m_itemPreferido = item;
    AtualizaPedidos(sequencialPedido);
    if (m_selecoesPedido == selecoes)
        AtualizaItens(item);
    m_itemPreferido = 0;
}

void TF_ExpedicaoNovoDetalhe::AtualizaPedidos(double sequencialPedido)
{
    // While a carcass code is in the field, the orders are not reopened.
    if (!Edit_Carcaca->text().isEmpty())
        return;
    estado->AbrePedidos();
    const db::ResultModel &p = estado->Q_Pedidos;
    // Row of the given order; row 0 when it is not found.
    int linha = 0;
    for (int r = 0; r < p.rowCount(); ++r)
        if (db::nz(p.value(r, QStringLiteral("SEQUENCIAL_PEDIDO"))) == sequencialPedido) {
            linha = r;
            break;
        }
    if (p.rowCount() == 0) {
        SelecionaPedido(-1);
        return;
    }
    // A fully shipped order moves the selection on with a chime, unless it is the last row.
    // Example: five orders, row 2 shipped goes to row 3; row 4 shipped stays.
    if (db::nz(p.value(linha, QStringLiteral("EXPEDIDO"))) == 1 && linha + 1 < p.rowCount()) {
        ++linha;
        SomPedido();
    }
    DBGridPedidos->setCurrentIndex(p.index(linha, 0));
    // The grid's signal runs SelecionaPedido only when the row changes; the explicit call covers a
    // state row that differs from the grid's, without running twice.
    if (estado->linhaPedido != linha)
        SelecionaPedido(linha);
}

void TF_ExpedicaoNovoDetalhe::SelecionaPedido(int linha)
{
    // Counted so callers can tell whether an order selection ran while they refreshed.
    ++m_selecoesPedido;
    estado->linhaPedido = linha;
    Q_PedidosAfterScroll();
}

void TF_ExpedicaoNovoDetalhe::SelecionaItem(int linha)
{
    // -1 means no item; the item-dependent controls follow in Q_ItensAfterScroll.
    estado->linhaItem = linha;
    Q_ItensAfterScroll();
}

// Whether the customer of the current order is a company of the group (digits of the tax number).
bool TF_ExpedicaoNovoDetalhe::PedidoBloqueado()
{
    // Only orders whose GERA_CONSISTENCIA_ENTRADA is nonzero are checked.
    if (db::nz(estado->pedido(QStringLiteral("GERA_CONSISTENCIA_ENTRADA"))) == 0)
        return false;
    // Counts companies whose tax number, reduced to digits, matches the customer's; the result is
    // true, the order blocked, when none does.
    db::Query q(estado->conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ count(*) AS N FROM KORVA_FIS.EMPRESA WHERE KORVA.SO_NUMERO(CGC) = KORVA.SO_NUMERO(:CGC)"));
    q.bind(QStringLiteral("CGC"), estado->pedido(QStringLiteral("CGC")).toString()).open();
    return q.number(QStringLiteral("N")) == 0;
}

void TF_ExpedicaoNovoDetalhe::Q_PedidosAfterScroll()
{
    EstadoDetalhe &e = *estado;
    // 1.
    pnlArquivoArmazem->setVisible(db::nz(e.parametroLista(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"))) == 1
                                  && e.linhaPedido >= 0 && db::nz(e.pedido(QStringLiteral("REMESSA_ARMAZENAGEM"))) == 0);
    // 2.
    m_pedidoBloqueado = false;
    // In reversal the block check is skipped and the items load directly.
    if (e.Estorno) {
        AtualizaItens();
    } else if (e.linhaPedido >= 0 && PedidoBloqueado()) {
        m_pedidoBloqueado = true;
        Operator::current().message(
            Operator::Icon::Critical, QStringLiteral("Erro"),
            QStringLiteral("A categoria do pedido está marcada para gerar as consistências de entrada e não existe empresa "
                           "\r\ncadastrada para o cliente do pedido. \r\nO pedido ")
                + QString::number(db::nz(e.pedido(QStringLiteral("NUMERO_PEDIDO"))), 'f', 0)
                + QStringLiteral(" não será expedido."));
        // A blocked order shows no items or components and both modes are disabled; the early
        // return skips showing a product.
        e.Q_Itens.clear();
        e.Q_Composicao.clear();
        SelecionaItem(-1);
        rbEmbarqueLeitor->setEnabled(false);
        rbEmbarqueBalanca->setEnabled(false);
        AjustaControlesPedido();
        return;
    } else {
        AtualizaItens();
        rbEmbarqueLeitor->setEnabled(true);
        rbEmbarqueBalanca->setEnabled(true);
    }
    // 3.
    if (!GB_Composicao->isHidden() || e.vComposicaoCapote)
        CarregaProdutoComposicao();
    else if (e.linhaItem >= 0)
        MostraProduto(e.item(QStringLiteral("DESCRICAO_PRODUTO")).toString(), db::nz(e.item(QStringLiteral("CODIGO_PRODUTO"))));
    // 4. and 5.
    AjustaControlesPedido();
}

// The reading controls for the current order: an order that is not open, cannot be read or
// has no item to read takes no code.
void TF_ExpedicaoNovoDetalhe::AjustaControlesPedido()
{
    // Runs after FormShow ends; during it the flag makes every intermediate call a no-op.
    if (m_mostrando)
        return;
    EstadoDetalhe &e = *estado;
    const bool aberto = e.linhaPedido >= 0 && e.pedido(QStringLiteral("SITUACAO")).toString() == QLatin1String("A")
                        && !m_pedidoBloqueado;
    if (!aberto) {
        // For a blocked order the mode group stays enabled: Q_PedidosAfterScroll already disabled
        // its two radio buttons.
        if (!m_pedidoBloqueado)
            GB_ModoEmbarque->setEnabled(false);
        cbLeituraDePallets->setEnabled(false);
        B_Confirma->setEnabled(false);
        EditCodBarra->setEnabled(false);
        B_Encerra->setEnabled(false);
        B_Manual->setEnabled(false);
    } else {
        GB_ModoEmbarque->setEnabled(true);
        cbLeituraDePallets->setEnabled(true);
        // Confirma is enabled in reader mode only.
        B_Confirma->setEnabled(!modoBalanca());
        EditCodBarra->setEnabled(PermiteCodigoBarraManual());
        B_Encerra->setEnabled(e.V_ENCERRAR_ITEM_EXPEDICAO != 0);
        B_Manual->setEnabled(e.permiteExpedicaoManual == 1);
    }
    // Billing release needs at least one shipped item and the order not fully shipped.
    if (!e.Estorno && !pnlLiberarFaturamento->isHidden())
        b_liberar_faturamento->setEnabled(db::nz(e.pedido(QStringLiteral("ITENS_EXPEDIDO"))) > 0
                                          && db::nz(e.pedido(QStringLiteral("EXPEDIDO"))) == 0);
    // A code field disabled a moment ago has let the focus go.
    RetomaFoco(false);
}

bool TF_ExpedicaoNovoDetalhe::PodeLer() const
{
    // Reading needs an unblocked order and an item selected, with the order open ("A").
    return !m_pedidoBloqueado && estado->linhaPedido >= 0 && estado->linhaItem >= 0
           && estado->pedido(QStringLiteral("SITUACAO")).toString() == QLatin1String("A");
}

void TF_ExpedicaoNovoDetalhe::Q_ItensAfterScroll()
{
    EstadoDetalhe &e = *estado;
    // The composition grid's selection signals stay blocked for the whole method, so setting its
    // current index does not go through the handler; linhaComposicao is set here instead.
    const QSignalBlocker bloqueio(DBGridComposicao->selectionModel());
    // 1.
    CarregaProdutoItem();
    // 2.
    b_detalhe->setEnabled(db::nz(e.item(QStringLiteral("TEM_ITEM_LOTE"))) > 0);
    // The composition group appears when the item's COMPOSICAO is above zero; CAPOTE above zero
    // marks a capote item.
    GB_Composicao->setVisible(db::nz(e.item(QStringLiteral("COMPOSICAO"))) > 0);
    e.vComposicaoCapote = db::nz(e.item(QStringLiteral("CAPOTE"))) > 0;
    // 3.
    const bool composicao = !GB_Composicao->isHidden() || e.vComposicaoCapote;
    // While labels wait for a weighing the components are left as they are.
    if (!e.LendoMultiplasEtiquetas && !e.vLendoPalletTendal) {
        if (composicao && e.linhaItem >= 0) {
            e.AbreComposicao(db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))));
            // First component by default, -1 when there is none.
            e.linhaComposicao = e.Q_Composicao.rowCount() > 0 ? 0 : -1;
            // A pending component code selects that component, or the first row when it is already
            // shipped. Example: code in row 2 not shipped gives row 2; shipped gives row 0; not
            // found stays at row 0.
            if (!e.CodigoComposicao.isEmpty()) {
                if (modoBalanca() && DBGridComposicao->isVisible())
                    DBGridComposicao->setFocus();
                for (int r = 0; r < e.Q_Composicao.rowCount(); ++r)
                    if (e.Q_Composicao.value(r, QStringLiteral("CODIGO_PRODUTO")).toString() == e.CodigoComposicao) {
                        e.linhaComposicao = db::nz(e.Q_Composicao.value(r, QStringLiteral("EXPEDIDO"))) == 1 ? 0 : r;
                        break;
                    }
            }
            if (e.linhaComposicao >= 0)
                DBGridComposicao->setCurrentIndex(e.Q_Composicao.index(e.linhaComposicao, 0));
        } else {
            e.Q_Composicao.clear();
            e.linhaComposicao = -1;
        }
    }
    // 4.
    if (composicao && e.linhaComposicao >= 0 && !e.vComposicaoCapote)
        MostraProduto(e.componente(QStringLiteral("DESCRICAO_PRODUTO")).toString(),
                      db::nz(e.componente(QStringLiteral("CODIGO_PRODUTO"))));
    else if (e.linhaItem >= 0)
        MostraProduto(e.item(QStringLiteral("DESCRICAO_PRODUTO")).toString(), db::nz(e.item(QStringLiteral("CODIGO_PRODUTO"))));
    if (!m_mostrando)
        AjustaControlesPedido();
}

void TF_ExpedicaoNovoDetalhe::MostraProduto(const QString &descricao, double codigo)
{
    Label18->setText(descricao);
    NumEdit3->setText(QString::number(codigo, 'f', 0));
    NumEdit3Exit();
}

void TF_ExpedicaoNovoDetalhe::CarregaProdutoItem()
{
    EstadoDetalhe &e = *estado;
    // Only in scale mode or under stock control version 2.
    if (!(modoBalanca() || e.contexto().versaoControleEstoque == 2))
        return;
    // While the items grid has the focus and a product is already in the field, the field is left
    // alone.
    if (focusWidget() == DBGridItens && produtoAtual() != 0)
        return;
    const QString descricao = e.item(QStringLiteral("DESCRICAO_PRODUTO")).toString();
    // An item without description shows nothing.
    if (descricao.trimmed().isEmpty())
        return;
    MostraProduto(descricao, db::nz(e.item(QStringLiteral("CODIGO_PRODUTO"))));
}

void TF_ExpedicaoNovoDetalhe::CarregaProdutoComposicao()
{
    EstadoDetalhe &e = *estado;
    // A capote item shows only the item's description; the product code is left as it is.
    if (e.vComposicaoCapote) {
        Label18->setText(e.item(QStringLiteral("DESCRICAO_PRODUTO")).toString());
        return;
    }
    // A component is shown only when the grid is enabled, no component code is pending and a
    // component is selected.
    if ((modoBalanca() || e.contexto().versaoControleEstoque == 2) && DBGridComposicao->isEnabled()
        && e.CodigoComposicao.isEmpty() && e.linhaComposicao >= 0)
        MostraProduto(e.componente(QStringLiteral("DESCRICAO_PRODUTO")).toString(),
                      db::nz(e.componente(QStringLiteral("CODIGO_PRODUTO"))));
}

// Product selection.
void TF_ExpedicaoNovoDetalhe::NumEdit3Exit()
{
    EstadoDetalhe &e = *estado;
    const double codigo = produtoAtual();
    const bool balanca = modoBalanca();
    // 1. A new product's tare (step 3) is looked up with the product.
    db::Query *tara = codigo > 0 && codigo != e.old_produto && rotinaPesagem->TaraPodeSerCalculada()
        ? rotinaPesagem->PreparaTara(codigo) : nullptr;
    // False for code 0 and for codes not found.
    const bool achou = codigo > 0 && e.AbreDetalhesProduto(codigo, tara);
    const bool semEtiqueta = achou && db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    // A product without labels in the reader view hides the code field and turns pallet reading
    // off.
    if (semEtiqueta && !Panel5->isHidden()) {
        EditCodBarra->hide();
        lblCodBarra->hide();
        cbLeituraDePallets->setChecked(false);
        cbLeituraDePallets->hide();
    } else {
        // Otherwise the code field follows the reader type and mode, as in ConfiguraModoLeitor.
        const bool serial = e.parametroPeriferico.TipoLeitor == QLatin1String("S");
        EditCodBarra->setVisible(!serial && !balanca);
        lblCodBarra->setVisible(!serial && !balanca);
    }
    // 2.
    if (balanca && codigo > 0) {
        const bool tendal = achou && db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PERMITE_TENDAL"))) == 1;
        // With traceability shown, a product that is neither tendal nor without labels forces
        // label reading and locks the box; otherwise the box is freed and unchecked unless
        // MANTER_MARCADO_F4_EXPEDICAO is set.
        if (!panel_rastreabilidade->isHidden() && !tendal && !semEtiqueta) {
            cbLeituraEtiqueta->setChecked(true);
            cbLeituraEtiqueta->setEnabled(false);
        } else if (!panel_rastreabilidade->isHidden()) {
            cbLeituraEtiqueta->setEnabled(true);
            if (db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("MANTER_MARCADO_F4_EXPEDICAO"))) == 0)
                cbLeituraEtiqueta->setChecked(false);
        }
        // In scale mode an unknown product resets the field to "0" and returns before old_produto
        // changes.
        if (!achou) {
            Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), QStringLiteral("Produto Inexistente!"));
            NumEdit3->setText(QStringLiteral("0"));
            return;
        }
    }
    // 3.
    if (codigo != e.old_produto && achou) {
        if (balanca || e.contexto().versaoControleEstoque == 2)
            Label18->setText(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("DESCRICAO")).toString());
        e.xquantidade = numeroCampo(NumEdit4) > 0 ? numeroCampo(NumEdit4) : 1.0;
        e.DefineJanelaPeso(db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PESO_BRUTO"))));
        if (rotinaPesagem->TaraPodeSerCalculada())
            rotinaPesagem->AplicarTaraProduto();
        rotinaPesagem->ConfigurarImpressaoAutomatica(codigo);
    }
    // 4.
    e.DefineConfirmaPesoTendal(codigo);
    // Recorded even for 0 or a product not found in reader mode, so the same code does not count
    // as new next time.
    e.old_produto = codigo;
    // 5.
    if (codigo == 0 || !balanca) {
        if (e.contexto().versaoControleEstoque != 2 || codigo == 0)
            Label18->clear();
        if (numeroCampo(NumEdit4) == 0)
            NumEdit4->setText(QStringLiteral("1"));
    }
}

QString TF_ExpedicaoNovoDetalhe::arquivoSom(const char *chave, const char *padrao) const
{
    // The sound files are a setting of the workstation ("expedicao.ini", [Sons]), Windows names
    // mapped to this machine by the port resolver.
    return devices::ResolverPorta(devices::LerIniTrabalho(QStringLiteral("expedicao.ini"), QStringLiteral("Sons"),
                                                          QString::fromLatin1(chave), QString::fromLatin1(padrao)));
}

void TF_ExpedicaoNovoDetalhe::toca(QSoundEffect *player, bool existe)
{
    // A missing file, no player or a player in error gives the system beep instead.
    if (!existe || !player || player->status() == QSoundEffect::Error) {
        QApplication::beep();
        return;
    }
    player->play();
}

void TF_ExpedicaoNovoDetalhe::MostrarUltimaEtiqueta(const QByteArray &job, int dpi)
{
    // Graphics a job stores stay in the printer for the labels after it, so the preview keeps
    // them too; a job that only stores graphics is no label to show.
    if (job.contains("~DG") || job.contains("~dg")) {
        // Interpreting with the screen's graphics memory records the stored graphics, so later
        // previews of labels that use them can draw them.
        zpl::Opcoes o;
        o.dpi = dpi;
        o.memoria = &m_graficosImpressora;
        const zpl::Trabalho t = zpl::interpretar(job, o);
        // Returns before the last label is replaced when no label of the job has items.
        if (std::all_of(t.etiquetas.cbegin(), t.etiquetas.cend(), [](const zpl::Etiqueta &e) { return e.itens.isEmpty(); }))
            return;
    }
    m_ultimaEtiqueta = job;
    m_dpiEtiqueta = dpi;
    // An empty job leaves the button disabled; an open preview shows the new job at once.
    B_VerEtiqueta->setEnabled(!job.isEmpty());
    if (m_visualizaEtiqueta) {
        m_visualizaEtiqueta->defineDpi(dpi);
        m_visualizaEtiqueta->mostrar(job);
    }
}

// A window of its own beside the screen, not modal: the reads go on while it is open.
void TF_ExpedicaoNovoDetalhe::B_VerEtiquetaClick()
{
    // The dialog and its preview are created when there is no preview; the dialog is deleted on
    // close.
    if (!m_visualizaEtiqueta) {
        auto *janela = new QDialog(this);
        janela->setObjectName(QStringLiteral("TF_UltimaEtiqueta"));
        janela->setWindowTitle(QStringLiteral("Última Etiqueta"));
        janela->setAttribute(Qt::WA_DeleteOnClose);
        janela->setModal(false);
        m_visualizaEtiqueta = new zpl::VisualizaEtiqueta(janela);
        m_visualizaEtiqueta->setObjectName(QStringLiteral("VisualizaEtiqueta"));
        m_visualizaEtiqueta->defineMemoria(&m_graficosImpressora);
        (new QVBoxLayout(janela))->addWidget(m_visualizaEtiqueta);
        janela->resize(520, 640);
    }
    // Each click shows the last job with its resolution.
    m_visualizaEtiqueta->defineDpi(m_dpiEtiqueta);
    m_visualizaEtiqueta->mostrar(m_ultimaEtiqueta);
    // The preview's window is the dialog; show and raise bring it to the front.
    QWidget *janela = m_visualizaEtiqueta->window();
    janela->show();
    janela->raise();
}

void TF_ExpedicaoNovoDetalhe::SomOK()
{
    toca(PlayerOK, m_somOk);
}

void TF_ExpedicaoNovoDetalhe::SomPedido()
{
    toca(PlayerPedido, m_somPedido);
}

void TF_ExpedicaoNovoDetalhe::EditCodBarraExit()
{
    // A call arriving while a read runs, as when a window shown by the read takes the focus, is
    // dropped.
    if (m_lendo)
        return;
    const QString texto = EditCodBarra->text();
    if (texto.trimmed().isEmpty())
        return;
    le(texto);
    // Codes kept in the read queue are read after this one.
    LeFila();
}

void TF_ExpedicaoNovoDetalhe::le(const QString &texto)
{
    // The message bars speak of this code from the start: a code that is no box never shows the
    // box read before it.
    forms::DefineContextoMensagem(texto.trimmed(), QStringLiteral("0"), 0, 0, 0, 0);
    // Set across the read so EditCodBarraExit and LeFila start no other read meanwhile.
    m_lendo = true;
    try {
        leitura->EditCodBarraExit(texto);
    } catch (...) {
        // On error the flag is cleared and the focus restored before the exception goes on; queued
        // codes wait for a zero-delay timer, so the error is shown first.
        m_lendo = false;
        RetomaFoco(true);
        // Codes still waiting are read once the error has been shown.
        if (!forms::FilaLeituras::atual().vazia())
            QTimer::singleShot(0, this, guard([this] { LeFila(); }));
        throw;
    }
    m_lendo = false;
    RetomaFoco(true);
}

void TF_ExpedicaoNovoDetalhe::LeFila()
{
    forms::FilaLeituras &fila = forms::FilaLeituras::atual();
    // Not while a read runs or a window over this screen is open (the screen itself is modal over
    // the load list).
    const QWidget *modal = QApplication::activeModalWidget();
    // Returns while a read runs or another modal window is active.
    if (m_lendo || (modal && modal != this))
        return;
    if (modoBalanca() || EditCodBarra->isHidden() || !EditCodBarra->isEnabled()) {
        // No read from the code field here: what was kept is not read into another mode.
        fila.limpa();
        return;
    }
    // Reads the queue one code at a time; each code is put in the field with its signals blocked,
    // so the banner handler and editingFinished do not fire. An error ends the loop, and le
    // schedules the rest.
    while (const std::optional<QString> codigo = fila.proxima()) {
        {
            const QSignalBlocker bloqueio(EditCodBarra);
            EditCodBarra->setText(*codigo);
        }
        le(*codigo);
    }
}

void TF_ExpedicaoNovoDetalhe::RetomaFoco(bool sempre)
{
    // Nothing to do in scale mode or when the code field cannot take input.
    if (modoBalanca() || !EditCodBarra->isVisible() || !EditCodBarra->isEnabled())
        return;
    // With sempre false the focus moves only when no usable widget holds it, so a field the
    // operator is in keeps it.
    if (!sempre) {
        const QWidget *foco = focusWidget();
        if (foco && foco->isVisible() && foco->isEnabled())
            return;
    }
    EditCodBarra->setFocus(Qt::OtherFocusReason);
}

bool TF_ExpedicaoNovoDetalhe::FormKeyPress(QKeyEvent *event)
{
    // Enter in the code field reads the code and the field keeps the focus; an empty Enter (a
    // misread, a double press) does nothing at all.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Shift still counts as a plain Enter; only Ctrl, Alt and Meta are excluded.
    if (enter && QApplication::focusWidget() == EditCodBarra) {
        EditCodBarraExit();
        return true;
    }
    // Keys not handled as Enter go to TeclaBalanca and then to the base form.
    if (TeclaBalanca(event))
        return true;
    return TF_Single_Form::FormKeyPress(event);
}

bool TF_ExpedicaoNovoDetalhe::event(QEvent *event)
{
    // Back from a message window or a dialog: the focus to the code field, then the scans kept
    // while it was open.
    if (event->type() == QEvent::WindowActivate) {
        // The focus goes back only when it was lost; queued codes are read on the next event-loop
        // turn, once the activation has finished.
        forms::guarded([this] {
            RetomaFoco(false);
            if (!forms::FilaLeituras::atual().vazia())
                QTimer::singleShot(0, this, guard([this] { LeFila(); }));
        });
    }
    // The event always continues to the base form.
    return TF_Single_Form::event(event);
}

void TF_ExpedicaoNovoDetalhe::ComDataPacket1Packet(const QString &pacote)
{
    // The message context takes the packet before the read, as le does for typed codes.
    forms::DefineContextoMensagem(pacote.trimmed(), QStringLiteral("0"), 0, 0, 0, 0);
    leitura->ComDataPacket1Packet(pacote);
}

void TF_ExpedicaoNovoDetalhe::B_SairClick()
{
    // Weighing is marked inactive before the base form closes the screen.
    estado->pesagemAtiva = false;
    TF_Single_Form::B_SairClick();
}

// Called from both closeEvent and the destructor, so it can run twice; each step checks its
// pointer first.
void TF_ExpedicaoNovoDetalhe::FechaDispositivos()
{
    // Ports are closed with the scale object; errors while closing are of no interest here.
    try {
        if (ComPortTavrin)
            ComPortTavrin->stop();
        if (portasBalanca)
            portasBalanca->FecharBalanca();
    } catch (...) {
    }
}

void TF_ExpedicaoNovoDetalhe::closeEvent(QCloseEvent *event)
{
    // Devices close before the base form handles the close.
    forms::guarded([this] { FechaDispositivos(); });
    TF_Single_Form::closeEvent(event);
}

std::unique_ptr<QWidget> criaDetalhe(const loads::ContextoExpedicao &contexto)
{
    // The screen starts outside reversal mode; the caller owns it as a plain widget.
    auto tela = std::make_unique<TF_ExpedicaoNovoDetalhe>(contexto);
    tela->Estorno = false;
    return tela;
}

} // namespace korva::loadout
