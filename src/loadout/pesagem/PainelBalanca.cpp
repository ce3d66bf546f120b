/*
 * Builds the scale read-out and the dialog that sets up the scale's serial port. The panel's
 * constructor creates every label, lamp, button and timer and places them on one grid. The scale
 * reading's decisions then reach it through aplica, the F6 switch through mostraPesagemAtiva, and
 * "Peso Confirmado!" through mostraPesoConfirmado, whose single-shot timer hides the banner again.
 * ConfiguraPortaBalanca opens a modal form filled from the port's current settings. On OK it moves
 * the port to a new name if one was typed, applies the remaining settings, saves them to
 * "PORT.INI" and empties the port's buffers.
 */
#include "PainelBalanca.h"

#include "devices/PortaSerial.h"
#include "devices/Rotinas.h"
#include "forms/Operator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSerialPortInfo>
#include <QTimer>
#include <QToolButton>

namespace korva::loadout {

namespace {

// Creates a widget owned by pai, so Qt deletes it along with its parent. The object name lets
// findChild locate it by that name.
template <typename W>
W *controle(const QString &nome, QWidget *pai)
{
    auto *w = new W(pai);
    w->setObjectName(nome);
    return w;
}

// The same as controle for a label that starts with its text already set.
QLabel *rotulo(const QString &nome, const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setObjectName(nome);
    return l;
}

// The two pictures of the on/off button: a green and a grey disc.
QIcon disco(const QColor &cor)
{
    // The disc is drawn 14 pixels wide at offset 1 inside a 16-pixel transparent square, so the
    // antialiased edge and the darker outline are not clipped.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(cor);
    pintor.setPen(cor.darker());
    pintor.drawEllipse(1, 1, 14, 14);
    return QIcon(p);
}

} // namespace

Lampada::Lampada(QWidget *parent) : QLabel(parent)
{
    // A fixed 28x28 size with the 14px border-radius of setLigada turns the label into a circle.
    setFixedSize(28, 28);
    setLigada(false);
}

void Lampada::setLigada(bool ligada)
{
    m_ligada = ligada;
    setStyleSheet(ligada ? QStringLiteral("border-radius: 14px; background: #22c030; border: 2px solid #0c6016;")
                         : QStringLiteral("border-radius: 14px; background: #5a5a5a; border: 2px solid #303030;"));
    // The tooltip is cleared when the lamp is off, so only a lit lamp explains itself.
    setToolTip(ligada ? QStringLiteral("Peso estável") : QString());
}

PainelBalanca::PainelBalanca(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PainelBalanca"));
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    Label19 = rotulo(QStringLiteral("Label19"), QStringLiteral("Peso Bruto"), this);
    Label20 = rotulo(QStringLiteral("Label20"), QStringLiteral("Tara"), this);
    Label21 = rotulo(QStringLiteral("Label21"), QStringLiteral("Líquido"), this);
    Label22 = rotulo(QStringLiteral("Label22"), QStringLiteral("0,0"), this);
    Label23 = rotulo(QStringLiteral("Label23"), QStringLiteral("0,000"), this);
    Label24 = rotulo(QStringLiteral("Label24"), QStringLiteral("0,0"), this);
    for (QLabel *l : {Label22, Label23, Label24}) {
        l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 22pt;"));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(130);
    }
    LedConfirma = new Lampada(this);
    LedConfirma->setObjectName(QStringLiteral("LedConfirma"));
    LblPesoConfirmado = rotulo(QStringLiteral("LblPesoConfirmado"), QStringLiteral("Peso Confirmado!"), this);
    LblPesoConfirmado->setStyleSheet(QStringLiteral("color: #1e8c3a; font-weight: bold; font-size: 14pt;"));
    LblPesoConfirmado->hide();
    TmrPesoConfirmado = new QTimer(this);
    TmrPesoConfirmado->setObjectName(QStringLiteral("TmrPesoConfirmado"));
    // The timer is single-shot and lasts 5000 ms. Each confirmation restarts it, so a new
    // confirmation keeps the banner up for another five seconds.
    TmrPesoConfirmado->setInterval(5000);
    TmrPesoConfirmado->setSingleShot(true);
    connect(TmrPesoConfirmado, &QTimer::timeout, this, [this] { TmrPesoConfirmadoTimer(); });
    cbPesaAutomatico = controle<QCheckBox>(QStringLiteral("cbPesaAutomatico"), this);
    cbPesaAutomatico->setText(QStringLiteral("Pesagem Automática"));
    B_Desativa = controle<QToolButton>(QStringLiteral("B_Desativa"), this);
    B_Desativa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    label_pesagem_desativada = rotulo(QStringLiteral("label_pesagem_desativada"), QString(), this);
    label_pesagem_desativada->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    b_Liga = controle<QCheckBox>(QStringLiteral("b_Liga"), this);
    b_Liga->setText(QStringLiteral("Liga"));
    // Hidden from the start; nothing in this file shows it.
    b_Liga->hide();
    B_Porta_Balanca = controle<QToolButton>(QStringLiteral("B_Porta_Balanca"), this);
    B_Porta_Balanca->setText(QStringLiteral("&Balança"));

    g->addWidget(Label19, 0, 0);
    g->addWidget(Label20, 0, 1);
    g->addWidget(Label21, 0, 2);
    g->addWidget(Label22, 1, 0);
    g->addWidget(Label23, 1, 1);
    g->addWidget(Label24, 1, 2);
    g->addWidget(LedConfirma, 1, 3);
    // The banner spans columns 3 and 4 of the caption row, above the lamp.
    g->addWidget(LblPesoConfirmado, 0, 3, 1, 2);
    g->addWidget(cbPesaAutomatico, 2, 0);
    g->addWidget(B_Desativa, 2, 1);
    g->addWidget(label_pesagem_desativada, 2, 2);
    g->addWidget(b_Liga, 2, 3);
    g->addWidget(B_Porta_Balanca, 2, 4);
    // This call must come last because it writes to every caption and figure label. It also sets
    // the F6 button's text and icon, which are not set anywhere above.
    mostraPesagemAtiva(true);
}

// The tare figure (Label23) is never touched here; only gross, net and the lamp change. A false
// mostrarPesoConfirmado leaves a banner that is already showing alone; only the timer hides it.
void PainelBalanca::aplica(const MostradorBalanca &m)
{
    Label22->setText(m.Label22);
    Label24->setText(m.Label24);
    LedConfirma->setLigada(m.LedConfirma);
    if (m.mostrarPesoConfirmado)
        mostraPesoConfirmado();
}

void PainelBalanca::mostraPesagemAtiva(bool ativa)
{
    // Turning weighing back on resets the captions and the zero figures but leaves the lamp off
    // until the next aplica.
    if (ativa) {
        B_Desativa->setText(QStringLiteral("Desativar - F6"));
        B_Desativa->setStyleSheet(QStringLiteral("color: red;"));
        B_Desativa->setIcon(disco(QColor(0x22, 0xc0, 0x30)));
        label_pesagem_desativada->clear();
        Label19->setText(QStringLiteral("Peso Bruto"));
        Label20->setText(QStringLiteral("Tara"));
        Label21->setText(QStringLiteral("Líquido"));
        Label22->setText(QStringLiteral("0,0"));
        Label23->setText(QStringLiteral("0,000"));
        Label24->setText(QStringLiteral("0,0"));
    } else {
        B_Desativa->setText(QStringLiteral("Ativar - F6"));
        B_Desativa->setStyleSheet(QStringLiteral("color: blue;"));
        B_Desativa->setIcon(disco(QColor(0x90, 0x90, 0x90)));
        label_pesagem_desativada->setText(QStringLiteral("Pesagem Desativada"));
        // When weighing is off, all six captions and figures go blank and the lamp goes out.
        for (QLabel *l : {Label19, Label20, Label21, Label22, Label23, Label24})
            l->clear();
        LedConfirma->setLigada(false);
    }
}

void PainelBalanca::mostraPesoConfirmado()
{
    LblPesoConfirmado->show();
    // Calling start on a timer that is already running restarts its full 5000 ms.
    TmrPesoConfirmado->start();
}

void PainelBalanca::TmrPesoConfirmadoTimer()
{
    LblPesoConfirmado->hide();
    // The timer has already stopped when it fires. Calling stop here also lets a direct caller
    // hide the banner early without a later timeout.
    TmrPesoConfirmado->stop();
}

bool ConfiguraPortaBalanca(devices::PortaSerial &porta, QWidget *parent)
{
    // The dialog lives on the stack and owns every combo box, so all values must be read before
    // the function returns.
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("F_ConfiguraPortaBalanca"));
    dlg.setWindowTitle(QStringLiteral("Porta da Balança"));
    auto *form = new QFormLayout(&dlg);
    auto *nome = controle<QComboBox>(QStringLiteral("cbPorta"), &dlg);
    // The box is editable so the operator can type a port that is not listed. The list holds each
    // port's full system location, such as /dev/ttyS0 or COM1.
    nome->setEditable(true);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        nome->addItem(info.systemLocation());
    nome->setCurrentText(porta.porta());
    auto *velocidade = controle<QComboBox>(QStringLiteral("cbVelocidade"), &dlg);
    for (int v : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000})
        velocidade->addItem(QString::number(v), v);
    // If the port's rate is missing from the list, findData gives -1 and the box shows nothing.
    // For example, a port at 31250 leaves the index at -1, so setBaudRate is skipped later and the
    // port keeps 31250.
    velocidade->setCurrentIndex(velocidade->findData(porta.baudRate()));
    auto *dados = controle<QComboBox>(QStringLiteral("cbBitsDados"), &dlg);
    for (int d : {5, 6, 7, 8})
        dados->addItem(QString::number(d), d);
    // QSerialPort's DataBits values equal their bit counts (Data8 is 8), so the stored int matches
    // the port's value directly.
    dados->setCurrentIndex(dados->findData(int(porta.dataBits())));
    auto *parada = controle<QComboBox>(QStringLiteral("cbBitsParada"), &dlg);
    // Only one and two stop bits are offered. A port set to one and a half shows a blank box and
    // keeps its setting.
    parada->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    parada->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    parada->setCurrentIndex(parada->findData(int(porta.stopBits())));
    auto *paridade = controle<QComboBox>(QStringLiteral("cbParidade"), &dlg);
    paridade->addItem(QStringLiteral("Nenhuma"), int(QSerialPort::NoParity));
    paridade->addItem(QStringLiteral("Par"), int(QSerialPort::EvenParity));
    paridade->addItem(QStringLiteral("Ímpar"), int(QSerialPort::OddParity));
    paridade->addItem(QStringLiteral("Marca"), int(QSerialPort::MarkParity));
    paridade->addItem(QStringLiteral("Espaço"), int(QSerialPort::SpaceParity));
    paridade->setCurrentIndex(paridade->findData(int(porta.parity())));
    auto *fluxo = controle<QComboBox>(QStringLiteral("cbControleFluxo"), &dlg);
    fluxo->addItem(QStringLiteral("Nenhum"), int(QSerialPort::NoFlowControl));
    fluxo->addItem(QStringLiteral("Hardware"), int(QSerialPort::HardwareControl));
    fluxo->addItem(QStringLiteral("Software"), int(QSerialPort::SoftwareControl));
    fluxo->setCurrentIndex(fluxo->findData(int(porta.flowControl())));
    form->addRow(QStringLiteral("Porta"), nome);
    form->addRow(QStringLiteral("Velocidade"), velocidade);
    form->addRow(QStringLiteral("Bits de dados"), dados);
    form->addRow(QStringLiteral("Bits de parada"), parada);
    form->addRow(QStringLiteral("Paridade"), paridade);
    form->addRow(QStringLiteral("Controle de fluxo"), fluxo);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(botoes, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(botoes, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(botoes);
    // Any answer other than Accepted returns false before anything is written, so the port stays
    // untouched.
    if (forms::Operator::current().execModal(&dlg) != QDialog::Accepted)
        return false;

    // The open state is recorded before any close, because it decides whether the port is
    // reopened.
    const bool aberta = porta.isOpen();
    const QString novoNome = nome->currentText().trimmed();
    // The typed name is trimmed before the comparison, so the same name with stray spaces does not
    // cause a reopen.
    if (novoNome != porta.porta()) {
        // Another device: reopened under its new name.
        if (aberta)
            porta.close();
        porta.setPorta(novoNome);
        // The port is reopened only if it was open before, the new name is non-empty and
        // PortaSerialExiste accepts it. Otherwise it stays closed under the new name.
        if (aberta && !novoNome.isEmpty() && devices::PortaSerialExiste(novoNome))
            porta.open(QIODevice::ReadWrite);
    }
    // The settings are applied after the reopen, so they land on the device that is now open. A
    // blank box (index -1) leaves that setting as it was.
    if (velocidade->currentIndex() >= 0)
        porta.setBaudRate(velocidade->currentData().toInt());
    if (dados->currentIndex() >= 0)
        porta.setDataBits(QSerialPort::DataBits(dados->currentData().toInt()));
    if (parada->currentIndex() >= 0)
        porta.setStopBits(QSerialPort::StopBits(parada->currentData().toInt()));
    if (paridade->currentIndex() >= 0)
        porta.setParity(QSerialPort::Parity(paridade->currentData().toInt()));
    if (fluxo->currentIndex() >= 0)
        porta.setFlowControl(QSerialPort::FlowControl(fluxo->currentData().toInt()));
    // The file is written on every OK, even when nothing changed.
    devices::GravarConfiguracaoPorta(porta, {}, QStringLiteral("PORT.INI"));
    if (porta.isOpen())
        porta.clear(QSerialPort::AllDirections);
    return true;
}

} // namespace korva::loadout
