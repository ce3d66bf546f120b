/*
 * Builds the "Etiquetas Lidas" dialog and hooks the rack and several-label routine onto the detail
 * screen. A Gancheiras object, a child of the screen found again by its object name, owns the
 * screen adapter, the RotinaGancheira and the dialog, and InstalaGancheira creates it at most
 * once. Each code read in the dialog goes through the routine's adicionaEtiqueta, is mirrored in
 * the list widget and the read/remaining counters, and the dialog accepts by itself when the count
 * reaches the pieces expected. The dialog closes only through fecha, which raises m_fechando so
 * that closeEvent and reject let the close pass.
 */
#include "TF_ExpedicaoNovoDetalheLeituraEtiqueta.h"

#include "RotinaGancheira.h"

#include "loadout/EstadoDetalhe.h"
#include "loadout/EtiquetaDetalhe.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/PainelPesagem.h"
#include "forms/Guard.h"
#include "forms/Operator.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korva::loadout::gancheira {

using forms::Operator;

namespace {

// Zero-padded to three digits for the counters, e.g. 7 gives "007".
QString tres(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The detail screen seen by the rack and several-label routines.
class TelaGancheiraDetalhe : public TelaGancheira {
public:
    explicit TelaGancheiraDetalhe(TF_ExpedicaoNovoDetalhe &t) : t(t) {}
    QString portaImpressora() override { return PortaImpressoraSessao(t); }
    // (checked as reader mode left it: scale mode hides the box)
    bool imprimeEtiquetaCliente() const override { return t.cbImprimeEtiquetaCliente->isChecked(); }
    // With no cbImprimeEtqAut on the screen, printing counts as switched on.
    bool imprimeEtiquetaAutomatica() const override
    {
        const auto *cb = t.findChild<QCheckBox *>(QStringLiteral("cbImprimeEtqAut"));
        return !cb || cb->isChecked();
    }
    // The screen's label data is taken with an empty code, then given the weighing's net weight
    // and marked as a multiple read.
    void geraEtiquetaPesagem(double pesoLiquido) override
    {
        labels::DadosEtiquetaPesagem d = DadosEtiquetaDaTela(t, QString());
        d.pesoLiquido = pesoLiquido;
        d.leituraMultipla = true;
        GerarEtiquetaPesagem(t, d);
    }
    void defineCarcaca(const QString &codigo) override { t.Edit_Carcaca->setText(codigo); }
    bool rastreabilidadeVisivel() const override { return !t.panel_rastreabilidade->isHidden(); }
    // Nothing is reloaded when the screen has no read view; otherwise its orders are refreshed
    // from the state's order sequential.
    void recarregaPedidoItem() override
    {
        if (t.m_telaLeitura)
            t.m_telaLeitura->atualizaPedidos(db::nz(t.state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))));
    }
    void mostraEtiquetasLidas() override;

private:
    TF_ExpedicaoNovoDetalhe &t;
};

// Lives as a child of the screen: the routine, its view of the screen and the dialog.
class Gancheiras : public QObject {
public:
    explicit Gancheiras(TF_ExpedicaoNovoDetalhe &t)
        : QObject(&t), tela(t), rotina(t.state(), t.rotina(), *t.m_telaLeitura, tela),
          dialogo(new TF_ExpedicaoNovoDetalheLeituraEtiqueta(rotina, &t))
    {
        // gancheiras() finds this object by this name.
        setObjectName(QStringLiteral("Gancheiras"));
    }
    TelaGancheiraDetalhe tela;
    RotinaGancheira rotina;
    TF_ExpedicaoNovoDetalheLeituraEtiqueta *dialogo;
};

Gancheiras *gancheiras(TF_ExpedicaoNovoDetalhe &t)
{
    // Looks only at direct children; null before InstalaGancheira has run.
    return t.findChild<Gancheiras *>(QStringLiteral("Gancheiras"), Qt::FindDirectChildrenOnly);
}

// Without an installed Gancheiras nothing is shown.
void TelaGancheiraDetalhe::mostraEtiquetasLidas()
{
    Gancheiras *g = gancheiras(t);
    if (!g)
        return;
    const double produto = g->rotina.CodigoProduto;
    // The product's flag decides whether the per-piece customer label starts checked: it is
    // checked only when a row is found and the value is 1, and a null value is read as 0.
    db::Query q(t.state().conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ coalesce(MULTIPLAS_ETQ_EXPEDICAO_IMP, 0) AS IMP FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO"));
    q.bind(QStringLiteral("CODIGO"), produto).open();
    // Set before abre, which loads the spin box from qtd_registros.
    g->dialogo->qtd_registros = g->rotina.m_pecas;
    g->dialogo->abre(t.cbManual->isChecked(), t.state().parametroPeriferico.TipoLeitor,
                     !q.isEmpty() && q.number(QStringLiteral("IMP")) == 1);
    // the first label read is in the list at once
    g->dialogo->edtCodBarManual->setText(g->rotina.m_primeira);
    // Runs the field's exit directly, so the first code is validated and listed as if it had been
    // typed and confirmed.
    g->dialogo->edtCodBarManualExit();
}

} // namespace

