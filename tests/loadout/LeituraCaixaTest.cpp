// Box reads through the real detail screen: an accepted read and what it leaves behind, the same
// label read twice, the decision on the order item with each answer of the operator, a product
// exchanged for a substitute, and the entry paths (code field and serial reader packet).
#include "LeituraFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "host/DataModule.h"
#include "loads/TF_Verifica_Senha.h"

#include <QLabel>
#include <QTableWidget>
#include <QtTest/QTest>

using namespace korva;
using korva::test::PesquisaDriver;
using korva::test::ScriptedOperator;

namespace {

class LeituraCaixaTest : public korva::test::LeituraFixture {
protected:
    std::vector<ScriptedOperator::Call> mensagens(const ScriptedOperator &op) const
    {
        return op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    }

    QVariant itemCampo(double i, const char *coluna)
    {
        return planta.sql(QStringLiteral("SELECT %1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1")
                              .arg(QString::fromLatin1(coluna)), {i});
    }

    QStringList logs(double i)
    {
        QStringList l;
        const QVariant v = planta.sql(QStringLiteral("SELECT string_agg(DESCRICAO, '|' ORDER BY ID_ITEM_PEDIDO_LOG) "
                                                     "FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {i});
        if (!v.isNull())
            l = v.toString().split(QLatin1Char('|'));
        return l;
    }

    void quantidadeItem(double quantidade)
    {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = $1 WHERE SEQUENCIAL_ITEM_PEDIDO = $2"),
                   {quantidade, item});
    }
};

TEST_F(LeituraCaixaTest, AcceptedReadLinksTheBoxAndRefreshesTheScreen)
{
    const QString numero = caixa(20.5);
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, numero);

    EXPECT_TRUE(op.calls.empty()) << op.calls.front().text.toStdString();
    EXPECT_TRUE(tela->state().gravou);
    EXPECT_EQ(links(numero), 1);
    // the box is shipped and the item's totals follow
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toInt(), 1);
    EXPECT_DOUBLE_EQ(itemCampo(item, "QUANTIDADE_PESO").toDouble(), 20.5);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));
    EXPECT_FALSE(tela->pnlEtiquetaExpedida->isHidden());
    EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
    EXPECT_DOUBLE_EQ(tela->state().item(QStringLiteral("PESADO")).toDouble(), 20.5);
    EXPECT_EQ(tela->lblEtiquetas->text(), QStringLiteral("1"));
    // the link carries the read
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT NOME_TERMINAL || '/' || ID_LOTE || '/' || QUANTIDADE::int FROM KORVA_VEN.ITEM_PEDIDO_LOTE "
                                        "WHERE NUMERO_CAIXA = $1"), {numero}).toString(),
              QStringLiteral("DOCA-LEITURA/%1/1").arg(numero));
}

// An accepted read without questions goes to the database in at most six round trips (statements
// sent together count once): the box's lookups, the checks' one lookup of their own, the link
// with its recheck, the commit and the refresh; also when each read moves to another item of
// the order (the new product's details and tare go together). The first reads prepare the
// statements.
TEST_F(LeituraCaixaTest, AcceptedReadTakesAtMostSixRoundTrips)
{
    int codigoOutro = 0;
    const double outro = planta.novoProduto(&codigoOutro, 21);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO p SET SEQUENCIAL_LINHA = q.SEQUENCIAL_LINHA, DIAS_VALIDADE = 90, "
                              "PESO_LIQUIDO = 20, TIPO_UNIDADE_MEDIDA = 'P' FROM KORVA_VEN.PRODUTO q "
                              "WHERE p.SEQUENCIAL_PRODUTO = $1 AND q.SEQUENCIAL_PRODUTO = $2"), {outro, produto});
    planta.itemDe(pedido, outro, 1000);
    const struct {
        const char *nome;
        bool alterna;
    } casos[] = {{"same item", false}, {"another item each read", true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<QString> numeros;
        for (int i = 0; i < 6; ++i)
            numeros.push_back(caixa(20, 3, c.alterna && i % 2 ? outro : produto));
        ScriptedOperator op;
        auto tela = abreTela();
        for (size_t i = 0; i < numeros.size(); ++i) {
            const long long antes = db::Connection::roundTrips();
            le(*tela, numeros[i]);
            const long long idas = db::Connection::roundTrips() - antes;
            ASSERT_TRUE(tela->state().gravou) << "read " << i;
            if (i >= 2) {
                EXPECT_LE(idas, 6) << "read " << i;
            }
        }
        EXPECT_TRUE(mensagens(op).empty());
        for (const QString &numero : numeros)
            EXPECT_EQ(links(numero), 1);
    }
}

