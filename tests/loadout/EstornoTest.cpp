// Taking boxes back off a load on the real detail screen: entering reversal mode (right, password,
// the batch's quantity and reason), a batch that ends by itself, a read reversed leaving the load
// as it was before the read, the refusals, the shelf place, the parts of a one-piece side, and
// which box records a reversal removes.
#include "EstornoFixture.h"

#include "db/Query.h"
#include "host/DataModule.h"

#include <QLabel>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

class EstornoTest : public korva::test::EstornoFixture {
protected:
    std::vector<ScriptedOperator::Call> mensagens(const ScriptedOperator &op) const
    {
        return op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    }

    // The rows a reversal may touch, as text; columns that only count versions are left out.
    QString foto(double caixaId, double lugar)
    {
        return planta.sql(QStringLiteral(
            "SELECT concat_ws(' || ', "
            "  (SELECT to_jsonb(i)::text FROM KORVA_VEN.ITEM_PEDIDO i WHERE i.SEQUENCIAL_ITEM_PEDIDO = $1), "
            "  (SELECT to_jsonb(p)::text FROM KORVA_VEN.PEDIDO p WHERE p.SEQUENCIAL_PEDIDO = $2), "
            "  (SELECT (to_jsonb(r) - 'versao_leitura')::text FROM KORVA_VEN.ROMANEIO r WHERE r.SEQUENCIAL_ROMANEIO = $3), "
            "  (SELECT to_jsonb(le)::text FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = $4), "
            "  (SELECT to_jsonb(ip)::text FROM KORVA_PCP.ITEM_PRATELEIRA ip WHERE ip.ID_ITEM_PRATELEIRA = $5))"),
            {item, pedido, romaneio, caixaId, lugar}).toString();
    }

    double idCaixa(const QString &numero)
    {
        return planta.sql(QStringLiteral("SELECT max(ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"),
                          {numero}).toDouble();
    }

    // A shelf place holding the box, as the stock leaves it.
    double prateleira(const QString &numero)
    {
        const QVariant estante = planta.sql(QStringLiteral(
            "INSERT INTO KORVA_PCP.PRATELEIRA (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, RUA, NUMERO) VALUES ($1, $2, 'A', $3) "
            "RETURNING ID_PRATELEIRA"), {empresa, almox, QString::number(planta.proximo())});
        return planta.sql(QStringLiteral(
            "INSERT INTO KORVA_PCP.ITEM_PRATELEIRA (ID_PRATELEIRA, NIVEL, POSICAO, ID_LOTE_ENTRADA, DATA_ENTRADA) "
            "VALUES ($1, '1', '1', $2, localtimestamp - interval '2 days') RETURNING ID_ITEM_PRATELEIRA"),
            {estante, idCaixa(numero)}).toDouble();
    }

    QString telaTotais(loadout::TF_ExpedicaoNovoDetalhe &tela)
    {
        return tela.lblPesoLiquido->text() + u'/' + tela.lblQuantidade->text() + u'/' + tela.lblEtiquetas->text() + u'/'
               + tela.state().item(QStringLiteral("PESADO")).toString();
    }

    int contagem(const char *tabela)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(tabela))).toInt();
    }
};

