/*
 * Builds the modal message window of the loading screens and runs one message through it. The
 * constructor builds every panel once and hides them all. Prepara shows the panel of the message's
 * routine, sets the heading strip and the height, and fills the two bars from the message context.
 * Alerta sounds the alarm. While the window is shown, an application-wide event filter sends each
 * key first to the reader-key classifier, so a scan becomes a queued read, and then to
 * FormKeyPress. A chosen option stores its tag and closes the window, and Resultado turns that tag
 * into the routine's answer.
 */
#include "TF_MensagemExpedicaoNovo.h"

#include "BarrasMensagem.h"
#include "ContextoMensagemDetalhe.h"
#include "TF_MensagemExpedicaoNovoDetalheEtiqueta.h"
#include "devices/ResolvedorPortas.h"
#include "forms/Guard.h"
#include "forms/TeclasLeitor.h"
#include "host/Seams.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace korva::loads {

using forms::RotinaMensagem;

namespace {

// The window keeps this fixed width for every routine; only the height changes.
constexpr int kLargura = 710;
// Fixed width of each of the four sections of a bar.
constexpr int kSecao = 180;
constexpr int kFaixa = 30;   // the heading strip and the waiting-reads strip

// Sets only the face, weight and size; the red colour comes from pintaVermelho. A size of 0 or
// less keeps the font's default size, so a message whose tamanho is 0 is shown at the default
// size.
QFont fonteVermelha(int pontos)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setBold(true);
    if (pontos > 0)
        f.setPointSize(pontos);
    return f;
}

// Changes only the WindowText role of the widget's palette, which QLabel uses for its text; other
// roles keep their values.
void pintaVermelho(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    w->setPalette(p);
}

// Height of the routine's panel area before the strips are added. A MostraMensagem message is 250
// when it uses the long layout or shows the details button, else 180. Any routine value the switch
// does not list falls back to 180.
int altura(const forms::MensagemExpedicao &m)
{
    switch (m.rotina) {
    case RotinaMensagem::MostraMensagem: return (m.layoutLongo || m.detalhes) ? 250 : 180;
    case RotinaMensagem::OpcaoLimiteMinimo: return 250;
    case RotinaMensagem::OpcaoProdutoForaPedido:
    case RotinaMensagem::OpcaoQuantidadeAtingida: return 280;
    case RotinaMensagem::AvisoProdutoDiferente: return 240;
    case RotinaMensagem::OpcaoLimiteMaximo:
    case RotinaMensagem::OpcaoPesoForaFaixa:
    case RotinaMensagem::OpcaoCargaMaxima:
    case RotinaMensagem::OpcaoArquivoComErros: return 320;
    }
    return 180;
}

// Line breaks as the loading screens write them ("\r", "\r\n") start new lines.
QString quebrasDeLinha(QString texto)
{
    // The pair must be replaced before lone "\r": "a\r\nb" becomes "a\nb", whereas the other order
    // would give "a\n\nb", an extra blank line.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

// Each failure of the alert is ignored: the window shows all the same.
template <typename F>
void ignorandoFalhas(F &&fn)
{
    // catch (...) also swallows exceptions that are not std::exception, so nothing thrown by the
    // sound or the serial port leaves the alert.
    try {
        fn();
    } catch (...) {
    }
}

} // namespace

// Zero margins and spacing keep the four sunken sections touching, and the trailing stretch takes
// any width left over so the sections stay on the left.
BarraMensagem::BarraMensagem(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto *secao = new QLabel(this);
        secao->setObjectName(objectName + QStringLiteral("_Secao%1").arg(i));
        secao->setFixedWidth(kSecao);
        secao->setFrameShape(QFrame::Panel);
        secao->setFrameShadow(QFrame::Sunken);
        layout->addWidget(secao);
        m_secoes.append(secao);
    }
    layout->addStretch(1);
}

// Texts in section order, one entry for each of the four sections.
QStringList BarraMensagem::secoes() const
{
    QStringList textos;
    for (const QLabel *secao : m_secoes)
        textos.append(secao->text());
    return textos;
}

