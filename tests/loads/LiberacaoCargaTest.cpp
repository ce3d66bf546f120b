// The over-capacity release from the load list: the family's figures, who may release, the
// justification form, the release row and the divergence e-mail queued for the mailer.
#include "HostFixture.h"
#include "LinhaRomaneio.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loads/LiberacaoCarga.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/TF_ExpedicaoNovoJustificativaLiberacaoCarga.h"
#include "loads/TF_Verifica_Senha.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace korva;
using korva::test::Planta;
using korva::test::ScriptedOperator;
using korva::test::linhaDo;

namespace {

// Tests the release of a load carried above its truck's capacity. The figures functions
// (dadosVeiculo, possuiPesagemCadastrada, possuiLiberacaoCargaMaxima, textoDivergencia) are called
// directly, and the list's "&Liberar Carga" is driven through a scripted operator. assina and
// justifica build the modal actions for the password dialog and the justification form; they are
// queued on op in the order the windows open, before the click. SetUp fixes the locale, users,
// configuration, e-mail template and sender shared by every test. Each test builds loads with
// pesagem and romaneio, then reads results back through liberacoes, notificacoes and the form
// snapshot.
const QString supervisor = QStringLiteral("lib_t_supervisor");
// A user whose employee row does not allow releasing loads.
const QString operador = QStringLiteral("lib_t_operador");
// The shortest accepted reason; its 19-character prefix is refused with textoMotivoCurto.
const QString motivo20 = QStringLiteral("Liberação autorizada");   // 20 characters, 22 bytes

class LiberacaoCargaTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // A workstation that writes numbers the Brazilian way.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        auto &tdb = korva::test::TestDatabase::instance();
        // ensureUser returns the password that assina types for that user.
        senhaSupervisor = tdb.ensureUser(supervisor);
        senhaOperador = tdb.ensureUser(operador);
        // Employee rows as old ones are kept: upper case with a trailing blank.
        planta.sql(QStringLiteral(
            "INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_LIBERAR_CARGA_EXP) "
            "SELECT 9401, 'Supervisor', 'LIB_T_SUPERVISOR ', 1 UNION ALL SELECT 9402, 'Operador', 'lib_t_operador', 0 "
            "ON CONFLICT DO NOTHING"));
        // A fixed computer name, so anything the code reads from the workstation is the same on
        // every run.
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-liberacao"); };
        // Emptying the table first leaves exactly one configuration row, with the load validation
        // flag set.
        planta.sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
        planta.sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO, ARQUIVO_BALANCA_EXPEDICAO, "
                                  "UTILIZA_VALIDACAO_CARGA_EXPED) VALUES (1, 'R', '/tmp/balanca.txt', 1)"));
        empresa = planta.empresa();
        // The company is set for the session before any load is built.
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        // Today is taken from the server clock, so load dates match what the server compares them
        // with.
        hoje = host::DataHoraServidor().date();
        // The divergence e-mail: a template with every marker, the process's sender.
        modelo = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA.AUTO_TEXTO (ID_AUTO_TEXTO, DESCRICAO, ASSUNTO, MENSAGEM) "
                                  "VALUES ($1, 'Divergência', 'Carga acima da capacidade', $2)"),
                   {modelo, QStringLiteral("Placa <PLACA_VEICULO>; tara <tara_veiculo>; capacidade <Capacidade_Carga_Veiculo>; "
                                           "carregado <PESO_ROMANEIO>; diferença <DIFERENCA_PESO_ROMANEIO>; "
                                           "motivo <MOTIVO_LIBERACAO>.")});
        // Points the company at the template and the recipient.
        // DivergenceEmailFollowsTheTemplateAndTheSender clears the template id in one case and
        // resets it each round.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_LOGISTICA = $1, "
                                  "EMAIL_DEST_EXPED_LOGISTICA = 'logistica@teste.example' WHERE CODIGO_EMPRESA = $2"),
                   {modelo, empresa});
        // The default sender; the tests that change it set it back or set it per round.
        planta.sql(QStringLiteral("UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = 'expedicao@teste.example' "
                                  "WHERE ID_PROCESSO_NOTIFICACAO = 5"));
        // Capacity 1000 is the figure the released loads are measured against. The weighing plate
        // "abc 1234" resolves to this vehicle.
        veiculo(QStringLiteral("ABC-1234"), 1000);
    }
    void TearDown() override
    {
        // Restores the C default so the Brazilian locale does not carry into later tests.
        QLocale::setDefault(QLocale::c());
        HostFixture::TearDown();
    }

    // NOT EXISTS leaves a plate that is already present with its existing row and capacity. The
    // cast gives the parameter one type in both places it is used.
    void veiculo(const QString &placa, double capacidade)
    {
        planta.sql(QStringLiteral("INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, CAPACIDADE_CARGA) "
                                  "SELECT $1, 'Truck', CAST($2 AS varchar), $3 WHERE NOT EXISTS (SELECT 1 FROM KORVA_FRO.EQUIPAMENTO "
                                  "WHERE NUMERO_PLACA = CAST($2 AS varchar))"),
                   {planta.proximo(), placa, capacidade});
    }
    // Inserts a weighing with the given plate and tara and returns its ID_PESAGEM.
    QVariant pesagem(const QString &placa, double tara = 7000)
    {
        return planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA) VALUES ($1, $2, $3) "
                                         "RETURNING ID_PESAGEM"), {empresa, placa, tara});
    }
    // A load of today with `caixas` boxes of 20 kg, its weighing and its master.
    double romaneio(const QVariant &idPesagem, int caixas = 1, double mestre = 0)
    {
        // The load is dated 9:00 today. A mestre of 0 is written as NULL, and the 14:30 exit time
        // appears later in the form's load label.
        const double r = planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $2, SEQUENCIAL_ROMANEIO_MESTRE = $3, "
                                  "DATA_SAIDA = $4 WHERE SEQUENCIAL_ROMANEIO = $1"),
                   {r, idPesagem, mestre == 0 ? QVariant() : QVariant(mestre), QDateTime(hoje, QTime(14, 30))});
        // One order with one item, and `caixas` boxes in it; with 0 boxes the item is left empty
        // for the caller to fill.
        const double item = planta.item(planta.pedido(r, empresa));
        for (int i = 0; i < caixas; ++i)
            planta.caixa(item);
        return r;
    }

    // The list is opened as the operator would: shown, cbConcluido ticked, then read with
    // AtualizaRomaneio.
    std::unique_ptr<loads::TF_ExpedicaoNovo> abreTela()
    {
        auto tela = std::make_unique<loads::TF_ExpedicaoNovo>();
        tela->FormShow();
        tela->cbConcluido->setChecked(true);
        tela->AtualizaRomaneio();
        return tela;
    }
    static void seleciona(loads::TF_ExpedicaoNovo &tela, double romaneio)
    {
        // A negative row means the load is not listed, which stops this helper.
        const int r = linhaDo(tela, romaneio);
        ASSERT_GE(r, 0) << romaneio;
        // The current row is the load the list's actions and button states work on.
        tela.DBGrid1->setCurrentIndex(tela.Q_Romaneio.index(r, 0));
    }

    // The password dialog signed as `usuario`, or (empty user) left with Esc.
    static ScriptedOperator::ModalAction assina(const QString &usuario, const QString &senha)
    {
        // The action expects the password dialog and returns 0 whatever happens.
        return [usuario, senha](QWidget *janela) {
            auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            if (!usuario.isEmpty()) {
                // The user is typed, then the password key by key, and Return submits.
                dlg->Usuario->setText(usuario);
                dlg->Senha->setFocus();
                QTest::keyClicks(dlg->Senha, senha);
                QTest::keyClick(dlg->Senha, Qt::Key_Return);
            }
            // a refused password keeps the dialog open: the operator gives up
            if (dlg->isVisible())
                QTest::keyClick(dlg->Senha, Qt::Key_Escape);
            return 0;
        };
    }

    // What the justification form showed, and whether "&Confirmar" left it open.
    struct Formulario {
        // mostrado is set as soon as the form opens. ficouAberto records whether it was still open
        // right after "&Confirmar".
        bool mostrado = false, ficouAberto = false;
        QString codigo, data, placa, tara, capacidade, carregado, restante, romaneio, usuario;
        bool semVeiculo = false;
    };
    // The form: `motivo` typed, "&Confirmar" pressed when asked; a form still open is left with "&Sair".
    ScriptedOperator::ModalAction justifica(const QString &motivo, bool confirma = true)
    {
        // Captures this so the label texts land in form. They are read before any typing, so they
        // show what the form opened with.
        return [this, motivo, confirma](QWidget *janela) {
            auto *f = qobject_cast<loads::TF_ExpedicaoNovoJustificativaLiberacaoCarga *>(janela);
            EXPECT_NE(f, nullptr);
            if (!f)
                return 0;
            form.mostrado = true;
            form.codigo = f->lblCodigo->text();
            form.data = f->lblData->text();
            form.placa = f->lblPlaca->text();
            form.tara = f->lblTara->text();
            form.capacidade = f->lblCapacidade->text();
            form.carregado = f->lblCarregado->text();
            form.restante = f->lblRestante->text();
            form.romaneio = f->lblRomaneio->text();
            form.usuario = f->lblUsuario->text();
            // isVisibleTo asks whether the label is shown within the form, independently of the
            // window's own state.
            form.semVeiculo = f->lblSemVeiculo->isVisibleTo(f);
            f->dbmMotivo->setFocus();
            f->dbmMotivo->insertPlainText(motivo);   // typed (accents too)
            if (confirma) {
                // A refused reason keeps the form open, which ficouAberto records.
                f->B_Confirmar->click();
                form.ficouAberto = f->isVisible();
            }
            // The exit button is found by its object name.
            if (f->isVisible())
                f->findChild<QToolButton *>(QStringLiteral("B_Sair"))->click();
            return 0;
        };
    }

    // Counts release rows by the master's number, since a family's release is written for its
    // master.
    int liberacoes(double mestre)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP WHERE SEQUENCIAL_ROMANEIO = $1"),
                          {mestre}).toInt();
    }
    // The notification key is the load number with no decimals; the 'f', 0 format avoids the
    // exponent form the default format gives for large numbers.
    int notificacoes(double romaneio)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA.NOTIFICACAO WHERE CHAVE = $1"),
                          {QString::number(romaneio, 'f', 0)}).toInt();
    }
    // The message texts in the order they were shown.
    QStringList mensagens() const
    {
        QStringList m;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Message))
            m << c.text;
        return m;
    }

    Planta planta;
    int empresa = 0, modelo = 0;
    QDate hoje;
    QString senhaSupervisor, senhaOperador;
    // Filled by justifica and reset before each click.
    Formulario form;
};