// Entering the mode: only a user with the right, through the password and a batch the dialog
// accepts; every other path leaves the screen shipping.
TEST_F(EstornoTest, ReversalModeNeedsTheRightAPasswordAndAValidBatch)
{
    // two boxes on the load: the batch may be 1 or 2
    for (int i = 0; i < 2; ++i) {
        ScriptedOperator op;
        auto tela = abreTela();
        le(*tela, caixa());
        ASSERT_TRUE(tela->state().gravou);
    }
    const QString excede = QStringLiteral("A Quantidade Informada Excede a quantidade Total de Etiquetas expedidas!");
    const QString zero = QStringLiteral("A Quantidade Informada deve ser maior que zero!");
    struct Caso {
        const char *nome;
        bool supervisor, senha;
        QString quantidade;
        int linha;
        bool liga;
        QString erro, informacao;
    };
    const Caso casos[] = {
        {"sem direito", false, true, QStringLiteral("1"), 0, false,
         QStringLiteral("O Usuário não tem permissão para efetuar a operação de Estorno!"), {}},
        {"senha cancelada", true, false, QStringLiteral("1"), 0, false, {}, {}},
        {"total", true, true, QStringLiteral("2"), 0, true, {}, {}},
        {"total + 1", true, true, QStringLiteral("3"), 0, false, {}, excede},
        {"zero", true, true, QStringLiteral("0"), 0, false, {}, zero},
        {"negativo", true, true, QStringLiteral("-1"), 0, false, {}, zero},
        {"sem motivo", true, true, QStringLiteral("1"), -1, false, {}, QStringLiteral("Motivo do estorno não informado!")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ScriptedOperator op;
        auto tela = abreTela();
        op.answer(QMessageBox::Yes);
        op.onModal(c.senha ? assina(c.supervisor ? QStringLiteral("estorno_t_supervisor") : QStringLiteral("estorno_t_operador"),
                                    c.supervisor ? senhaSupervisor : senhaOperador)
                           : assina(QString(), QString()));
        op.onModal(quantidade(c.quantidade, c.linha));
        modo(*tela).Estornar1->trigger();

        const auto perguntas = op.callsOf(ScriptedOperator::Kind::Question);
        ASSERT_EQ(perguntas.size(), 1u);
        EXPECT_EQ(perguntas[0].title, QStringLiteral(".:: Confirmação ::."));
        EXPECT_EQ(perguntas[0].text, QStringLiteral("Deseja realmente passar para o modo \"ESTORNO\" ?"));
        QStringList erros, informacoes;
        for (const auto &m : op.callsOf(ScriptedOperator::Kind::Message))
            (m.icon == ScriptedOperator::Icon::Critical ? erros : informacoes) << m.text;
        EXPECT_EQ(erros, c.erro.isEmpty() ? QStringList() : QStringList{c.erro});
        EXPECT_EQ(informacoes, c.informacao.isEmpty() ? QStringList() : QStringList{c.informacao});
        // the quantity dialog only for a signed user with the right
        EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Modal).size(), size_t(c.senha && c.supervisor ? 2 : 1));

        auto &e = tela->state();
        EXPECT_EQ(e.Estorno, c.liga);
        EXPECT_EQ(tela->pnlEstorno->isHidden(), !c.liga);
        EXPECT_EQ(modo(*tela).B_Processo->text(), c.liga ? QStringLiteral("E&xpedir") : QStringLiteral("E&stornar"));
        EXPECT_EQ(tela->windowTitle(), c.liga ? QStringLiteral("Detalhes do Estorno") : QStringLiteral("Detalhes da Expedição"));
        if (c.liga) {
            EXPECT_EQ(e.quantidadeEstorno, 2);
            EXPECT_EQ(e.quantidadeEstornada, 0);
            EXPECT_EQ(e.codigoMotivoEstorno, motivo);
            EXPECT_EQ(e.UsuarioEstorno, QStringLiteral("ESTORNO_T_SUPERVISOR"));
            EXPECT_EQ(tela->pnlEstorno->findChild<QLabel *>(QStringLiteral("lblEstorno"))->text(), QStringLiteral("Modo Estorno"));
            // only the active reasons, the first one preselected
            EXPECT_EQ(motivosListados, (QStringList{QStringLiteral("CAIXA AVARIADA"), QStringLiteral("LEITURA ERRADA")}));
            EXPECT_EQ(motivoPreSelecionado, motivo);
        }
    }
}

