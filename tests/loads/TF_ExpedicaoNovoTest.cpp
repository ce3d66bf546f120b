// The load list through the real screen: what it lists, in which colours, and the checks that
// open a load.
#include "HostFixture.h"
#include "LinhaRomaneio.h"
#include "Planta.h"

#include "forms/TFilter.h"
#include "host/U_KORVA.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/TF_ExpedicaoPlaca.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace korva;
using korva::test::Planta;
using korva::test::ScriptedOperator;

using korva::test::linhaDo;

namespace {

// Fixture for the load list screen. It fixes the workstation name, resets the single configuration
// row, creates a company and makes it the session's company, and takes today's date from the
// server. abreTela opens the screen with a detail factory that records each context instead of
// opening the real detail window.
class LoadListTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // A fixed computer name keeps the station name in the scale message predictable; the
        // message shows it as "DOCA-TESTE".
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-teste"); };
        // Leaves exactly one configuration row. It has billing form 'R', which later tests treat
        // as billing by load, and a scale file set, so the scale check passes unless a test clears
        // it.
        planta.sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
        planta.sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO, ARQUIVO_BALANCA_EXPEDICAO) "
                                  "VALUES (1, 'R', '/tmp/balanca.txt')"));
        empresa = planta.empresa();
        // Every query of the screen then runs for this company.
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        // The server's date, not the local one, so the period boundaries match the timestamps
        // stored by the database.
        hoje = host::DataHoraServidor().date();
    }

    // The screen as the dock sees it after it is shown, with every status box checked.
    std::unique_ptr<loads::TF_ExpedicaoNovo> abreTela(bool todas = true)
    {
        auto tela = std::make_unique<loads::TF_ExpedicaoNovo>();
        // Each opening that reaches the detail appends its context to detalhes. The returned
        // widget's title is what the tests compare with the modal call recorded by op.
        tela->setCriaDetalhe([this](const loads::ContextoExpedicao &ctx) {
            detalhes.push_back(ctx);
            auto w = std::make_unique<QWidget>();
            w->setWindowTitle(QStringLiteral("Detalhes da Expedição"));
            return w;
        });
        // FormShow runs first and fills the combo and filters. With todas set, the concluded box
        // is checked as well and the list is refreshed; with todas false, the screen stays exactly
        // as FormShow left it.
        tela->FormShow();
        if (todas) {
            tela->cbConcluido->setChecked(true);
            tela->AtualizaRomaneio();
        }
        return tela;
    }

    static void selecionaRomaneio(loads::TF_ExpedicaoNovo &tela, double romaneio)
    {
        // linhaDo gives -1 for a load not in the grid. ASSERT_GE leaves only this helper, so the
        // caller goes on unless it checks for a fatal failure.
        const int r = linhaDo(tela, romaneio);
        ASSERT_GE(r, 0);
        // Setting the current index is what makes this the screen's current load, and the buttons
        // follow it.
        tela.DBGrid1->setCurrentIndex(tela.Q_Romaneio.index(r, 0));
    }

    QStringList mensagens() const
    {
        QStringList m;
        // Messages come in the order they were shown. Tests that clear op.calls restart this
        // numbering at 0.
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Message))
            m << c.text;
        return m;
    }

    Planta planta;
    int empresa = 0;
    QDate hoje;
    std::vector<loads::ContextoExpedicao> detalhes;
};

