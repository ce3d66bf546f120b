// The loading screens' message window: its routines' answers, layouts and keys, the bars it
// fills from the message context and the detail screen, the reader's beeps and the label
// details of a first-in-first-out message.
#include "host/HostFixture.h"

#include "Planta.h"
#include "db/Query.h"
#include "forms/WindowOperator.h"
#include "host/Seams.h"
#include "host/U_KORVA.h"
#include "loadout/LayoutCodigoBarras.h"
#include "loads/BarrasMensagem.h"
#include "loads/ContextoMensagemDetalhe.h"
#include "loads/TF_MensagemExpedicaoNovo.h"
#include "loads/TF_MensagemExpedicaoNovoDetalheEtiqueta.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSoundEffect>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace korva;
using forms::RotinaMensagem;
using korva::test::Planta;
using korva::test::TestDatabase;

namespace {

// The detail screen as the message window sees it, over the test database.
class DetalheTeste : public loads::ContextoMensagemDetalhe {
public:
    // Set per case by the bars test. It is true only for the cases whose codes name a pallet, such
    // as "P123".
    bool pallets = false;
    double pedido = 0;
    int peps = 1;
    // The default 1 offers every out-of-range option. The weight test sets 0 and then sees only
    // two visible options.
    int exibeNaoAceitaEncerra = 1;
    // SetUp fills this with the plant's company. reabreLoteEntrada binds it, so only boxes in that
    // company's storerooms are reopened.
    int empresa = 0;
    // Per case in the label-details test: 1 adds the returned box I-DEVOLVIDA to the expected
    // list.
    int devolucao = 0;
    QString produtoMsg;
    // Set by the label-details test to ten days after the server's date at 08:00. Boxes printed
    // later than this are left out.
    QDateTime baseMsg;
    // Only the "S" type, with feedback 1 and an open port, gets the five bells in the serial test.
    // "T" gets nothing.
    QString tipo = QStringLiteral("T");
    int feedback = 0;
    // Not owned. The serial test points it at a port local to each case and sets it back to
    // nullptr after the loop.
    QSerialPort *porta = nullptr;
    QStringList padroesEan;   // the EAN patterns looked up, in order

    bool leituraDePallets() const override { return pallets; }
    double sequencialPedido() const override { return pedido; }
    int habilitaPeps() const override { return peps; }
    int exibeOpcaoNaoAceitaEncerra() const override { return exibeNaoAceitaEncerra; }
    int empresaRomaneio() const override { return empresa; }
    int incluirDevolucaoPeps() const override { return devolucao; }
    QString codigoProdutoMsg() const override { return produtoMsg; }
    QDateTime dataBaseMsg() const override { return baseMsg; }
    QString tipoLeitor() const override { return tipo; }
    int feedBackLeitorSerial() const override { return feedback; }
    QSerialPort *comPortLeitor() override { return porta; }

    // Forwards to the shared barcode-parameter lookup and keeps only position and digit count, the
    // two fields the window's layout uses.
    loads::CampoLayout localizaParametros(int chave, const QString &campo) override
    {
        const loadout::CampoCodigoBarras c = loadout::LocalizaParametros(chave, campo);
        return {c.posicao, c.qtdDigitos};
    }
    QString localizaProduto(const QString &padraoEan) override
    {
        // Appended before the lookup, so a pattern that finds nothing is still recorded. The bars
        // test checks both the patterns and their order.
        padroesEan.append(padraoEan);
        const QVariant codigo = loadout::LocalizaProduto(padraoEan).value(QStringLiteral("CODIGO_PRODUTO"));
        // A null code becomes an empty string. Otherwise the 64-bit integer is printed plainly, so
        // 990001 gives "990001" with no separators.
        return codigo.isNull() ? QString() : QString::number(codigo.toLongLong());
    }
    QVariantMap reabreLoteEntrada(const QString &numeroCaixa) override
    {
        // An empty box number never reaches the database.
        if (numeroCaixa.isEmpty())
            return {};
        // Only unshipped boxes of the detail's own company match. The printed date falls back to
        // the production date, and the highest ID_LOTE_ENTRADA comes first.
        db::Query q(host::Database1(), QStringLiteral(
            "SELECT p.CODIGO_PRODUTO, l.PESO, COALESCE(l.DATA_IMPRESSA, l.DATA_PRODUCAO) AS DATA_IMPRESSA "
            "  FROM KORVA_PCP.LOTE_ENTRADA l "
            "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = l.CODIGO_ALMOXARIFADO "
            "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO "
            " WHERE l.NUMERO_CAIXA = :NUMERO_CAIXA AND a.CODIGO_EMPRESA = :EMPRESA AND l.EXPEDIDO = 0 "
            " ORDER BY l.ID_LOTE_ENTRADA DESC"));
        q.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).bind(QStringLiteral("EMPRESA"), empresa).open();
        // No matching box gives an empty map, the same answer as an empty number.
        if (q.isEmpty())
            return {};
        return {{QStringLiteral("CODIGO_PRODUTO"), q.value(QStringLiteral("CODIGO_PRODUTO"))},
                {QStringLiteral("PESO"), q.value(QStringLiteral("PESO"))},
                {QStringLiteral("DATA_IMPRESSA"), q.value(QStringLiteral("DATA_IMPRESSA"))}};
    }
};

using Janela = loads::TF_MensagemExpedicaoNovo;

// Matches the caption exactly, ampersand mnemonics included. Gives nullptr when the routine's
// panel has no such option.
QPushButton *opcao(Janela *janela, RotinaMensagem rotina, const QString &legenda)
{
    for (QPushButton *b : janela->opcoes(janela->painel(rotina)))
        if (b->text() == legenda)
            return b;
    return nullptr;
}

// Keeps the order in which opcoes lists the buttons, so comparisons with a fixed QStringList also
// check the order of the visible options.
QStringList visiveis(Janela *janela, RotinaMensagem rotina)
{
    QStringList legendas;
    for (QPushButton *b : janela->opcoes(janela->painel(rotina)))
        if (b->isVisible())
            legendas.append(b->text());
    return legendas;
}

class MensagemExpedicaoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // No error sound file: the alert beeps.
        host::Workstation::current().environment = [this](const QString &nome) {
            return nome == QLatin1String("KORVA_SOM_ERRO") ? somErro : QString();
        };
        detalhe.empresa = planta.empresa();
        // The empresa field is set before install, so the window never sees the default 0 company.
        loads::ContextoMensagemDetalhe::install(&detalhe);
        // Starts each test with an empty code and zero quantities. The bars test redefines this
        // per case before showing the window.
        forms::DefineContextoMensagem({}, QStringLiteral("0"), 0, 0, 0, 0);
    }
    void TearDown() override
    {
        // detalhe is a fixture member, so the installed pointer is cleared before the fixture goes
        // away and no later code reaches it.
        loads::ContextoMensagemDetalhe::install(nullptr);
        HostFixture::TearDown();
    }

    // Runs `rotina` on the real operator; `acao` works on the message window while it is shown.
    int comJanela(const std::function<int(forms::Operator &)> &rotina, const std::function<void(Janela *)> &acao)
    {
        // The handler gets the modal widget. Anything other than the message window fails the
        // expectation and acao is skipped. The routine's answer then comes from what acao clicked
        // or closed.
        op.onModal([acao](QWidget *w) {
            auto *janela = qobject_cast<Janela *>(w);
            EXPECT_NE(janela, nullptr);
            if (janela)
                acao(janela);
            return 0;
        });
        // Runs against the WindowOperator, so the real message window is built and shown rather
        // than a scripted answer.
        return rotina(real);
    }

    // Uses the database server's date, so expectations follow the same clock the code under test
    // reads with current_date.
    QString hoje() { return sql(QStringLiteral("SELECT to_char(current_date, 'DD/MM/YYYY')")).toString(); }
    QVariant admin(const QString &texto, const QVariantList &valores = {})
    {
        return TestDatabase::instance().admin(texto, valores);
    }
    int almoxarifado(int empresa)
    {
        // Static across the whole test process, so each call yields a new code: 7101, 7102 and so
        // on, even across tests.
        static int proximo = 7100;
        admin(QStringLiteral("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA) "
                             "VALUES ($1, 'Câmara', $2)"),
              {++proximo, empresa});
        return proximo;
    }

    forms::WindowOperator real;
    DetalheTeste detalhe;
    Planta planta;
    QString somErro = QStringLiteral("/nao/existe/Erro.wav");
};