TEST_F(LeituraCaixaTest, SameLabelTwiceIsIgnoredForTenSecondsThenReported)
{
    const QString numero = caixa();
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, numero);
    ASSERT_EQ(links(numero), 1);

    le(*tela, numero);
    EXPECT_TRUE(mensagens(op).empty());
    EXPECT_FALSE(tela->state().gravou);
    EXPECT_TRUE(tela->state().vErro);

    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET DATA_MOVIMENTACAO = localtimestamp - interval '11 seconds' "
                              "WHERE NUMERO_CAIXA = $1"), {numero});
    le(*tela, numero);
    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_TRUE(mensagens(op)[0].text.startsWith(
        QStringLiteral("Este produto já foi expedido no Pedido: %1, Romaneio: %2 em: ").arg(pedido, 0, 'f', 0).arg(romaneio, 0, 'f', 0)))
        << mensagens(op)[0].text.toStdString();
    EXPECT_EQ(mensagens(op)[0].size, 12);
    EXPECT_EQ(links(numero), 1);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));
}

// The weight-range options of a box above the maximum (21 kg × 110% = 23.1 kg) and below the
// limit (27.3 kg), for each answer of the operator.
TEST_F(LeituraCaixaTest, WeightAboveTheMaximumFollowsTheOperatorsChoice)
{
    struct Caso { int resposta; int links; int itemExpedido; const char *log; };
    const Caso casos[] = {
        {0, 0, 0, nullptr},
        {1, 0, 1, "(ENCERRAMENTO) - PRODUTO : %1 - PEDIDO : %2"},
        {3, 1, 0, "(PESO FORA DA FAIXA) - PRODUTO : %1 - PEDIDO : %2 - PESO_MEDIO : "},
    };
    for (const Caso &c : casos) {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 0 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        const QString numero = caixa(25);
        ScriptedOperator op;
        op.answerOption(c.resposta);
        auto tela = abreTela();
        le(*tela, numero);
        ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), 1u) << "resposta " << c.resposta;
        EXPECT_EQ(op.calls[0].title, QStringLiteral("OpcaoPesoForaFaixa"));
        EXPECT_EQ(links(numero), c.links) << "resposta " << c.resposta;
        EXPECT_EQ(itemCampo(item, "EXPEDIDO").toInt(), c.itemExpedido) << "resposta " << c.resposta;
        EXPECT_EQ(tela->state().gravou, c.links == 1);
        const QStringList l = logs(item);
        if (!c.log) {
            EXPECT_TRUE(l.isEmpty());
        } else {
            ASSERT_EQ(l.size(), 1);
            EXPECT_TRUE(l[0].startsWith(QString::fromUtf8(c.log).arg(codigoProduto).arg(
                planta.sql(QStringLiteral("SELECT NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}).toInt())))
                << l[0].toStdString();
        }
    }
}

// The quantity decision of a weight item: ordered Q, minimum Q - 21 and maximum Q + 21 (the
// product's gross weight), a box of 20 kg.
TEST_F(LeituraCaixaTest, QuantityDecisionClosesTheItemInTheSameTransaction)
{
    struct Caso { double quantidade; double jaLido; int rotina; int resposta; int links; int expedido; };
    const Caso casos[] = {
        {1000, 0, -1, 0, 1, 0},                                 // below the minimum: accepted, open
        {20, 0, -1, 0, 1, 1},                                   // reaches the order: accepted and closed
        {30, 0, int(forms::RotinaMensagem::OpcaoLimiteMinimo), 1, 1, 1},   // between: "Deseja Encerrar ?"
        {30, 0, int(forms::RotinaMensagem::OpcaoLimiteMinimo), 0, 1, 0},   // "Deseja Continuar ?"
        {10, 20, int(forms::RotinaMensagem::OpcaoLimiteMaximo), 0, 0, 0},  // above the maximum: not accepted
        {10, 20, int(forms::RotinaMensagem::OpcaoLimiteMaximo), 1, 0, 1},  // not accepted, item closed
        {10, 20, int(forms::RotinaMensagem::OpcaoLimiteMaximo), 2, 1, 1},  // accepted and closed
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "quantidade " << c.quantidade << " resposta " << c.resposta);
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 0 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        quantidadeItem(c.quantidade);
        if (c.jaLido > 0)
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, "
                                      "DATA_MOVIMENTACAO) VALUES ($1, $2, $3, localtimestamp - interval '1 hour')"),
                       {item, QStringLiteral("ANTERIOR%1").arg(planta.proximo()), c.jaLido});
        const QString numero = caixa(20);
        ScriptedOperator op;
        if (c.rotina >= 0)
            op.answerOption(c.resposta);
        auto tela = abreTela();
        le(*tela, numero);
        const auto m = mensagens(op);
        if (c.rotina < 0) {
            EXPECT_TRUE(m.empty()) << m.front().text.toStdString();
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].title, forms::nomeRotina(forms::RotinaMensagem(c.rotina)));
        }
        EXPECT_EQ(links(numero), c.links);
        EXPECT_EQ(itemCampo(item, "EXPEDIDO").toInt(), c.expedido);
    }
}