TEST_F(LoadListTest, StatusAndColourFollowTheOrders)
{
    // Each case is one load at 10:00 today. Its status and colour are read from the SITUACAO cell,
    // the colour through Qt::ForegroundRole.
    const QDateTime agora = QDateTime(hoje, QTime(10, 0));
    struct Caso { const char *nome; double romaneio; QString situacao; QColor cor; };
    std::vector<Caso> casos;

    // No live orders: concluded.
    double r = planta.romaneio(empresa, agora);
    // A single order with situation 'C' leaves the load with no live order, so it is listed as
    // concluded in dark green.
    planta.item(planta.pedido(r, empresa, QStringLiteral("C")));
    casos.push_back({"all cancelled", r, QStringLiteral("CONCLUIDO"), QColor(Qt::darkGreen)});

    // Three live orders, none shipped, boxes on one: in process; without boxes: pending.
    for (bool comCaixas : {true, false}) {
        r = planta.romaneio(empresa, agora);
        for (int i = 0; i < 3; ++i) {
            const double item = planta.item(planta.pedido(r, empresa));
            if (comCaixas && i == 0)
                planta.caixa(item);
        }
        casos.push_back({comCaixas ? "boxes on one order" : "no boxes", r,
                         comCaixas ? QStringLiteral("PROCESSO") : QStringLiteral("PENDENTE"),
                         comCaixas ? QColor(Qt::blue) : QColor(Qt::black)});
    }

    // Every order invoiced and released, items not marked shipped: concluded all the same.
    r = planta.romaneio(empresa, agora);
    for (int i = 0; i < 2; ++i)
        planta.item(planta.pedido(r, empresa, QStringLiteral("F"), 1));
    casos.push_back({"all invoiced", r, QStringLiteral("CONCLUIDO"), QColor(Qt::darkGreen)});

    // One of two orders fully shipped: in process.
    r = planta.romaneio(empresa, agora);
    // The second argument of item marks it shipped (1) or not (0). One fully shipped order out of
    // two gives "in process".
    planta.item(planta.pedido(r, empresa), 1);
    planta.item(planta.pedido(r, empresa), 0);
    casos.push_back({"one order shipped", r, QStringLiteral("PROCESSO"), QColor(Qt::blue)});

    // An order pending or blocked by the tax registry keeps the load off the list.
    const double bloqueado = planta.romaneio(empresa, agora);
    // This order is created with situation 'A', 0 and 'B'. The load must not appear on the list at
    // all.
    planta.item(planta.pedido(bloqueado, empresa, QStringLiteral("A"), 0, QStringLiteral("B")));

    auto tela = abreTela();
    for (const Caso &c : casos) {
        const int linha = linhaDo(*tela, c.romaneio);
        ASSERT_GE(linha, 0) << c.nome;
        const int col = tela->Q_Romaneio.columnIndex(QStringLiteral("SITUACAO"));
        EXPECT_EQ(tela->Q_Romaneio.value(linha, col).toString(), c.situacao) << c.nome;
        EXPECT_EQ(tela->Q_Romaneio.data(tela->Q_Romaneio.index(linha, col), Qt::ForegroundRole).value<QColor>(), c.cor) << c.nome;
    }
    EXPECT_EQ(linhaDo(*tela, bloqueado), -1);

    // A box read afterwards moves a pending load to "in process" on the next refresh.
    const double pendente = casos[2].romaneio;
    // Puts a box on the lowest item sequence among that load's orders. ReabreRomaneio must reread
    // the list for the new status to show.
    planta.caixa(planta.sql(QStringLiteral("SELECT min(I.SEQUENCIAL_ITEM_PEDIDO) FROM KORVA_VEN.ITEM_PEDIDO I JOIN KORVA_VEN.PEDIDO P "
                                           "ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = $1"), {pendente}).toDouble());
    tela->ReabreRomaneio();
    EXPECT_EQ(tela->Q_Romaneio.value(linhaDo(*tela, pendente), QStringLiteral("SITUACAO")).toString(), QStringLiteral("PROCESSO"));
}

// The company combo writes the code with two digits at least and whole when longer.
TEST_F(LoadListTest, CompanyComboShowsTheWholeCode)
{
    struct Caso { int codigo; const char *texto; };
    // 7 becomes "07" (two digits at least); 100 and 1234 keep all their digits.
    const Caso casos[] = {{7, "(07) Empresa 7"}, {99, "(99) Empresa 99"}, {100, "(100) Empresa 100"},
                          {1234, "(1234) Empresa 1234"}};
    for (const Caso &c : casos)
        planta.sql(QStringLiteral("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES ($1, $2) "
                                  "ON CONFLICT (CODIGO_EMPRESA) DO UPDATE SET RAZAO_SOCIAL = EXCLUDED.RAZAO_SOCIAL"),
                   {c.codigo, QStringLiteral("Empresa %1").arg(c.codigo)});
    // No list refresh is needed, since the combo is filled by FormShow.
    auto tela = abreTela(false);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        const int i = tela->combo_empresas->findData(c.codigo);
        ASSERT_GE(i, 0);
        EXPECT_EQ(tela->combo_empresas->itemText(i), QString::fromLatin1(c.texto));
    }
}

TEST_F(LoadListTest, PeriodAndFilters)
{
    // The last second of today is inside the default period and the next midnight is outside, so
    // the period ends with today inclusive.
    const double ultimoSegundo = planta.romaneio(empresa, QDateTime(hoje, QTime(23, 59, 59)));
    const double diaSeguinte = planta.romaneio(empresa, QDateTime(hoje.addDays(1), QTime(0, 0)));
    // Created third, at 08:00, so it has the highest number but the earliest time. The sort checks
    // below rely on this.
    const double lacrado = planta.romaneio(empresa, QDateTime(hoje, QTime(8, 0)));
    auto tela = abreTela();
    EXPECT_GE(linhaDo(*tela, ultimoSegundo), 0);
    EXPECT_EQ(linhaDo(*tela, diaSeguinte), -1);
    EXPECT_GE(linhaDo(*tela, lacrado), 0);

    // Billing by load: a sealed load leaves the list on the next refresh.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'L-1' WHERE SEQUENCIAL_ROMANEIO = $1"), {lacrado});
    tela->AtualizaRomaneio();
    EXPECT_EQ(linhaDo(*tela, lacrado), -1);
    EXPECT_TRUE(tela->b_fechamento->isVisibleTo(tela.get()));

    // Billing by order: sealed loads stay, and there is no billing closure button.
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET FORMA_FATURAMENTO = 'P'"));
    tela = abreTela();
    EXPECT_GE(linhaDo(*tela, lacrado), 0);
    EXPECT_FALSE(tela->b_fechamento->isVisibleTo(tela.get()));

    // Newest load first; a title click sorts by that column and keeps the filters.
    EXPECT_EQ(tela->Q_Romaneio.value(0, QStringLiteral("SEQUENCIAL_ROMANEIO")).toDouble(), lacrado);
    // Sorting by DATA puts 08:00 first and 23:59:59 last, and the next day's load is still
    // filtered out.
    tela->DBGrid1TitleClick(tela->Q_Romaneio.columnIndex(QStringLiteral("DATA")));
    EXPECT_EQ(tela->Q_Romaneio.value(0, QStringLiteral("SEQUENCIAL_ROMANEIO")).toDouble(), lacrado);
    EXPECT_EQ(tela->Q_Romaneio.value(tela->Q_Romaneio.rowCount() - 1, QStringLiteral("SEQUENCIAL_ROMANEIO")).toDouble(), ultimoSegundo);
    EXPECT_EQ(linhaDo(*tela, diaSeguinte), -1);
}

