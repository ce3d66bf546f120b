// Closing a load's shipping from the list, and the checks a load header passes before it is saved.
#include "FechamentoFixture.h"

#include "db/DataSet.h"
#include "db/DbError.h"
#include "loads/FechamentoFaturamento.h"
#include "loads/ValidacaoRomaneio.h"

using namespace korva;
using korva::test::FechamentoFixture;
using Icone = forms::Operator::Icon;

namespace {

class EncerramentoTest : public FechamentoFixture {
protected:
    // Returns the ship flags of every item on the load's orders, in item-sequence order. A load
    // with no items makes string_agg NULL, which yields a list holding one 0, the same as a load
    // with one open item.
    QList<int> expedidos(double romaneio)
    {
        const QString lista = valor(QStringLiteral(
            "SELECT string_agg(I.EXPEDIDO::text, ',' ORDER BY I.SEQUENCIAL_ITEM_PEDIDO) FROM KORVA_VEN.ITEM_PEDIDO I "
            "JOIN KORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toString();
        QList<int> r;
        for (const QString &v : lista.split(u','))
            r << v.toInt();
        return r;
    }
    // Counts the orders on the load whose own EXPEDIDO flag is 1, kept apart from the item flags
    // above.
    int pedidosExpedidos(double romaneio)
    {
        return valor(QStringLiteral("SELECT count(*) FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = $1 AND EXPEDIDO = 1"),
                     {romaneio}).toInt();
    }
};

TEST_F(EncerramentoTest, ClosingSkipsMLoadsAndUndoingReopensOnlyWhatTheCurrentLoadHadClosed)
{
    // r1 is one order with two unshipped items.
    const double r1 = romaneio({{0, 0}});
    const double r2 = romaneio({{0, 1}, {1}});   // one item shipped before, one order shipped already
    // This marks the orders whose every item is shipped, here only r2's second order. So r2 starts
    // with one shipped order, which undoing must not reopen.
    valor(QStringLiteral("UPDATE KORVA_VEN.PEDIDO P SET EXPEDIDO = 1 WHERE SEQUENCIAL_ROMANEIO = $1 AND NOT EXISTS "
                         "(SELECT 1 FROM KORVA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND I.EXPEDIDO = 0)"),
          {r2});
    // An 'M' load with one open item, selected with the rest but expected to stay untouched by
    // closing.
    const double m = romaneio({{0}}, QStringLiteral("M"));
    auto tela = abreTela();
    selecionaRomaneio(*tela, r1);
    // selectAll takes every row of the list, r1, r2 and the M load alike, though only r1 is
    // current.
    tela->DBGrid1->selectAll();
    op.answer(QMessageBox::Ok);
    tela->B_EncerrarRomaneioClick();

    EXPECT_EQ(mensagens(), QStringList());
    // The first question asked is the closing confirmation, answered Ok above.
    EXPECT_EQ(op.callsOf(test::ScriptedOperator::Kind::Question).at(0).text,
              QStringLiteral("Confirma Encerramento do(s) Romaneio(s) selecionado(s)?"));
    // r1 goes from {0, 0} to {1, 1} and its order becomes shipped. r2's open item is closed and
    // its first order shipped, which makes two. The M load stays {0}.
    EXPECT_EQ(expedidos(r1), (QList<int>{1, 1}));
    EXPECT_EQ(expedidos(r2), (QList<int>{1, 1, 1}));
    EXPECT_EQ(expedidos(m), (QList<int>{0}));
    EXPECT_EQ(pedidosExpedidos(r1), 1);
    EXPECT_EQ(pedidosExpedidos(r2), 2);
    EXPECT_FALSE(transacaoAberta());

    // Every row still selected: only the current load is re-opened, and only what closing marked.
    selecionaRomaneio(*tela, r2);
    tela->DBGrid1->selectAll();
    // The button's caption follows the current load: once r2 is closed it offers the undo, and
    // after undoing it returns to the closing caption checked below.
    ASSERT_EQ(tela->B_EncerrarRomaneio->text(), QStringLiteral("Desfazer Encerramento"));
    op.answer(QMessageBox::Ok);
    tela->B_EncerrarRomaneioClick();
    EXPECT_EQ(op.callsOf(test::ScriptedOperator::Kind::Question).at(1).text,
              QStringLiteral("Confirma a ação Desfazer Encerramento do(s) Romaneio(s) selecionado(s)?"));
    // Undo reopens only the item that was 0 before closing, taking {1, 1, 1} back to {0, 1, 1},
    // while r1, though selected, keeps {1, 1}.
    EXPECT_EQ(expedidos(r2), (QList<int>{0, 1, 1}));
    EXPECT_EQ(pedidosExpedidos(r2), 1);   // the order closing shipped is open again, the other stays
    EXPECT_EQ(expedidos(r1), (QList<int>{1, 1}));
    // The current row stays on r2 after the list is read again.
    EXPECT_EQ(tela->sequencialRomaneioAtual(), r2);
    EXPECT_EQ(tela->B_EncerrarRomaneio->text(), QStringLiteral("Encerrar &Romaneio"));
    EXPECT_FALSE(transacaoAberta());
}

// falhaNoPedido makes any write to the items of r2's order raise in a trigger. The DbError reaches
// the caller, yet r1 and r3 end closed, so one failing load does not undo the others.
TEST_F(EncerramentoTest, ALoadThatFailsStaysOpenAndTheOthersClose)
{
    const double r1 = romaneio({{0}});
    const double r2 = romaneio({{0}});
    const double r3 = romaneio({{0}});
    falhaNoPedido(valor(QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = $1"), {r2}).toDouble());
    auto tela = abreTela();
    selecionaRomaneio(*tela, r1);
    tela->DBGrid1->selectAll();
    op.answer(QMessageBox::Ok);
    EXPECT_THROW(tela->B_EncerrarRomaneioClick(), db::DbError);
    EXPECT_EQ(expedidos(r1), QList<int>{1});
    EXPECT_EQ(expedidos(r2), QList<int>{0});
    EXPECT_EQ(expedidos(r3), QList<int>{1});
    // No transaction is left open after the error.
    EXPECT_FALSE(transacaoAberta());
    // The list was read again before the error was passed on.
    const int linha = test::linhaDo(*tela, r3);
    ASSERT_GE(linha, 0);
    // r3's row in the list shows EXPEDIDOS 1, the value after its closing.
    EXPECT_EQ(tela->Q_Romaneio.value(linha, QStringLiteral("EXPEDIDOS")).toInt(), 1);
}

// Two refusals, each with its own message and icon; a refused click asks no question and ships
// nothing.
TEST_F(EncerramentoTest, ClosingIsRefusedWithoutTheRightOrASelection)
{
    const double r = romaneio({{0}});
    // Each case holds the closing right to store, whether to select the load's row, and the one
    // message and icon expected.
    struct Caso { const char *nome; int direito; bool seleciona; QString texto; Icone icone; };
    const Caso casos[] = {
        {"no right", 0, true,
         QStringLiteral("OPERAÇÃO NÃO PERMITIDA! O usuário (%1) não possui permissão para esta operação. Por favor verifique.")
             .arg(host::UsuarioBanco()),
         Icone::Critical},
        {"nothing selected", 1, false, QStringLiteral("ATENÇÃO: É necessário selecionar o(s) romaneio(s) !"), Icone::Information},
    };
    for (const Caso &c : casos) {
        // Employee 9301 is the supervisor the fixture signs in as. 0 removes the closing right and
        // 1 restores it for the second case.
        valor(QStringLiteral("UPDATE KORVA_RH.FUNCIONARIO SET PERMITE_ENCERRAR_ROMANEIO_EXP = $1 WHERE CODIGO_FUNCIONARIO = 9301"),
              {c.direito});
        // A fresh screen is opened for each case.
        auto tela = abreTela();
        selecionaRomaneio(*tela, r);
        if (c.seleciona)
            tela->DBGrid1->selectRow(test::linhaDo(*tela, r));
        else
            tela->DBGrid1->clearSelection();
        // Earlier calls are dropped so the checks below see this click alone.
        op.calls.clear();
        tela->B_EncerrarRomaneioClick();
        const auto m = op.callsOf(test::ScriptedOperator::Kind::Message);
        // Each refusal shows exactly one message.
        ASSERT_EQ(m.size(), 1u) << c.nome;
        EXPECT_EQ(m[0].text, c.texto) << c.nome;
        EXPECT_EQ(m[0].icon, c.icone) << c.nome;
        EXPECT_TRUE(op.callsOf(test::ScriptedOperator::Kind::Question).empty()) << c.nome;
        // The load's one item stays unshipped either way.
        EXPECT_EQ(expedidos(r), QList<int>{0}) << c.nome;
    }
}

// The header checks, one row at a time: each case starts from a header that passes and changes
// what it names; the first check that fails is the one reported.
class ValidacaoTest : public FechamentoFixture {
protected:
    // Builds the rows the cases point at: carriers, a retired employee, two vehicles, four CT-e
    // orders, a delivery sector and three loads that differ in bone-in meat.
    void SetUp() override
    {
        FechamentoFixture::SetUp();
        // The company's CGC is written with punctuation, and propria has the same digits without
        // it. propria is the carrier of every passing header, and the 'group carrier' case shows
        // it needs no CT-e.
        valor(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET CGC = '11.222.333/0001-81' WHERE CODIGO_EMPRESA = $1"), {empresa});
        // entidade returns a new entity id, active when ativa is 1; the inactive carrier and the
        // retired employee hang on inactive ones.
        const auto entidade = [this](int ativa) {
            return valor(QStringLiteral("INSERT INTO KORVA_VEN.ENTIDADE (RAZAO_SOCIAL, ATIVA) VALUES ('Entidade', $1) "
                                        "RETURNING ID_ENTIDADE"), {ativa}).toDouble();
        };
        // transportadora takes its key from planta.proximo(), and cte sets whether the carrier
        // must produce a transport document.
        const auto transportadora = [&](double ent, const QString &cgc, int cte) {
            const int t = planta.proximo();
            valor(QStringLiteral("INSERT INTO KORVA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, RAZAO_SOCIAL, CGC, "
                                 "GERAR_CONHECIMENTO_TRANSPORTE) VALUES ($1, $2, 'Transportes', $3, $4)"), {t, ent, cgc, cte});
            return t;
        };
        propria = transportadora(entidade(1), QStringLiteral("11222333000181"), 0);
        const double entidadeTerceira = entidade(1);
        // terceira's entity is kept so the CT-e orders below can name it as issuer.
        terceira = transportadora(entidadeTerceira, QStringLiteral("99.888.777/0001-66"), 1);
        // outra has CT-e on but its own entity, which gives the 'another carrier' case.
        outra = transportadora(entidade(1), QStringLiteral("55.444.333/0001-22"), 1);
        // inativa shares the company's CGC and differs from propria only by its inactive entity.
        inativa = transportadora(entidade(0), QStringLiteral("11222333000181"), 0);
        funcionarioInativo = planta.proximo();
        valor(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, ID_ENTIDADE) VALUES ($1, 'Demitido', $2)"),
              {funcionarioInativo, entidade(0)});
        veiculoAtivo = planta.proximo();
        veiculoInativo = planta.proximo();
        // One active and one inactive vehicle, with ATIVO_INATIVO 'A' and 'I'.
        valor(QStringLiteral("INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, ATIVO_INATIVO) "
                             "VALUES ($1, 'Truck', 'A'), ($2, 'Truck velho', 'I')"), {veiculoAtivo, veiculoInativo});
        // Every CT-e order has 100 already used, so its balance is the total less 100: 150 leaves
        // 50, while 100 leaves 0, the 'without balance' case.
        const auto cte = [&](double emitente, const QString &situacao, double total) {
            return valor(QStringLiteral("INSERT INTO KORVA_FIS.CTE_PEDIDO (CODIGO_EMPRESA, ID_EMITENTE, SITUACAO, QUANTIDADE_TOTAL, "
                                        "QUANTIDADE_UTILIZADA) VALUES ($1, $2, $3, $4, 100) RETURNING ID_CTE_PEDIDO"),
                         {empresa, emitente, situacao, total}).toDouble();
        };
        // cteBom is open with a balance; cteFechado and cteCancelado differ from it only by
        // situation F and C.
        cteBom = cte(entidadeTerceira, QStringLiteral("A"), 150);
        cteFechado = cte(entidadeTerceira, QStringLiteral("F"), 150);
        cteCancelado = cte(entidadeTerceira, QStringLiteral("C"), 150);
        cteSemSaldo = cte(entidadeTerceira, QStringLiteral("A"), 100);
        setor = planta.proximo();
        valor(QStringLiteral("INSERT INTO KORVA_VEN.SETOR_ENTREGA (ID_SETOR_ENTREGA, CODIGO_SETOR_ENTREGA, DESCRICAO) "
                             "VALUES ($1, 'NORTE', 'Zona norte')"), {setor});

        // Bone-in meat: 10 shipped without boxes on one load, 2 boxes on another, none on a third.
        const double cco = planta.novoProduto();
        valor(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET TIPO_CLASSIFICACAO = 'CCO' WHERE SEQUENCIAL_PRODUTO = $1"), {cco});
        // comOsso makes a load at 8:00 today with one shipped bone-in item of the given quantity
        // and caixas boxes read, plus a second order with an item of another product.
        const auto comOsso = [&](int caixas, double quantidade) {
            const double r = planta.romaneio(empresa, QDateTime(hoje, QTime(8, 0)));
            const double item = planta.itemDe(planta.pedido(r, empresa, QStringLiteral("A"), 1), cco, quantidade);
            for (int i = 0; i < caixas; ++i)
                planta.caixa(item);
            valor(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1, QUANTIDADE_EXPEDIDO = $2 "
                                 "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item, quantidade});
            // An item of another product on the load counts for nothing.
            planta.item(planta.pedido(r, empresa, QStringLiteral("A"), 1), 1);
            return r;
        };
        // semCaixas allows up to 10 hooks and comCaixas up to 2, while semOsso ships 0 and refuses
        // its case's 5 hooks. Loads not named by a case use semOsso.
        semCaixas = comOsso(0, 10);
        comCaixas = comOsso(2, 2);
        semOsso = comOsso(0, 0);
    }

    // The header of `romaneio` in edit, as it passes every check.
    void abre(db::DataSet &ds, double romaneio)
    {
        // Opens the header and fills each field a check reads. The sector goes in by its code,
        // NORTE, and its id is expected after the checks.
        loads::AbreRomaneioCabecalho(ds, romaneio);
        ds.edit();
        ds.setValue(QStringLiteral("PLACA_VEICULO"), QStringLiteral("ABC1D23"));
        ds.setValue(QStringLiteral("UF_PLACA"), QStringLiteral("SP"));
        ds.setValue(QStringLiteral("MARCA_VEICULO"), QStringLiteral("Volvo"));
        ds.setValue(QStringLiteral("NUMERO_LACRE"), QStringLiteral("L-100"));
        ds.setValue(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), propria);
        ds.setValue(QStringLiteral("RAZAO_SOCIAL_TRANSPORTADORA"), QStringLiteral("Transportes"));
        ds.setValue(QStringLiteral("CODIGO_MODALIDADE_FRETE"), 0);
        ds.setValue(QStringLiteral("CODIGO_SETOR_ENTREGA"), QStringLiteral("NORTE"));
        ds.setValue(QStringLiteral("CODIGO_VEICULO"), veiculoAtivo);
    }

    // Keys filled by SetUp, zero until then.
    int propria = 0, terceira = 0, outra = 0, inativa = 0, funcionarioInativo = 0, veiculoAtivo = 0, veiculoInativo = 0, setor = 0;
    double cteBom = 0, cteFechado = 0, cteCancelado = 0, cteSemSaldo = 0;
    double semCaixas = 0, comCaixas = 0, semOsso = 0;
};

TEST_F(ValidacaoTest, TheFirstFailingCheckIsReported)
{
    using Ajuste = std::function<void(db::DataSet &)>;
    // poe turns name/value pairs into an adjustment. Names are converted to QString once and the
    // lambda holds its own copy, so the returned function outlives the initializer list.
    const auto poe = [](std::initializer_list<std::pair<const char *, QVariant>> campos) -> Ajuste {
        std::vector<std::pair<QString, QVariant>> v;
        for (const auto &c : campos)
            v.emplace_back(QString::fromLatin1(c.first), c.second);
        return [v](db::DataSet &ds) {
            for (const auto &c : v)
                ds.setValue(c.first, c.second);
        };
    };
    // An invalid QVariant, used to clear a field.
    const QVariant nulo;
    const QString placaMsg = QStringLiteral("É necessário digitar a Placa do Veículo !");
    const QString lacreMsg = QStringLiteral("É necessário digitar o Lacre !");
    const QString cteObrigatorio = QStringLiteral("Atenção! A Transportadora informada está parametrizada para gerar Conhecimento "
                                                  "de Transporte.\r\nÉ necessário informar o Pedido CT-e. ");
    struct Caso {
        const char *nome;
        Ajuste ajuste;
        QString texto;   // empty: saved
        Icone icone = Icone::Critical;
        // Whether the plate and CT-e boxes are shown, passed to the check as a pair, and whether
        // the weighing parameter is on.
        bool placaVisivel = false, cteVisivel = false, exigePesagem = false;
        double romaneio = 0;   // 0: the load without bone-in meat
    };
    // Read in order, the cases show which check wins: with no plate and no seal only the plate is
    // named, modality 9 asks for neither plate nor carrier, hidden boxes skip the make and CT-e
    // checks, and an inactive carrier with no name shown passes.
    const std::vector<Caso> casos = {
        {"all good", poe({}), {}},
        {"plate '-' under modality 0", poe({{"PLACA_VEICULO", QStringLiteral("-")}}), placaMsg},
        {"no plate and no seal: the plate first", poe({{"PLACA_VEICULO", nulo}, {"NUMERO_LACRE", nulo}}), placaMsg},
        {"modality 9: no plate, no carrier", poe({{"CODIGO_MODALIDADE_FRETE", 9}, {"PLACA_VEICULO", nulo},
                                                  {"SEQUENCIAL_TRANSPORTADORA", nulo}, {"UF_PLACA", nulo}}), {}},
        {"modality 2 without a seal", poe({{"CODIGO_MODALIDADE_FRETE", 2}, {"PLACA_VEICULO", nulo}, {"NUMERO_LACRE", nulo}}), lacreMsg},
        {"no carrier", poe({{"SEQUENCIAL_TRANSPORTADORA", nulo}}), QStringLiteral("É necessário selecionar a Transportadora !")},
        {"plate without state", poe({{"UF_PLACA", QStringLiteral("  ")}}),
         QStringLiteral("Atenção: Para Romaneio que possui Placa Veículo é necessário informar a UF! Por favor, verifique!")},
        {"plate box shown, no make", poe({{"MARCA_VEICULO", nulo}}), QStringLiteral("É necessário informar a Marca do Veículo!"),
         Icone::Critical, true},
        {"plate box hidden, no make", poe({{"MARCA_VEICULO", nulo}}), {}},
        {"hooks without bone-in meat", poe({{"QUANTIDADE_GANCHO", 5}}),
         QStringLiteral("Operação não permitida! Foi informado a quantidade de ganchos, mas o romaneio não possue carregamento de "
                        "carne com osso!")},
        {"12 hooks, 10 shipped without boxes", poe({{"QUANTIDADE_GANCHO", 12}}),
         QStringLiteral("Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (10)!"),
         Icone::Critical, false, false, false, semCaixas},
        {"-10 hooks, 10 shipped", poe({{"QUANTIDADE_GANCHO", -10}}), {}, Icone::Critical, false, false, false, semCaixas},
        {"3 hooks, 2 boxes", poe({{"QUANTIDADE_GANCHO", 3}}),
         QStringLiteral("Operação não permitida! Quantidade de ganchos maior que o carregamento de carne c/ osso (2)!"),
         Icone::Critical, false, false, false, comCaixas},
        {"outside carrier, CT-e box shown, no CT-e", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}}), cteObrigatorio,
         Icone::Information, false, true},
        {"outside carrier, CT-e box hidden", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}}), {}},
        {"group carrier, CT-e box shown", poe({}), {}, Icone::Critical, false, true},
        {"CT-e unknown", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}, {"ID_CTE_PEDIDO", 987654321}}),
         QStringLiteral("Atenção! Pedido CT-e não cadastrado."), Icone::Information},
        {"CT-e of another carrier", poe({{"SEQUENCIAL_TRANSPORTADORA", outra}, {"ID_CTE_PEDIDO", cteBom}}),
         QStringLiteral("Atenção! O emitente do Pedido CT-e é diferente da transportadora informada."), Icone::Question},
        {"CT-e closed", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}, {"ID_CTE_PEDIDO", cteFechado}}),
         QStringLiteral("Atenção! O Pedido CT-e informado já está Fechado."), Icone::Question},
        {"CT-e cancelled", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}, {"ID_CTE_PEDIDO", cteCancelado}}),
         QStringLiteral("Atenção! O Pedido CT-e informado foi Cancelado."), Icone::Question},
        {"CT-e without balance", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}, {"ID_CTE_PEDIDO", cteSemSaldo}}),
         QStringLiteral("Atenção! O Saldo do Pedido CT-e deve ser maior que zero."), Icone::Information},
        {"CT-e good", poe({{"SEQUENCIAL_TRANSPORTADORA", terceira}, {"ID_CTE_PEDIDO", cteBom}}), {}, Icone::Critical, false, true},
        {"weighing asked for, none", poe({}), QStringLiteral("É necessário informar uma pesagem para este romaneio."),
         Icone::Warning, false, false, true},
        {"inactive carrier", poe({{"SEQUENCIAL_TRANSPORTADORA", inativa}}),
         QStringLiteral("Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ")},
        {"inactive carrier without a name shown", poe({{"SEQUENCIAL_TRANSPORTADORA", inativa}, {"RAZAO_SOCIAL_TRANSPORTADORA", nulo}}),
         {}},
        {"inactive driver", poe({{"CODIGO_MOTORISTA", funcionarioInativo}, {"MOTORISTA_NOME", QStringLiteral("Demitido")}}),
         QStringLiteral("Atenção! Esse Mototrista encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ")},
        {"inactive deliverer 1", poe({{"CODIGO_ENTREGADOR", funcionarioInativo}, {"ENTREGADOR_NOME", QStringLiteral("Demitido")}}),
         QStringLiteral("Atenção! Esse Entregador 1 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ")},
        {"inactive deliverer 2", poe({{"CODIGO_ENTREGADOR2", funcionarioInativo}, {"ENTREGADOR_NOME2", QStringLiteral("Demitido")}}),
         QStringLiteral("Atenção! Esse Entregador 2 encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ")},
        {"vehicle unknown", poe({{"CODIGO_VEICULO", 987654}}), QStringLiteral("Atenção! Veículo não localizado. Verifique!"),
         Icone::Warning},
        {"vehicle inactive", poe({{"CODIGO_VEICULO", veiculoInativo}}),
         QStringLiteral("Atenção! Veículo encontra-se Inativo no sistema. Verifique!"), Icone::Warning},
    };
    // A fresh DataSet per case starts from the passing header, so each case changes only what it
    // names.
    for (const Caso &c : casos) {
        db::DataSet ds(host::Database1());
        abre(ds, c.romaneio ? c.romaneio : semOsso);
        c.ajuste(ds);
        // SOLICITA_PLACA_EXPEDICAO at 1 is what makes the check ask for a weighing.
        QVariantMap parametros{{QStringLiteral("SOLICITA_PLACA_EXPEDICAO"), c.exigePesagem ? 1 : 0}};
        // The check returns nothing when the header may be saved, or else the refusal's text, icon
        // and whether focus goes to the CT-e order.
        const auto recusa = loads::Q_RomaneioBeforePost(ds, host::Database1(), {c.placaVisivel, c.cteVisivel}, parametros);
        if (c.texto.isEmpty()) {
            // The refusal's text is printed when an expected pass is refused.
            EXPECT_FALSE(recusa.has_value()) << c.nome << ": " << (recusa ? recusa->texto.toStdString() : "");
            // The delivery sector's code became its id on the way.
            EXPECT_EQ(db::nz(ds.value(QStringLiteral("ID_SETOR_ENTREGA"))), setor) << c.nome;
            continue;
        }
        ASSERT_TRUE(recusa.has_value()) << c.nome;
        EXPECT_EQ(recusa->texto, c.texto) << c.nome;
        EXPECT_EQ(recusa->icone, c.icone) << c.nome;
        // Focus goes to the CT-e order for exactly the messages that mention CT-e.
        EXPECT_EQ(recusa->focoPedidoCTe, c.texto.contains(QStringLiteral("CT-e"))) << c.nome;
        // Cancelling ends the edit before the next case opens another DataSet.
        ds.cancel();
    }
    // The checks leave no transaction open on the session.
    EXPECT_FALSE(transacaoAberta());
}

} // namespace