// A family of one truck: the master and two children, one of them without a weighing of its own;
// the weighing's plate "abc 1234" is the vehicle "ABC-1234". Every load of it gives the same
// figures (every box of the family against the master's weighing), so does the detail screen's
// statement, and a release is the master's.
TEST_F(LiberacaoCargaTest, FamilyFiguresAndReleaseAreTheMasters)
{
    // A lower-case plate with a blank instead of the hyphen, which still resolves to the vehicle
    // "ABC-1234".
    const QVariant p = pesagem(QStringLiteral("abc 1234"));
    const double mestre = romaneio(p, 1);
    // The child and the load without its own weighing both point at the master.
    const double filho = romaneio(p, 2, mestre);
    const double semPesagem = romaneio(QVariant(), 3, mestre);
    // a release of a child for its own weighing is no release of the family
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LOG_PERMISSAO_CARGA_EXP (ID_PESAGEM, SEQUENCIAL_ROMANEIO, USUARIO, "
                              "MOTIVO_LIBERACAO) VALUES ($1, $2, 'X', 'liberação do próprio filho')"), {p, filho});

    // Every member gives the same figures: 1 + 2 + 3 boxes of 20 kg make 120 loaded, and 1000 -
    // 120 leaves 880.
    for (double r : {mestre, filho, semPesagem}) {
        SCOPED_TRACE(r);
        const loads::DadosVeiculo d = loads::dadosVeiculo(host::Database1(), r);
        EXPECT_TRUE(d.encontrado);
        EXPECT_EQ(d.placa, QStringLiteral("ABC-1234"));
        EXPECT_EQ(d.carregado, 120);
        EXPECT_EQ(d.capacidade, 1000);
        EXPECT_EQ(d.restante, 880);
        EXPECT_EQ(d.tara, 7000);
        // The statement returns a single row for any member: the master's number and the master's
        // weighing.
        db::Query q(host::Database1(), loads::sqlDadosVeiculo(QStringLiteral("/*PRG #7843*/")));
        q.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), r).open();
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(q.number(QStringLiteral("SEQUENCIAL_ROMANEIO")), mestre);
        EXPECT_EQ(q.value(QStringLiteral("ID_PESAGEM")), p);
        EXPECT_TRUE(loads::possuiPesagemCadastrada(host::Database1(), r));
        // The child's own release row does not count for the family.
        EXPECT_FALSE(loads::possuiLiberacaoCargaMaxima(host::Database1(), r));
    }
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LOG_PERMISSAO_CARGA_EXP (ID_PESAGEM, SEQUENCIAL_ROMANEIO, USUARIO, "
                              "MOTIVO_LIBERACAO) VALUES ($1, $2, 'X', 'liberação do mestre')"), {p, mestre});
    // After the master's release, every member counts as released.
    for (double r : {mestre, filho, semPesagem})
        EXPECT_TRUE(loads::possuiLiberacaoCargaMaxima(host::Database1(), r)) << r;

    // A new weighing of the master needs a new release; a load without a weighing in its family
    // has none, and a plate of no vehicle gives no figures.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $1 WHERE SEQUENCIAL_ROMANEIO = $2"),
               {pesagem(QStringLiteral("ZZZ 9999")), mestre});
    // Replacing the master's weighing makes the old release stop counting. The new plate "ZZZ
    // 9999" has no vehicle, so no figures are found.
    EXPECT_FALSE(loads::possuiLiberacaoCargaMaxima(host::Database1(), filho));
    EXPECT_FALSE(loads::dadosVeiculo(host::Database1(), filho).encontrado);
    // A load with no master and no weighing has neither a weighing nor a release.
    const double sozinho = romaneio(QVariant());
    EXPECT_FALSE(loads::possuiPesagemCadastrada(host::Database1(), sozinho));
    EXPECT_FALSE(loads::possuiLiberacaoCargaMaxima(host::Database1(), sozinho));
}

