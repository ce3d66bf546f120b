// The billing closure of a load and its reversal, from the load list, with the approver signing
// in for real and the header window worked by the operator.
#include "FechamentoFixture.h"

#include "PesquisaDriver.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "forms/Abort.h"

#include <QScopeGuard>

using namespace korva;
using korva::test::FechamentoFixture;
using korva::test::PesquisaDriver;
using korva::test::ScriptedOperator;
using Icone = forms::Operator::Icon;

namespace {

// Tests the billing closure (b_fechamentoClick) and its reversal (B_EstornarFechamentoClick) on
// the load list against a real database, then read the written rows back. The operator's answers,
// lookups and modal actions are queued on op before the click that uses them. The approver signs
// through aprova, and the header window is worked inside noCabecalho. pronto builds a load ready
// for closure; EstornoTest's selado turns it into a sealed, weighed load whose similar product is
// already split off. coluna and log read any column by name, and every test ends by checking that
// no transaction was left open.
class FechamentoTest : public FechamentoFixture {
protected:
    // A load ready for its billing closure: one order shipped, with a box of a similar product in
    // its item and a cancelled item never shipped; opened once for loading (its log row).
    double pronto()
    {
        // Each call overwrites the pedido member, so it always holds the order of the load built
        // last; selado relies on that when it runs the split on that order.
        const double r = planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
        pedido = planta.pedido(r, empresa);
        // This shipped item is the one the similar box goes into. The other item stays unshipped
        // and passes the shipped check only through its 'CANCELADO' label, as the first test
        // shows.
        const double item = planta.item(pedido, 1);
        const double cancelado = planta.item(pedido, 0);
        valor(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET ROTULO = 'CANCELADO' WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {cancelado});
        similar(item);
        // The log row starts with no end stamp and no undo stamp. Closure fills DATA_TERMINO and
        // the reversal fills DATA_DESFAZER_TERMINO; log() reads both.
        valor(QStringLiteral("INSERT INTO KORVA_VEN.ROMANEIO_LOG (SEQUENCIAL_ROMANEIO, DATA_INICIO, USUARIO_INICIO) "
                             "VALUES ($1, localtimestamp, 'doca')"), {r});
        return r;
    }
    // A box of another product shipped in the item.
    void similar(double item)
    {
        // The box number is "S" plus planta.proximo(), so repeated calls do not collide. The 20 kg
        // box holds a freshly made product, so it differs from the item's own product.
        valor(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, SEQUENCIAL_PRODUTO) "
                             "VALUES ($1, $2, 20, $3)"), {item, QStringLiteral("S%1").arg(planta.proximo()), planta.novoProduto()});
    }
    // Counts the load's items that point at a similar item. It is 0 before closure and 1 once the
    // box from pronto is split off; the failing-routine test adds a second order to reach 2.
    int itensSimilares(double romaneio)
    {
        return valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO I JOIN KORVA_VEN.PEDIDO P "
                                    "ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = $1 "
                                    "AND I.SEQUENCIAL_ITEM_PEDIDO_SIMILAR IS NOT NULL"), {romaneio}).toInt();
    }
    // to_jsonb turns the row into an object keyed by lower-case column names, hence toLower. Any
    // value comes back as text, so numbers need toInt. An SQL null and an unknown column both give
    // a null QVariant.
    QVariant coluna(double romaneio, const QString &c)
    {
        return valor(QStringLiteral("SELECT to_jsonb(R) ->> $2 FROM KORVA_VEN.ROMANEIO R WHERE SEQUENCIAL_ROMANEIO = $1"),
                     {romaneio, c.toLower()});
    }
    // Reads the load's log row the same way. This assumes the single log row that pronto inserts.
    QVariant log(double romaneio, const QString &c)
    {
        return valor(QStringLiteral("SELECT to_jsonb(L) ->> $2 FROM KORVA_VEN.ROMANEIO_LOG L WHERE SEQUENCIAL_ROMANEIO = $1"),
                     {romaneio, c.toLower()});
    }
    // Counts modal windows recorded since op.calls was last cleared; the approval dialog is one of
    // them.
    int modais() const { return int(op.callsOf(ScriptedOperator::Kind::Modal).size()); }

    // Set by pronto to the order of the load it built last.
    double pedido = 0;
};