TEST_F(MensagemExpedicaoTest, EachOptionAnswersAsItsRoutineMapsItsTag)
{
    using R = RotinaMensagem;
    // Each routine is adapted to int(Operator &). Routines returning bool are cast, so true
    // becomes 1, and AvisoProdutoDiferente, which returns nothing, reports 0.
    const auto limiteMaximoPeso = [](forms::Operator &o) { return o.OpcaoLimiteMaximo(true); };
    const auto limiteMaximoQtde = [](forms::Operator &o) { return o.OpcaoLimiteMaximo(false); };
    const auto limiteMinimo = [](forms::Operator &o) { return int(o.OpcaoLimiteMinimo()); };
    const auto foraPedido = [](forms::Operator &o) { return int(o.OpcaoProdutoForaPedido()); };
    const auto atingida = [](forms::Operator &o) { return int(o.OpcaoQuantidadeAtingida()); };
    const auto pesoFora = [](forms::Operator &o) { return o.OpcaoPesoForaFaixa(); };
    const auto diferente = [](forms::Operator &o) { o.AvisoProdutoDiferente(); return 0; };
    const auto cargaMaxima = [](forms::Operator &o) { return o.OpcaoCargaMaxima(); };
    const auto arquivo = [](forms::Operator &o) { return o.OpcaoArquivoComErros(); };

    struct Caso {
        R rotina;
        std::function<int(forms::Operator &)> chamada;
        // Expected window height in pixels. The width is always 710.
        int altura;
        QString titulo;
        QString legenda;   // empty: the window is closed without an option
        // The routine's return value for that caption. For example, "Aceita o produto e Continua
        // ?" in the out-of-range panel gives 3.
        int resultado;
    };
    const QString peso = QStringLiteral("O peso desse produto ultrapassou o limite máximo! ");
    const QString quantidade = QStringLiteral("A quantidade desse produto ultrapassou o limite máximo! ");
    const QString minimo = QStringLiteral("O peso desse produto atingiu o limite mínimo ! ");
    const QString troca = QStringLiteral("Este produto não pertence a este Pedido !");
    const QString liberacao = QStringLiteral("A quantidade total desse produto já foi atingida !");
    const QString faixa = QStringLiteral("Peso menor que o mínimo ou maior que o máximo permitido! ");
    const QString erros = QStringLiteral("O Arquivo importado possue erros !");
    const QString carga = QStringLiteral("Peso da carga atingiu a Capacidade do veículo");
    // One row per showing of the window. A routine appears once for each caption tried, plus once
    // closed without an option where it has such a row.
    const Caso casos[] = {
        {R::OpcaoLimiteMaximo, limiteMaximoPeso, 320, peso, QStringLiteral("Não aceita o produto e Continua ?"), 0},
        {R::OpcaoLimiteMaximo, limiteMaximoPeso, 320, peso, QStringLiteral("Não aceita o produto e Encerra ?"), 1},
        {R::OpcaoLimiteMaximo, limiteMaximoQtde, 320, quantidade, QStringLiteral("Aceita o produto e Encerra ?"), 2},
        {R::OpcaoLimiteMaximo, limiteMaximoQtde, 320, quantidade, {}, 0},
        {R::OpcaoLimiteMinimo, limiteMinimo, 250, minimo, QStringLiteral("Deseja Continuar ?"), 0},
        {R::OpcaoLimiteMinimo, limiteMinimo, 250, minimo, QStringLiteral("Deseja Encerrar ?"), 1},
        {R::OpcaoProdutoForaPedido, foraPedido, 280, troca, QStringLiteral("Deseja Cancelar ?"), 0},
        {R::OpcaoProdutoForaPedido, foraPedido, 280, troca,
         QStringLiteral("Deseja substituir este produto por outro ?"), 1},
        {R::OpcaoQuantidadeAtingida, atingida, 280, liberacao, QStringLiteral("Deseja Cancelar ?"), 0},
        {R::OpcaoQuantidadeAtingida, atingida, 280, liberacao,
         QStringLiteral("Deseja liberar expedição deste produto ?"), 1},
        {R::OpcaoQuantidadeAtingida, atingida, 280, liberacao, {}, 0},
        {R::OpcaoPesoForaFaixa, pesoFora, 320, faixa, QStringLiteral("Não aceita o produto e Continua ?"), 0},
        {R::OpcaoPesoForaFaixa, pesoFora, 320, faixa, QStringLiteral("Não aceita o produto e Encerra ?"), 1},
        {R::OpcaoPesoForaFaixa, pesoFora, 320, faixa, QStringLiteral("Aceita o produto e Continua ?"), 3},
        {R::AvisoProdutoDiferente, diferente, 240,
         QStringLiteral("O produto lido na etiqueta é diferente do informado"), QStringLiteral("Retorna"), 0},
        {R::OpcaoCargaMaxima, cargaMaxima, 320, carga, QStringLiteral("Voltar"), 0},
        {R::OpcaoCargaMaxima, cargaMaxima, 320, carga, QStringLiteral("Liberar carga"), 3},
        {R::OpcaoArquivoComErros, arquivo, 320, erros, QStringLiteral("Exibir relatório de erros ?"), 3},
        {R::OpcaoArquivoComErros, arquivo, 320, erros, QStringLiteral("Cancelar operação ?"), 1},
        {R::OpcaoArquivoComErros, arquivo, 320, erros, {}, 0},
    };
    for (const Caso &c : casos) {
        // Names the routine and the caption, so a failing row can be told apart from the others of
        // the same routine.
        SCOPED_TRACE((forms::nomeRotina(c.rotina) + u' ' + c.legenda).toStdString());
        const int resultado = comJanela(c.chamada, [&](Janela *janela) {
            EXPECT_EQ(janela->windowTitle(), QStringLiteral("Mensagem"));
            EXPECT_EQ(janela->size(), QSize(710, c.altura));
            QWidget *painel = janela->painel(c.rotina);
            EXPECT_TRUE(painel->isVisible());
            EXPECT_FALSE(janela->PanelMsg->isVisible());
            // The heading is the panel's first direct QLabel child. Labels nested deeper are not
            // searched.
            EXPECT_EQ(painel->findChild<QLabel *>({}, Qt::FindDirectChildrenOnly)->text(), c.titulo);   // the heading
            // The first option of the shown panel must hold the keyboard focus as soon as the
            // window is up.
            EXPECT_EQ(QApplication::focusWidget(), janela->opcoes(painel).first());   // the first option
            if (c.rotina == R::OpcaoArquivoComErros) {   // its bars keep their first texts
                EXPECT_EQ(janela->BarProduto->secoes(), loads::SecoesProdutoIniciais());
                EXPECT_EQ(janela->BarQuantidade->secoes(), loads::SecoesQuantidadeIniciais());
            }
            if (c.legenda.isEmpty()) {
                // Closing without an option gives 0 in every such row: the weight-limit,
                // quantity-reached and file-error routines.
                janela->close();
                return;
            }
            QPushButton *botao = opcao(janela, c.rotina, c.legenda);
            // An ASSERT here leaves only the lambda. The result check after comJanela still runs
            // for the row.
            ASSERT_NE(botao, nullptr);
            EXPECT_TRUE(botao->isVisible());
            botao->click();
            // A click both answers and hides the window. The value is only read after the modal
            // loop returns.
            EXPECT_FALSE(janela->isVisible());
        });
        EXPECT_EQ(resultado, c.resultado);
    }
}

TEST_F(MensagemExpedicaoTest, WeightOutOfRangeWithoutTheCloseOptionAnswersOnlyZeroOrThree)
{
    // Hides the "Encerra" option, leaving only the answers 0 and 3 reachable.
    detalhe.exibeNaoAceitaEncerra = 0;
    for (const auto &[legenda, esperado] : {std::pair{QStringLiteral("Não aceita o produto e Continua ?"), 0},
                                            std::pair{QStringLiteral("Aceita o produto e Continua ?"), 3}}) {
        const int resultado = comJanela([](forms::Operator &o) { return o.OpcaoPesoForaFaixa(); }, [&](Janela *janela) {
            EXPECT_EQ(visiveis(janela, RotinaMensagem::OpcaoPesoForaFaixa),
                      QStringList({QStringLiteral("Não aceita o produto e Continua ?"),
                                   QStringLiteral("Aceita o produto e Continua ?")}));
            // The captions come from the visible list checked just above, so each click hits a
            // shown button.
            opcao(janela, RotinaMensagem::OpcaoPesoForaFaixa, legenda)->click();
        });
        EXPECT_EQ(resultado, esperado) << legenda.toStdString();
    }
}