// "&Liberar Carga" on the list: who may release and what the justification must hold.
TEST_F(LiberacaoCargaTest, ListReleaseAsksASupervisorAndTwentyCharacters)
{
    const QVariant p = pesagem(QStringLiteral("abc 1234"));
    const double liberado = romaneio(p);
    const double filhoDoLiberado = romaneio(p, 1, liberado);
    // This family's master is already released, so its child's button must be off.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LOG_PERMISSAO_CARGA_EXP (ID_PESAGEM, SEQUENCIAL_ROMANEIO, USUARIO, "
                              "MOTIVO_LIBERACAO) VALUES ($1, $2, 'X', 'liberado antes')"), {p, liberado});

    struct Caso {
        const char *nome;
        double romaneio;          // the load chosen (0: a fresh family's child)
        bool habilitado;          // "&Liberar Carga" enabled for it
        QString usuario, senha;   // empty user: the password dialog is left with Esc
        QString motivo;
        bool confirma;
        QStringList mensagens;
        bool formulario, ficouAberto;
        int liberacoes;
    };
    // The refusal names the user in upper case.
    const QString sem = loads::textoSemPermissao(operador.toUpper());
    // Cases, in field order: chosen load, button enabled, user and password typed, reason, confirm
    // pressed, messages, form shown, form left open, release rows added.
    const Caso casos[] = {
        {"child of a released master", filhoDoLiberado, false, {}, {}, {}, false, {}, false, false, 0},
        {"wrong password", 0, true, supervisor, QStringLiteral("errada"), {}, false,
         {QStringLiteral("Senha e usuário não combinam !")}, false, false, 0},
        {"no right", 0, true, operador, senhaOperador, {}, false, {sem}, false, false, 0},
        {"19 characters", 0, true, supervisor, senhaSupervisor, motivo20.left(19), true, {loads::textoMotivoCurto}, true,
         true, 0},
        {"Sair", 0, true, supervisor, senhaSupervisor, motivo20, false, {}, true, false, 0},
        {"exactly 20", 0, true, supervisor, senhaSupervisor, motivo20, true, {}, true, false, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // a family of its own: the master and the child the list works on
        double mestre = liberado, r = c.romaneio;
        if (r == 0) {
            const QVariant pc = pesagem(QStringLiteral("abc 1234"));
            mestre = romaneio(pc, 2);
            r = romaneio(pc, 1, mestre);
        }
        // Counting against the earlier total isolates the rows this case adds.
        const int antes = liberacoes(mestre);
        auto tela = abreTela();
        // A newer load is listed first, so the chosen load is never on row 0; returning to row 0
        // later shows the list was read again.
        romaneio(QVariant());   // a newer load, listed first
        tela->ReabreRomaneio();
        seleciona(*tela, r);
        ASSERT_GT(tela->DBGrid1->currentIndex().row(), 0);
        EXPECT_EQ(tela->B_LiberarCarga->isEnabled(), c.habilitado);
        op.calls.clear();
        form = {};
        if (c.habilitado) {
            // The dialog is queued before the form because that is the order they open.
            op.onModal(assina(c.usuario, c.senha));
            if (c.formulario)
                op.onModal(justifica(c.motivo, c.confirma));
        }
        // the popup entry runs the button's handler
        tela->findChild<QAction *>(QStringLiteral("LiberarCarga1"))->trigger();
        // Two modals when the form opens, one when only the password dialog does, and none when
        // the button is off.
        EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Modal).size(), c.habilitado ? (c.formulario ? 2u : 1u) : 0u);
        EXPECT_EQ(mensagens(), c.mensagens);
        EXPECT_EQ(form.mostrado, c.formulario);
        EXPECT_EQ(form.ficouAberto, c.ficouAberto);
        EXPECT_EQ(liberacoes(mestre) - antes, c.liberacoes);
        // Every queued action was used; a leftover would mean a window never opened.
        EXPECT_TRUE(op.modalActions.empty());
        op.modalActions.clear();
        if (c.habilitado) {   // closed and read again: back on the first row
            EXPECT_EQ(tela->DBGrid1->currentIndex().row(), 0);
        }
        // Only the saving case goes on to check the row and the form.
        if (c.liberacoes == 0)
            continue;

        // The row: the master, its weighing, the typed user, the reason, the server time; the
        // child is released with it and the button goes off.
        EXPECT_EQ(planta.sql(QStringLiteral(
                      "SELECT concat_ws('/', ID_LOG_PERMISSAO_CARGA_EXP, ID_PESAGEM, USUARIO, MOTIVO_LIBERACAO, "
                      "to_char(DATA_LIBERACAO, 'DD/MM/YYYY HH24:MI:SS')) "
                      "FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP WHERE SEQUENCIAL_ROMANEIO = $1"), {mestre}).toString(),
                  QStringLiteral("%1/%2/LIB_T_SUPERVISOR/%3/%4").arg(form.codigo, planta.sql(QStringLiteral(
                      "SELECT ID_PESAGEM FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = $1"), {mestre}).toString(),
                      motivo20, form.data));
        // The user is stored and shown in upper case without the trailing blank, though it was
        // typed in lower case.
        EXPECT_EQ(form.usuario, QStringLiteral("LIB_T_SUPERVISOR"));
        // The load label shows the load number, then the exit date and time written by romaneio.
        EXPECT_EQ(form.romaneio, QStringLiteral("%1 - Data Saída: %2 14:30:00").arg(qlonglong(r))
                                     .arg(hoje.toString(QStringLiteral("dd/MM/yyyy"))));
        EXPECT_EQ(form.placa, QStringLiteral("ABC-1234"));
        EXPECT_FALSE(form.semVeiculo);
        // Figures use Brazilian format with one decimal and a thousands dot: 3 boxes of 20 give
        // "60,0", 1000 - 60 gives "940,0", and capacity reads "1.000,0".
        EXPECT_EQ(form.carregado, QStringLiteral("60,0"));
        EXPECT_EQ(form.restante, QStringLiteral("940,0"));
        EXPECT_EQ(form.capacidade, QStringLiteral("1.000,0"));
        EXPECT_EQ(form.tara, QStringLiteral("7.000,0"));
        // After the release, the button is off for both the child and its master.
        for (double l : {r, mestre}) {
            seleciona(*tela, l);
            EXPECT_FALSE(tela->B_LiberarCarga->isEnabled()) << l;
        }
        // One e-mail is queued, keyed by the load chosen rather than by the master.
        EXPECT_EQ(notificacoes(r), 1);
    }
}