// The quantity decision at the exact edges of the band (gross weight 21 kg either side of the
// ordered quantity), with totals whose binary sums miss the decimal edge: 41.2 + 20.1 is above
// 61.3 and 70.3 + 19.9 below 90.2 in doubles. Exactly an edge counts as inside; one gram either
// side as outside.
TEST_F(LeituraCaixaTest, QuantityDecisionAtTheExactEdgesOfTheBand)
{
    const int nenhuma = -1;
    const int minimo = int(forms::RotinaMensagem::OpcaoLimiteMinimo);
    const int maximo = int(forms::RotinaMensagem::OpcaoLimiteMaximo);
    struct Caso { const char *quantidade, *jaLido, *caixa; int rotina; int resposta; int links; int expedido; };
    const Caso casos[] = {
        // maximum 61.3 (ordered 40.3)
        {"40.3", "41.2", "20.1", nenhuma, 0, 1, 1},     // exactly the maximum: accepted and closed
        {"40.3", "41.199", "20.1", nenhuma, 0, 1, 1},   // a gram below it
        {"40.3", "41.201", "20.1", maximo, 0, 0, 0},    // a gram above it: the over-maximum question
        {"40.3", "41.201", "20.1", maximo, 1, 0, 1},
        {"40.3", "41.201", "20.1", maximo, 2, 1, 1},
        // minimum 90.2 (ordered 111.2)
        {"111.2", "70.3", "19.9", minimo, 1, 1, 1},     // exactly the minimum: "Deseja Encerrar ?"
        {"111.2", "70.3", "19.9", minimo, 0, 1, 0},     // "Deseja Continuar ?"
        {"111.2", "70.299", "19.9", nenhuma, 0, 1, 0},  // a gram below it: accepted, the item open
        {"111.2", "70.301", "19.9", minimo, 1, 1, 1},   // a gram above it
        // exactly the ordered quantity: closed without a question
        {"111.2", "91.3", "19.9", nenhuma, 0, 1, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "pedido " << c.quantidade << " lido " << c.jaLido << " + " << c.caixa
                                        << " resposta " << c.resposta);
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 0, QUANTIDADE = $1::numeric "
                                  "WHERE SEQUENCIAL_ITEM_PEDIDO = $2"), {QString::fromLatin1(c.quantidade), item});
        planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, "
                                  "DATA_MOVIMENTACAO) VALUES ($1, $2, $3::numeric, localtimestamp - interval '1 hour')"),
                   {item, QStringLiteral("ANTERIOR%1").arg(planta.proximo()), QString::fromLatin1(c.jaLido)});
        const QString numero = caixa(QString::fromLatin1(c.caixa).toDouble());
        ScriptedOperator op;
        if (c.rotina != nenhuma)
            op.answerOption(c.resposta);
        auto tela = abreTela();
        le(*tela, numero);
        const auto m = mensagens(op);
        if (c.rotina == nenhuma) {
            EXPECT_TRUE(m.empty()) << m.front().title.toStdString();
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].title, forms::nomeRotina(forms::RotinaMensagem(c.rotina)));
        }
        EXPECT_EQ(links(numero), c.links);
        EXPECT_EQ(itemCampo(item, "EXPEDIDO").toInt(), c.expedido);
    }
}