TEST_F(LoadListTest, BadFiltersAreRefused)
{
    planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
    auto tela = abreTela();
    // Shown and exposed so that focus can really move, which the date check below relies on.
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
    ASSERT_GT(tela->Q_Romaneio.rowCount(), 0);

    // With all three status boxes off, the refresh is refused with a message and the grid is left
    // empty.
    for (QCheckBox *c : {tela->cbPendente, tela->cbProcesso, tela->cbConcluido})
        c->setChecked(false);
    tela->AtualizaRomaneio();
    EXPECT_EQ(mensagens().value(0), QStringLiteral("Selecione uma opção (Pendente,Em Processo,Concluído)!"));
    EXPECT_EQ(tela->Q_Romaneio.rowCount(), 0);

    tela->cbPendente->setChecked(true);
    tela->AdrockDateTimeEdit1->setText(QStringLiteral("10/05/2026"));
    tela->AdrockDateTimeEdit2->setText(QStringLiteral("09/05/2026"));
    // Focus starts on the end date, so the check shows the refusal moves focus to the start date.
    tela->AdrockDateTimeEdit2->setFocus();
    tela->AtualizaRomaneio();
    EXPECT_EQ(mensagens().value(1), QStringLiteral("Data inicial não pode ser maior que a final !"));
    EXPECT_EQ(QApplication::focusWidget(), tela->AdrockDateTimeEdit1);
    EXPECT_EQ(tela->Q_Romaneio.rowCount(), 0);

    tela->AdrockDateTimeEdit1->clear();
    tela->AdrockDateTimeEdit2->clear();
    tela->AtualizaRomaneio();
    // Messages accumulate, so this third refusal is at index 2.
    EXPECT_EQ(mensagens().value(2), QStringLiteral("Data Inicial e Data Final não podem ser nulas !"));

    // Clearing op.calls restarts the message numbering. With no row selected, printing refuses
    // with its own message.
    op.calls.clear();
    tela->DBGrid1->clearSelection();
    tela->b_imprimirClick();
    EXPECT_EQ(mensagens().value(0), QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !"));
}

TEST_F(LoadListTest, ButtonsFollowTheCurrentLoadAndTheConfiguration)
{
    const QDateTime agora(hoje, QTime(9, 0));
    // Every item shipped: the load's shipping can be undone and its billing closure made.
    const double encerrado = planta.romaneio(empresa, agora);
    // A shipped item makes every item of this load shipped.
    planta.item(planta.pedido(encerrado, empresa), 1);
    // Items to ship, loaded at the 'M' place: no closing from here.
    const double aberto = planta.romaneio(empresa, agora);
    planta.item(planta.pedido(aberto, empresa), 0);
    // The unshipped load also gets shipping place 'M'. Stock control version 2 with load
    // validation on hides the species box, leaves it at id 0 and shows the release button.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET LOCAL_EXPEDICAO = 'M' WHERE SEQUENCIAL_ROMANEIO = $1"), {aberto});
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET VERSAO_CONTROLE_ESTOQUE = 2, UTILIZA_VALIDACAO_CARGA_EXPED = 1"));

    auto tela = abreTela();
    EXPECT_FALSE(tela->rdgEspecieEmbarqueBox->isVisibleTo(tela.get()));
    EXPECT_EQ(tela->rdgEspecieEmbarque->checkedId(), 0);
    EXPECT_TRUE(tela->B_LiberarCarga->isVisibleTo(tela.get()));

    // Per load: whether billing closure is enabled, and the caption and state of the close/undo
    // button.
    struct Caso { double romaneio; bool fechamento; QString encerrar; bool encerrarAtivo; };
    const Caso casos[] = {
        {encerrado, true, QStringLiteral("Desfazer Encerramento"), true},
        {aberto, false, QStringLiteral("Encerrar &Romaneio"), false},
    };
    for (const Caso &c : casos) {
        selecionaRomaneio(*tela, c.romaneio);
        EXPECT_EQ(tela->b_fechamento->isEnabled(), c.fechamento) << c.romaneio;
        EXPECT_EQ(tela->B_EncerrarRomaneio->text(), c.encerrar) << c.romaneio;
        EXPECT_EQ(tela->B_EncerrarRomaneio->isEnabled(), c.encerrarAtivo) << c.romaneio;
        // A refresh comes back to the same load.
        tela->ReabreRomaneio();
        EXPECT_EQ(tela->sequencialRomaneioAtual(), c.romaneio);
    }

    // The report takes the selected loads, in list order, as whole numbers.
    tela->DBGrid1->selectAll();
    tela->b_imprimirClick();
    EXPECT_EQ(tela->clausula_in, QStringLiteral("%1,%2").arg(qlonglong(aberto)).arg(qlonglong(encerrado)));

    // The opposite configuration, on a freshly opened screen, shows the species box and hides the
    // release button.
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET VERSAO_CONTROLE_ESTOQUE = 1, UTILIZA_VALIDACAO_CARGA_EXPED = 0"));
    tela = abreTela();
    EXPECT_TRUE(tela->rdgEspecieEmbarqueBox->isVisibleTo(tela.get()));
    EXPECT_FALSE(tela->B_LiberarCarga->isVisibleTo(tela.get()));
}

// Adds to the list fixture one load at 09:00 with one order and one item. abre opens a new screen
// on that load and clicks b_contar, which runs the opening checks.
class OpeningTest : public LoadListTest {
protected:
    void SetUp() override
    {
        LoadListTest::SetUp();
        romaneio = planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
        planta.item(planta.pedido(romaneio, empresa));
    }
    // Opens the load and returns what the operator was told.
    QStringList abre()
    {
        auto tela = abreTela();
        selecionaRomaneio(*tela, romaneio);
        // Cleared after the screen is set up, so only messages caused by b_contarClick are
        // returned.
        op.calls.clear();
        tela->b_contarClick();
        return mensagens();
    }
    int linhasDeLog()
    {
        // Counts the log rows of this load; a successful opening writes them.
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO_LOG WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toInt();
    }
    double romaneio = 0;
};

TEST_F(OpeningTest, AGoodLoadOpensItsDetailAndIsLoggedOnce)
{
    // A good load gives no message, exactly one detail with its load number and company, and one
    // modal titled as the factory's widget.
    EXPECT_TRUE(abre().isEmpty());
    ASSERT_EQ(detalhes.size(), 1u);
    EXPECT_EQ(detalhes[0].sequencialRomaneio, romaneio);
    EXPECT_EQ(detalhes[0].empresa, empresa);
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Modal).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Modal)[0].windowTitle, QStringLiteral("Detalhes da Expedição"));
    // The start date and user are joined into one string. The user is the database login
    // "postgres", and the second opening must leave this row unchanged rather than add another.
    const QString inicio = planta.sql(QStringLiteral("SELECT DATA_INICIO::text || USUARIO_INICIO FROM KORVA_VEN.ROMANEIO_LOG "
                                                     "WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toString();
    EXPECT_TRUE(inicio.endsWith(QStringLiteral("postgres")));
    abre();
    EXPECT_EQ(linhasDeLog(), 1);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT DATA_INICIO::text || USUARIO_INICIO FROM KORVA_VEN.ROMANEIO_LOG "
                                        "WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toString(), inicio);
}

TEST_F(OpeningTest, EachCheckRefusesWithItsMessageInOrder)
{
    // Turning online stock on is what brings the production-parameter checks into play.
    const QString estoque = QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ESTOQUE_ON_LINE = 1");
    struct Caso { const char *nome; QStringList preparo; QString mensagem; };
    // Cases in the order the screen checks them. Each one keeps the earlier checks passing and
    // breaks only its own, so the message shows which check comes next.
    const Caso casos[] = {
        {"scale", {QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ARQUIVO_BALANCA_EXPEDICAO = NULL")},
         QStringLiteral("A balança não está parametrizada para a estação \"DOCA-TESTE\".\rAcesse o programa \"Parâmetros de "
                        "Produção\" e cadastre a balança dessa estação para continuar.")},
        {"no production parameters", {estoque},
         QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar os parâmetros de produção para empresa selecionada!")},
        {"no shipping movement", {estoque, QStringLiteral("INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA) VALUES (%1)")},
         QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Saída\" no cadastro de "
                        "parâmetros produção, aba \"Estoque\" grupo \"Expedição\".")},
        {"no reversal movement", {estoque, QStringLiteral("INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, EXPEDICAO) VALUES (%1, 'S1')")},
         QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário cadastrar o parâmetro \"Entrada/Estorno\" no "
                        "cadastro de parâmetros produção, aba \"Estoque\" grupo \"Expedição\".")},
        {"no weight-loss movements", {estoque,
                                      QStringLiteral("INSERT INTO KORVA_PCP.PARAMETROS (CODIGO_EMPRESA, EXPEDICAO, ESTORNO_EXPEDICAO) VALUES (%1, 'S1', 'E1')"),
                                      QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET CONFIRMA_PESO_EXPEDICAO_TENDAL = 1 WHERE CODIGO_EMPRESA = %1")},
         QStringLiteral("Não Existe espécie de Movimentação Cadastrada nos Parâmetros da Produção aba Estoque/Tipos de "
                        "Movimento/Expedição para o controle de Quebra de Peso!")},
        {"password", {QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET SOLICITA_SENHA_EXPEDICAO = 1")},
         QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário digitar a senha!")},
        {"truck weighing", {QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET SOLICITA_PLACA_EXPEDICAO = 1 WHERE CODIGO_EMPRESA = %1"),
                            QStringLiteral("INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OBRIGA_CONFERENCIA_PESAGEM) "
                                           "VALUES (%1, 'Pesada', 1)"),
                            QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = %1 WHERE CODIGO_EMPRESA = %1")},
         QStringLiteral("Para expedir/estornar o Romaneio selecionado, é necessário pesar o Caminhão!")},
    };
    const QString liberacao = QStringLiteral("Este Romaneio não está liberado para começar a Expedir! Efeturar a liberação para "
                                             "Expedição na tela de Cadastro Romaneio ou no cadastro de Pedido botão \"Gerar Romaneio\"!");
    for (const Caso &c : casos) {
        // "%1" becomes the company code. In the truck case, that code serves as both the order
        // category key and the company filter.
        for (const QString &s : c.preparo)
            planta.sql(s.contains(QLatin1String("%1")) ? s.arg(empresa) : s);
        // Exactly one message, the expected one, and the detail never opens.
        EXPECT_EQ(abre(), QStringList{c.mensagem}) << c.nome;
        EXPECT_TRUE(detalhes.empty()) << c.nome;
        // Each later case keeps the earlier failures in place: undo only this one's, so the
        // next check is reached.
        planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ARQUIVO_BALANCA_EXPEDICAO = '/tmp/balanca.txt', ESTOQUE_ON_LINE = 0, "
                                  "SOLICITA_SENHA_EXPEDICAO = 0"));
        // Restores the weight-loss flag and removes the production parameters, so the next case
        // starts again from "no production parameters" absent.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET CONFIRMA_PESO_EXPEDICAO_TENDAL = 0 WHERE CODIGO_EMPRESA = $1"), {empresa});
        planta.sql(QStringLiteral("DELETE FROM KORVA_PCP.PARAMETROS WHERE CODIGO_EMPRESA = $1"), {empresa});
    }
    // No opening succeeded, so no log row was written.
    EXPECT_EQ(linhasDeLog(), 0);

    // With every check failing at once, the release comes first.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET LIBERADO_EXPEDICAO = 0 WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio});
    planta.sql(QStringLiteral("UPDATE KORVA.CONFIG_KORVA SET ARQUIVO_BALANCA_EXPEDICAO = NULL, ESTOQUE_ON_LINE = 1, SOLICITA_SENHA_EXPEDICAO = 1"));
    EXPECT_EQ(abre(), QStringList{liberacao});
}

TEST_F(OpeningTest, TheTruckWeighingIsStoredOnTheLoadAndItsItemsChecked)
{
    // Maximum and minimum tolerance are both 50. The category id reuses the company code, and
    // every order of this load takes that category, which requires the weighing check.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET SOLICITA_PLACA_EXPEDICAO = 1, PESO_MAXIMO_BALANCAO = 50, "
                              "PESO_MINIMO_BALANCAO = 50 WHERE CODIGO_EMPRESA = $1"), {empresa});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OBRIGA_CONFERENCIA_PESAGEM) "
                              "VALUES ($1, 'Pesada', 1)"), {empresa});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SEQUENCIAL_CATEGORIA_PEDIDO = $1 WHERE SEQUENCIAL_ROMANEIO = $2"), {empresa, romaneio});
    // A weighing for plate 'ABC 1D23' with tare 9000. Its id must end up on the load in every
    // case, the refused ones included.
    const QVariant pesagem = planta.sql(QStringLiteral(
        "INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA, DATA_CRIACAO) VALUES ($1, 'ABC 1D23', 9000, localtimestamp) "
        "RETURNING ID_PESAGEM"), {empresa});
    // Answers the plate dialog by typing the weighed plate, clicking OK and returning 1. It is
    // registered again before each opening.
    const auto digitaPlaca = [this] {
        op.onModal([](QWidget *w) {
            auto *placa = static_cast<loads::TF_ExpedicaoPlaca *>(w);
            placa->MaskEdit1->setText(QStringLiteral("ABC 1D23"));
            placa->B_OK->click();
            return 1;
        });
    };
    struct Caso { const char *nome; QString entrada, saida, justificativa; QString mensagem; };
    // With tolerance 50, entry 12000 and exit 12100 differ by 100 and are refused unless
    // justified, while 12040 differs by 40 and passes. An entry of 0 is refused outright, and a
    // missing exit passes.
    const Caso casos[] = {
        {"exit without entry", QStringLiteral("0"), QStringLiteral("12000"), QString(),
         QStringLiteral("Atenção! Para expedir é necessário pesar a Entrada do Caminhão!")},
        {"difference out of tolerance", QStringLiteral("12000"), QStringLiteral("12100"), QString(),
         QStringLiteral("Atenção! O Caminhão encontra-se com diferença de peso fora do limite de tolerância e necessita ser "
                        "liberado para prosseguimento da expedição!")},
        {"justified", QStringLiteral("12000"), QStringLiteral("12100"), QStringLiteral("balança aferida"), QString()},
        {"within tolerance", QStringLiteral("12000"), QStringLiteral("12040"), QString(), QString()},
        {"not left the scale yet", QStringLiteral("12000"), QString(), QString(), QString()},
    };
    for (const Caso &c : casos) {
        planta.sql(QStringLiteral("DELETE FROM KORVA_PEC.PESAGEM_ITEM"));
        planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM_ITEM (ID_PESAGEM, PESO_ENTRADA, PESO_SAIDA, JUSTIFICATIVA) "
                                  "VALUES ($1, $2, NULLIF($3::text, '')::numeric, NULLIF($4, ''))"), {pesagem, c.entrada, c.saida, c.justificativa});
        // Cleared so each case counts only its own detail window.
        detalhes.clear();
        digitaPlaca();
        const QStringList m = abre();
        EXPECT_EQ(m, c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem}) << c.nome;
        EXPECT_EQ(detalhes.size(), c.mensagem.isEmpty() ? 1u : 0u) << c.nome;
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT ID_PESAGEM FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}), pesagem) << c.nome;
    }
}