TEST_F(MensagemExpedicaoTest, EnterClosesTheMessageAndTheProductNotInOrderPanelElsewherePressesTheFocusedOption)
{
    struct Caso {
        std::function<int(forms::Operator &)> chamada;
        RotinaMensagem rotina;
        QString foco;   // option given the focus before Enter; empty leaves the first
        int resultado;
    };
    const auto foraPedido = [](forms::Operator &o) { return int(o.OpcaoProdutoForaPedido()); };
    const auto limiteMinimo = [](forms::Operator &o) { return int(o.OpcaoLimiteMinimo()); };
    const auto cargaMaxima = [](forms::Operator &o) { return o.OpcaoCargaMaxima(); };
    const Caso casos[] = {
        {foraPedido, RotinaMensagem::OpcaoProdutoForaPedido, QStringLiteral("Deseja substituir este produto por outro ?"), 0},
        {limiteMinimo, RotinaMensagem::OpcaoLimiteMinimo, {}, 0},
        {limiteMinimo, RotinaMensagem::OpcaoLimiteMinimo, QStringLiteral("Deseja Encerrar ?"), 1},
        {cargaMaxima, RotinaMensagem::OpcaoCargaMaxima, QStringLiteral("Liberar carga"), 3},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE((forms::nomeRotina(c.rotina) + u' ' + c.foco).toStdString());
        const int resultado = comJanela(c.chamada, [&](Janela *janela) {
            if (!c.foco.isEmpty())
                opcao(janela, c.rotina, c.foco)->setFocus();
            // The key goes to whichever widget holds the focus, as a reader's Enter would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(janela->isVisible());
        });
        EXPECT_EQ(resultado, c.resultado);
    }

    // The message panel: Enter closes it; Esc does not.
    comJanela([](forms::Operator &o) { o.MostraMensagem(QStringLiteral("Etiqueta não encontrada!"), 20); return 0; },
              [](Janela *janela) {
                  // In the plain message layout the panel itself takes the focus, so Escape and
                  // Return go straight to it.
                  EXPECT_EQ(QApplication::focusWidget(), janela->PanelMsg);
                  QTest::keyClick(janela->PanelMsg, Qt::Key_Escape);
                  // Escape leaves the window open; only Return closes it.
                  EXPECT_TRUE(janela->isVisible());
                  QTest::keyClick(janela->PanelMsg, Qt::Key_Return);
                  EXPECT_FALSE(janela->isVisible());
              });
}

TEST_F(MensagemExpedicaoTest, MessageLayoutsAndTheirHeights)
{
    const QString texto = QStringLiteral("Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas mais antigas.");
    struct Caso {
        bool longo, detalhes;
        int altura;
    };
    // Only the short layout without details is 180 pixels high. Any long or detailed message is
    // 250.
    for (const Caso c : {Caso{false, false, 180}, Caso{false, true, 250}, Caso{true, false, 250}, Caso{true, true, 250}}) {
        SCOPED_TRACE(testing::Message() << "longo " << c.longo << " detalhes " << c.detalhes);
        comJanela([&](forms::Operator &o) { o.MostraMensagem(texto, 16, c.longo, c.detalhes); return 0; },
                  [&](Janela *janela) {
                      EXPECT_EQ(janela->size(), QSize(710, c.altura));
                      EXPECT_TRUE(janela->PanelMsg->isVisible());
                      EXPECT_EQ(janela->pnlDetalhes->isVisible(), c.detalhes);
                      EXPECT_EQ(janela->btnDetalhesEtiqueta->text(), QStringLiteral("&Detalhes"));
                      // Label14 is shown only in the long layout. There the carriage return
                      // becomes a newline and the caption label stays empty.
                      EXPECT_EQ(janela->Label14->isVisible(), c.longo);
                      if (c.longo) {
                          EXPECT_EQ(janela->Label14->text(),
                                    QStringLiteral("Etiqueta lida não atende o critério de PEPS.\n Existem etiquetas mais antigas."));
                          EXPECT_TRUE(janela->PanelMsgCaption->text().isEmpty());
                          EXPECT_EQ(janela->Label14->font().pointSize(), 16);
                      } else {
                          // The short layout shows the text unchanged, carriage return included.
                          EXPECT_EQ(janela->PanelMsgCaption->text(), texto);
                          EXPECT_EQ(janela->PanelMsgCaption->font().pointSize(), 16);
                      }
                  });
    }
}

// A refused read and a warning of first in, first out share their text; the heading tells them
// apart, and a message that says neither keeps the window's own height.
TEST_F(MensagemExpedicaoTest, RefusalAndWarningWithTheSameTextLookDifferent)
{
    const QString texto = QStringLiteral("Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas mais antigas.");
    struct Caso {
        forms::NaturezaMensagem natureza;
        QString titulo;
        int altura;
    };
    QStringList estilos;
    // Refusal and warning both grow the window to 280. The undefined kind stays at 250 and hides
    // the heading.
    for (const Caso &c : {Caso{forms::NaturezaMensagem::Recusa, QStringLiteral("LEITURA RECUSADA"), 280},
                          Caso{forms::NaturezaMensagem::Aviso, QStringLiteral("ATENÇÃO"), 280},
                          Caso{forms::NaturezaMensagem::Indefinida, QString(), 250}}) {
        SCOPED_TRACE(c.titulo.toStdString());
        comJanela([&](forms::Operator &o) { o.MostraMensagem(texto, 16, true, true, c.natureza); return 0; },
                  [&](Janela *janela) {
                      EXPECT_EQ(janela->lblNatureza->isVisible(), !c.titulo.isEmpty());
                      EXPECT_EQ(janela->lblNatureza->text(), c.titulo);
                      EXPECT_EQ(janela->Label14->text(), QString(texto).replace(u'\r', u'\n'));
                      EXPECT_EQ(janela->size(), QSize(710, c.altura));
                      // Collected in case order, so index 0 is the refusal and index 1 the
                      // warning.
                      estilos << janela->lblNatureza->styleSheet();
                  });
    }
    // QStringList::value gives an empty string for a missing index, so a skipped showing makes
    // this comparison meaningless rather than crash.
    EXPECT_NE(estilos.value(0), estilos.value(1));
}

TEST_F(MensagemExpedicaoTest, TheScriptedOperatorRecordsTheRoutinesAndAnswersFromItsQueue)
{
    korva::test::ScriptedOperator script;   // installed over the fixture's
    // Answers are consumed in order: the first routine gets 2 and the next choosing routine gets
    // 1. MostraMensagem takes none, as the third call's true shows.
    script.answerOption(2);
    script.answerOption(1);
    forms::Operator &o = forms::Operator::current();
    EXPECT_EQ(o.OpcaoLimiteMaximo(false), 2);
    o.MostraMensagem(QStringLiteral("Caixa já expedida"), 18, true, true);
    EXPECT_TRUE(o.OpcaoQuantidadeAtingida());
    // Each routine is recorded once, message included: three calls for three routines.
    ASSERT_EQ(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[0].title, QStringLiteral("OpcaoLimiteMaximo"));
    // The recorded text is the quantity heading, matching what the real window shows for
    // OpcaoLimiteMaximo(false).
    EXPECT_EQ(script.calls[0].text, QStringLiteral("A quantidade desse produto ultrapassou o limite máximo! "));
    EXPECT_EQ(script.calls[1].title, QStringLiteral("MostraMensagem"));
    EXPECT_EQ(script.calls[1].text, QStringLiteral("Caixa já expedida"));
    EXPECT_EQ(script.calls[1].size, 18);
    EXPECT_TRUE(script.calls[1].longLayout && script.calls[1].details);
}