// A supplier's label whose layout takes the whole code as the box number: 26 characters, and
// the longest a label carries, go through every check into the link like any other box.
TEST_F(LeituraCaixaTest, LongBoxNumbersAreReadWhole)
{
    for (const int tamanho : {26, 200}) {
        SCOPED_TRACE(tamanho);
        const int layout = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, "
                                  "DESCRICAO) VALUES ($1, $2, 'Fornecedor')"), {layout, tamanho});
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                                  "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) "
                                  "VALUES ($1, $2, 'NUMERO_CAIXA', 1, $3)"), {planta.proximo(), layout, tamanho});
        const QString curto = caixa(20);
        const QString numero = QStringLiteral("FORN") + QString(tamanho - 4 - curto.size(), u'0') + curto;
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET NUMERO_CAIXA = $1 WHERE NUMERO_CAIXA = $2"), {numero, curto});
        ScriptedOperator op;
        auto tela = abreTela();
        le(*tela, numero);
        EXPECT_TRUE(mensagens(op).empty()) << mensagens(op).front().text.toStdString();
        EXPECT_TRUE(tela->state().gravou);
        EXPECT_EQ(links(numero), 1);
        EXPECT_EQ(planta.sql(QStringLiteral("SELECT ID_LOTE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"), {numero})
                      .toString(),
                  numero);
    }
}

// A box read inside the screen's weighing whose earlier step was refused: the weighing's commit
// rolls back, so the read is not registered whatever the registration said.
TEST_F(LeituraCaixaTest, ReadWhoseTransactionRolledBackIsNotRegistered)
{
    const QString numero = caixa(20);
    ScriptedOperator op;
    auto tela = abreTela();
    db::Connection &db = host::Database1();
    tela->state().IniciaTransacao();
    {
        db::Transaction passo(db);
        passo.rollback();
    }
    le(*tela, numero);
    EXPECT_FALSE(tela->state().gravou);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(links(numero), 0);
    EXPECT_EQ(itemCampo(item, "QUANTIDADE_PESO").toDouble(), 0);
}

// A box that takes the truck beyond its capacity (10 kg) without a release: the capacity dialog.
// A failure of the release lookup, a missing table included, is reported, never taken for "not
// released".
TEST_F(LeituraCaixaTest, CapacityReleaseLookupReportsEveryFailure)
{
    planta.sql(QStringLiteral("INSERT INTO KORVA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, DESCRICAO, NUMERO_PLACA, CAPACIDADE_CARGA) "
                              "VALUES (9902, 'Leve', 'XYZ-9K88', 10) ON CONFLICT DO NOTHING"));
    const QVariant pesagem = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM (CODIGO_EMPRESA, PLACA, TARA) "
                                                       "VALUES ($1, 'xyz 9k88', 3000) RETURNING ID_PESAGEM"), {empresa});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET ID_PESAGEM = $1 WHERE SEQUENCIAL_ROMANEIO = $2"), {pesagem, romaneio});
    loads::ContextoExpedicao c = contexto();
    c.utilizaValidacaoCapacidadeCarga = true;
    const struct { const char *nome; const char *antes; const char *depois; const char *sqlState; } casos[] = {
        {"release table", nullptr, nullptr, nullptr},
        {"no release table", "ALTER TABLE KORVA_VEN.LOG_PERMISSAO_CARGA_EXP RENAME TO LOG_PERMISSAO_CARGA_EXP_X",
         "ALTER TABLE KORVA_VEN.LOG_PERMISSAO_CARGA_EXP_X RENAME TO LOG_PERMISSAO_CARGA_EXP", "42P01"},
        {"another fault", "ALTER TABLE KORVA_VEN.LOG_PERMISSAO_CARGA_EXP RENAME COLUMN ID_PESAGEM TO ID_PESAGEM_X",
         "ALTER TABLE KORVA_VEN.LOG_PERMISSAO_CARGA_EXP RENAME COLUMN ID_PESAGEM_X TO ID_PESAGEM", "42703"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        const QString numero = caixa(20);
        if (k.antes)
            planta.sql(QString::fromLatin1(k.antes));
        ScriptedOperator op;
        if (!k.sqlState)
            op.answerOption(0);   // "Voltar"
        loadout::TF_ExpedicaoNovoDetalhe tela(c);
        tela.FormShow();
        QString estado;
        try {
            le(tela, numero);
        } catch (const db::DbError &erro) {
            estado = erro.sqlState();
        }
        if (k.depois)
            planta.sql(QString::fromLatin1(k.depois));
        EXPECT_EQ(estado, QString::fromLatin1(k.sqlState ? k.sqlState : ""));
        const auto m = mensagens(op);
        if (k.sqlState) {
            EXPECT_TRUE(m.empty()) << m.front().title.toStdString();
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].title, QStringLiteral("OpcaoCargaMaxima"));
        }
        EXPECT_EQ(links(numero), 0);
    }
}

