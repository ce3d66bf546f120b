// The label commands on the real detail screen: the reprint of the last label and the printer
// dialog.
#include "DetalheFixture.h"

#include "devices/PastaTrabalho.h"
#include "labels/TF_ExpedicaoNovoDetalheImpressora.h"
#include "loadout/EtiquetaDetalhe.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

// Fixture for the label commands on the real detail screen. Each test gets its own cache folder.
class TelaEtiquetaTest : public korva::test::DetalheFixture {
protected:
    TelaEtiquetaTest() : DetalheFixture(QStringLiteral("doca-etiqueta")) {}
    void SetUp() override
    {
        DetalheFixture::SetUp();
        // The screen sees only XDG_CACHE_HOME, pointed at this test's temporary folder. Every
        // other variable reads as empty.
        host::Workstation::current().environment = [this](const QString &nome) {
            return nome == QLatin1String("XDG_CACHE_HOME") ? cache.path() : QString();
        };
    }
    QTemporaryDir cache;
};

TEST_F(TelaEtiquetaTest, UltimaEtiquetaSemTaraSemLoteESemCaixa)
{
    auto tela = abreTela();
    // The scale mode enables the button.
    tela->B_UltimaEtiqueta->setEnabled(true);
    // NumEdit1 holds the lot and NumEdit2 the tare.
    QLineEdit *lote = tela->NumEdit1;
    struct Caso {
        const char *tara, *lote, *mensagem;
    };
    // Each case leaves out one thing: no tare, then no lot, then both given but no label made yet.
    // Each click must show only the matching message, at size 28.
    for (const Caso &c : {Caso{"0", "5", "Informe a Tara !"}, Caso{"0,9", "0", "Informe o Lote !"},
                          Caso{"0,9", "5", "Etiqueta Inexistente !"}}) {
        SCOPED_TRACE(c.mensagem);
        op.calls.clear();
        tela->NumEdit2->setText(QString::fromLatin1(c.tara));
        lote->setText(QString::fromLatin1(c.lote));
        tela->B_UltimaEtiqueta->click();
        const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(m[0].size, 28);
    }
    // No case may write a print file.
    EXPECT_FALSE(QFile::exists(devices::PastaTrabalho() + QStringLiteral("etiqueta.txt")));
}

TEST_F(TelaEtiquetaTest, DialogoDaImpressoraMudaAPortaDaSessao)
{
    // Another section of PORT.INI (the scale's) stays as it was.
    devices::GravarIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("Balanca"), QStringLiteral("Port"), QStringLiteral("COM3"));
    // The screen gets a pointer to this string, so a port picked in the dialog changes the
    // session's port itself.
    QString portaSessao = QStringLiteral("LPT1");   // the load screen's porta_impressora
    loads::ContextoExpedicao c = contexto();
    c.portaImpressora = portaSessao;
    c.portaSessao = &portaSessao;
    // The detail screen is built from the context that carries that pointer.
    auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
    tela->FormShow();
    auto *botao = tela->findChild<QToolButton *>(QStringLiteral("b_impressora"));
    ASSERT_NE(botao, nullptr);
    EXPECT_EQ(botao->text(), QStringLiteral("I&mpressora"));
    EXPECT_EQ(botao->toolTip(), QStringLiteral("Porta da Impressora"));
    ASSERT_NE(tela->findChild<QAction *>(QStringLiteral("Impressora1")), nullptr);
    QString mostrada;
    // Stands in for the user in the modal dialog. It records the port the dialog opened with and
    // picks LPT2. It checks that the session string has already changed, then closes the dialog.
    op.onModal([&](QWidget *janela) {
        auto *combo = janela->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        mostrada = combo->currentText();
        combo->setCurrentText(QStringLiteral("LPT2"));
        EXPECT_EQ(portaSessao, QStringLiteral("LPT2"));   // at once, before the dialog closes
        janela->close();
        return 0;
    });
    botao->click();
    EXPECT_EQ(mostrada, QStringLiteral("LPT1"));
    // The choice reaches the screen and PORT.INI under the F_ExpedicaoNovo section. The Balanca
    // section written above is left alone.
    EXPECT_EQ(loadout::PortaImpressoraSessao(*tela), QStringLiteral("LPT2"));
    EXPECT_EQ(devices::LerIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("F_ExpedicaoNovo"), QStringLiteral("PORT")),
              QStringLiteral("LPT2"));
    EXPECT_EQ(devices::LerIniTrabalho(QStringLiteral("PORT.INI"), QStringLiteral("Balanca"), QStringLiteral("Port")),
              QStringLiteral("COM3"));
    // The next load of the session prints there too.
    tela.reset();
    // A new screen built from the same context, whose session string now holds LPT2.
    auto proxima = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
    EXPECT_EQ(loadout::PortaImpressoraSessao(*proxima), QStringLiteral("LPT2"));
}

TEST_F(TelaEtiquetaTest, DialogoDaPortaDeImpressaoGravaSuaLinha)
{
    labels::TF_PortaImpressao dlg;
    // Confirming an empty choice shows one message and writes no file.
    dlg.ComboBox1->setCurrentText(QString());
    dlg.b_OK->click();
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message)[0].text, QStringLiteral("A porta de impressão não foi selecionada!"));
    EXPECT_FALSE(QFile::exists(labels::TF_PortaImpressao::arquivo()));
    dlg.ComboBox1->setCurrentText(QStringLiteral("GENERIC"));
    dlg.b_OK->click();
    QFile f(labels::TF_PortaImpressao::arquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds a single "[PORTA] <port>" line. A newly built dialog reads that line back as
    // its current choice.
    EXPECT_EQ(f.readAll(), QByteArray("[PORTA] GENERIC\n"));
    EXPECT_EQ(labels::TF_PortaImpressao().ComboBox1->currentText(), QStringLiteral("GENERIC"));
    EXPECT_EQ(dlg.b_OK->toolTip(), QStringLiteral("Confirma a Porta de Impressão"));
}

} // namespace