TEST_F(MensagemExpedicaoTest, BarsDescribeTheBoxOrPalletOfTheCode)
{
    const int outraEmpresa = planta.empresa(QStringLiteral("Outra Planta"));
    // One storeroom for the detail's company and one for another. reabreLoteEntrada only finds the
    // first, so the second box must be described another way.
    const int camara = almoxarifado(detalhe.empresa);
    const int camaraOutra = almoxarifado(outraEmpresa);
    const double produto = planta.produto();
    const QString codigo = admin(QStringLiteral("SELECT CODIGO_PRODUTO::text FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1"),
                                 {produto}).toString();
    // A separate product carries the EAN. The bars can then show 990001 for EAN reads and the
    // plant's product code for box reads.
    const QVariant produtoEan = admin(QStringLiteral(
        "INSERT INTO KORVA_VEN.PRODUTO (CODIGO_PRODUTO, DESCRICAO) VALUES (990001, 'Picanha') RETURNING SEQUENCIAL_PRODUTO"));
    admin(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN) VALUES ($1, '7891230000001')"),
          {produtoEan});

    const auto caixa = [&](const QString &numero, int almox, double peso, const QString &impressa,
                           const QString &producao, const QVariant &pallet) {
        admin(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO, "
                             "DATA_IMPRESSA, DATA_PRODUCAO, ID_PALLET) VALUES ($1, $2, $3, $4, $5::timestamp, $6::timestamp, $7)"),
              {numero, produto, almox, peso, impressa.isEmpty() ? QVariant() : QVariant(impressa), producao, pallet});
    };
    caixa(QStringLiteral("00001234"), camara, 12.5, QStringLiteral("2024-03-05"), QStringLiteral("2024-03-04"), {});
    caixa(QStringLiteral("55550001"), camaraOutra, 7.25, {}, QStringLiteral("2023-11-20"), {});
    // Two boxes on pallet 123: 10 plus 5.5 gives the "15,500" expected for "P123".
    caixa(QStringLiteral("66660001"), camara, 10, {}, QStringLiteral("2024-01-01"), 123);
    caixa(QStringLiteral("66660002"), camara, 5.5, {}, QStringLiteral("2024-01-01"), 123);
    // Pallet 124 is of type 'M' with no boxes. Its bar shows "Misto" and "0,000".
    admin(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (ID_PALLET, TIPO, SEQUENCIAL_PRODUTO) VALUES (123, 'N', $1), (124, 'M', $1)"),
          {produto});

    // Layouts: key 14 box + weight; 15 box + weight + decimals; 20 box + EAN + production date.
    const auto campo = [&](int layout, int chave, const QString &nome, int posicao, int digitos) {
        // Item IDs count up from 9101 across calls. The parent row is inserted once per layout
        // thanks to ON CONFLICT DO NOTHING.
        static int id = 9100;
        admin(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) "
                             "VALUES ($1, $2) ON CONFLICT DO NOTHING"), {layout, chave});
        admin(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                             "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES ($1, $2, $3, $4, $5)"),
              {++id, layout, nome, posicao, digitos});
    };
    // The case codes are 14, 15 and 20 characters long, matching the keys 14, 15 and 20.
    campo(1, 14, QStringLiteral("NUMERO_CAIXA"), 1, 8);
    campo(1, 14, QStringLiteral("PESO_LIQUIDO"), 9, 6);
    campo(2, 15, QStringLiteral("NUMERO_CAIXA"), 1, 8);
    campo(2, 15, QStringLiteral("PESO_LIQUIDO"), 9, 6);
    // With this field, "999900010123453" reads weight digits "012345" and 3 decimals: 12,345.
    // Without it, key 14 reads "012345" with 2 decimals: 123,45.
    campo(2, 15, QStringLiteral("NUMERO_DECIMAIS"), 15, 1);
    campo(3, 20, QStringLiteral("NUMERO_CAIXA"), 1, 8);
    campo(3, 20, QStringLiteral("EAN13"), 9, 6);
    // For "99990002789123240131": box "99990002", EAN digits "789123" and date "240131", shown as
    // 31/01/2024. The layout has no weight, so it shows 0,000.
    campo(3, 20, QStringLiteral("DATA_PRODUCAO"), 15, 6);

    const QString hoje = this->hoje();
    const QStringList rotulos{QStringLiteral(" Código : "), QStringLiteral(" Produto : "), QStringLiteral(" Peso : "),
                              QStringLiteral(" Data : ")};
    const auto barra = [](const QString &c, const QString &p, const QString &peso, const QString &data) {
        return QStringList{QStringLiteral(" Código : ") + c, QStringLiteral(" Produto : ") + p,
                           QStringLiteral(" Peso : ") + peso, QStringLiteral(" Data : ") + data};
    };
    struct Caso {
        bool pallet;
        QString codigo;
        QStringList esperado;
    };
    // Each row gives the code to show and the four product-bar sections expected. The quantity bar
    // is the same for every row.
    const Caso casos[] = {
        // a box of the company's stock
        {false, QStringLiteral("00001234000000"), barra(QStringLiteral("00001234"), codigo, QStringLiteral("12,500"), QStringLiteral("05/03/2024"))},
        // unknown box: weight from the code (2 decimals without the field), today's server date
        {false, QStringLiteral("99990001012345"), barra(QStringLiteral("99990001"), {}, QStringLiteral("123,450"), hoje)},
        {false, QStringLiteral("999900010123453"), barra(QStringLiteral("99990001"), {}, QStringLiteral("12,345"), hoje)},
        // a box of another company: product, weight and production date of its record
        {false, QStringLiteral("55550001000000"), barra(QStringLiteral("55550001"), codigo, QStringLiteral("7,250"), QStringLiteral("20/11/2023"))},
        // EAN found by its beginning; the date YYMMDD, its year in the two-digit window
        {false, QStringLiteral("99990002789123240131"), barra(QStringLiteral("99990002"), QStringLiteral("990001"), QStringLiteral("0,000"), QStringLiteral("31/01/2024"))},
        {false, QStringLiteral("99990002789123990101"), barra(QStringLiteral("99990002"), QStringLiteral("990001"), QStringLiteral("0,000"), QStringLiteral("01/01/1999"))},
        {false, QStringLiteral("999900027891232401AB"), barra(QStringLiteral("99990002"), QStringLiteral("990001"), QStringLiteral("0,000"), QStringLiteral("01/01/2024"))},
        // label text is no wildcard
        {false, QStringLiteral("9999000278_123240131"), barra(QStringLiteral("99990002"), {}, QStringLiteral("0,000"), QStringLiteral("31/01/2024"))},
        // date digits that make no date: the labels alone, the window still shown
        {false, QStringLiteral("99990002789123241350"), rotulos},
        {true, QStringLiteral("P123"), barra(QStringLiteral("123"), codigo, QStringLiteral("15,500"), hoje)},
        {true, QStringLiteral("P124"), barra(QStringLiteral("124"), QStringLiteral("Misto"), QStringLiteral("0,000"), hoje)},
        {true, QStringLiteral("P999"), rotulos},
        {true, QStringLiteral("P12X"), rotulos},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        // Set per case, since pallet and box codes share one loop.
        detalhe.pallets = c.pallet;
        // Cleared so the EAN-order check below sees only this case's lookups.
        detalhe.padroesEan.clear();
        // Asked 1234.5, shipped 10, minimum 0.5, maximum 2000, formatted with ",0.000". This gives
        // "1.234,500", "10,000", "0,500" and "2.000,000".
        forms::DefineContextoMensagem(c.codigo, QStringLiteral(",0.000"), 1234.5, 10, 0.5, 2000);
        QStringList produtoBar, quantidadeBar;
        bool mostrada = false;
        comJanela([](forms::Operator &o) { o.MostraMensagem(QStringLiteral("Etiqueta não encontrada!"), 20); return 0; },
                  [&](Janela *janela) {
                      mostrada = true;
                      produtoBar = janela->BarProduto->secoes();
                      quantidadeBar = janela->BarQuantidade->secoes();
                  });
        // The bars are read while the window is shown. A case that failed to show it would
        // otherwise compare empty lists.
        EXPECT_TRUE(mostrada);
        EXPECT_EQ(produtoBar, c.esperado);
        EXPECT_EQ(quantidadeBar, QStringList({QStringLiteral(" Quantia Pedida : 1.234,500"),
                                              QStringLiteral(" Quantia Expedida : 10,000"),
                                              QStringLiteral(" Quantia Mínima : 0,500"),
                                              QStringLiteral(" Quantia Máxima : 2.000,000")}));
        if (c.codigo == QLatin1String("99990002789123240131")) {   // by its end first, then by its beginning
            EXPECT_EQ(detalhe.padroesEan, QStringList({QStringLiteral("%789123"), QStringLiteral("789123%")}));
        }
    }
}