// A batch of two ends after the second reversal; a refused read in between does not count.
// Answering No changes nothing; switching back asks for "EXPEDIÇÃO".
TEST_F(EstornoTest, BatchEndsByItselfAfterItsDeclaredNumberOfBoxes)
{
    const QString a = caixa(), b = caixa(), c = caixa(), nunca = caixa();
    ScriptedOperator op;
    auto tela = abreTela();
    for (const QString &n : {a, b, c})
        le(*tela, n);
    ASSERT_EQ(tela->txtContador->text(), QStringLiteral("000003"));

    op.answer(QMessageBox::No);
    modo(*tela).B_Processo->click();
    EXPECT_FALSE(tela->state().Estorno);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Modal).empty());

    entraEstorno(*tela, op, 2);
    ASSERT_TRUE(tela->state().Estorno);
    le(*tela, a);
    EXPECT_TRUE(tela->state().Estorno);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000002"));
    le(*tela, nunca);
    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_EQ(mensagens(op)[0].text, QStringLiteral("Este produto não foi expedido !"));
    EXPECT_EQ(mensagens(op)[0].size, 28);
    EXPECT_TRUE(tela->state().Estorno);
    EXPECT_EQ(tela->state().quantidadeEstornada, 1);
    le(*tela, b);
    EXPECT_FALSE(tela->state().Estorno);
    EXPECT_TRUE(tela->pnlEstorno->isHidden());
    EXPECT_EQ(modo(*tela).B_Processo->text(), QStringLiteral("E&stornar"));
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Detalhes da Expedição"));
    EXPECT_EQ(links(a) + links(b), 0);
    EXPECT_EQ(links(c), 1);
    EXPECT_EQ(arquivados(a) + arquivados(b), 2);
    EXPECT_EQ(tela->lblEtiquetas->text(), QStringLiteral("1"));
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));

    // back to shipping mode by hand
    entraEstorno(*tela, op, 1);
    ASSERT_TRUE(tela->state().Estorno);
    op.answer(QMessageBox::Yes);
    modo(*tela).B_Processo->click();
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Question).back().text,
              QStringLiteral("Deseja realmente passar para o modo \"EXPEDIÇÃO\" ?"));
    EXPECT_FALSE(tela->state().Estorno);
    le(*tela, a);   // shipping again
    EXPECT_EQ(links(a), 1);
}

// A box read and then reversed leaves the item, the order's and the load's counters, the box
// record, its shelf place and the screen's totals as they were before the read; only the archive
// row and the log rows are new.
TEST_F(EstornoTest, ReadThenReversedLeavesEverythingAsBefore)
{
    const QString outra = caixa(19.5);
    const QString numero = caixa(20.25);
    const double lugar = prateleira(numero);
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, outra);
    const QString antes = foto(idCaixa(numero), lugar);
    const QString totaisAntes = telaTotais(*tela);
    const int logsAntes = contagem("KORVA_VEN.ITEM_PEDIDO_LOG");
    const int paresAntes = contagem("KORVA_PCP.LOTE_ENTRADA");

    le(*tela, numero);
    ASSERT_EQ(links(numero), 1);
    ASSERT_NE(foto(idCaixa(numero), lugar), antes);
    loteDireto(*tela, 1);
    le(*tela, numero);

    EXPECT_TRUE(mensagens(op).empty()) << mensagens(op).front().text.toStdString();
    EXPECT_EQ(foto(idCaixa(numero), lugar), antes);
    EXPECT_EQ(telaTotais(*tela), totaisAntes);
    EXPECT_EQ(contagem("KORVA_PCP.LOTE_ENTRADA"), paresAntes);
    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(links(outra), 1);
    // the archive row: the link's own id, who, the batch's quantity and reason
    EXPECT_EQ(planta.sql(QStringLiteral(
                  "SELECT USUARIO || '/' || QUANTIDADE::int || '/' || ID_MOTIVO_ESTORNO_EXPEDICAO || '/' || PESO || '/' "
                  "       || (ID_ITEM_PEDIDO_LOTE_ESTORNO = ID_ITEM_PEDIDO_LOTE) "
                  "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO WHERE NUMERO_CAIXA = $1"), {numero}).toString(),
              QStringLiteral("ESTORNO_T_SUPERVISOR/1/%1/20.250/true").arg(motivo));
    EXPECT_EQ(contagem("KORVA_VEN.ITEM_PEDIDO_LOG"), logsAntes + 1);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT DESCRICAO || '/' || USERNAME || '/' || LIBERACAO FROM KORVA_VEN.ITEM_PEDIDO_LOG "
                                        " WHERE SEQUENCIAL_ITEM_PEDIDO = $1 ORDER BY ID_ITEM_PEDIDO_LOG DESC LIMIT 1"), {item}).toString(),
              QStringLiteral("(ESTORNO) - PRODUTO : %1 - PEDIDO : %2 - NUMERO CAIXA : %3/%4/0")
                  .arg(codigoProduto).arg(planta.sql(QStringLiteral("SELECT NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"),
                                                     {pedido}).toString(), numero, host::UsuarioBanco()));
    EXPECT_FALSE(host::Database1().inTransaction());
}