// QStringList::value returns an empty string past the end, so a shorter list clears the remaining
// sections; entries beyond the fourth are ignored.
void BarraMensagem::setSecoes(const QStringList &textos)
{
    for (int i = 0; i < m_secoes.size(); ++i)
        m_secoes[i]->setText(textos.value(i));
}

// When the workstation has no environment hook, an empty value goes to IntervaloLeitorTeclado,
// which then picks the interval itself.
qint64 IntervaloLeitor()
{
    QString valor;
    if (const auto &ambiente = host::Workstation::current().environment)
        valor = ambiente(QStringLiteral("KORVA_INTERVALO_LEITOR"));
    return forms::IntervaloLeitorTeclado(valor);
}

// A setting that is blank after trimming counts as absent. Whichever name is chosen goes through
// ResolverPorta before it is used.
QString ArquivoSomErro()
{
    QString nome;
    if (const auto &ambiente = host::Workstation::current().environment)
        nome = ambiente(QStringLiteral("KORVA_SOM_ERRO")).trimmed();
    if (nome.isEmpty())
        nome = QStringLiteral("c:\\work\\Erro.wav");
    return devices::ResolverPorta(nome);
}

// CustomizeWindowHint with only WindowTitleHint shows a title bar without the close, minimize and
// maximize buttons. The classifier's interval is set here, before any key can reach it.
TF_MensagemExpedicaoNovo::TF_MensagemExpedicaoNovo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemExpedicaoNovo"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setModal(true);
    m_teclas.classificador().defineIntervaloMaximo(IntervaloLeitor());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The heading strip: a refused read and a warning may share their text, never their look.
    lblNatureza = new QLabel(this);
    lblNatureza->setObjectName(QStringLiteral("lblNatureza"));
    lblNatureza->setAlignment(Qt::AlignCenter);
    lblNatureza->setFixedHeight(kFaixa);
    // Hidden until Prepara gives the message a nature. While hidden, AjustaAltura does not count
    // its height.
    lblNatureza->hide();
    layout->addWidget(lblNatureza);

    // The message panel: its caption line, the long layout's label and the details strip.
    PanelMsg = new QFrame(this);
    PanelMsg->setObjectName(QStringLiteral("PanelMsg"));
    PanelMsg->setFrameShape(QFrame::StyledPanel);
    // StrongFocus lets showEvent give this panel the focus. Keys then reach the filter through a
    // widget of this window.
    PanelMsg->setFocusPolicy(Qt::StrongFocus);
    auto *msgLayout = new QVBoxLayout(PanelMsg);
    PanelMsgCaption = new QLabel(PanelMsg);
    PanelMsgCaption->setObjectName(QStringLiteral("PanelMsgCaption"));
    PanelMsgCaption->setAlignment(Qt::AlignCenter);
    pintaVermelho(PanelMsgCaption);
    msgLayout->addWidget(PanelMsgCaption, 1);
    Label14 = new QLabel(PanelMsg);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setAlignment(Qt::AlignCenter);
    Label14->setWordWrap(true);
    Label14->setTextFormat(Qt::PlainText);
    pintaVermelho(Label14);
    msgLayout->addWidget(Label14, 1);
    pnlDetalhes = new QFrame(PanelMsg);
    pnlDetalhes->setObjectName(QStringLiteral("pnlDetalhes"));
    auto *detalhesLayout = new QHBoxLayout(pnlDetalhes);
    detalhesLayout->setContentsMargins(0, 0, 0, 0);
    detalhesLayout->addStretch(1);
    btnDetalhesEtiqueta = new QPushButton(QStringLiteral("&Detalhes"), pnlDetalhes);
    btnDetalhesEtiqueta->setObjectName(QStringLiteral("btnDetalhesEtiqueta"));
    // Not auto-default, so focusing this button never makes it the dialog's default button; Enter
    // is settled by FormKeyPress.
    btnDetalhesEtiqueta->setAutoDefault(false);
    detalhesLayout->addWidget(btnDetalhesEtiqueta);
    msgLayout->addWidget(pnlDetalhes);
    connect(btnDetalhesEtiqueta, &QPushButton::clicked, this, forms::guard([this] { btnDetalhesEtiquetaClick(); }));
    layout->addWidget(PanelMsg, 1);
    // MostraMensagem uses PanelMsg; the eight option panels are mapped below.
    m_paineis.insert(RotinaMensagem::MostraMensagem, PanelMsg);

    // Captions shared by two panels: PanelMsgOpcao and PanelOpcaoPeso share the first two, and
    // PanelMsgTroca and PanelMsgLiberacao share "Deseja Cancelar ?".
    const QString naoAceitaContinua = QStringLiteral("Não aceita o produto e Continua ?");
    const QString naoAceitaEncerra = QStringLiteral("Não aceita o produto e Encerra ?");
    const QString cancelar = QStringLiteral("Deseja Cancelar ?");
    // The numbers are the button tags that Resultado reads. Here tag 2 answers 1, tag 3 answers 2,
    // and tag 1 answers 0.
    PanelMsgOpcao = painelOpcoes(QStringLiteral("PanelMsgOpcao"),
                                 {{1, naoAceitaContinua}, {2, naoAceitaEncerra},
                                  {3, QStringLiteral("Aceita o produto e Encerra ?")}});
    PanelMsgEncerrar = painelOpcoes(QStringLiteral("PanelMsgEncerrar"),
                                    {{0, QStringLiteral("Deseja Continuar ?")}, {1, QStringLiteral("Deseja Encerrar ?")}});
    PanelMsgTroca = painelOpcoes(QStringLiteral("PanelMsgTroca"),
                                 {{0, cancelar}, {1, QStringLiteral("Deseja substituir este produto por outro ?")}});
    PanelMsgLiberacao = painelOpcoes(QStringLiteral("PanelMsgLiberacao"),
                                     {{0, cancelar}, {1, QStringLiteral("Deseja liberar expedição deste produto ?")}});
    PanelOpcaoPeso = painelOpcoes(QStringLiteral("PanelOpcaoPeso"),
                                  {{1, naoAceitaContinua}, {2, naoAceitaEncerra},
                                   {3, QStringLiteral("Aceita o produto e Continua ?")}});
    PanelMsgDiferenca = painelOpcoes(QStringLiteral("PanelMsgDiferenca"), {{0, QStringLiteral("Retorna")}});
    // The side-by-side layout: the two buttons share a row, grow to fill the panel and use a
    // 14-point bold font.
    PanelOpcaoCargaMaxima = painelOpcoes(QStringLiteral("PanelOpcaoCargaMaxima"),
                                         {{1, QStringLiteral("Voltar")}, {2, QStringLiteral("Liberar carga")}}, true);
    pnlPanelMsgImportaArquivo = painelOpcoes(QStringLiteral("pnlPanelMsgImportaArquivo"),
                                             {{1, QStringLiteral("Exibir relatório de erros ?")},
                                              {2, QStringLiteral("Cancelar operação ?")}});
    // The heading of the different-product warning fills its panel.
    m_titulos.value(PanelMsgDiferenca)->setWordWrap(true);
    m_titulos.value(PanelMsgDiferenca)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // The order of this table is the order in which the panels are added to the vertical layout.
    // Only one of them is visible at a time.
    const std::pair<RotinaMensagem, QFrame *> rotinas[] = {
        {RotinaMensagem::OpcaoLimiteMaximo, PanelMsgOpcao},
        {RotinaMensagem::OpcaoLimiteMinimo, PanelMsgEncerrar},
        {RotinaMensagem::OpcaoProdutoForaPedido, PanelMsgTroca},
        {RotinaMensagem::OpcaoQuantidadeAtingida, PanelMsgLiberacao},
        {RotinaMensagem::OpcaoPesoForaFaixa, PanelOpcaoPeso},
        {RotinaMensagem::AvisoProdutoDiferente, PanelMsgDiferenca},
        {RotinaMensagem::OpcaoCargaMaxima, PanelOpcaoCargaMaxima},
        {RotinaMensagem::OpcaoArquivoComErros, pnlPanelMsgImportaArquivo},
    };
    for (const auto &[rotina, painel] : rotinas) {
        m_paineis.insert(rotina, painel);
        layout->addWidget(painel, 1);
    }
    // PanelMsg is hidden too; Prepara shows exactly the panel of the message's routine.
    for (QFrame *painel : std::as_const(m_paineis))
        painel->hide();

    // The pending-reads strip stays hidden until the first scan arrives while the window is open.
    lblLeituraPendente = new QLabel(this);
    lblLeituraPendente->setObjectName(QStringLiteral("lblLeituraPendente"));
    lblLeituraPendente->setAlignment(Qt::AlignCenter);
    lblLeituraPendente->setFixedHeight(kFaixa);
    lblLeituraPendente->setStyleSheet(QStringLiteral("background: #1f4e9c; color: white; font-weight: bold; font-size: 13pt;"));
    lblLeituraPendente->hide();
    layout->addWidget(lblLeituraPendente);

    BarProduto = new BarraMensagem(QStringLiteral("BarProduto"), this);
    BarProduto->setSecoes(SecoesProdutoIniciais());
    layout->addWidget(BarProduto);
    BarQuantidade = new BarraMensagem(QStringLiteral("BarQuantidade"), this);
    BarQuantidade->setSecoes(SecoesQuantidadeIniciais());
    layout->addWidget(BarQuantidade);

    // Starting size only; Prepara sets the real height through AjustaAltura.
    setFixedSize(kLargura, 180);
}