// A company that prints its plant code after the box number, with a 14-character layout whose
// box-number field already includes that code: the number is cut two characters too long, and
// the missing-layout message names the layout to correct. Without the plant code nothing is
// widened and the message is the plain one.
TEST_F(LeituraCaixaTest, MissingLayoutAfterThePlantCodeNamesTheLayout)
{
    const int layout = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, "
                              "DESCRICAO) VALUES ($1, 14, 'Etiqueta com fábrica')"), {layout});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                              "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) "
                              "VALUES ($1, $3, 'NUMERO_CAIXA', 1, 10), ($2, $3, 'CODIGO_FABRICA', 9, 2)"),
               {planta.proximo(), planta.proximo(), layout});
    const QString parametrizar =
        QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !\rChave: %1\rCampo: ");
    for (const bool imprime : {true, false}) {
        SCOPED_TRACE(imprime);
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) VALUES ($1, $2) "
                                  "ON CONFLICT (CODIGO_EMPRESA) DO UPDATE SET IMPRIME_EMPRESA = EXCLUDED.IMPRIME_EMPRESA"),
                   {empresa, imprime ? 1 : 0});
        ScriptedOperator op;
        auto tela = abreTela();
        le(*tela, QStringLiteral("12345678420001"));
        const auto m = mensagens(op);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, imprime ? parametrizar.arg(12)
                                          + QStringLiteral("\rLayout: %1 - Etiqueta com fábrica (chave 14): NUMERO_CAIXA de 10 "
                                                           "mais CODIGO_FABRICA de 2 caracteres").arg(layout)
                                     : parametrizar.arg(10));
        EXPECT_FALSE(tela->state().gravou);
    }
}

// An item that already has all it asked for: the operator may cancel, or a supervisor with the
// right to close items releases the box (logged under the supervisor's name) and the weight-range
// options decide; a user without the right is refused.
TEST_F(LeituraCaixaTest, ShippedItemTakesABoxOnlyWithASupervisorsRelease)
{
    auto &tdb = korva::test::TestDatabase::instance();
    const QString senhaSupervisor = tdb.ensureUser(QStringLiteral("leit_t_supervisor"));
    const QString senhaOperador = tdb.ensureUser(QStringLiteral("leit_t_operador"));
    planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ENCERRAR_ITEM_EXPEDICAO) "
                              "VALUES ($1, 'Supervisor', 'leit_t_supervisor', 1), ($2, 'Operador', 'leit_t_operador', 0)"),
               {planta.proximo(), planta.proximo()});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
    auto assina = [](const QString &usuario, const QString &senha) {
        return [usuario, senha](QWidget *janela) {
            auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
            if (!dlg)
                return 0;
            dlg->Usuario->setText(usuario);
            dlg->Senha->setFocus();
            QTest::keyClicks(dlg->Senha, senha);
            QTest::keyClick(dlg->Senha, Qt::Key_Return);
            return 0;
        };
    };
    struct Caso { bool libera; QString usuario, senha; int opcao; int links; const char *log; };
    const Caso casos[] = {
        {false, {}, {}, 0, 0, nullptr},
        {true, QStringLiteral("leit_t_operador"), senhaOperador, 0, 0, nullptr},
        {true, QStringLiteral("leit_t_supervisor"), senhaSupervisor, 0, 0, "(LIBERACAO) - PRODUTO : "},
        {true, QStringLiteral("leit_t_supervisor"), senhaSupervisor, 3, 1, "(LIBERACAO) - PRODUTO : "},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.usuario.toStdString() + " opcao " + std::to_string(c.opcao));
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
        const QString numero = caixa();
        ScriptedOperator op;
        op.answerOption(c.libera ? 1 : 0);
        if (c.libera) {
            op.onModal(assina(c.usuario, c.senha));
            op.answerOption(c.opcao);
        }
        auto tela = abreTela();
        le(*tela, numero);
        EXPECT_EQ(mensagens(op).front().title, QStringLiteral("OpcaoQuantidadeAtingida"));
        EXPECT_EQ(links(numero), c.links);
        EXPECT_EQ(itemCampo(item, "EXPEDIDO").toInt(), 1);
        const QStringList l = logs(item);
        if (c.log) {
            ASSERT_EQ(l.size(), 1);
            EXPECT_TRUE(l[0].startsWith(QString::fromUtf8(c.log)));
            EXPECT_EQ(planta.sql(QStringLiteral("SELECT USERNAME || '/' || LIBERACAO FROM KORVA_VEN.ITEM_PEDIDO_LOG "
                                                "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item}).toString().toLower(),
                      QStringLiteral("leit_t_supervisor/1"));
        } else {
            EXPECT_TRUE(l.isEmpty());
        }
        const auto erros = op.callsOf(ScriptedOperator::Kind::Message);
        const bool semDireito = c.usuario == QLatin1String("leit_t_operador");
        ASSERT_EQ(erros.size(), semDireito ? 1u : 0u);
        if (semDireito) {
            EXPECT_EQ(erros[0].text, QStringLiteral("Usuário não tem permissão para executar essa operação!"));
        }
    }
}