// The divergence e-mail queued with a release: the template's markers in any letter case, the
// figures in their shortest form, the sender, and what a missing piece does to it. The release
// is kept in every case.
TEST_F(LiberacaoCargaTest, DivergenceEmailFollowsTheTemplateAndTheSender)
{
    const QString semRemetente = QStringLiteral("Email do Remetente não configurado para envio das Divergências de Carga, "
                                                "verifique as configurações no \"Notify\"!");
    // mensagem is the e-mail's expected text; a null pointer means nothing is queued.
    struct Caso {
        const char *nome;
        const char *placa;               // the weighing's plate
        std::function<void(double)> prepara;   // given the load released
        QStringList mensagens;
        const char *mensagem;            // the e-mail's text; nullptr: none queued
    };
    // Builds a prepara step that rewrites the template text.
    const auto modeloTexto = [this](const QString &texto) {
        return [this, texto](double) {
            planta.sql(QStringLiteral("UPDATE KORVA.AUTO_TEXTO SET MENSAGEM = $1 WHERE ID_AUTO_TEXTO = $2"), {texto, modelo});
        };
    };
    const QString todos = QStringLiteral("Placa <PLACA_VEICULO>; tara <tara_veiculo>; capacidade <Capacidade_Carga_Veiculo>; "
                                         "carregado <PESO_ROMANEIO>; diferença <DIFERENCA_PESO_ROMANEIO>; "
                                         "motivo <MOTIVO_LIBERACAO>.");
    // With tara 7000.5, one 40.25 box and capacity 1000, the remaining weight is 1000 - 40.25 =
    // 959.75. Each number prints in its shortest form with a comma.
    const Caso casos[] = {
        {"every marker in any case", "abc 1234", modeloTexto(todos), {},
         "Placa ABC-1234; tara 7000,5; capacidade 1000; carregado 40,25; diferença 959,75; motivo Liberação autorizada."},
        {"no marker", "abc 1234", modeloTexto(QStringLiteral("Carga liberada acima da capacidade.")), {},
         "Carga liberada acima da capacidade."},
        {"plate of no vehicle", "QQQ 0000", modeloTexto(todos), {},
         "Placa ; tara ; capacidade ; carregado ; diferença ; motivo Liberação autorizada."},
        {"template 0", "abc 1234",
         [this](double) {
             // Without a template id, nothing is queued and nothing is said.
             planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_LOGISTICA = NULL "
                                       "WHERE CODIGO_EMPRESA = $1"), {empresa});
         },
         {}, nullptr},
        {"no sender", "abc 1234",
         [this](double) {
             // A blank default sender is reported, and nothing is queued.
             planta.sql(QStringLiteral("UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = ' ' "
                                       "WHERE ID_PROCESSO_NOTIFICACAO = 5"));
         },
         {semRemetente}, nullptr},
        {"failing insert", "abc 1234",
         [this](double r) {
             // The constraint rejects this load's key only, so queuing the e-mail fails while the
             // release still goes through.
             planta.sql(QStringLiteral("ALTER TABLE KORVA.NOTIFICACAO ADD CONSTRAINT NOTIFICACAO_TESTE_CK CHECK (CHAVE <> '%1')")
                            .arg(qlonglong(r)));
         },
         {QStringLiteral("Erro no Envio de Email!")}, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Template and sender are reset each round because earlier cases change them.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_LOGISTICA = $1 WHERE CODIGO_EMPRESA = $2"),
                   {modelo, empresa});
        planta.sql(QStringLiteral("UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = 'expedicao@teste.example' "
                                  "WHERE ID_PROCESSO_NOTIFICACAO = 5"));
        // The load is built with no boxes so the single box below sets the figures.
        const double r = romaneio(pesagem(QString::fromLatin1(c.placa), 7000.5), 0);
        // One 40.25 box per item, so the loaded weight is 40.25.
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) "
                                  "SELECT SEQUENCIAL_ITEM_PEDIDO, 'Y' || SEQUENCIAL_ITEM_PEDIDO, 40.25 FROM KORVA_VEN.ITEM_PEDIDO i "
                                  "JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
                                  "WHERE p.SEQUENCIAL_ROMANEIO = $1"), {r});
        c.prepara(r);
        auto tela = abreTela();
        // the session's parameters are read when the list is shown
        seleciona(*tela, r);
        op.calls.clear();
        form = {};
        op.onModal(assina(supervisor, senhaSupervisor));
        op.onModal(justifica(motivo20));
        tela->B_LiberarCarga->click();
        // The constraint is dropped right after the click so later rounds can queue. IF EXISTS
        // covers the cases that never added it.
        planta.sql(QStringLiteral("ALTER TABLE KORVA.NOTIFICACAO DROP CONSTRAINT IF EXISTS NOTIFICACAO_TESTE_CK"));
        EXPECT_EQ(mensagens(), c.mensagens);
        // the release for the load and its weighing, a vehicle for its plate or not
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP l JOIN KORVA_VEN.ROMANEIO r "
                                            "ON r.SEQUENCIAL_ROMANEIO = l.SEQUENCIAL_ROMANEIO AND r.ID_PESAGEM = l.ID_PESAGEM "
                                            "WHERE l.SEQUENCIAL_ROMANEIO = $1"), {r}).toInt(),
                  1);
        // The no-vehicle label shows only for the plate that matches no vehicle.
        EXPECT_EQ(form.semVeiculo, QLatin1String(c.placa) == QLatin1String("QQQ 0000"));
        if (!c.mensagem) {
            EXPECT_EQ(notificacoes(r), 0);
            continue;
        }
        ASSERT_EQ(notificacoes(r), 1);
        // The creation date is today at midnight and the creator is the session user in upper
        // case. It is not yet sent (0) and has no table.
        EXPECT_EQ(planta.sql(QStringLiteral(
                      "SELECT concat_ws('|', ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO = CAST(current_date AS timestamp), "
                      "USUARIO_CRIACAO = upper(session_user::text), TIPO, REMETENTE, DESTINATARIO, ASSUNTO, ENVIADO, "
                      "coalesce(TABELA, '-'), CODIGO_EMPRESA) FROM KORVA.NOTIFICACAO WHERE CHAVE = $1"),
                             {QString::number(r, 'f', 0)}).toString(),
                  QStringLiteral("5|t|t|E|expedicao@teste.example|logistica@teste.example|Carga acima da capacidade|0|-|%1")
                      .arg(empresa));
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT MENSAGEM FROM KORVA.NOTIFICACAO WHERE CHAVE = $1"),
                             {QString::number(r, 'f', 0)}).toString(),
                  QString::fromUtf8(c.mensagem));
    }
}