// What the reversal refuses, each with its text and size, writing nothing and keeping the mode.
TEST_F(EstornoTest, RefusalsShowTheirMessageAndWriteNothing)
{
    const double pedido2 = planta.pedido(romaneio, empresa);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido2});
    const double item2 = planta.itemDe(pedido2, produto, 1000);
    struct Caso {
        const char *nome;
        std::function<void(const QString &numero)> prepara;
        QString codigo;   // empty: the box
        QString texto;
        int tamanho;
    };
    const Caso casos[] = {
        {"pedido faturado",
         [&](const QString &) { planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SITUACAO = 'F' WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}); },
         {}, QStringLiteral("Pedido Faturado. Impossível estornar !"), 28},
        {"remessa armazenagem",
         [&](const QString &) {
             parametros.insert(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"), 1);
             planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET IMPORTADO = 1 WHERE NUMERO_CAIXA IN "
                                       "(SELECT NUMERO_CAIXA FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1 "
                                       "ORDER BY ID_ITEM_PEDIDO_LOTE LIMIT 1)"), {item});
         },
         {}, QStringLiteral("Não foi possivel estornar a caixa: %1. Pois existem caixas expedidas pelo arquivo de remessa "
                            "armazenagem. Utilize a opção importação de caixas !"), 18},
        {"caixa de outro pedido da carga",
         [&](const QString &numero) {
             planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = $1 WHERE NUMERO_CAIXA = $2"),
                        {item2, numero});
         },
         {}, QStringLiteral("Este produto não foi expedido !"), 28},
        {"código sem layout", [](const QString &) {}, QStringLiteral("123456789"),
         QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: 9\rCampo: "),
         19},
        {"pedido não fechado",
         [&](const QString &) { planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET FECHADO = 0 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}); },
         {}, QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!"), 14},
        {"caixa de gancheira",
         [&](const QString &numero) {
             planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_GANCHEIRA = 77 WHERE NUMERO_CAIXA = $1"), {numero});
         },
         {}, QStringLiteral("Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da gancheira!"), 12},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        parametros.remove(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"));
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SITUACAO = 'A', FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET IMPORTADO = 0"));
        const QString numero = caixa();
        {
            ScriptedOperator leitura;
            auto tela = abreTela();
            le(*tela, numero);
            ASSERT_EQ(links(numero), 1);
        }
        c.prepara(numero);
        const int linksAntes = contagem("KORVA_VEN.ITEM_PEDIDO_LOTE"), logsAntes = contagem("KORVA_VEN.ITEM_PEDIDO_LOG");
        const int arquivoAntes = contagem("KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO");
        ScriptedOperator op;
        auto tela = abreTela();
        loteDireto(*tela, 3);
        le(*tela, c.codigo.isEmpty() ? numero : c.codigo);

        ASSERT_EQ(mensagens(op).size(), 1u);
        EXPECT_EQ(mensagens(op)[0].text, c.texto.contains(QStringLiteral("%1")) ? c.texto.arg(numero) : c.texto);
        EXPECT_EQ(mensagens(op)[0].size, c.tamanho);
        EXPECT_EQ(contagem("KORVA_VEN.ITEM_PEDIDO_LOTE"), linksAntes);
        EXPECT_EQ(contagem("KORVA_VEN.ITEM_PEDIDO_LOG"), logsAntes);
        EXPECT_EQ(contagem("KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO"), arquivoAntes);
        EXPECT_TRUE(tela->state().Estorno);
        EXPECT_EQ(tela->state().quantidadeEstornada, 0);
        EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
        EXPECT_FALSE(host::Database1().inTransaction());
    }
}

// The box's shelf place taken by another box meanwhile: the box leaves the load all the same and
// the operator is told to reprocess it; the other box keeps the place.
TEST_F(EstornoTest, ShelfPlaceTakenAsksToReprocessTheBoxAndStillReversesIt)
{
    const QString numero = caixa(), outra = caixa();
    const double lugar = prateleira(numero);
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, numero);
    ASSERT_EQ(links(numero), 1);
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_PRATELEIRA SET ID_LOTE_ENTRADA = $1, DATA_MOVIMENTACAO = NULL "
                              "WHERE ID_ITEM_PRATELEIRA = $2"), {idCaixa(outra), lugar});
    loteDireto(*tela, 1);
    le(*tela, numero);

    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_EQ(mensagens(op)[0].text, QStringLiteral("A caixa deve ser Reprocessada antes de voltar ao estoque !"));
    EXPECT_EQ(mensagens(op)[0].size, 18);
    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toInt(), 0);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.ITEM_PRATELEIRA WHERE ID_ITEM_PRATELEIRA = $1"), {lugar})
                  .toDouble(), idCaixa(outra));
    EXPECT_FALSE(tela->state().Estorno);   // the batch of one is done
}