// A read inside a weighing never ends what the weighing wrote before it: a refused box rolls the
// weighing back instead of committing it first.
TEST_F(LeituraCaixaTest, RefusedReadInsideAWeighingCommitsNothingOfIt)
{
    const QString leve = caixa(10);   // below the minimum of 16.8 kg
    ScriptedOperator op;
    auto tela = abreTela();
    tela->state().IniciaTransacao();
    db::Query(host::Database1(), QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET OBSERVACAO = 'PESANDO' WHERE SEQUENCIAL_PEDIDO = :P"))
        .bind(QStringLiteral("P"), pedido).exec();
    le(*tela, leve);
    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_TRUE(mensagens(op)[0].text.startsWith(QStringLiteral("PESO INVÁLIDO !\rAbaixo do Limite de ")));
    EXPECT_FALSE(host::Database1().inTransaction());
    EXPECT_TRUE(planta.sql(QStringLiteral("SELECT OBSERVACAO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}).isNull());
}

// A box of a pallet that dismantles itself: the link, the item's totals and the dismantling are
// one change, so a transaction that is given up leaves the pallet whole.
TEST_F(LeituraCaixaTest, PalletDismantlingBelongsToTheReadsTransaction)
{
    const QString numero = caixa();
    const QString vizinha = caixa();
    const QVariant pallet = planta.sql(QStringLiteral(
        "INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, DESMONTAR_AUTOMATICO) VALUES ($1, $2, 1) RETURNING ID_PALLET"),
        {empresa, produto});
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = $1 WHERE NUMERO_CAIXA IN ($2, $3)"),
               {pallet, numero, vizinha});
    const QString estado = QStringLiteral(
        "SELECT concat_ws('/', (SELECT DATA_DESMONTAGEM IS NOT NULL FROM KORVA_PCP.PALLET WHERE ID_PALLET = $1), "
        "(SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_PALLET = $1), "
        "(SELECT count(*) FROM KORVA_PCP.PALLET_MOVIMENTACAO WHERE ID_PALLET = $1 AND OPERACAO = 3), "
        "(SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $2))");
    ScriptedOperator op;
    auto tela = abreTela();
    {
        // a transaction of someone else's (a weighing of another screen) that is then given up
        db::Transaction alheia(host::Database1());
        le(*tela, numero);
        EXPECT_TRUE(tela->state().gravou);
        alheia.rollback();
    }
    EXPECT_EQ(planta.sql(estado, {pallet, item}).toString(), QStringLiteral("f/2/0/0"));
    le(*tela, numero);
    EXPECT_TRUE(op.calls.empty()) << op.calls.front().text.toStdString();
    EXPECT_EQ(planta.sql(estado, {pallet, item}).toString(), QStringLiteral("t/0/2/1"));
}

// A label of another plant's box (not in stock), whose EAN names a product the order does not
// have: the operator exchanges it for a product that substitutes the item's.
TEST_F(LeituraCaixaTest, ProductExchangeWritesTheLinkAndTheExchangeLog)
{
    // key 20: the whole code is the box number; EAN in 1-7, weight (2 decimals) in 8-13, date in 14-19
    const int layout = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES ($1, 20)"),
               {layout});
    for (const auto &[campo, posicao, digitos] : {std::tuple{"NUMERO_CAIXA", 1, 20}, std::tuple{"EAN13", 1, 7},
                                                  std::tuple{"PESO_LIQUIDO", 8, 6}, std::tuple{"DATA_PRODUCAO", 14, 6}})
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                                  "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) VALUES ($1, $2, $3, $4, $5)"),
                   {planta.proximo(), layout, QString::fromLatin1(campo), posicao, digitos});
    int codigoLido = 0, codigoSubstituto = 0;
    const double lido = planta.novoProduto(&codigoLido, 21);
    const double substituto = planta.novoProduto(&codigoSubstituto, 21);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET PERMITE_TENDAL = 1, DIAS_VALIDADE = 60 WHERE SEQUENCIAL_PRODUTO = $1"), {lido});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_EAN) VALUES ($1, '7891234')"), {lido});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.GRUPO_PRODUTO (SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES ($1, $2)"),
               {produto, substituto});
    const QString codigo = QStringLiteral("7891234002050") + hoje.date().addDays(-2).toString(QStringLiteral("yyMMdd")) + QStringLiteral("9");

    ScriptedOperator op;
    op.answerOption(1);   // "Deseja substituir este produto por outro ?"
    // The long-lived lookup lists the item's substitutes; the operator takes the one there is.
    op.onPesquisa([&](PesquisaDriver &d) {
        EXPECT_EQ(d.janela().objectName(), QStringLiteral("F_PesquisaGlobal2"));
        EXPECT_EQ(d.titulosVisiveis(), (QStringList{QStringLiteral("Produto"), QStringLiteral("Descricao")}));
        EXPECT_EQ(d.operadorAtual(), QStringLiteral("Contendo"));
        EXPECT_EQ(d.colunaAtual(), QStringLiteral("Produto"));
        ASSERT_EQ(d.linhas(), 1);
        EXPECT_EQ(d.texto(0, QStringLiteral("Produto")), QString::number(codigoSubstituto));
        d.enterNaGrade();
    });
    auto tela = abreTela();
    le(*tela, codigo);

    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_EQ(mensagens(op)[0].title, QStringLiteral("OpcaoProdutoForaPedido"));
    ASSERT_EQ(links(codigo), 1);
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"),
                                {codigo}).toDouble(), substituto);
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT PESO FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"), {codigo}).toDouble(),
                     20.50);
    const int numeroPedido = planta.sql(QStringLiteral("SELECT NUMERO_PEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"),
                                        {pedido}).toInt();
    EXPECT_EQ(logs(item), QStringList{QStringLiteral("(TROCA PRODUTO) - PRODUTO PEDIDO : %1 - PRODUTO EXPEDIDO : %2 - PEDIDO : %3")
                                          .arg(codigoProduto).arg(codigoSubstituto).arg(numeroPedido)});
}

