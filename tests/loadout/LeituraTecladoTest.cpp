// The keyboard-emulating reader at the dock, through the real detail screen shown offscreen: key
// events stamped at reader speed (a key every 5 ms, then Enter) go to whatever has the focus, as
// the reader's do. The code field holds the focus from the opening on, an empty Enter does
// nothing, and scans made while the real message window is open are kept and read in order after
// it closes, while the operator's own Enter still answers the window.
#include "LeituraFixture.h"

#include "forms/LeituraTeclado.h"
#include "loads/TF_MensagemExpedicaoNovo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

class LeituraTecladoTest : public korva::test::LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        forms::FilaLeituras::atual().limpa();
        // The dock operator: may type codes, so the code field is enabled.
        planta.sql(QStringLiteral("DELETE FROM KORVA_RH.FUNCIONARIO WHERE lower(USERNAME) = lower($1)"), {usuario});
        planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODBAR_MANUAL_EXPEDICAO) "
                                  "VALUES (nextval('KORVA_VEN.SQ_ENTIDADE'), 'Operador', $1, 1)"), {usuario});
    }
    void TearDown() override
    {
        forms::FilaLeituras::atual().limpa();
        LeituraFixture::TearDown();
    }

    // The screen as the load list opens it: modal, shown, its show handler run, active.
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> mostraTela()
    {
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(contexto());
        tela->setWindowModality(Qt::ApplicationModal);
        tela->show();
        tela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        return tela;
    }

    // Back to the screen once a window closed, as the window manager gives it back the keyboard.
    static void volta(QWidget &tela)
    {
        tela.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&tela));
    }

    // One key press and release at `instante` (ms), sent where the focus is.
    void tecla(int codigo, const QString &texto)
    {
        QWidget *alvo = QApplication::focusWidget();
        ASSERT_NE(alvo, nullptr) << "no control has the focus";
        QKeyEvent aperta(QEvent::KeyPress, codigo, Qt::NoModifier, texto);
        aperta.setTimestamp(quint64(instante));
        QApplication::sendEvent(alvo, &aperta);
        if (!QApplication::focusWidget())
            return;
        QKeyEvent solta(QEvent::KeyRelease, codigo, Qt::NoModifier, texto);
        solta.setTimestamp(quint64(instante));
        QApplication::sendEvent(QApplication::focusWidget(), &solta);
    }

    // The reader: the code's characters 5 ms apart, then Enter.
    void le(const QString &codigo)
    {
        instante += 1000;   // scans come far apart from each other
        for (const QChar c : codigo) {
            tecla(c.toUpper().unicode(), QString(c));
            instante += 5;
        }
        tecla(Qt::Key_Return, QStringLiteral("\r"));
    }

    // The operator's Enter, long after the last key.
    void enter()
    {
        instante += 2000;
        tecla(Qt::Key_Return, QStringLiteral("\r"));
    }

    // The refusal window: the real message window, with `enquantoAberta` run on it while open.
    void janelaReal(ScriptedOperator &op, std::function<void(loads::TF_MensagemExpedicaoNovo &)> enquantoAberta)
    {
        op.onMensagem([](const forms::MensagemExpedicao &m) { return loads::TF_MensagemExpedicaoNovo::ExibeMensagem(m); });
        op.onModal([this, enquantoAberta](QWidget *w) {
            auto *janela = qobject_cast<loads::TF_MensagemExpedicaoNovo *>(w);
            if (!janela) {
                ADD_FAILURE() << "not the message window: " << w->objectName().toStdString();
                return 0;
            }
            enquantoAberta(*janela);
            return 0;
        });
    }

    // First in, first out by expiry that refuses a box 5 days younger than the oldest free one.
    // Returns the refused box; boxes made by caixa(20, 10) pass.
    QString caixaRecusada()
    {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.LINHA SET HABILITA_PEPS = 2, DIAS_ALERTA_PEPS = 2, DIAS_BLOQUEIO_PEPS = 5 "
                                  "WHERE SEQUENCIAL_LINHA = (SELECT SEQUENCIAL_LINHA FROM KORVA_VEN.PRODUTO "
                                  "WHERE SEQUENCIAL_PRODUTO = $1::numeric)"), {produto});
        caixa(20, 10);   // the oldest free box
        return caixa(20, 5);
    }

    // The boxes linked to the item, in the order they were read.
    QStringList lidas()
    {
        const QVariant v = planta.sql(QStringLiteral("SELECT string_agg(NUMERO_CAIXA, ',' ORDER BY ID_ITEM_PEDIDO_LOTE) "
                                                     "FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        return v.isNull() ? QStringList() : v.toString().split(QLatin1Char(','));
    }

    qint64 instante = 100000;
};

TEST_F(LeituraTecladoTest, CodeFieldHasTheFocusFromTheOpeningAndKeepsItThroughEmptyEnters)
{
    const QString a = caixa(), b = caixa();
    ScriptedOperator op;
    auto tela = mostraTela();
    // the first scan after opening the load is read
    EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    le(a);
    EXPECT_EQ(lidas(), QStringList{a});
    EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
    // a misread or a double press: nothing happens and the focus stays
    enter();
    le(QString());
    EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    le(b);
    EXPECT_EQ(lidas(), (QStringList{a, b}));
    EXPECT_TRUE(op.calls.empty()) << op.calls.front().text.toStdString();
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000002"));
}

TEST_F(LeituraTecladoTest, ScanDuringARefusalStaysQueuedUntilTheOperatorsEnter)
{
    const QString recusada = caixaRecusada();
    const QString a = caixa(20, 10), b = caixa(20, 10);
    ScriptedOperator op;
    auto tela = mostraTela();
    janelaReal(op, [&](loads::TF_MensagemExpedicaoNovo &janela) {
        EXPECT_FALSE(janela.lblNatureza->isHidden());
        EXPECT_EQ(janela.lblNatureza->text(), QStringLiteral("LEITURA RECUSADA"));
        EXPECT_TRUE(janela.lblLeituraPendente->isHidden());
        const int altura = janela.height();
        le(a);
        // the scan did not answer the window: it stays, and says a read waits
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.leiturasPendentes(), 1);
        EXPECT_FALSE(janela.lblLeituraPendente->isHidden());
        EXPECT_EQ(janela.lblLeituraPendente->text(), QStringLiteral("1 leitura aguardando"));
        EXPECT_GT(janela.height(), altura);
        EXPECT_EQ(links(a), 0);   // not read while the refusal shows
        enter();
        EXPECT_FALSE(janela.isVisible());
    });
    le(recusada);
    EXPECT_EQ(links(recusada), 0);
    EXPECT_EQ(lidas(), QStringList{a});
    volta(*tela);
    EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    le(b);
    EXPECT_EQ(lidas(), (QStringList{a, b}));
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), 1u);
    EXPECT_EQ(op.calls[0].nature, forms::NaturezaMensagem::Recusa);
    EXPECT_TRUE(forms::FilaLeituras::atual().vazia());
}