// Stock boxes go back to stock whatever their label's origin mark says; a box a dock weighing
// made (ORIGEM 'E') is removed with its link.
TEST_F(EstornoTest, OnlyABoxMadeByADockWeighingIsDeleted)
{
    struct Caso { const char *nome; QVariant origem; bool removida; };
    const Caso casos[] = {{"estoque", QVariant(), false}, {"pesagem da doca", QStringLiteral("E"), true}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const QString numero = caixa();
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ORIGEM = $1 WHERE NUMERO_CAIXA = $2"), {c.origem, numero});
        ScriptedOperator op;
        auto tela = abreTela();
        le(*tela, numero);
        ASSERT_EQ(links(numero), 1);
        loteDireto(*tela, 1);
        le(*tela, numero);
        EXPECT_EQ(links(numero), 0);
        EXPECT_EQ(arquivados(numero), 1);
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1 AND EXPEDIDO = 0 "
                                            "AND ID_ITEM_PEDIDO_LOTE IS NULL"), {numero}).toInt(),
                  c.removida ? 0 : 1);
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toInt(),
                  c.removida ? 0 : 1);
    }
}

// A box made by composing an earlier box (its record points to the box it came from, received
// with an origin product): the reversal gives the earlier box back to stock and books its
// entry in the stock ledger with the earlier box's own figures.
TEST_F(EstornoTest, ComposedBoxGivesTheBoxItCameFromBackToStock)
{
    const QString origem = caixa(35);
    const double idOrigem = idCaixa(origem);
    const double recepcao = planta.sql(QStringLiteral(
        "INSERT INTO KORVA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_ORIGEM, NUMERO_CAIXA) "
        "VALUES ($1, $2, $2, $3) RETURNING ID_ITEM_RECEPCAO_PRODUTO"), {planta.proximo(), produto, origem}).toDouble();
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1, EXPEDIDO = 1, ID_ITEM_RECEPCAO_PRODUTO = $2, "
                              "ESPECIE_MOVIMENTO = 'PR', TIPO_MOVIMENTO = 'CO' WHERE ID_LOTE_ENTRADA = $1"),
               {idOrigem, recepcao});
    const QString numero = caixa(20);
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_LOTE_ANTERIOR = $1 WHERE ID_LOTE_ENTRADA = $2"),
               {idOrigem, idCaixa(numero)});
    const auto razao = [&] {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA_CONTA_CORRENTE WHERE ID_LOTE_ENTRADA = $1 "
                                         "AND ENTRADA_SAIDA = 'E' AND PESO = 35 AND ESPECIE_MOVIMENTO = 'PR' "
                                         "AND TIPO_MOVIMENTO = 'CO' AND NUMERO_CAIXA = $2"), {idOrigem, origem}).toInt();
    };
    const int antes = razao();

    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, numero);
    ASSERT_EQ(links(numero), 1);
    loteDireto(*tela, 1);
    le(*tela, numero);

    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT CANCELADO::text || '/' || EXPEDIDO::text FROM KORVA_PCP.LOTE_ENTRADA "
                                        "WHERE ID_LOTE_ENTRADA = $1"), {idOrigem}).toString(), QStringLiteral("0/0"));
    EXPECT_EQ(razao(), antes + 1);
}