// The box of another item of the order moves the items grid there; a box of a product the
// order does not have is reported and not read.
TEST_F(LeituraCaixaTest, BoxOfAnotherItemMovesTheGridAndForeignProductsAreReported)
{
    int codigoOutro = 0, codigoFora = 0;
    const double outro = planta.novoProduto(&codigoOutro, 21);
    const double fora = planta.novoProduto(&codigoFora, 21);
    const double itemOutro = planta.itemDe(pedido, outro, 1000);
    const QString caixaOutro = caixa(20, 3, outro);
    const QString caixaFora = caixa(20, 3, fora);
    ScriptedOperator op;
    auto tela = abreTela();
    tela->SelecionaItem(0);
    const double atual = tela->state().item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toDouble();
    const double esperado = atual == item ? itemOutro : item;
    const QString caixaLida = atual == item ? caixaOutro : caixa(20);

    le(*tela, caixaLida);
    EXPECT_TRUE(mensagens(op).empty());
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT SEQUENCIAL_ITEM_PEDIDO FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"),
                                {caixaLida}).toDouble(), esperado);
    EXPECT_DOUBLE_EQ(tela->state().item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).toDouble(), esperado);

    le(*tela, caixaFora);
    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_EQ(mensagens(op)[0].text, QStringLiteral("O produto %1 - Produto %1 não Pertence a este Pedido").arg(codigoFora));
    EXPECT_EQ(mensagens(op)[0].size, 19);
    EXPECT_TRUE(mensagens(op)[0].longLayout);
    EXPECT_EQ(links(caixaFora), 0);
}