// A period longer than a page: the grid holds the first page and reads the rest as it scrolls.
class PagedListTest : public LoadListTest {
protected:
    // Builds a period of several pages: 330 generated loads, some of another company and some 20
    // days back, with orders that give each remaining load a known status. total keeps the count
    // of the company's loads from today on.
    void SetUp() override
    {
        LoadListTest::SetUp();
        const double produto = planta.produto();
        const int cliente = planta.cliente();
        const QString hojeSql = hoje.toString(Qt::ISODate);
        // 260 loads of the period: dates with microseconds and shared by several loads, plates
        // and regions repeated or empty; another company's loads and days outside the period
        // interleaved in the numbering.
        const int norte = planta.proximo(), sul = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_FIN.REGIAO_VENDA (SEQUENCIAL_REGIAO_VENDA, NOME) VALUES ($1, 'Norte'), ($2, 'Sul')"),
                   {norte, sul});
        const int outra = planta.empresa(QStringLiteral("Outra Unidade"));
        // For g in 1..330, inserted in order so numbers follow g: g%9==4 goes to the other
        // company, and g%11==5 goes 20 days back. The time advances 3 minutes for every four g
        // plus g%3 microseconds, so g=8 and g=11 share the exact same time. The plate is NULL when
        // g%5==0, else 'PL ' plus g%7. The region is NULL when g%4==0, else Norte for even g and
        // Sul for odd g.
        planta.sql(QStringLiteral(
            "INSERT INTO KORVA_VEN.ROMANEIO (CODIGO_EMPRESA, DATA, LIBERADO_EXPEDICAO, PLACA_VEICULO, SEQUENCIAL_REGIAO_VENDA) "
            "SELECT CASE WHEN g % 9 = 4 THEN $2::numeric ELSE $1::numeric END, "
            "       CASE WHEN g % 11 = 5 THEN $3::date - 20 ELSE $3::date END + (g / 4) * interval '3 minutes' "
            "         + (g % 3) * interval '1 microsecond', 1, "
            "       CASE WHEN g % 5 = 0 THEN NULL ELSE 'PL ' || (g % 7) END, "
            "       CASE WHEN g % 4 = 0 THEN NULL WHEN g % 2 = 0 THEN $4::numeric ELSE $5::numeric END "
            "  FROM generate_series(1, 330) g ORDER BY g"),
                   {empresa, outra, hojeSql, norte, sul});
        // Status by orders: pending (an item to ship), in process (one of two orders shipped),
        // concluded (invoiced, or no live order).
        planta.sql(QStringLiteral(
            "WITH r AS (SELECT SEQUENCIAL_ROMANEIO AS rom, row_number() OVER (ORDER BY SEQUENCIAL_ROMANEIO) AS n "
            "             FROM KORVA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = $1::numeric), "
            "     p AS (INSERT INTO KORVA_VEN.PEDIDO (NUMERO_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, CODIGO_CLIENTE, SITUACAO, EXPEDIDO) "
            "           SELECT 900000 + r.n * 2 + k, $1::numeric, r.rom, $2::numeric, CASE WHEN r.n % 4 = 3 THEN 'F' ELSE 'A' END, "
            "                  CASE WHEN r.n % 4 = 3 THEN 1 ELSE 0 END "
            "             FROM r CROSS JOIN generate_series(0, 1) k WHERE r.n % 4 <> 0 AND (k = 0 OR r.n % 4 = 2) "
            "           RETURNING SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, NUMERO_PEDIDO) "
            "INSERT INTO KORVA_VEN.ITEM_PEDIDO (SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, EXPEDIDO) "
            "SELECT p.SEQUENCIAL_PEDIDO, $3::numeric, 10, CASE WHEN p.NUMERO_PEDIDO % 2 = 1 THEN 1 ELSE 0 END FROM p"),
                   {empresa, cliente, produto});
        // The latest generated time is about 246 minutes after midnight, so DATA >= today covers
        // all of today's generated loads of this company and none of the older ones.
        total = planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = $1 AND DATA >= $2::date"),
                           {empresa, hojeSql}).toInt();
    }

    // The period's loads in an order the database gives, as listed numbers.
    QStringList esperado(const QString &ordem, const QString &condicao = QStringLiteral("TRUE"))
    {
        // Computes the status with the same rule the list shows. A NULL aggregate, when no row
        // matches, turns into an empty string, and SkipEmptyParts makes that an empty list.
        return planta.sql(QStringLiteral(
            "SELECT string_agg(SEQUENCIAL_ROMANEIO::text, ',' ORDER BY %1) FROM ("
            "  SELECT R.*, RV.NOME AS REGIAO_NOME, CASE WHEN QTDE_PEDIDOS_EXPEDIDOS = QTDE_PEDIDOS "
            "    OR QTDE_PEDIDOS_FATURADOS = QTDE_PEDIDOS THEN 'CONCLUIDO' WHEN QTDE_PEDIDOS_EXPEDIDOS = 0 AND QTDE_CAIXAS = 0 "
            "    THEN 'PENDENTE' ELSE 'PROCESSO' END AS SITUACAO FROM KORVA_VEN.ROMANEIO R "
            "  LEFT JOIN KORVA_FIN.REGIAO_VENDA RV USING (SEQUENCIAL_REGIAO_VENDA) "
            "  WHERE R.CODIGO_EMPRESA = $1 AND R.DATA >= $2::date) L WHERE %2").arg(ordem, condicao),
                          {empresa, hoje.toString(Qt::ISODate)}).toString().split(u',', Qt::SkipEmptyParts);
    }

    // Scrolls the grid down until the list is over; the numbers it lists, in order.
    static QStringList rolaAteOFim(loads::TF_ExpedicaoNovo &tela)
    {
        // Each scroll to the bottom lets the view ask the model for more rows, and processEvents
        // delivers that request. Stopping at 100 rounds keeps a model that never runs out from
        // looping forever.
        for (int i = 0; i < 100 && tela.Q_Romaneio.canFetchMore(); ++i) {
            tela.DBGrid1->scrollToBottom();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(tela.Q_Romaneio.canFetchMore());
        QStringList numeros;
        for (int r = 0; r < tela.Q_Romaneio.rowCount(); ++r)
            numeros << QString::number(tela.Q_Romaneio.value(r, QStringLiteral("SEQUENCIAL_ROMANEIO")).toLongLong());
        return numeros;
    }

    std::unique_ptr<loads::TF_ExpedicaoNovo> abreNaTela()
    {
        // The window is shown so that scrolling actually makes the view fetch more rows.
        auto tela = abreTela();
        tela->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tela.get()));
        return tela;
    }

    int total = 0;
};