// The sender: the process's default first, else the signing session user's own addresses.
TEST_F(LiberacaoCargaTest, SenderFallsBackToTheUsersAddress)
{
    // The signing session's own database user.
    const QString usuario = sql(QStringLiteral("SELECT session_user")).toString();
    const QVariant entidade = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ENTIDADE (RAZAO_SOCIAL) VALUES ('Doca') "
                                                        "RETURNING ID_ENTIDADE"));
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, EMAIL) VALUES ($1, 'doca@teste.example')"),
               {entidade});
    // The employee row stores the user in upper case with a trailing blank and links it to an
    // entity that has an e-mail address.
    planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                              "VALUES ($1, 'Sessão', upper($2) || ' ', $3) ON CONFLICT DO NOTHING"),
               {planta.proximo(), usuario, entidade});
    // The first round uses the process default; the empty one falls back to the employee's entity
    // address.
    for (const char *padrao : {"expedicao@teste.example", ""}) {
        SCOPED_TRACE(padrao);
        planta.sql(QStringLiteral("UPDATE KORVA.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = $1 WHERE ID_PROCESSO_NOTIFICACAO = 5"),
                   {QString::fromLatin1(padrao)});
        const double r = romaneio(pesagem(QStringLiteral("abc 1234")));
        auto tela = abreTela();
        seleciona(*tela, r);
        op.onModal(assina(supervisor, senhaSupervisor));
        op.onModal(justifica(motivo20));
        // Calls the handler directly, as the other tests' click does.
        tela->B_LiberarCargaClick();
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT REMETENTE FROM KORVA.NOTIFICACAO WHERE CHAVE = $1"),
                             {QString::number(r, 'f', 0)}).toString(),
                  *padrao ? QString::fromLatin1(padrao) : QStringLiteral("doca@teste.example"));
    }
}