TEST_F(FechamentoTest, AnUnfinishedOrderIsNamedAndACancelledApprovalEndsSilently)
{
    const double r = pronto();
    // A second order whose only item is unshipped and has no 'CANCELADO' label; this item blocks
    // the closure.
    const double aberto = planta.pedido(r, empresa);
    const double item = planta.item(aberto, 0);
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    tela->b_fechamentoClick();
    // Casting to bigint text drops any decimal part, so the number matches how the refusal message
    // prints it.
    const QString numero = valor(QStringLiteral("SELECT NUMERO_PEDIDO::bigint::text FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"),
                                 {aberto}).toString();
    // The refusal comes before the approver is asked: one message and no modal.
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_EQ(mensagens()[0], QStringLiteral("Atenção! Operação não permitida!\rA Expedição do pedido %1 não foi encerrada!").arg(numero));
    EXPECT_EQ(modais(), 0);

    // Shipped now (the 'CANCELADO' item stays unshipped): the approver is asked, and cancelling
    // ends the action without a word or a write.
    valor(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
    // Clearing here makes the counts below cover only the second click.
    op.calls.clear();
    // aprova(false) scripts the approver cancelling the sign-in.
    aprova(false);
    tela->b_fechamentoClick();
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_EQ(modais(), 1);
    // A cancelled approval writes nothing: no end stamp, no split item, and no transaction left
    // open.
    EXPECT_TRUE(log(r, QStringLiteral("DATA_TERMINO")).isNull());
    EXPECT_EQ(itensSimilares(r), 0);
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(FechamentoTest, ACancelledHeaderStillMovesSimilarProductsAndStampsTheLog)
{
    const double r = pronto();
    // The plate is set so the header's plate field can be checked against it.
    valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET PLACA_VEICULO = 'ABC1D23' WHERE SEQUENCIAL_ROMANEIO = $1"), {r});
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    aprova();
    QString placaMostrada;
    // Closes the header without saving; the assertions below show the closure goes on regardless.
    noCabecalho([&](loads::TF_CabecalhoRomaneioFechamento &f) {
        placaMostrada = f.dbEdtPlaca->text();
        // The header carries the approver in upper case, while the log stores the same name in
        // lower case.
        EXPECT_EQ(f.usuario, QStringLiteral("FECH_T_OPER"));
        f.close();
    });
    tela->b_fechamentoClick();
    EXPECT_EQ(placaMostrada, QStringLiteral("ABC1D23"));
    EXPECT_TRUE(mensagens().isEmpty());
    // The split and the log stamp happen even without a saved header, but the seal stays null.
    EXPECT_EQ(itensSimilares(r), 1);
    EXPECT_FALSE(log(r, QStringLiteral("DATA_TERMINO")).isNull());
    EXPECT_EQ(log(r, QStringLiteral("USUARIO_TERMINO")).toString(), QStringLiteral("fech_t_oper"));
    EXPECT_TRUE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
    // An unsaved header leaves the load listed.
    EXPECT_FALSE(tela->DBGrid1->isRowHidden(test::linhaDo(*tela, r)));
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(FechamentoTest, ASavedClosureWritesWhatTheHeaderChangedAndLeavesTheList)
{
    const double r = pronto();
    // A delivery sector whose code "S" plus its id is typed into the header below.
    const int setor = planta.proximo();
    valor(QStringLiteral("INSERT INTO KORVA_VEN.SETOR_ENTREGA (ID_SETOR_ENTREGA, CODIGO_SETOR_ENTREGA, DESCRICAO) "
                         "VALUES ($1, $2, 'Setor')"), {setor, QStringLiteral("S%1").arg(setor)});
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    aprova();
    bool abertaAposRecusa = false, fechadaAposGravar = false;
    noCabecalho([&](loads::TF_CabecalhoRomaneioFechamento &f) {
        // The first save has no seal, so it is refused with the message checked below, and the
        // window stays open.
        digita(f.dbEdtModalidade, QStringLiteral("9"));
        f.B_Grava->click();   // no seal yet
        abertaAposRecusa = f.isVisible();
        // Another dock changes a column this header leaves alone.
        valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET PLACA_CARRETA = 'OUT1A23' WHERE SEQUENCIAL_ROMANEIO = $1"), {r});
        digita(f.dbEdtLacre, QStringLiteral("LACRE-77"));
        digita(f.dbEdtSetorEntrega, QStringLiteral("S%1").arg(setor));
        // The second save, now with seal and sector, is accepted and closes the window.
        f.B_Grava->click();
        fechadaAposGravar = !f.isVisible();
    });
    tela->b_fechamentoClick();
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("É necessário digitar o Lacre !")});
    EXPECT_TRUE(abertaAposRecusa);
    EXPECT_TRUE(fechadaAposGravar);
    // Seal, freight mode and sector are written from the header. PLACA_CARRETA keeps the other
    // dock's value, so the save did not rewrite that column.
    EXPECT_EQ(coluna(r, QStringLiteral("NUMERO_LACRE")).toString(), QStringLiteral("LACRE-77"));
    EXPECT_EQ(coluna(r, QStringLiteral("CODIGO_MODALIDADE_FRETE")).toInt(), 9);
    EXPECT_EQ(coluna(r, QStringLiteral("ID_SETOR_ENTREGA")).toInt(), setor);
    EXPECT_EQ(coluna(r, QStringLiteral("PLACA_CARRETA")).toString(), QStringLiteral("OUT1A23"));
    EXPECT_EQ(itensSimilares(r), 1);
    EXPECT_FALSE(log(r, QStringLiteral("DATA_TERMINO")).isNull());
    // Billing by load: the closed load leaves the list on screen, another becomes current.
    EXPECT_TRUE(tela->DBGrid1->isRowHidden(test::linhaDo(*tela, r)));
    // Once the closed load is hidden, the list makes another load current.
    EXPECT_NE(tela->sequencialRomaneioAtual(), r);
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(FechamentoTest, ASealAnotherDockWroteMeanwhileIsNotOverwritten)
{
    const double r = pronto();
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    aprova();
    bool abertaAposRecusa = false;
    noCabecalho([&](loads::TF_CabecalhoRomaneioFechamento &f) {
        digita(f.dbEdtModalidade, QStringLiteral("9"));
        // The seal is typed first and another dock then writes a different one, so the save meets
        // a changed record and is refused.
        digita(f.dbEdtLacre, QStringLiteral("MEU"));
        valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'OUTRO' WHERE SEQUENCIAL_ROMANEIO = $1"), {r});
        f.B_Grava->click();
        abertaAposRecusa = f.isVisible();
        op.answer(QMessageBox::No);   // "Dados alterados. Deseja gravar o registro?"
        f.close();
    });
    // The refused save reaches the error window.
    QString erro;
    // The refused save opens F_Erro as a modal. Its Memo1 text is captured for the check below,
    // and returning 0 closes it.
    op.onModal([&](QWidget *w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("F_Erro"));
        if (QWidget *memo = w->findChild<QWidget *>(QStringLiteral("Memo1")))
            erro = memo->property("plainText").toString();
        return 0;
    });
    tela->b_fechamentoClick();
    EXPECT_TRUE(abertaAposRecusa);
    // The row text is streamed so a failing check shows what the error window said.
    EXPECT_TRUE(erro.contains(db::DataSet::textoRegistroAlterado)) << erro.toStdString();
    // Neither the seal nor the typed freight mode was written: the refused save leaves the whole
    // header as it was.
    EXPECT_EQ(coluna(r, QStringLiteral("NUMERO_LACRE")).toString(), QStringLiteral("OUTRO"));
    EXPECT_TRUE(coluna(r, QStringLiteral("CODIGO_MODALIDADE_FRETE")).isNull());
    EXPECT_FALSE(tela->DBGrid1->isRowHidden(test::linhaDo(*tela, r)));
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(FechamentoTest, AWebhookApiNamedBeyondTheExactNameHasNoUrlAndTheClosureAndItsReversalWriteNothing)
{
    const double r = pronto();
    // A second, already sealed load is built so the same test can run a reversal.
    const double selado = pronto();
    valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'L-1' WHERE SEQUENCIAL_ROMANEIO = $1"), {selado});
    // Counts as set up (the name holds "VelmoranWebhooks"), but the post looks the API up by its exact name.
    const QVariant api = valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_API (NOME, URL) VALUES "
                                              "('VelmoranWebhooks Produção', 'https://127.0.0.1:1') RETURNING ID_INTEGRACAO_API"));
    valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                         "VALUES ($1, 'EXPEDICAO', '/expedicao')"), {api});
    // The guard removes both integration rows when the test leaves its scope, even through an
    // ASSERT. Without it, later tests would see the webhook as set up.
    const auto semWebhook = qScopeGuard([&] {
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = $1"), {api});
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = $1"), {api});
    });
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    aprova();
    noCabecalho([&](loads::TF_CabecalhoRomaneioFechamento &f) {
        digita(f.dbEdtModalidade, QStringLiteral("9"));
        digita(f.dbEdtLacre, QStringLiteral("LAC-W"));
        f.B_Grava->click();
        op.answer(QMessageBox::No);   // "Dados alterados. Deseja gravar o registro?"
        f.close();
    });
    // The failed post during the closure shows the message and leaves no seal saved on r.
    tela->b_fechamentoClick();
    // A second approval is queued for the reversal.
    aprova();
    op.onPesquisa([selado](PesquisaDriver &d) {
        // The lookup's "Romaneio" column lists load numbers as integer text, so the double is
        // converted through qlonglong to find its row.
        const int i = d.valores(QStringLiteral("Romaneio")).indexOf(QString::number(qlonglong(selado)));
        ASSERT_GE(i, 0);
        d.escolhe(i);
        d.enterNaGrade();
    });
    // Answers yes to the reversal's confirmation question.
    op.answer(QMessageBox::Yes);
    // The failed post ends the reversal with its message shown: the silent cancel passes on.
    EXPECT_THROW(tela->B_EstornarFechamentoClick(), forms::Abort);

    const QString semUrl = QStringLiteral("Erro ao comunicar com o WebHooks \r{\"errorCode\":\"404\",\"message\":"
                                          "\"URL API não informado.\",\"status\":\"Erro\"}");
    // The same text appears twice: once from the closure and once from the reversal.
    EXPECT_EQ(mensagens(), (QStringList{semUrl, semUrl}));
    EXPECT_TRUE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
    // The reversal left the sealed load untouched: seal kept and no undo stamp.
    EXPECT_EQ(coluna(selado, QStringLiteral("NUMERO_LACRE")).toString(), QStringLiteral("L-1"));
    EXPECT_TRUE(log(selado, QStringLiteral("DATA_DESFAZER_TERMINO")).isNull());
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(FechamentoTest, AnOutsideErpFailureClearsTheSavedSealAndStopsTheReversal)
{
    const double r = pronto();
    const double selado = pronto();
    valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = 'L-2' WHERE SEQUENCIAL_ROMANEIO = $1"), {selado});
    // The ERP is set up, but its procedure for loads does not exist: every call fails.
    const QVariant api = valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_API (NOME, URL) VALUES "
                                              "('Protheus', 'https://127.0.0.1:1') RETURNING ID_INTEGRACAO_API"));
    // The load resource names a procedure that does not exist, so every call to it fails.
    valor(QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                         "VALUES ($1, 'ROMANEIOEXPEDICAO', 'PUBLIC.TESTE_ERP_AUSENTE')"), {api});
    const auto semErp = qScopeGuard([&] {
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_API = $1"), {api});
        valor(QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = $1"), {api});
    });
    auto tela = abreTela();
    selecionaRomaneio(*tela, r);
    aprova();
    // This lambda only saves and does not close the header.
    noCabecalho([](loads::TF_CabecalhoRomaneioFechamento &f) {
        digita(f.dbEdtModalidade, QStringLiteral("9"));
        digita(f.dbEdtLacre, QStringLiteral("LAC-ERP"));
        f.B_Grava->click();
    });
    tela->b_fechamentoClick();
    // The ERP failure clears the saved seal but keeps the freight mode typed in the same header.
    EXPECT_TRUE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
    EXPECT_EQ(coluna(r, QStringLiteral("CODIGO_MODALIDADE_FRETE")).toInt(), 9);   // the rest of the header stays saved
    EXPECT_FALSE(tela->DBGrid1->isRowHidden(test::linhaDo(*tela, r)));
    // One message in total, from the failed ERP call.
    ASSERT_EQ(mensagens().size(), 1);

    // Clearing here makes the count below cover only the reversal.
    op.calls.clear();
    aprova();
    op.onPesquisa([selado](PesquisaDriver &d) {
        const int i = d.valores(QStringLiteral("Romaneio")).indexOf(QString::number(qlonglong(selado)));
        ASSERT_GE(i, 0);
        d.escolhe(i);
        d.enterNaGrade();
    });
    op.answer(QMessageBox::Yes);
    // Unlike the webhook case, this reversal returns normally, with one message and nothing
    // written.
    tela->B_EstornarFechamentoClick();
    ASSERT_EQ(mensagens().size(), 1);
    EXPECT_EQ(coluna(selado, QStringLiteral("NUMERO_LACRE")).toString(), QStringLiteral("L-2"));
    EXPECT_TRUE(log(selado, QStringLiteral("DATA_DESFAZER_TERMINO")).isNull());
    EXPECT_FALSE(transacaoAberta());
}

