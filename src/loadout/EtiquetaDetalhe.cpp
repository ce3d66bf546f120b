/*
 * Connects the detail screen's label commands and gathers the screen values that the labels
 * routines take. InstalaEtiquetas attaches a listener that shows every printer job as the last
 * label. If the form has no printer button, it creates one beside B_UltimaEtiqueta, then connects
 * that button, its menu action and the reprint button. The reprint and the weighed-box label both
 * read lot, tare, production line and the session port from the screen. GerarEtiquetaPesagem lets
 * the label routine register the box by running the read routine with CodBarra and
 * ExpedicaoPesando set, then clears both.
 */
#include "EtiquetaDetalhe.h"
#include "pesagem/PainelPesagem.h"

#include "TF_ExpedicaoNovoDetalhe.h"
#include "db/Query.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "labels/EtiquetaZPL.h"
#include "labels/PortaImpressora.h"
#include "labels/TF_ExpedicaoNovoDetalheImpressora.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>

namespace korva::loadout {

namespace {

double linhaProducao(const TF_ExpedicaoNovoDetalhe &tela)
{
    // Returns the production line id held as the lookup's current item data. It is 0 when the
    // screen has no such lookup or the data is not numeric.
    return tela.DBLookupLinhaProducao ? tela.DBLookupLinhaProducao->currentData().toDouble() : 0;
}

// "Imprimir Etiqueta": the option once the weighing panel has it, printing on until then.
bool imprimeAutomatico(const TF_ExpedicaoNovoDetalhe &tela)
{
    const auto *cb = tela.findChild<QCheckBox *>(QStringLiteral("cbImprimeEtqAut"));
    // A missing checkbox counts as checked, so labels keep printing until the weighing panel
    // creates it.
    return !cb || cb->isChecked();
}

// Every job a printer takes while the screen is open reaches its "Ver Etiqueta", drawn at the
// workstation's resolution (read once, at the first label).
class EscutaEtiquetas : public QObject {
public:
    // Parented to the screen, so the listener is destroyed with the screen and no pointer to it
    // needs to be kept.
    explicit EscutaEtiquetas(TF_ExpedicaoNovoDetalhe &tela)
        : QObject(&tela), m_escuta([this, &tela](const QByteArray &job) {
              // An m_dpi of 0 means not read yet, so the workstation resolution is queried on the
              // first job and reused after that. If the conversion itself yields 0, the query runs
              // again on the next job.
              if (m_dpi == 0)
                  m_dpi = labels::DpiDaResolucao(labels::ResolucaoEstacao(tela.state().conexao()));
              tela.MostrarUltimaEtiqueta(job, m_dpi);
          })
    {
        setObjectName(QStringLiteral("EscutaEtiquetas"));
    }

private:
    int m_dpi = 0;
    // Declared after m_dpi, so m_dpi is already initialised when the listener is built.
    labels::EscutaEnvios m_escuta;
};

} // namespace

QString &PortaImpressoraSessao(TF_ExpedicaoNovoDetalhe &tela)
{
    const auto &c = tela.contexto();
    // Returns a reference the caller can write to. When the context carries a session port string,
    // that string is returned; otherwise it is the context's own portaImpressora.
    return c.portaSessao ? *c.portaSessao : const_cast<QString &>(c.portaImpressora);
}

void InstalaEtiquetas(TF_ExpedicaoNovoDetalhe &tela)
{
    new EscutaEtiquetas(tela);
    // An existing b_impressora on the form is reused. A new one is created only when none exists,
    // and it copies B_UltimaEtiqueta's button style.
    auto *b = tela.findChild<QToolButton *>(QStringLiteral("b_impressora"));
    if (!b) {
        b = new QToolButton(tela.B_UltimaEtiqueta->parentWidget());
        b->setObjectName(QStringLiteral("b_impressora"));
        b->setText(QStringLiteral("I&mpressora"));
        b->setToolTip(QStringLiteral("Porta da Impressora"));
        b->setToolButtonStyle(tela.B_UltimaEtiqueta->toolButtonStyle());
        b->setFocusPolicy(Qt::NoFocus);
        if (auto *layout = tela.B_UltimaEtiqueta->parentWidget()->layout()) {
            const int i = layout->indexOf(tela.B_UltimaEtiqueta);
            // In a box layout the button goes right after B_UltimaEtiqueta (index i + 1). In any
            // other layout, or when B_UltimaEtiqueta is not in it, the button is appended. With no
            // layout at all, the button is only parented.
            if (auto *caixa = qobject_cast<QBoxLayout *>(layout); caixa && i >= 0)
                caixa->insertWidget(i + 1, b);
            else
                layout->addWidget(b);
        }
    }
    auto *menu = new QAction(QStringLiteral("Impressora"), &tela);
    menu->setObjectName(QStringLiteral("Impressora1"));
    tela.addAction(menu);
    QObject::connect(b, &QToolButton::clicked, &tela, forms::guard([&tela] { b_impressoraClick(tela); }));
    QObject::connect(menu, &QAction::triggered, &tela, forms::guard([&tela] { b_impressoraClick(tela); }));
    QObject::connect(tela.B_UltimaEtiqueta, &QToolButton::clicked, &tela,
                     forms::guard([&tela] { B_UltimaEtiquetaClick(tela); }));
}

void b_impressoraClick(TF_ExpedicaoNovoDetalhe &tela)
{
    labels::TF_ExpedicaoNovoDetalheImpressora dlg(PortaImpressoraSessao(tela), &tela);
    forms::Operator::current().execModal(&dlg);
    if (dlg.isVisible())
        dlg.close();
}

labels::ResultadoEtiqueta B_UltimaEtiquetaClick(TF_ExpedicaoNovoDetalhe &tela)
{
    // Returns an empty result and prints nothing while the button is disabled; this holds for
    // direct calls too.
    if (!tela.B_UltimaEtiqueta->isEnabled())
        return {};
    EstadoDetalhe &e = tela.state();
    labels::DadosReimpressao d;
    d.tara = pesagem::PainelPesagem::numero(tela.NumEdit2);
    d.lote = pesagem::PainelPesagem::numero(tela.NumEdit1);
    d.idLinhaProducao = linhaProducao(tela);
    d.versaoControleEstoque = tela.contexto().versaoControleEstoque;
    d.ordemCarregamento = db::nz(e.pedido(QStringLiteral("ORDEM_CARREGAMENTO")));
    d.sqlCarneComOsso = e.Q_CarneComOsso.sql();
    d.portaImpressora = PortaImpressoraSessao(tela);
    const labels::ResultadoEtiqueta r = labels::ReimprimirUltimaEtiqueta(e.conexao(), e.empresa(), d);
    // When nothing printed and the tare or lot is 0, or no label number came back, the scale file
    // is switched off (if a read screen exists) and the pending code is cleared. For example, tare
    // 0.5, lot 0 and no print resets; tare 0.5, lot 12 and a returned number keeps both.
    if (!r.imprimiuEtiqueta && (d.tara == 0 || d.lote == 0 || r.numeroEtiqueta.isEmpty())) {
        if (tela.m_telaLeitura)
            tela.m_telaLeitura->desligaArquivoBalanca();
        e.CodBarra.clear();
    }
    return r;
}

labels::DadosEtiquetaPesagem DadosEtiquetaDaTela(TF_ExpedicaoNovoDetalhe &tela, const QString &numeroCaixa)
{
    EstadoDetalhe &e = tela.state();
    labels::DadosEtiquetaPesagem d;
    d.numeroCaixa = numeroCaixa;
    d.codigoProduto = tela.produtoAtual();
    // Product sequence and validity days come from the current row of the product-details query; a
    // null value becomes 0 through db::nz.
    d.sequencialProduto = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("SEQUENCIAL_PRODUTO")));
    d.diasValidade = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("DIAS_VALIDADE")));
    d.lote = pesagem::PainelPesagem::numero(tela.NumEdit1);
    d.quantidade = pesagem::PainelPesagem::numero(tela.NumEdit4);
    d.cliente = db::nz(e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    d.sequencialPedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    d.ordemCarregamento = db::nz(e.pedido(QStringLiteral("ORDEM_CARREGAMENTO")));
    d.sequencialProdutoItem = db::nz(e.item(QStringLiteral("SEQUENCIAL_PRODUTO")));
    // Each flag is true only for a stored 1; null or any other value gives false.
    d.utilizaEtiquetaRast = db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1;
    d.imprimirDataAbate = db::nz(e.parametroLista(QStringLiteral("IMPRIMIR_DATA_ABATE_ETIQUETA"))) == 1;
    d.gerouQuarteio = e.gerou_quarteio;
    // A label counts as part of a multiple read when either the multi-label read or
    // vLendoPalletTendal is on.
    d.leituraMultipla = e.LendoMultiplasEtiquetas || e.vLendoPalletTendal;
    d.imprimeAutomatico = imprimeAutomatico(tela);
    d.naoImprimir = e.vNaoImprimirEtiqueta;
    d.idLinhaProducao = linhaProducao(tela);
    d.sqlCarneComOsso = e.Q_CarneComOsso.sql();
    d.portaImpressora = PortaImpressoraSessao(tela);
    return d;
}

labels::ResultadoEtiqueta GerarEtiquetaPesagem(TF_ExpedicaoNovoDetalhe &tela, const labels::DadosEtiquetaPesagem &dados)
{
    EstadoDetalhe &e = tela.state();
    // Reset first, so a generation that throws leaves the flag false instead of holding the
    // previous label's result.
    e.imprimiuEtiqueta = false;
    const labels::ResultadoEtiqueta r =
        labels::GerarEtiquetaPesagem(e.conexao(), e.empresa(), dados, [&](const QString &codigo) {
            e.CodBarra = codigo;
            e.ExpedicaoPesando = true;
            tela.rotina().ProcessaLeituraCaixa();
            e.ExpedicaoPesando = false;
            return e.gravou;
        });
    e.imprimiuEtiqueta = r.imprimiuEtiqueta;
    // Both are reset after the call, so a later scanner read is neither treated as a weighing nor
    // handed this code again.
    e.ExpedicaoPesando = false;
    e.CodBarra.clear();
    return r;
}

} // namespace korva::loadout