TEST(FormataNumeroTest, DisplayFormatsWithThePlantsSeparators)
{
    struct Caso {
        const char *formato;
        double valor;
        const char *texto;
    };
    // ",0.000" groups thousands with dots and uses a decimal comma. "0" rounds 1234.4 to "1234".
    // "0.0#" drops a trailing zero: 2.5 gives "2,5". An empty format still prints 12.25 as
    // "12,25".
    const Caso casos[] = {
        {",0.000", 1234567.891, "1.234.567,891"}, {",0.000", 0, "0,000"},   {",0.000", -2.5, "-2,500"},
        {"0", 1234.4, "1234"},                    {"0", 7, "7"},            {"0.00", 1234.567, "1234,57"},
        {"0.00", 0.004, "0,00"},                  {"0.0#", 2.5, "2,5"},    {"", 12.25, "12,25"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(loads::FormataNumero(QString::fromLatin1(c.formato), c.valor), QString::fromUtf8(c.texto))
            << c.formato << ' ' << c.valor;
}

// A real pseudo-terminal: the reader's side is a port the detail screen opens; the test reads
// what reaches the reader.
class Leitor {
public:
    Leitor()
    {
        // Non-blocking, so recebido's reads never hang. grantpt and unlockpt must succeed before
        // the slave side named by ptsname can be opened.
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            throw std::runtime_error("pseudo-terminal unavailable");
        // The slave path the QSerialPort opens. Bytes written there are read from m_fd.
        porta = QString::fromLocal8Bit(::ptsname(m_fd));
    }
    // Only the master is closed here. The port on the slave side is closed by its own owner.
    ~Leitor() { ::close(m_fd); }
    // What reached the reader within `ms` milliseconds of the last byte.
    QByteArray recebido(int ms = 300)
    {
        QByteArray tudo;
        pollfd p{m_fd, POLLIN, 0};
        // Each byte that arrives restarts the wait. Collection stops at the first quiet period of
        // ms milliseconds, on an error, or when read returns zero or less.
        while (::poll(&p, 1, ms) > 0) {
            char buf[64];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0)
                break;
            tudo.append(buf, n);
        }
        return tudo;
    }
    QString porta;

private:
    int m_fd = -1;
};

TEST_F(MensagemExpedicaoTest, FiveBellsReachASerialReaderThatAsksForFeedback)
{
    struct Caso {
        const char *tipo;
        int feedback;
        bool aberta;
        QByteArray esperado;
    };
    // Only the serial reader type with feedback and an open port receives the five bell bytes. Any
    // one of the three missing gives nothing.
    const Caso casos[] = {
        {"S", 1, true, QByteArray(5, '\x07')},
        {"S", 0, true, {}},
        {"T", 1, true, {}},
        {"S", 1, false, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.tipo << ' ' << c.feedback << ' ' << c.aberta);
        Leitor leitor;
        // Declared after the Leitor, so the port is destroyed first and the slave is closed before
        // the master.
        QSerialPort porta;
        porta.setPortName(leitor.porta);
        if (c.aberta) {
            ASSERT_TRUE(porta.open(QIODevice::ReadWrite)) << porta.errorString().toStdString();
        }
        detalhe.tipo = QString::fromLatin1(c.tipo);
        detalhe.feedback = c.feedback;
        detalhe.porta = &porta;
        real.MostraMensagem(QStringLiteral("Etiqueta não encontrada!"), 20);   // no action: not shown, alert sounded
        // Waits 500 ms when bells are due. When nothing should arrive, 150 ms keeps those cases
        // short.
        EXPECT_EQ(leitor.recebido(c.esperado.isEmpty() ? 150 : 500), c.esperado);
    }
    // The port was local to the loop, so the context must not keep pointing at it.
    detalhe.porta = nullptr;
}

TEST_F(MensagemExpedicaoTest, TheErrorSoundIsASettingPlayedWhenItsFileExists)
{
    EXPECT_TRUE(loads::ArquivoSomErro().endsWith(QStringLiteral("/nao/existe/Erro.wav")));
    // An empty setting makes ArquivoSomErro fall back to a path ending in "/c/work/Erro.wav".
    somErro.clear();
    EXPECT_TRUE(loads::ArquivoSomErro().endsWith(QStringLiteral("/c/work/Erro.wav"))) << loads::ArquivoSomErro().toStdString();

    QTemporaryDir pasta;
    somErro = pasta.filePath(QStringLiteral("Erro.wav"));
    QFile wav(somErro);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // Writes a 44-byte file beginning with "RIFF". The file has to exist for the sound to be set,
    // and only the player's source is checked.
    wav.write(QByteArray("RIFF", 4) + QByteArray(40, '\0'));
    wav.close();
    QUrl tocado;
    comJanela([](forms::Operator &o) { o.MostraMensagem(QStringLiteral("Produto vencido!"), 20); return 0; },
              [&](Janela *janela) {
                  // If no QSoundEffect named "PlayerErro" exists, tocado stays empty and the
                  // comparison below fails.
                  if (auto *player = janela->findChild<QSoundEffect *>(QStringLiteral("PlayerErro")))
                      tocado = player->source();
              });
    EXPECT_EQ(tocado, QUrl::fromLocalFile(somErro));
}

// The label details of a first-in-first-out message under the stock rule.
TEST_F(MensagemExpedicaoTest, LabelDetailsListTheOlderFreeStockOfTheProduct)
{
    const int camara = almoxarifado(detalhe.empresa);
    const int camaraOutra = almoxarifado(planta.empresa(QStringLiteral("Outra")));
    const double produto = planta.produto();
    detalhe.produtoMsg = admin(QStringLiteral("SELECT CODIGO_PRODUTO::text FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1"),
                               {produto}).toString();
    // Base ten days after the server's date, at 08:00. Box D, printed at 10:00 on that same day,
    // falls two hours after the base.
    detalhe.baseMsg = QDateTime(QDate::fromString(hoje(), QStringLiteral("dd/MM/yyyy")).addDays(10), QTime(8, 0));
    detalhe.peps = 1;   // by printed date
    // Four combinations of production leftover and permission to ship it. Boxes with (0,0) and
    // (1,1) stay free stock; (1,0) and (0,1) are left out.
    admin(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, SOBRA_PRODUCAO, PERMITI_EXPEDIR_SOBRA) "
                         "VALUES (801, 0, 0), (802, 1, 1), (803, 1, 0), (804, 0, 1)"));

    // Boxes printed `dias` days from today, expiring in 30 days unless said otherwise.
    const auto caixa = [&](const QString &numero, int dias, double peso = 10, int almox = 0, int validade = 30) {
        // Production is today plus dias, printed that day at 10:00, and expiry today plus
        // validade. Returns the new ID so updates can target the box.
        return admin(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO, "
                                    "DATA_PRODUCAO, DATA_IMPRESSA, DATA_VALIDADE) VALUES ($1, $2, $3, $4, current_date + $5::int, "
                                    "current_date + $5::int + time '10:00', current_date + $6::int) RETURNING ID_LOTE_ENTRADA"),
                     {numero, produto, almox ? almox : camara, peso, dias, validade});
    };
    caixa(QStringLiteral("A-LIVRE"), -5, 1000.5);
    // A and B are printed the same day: 1000.5 plus 234 gives the summary row "2 1.234,500".
    caixa(QStringLiteral("B-MESMO-DIA"), -5, 234);
    caixa(QStringLiteral("C-ANTIGA"), -25);
    caixa(QStringLiteral("D-DEPOIS"), 10);                        // not older than the refused box
    caixa(QStringLiteral("E-VENCIDA"), -5, 10, 0, -1);            // expired yesterday
    caixa(QStringLiteral("F-OUTRA-EMPRESA"), -5, 10, camaraOutra);
    const QVariant desbloqueada = caixa(QStringLiteral("G-DESBLOQUEADA"), -4);
    const QVariant bloqueada = caixa(QStringLiteral("H-BLOQUEADA"), -4);
    // Only the latest blocking entry counts. G was blocked, then freed an hour ago, and is listed;
    // H was freed, then blocked, and is not.
    admin(QStringLiteral("INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, BLOQUEADO, DATA_OPERACAO) VALUES "
                         "($1, 1, localtimestamp - interval '2 hours'), ($1, 0, localtimestamp - interval '1 hour'), "
                         "($2, 0, localtimestamp - interval '2 hours'), ($2, 1, localtimestamp - interval '1 hour')"),
          {desbloqueada, bloqueada});
    admin(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_ITEM_LOTE_DEVOLUCAO = 1 WHERE ID_LOTE_ENTRADA = $1"),
          {caixa(QStringLiteral("I-DEVOLVIDA"), -3)});
    for (const auto &[numero, parametro] : {std::pair{"J-SOBRA-00", 801}, std::pair{"K-SOBRA-11", 802},
                                            std::pair{"L-SOBRA-10", 803}, std::pair{"M-SOBRA-01", 804}})
        admin(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PARAMETRO_LOTE = $1 WHERE ID_LOTE_ENTRADA = $2"),
              {parametro, caixa(QString::fromLatin1(numero), -2)});
    const QVariant campanha = caixa(QStringLiteral("N-CAMPANHA"), -2);
    // A shipped box is never offered.
    admin(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET EXPEDIDO = 1 WHERE ID_LOTE_ENTRADA = $1"),
          {caixa(QStringLiteral("O-EXPEDIDA"), -2)});
    host::InsereClausulaIn(97, campanha.toDouble());   // on the dock's session, as the detail screen does

    // D, E, F, H, I, L, M, N and O are absent for the reasons set above each box.
    const QStringList livres{QStringLiteral("A-LIVRE"), QStringLiteral("B-MESMO-DIA"), QStringLiteral("C-ANTIGA"),
                             QStringLiteral("G-DESBLOQUEADA"), QStringLiteral("J-SOBRA-00"), QStringLiteral("K-SOBRA-11")};
    struct Caso {
        const char *nome;
        int devolucao;
        int campanhaItem;
        int criterioDias;   // the item's criterion starts this many days from today; 0: no criterion
        QStringList caixas;
    };
    QStringList comDevolvida = livres;
    comDevolvida.append(QStringLiteral("I-DEVOLVIDA"));
    QStringList desdeCriterio = livres;
    desdeCriterio.removeAll(QStringLiteral("C-ANTIGA"));
    const Caso casos[] = {
        {"free stock", 0, 0, 0, livres},
        {"returned boxes included", 1, 0, 0, comDevolvida},
        {"from the criterion's start", 0, 0, -20, desdeCriterio},
        {"the item's campaign", 0, 7, 0, {QStringLiteral("N-CAMPANHA")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a new load list, order and item, so one case's campaign or criterion
        // never carries into the next.
        const double romaneio = planta.romaneio(detalhe.empresa, QDateTime::currentDateTime());
        detalhe.pedido = planta.pedido(romaneio, detalhe.empresa);
        const double item = planta.item(detalhe.pedido);
        admin(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET ID_CAMPANHA_FIFO = $1 WHERE SEQUENCIAL_ITEM_PEDIDO = $2"),
              {c.campanhaItem ? QVariant(c.campanhaItem) : QVariant(), item});
        // A criterion starting 20 days back at 15:00 drops C, printed 25 days back, and keeps the
        // boxes printed 5 days back or later.
        if (c.criterioDias)
            admin(QStringLiteral("INSERT INTO KORVA_VEN.CRITERIO_EXPEDICAO (SEQUENCIAL_ITEM_PEDIDO, CRITERIO, DATA_INICIAL) "
                                 "VALUES ($1, 'Produção', current_date + $2::int + time '15:00')"),
                  {item, c.criterioDias});
        detalhe.devolucao = c.devolucao;

        QStringList caixas, resumo, cabecalhos;
        QString rodape;
        bool semFoco = false;
        // Handlers are taken in order. The first serves the message window and opens the detail
        // screen; the second serves that detail screen.
        op.onModal([&](QWidget *w) {
            auto *janela = qobject_cast<Janela *>(w);
            janela->btnDetalhesEtiqueta->click();
            // After the click, no widget in the message window holds the focus.
            semFoco = janela->focusWidget() == nullptr;
            return 0;
        });
        op.onModal([&](QWidget *w) {
            auto *d = qobject_cast<loads::TF_MensagemExpedicaoNovoDetalheEtiqueta *>(w);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Detalhes das Etiquetas"));
            rodape = d->lblRodape->text();
            QAbstractItemModel *m = d->grdEtiqueta->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                resumo.append(QStringList{m->index(r, 0).data().toString(), m->index(r, 1).data().toString(),
                                          m->index(r, 2).data().toString()}.join(u' '));
                // Selecting a summary row refills the detail grid with that row's boxes. Boxes are
                // gathered across all rows.
                d->grdEtiqueta->setCurrentIndex(m->index(r, 0));
                QAbstractItemModel *dm = d->grdEtiquetaDetalhe->model();
                for (int i = 0; i < dm->rowCount(); ++i)
                    caixas.append(dm->index(i, 0).data().toString());
            }
            for (QAbstractItemModel *g : {m, d->grdEtiquetaDetalhe->model()})
                for (int col = 0; col < g->columnCount(); ++col)
                    cabecalhos.append(g->headerData(col, Qt::Horizontal).toString());
            return 0;
        });
        real.MostraMensagem(QStringLiteral("Etiqueta lida não atende o critério de PEPS."), 16, true, true);

        // Sorted on both sides, because only which boxes appear is checked, not their order in the
        // grids.
        QStringList ordenadas = caixas;
        ordenadas.sort();
        QStringList esperadas = c.caixas;
        esperadas.sort();
        EXPECT_EQ(ordenadas, esperadas);
        EXPECT_TRUE(semFoco);
        EXPECT_EQ(rodape, QStringLiteral("*Não estão sendo consideradas etiquetas com Data Validade vencida"));
        if (QLatin1String(c.nome) == QLatin1String("free stock")) {
            const QDate d0 = QDate::fromString(hoje(), QStringLiteral("dd/MM/yyyy"));
            const auto dia = [&](int n) { return d0.addDays(n).toString(QStringLiteral("dd/MM/yyyy")); };
            // Summary rows are ordered by date: C at -25, A and B at -5, G at -4, and J and K at
            // -2, whose two boxes weigh 20 in total.
            EXPECT_EQ(resumo, QStringList({dia(-25) + QStringLiteral(" 1 10,000"), dia(-5) + QStringLiteral(" 2 1.234,500"),
                                           dia(-4) + QStringLiteral(" 1 10,000"), dia(-2) + QStringLiteral(" 2 20,000")}));
            EXPECT_EQ(cabecalhos, QStringList({QStringLiteral("Data"), QStringLiteral("Qtde Etiqueta"), QStringLiteral("Peso Total"),
                                               QStringLiteral("Etiqueta"), QStringLiteral("Peso")}));
        }
    }
}

} // namespace