TEST_F(LeituraCaixaTest, SerialPacketReadsLikeTheCodeField)
{
    const QString numero = caixa();
    ScriptedOperator op;
    auto tela = abreTela();
    tela->ComDataPacket1Packet(QStringLiteral("  %1\r\n").arg(numero));
    EXPECT_TRUE(op.calls.empty());
    EXPECT_EQ(links(numero), 1);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));

    // a quarter label stands for the box its quarter (record 12345, side B, piece 2) went into
    const QString quarto = caixa();
    const QVariant lote = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.LOTE_ABATE (CODIGO_EMPRESA, DATA_ABATE) "
                                                    "VALUES ($1, localtimestamp) RETURNING ID_LOTE_ABATE"), {empresa});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, DATA_ABATE) "
                              "VALUES (12345, $1, localtimestamp)"), {lote});
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.QUARTEIO (ID_REGISTRO_ABATE, BANDA, TIPO_PECA, ID_LOTE_ENTRADA, DATA_ESTORNO) "
                              "SELECT 12345, 2, 2, ID_LOTE_ENTRADA, NULL FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {quarto});
    tela->ComDataPacket1Packet(QStringLiteral("r0000000012345b2"));
    EXPECT_TRUE(op.calls.empty()) << op.calls.front().text.toStdString();
    EXPECT_EQ(links(quarto), 1);
    EXPECT_DOUBLE_EQ(tela->state().id_registro_abate, 12345);
    EXPECT_DOUBLE_EQ(tela->state().tipo_peca, 2);
}

// What the entry paths do before the read: the label-read log, the stock block of the box, a
// code of a length without layout, and the readings that come with later versions.
TEST_F(LeituraCaixaTest, EntryPathChecksAndUnavailableFunctions)
{
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ATIVA_CONTROLE_LOG_ETIQUETA = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    const QString bloqueada = caixa();
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET HORAS_BLOQUEIO_PRODUCAO = 1000 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    struct Caso { QString codigo; QString texto; int tamanho; };
    const Caso casos[] = {
        {bloqueada, QStringLiteral("Esta etiqueta não pode ser expedida, pois não atingiu o tempo de liberação para venda (Bloqueio "
                                   "Produção). Verifique o cadastro de produtos, aba Informações Complementares/Produção!"), 18},
        {QStringLiteral("1234567890123"), QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !"
                                                         "\rChave: 13\rCampo: "), 19},
        {QStringLiteral("P900001"), QStringLiteral("Pallet inválido !"), 28},
        {QStringLiteral("G501"), QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"), 19},
    };
    ScriptedOperator op;
    auto tela = abreTela();
    for (const Caso &c : casos) {
        op.calls.clear();
        le(*tela, c.codigo);
        ASSERT_EQ(mensagens(op).size(), 1u) << c.codigo.toStdString();
        EXPECT_EQ(mensagens(op)[0].text, c.texto);
        EXPECT_EQ(mensagens(op)[0].size, c.tamanho);
        EXPECT_EQ(links(c.codigo), 0);
        EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
    }
    // every read went to the log, with the order as its key
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA.LOG_LEITURA_ETIQUETA WHERE PROCESSO = 'EXPEDICAO' AND CHAVE = $1"),
                         {QString::number(pedido, 'f', 0)}).toInt(), 4);

    tela->Estorno = true;
    op.calls.clear();
    const QString outra = caixa();
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET HORAS_BLOQUEIO_PRODUCAO = 0 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    le(*tela, outra);
    ASSERT_EQ(mensagens(op).size(), 1u);
    // reversal mode without a batch some user was authorised for: the box is neither shipped nor taken off
    EXPECT_EQ(mensagens(op)[0].text, QStringLiteral("O Usuário não tem permissão para efetuar a operação de Estorno!"));
    EXPECT_EQ(links(outra), 0);
}

} // namespace