// The reversal: a sealed load whose closure split a similar product off, weighed out of the plant.
class EstornoTest : public FechamentoTest {
protected:
    // Builds a load as a finished closure would leave it. The split is run on the order
    // (itensSimilares gives 1), a weighing with tara 10000 is attached, and the seal is "L-" plus
    // the load number. The net weight is bruto minus 10000, so 31000 gives 21000 and the default 0
    // gives -10000.
    double selado(double pesoBruto = 0)
    {
        const double r = pronto();
        valor(QStringLiteral("SELECT KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_PEDIDO_SIMILAR($1)"), {pedido});
        const QVariant pesagem = valor(QStringLiteral(
            "INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA, PESO_BRUTO, DATA_PESO_BRUTO, PESO_LIQUIDO, "
            "PESO_BRUTO_CONFERENCIA, DATA_CONFERENCIA_BRUTO, USUARIO_CONFERENCIA_BRUTO) VALUES ($1, 'ABC1D23', 10000, $2, "
            "localtimestamp, $3, $4, localtimestamp, 'balanca') RETURNING ID_PESAGEM"),
            {empresa, pesoBruto, pesoBruto - 10000, pesoBruto});
        valor(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET NUMERO_LACRE = $2, ID_PESAGEM = $3 WHERE SEQUENCIAL_ROMANEIO = $1"),
              {r, QStringLiteral("L-%1").arg(qlonglong(r)), pesagem});
        return r;
    }
    // Reads the gross weight of the weighing linked to the load.
    QVariant pesoBruto(double romaneio)
    {
        return valor(QStringLiteral("SELECT P.PESO_BRUTO FROM KORVA_PEC.PESAGEM P JOIN KORVA_VEN.ROMANEIO R "
                                    "ON R.ID_PESAGEM = P.ID_PESAGEM WHERE R.SEQUENCIAL_ROMANEIO = $1"), {romaneio});
    }
    // The lookup: what it lists, then the load chosen.
    void escolhe(double romaneio, QStringList *listados = nullptr)
    {
        // Queues the handler for the next lookup. EXPECT is used instead of ASSERT, so a load
        // missing from the list is recorded as a failure and nothing is chosen.
        op.onPesquisa([romaneio, listados](PesquisaDriver &d) {
            const QStringList valores = d.valores(QStringLiteral("Romaneio"));
            if (listados)
                *listados = valores;
            const int i = valores.indexOf(QString::number(qlonglong(romaneio)));
            EXPECT_GE(i, 0);
            if (i >= 0) {
                d.escolhe(i);
                d.enterNaGrade();
            }
        });
    }
    // The question texts in the order they were asked.
    QStringList perguntas() const
    {
        QStringList q;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Question))
            q << c.text;
        return q;
    }
    // The trailing blank is part of the text the reversal asks.
    const QString confirmacao = QStringLiteral("Deseja estornar o fechamento do Romaneio Selecionado? ");
    const QString perguntaPesagem = QStringLiteral(
        "Este Romaneio já possui uma Pesagem Balanção fechada! Ao estornar o fechamento do Romaneio será necessário pesar o "
        "caminhão novamente antes do Faturamento! Deseja continuar?");
};