TEST_F(LeituraTecladoTest, ThreeScansWhileTheWindowIsOpenAreReadInOrderEachThroughTheWholeRead)
{
    const QString recusada = caixaRecusada();
    const QString a = caixa(20, 10), b = caixa(20, 10);
    ScriptedOperator op;
    auto tela = mostraTela();
    janelaReal(op, [&](loads::TF_MensagemExpedicaoNovo &janela) {
        le(b);
        le(recusada);   // refused again once its turn comes
        le(a);
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.lblLeituraPendente->text(), QStringLiteral("3 leituras aguardando"));
        enter();
    });
    // the second refusal of the same box is answered by the scripted operator
    le(recusada);
    EXPECT_EQ(lidas(), (QStringList{b, a}));
    EXPECT_EQ(links(recusada), 0);
    const auto mensagens = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_EQ(mensagens[1].text, mensagens[0].text);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000002"));
    volta(*tela);
    EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
}

TEST_F(LeituraTecladoTest, OperatorsEnterStillAnswersTheWindowAsItsRoutineSays)
{
    // The message panel: Enter closes it.
    {
        const QString recusada = caixaRecusada();
        ScriptedOperator op;
        auto tela = mostraTela();
        bool fechou = false;
        janelaReal(op, [&](loads::TF_MensagemExpedicaoNovo &janela) {
            enter();
            fechou = !janela.isVisible();
            EXPECT_EQ(janela.leiturasPendentes(), 0);
        });
        le(recusada);
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(op.modalActions.empty());
        volta(*tela);
        EXPECT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    }
    // An option panel: Enter presses the focused option; a scan in between presses none.
    {
        loads::TF_MensagemExpedicaoNovo janela;
        forms::MensagemExpedicao m;
        m.rotina = forms::RotinaMensagem::OpcaoCargaMaxima;
        m.texto = QStringLiteral("Peso da carga atingiu a Capacidade do veículo");
        janela.Prepara(m);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        janela.opcoes(janela.PanelOpcaoCargaMaxima).at(1)->setFocus();   // "Liberar carga"
        le(QStringLiteral("10000106"));
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.Resultado(), 0);
        enter();
        EXPECT_FALSE(janela.isVisible());
        EXPECT_EQ(janela.Resultado(), 3);
        EXPECT_EQ(forms::FilaLeituras::atual().proxima(), QStringLiteral("10000106"));
    }
}

} // namespace