TEST_F(PagedListTest, ScrollingToTheEndListsEveryLoadOnceInOrder)
{
    auto tela = abreNaTela();
    // More than two pages, so that a third page exists for the check at the end.
    ASSERT_GT(total, 2 * loads::PaginasRomaneios::linhasPorPagina);
    // The first page at once, not the whole period.
    EXPECT_EQ(tela->Q_Romaneio.rowCount(), loads::PaginasRomaneios::linhasPorPagina);

    // A load added meanwhile (a newer number) does not shift the pages still to come.
    const double novo = planta.romaneio(empresa, QDateTime(hoje, QTime(6, 0)));
    QStringList lista = rolaAteOFim(*tela);
    QStringList todos = esperado(QStringLiteral("SEQUENCIAL_ROMANEIO DESC"));
    todos.removeAll(QString::number(qlonglong(novo)));
    EXPECT_EQ(lista.size(), total);
    EXPECT_EQ(lista, todos);

    // The status bar counts what the list holds, by status, for the boxes checked.
    const auto conta = [&](const char *situacao) {
        int n = 0;
        for (int r = 0; r < tela->Q_Romaneio.rowCount(); ++r)
            n += tela->Q_Romaneio.value(r, QStringLiteral("SITUACAO")).toString() == QLatin1String(situacao);
        return n;
    };
    const int pendentes = conta("PENDENTE"), processo = conta("PROCESSO"), concluidos = conta("CONCLUIDO");
    // All three statuses must be present for the count check to mean anything.
    ASSERT_GT(pendentes * processo * concluidos, 0);
    // The refresh now includes the new load. It has no orders, so it is concluded, which is why
    // both the total and the concluded count rise by one.
    tela->AtualizaRomaneio();
    lista = rolaAteOFim(*tela);
    EXPECT_EQ(lista, esperado(QStringLiteral("SEQUENCIAL_ROMANEIO DESC")));
    EXPECT_EQ(tela->lblContagem->text(), QStringLiteral("Romaneios: %1 (Pendente: %2, Em processo: %3, Concluído: %4)")
                                             .arg(total + 1).arg(pendentes).arg(processo).arg(concluidos + 1));

    // The report takes every selected load of the list, in list order.
    tela->DBGrid1->selectAll();
    tela->b_imprimirClick();
    // The IN clause must hold the rows of every page, not only the first.
    EXPECT_EQ(tela->clausula_in, lista.join(u','));

    // A refresh comes back to a load of the third page.
    const double fundo = lista.value(2 * loads::PaginasRomaneios::linhasPorPagina + 5).toDouble();
    tela->DBGrid1->setCurrentIndex(tela->Q_Romaneio.index(lista.indexOf(QString::number(qlonglong(fundo))), 0));
    tela->ReabreRomaneio();
    EXPECT_EQ(tela->sequencialRomaneioAtual(), fundo);
}