TEST_F(EstornoTest, RightsAndTheApproverAreCheckedFirst)
{
    const double r = selado();
    const QString semPermissao = QStringLiteral("Usuário sem permissão para esta operação!");
    // estorno and alteraNota are written to the employee row. assina says whether the approver
    // signs, and modais is the number of modal windows expected.
    struct Caso { const char *nome; int estorno, alteraNota; bool assina; QString texto; int modais; };
    const Caso casos[] = {
        {"no reversal right", 0, 1, true, QStringLiteral("Usuário não possui permissão para estornar o fechamento !"), 0},
        {"approval cancelled", 1, 1, false, semPermissao, 1},
        // The look-alike employee row holds the right; this user's own row does not.
        {"may not change invoices", 1, 0, true, semPermissao, 1},
    };
    for (const Caso &c : casos) {
        valor(QStringLiteral("UPDATE KORVA_RH.FUNCIONARIO SET PERMITE_ESTORNO_FECH_EXPEDICAO = $1, ALTERAR_NOTA_SAIDA = $2 "
                             "WHERE CODIGO_FUNCIONARIO = 9301"), {c.estorno, c.alteraNota});
        // Clearing both lists stops an approval scripted for one case from being used by the next.
        op.calls.clear();
        op.modalActions.clear();
        // The approval is scripted only when a modal is expected; without the reversal right, the
        // refusal comes before any approver is asked.
        if (c.modais)
            aprova(c.assina);
        // Each case gets a fresh screen, so it reads the rights just written.
        auto tela = abreTela();
        tela->B_EstornarFechamentoClick();
        ASSERT_EQ(mensagens(), QStringList{c.texto}) << c.nome;
        EXPECT_EQ(modais(), c.modais) << c.nome;
        // Every refusal here is shown with the Information icon.
        EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message)[0].icon, Icone::Information) << c.nome;
        // No refusal touches the sealed load.
        EXPECT_FALSE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull()) << c.nome;
    }
}