// One part of a side sold as one piece: every part of that side (same first 15 characters of the
// code, a component of the piece) leaves the item; the same side's part in another item stays.
TEST_F(EstornoTest, OnePartOfAOnePieceSideReversesThatSidesPartsInTheItemOnly)
{
    const int layout = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
                              "VALUES ($1, 16, 'Quarto')"), {layout});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                              "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES ($1, $2, 'NUMERO_CAIXA', 1, 16)"),
               {planta.proximo(), layout});
    // The side sold as one piece, its quarter as the one part listed, the quarter's cuts.
    int codigoPeca = 0, codigoQuarto = 0, codigoA = 0, codigoB = 0;
    const double peca = planta.novoProduto(&codigoPeca, 100);
    const double quarto = planta.novoProduto(&codigoQuarto, 100);
    const double parteA = planta.novoProduto(&codigoA, 50);
    const double parteB = planta.novoProduto(&codigoB, 50);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE, CODIGO_ALMOXARIFADO) "
                              "VALUES ($1, $2, 1, $5), ($2, $3, 1, $5), ($2, $4, 1, $5)"), {peca, quarto, parteA, parteB, almox});
    const double itemPeca = planta.itemDe(pedido, peca, 1000);
    const double pedido2 = planta.pedido(romaneio, empresa);
    const double itemOutro = planta.itemDe(pedido2, peca, 1000);
    const QString lado = QStringLiteral("R00000000012345");
    const auto liga = [&](double i, const QString &numero, double produtoParte) {
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
                                  "VALUES ($1, $2, $3, 50)"), {i, numero, produtoParte});
    };
    liga(itemPeca, lado + u'1', parteA);
    liga(itemPeca, lado + u'2', parteB);
    liga(itemOutro, lado + u'3', parteA);
    liga(itemPeca, QStringLiteral("R000000000999991"), parteA);   // another side

    ScriptedOperator op;
    auto tela = abreTela();
    // the one-piece item current
    const auto &itens = tela->state().Q_Itens;
    for (int r = 0; r < itens.rowCount(); ++r)
        if (db::nz(itens.value(r, QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == itemPeca)
            tela->SelecionaItem(r);
    ASSERT_TRUE(tela->state().vComposicaoCapote);
    loteDireto(*tela, 5);
    tela->state().CodBarra = lado + u'1';
    tela->rotina().ProcessaLeituraCaixa();

    EXPECT_TRUE(mensagens(op).empty()) << mensagens(op).front().text.toStdString();
    EXPECT_EQ(links(lado + u'1') + links(lado + u'2'), 0);
    EXPECT_EQ(links(lado + u'3'), 1);
    EXPECT_EQ(links(QStringLiteral("R000000000999991")), 1);
    EXPECT_EQ(arquivados(lado + u'1') + arquivados(lado + u'2'), 2);
    EXPECT_EQ(tela->state().quantidadeEstornada, 1);   // one read, one box of the batch
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT CAIXAS_LIDAS FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                         {itemPeca}).toInt(), 1);
}

// A label-less link is taken off only within an authorised batch; a screen shipping (a manual
// entry of a user without the right) gets false and nothing is written.
TEST_F(EstornoTest, LabelLessLinkIsReversedOnlyWithinAnAuthorisedBatch)
{
    int codigoSem = 0;
    const double semEtiqueta = planta.novoProduto(&codigoSem, 10);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'S', MOVIMENTACAO_PRODUCAO = 'A' "
                              "WHERE SEQUENCIAL_PRODUTO = $1"), {semEtiqueta});
    const double itemSem = planta.itemDe(pedido, semEtiqueta, 100);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO) "
                              "VALUES ($1, 'SEM123', $2, 9.5)"), {itemSem, semEtiqueta});
    ScriptedOperator op;
    auto tela = abreTela();
    auto &rotina = modo(*tela).rotina();
    EXPECT_FALSE(rotina.EstornaCaixaSemEtiqueta(QStringLiteral("SEM123")));
    EXPECT_EQ(links(QStringLiteral("SEM123")), 1);
    EXPECT_EQ(arquivados(QStringLiteral("SEM123")), 0);

    loteDireto(*tela, 1);
    EXPECT_FALSE(rotina.EstornaCaixaSemEtiqueta(QStringLiteral("OUTRO")));
    EXPECT_TRUE(tela->state().Estorno);
    EXPECT_TRUE(rotina.EstornaCaixaSemEtiqueta(QStringLiteral("SEM123")));
    EXPECT_EQ(links(QStringLiteral("SEM123")), 0);
    EXPECT_EQ(arquivados(QStringLiteral("SEM123")), 1);
    EXPECT_FALSE(tela->state().Estorno);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT DESCRICAO FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {itemSem})
                  .toString(),
              QStringLiteral("(ESTORNO) - PRODUTO : %1 - PEDIDO : %2 - NUMERO CAIXA : SEM123")
                  .arg(codigoSem)
                  .arg(planta.sql(QStringLiteral("SELECT NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedido})
                           .toString()));
}

} // namespace
