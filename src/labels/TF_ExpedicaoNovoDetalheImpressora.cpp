/*
 * Two dialogs that choose a printer port for labels. TF_ExpedicaoNovoDetalheImpressora holds a
 * reference to the caller's port string. Every edit of its combo writes through to that string at
 * once, and done saves the final value to PORT.INI before closing. TF_PortaImpressao keeps its own
 * one-line PORTAIMPRESSAO.INI instead. It loads that file when built, and it writes the file and
 * the public porta only when OK confirms a choice that is not empty.
 */
#include "TF_ExpedicaoNovoDetalheImpressora.h"

#include "devices/PastaTrabalho.h"
#include "forms/Guard.h"
#include "forms/Operator.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::labels {

TF_ExpedicaoNovoDetalheImpressora::TF_ExpedicaoNovoDetalheImpressora(QString &portaSessao, QWidget *parent)
    : forms::TF_Global_Form(parent), m_porta(portaSessao)
{
    setObjectName(QStringLiteral("F_ExpedicaoNovoDetalheImpressora"));
    setWindowTitle(QStringLiteral("Impressora"));
    createExitButton(QStringLiteral("Sair"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta Impressora"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The combo is editable, so a port outside the list can be typed, and setCurrentText shows the
    // session's value even when it is not one of the items.
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                         QStringLiteral("LPT3"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    ComboBox1->setCurrentText(m_porta);
    auto *g = new QVBoxLayout(GroupBox1);
    g->addWidget(ComboBox1);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(GroupBox1);
    // Each text change, typed or picked, becomes the session's port immediately, not only when the
    // dialog closes.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString &texto) { m_porta = texto; });
    setFixedSize(280, 130);
}

void TF_ExpedicaoNovoDetalheImpressora::done(int resultado)
{
    // A failed write is only reported as a warning, and the dialog still closes with the port
    // already set in the session.
    forms::guarded([&] {
        if (!devices::GravarIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"),
                                        QStringLiteral("PORT"), m_porta))
            forms::Operator::current().message(forms::Operator::Icon::Warning, QStringLiteral(".:: Advertência ::."),
                                               QStringLiteral("Não foi possível gravar a porta da impressora em PORT.INI."));
    });
    forms::TF_Global_Form::done(resultado);
}

TF_PortaImpressao::TF_PortaImpressao(QWidget *parent) : forms::TF_Global_Form(parent)
{
    setObjectName(QStringLiteral("F_PortaImpressao"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    b_OK = addToolButton(QStringLiteral("b_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a Porta de Impressão"));
    createExitButton(QStringLiteral("Sair"));
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("GENERIC"), QStringLiteral("LPT1"),
                         QStringLiteral("LPT2"), QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("COM1"),
                         QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4")});
    // A file that is missing or foreign gives an empty text, which leaves the combo blank.
    ComboBox1->setCurrentText(portaGravada());
    auto *g = new QVBoxLayout(GroupBox1);
    g->addWidget(ComboBox1);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(GroupBox1);
    connect(b_OK, &QToolButton::clicked, this, forms::guard([this] { b_OKClick(); }));
    setFixedSize(280, 130);
}

QString TF_PortaImpressao::arquivo()
{
    return devices::PastaTrabalho() + QStringLiteral("PORTAIMPRESSAO.INI");
}

QString TF_PortaImpressao::portaGravada()
{
    QFile f(arquivo());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Only the line this dialog writes names a port: a stray file is no choice.
    const QString linha = QString::fromUtf8(f.readLine());
    if (!linha.startsWith(QLatin1String("[PORTA] ")))
        return {};
    // Example: the line "[PORTA] COM2\n" loses its 8-character prefix, and the trimmed rest gives
    // "COM2".
    return linha.mid(8).trimmed();
}

void TF_PortaImpressao::b_OKClick()
{
    // The text is trimmed, so a name made only of blanks counts as no choice and stray spaces are
    // not stored.
    const QString escolhida = ComboBox1->currentText().trimmed();
    if (escolhida.isEmpty()) {
        forms::Operator::current().message(forms::Operator::Icon::Critical, QString(),
                                           QStringLiteral("A porta de impressão não foi selecionada!"));
        return;
    }
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so the
    // previous choice survives a failed write.
    QSaveFile f(arquivo());
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        f.write((QStringLiteral("[PORTA] ") + escolhida + u'\n').toUtf8());
        f.commit();
    }
    // porta is set only here, right before accept, so it holds a confirmed port.
    porta = escolhida;
    accept();
}

} // namespace korva::labels