TEST_F(EstornoTest, TheLookupHidesInvoicedLoadsAndAClosedAuditRefusesAfterTheQuestion)
{
    const double livre = selado();
    // A load with an invoiced order, which the lookup must hide.
    const double faturado = selado();
    valor(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET DATA_FATURAMENTO = localtimestamp WHERE SEQUENCIAL_ROMANEIO = $1"), {faturado});
    // An unsealed load, which the lookup must also hide.
    const double semLacre = pronto();
    const double auditado = selado();
    // A closed audit (SITUACAO 'F'): the load is listed, and the reversal is refused only after
    // the confirmation.
    valor(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM_AUDITORIA (SEQUENCIAL_ROMANEIO, SITUACAO) VALUES ($1, 'F')"), {auditado});

    QStringList listados;
    aprova();
    // The handler records every listed load and chooses the audited one.
    escolhe(auditado, &listados);
    op.answer(QMessageBox::Yes);
    auto tela = abreTela();
    tela->B_EstornarFechamentoClick();
    EXPECT_TRUE(listados.contains(QString::number(qlonglong(livre))));
    EXPECT_TRUE(listados.contains(QString::number(qlonglong(auditado))));
    EXPECT_FALSE(listados.contains(QString::number(qlonglong(faturado))));
    EXPECT_FALSE(listados.contains(QString::number(qlonglong(semLacre))));
    // Only the confirmation is asked before the audit refusal; no weighing question follows it.
    EXPECT_EQ(perguntas(), QStringList{confirmacao});
    EXPECT_EQ(mensagens(), QStringList{QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O Romaneio possui Auditoria Fechada. Por favor verifique.")});
    EXPECT_FALSE(coluna(auditado, QStringLiteral("NUMERO_LACRE")).isNull());
    // The refusal does not undo the similar split.
    EXPECT_EQ(itensSimilares(auditado), 1);
    EXPECT_FALSE(transacaoAberta());
}

TEST_F(EstornoTest, TheWeighingQuestionDecidesAndTheReversalUndoesTheClosure)
{
    // A gross weight of 31000 is what makes the reversal ask the weighing question checked below.
    const double r = selado(31000);
    auto tela = abreTela();
    // The same screen and load are used twice: first answering No to the weighing question, then
    // Yes.
    for (const bool continua : {false, true}) {
        op.calls.clear();
        aprova();
        escolhe(r);
        op.answer(QMessageBox::Yes);
        // The first answer confirms the reversal; the second decides the weighing question.
        op.answer(continua ? QMessageBox::Yes : QMessageBox::No);
        tela->B_EstornarFechamentoClick();
        EXPECT_EQ(perguntas(), (QStringList{confirmacao, perguntaPesagem})) << continua;
        EXPECT_TRUE(mensagens().isEmpty()) << continua;
        EXPECT_FALSE(transacaoAberta());
        // After No, the weighing, seal, split and log are all unchanged.
        if (!continua) {
            EXPECT_EQ(pesoBruto(r).toDouble(), 31000);
            EXPECT_FALSE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
            EXPECT_EQ(itensSimilares(r), 1);
            EXPECT_TRUE(log(r, QStringLiteral("DATA_DESFAZER_TERMINO")).isNull());
        }
    }
    // After Yes, the weighing's gross weight is zeroed and its date cleared. The seal is cleared,
    // the split is undone, and the undo is stamped with the approver in lower case.
    EXPECT_EQ(pesoBruto(r).toDouble(), 0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT P.DATA_PESO_BRUTO FROM KORVA_PEC.PESAGEM P JOIN KORVA_VEN.ROMANEIO R "
                                     "ON R.ID_PESAGEM = P.ID_PESAGEM WHERE R.SEQUENCIAL_ROMANEIO = $1"), {r}).isNull());
    EXPECT_TRUE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
    EXPECT_EQ(itensSimilares(r), 0);
    EXPECT_FALSE(log(r, QStringLiteral("DATA_DESFAZER_TERMINO")).isNull());
    EXPECT_EQ(log(r, QStringLiteral("USUARIO_DESFAZER_TERMINO")).toString(), QStringLiteral("fech_t_oper"));
}

TEST_F(EstornoTest, AFailingOrderRoutineLeavesSealWeighingAndOrdersAsTheyWere)
{
    const double r = selado(31000);
    // A second order with its own similar product, whose undoing fails.
    const double segundo = planta.pedido(r, empresa);
    similar(planta.item(segundo, 1));
    valor(QStringLiteral("SELECT KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_PEDIDO_SIMILAR($1)"), {segundo});
    ASSERT_EQ(itensSimilares(r), 2);
    // Makes undoing the second order fail.
    falhaNoPedido(segundo);

    aprova();
    escolhe(r);
    op.answer(QMessageBox::Yes);
    // Yes to both the confirmation and the weighing question, so the reversal reaches the order
    // routine.
    op.answer(QMessageBox::Yes);
    auto tela = abreTela();
    // The database error leaves the click uncaught.
    EXPECT_THROW(tela->B_EstornarFechamentoClick(), db::DbError);
    // Everything is rolled back: the gross weight, the seal, both splits (the first order's
    // included) and the undo stamp.
    EXPECT_EQ(pesoBruto(r).toDouble(), 31000);
    EXPECT_FALSE(coluna(r, QStringLiteral("NUMERO_LACRE")).isNull());
    EXPECT_EQ(itensSimilares(r), 2);
    EXPECT_TRUE(log(r, QStringLiteral("DATA_DESFAZER_TERMINO")).isNull());
    EXPECT_FALSE(transacaoAberta());
}

} // namespace