TEST_F(PagedListTest, FiltersAndTitleSortCoverTheWholePeriod)
{
    auto tela = abreNaTela();

    // Status boxes: only the checked statuses, on every page, and the count says how many.
    tela->cbConcluido->setChecked(false);
    tela->AtualizaRomaneio();
    const QStringList abertos = esperado(QStringLiteral("SEQUENCIAL_ROMANEIO DESC"), QStringLiteral("SITUACAO <> 'CONCLUIDO'"));
    EXPECT_EQ(rolaAteOFim(*tela), abertos);
    EXPECT_TRUE(tela->lblContagem->text().startsWith(QStringLiteral("Romaneios: %1 (Pendente: ").arg(abertos.size())))
        << tela->lblContagem->text().toStdString();
    tela->cbConcluido->setChecked(true);
    tela->AtualizaRomaneio();

    // A title click sorts the whole period by that column, ascending, empty values last and
    // ties newest first.
    struct Caso { const char *coluna; QString ordem; };
    // Each ascending sort is broken by the newest number first. PostgreSQL puts NULLs last in
    // ascending order, which matches "empty values last".
    const Caso casos[] = {
        {"DATA", QStringLiteral("DATA, SEQUENCIAL_ROMANEIO DESC")},
        {"PLACA_VEICULO", QStringLiteral("PLACA_VEICULO, SEQUENCIAL_ROMANEIO DESC")},
        {"REGIAO_NOME", QStringLiteral("REGIAO_NOME, SEQUENCIAL_ROMANEIO DESC")},
        {"SITUACAO", QStringLiteral("SITUACAO, SEQUENCIAL_ROMANEIO DESC")},
    };
    // The load chosen stays current through the sorts; clicking again keeps one wrapping.
    tela->DBGrid1->setCurrentIndex(tela->Q_Romaneio.index(3, tela->Q_Romaneio.columnIndex(QStringLiteral("DATA"))));
    const double atual = tela->sequencialRomaneioAtual();
    for (const Caso &c : casos) {
        for (int vez = 0; vez < 2; ++vez) {
            tela->DBGrid1TitleClick(tela->Q_Romaneio.columnIndex(QString::fromLatin1(c.coluna)));
            EXPECT_EQ(tela->sequencialRomaneioAtual(), atual) << c.coluna;
        }
        // However many title clicks were made, the sortable SQL wraps the base query exactly once.
        EXPECT_EQ(tela->Q_Romaneio.sqlOrdenavel().count(QStringLiteral("SELECT * FROM (")), 1);
        EXPECT_EQ(rolaAteOFim(*tela), esperado(c.ordem)) << c.coluna;
    }
    // The sort stays through a refresh with other filters.
    tela->cbPendente->setChecked(false);
    // The SITUACAO sort chosen last must survive a refresh in which pending loads are filtered
    // out.
    tela->AtualizaRomaneio();
    EXPECT_EQ(rolaAteOFim(*tela), esperado(QStringLiteral("SITUACAO, SEQUENCIAL_ROMANEIO DESC"), QStringLiteral("SITUACAO <> 'PENDENTE'")));
}

} // namespace