// A tool window that stays on top and is not modal, so the screen stays usable while labels are
// read.
TF_ExpedicaoNovoDetalheLeituraEtiqueta::TF_ExpedicaoNovoDetalheLeituraEtiqueta(RotinaGancheira &rotina, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), rotina(rotina)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalheLeituraEtiqueta"));
    setWindowTitle(QStringLiteral("Etiquetas Lidas"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QGridLayout;
    cbCodBarManual = new QCheckBox(QStringLiteral("F12 - Manual "), this);
    cbCodBarManual->setObjectName(QStringLiteral("cbCodBarManual"));
    edtCodBarManual = new QLineEdit(this);
    edtCodBarManual->setObjectName(QStringLiteral("edtCodBarManual"));
    edtCodBarManual->setMaxLength(40);
    edtQuantidadePecas = new QSpinBox(this);
    edtQuantidadePecas->setObjectName(QStringLiteral("edtQuantidadePecas"));
    // The range keeps counts within the three digits that tres shows.
    edtQuantidadePecas->setRange(0, 999);
    lblLidas = new QLabel(tres(0), this);
    lblLidas->setObjectName(QStringLiteral("lblLidas"));
    lblRestantes = new QLabel(tres(0), this);
    lblRestantes->setObjectName(QStringLiteral("lblRestantes"));
    topo->addWidget(cbCodBarManual, 0, 0);
    topo->addWidget(edtCodBarManual, 0, 1, 1, 3);
    topo->addWidget(new QLabel(QStringLiteral("Peças <F8>"), this), 1, 0);
    topo->addWidget(edtQuantidadePecas, 1, 1);
    topo->addWidget(new QLabel(QStringLiteral("Lidas"), this), 2, 0);
    topo->addWidget(lblLidas, 2, 1);
    topo->addWidget(new QLabel(QStringLiteral("Restantes"), this), 2, 2);
    topo->addWidget(lblRestantes, 2, 3);
    layout->addLayout(topo);
    grdEtiquetas = new QListWidget(this);
    grdEtiquetas->setObjectName(QStringLiteral("grdEtiquetas"));
    layout->addWidget(grdEtiquetas);
    ckbImprimirEtiquetaParaCadaPeca = new QCheckBox(QStringLiteral("Imprimir uma Etiqueta Cliente para cada Peça Expedida"), this);
    ckbImprimirEtiquetaParaCadaPeca->setObjectName(QStringLiteral("ckbImprimirEtiquetaParaCadaPeca"));
    layout->addWidget(ckbImprimirEtiquetaParaCadaPeca);
    auto *botoes = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancela = new QPushButton(QStringLiteral("&Cancela"), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    // With auto-default off, Enter in the code field cannot trigger OK.
    btnOK->setAutoDefault(false);
    btnCancela->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancela);
    layout->addLayout(botoes);

    connect(edtCodBarManual, &QLineEdit::returnPressed, this, forms::guard([this] { edtCodBarManualExit(); }));
    connect(edtQuantidadePecas, &QSpinBox::editingFinished, this, forms::guard([this] { edtQuantidadePecasExit(); }));
    connect(btnOK, &QPushButton::clicked, this, forms::guard([this] { btnOKClick(); }));
    connect(btnCancela, &QPushButton::clicked, this, forms::guard([this] { btnCancelaClick(); }));
    connect(cbCodBarManual, &QCheckBox::clicked, this, forms::guard([this] { cbCodBarManualClick(); }));
    // The check box writes straight into the routine. abre still sets the flag itself because
    // setChecked emits toggled only when the state changes.
    connect(ckbImprimirEtiquetaParaCadaPeca, &QCheckBox::toggled, this,
            [this](bool v) { this->rotina.etiquetaClienteCadaPeca = v; });
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::abre(bool manualTela, const QString &tipoLeitor, bool imprimeCadaPeca)
{
    grdEtiquetas->clear();
    {
        // The spin box's signals are blocked while the expected count is loaded.
        const QSignalBlocker b(edtQuantidadePecas);
        edtQuantidadePecas->setValue(qtd_registros);
    }
    // The screen's manual mode forces F12 on and locks it. Otherwise reader type "L" switches it
    // on but never off, so the previous state is kept.
    if (manualTela) {
        cbCodBarManual->setChecked(true);
        cbCodBarManual->setEnabled(false);
    } else {
        cbCodBarManual->setEnabled(true);
        if (tipoLeitor == QLatin1String("L"))
            cbCodBarManual->setChecked(true);
    }
    // The field is typeable only in manual mode; a scanner fills it otherwise.
    edtCodBarManual->setReadOnly(!cbCodBarManual->isChecked());
    ckbImprimirEtiquetaParaCadaPeca->setChecked(imprimeCadaPeca);
    rotina.etiquetaClienteCadaPeca = imprimeCadaPeca;
    atualizaResumo();
    m_fechando = false;
    show();
    raise();
    if (cbCodBarManual->isChecked())
        edtCodBarManual->setFocus();
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::atualizaResumo()
{
    // Restantes is expected minus read: with 5 expected and 2 read the counters show "002" and
    // "003".
    const int lidas = rotina.Q_Etq().rowCount();
    lblLidas->setText(tres(lidas));
    lblRestantes->setText(tres(qtd_registros - lidas));
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::edtCodBarManualExit()
{
    const QString texto = edtCodBarManual->text();
    // Blank input is ignored and the field is left as it is.
    if (texto.trimmed().isEmpty())
        return;
    QString campo;
    const bool manual = cbCodBarManual->isChecked();
    // The routine validates and appends the code, showing its own message on refusal; the field is
    // cleared either way.
    if (rotina.adicionaEtiqueta(texto, manual, &campo)) {
        // The newest row is the one just appended. Its stored code can differ from the typed text,
        // as when a manual quarter code is padded.
        grdEtiquetas->addItem(rotina.Q_Etq().linhas().back().CODBAR_ETIQUETA);
        atualizaResumo();
    }
    edtCodBarManual->clear();
    // Accepts on its own at the last expected label; with 0 expected this never happens.
    if (rotina.Q_Etq().rowCount() == qtd_registros && qtd_registros > 0) {
        fecha(true);
        return;
    }
    // Focus returns only in manual mode and only while the dialog is still shown.
    if (manual && edtCodBarManual->isEnabled() && isVisible())
        edtCodBarManual->setFocus();
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::edtQuantidadePecasExit()
{
    const int valor = edtQuantidadePecas->value();
    // The expected count cannot drop below the labels already read: with 3 read, entering 2 is
    // refused and focus returns to the box.
    if (valor < rotina.Q_Etq().rowCount()) {
        Operator::current().MostraMensagem(QStringLiteral("A Quantidade Informada não pode ser Menor que a Lida!"), 19);
        edtQuantidadePecas->setFocus();
        return;
    }
    qtd_registros = valor;
    atualizaResumo();
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::btnOKClick()
{
    const int lidas = rotina.Q_Etq().rowCount();
    // Compares with the spin box's value: 4 read of 5 shows the message and the dialog stays open.
    if (lidas != edtQuantidadePecas->value()) {
        Operator::current().MostraMensagem(QStringLiteral("Foram lidas %1 etiquetas. Porém foram informadas %2 peças, Cancele a "
                                                          "operação ou complete a leitura!")
                                               .arg(lidas)
                                               .arg(qtd_registros),
                                           12);
        return;
    }
    fecha(true);
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::btnCancelaClick()
{
    // Emptying the routine's list means no labels remain from this attempt.
    rotina.Q_Etq().clear();
    grdEtiquetas->clear();
    atualizaResumo();
    fecha(false);
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::fecha(bool ok)
{
    // The flag is up only while done() runs, so closes from anywhere else are refused again
    // afterwards.
    m_fechando = true;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
    hide();
    m_fechando = false;
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::cbCodBarManualClick()
{
    // Unchecking clears and locks the field.
    if (!cbCodBarManual->isChecked()) {
        edtCodBarManual->clear();
        edtCodBarManual->setReadOnly(true);
    } else {
        edtCodBarManual->setReadOnly(false);
        edtCodBarManual->setFocus();
    }
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F12) {
        // F12 does nothing while the screen's manual mode has locked the check box.
        if (cbCodBarManual->isEnabled()) {
            cbCodBarManual->setChecked(!cbCodBarManual->isChecked());
            cbCodBarManualClick();
        }
        return;
    }
    if (event->key() == Qt::Key_F8) {
        edtQuantidadePecas->setFocus();
        // Selecting all lets the typed number replace the old one.
        edtQuantidadePecas->selectAll();
        return;
    }
    // Enter moves on (the code field takes it as its exit); Esc is no way out.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    // Every other key gets the dialog's default handling.
    QDialog::keyPressEvent(event);
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::closeEvent(QCloseEvent *event)
{
    // A close is accepted only when it comes from fecha.
    if (m_fechando) {
        event->accept();
        return;
    }
    event->ignore();
    Operator::current().MostraMensagem(QStringLiteral("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão "
                                                      "\"Cancela\" para sair desse tela!"),
                                       20);
}

void TF_ExpedicaoNovoDetalheLeituraEtiqueta::reject()
{
    // Esc and the window's close come here too: only the two buttons leave.
    if (m_fechando) {
        QDialog::reject();
        return;
    }
    // Refuses without calling the base, so Esc and the window's close never leave.
    Operator::current().MostraMensagem(QStringLiteral("Você deve confirmar no botão \"OK\" ou cancelar o processo no botão "
                                                      "\"Cancela\" para sair desse tela!"),
                                       20);
}

void InstalaGancheira(TF_ExpedicaoNovoDetalhe &tela)
{
    // Safe to call again: an existing Gancheiras is reused.
    if (!gancheiras(tela))
        new Gancheiras(tela);
}

TF_ExpedicaoNovoDetalheLeituraEtiqueta *EtiquetasLidas(TF_ExpedicaoNovoDetalhe &tela)
{
    Gancheiras *g = gancheiras(tela);
    return g ? g->dialogo : nullptr;
}

} // namespace korva::loadout::gancheira