// Removes the application-wide filter when the window is destroyed without a hide event having
// removed it first.
TF_MensagemExpedicaoNovo::~TF_MensagemExpedicaoNovo()
{
    if (m_filtrando)
        qApp->removeEventFilter(this);
}

// Builds one option panel: a red 16-point heading, the "Opções :" label and one button for each
// option. Each button keeps its number in the "tag" property, which CliqueOpcao reads. The heading
// and the buttons are recorded in m_titulos and m_opcoes under the panel. opcoes must not be
// empty, because the first button is made the default.
QFrame *TF_MensagemExpedicaoNovo::painelOpcoes(const QString &nome, const QList<QPair<int, QString>> &opcoes,
                                                bool ladoALado)
{
    auto *painel = new QFrame(this);
    painel->setObjectName(nome);
    painel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(painel);

    auto *titulo = new QLabel(painel);
    titulo->setObjectName(nome + QStringLiteral("Titulo"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setFont(fonteVermelha(16));
    pintaVermelho(titulo);
    layout->addWidget(titulo);
    m_titulos.insert(painel, titulo);

    auto *rotulo = new QLabel(QStringLiteral("Opções :"), painel);
    rotulo->setObjectName(nome + QStringLiteral("Opcoes"));
    layout->addWidget(rotulo);

    // The cast gives both branches of the conditional the common type QBoxLayout.
    QBoxLayout *botoes = ladoALado ? static_cast<QBoxLayout *>(new QHBoxLayout) : new QVBoxLayout;
    // Side by side, the button row gets the stretch so the buttons can grow. Stacked, the buttons
    // keep their natural height, and the stretch added below pushes them to the top.
    layout->addLayout(botoes, ladoALado ? 1 : 0);
    QList<QPushButton *> lista;
    for (const auto &[tag, legenda] : opcoes) {
        auto *botao = new QPushButton(legenda, painel);
        botao->setObjectName(nome + QStringLiteral("_%1").arg(tag));
        botao->setProperty("tag", tag);
        botao->setAutoDefault(false);
        if (ladoALado) {
            botao->setFont(fonteVermelha(14));
            botao->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        botoes->addWidget(botao);
        lista.append(botao);
        connect(botao, &QPushButton::clicked, this, forms::guard([this, botao] { CliqueOpcao(botao); }));
    }
    // Focus in showEvent also goes to this first button, so by default Enter chooses the first
    // option.
    lista.first()->setDefault(true);
    if (!ladoALado)
        layout->addStretch(1);
    m_opcoes.insert(painel, lista);
    return painel;
}

// The active window becomes the parent. The answer is read before unique_ptr deletes the window at
// return, so no state outlives the call.
int TF_MensagemExpedicaoNovo::ExibeMensagem(const forms::MensagemExpedicao &mensagem)
{
    auto janela = std::make_unique<TF_MensagemExpedicaoNovo>(QApplication::activeWindow());
    janela->Prepara(mensagem);
    janela->Alerta();
    forms::Operator::current().execModal(janela.get());
    return janela->Resultado();
}

// Resetting m_tag to 0 means that closing without a choice gives each routine's answer for "none".
void TF_MensagemExpedicaoNovo::Prepara(const forms::MensagemExpedicao &m)
{
    m_rotina = m.rotina;
    m_tag = 0;
    for (QFrame *painel : std::as_const(m_paineis))
        painel->hide();
    // The panel is looked up before the loop above ends its work; the loop has already hidden all
    // panels, and this one is shown at the end.
    QFrame *painel = m_paineis.value(m.rotina);
    m_altura = altura(m);
    switch (m.natureza) {
    case forms::NaturezaMensagem::Recusa:
        lblNatureza->setText(QStringLiteral("LEITURA RECUSADA"));
        lblNatureza->setStyleSheet(QStringLiteral("background: #b00000; color: white; font-weight: bold; font-size: 14pt;"));
        lblNatureza->show();
        break;
    case forms::NaturezaMensagem::Aviso:
        lblNatureza->setText(QStringLiteral("ATENÇÃO"));
        lblNatureza->setStyleSheet(QStringLiteral("background: #f2b600; color: black; font-weight: bold; font-size: 14pt;"));
        lblNatureza->show();
        break;
    case forms::NaturezaMensagem::Indefinida:
        lblNatureza->clear();
        lblNatureza->hide();
        break;
    }
    // Must follow the strip's show or hide, because AjustaAltura measures which strips are
    // visible.
    AjustaAltura();

    // May be null; every use below checks it.
    ContextoMensagemDetalhe *detalhe = ContextoMensagemDetalhe::current();
    if (m.rotina == RotinaMensagem::MostraMensagem) {
        // Both labels get the font, so switching between the short and the long layout keeps the
        // size.
        PanelMsgCaption->setFont(fonteVermelha(m.tamanho));
        Label14->setFont(fonteVermelha(m.tamanho));
        if (m.layoutLongo) {
            PanelMsgCaption->clear();
            PanelMsgCaption->hide();
            Label14->setText(quebrasDeLinha(m.texto));
            Label14->show();
        } else {
            Label14->clear();
            Label14->hide();
            PanelMsgCaption->setText(m.texto);
            PanelMsgCaption->show();
        }
        // The details button is offered only when the message asks for it; its height is already
        // part of altura's 250.
        pnlDetalhes->setVisible(m.detalhes);
    } else {
        // Option panels show the text as their red heading.
        m_titulos.value(painel)->setText(m.texto);
    }
    // The second button (tag 2) shows only when a detail context exists and it returns 1. Since
    // only tag 2 answers 1 for this routine, a hidden button leaves the answers 3 and 0.
    if (m.rotina == RotinaMensagem::OpcaoPesoForaFaixa)
        m_opcoes.value(PanelOpcaoPeso).at(1)->setVisible(detalhe && detalhe->exibeOpcaoNaoAceitaEncerra() == 1);
    painel->show();

    if (m.rotina == RotinaMensagem::OpcaoArquivoComErros)
        return;   // its bars keep their first texts
    const forms::ContextoMensagem &contexto = forms::ContextoMensagemAtual();
    // Without a detail context, the product bar shows its four captions with no values.
    BarProduto->setSecoes(detalhe ? SecoesProduto(contexto, *detalhe)
                                  : QStringList{QStringLiteral(" Código : "), QStringLiteral(" Produto : "),
                                                QStringLiteral(" Peso : "), QStringLiteral(" Data : ")});
    BarQuantidade->setSecoes(SecoesQuantidade(contexto));
}

// The two alerts are guarded separately, so a failing sound still lets the serial reader beep. The
// sound effect is created on the first alert that finds the file and is replayed on later alerts,
// such as one for each queued scan. A missing file falls back to the system beep.
void TF_MensagemExpedicaoNovo::Alerta()
{
    ignorandoFalhas([this] {
        const QString arquivo = ArquivoSomErro();
        if (QFileInfo(arquivo).isFile()) {
            if (!PlayerErro) {
                PlayerErro = new QSoundEffect(this);
                PlayerErro->setObjectName(QStringLiteral("PlayerErro"));
                PlayerErro->setSource(QUrl::fromLocalFile(arquivo));
            }
            PlayerErro->play();
        } else {
            QApplication::beep();
        }
    });
    ignorandoFalhas([] {
        ContextoMensagemDetalhe *detalhe = ContextoMensagemDetalhe::current();
        // Serial beeps only for reader type "S" with serial feedback set to 1, and only through a
        // port that exists and is open.
        if (!detalhe || detalhe->tipoLeitor() != QLatin1String("S") || detalhe->feedBackLeitorSerial() != 1)
            return;
        QSerialPort *porta = detalhe->comPortLeitor();
        if (!porta || !porta->isOpen())
            return;
        // Five BEL bytes (0x07), each flushed on its own.
        for (int i = 0; i < 5; ++i) {
            porta->write("\x07", 1);
            porta->flush();
        }
    });
}

// The routine's height, plus the strips shown above and below its panel.
void TF_MensagemExpedicaoNovo::AjustaAltura()
{
    // Example: a routine height of 250 with both the heading and the pending-reads strip visible
    // gives 250 + 30 + 30 = 310.
    const int faixas = (lblNatureza->isHidden() ? 0 : kFaixa) + (lblLeituraPendente->isHidden() ? 0 : kFaixa);
    setFixedSize(kLargura, m_altura + faixas);
}

// Maps the tag chosen to the routine's answer. For example, OpcaoLimiteMaximo gives 1 for tag 2, 2
// for tag 3, and 0 for tag 1 or no choice; OpcaoArquivoComErros gives 3 for tag 1 and 1 for tag 2.
// MostraMensagem and AvisoProdutoDiferente always answer 0.
int TF_MensagemExpedicaoNovo::Resultado() const
{
    const int tag = m_tag;
    switch (m_rotina) {
    case RotinaMensagem::OpcaoLimiteMaximo: return tag == 2 ? 1 : tag == 3 ? 2 : 0;
    case RotinaMensagem::OpcaoLimiteMinimo:
    case RotinaMensagem::OpcaoProdutoForaPedido:
    case RotinaMensagem::OpcaoQuantidadeAtingida: return tag == 1 ? 1 : 0;
    case RotinaMensagem::OpcaoPesoForaFaixa: return tag == 2 ? 1 : tag == 3 ? 3 : 0;
    case RotinaMensagem::OpcaoCargaMaxima: return tag == 2 ? 3 : 0;
    case RotinaMensagem::OpcaoArquivoComErros: return tag == 1 ? 3 : tag == 2 ? 1 : 0;
    case RotinaMensagem::MostraMensagem:
    case RotinaMensagem::AvisoProdutoDiferente: return 0;
    }
    return 0;
}

// The flag keeps the filter from being installed twice when the window is shown again without a
// hide in between.
void TF_MensagemExpedicaoNovo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window sees every key before its controls.
    if (!m_filtrando) {
        qApp->installEventFilter(this);
        m_filtrando = true;
    }
    if (m_rotina == RotinaMensagem::MostraMensagem) {
        PanelMsg->setFocus();
    } else if (const QList<QPushButton *> botoes = m_opcoes.value(m_paineis.value(m_rotina)); !botoes.isEmpty()) {
        botoes.first()->setFocus();
    }
}

// The filter comes off before the dialog hides, so keys meant for other windows are no longer
// intercepted once this one closes.
void TF_MensagemExpedicaoNovo::hideEvent(QHideEvent *event)
{
    if (m_filtrando) {
        qApp->removeEventFilter(this);
        m_filtrando = false;
    }
    QDialog::hideEvent(event);
}

// Acts only on key presses aimed at widgets of this window while it is visible. A key goes first
// to the reader classifier and, if it does not claim it, to FormKeyPress. Returning true stops the
// key from reaching its widget.
bool TF_MensagemExpedicaoNovo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *alvo = static_cast<QWidget *>(watched);
    if (alvo->window() != this || !isVisible())
        return false;
    // Only the first delivery of a key (an ignored key travels on to the parents).
    QWidget *foco = QApplication::focusWidget();
    // The key is accepted when it is aimed at the focus widget, or at the window itself while no
    // widget, or a widget of another window, holds the focus.
    if (alvo != foco && !(alvo == this && (!foco || foco->window() != this)))
        return false;
    auto *tecla = static_cast<QKeyEvent *>(event);
    bool consumida = false;
    // The classifier calls LeituraPendente with the code when it recognises a whole scan, and its
    // return value decides whether the key is consumed.
    forms::guarded([&] { consumida = m_teclas.trata(tecla, [this](const QString &codigo) { LeituraPendente(codigo); }); });
    if (!consumida)
        forms::guarded([&] { FormKeyPress(tecla, consumida); });
    return consumida;
}

// Each scan made while the window is open is queued for the read rather than taken as an answer.
// The strip counts the scans: 1 gives "1 leitura aguardando", 3 gives "3 leituras aguardando".
void TF_MensagemExpedicaoNovo::LeituraPendente(const QString &codigo)
{
    ++m_pendentes;
    forms::FilaLeituras::atual().enfileira(codigo);
    lblLeituraPendente->setText(m_pendentes == 1 ? QStringLiteral("1 leitura aguardando")
                                                 : QStringLiteral("%1 leituras aguardando").arg(m_pendentes));
    // In the title as well, seen from the task bar and by the window manager.
    setWindowTitle(QStringLiteral("Mensagem - ") + lblLeituraPendente->text());
    // The window grows by one strip only on the first pending read; later reads only change the
    // text.
    if (lblLeituraPendente->isHidden()) {
        lblLeituraPendente->show();
        AjustaAltura();
    }
    // Each queued scan sounds the alert again.
    Alerta();
}

void TF_MensagemExpedicaoNovo::FormKeyPress(QKeyEvent *event, bool &consumida)
{
    const int tecla = event->key();
    if (tecla == Qt::Key_Escape) {
        consumida = true;   // an option must be chosen
        return;
    }
    // Keys other than Esc and Enter stay unconsumed and reach their widget.
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return;
    consumida = true;
    // These two routines close on Enter without setting a tag. OpcaoProdutoForaPedido therefore
    // answers 0 even when "substituir" has the focus.
    if (m_rotina == RotinaMensagem::MostraMensagem || m_rotina == RotinaMensagem::OpcaoProdutoForaPedido) {
        close();
        return;
    }
    auto *botao = qobject_cast<QPushButton *>(QApplication::focusWidget());
    // The focused button must belong to the current routine's panel and be visible. This rules out
    // the details button and the hidden tag 2 of PanelOpcaoPeso.
    if (botao && m_opcoes.value(m_paineis.value(m_rotina)).contains(botao) && botao->isVisible())
        botao->click();
}

// The tag is stored before close, so Resultado can read it after execModal returns.
void TF_MensagemExpedicaoNovo::CliqueOpcao(QPushButton *botao)
{
    m_tag = botao->property("tag").toInt();
    close();
}

// The scope destroys the details dialog before the focus is cleared.
void TF_MensagemExpedicaoNovo::btnDetalhesEtiquetaClick()
{
    {
        auto detalhes = std::make_unique<TF_MensagemExpedicaoNovoDetalheEtiqueta>(this);
        forms::Operator::current().execModal(detalhes.get());
    }
    // With no control focused, the next keys go to the window itself, which the filter accepts, so
    // Enter and Esc still work after the details dialog.
    if (QWidget *foco = focusWidget())
        foco->clearFocus();
}

} // namespace korva::loads