// A load without a weighing in its family has nothing a release could apply to.
TEST_F(LiberacaoCargaTest, LoadWithoutAWeighingIsNotReleased)
{
    const double r = romaneio(QVariant());
    auto tela = abreTela();
    seleciona(*tela, r);
    // The button is on even without a weighing; the refusal comes from the handler.
    EXPECT_TRUE(tela->B_LiberarCarga->isEnabled());
    op.calls.clear();
    tela->B_LiberarCargaClick();
    // No dialog opens and no release is written; only the message is shown.
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty());
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique.")});
    EXPECT_EQ(liberacoes(r), 0);
}

// The e-mail's text: markers in any letter case, each replaced once (a reason that holds a
// marker stays as typed), numbers in their shortest form with the workstation's separator.
TEST(TextoDivergenciaTest, MarkersNumbersAndSeparators)
{
    loads::DadosVeiculo d;
    d.encontrado = true;
    d.placa = QStringLiteral("ABC-1234");
    d.tara = 7000;
    d.capacidade = 1234.5;
    d.carregado = 1300.125;
    // The remaining weight is capacity minus loaded: 1234.5 - 1300.125 = -65.625.
    d.restante = -65.625;
    const QLocale br(QLocale::Portuguese, QLocale::Brazil), c(QLocale::C);
    struct Caso { QString modelo, motivo; QLocale local; QString texto; };
    // Markers are matched in mixed case. The whole tara 7000 prints with no decimals and no group
    // separator, and the C locale uses a dot. A reason that contains a marker is not expanded
    // again, and an unknown marker is left as it is.
    const Caso casos[] = {
        {QStringLiteral("<DIFERENCA_PESO_ROMANEIO>|<capacidade_carga_veiculo>|<Peso_Romaneio>|<TARA_VEICULO>|<placa_veiculo>"),
         {}, br, QStringLiteral("-65,625|1234,5|1300,125|7000|ABC-1234")},
        {QStringLiteral("<DIFERENCA_PESO_ROMANEIO>|<CAPACIDADE_CARGA_VEICULO>"), {}, c, QStringLiteral("-65.625|1234.5")},
        {QStringLiteral("<MOTIVO_LIBERACAO> <MOTIVO_LIBERACAO>"), QStringLiteral("disse <PLACA_VEICULO>"), br,
         QStringLiteral("disse <PLACA_VEICULO> disse <PLACA_VEICULO>")},
        {QStringLiteral("sem marcadores <OUTRO>"), QStringLiteral("x"), br, QStringLiteral("sem marcadores <OUTRO>")},
    };
    for (const Caso &k : casos)
        EXPECT_EQ(loads::textoDivergencia(k.modelo, d, k.motivo, k.local), k.texto) << k.modelo.toStdString();
}

} // namespace
