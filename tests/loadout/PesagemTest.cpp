// Weighing at the dock through the real detail screen: a confirmed weighing and what another
// connection sees of it, the refusals of a confirmation in their order, the weighing panel's tare,
// lot and label set-ups, the box numbers, the shares of a composition, closing an item under the
// export tolerance, releasing an order for invoicing and the decisions on a label-less box.
#include "PesagemFixture.h"

#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "loads/TF_Verifica_Senha.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>
#include <functional>

using namespace korva;
using korva::loadout::pesagem::RotinaPainelPesagem;
using korva::test::ScriptedOperator;

namespace {

class PesagemTest : public korva::test::PesagemFixture {
protected:
    static std::vector<ScriptedOperator::Call> mensagens(const ScriptedOperator &op)
    {
        return op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    }
    QVariant item_(double i, const char *coluna)
    {
        return planta.sql(QStringLiteral("SELECT %1 FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1")
                              .arg(QString::fromLatin1(coluna)), {i});
    }
    void nadaGravado(const char *caso)
    {
        EXPECT_EQ(caixasProduzidas(), 0) << caso;
        EXPECT_EQ(linksDoPedido(), 0) << caso;
        EXPECT_EQ(quadrosGravados(), 0) << caso;
        EXPECT_FALSE(host::Database1().inTransaction()) << caso;
    }
};

// A weighing of a labelled and of a label-less product: the box produced at the dock, tied to the
// item with the weighed net, the item's totals and the scale's frames byte for byte, all committed
// (read by a connection of its own).
TEST_F(PesagemTest, ConfirmedWeighingIsSeenWholeByAnotherConnection)
{
    int codigoSemEtiqueta = 0;
    produtoSemEtiqueta(100, &codigoSemEtiqueta);
    struct Caso { const char *nome; int codigo; double item; double bruto; };
    const Caso casos[] = {{"com etiqueta", codigoProduto, item, 21.2345}, {"sem etiqueta", codigoSemEtiqueta, itemSemEtiqueta, 19.5}};
    int caixas = 0;
    for (const Caso &c : casos) {
        ScriptedOperator op;
        auto tela = abreBalanca(c.codigo);
        ASSERT_EQ(tela->NumEdit3->text(), QString::number(c.codigo)) << c.nome;
        EXPECT_EQ(tela->NumEdit1->text(), QString::number(numeroLote)) << c.nome;
        EXPECT_DOUBLE_EQ(tela->state().valorTara, 1.0) << c.nome;
        EXPECT_EQ(tela->Label23->text(), QStringLiteral("001,0")) << c.nome;
        ASSERT_TRUE(confirma(*tela, c.bruto)) << c.nome << ": " << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
        ++caixas;
        const double liquido = c.bruto - 1.0;
        EXPECT_EQ(caixasProduzidas(), caixas) << c.nome;
        const QString caixa = planta.sql(QStringLiteral(
            "SELECT le.NUMERO_CAIXA || '|' || le.PESO || '|' || le.ORIGEM || '|' || le.LIBERADO || '|' || le.EXPEDIDO || '|' || "
            "       le.CODIGO_ALMOXARIFADO || '|' || le.ID_ENDERECO_ALMOXARIFADO || '|' || le.TIPO_MOVIMENTO || '|' || "
            "       le.ESPECIE_MOVIMENTO || '|' || le.NUMERO_LOTE || '|' || le.TARA_TOTAL || '|' || l.PESO || '|' || "
            "       l.SEQUENCIAL_ITEM_PEDIDO || '|' || l.TARA "
            "  FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
            " WHERE le.ORIGEM = 'E' AND l.SEQUENCIAL_ITEM_PEDIDO = $1"), {c.item}).toString();
        const QStringList f = caixa.split(QLatin1Char('|'));
        ASSERT_EQ(f.size(), 14) << c.nome << caixa.toStdString();
        EXPECT_EQ(f[0].size(), 8) << c.nome;
        EXPECT_DOUBLE_EQ(f[1].toDouble(), liquido) << c.nome;
        EXPECT_EQ(f.mid(2, 3).join(QLatin1Char('/')), QStringLiteral("E/1/1")) << c.nome;
        EXPECT_EQ(f[5].toInt(), almox) << c.nome;
        EXPECT_DOUBLE_EQ(f[6].toDouble(), endereco) << c.nome;
        EXPECT_EQ(f.mid(7, 3).join(QLatin1Char('/')), QStringLiteral("PRD/PED/%1").arg(numeroLote)) << c.nome;
        EXPECT_DOUBLE_EQ(f[10].toDouble(), 1.0) << c.nome;
        EXPECT_DOUBLE_EQ(f[11].toDouble(), liquido) << c.nome;
        EXPECT_DOUBLE_EQ(f[13].toDouble(), 1.0) << c.nome;
        EXPECT_DOUBLE_EQ(item_(c.item, "QUANTIDADE_PESO").toDouble(), std::round(liquido * 1000) / 1000) << c.nome;
        // the frames behind the weight, tied to the box and its link
        const auto esperado = quadros(c.bruto);
        db::Query q(host::Database1(), QStringLiteral(
            "SELECT q.QUADRO, q.PESO_LIDO, q.ESTAVEL, (q.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE) AS DO_LINK "
            "  FROM KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO q JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
            " WHERE le.NUMERO_CAIXA = :CAIXA ORDER BY q.ORDEM"));
        q.bind(QStringLiteral("CAIXA"), f[0]).open();
        ASSERT_EQ(q.rowCount(), int(esperado.size())) << c.nome;
        for (size_t i = 0; i < esperado.size(); q.next(), ++i) {
            EXPECT_EQ(q.value(QStringLiteral("QUADRO")).toByteArray(), esperado[i].bytes) << c.nome << i;
            EXPECT_DOUBLE_EQ(q.number(QStringLiteral("PESO_LIDO")), c.bruto) << c.nome << i;
            EXPECT_EQ(q.number(QStringLiteral("ESTAVEL")), i > 0 ? 1 : 0) << c.nome << i;
            EXPECT_TRUE(q.value(QStringLiteral("DO_LINK")).toBool()) << c.nome << i;
        }
        // the weight was taken: the screen waits for the next one
        EXPECT_FALSE(tela->B_Confirma->isEnabled()) << c.nome;
        EXPECT_TRUE(tela->state().pesagemAtiva) << c.nome;
        EXPECT_FALSE(host::Database1().inTransaction()) << c.nome;
    }
}

// Each refusal of a confirmation, in the order the confirmation checks them, with its text and
// size: no box, no link, no frame, no transaction left open.
TEST_F(PesagemTest, RefusalsComeInOrderAndWriteNothing)
{
    using Tela = loadout::TF_ExpedicaoNovoDetalhe;
    struct Caso {
        const char *nome;
        std::function<void(Tela &)> prepara;
        QString texto;
        int tamanho;
        double bruto = 21;
        bool atual = true;
    };
    const auto sqlPedido = [this](const char *coluna, const char *valor) {
        return [=, this](Tela &tela) {
            this->planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET %1 = %2 WHERE SEQUENCIAL_PEDIDO = $1")
                             .arg(QString::fromLatin1(coluna), QString::fromLatin1(valor)), {this->pedido});
            tela.state().AbrePedidos();
        };
    };
    const std::vector<Caso> casos = {
        {"codigo sem caixa", [](Tela &tela) { tela.state().CodBarra = QStringLiteral("99999999"); },
         QStringLiteral("Código de Barras inválido!"), 28},
        {"sem tipo de producao",
         [this](Tela &tela) {
             this->planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET PRODUCAO = NULL WHERE CODIGO_EMPRESA = $1"), {this->empresa});
             tela.state().AbreParametros();
         },
         QStringLiteral("Informe o Tipo de Movimento de Produção no Cadastro de Parâmetros de Produção!! !"), 12},
        {"sefaz", sqlPedido("SITUACAO_SEFAZ_EXPEDICAO", "'B'"),
         QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!"), 14},
        {"sefaz remessa", sqlPedido("SITUACAO_SEFAZ_REMESSA", "'B'"),
         QStringLiteral("Cliente da Nota de Remessa com Restrição na Sefaz! Não é possível expedir este pedido!"), 12},
        {"pedido aberto", sqlPedido("FECHADO", "0"),
         QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!"), 14},
        {"tara zero", [](Tela &tela) { tela.NumEdit2->setText(QStringLiteral("0")); },
         QStringLiteral("Informe a Tara !"), 28},
        {"tara negativa", [](Tela &tela) { tela.NumEdit2->setText(QStringLiteral("-1,5")); },
         QStringLiteral("Valor Tara (-1,50) não pode ser menor que zero!"), 18},
        {"fator negativo", [](Tela &tela) { tela.nedtFatorPesagem->setText(QStringLiteral("-2")); },
         QStringLiteral("Valor Tara (-2,00) não pode ser menor que zero!"), 18},
        {"sem lote", [](Tela &tela) { tela.NumEdit1->setText(QStringLiteral("0")); },
         QStringLiteral("Informe o Lote !"), 28},
        {"sem produto", [](Tela &tela) { tela.NumEdit3->setText(QStringLiteral("0")); },
         QStringLiteral("Informe o produto !"), 28},
        {"sem pecas", [](Tela &tela) { tela.NumEdit4->setText(QStringLiteral("0")); },
         QStringLiteral("Informe a quantidade !"), 28},
        {"sem peso", [](Tela &) {}, QStringLiteral("Informe o Peso da Balança !"), 26, 0},
        {"peso vencido", [](Tela &) {}, QStringLiteral("Informe o Peso da Balança !"), 26, 21, false},
        {"linha sem endereco",
         [this](Tela &) {
             this->planta.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET ID_ENDERECO_ALMOXARIFADO = NULL "
                                         "WHERE ID_LINHA_PRODUCAO = $1"), {this->linha});
         },
         QStringLiteral("É necessário informar o Endereço do Almoxarifado na Linha de Produção!!"), 12},
        {"sem estorno de entrada",
         [this](Tela &tela) {
             this->planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET ESTORNO_ENTRADA = NULL WHERE CODIGO_EMPRESA = $1"),
                          {this->empresa});
             tela.state().AbreParametros();
         },
         QStringLiteral("Informe o Tipo de Movimento de Estorno de Entrada no Cadastro de Parâmetros de Produção!!"), 12},
        {"layout de quarteio inativo",
         [this](Tela &tela) {
             this->planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES (990001, "
                                             "'Quarteio', 0) ON CONFLICT DO NOTHING"));
             this->planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET LAYOUT_QUARTEIO = 990001 WHERE CODIGO_EMPRESA = $1"),
                              {this->empresa});
             tela.state().AbreParametros();
         },
         QStringLiteral("Layout (990001) parametrizado nos Parâmetros de Produção, encontrasse \"Inativo\", alterar o Layout no "
                        "cadastro de Parâmetros de Produção!"),
         10},
        {"tara diferente do produto", [](Tela &tela) { tela.NumEdit2->setText(QStringLiteral("1,5")); },
         QStringLiteral("Atenção! A Tara informada para o Produto esta incorreta! A Tara correta é: 1"), 18},
    };
    for (const Caso &c : casos) {
        ScriptedOperator op;
        auto tela = abreBalanca();
        c.prepara(*tela);
        EXPECT_FALSE(confirma(*tela, c.bruto, c.atual)) << c.nome;
        const auto m = mensagens(op);
        ASSERT_FALSE(m.empty()) << c.nome;
        EXPECT_EQ(m.back().text, c.texto) << c.nome;
        EXPECT_EQ(m.back().size, c.tamanho) << c.nome;
        nadaGravado(c.nome);
        EXPECT_TRUE(tela->state().CodBarra.isEmpty()) << c.nome;
        EXPECT_TRUE(tela->state().pesagemAtiva) << c.nome;
        // back to how it was, for the next case
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET PRODUCAO = 'PRD', ESTORNO_ENTRADA = 'EEN', LAYOUT_QUARTEIO = NULL "
                                  "WHERE CODIGO_EMPRESA = $1"), {empresa});
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET ID_ENDERECO_ALMOXARIFADO = $1 WHERE ID_LINHA_PRODUCAO = $2"),
                   {endereco, linha});
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET SITUACAO_SEFAZ_EXPEDICAO = NULL, SITUACAO_SEFAZ_REMESSA = NULL, "
                                  "FECHADO = 1 WHERE SEQUENCIAL_PEDIDO = $1"), {pedido});
    }
}

// Stock-control version 2 takes no weighing of a labelled product without its code; the code is
// asked for before anything else.
TEST_F(PesagemTest, VersionTwoAsksForTheCodeFirst)
{
    ScriptedOperator op;
    loads::ContextoExpedicao ctx = contexto();
    ctx.versaoControleEstoque = 2;
    auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(ctx);
    tela->FormShow();
    tela->state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
    tela->rbEmbarqueBalanca->setChecked(true);
    tela->rbEmbarqueBalancaClick();
    tela->NumEdit1->setText(QStringLiteral("0"));   // a later refusal that must not come first
    EXPECT_FALSE(confirma(*tela, 21));
    ASSERT_FALSE(mensagens(op).empty());
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Informe o Código de Barras!"));
    EXPECT_EQ(mensagens(op).back().size, 28);
    nadaGravado("versao 2");
}

// With traceability labels the weighing needs the carcass label; a label that names no weighed
// carcass is refused by the carcass read, and nothing is written.
TEST_F(PesagemTest, TraceabilityWeighingNeedsTheCarcassLabel)
{
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    ScriptedOperator op;
    auto tela = abreBalanca();
    ASSERT_FALSE(tela->panel_rastreabilidade->isHidden());
    EXPECT_FALSE(confirma(*tela, 21));
    ASSERT_FALSE(mensagens(op).empty());
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Informe o Código de Barras!"));
    EXPECT_EQ(mensagens(op).back().size, 28);
    // the refusal left "Manual <F10>" checked: the short code is padded to 16 characters
    ASSERT_TRUE(tela->cbManual->isChecked());
    tela->Edit_Carcaca->setText(QStringLiteral("R0000123"));
    EXPECT_FALSE(confirma(*tela, 21));
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Não foi encontrada a pesagem da carcaça para essa etiqueta lida !"));
    EXPECT_EQ(mensagens(op).back().size, 18);
    nadaGravado("rastreabilidade");
}

// The weighings this version does not make (composition products, the animal's traceability
// labels, hook racks and multiple labels) each say so when
// reached, and leave nothing written and no transaction open.
TEST_F(PesagemTest, WeighingsNotInThisVersionWriteNothing)
{
    int codigoComponentes = 0;
    const double comComponentes = produtoSemEtiqueta(100, &codigoComponentes);
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.COMPOSICAO (SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_FILHO, PERCENTUAL_PESO, "
                              "CODIGO_ALMOXARIFADO) VALUES ($1, $2, 100, $3)"), {comComponentes, produto, almox});
    struct Caso {
        const char *funcao;
        bool rastreio;           // the company weighs with traceability labels
        std::function<void(int)> ajuste;   // a setting: 1 before the screen opens, 0 after
        std::function<void(loadout::TF_ExpedicaoNovoDetalhe &)> antes;
        int codigo = 0;
    };
    const auto nada = [](loadout::TF_ExpedicaoNovoDetalhe &) {};
    const auto nenhum = [](int) {};
    const auto pecas = [](loadout::TF_ExpedicaoNovoDetalhe &t) { t.NumEdit4->setText(QStringLiteral("2")); };
    const Caso casos[] = {
        {"pesagem de produtos de composição", true, nenhum,
         [pecas](loadout::TF_ExpedicaoNovoDetalhe &t) {
             pecas(t);
             t.state().LeuProdutoCompostoBalanca = true;
         }},
        {"leitura das etiquetas de rastreabilidade do animal", true,
         [this](int v) {
             planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EXIGE_EXPEDIR_TODAS_ETIQUETAS = $1 WHERE SEQUENCIAL_PRODUTO = $2"),
                        {v, produto});
         },
         pecas},
        // (a tendal pallet whose product takes several labels a weighing)
        {"pesagem de gancheiras, pallets e múltiplas etiquetas", true, nenhum,
         [pecas](loadout::TF_ExpedicaoNovoDetalhe &t) {
             pecas(t);
             t.state().vLendoPalletTendal = true;
             t.state().multiplas_etiquetas = true;
         }},
        // a label-less product made of components is weighed as a composition
        {"pesagem de produtos de composição", false, nenhum, nada, codigoComponentes},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.funcao);
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = $2 WHERE CODIGO_EMPRESA = $1"),
                   {empresa, c.rastreio ? 1 : 0});
        c.ajuste(1);
        {
            ScriptedOperator op;
            auto tela = abreBalanca(c.codigo);
            c.antes(*tela);
            EXPECT_FALSE(confirma(*tela, 21));
            ASSERT_FALSE(mensagens(op).empty());
            EXPECT_EQ(mensagens(op).back().text,
                      QStringLiteral("Função ainda não disponível nesta versão da expedição: %1. Nada foi gravado.")
                          .arg(QString::fromUtf8(c.funcao)));
            nadaGravado(c.funcao);
            EXPECT_TRUE(tela->state().pesagemAtiva);
        }
        c.ajuste(0);
    }
}

// The tare of the panel: pieces count whole, the product's tare is checked to the cent, a factor
// of 0 is 1, a fixed tare stays, and a change of pieces after a product choice recomputes it.
TEST_F(PesagemTest, TareFollowsProductPiecesAndFactor)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    loadout::pesagem::RotinaPainelPesagem &r = *tela->rotinaPesagem;
    // 2.9 pieces are 2: 0.200 × 2 + 0.800
    tela->NumEdit4->setText(QStringLiteral("2,9"));
    tela->NumEdit4Exit();
    EXPECT_EQ(tela->NumEdit2->text(), QStringLiteral("1,200"));
    EXPECT_DOUBLE_EQ(tela->state().valorTara, 1.2);
    // a factor of 0 becomes 1 before multiplying; 3 triples
    tela->nedtFatorPesagem->setText(QStringLiteral("0"));
    tela->nedtFatorPesagemExit();
    EXPECT_EQ(tela->nedtFatorPesagem->text(), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(tela->state().valorTara, 1.2);
    tela->nedtFatorPesagem->setText(QStringLiteral("3"));
    tela->nedtFatorPesagemExit();
    EXPECT_NEAR(tela->state().valorTara, 3.6, 1e-9);
    EXPECT_EQ(tela->Label23->text(), QStringLiteral("003,6"));
    // checked to two decimals: 1.2349 is the product's 1.234 (one piece); 1.236 is not
    tela->NumEdit4->setText(QStringLiteral("1"));
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EMBALAGEM_INDIVIDUAL = 0.434 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    EXPECT_TRUE(r.validaTaraProduto(1.2349));
    EXPECT_TRUE(op.calls.empty());
    EXPECT_FALSE(r.validaTaraProduto(1.236));
    ASSERT_EQ(mensagens(op).size(), 1u);
    EXPECT_EQ(mensagens(op).back().text,
              QStringLiteral("Atenção! A Tara informada para o Produto esta incorreta! A Tara correta é: 1,234"));
    // a fixed tare: kept through a change of pieces, and any tare is right
    tela->chktarafixa->setChecked(true);
    tela->NumEdit2->setText(QStringLiteral("5"));
    tela->NumEdit4->setText(QStringLiteral("4"));
    tela->NumEdit4Exit();
    EXPECT_EQ(tela->NumEdit2->text(), QStringLiteral("5"));
    EXPECT_TRUE(r.validaTaraProduto(5));
    // unfixed: the product chosen again, then other pieces: the tare follows the pieces
    tela->chktarafixa->setChecked(false);
    tela->NumEdit3Exit();
    tela->NumEdit4->setText(QStringLiteral("2"));
    tela->NumEdit4Exit();
    EXPECT_EQ(tela->NumEdit2->text(), QStringLiteral("1,668"));
}

// F6 turning weighing back on with no product typed takes the tare and factor as typed (the
// tare field's exit), though neither field was left.
TEST_F(PesagemTest, F6OnTakesTheTypedTare)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    ASSERT_DOUBLE_EQ(tela->state().valorTara, 1.0);
    tela->B_DesativaClick();
    ASSERT_FALSE(tela->state().pesagemAtiva);
    tela->NumEdit3->clear();
    tela->NumEdit2->setText(QStringLiteral("2,5"));
    tela->nedtFatorPesagem->setText(QStringLiteral("2"));
    tela->B_DesativaClick();
    ASSERT_TRUE(tela->state().pesagemAtiva);
    EXPECT_DOUBLE_EQ(tela->state().valorTara, 5.0);
    EXPECT_EQ(tela->Label23->text(), QStringLiteral("005,0"));
    EXPECT_TRUE(op.calls.empty());
}

// A scale fed by a file: its switch is usable only with a lot to weigh into; switched on, a load
// already on the scale is not taken, and once the scale was empty three equal readings of a load
// are weighed automatically into one committed box; the same load is not weighed again.
TEST_F(PesagemTest, ScaleFileWeighsOnceTheScaleWasEmpty)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("peso.txt"));
    const auto abre = [&] {
        loads::ContextoExpedicao ctx = contexto();
        ctx.arquivoBalanca = arquivo;
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(ctx);
        tela->FormShow();
        tela->state().parametroPeriferico.TipoLeitor = QStringLiteral("L");
        tela->rbEmbarqueBalanca->setChecked(true);
        tela->rbEmbarqueBalancaClick();
        return tela;
    };
    // the scale file's line: gross weight in tenths of a kilogram in characters 4 to 9
    const auto pesa = [&](loadout::TF_ExpedicaoNovoDetalhe &tela, int decimos) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("PB %1 kg\n").arg(decimos, 6, 10, QLatin1Char('0')).toLatin1());
        f.close();
        tela.ComPortTavrinTimer();
        EXPECT_FALSE(QFile::exists(arquivo));
    };
    {
        ScriptedOperator op;
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_LOTE SET ORIGEM = 'X' WHERE CODIGO_EMPRESA = $1"), {empresa});
        auto tela = abre();
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_LOTE SET ORIGEM = 'T' WHERE CODIGO_EMPRESA = $1"), {empresa});
        EXPECT_FALSE(tela->b_Liga->isHidden());
        EXPECT_FALSE(tela->b_Liga->isEnabled());
        EXPECT_FALSE(tela->b_Liga->isChecked());
    }
    ScriptedOperator op;
    auto tela = abre();
    ASSERT_TRUE(tela->b_Liga->isEnabled());
    tela->cbPesaAutomatico->setChecked(true);
    tela->b_Liga->setChecked(true);
    for (int i = 0; i < 4; ++i)
        pesa(*tela, 210);   // on the scale before the switch: never taken
    EXPECT_EQ(caixasProduzidas(), 0);
    pesa(*tela, 0);
    for (int i = 0; i < 3; ++i)
        pesa(*tela, 210);
    EXPECT_EQ(caixasProduzidas(), 1) << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
    EXPECT_EQ(linksDoPedido(), 1);
    for (int i = 0; i < 4; ++i)
        pesa(*tela, 210);
    EXPECT_EQ(caixasProduzidas(), 1);
    EXPECT_TRUE(tela->b_Liga->isChecked());
}

// The confirm button takes no focus: a code typed into the code field and not yet left is read
// first, as leaving the field would have read it.
TEST_F(PesagemTest, PendingCodeIsReadBeforeTheConfirmation)
{
    // a dock user who may type codes
    planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODBAR_MANUAL_EXPEDICAO) "
                              "VALUES ($1, 'Doca', $2, 1)"), {planta.proximo(), usuario});
    ScriptedOperator op;
    auto tela = abreTela();
    tela->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
    const QString numero = caixa();
    tela->EditCodBarra->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), tela->EditCodBarra);
    QTest::keyClicks(tela->EditCodBarra, numero);
    ASSERT_EQ(links(numero), 0);
    ASSERT_TRUE(tela->B_Confirma->isEnabled());
    QTest::mouseClick(tela->B_Confirma, Qt::LeftButton);
    EXPECT_EQ(links(numero), 1);
    tela->hide();
}

TEST_F(PesagemTest, ProductionDateFollowsThePlantsDay)
{
    const QDate hoje(2026, 3, 10);
    struct Caso { const char *hora; QString inicio; QDate esperada; };
    const Caso casos[] = {{"23:30", QStringLiteral("06:00"), hoje},
                          {"05:59", QStringLiteral("06:00"), hoje.addDays(-1)},
                          {"06:00", QStringLiteral("06:00"), hoje},
                          {"05:59", QString(), hoje}};
    for (const Caso &c : casos)
        EXPECT_EQ(RotinaPainelPesagem::DataProducao(QDateTime(hoje, QTime::fromString(QString::fromLatin1(c.hora), QStringLiteral("HH:mm"))),
                                                    c.inicio),
                  c.esperada)
            << c.hora;
}

// Scale mode takes the company's first tendal lot; a lot typed must exist; without lots the
// weighing cannot start.
TEST_F(PesagemTest, LotComesFromTheCompanysTendalLots)
{
    {
        ScriptedOperator op;
        auto tela = abreBalanca();
        EXPECT_EQ(tela->NumEdit1->text(), QString::number(numeroLote));
        EXPECT_EQ(tela->AdrockDateTimeEdit1->date(), host::DataHoraServidor().date());
        tela->NumEdit1->setText(QString::number(numeroLote + 1));
        tela->NumEdit1Exit();
        ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
        EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).back().text, QStringLiteral("Lote Inválido!"));
    }
    planta.sql(QStringLiteral("DELETE FROM KORVA_PCP.PARAMETRO_LOTE WHERE CODIGO_EMPRESA = $1"), {empresa});
    ScriptedOperator op;
    auto tela = abreBalanca();
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::Message).back().text,
              QStringLiteral("É necessário cadastrar os lotes antes de dar início à Pesagem! "));
}

// "Imprimir Etiqueta" by mode, product and the company's rule.
TEST_F(PesagemTest, AutomaticLabelBoxBySettings)
{
    int semEtiqueta = 0;
    produtoSemEtiqueta(10, &semEtiqueta);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EMITIR_ETIQUETA = 1 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    struct Caso { const char *nome; bool balanca; QString regra; int codigo; bool habilitado, marcado, visivel; };
    const Caso casos[] = {
        {"leitor", false, QStringLiteral("U"), codigoProduto, false, false, false},
        {"sem etiqueta", true, QStringLiteral("N"), semEtiqueta, true, false, true},
        {"N", true, QStringLiteral("N"), codigoProduto, false, false, true},
        {"U", true, QStringLiteral("U"), codigoProduto, true, true, true},
        {"P emite", true, QStringLiteral("P"), codigoProduto, false, true, true},
    };
    for (const Caso &c : casos) {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET IMPRIME_ETQ_CLIENTE_EXPEDICAO = $1 WHERE CODIGO_EMPRESA = $2"),
                   {c.regra, empresa});
        ScriptedOperator op;
        auto tela = c.balanca ? abreBalanca() : abreTela();
        tela->state().AbreParametros();
        tela->cbImprimeEtqAut->setChecked(false);
        tela->rotinaPesagem->ConfigurarImpressaoAutomatica(c.codigo);
        EXPECT_EQ(tela->cbImprimeEtqAut->isEnabled(), c.habilitado) << c.nome;
        EXPECT_EQ(tela->cbImprimeEtqAut->isChecked(), c.marcado) << c.nome;
        EXPECT_EQ(!tela->cbImprimeEtqAut->isHidden(), c.visivel) << c.nome;
    }
    // 'P' follows the product's own setting
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET EMITIR_ETIQUETA = 0 WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    ScriptedOperator op;
    auto tela = abreBalanca();
    tela->rotinaPesagem->ConfigurarImpressaoAutomatica(codigoProduto);
    EXPECT_FALSE(tela->cbImprimeEtqAut->isChecked());
}

TEST_F(PesagemTest, NewBoxNumberCarriesTheLinesPlantCode)
{
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA, FORMATO_NUMERO_CAIXA) "
                              "VALUES ($1, 1, NULL)"), {empresa});
    ScriptedOperator op;
    auto tela = abreBalanca();
    planta.sql(QStringLiteral("SELECT setval('KORVA_PCP.SQ_NUMERO_CAIXA', 1233)"));
    EXPECT_EQ(tela->confirmacao->NumeroCaixaNovo(), QStringLiteral("00001234007"));
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA SET IMPRIME_EMPRESA = 0, FORMATO_NUMERO_CAIXA = '000000' "
                              "WHERE CODIGO_EMPRESA = $1"), {empresa});
    EXPECT_EQ(tela->confirmacao->NumeroCaixaNovo(), QStringLiteral("001235"));
}

TEST(RepartePesoTest, SharesAreTruncatedToGramsAndTheFirstTakesTheRest)
{
    using loadout::pesagem::RepartePeso;
    struct Caso { QString liquido; std::vector<double> percentuais; std::vector<QString> pesos; };
    const Caso casos[] = {
        {QStringLiteral("10.0005"), {30, 30, 40}, {QStringLiteral("3.0005"), QStringLiteral("3.000"), QStringLiteral("4.000")}},
        {QStringLiteral("5.01"), {90, 10}, {QStringLiteral("4.509"), QStringLiteral("0.501")}},
        {QStringLiteral("1"), {33.33, 33.33, 33.34}, {QStringLiteral("0.334"), QStringLiteral("0.333"), QStringLiteral("0.333")}},
        {QStringLiteral("7.5"), {100}, {QStringLiteral("7.500")}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RepartePeso(c.liquido, c.percentuais), c.pesos) << c.liquido.toStdString();
}

// Closing an item under supervision: an export order's shipped weight must lie within the
// tolerance of its ordered weight; an order without a container closes whatever it weighs.
TEST_F(PesagemTest, ClosingAnItemKeepsTheExportTolerance)
{
    auto &tdb = korva::test::TestDatabase::instance();
    const QString senha = tdb.ensureUser(QStringLiteral("pes_t_supervisor"));
    planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ENCERRAR_ITEM_EXPEDICAO) "
                              "VALUES ($1, 'Supervisor', 'pes_t_supervisor', 1) ON CONFLICT DO NOTHING"), {planta.proximo()});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.PARAMETRO_EXPORTACAO (CODIGO_EMPRESA, PERCENT_TOLERANCIA_EXPEDICAO, "
                              "TIPO_TOLERANCIA_EXPEDICAO) VALUES ($1, 1, '%')"), {empresa});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET QUANTIDADE = 100, QUANTIDADE_PESO = 101.2 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
               {item});
    const QVariant container = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CONTAINER (SEQUENCIAL_PEDIDO) VALUES ($1) RETURNING ID_CONTAINER"),
                                          {pedido});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.CONTAINER_PRODUTO (ID_CONTAINER, SEQUENCIAL_ITEM_PEDIDO) VALUES ($1, $2)"),
               {container, item});
    const auto assina = [senha](QWidget *janela) {
        auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
        if (!dlg)
            return 0;
        dlg->Usuario->setText(QStringLiteral("pes_t_supervisor"));
        dlg->Senha->setFocus();
        QTest::keyClicks(dlg->Senha, senha);
        QTest::keyClick(dlg->Senha, Qt::Key_Return);
        return 0;
    };
    {
        ScriptedOperator op;
        op.onModal(assina);
        auto tela = abreTela();
        tela->B_EncerraClick();
        const auto m = op.callsOf(ScriptedOperator::Kind::Message);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].title, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(m[0].text, QStringLiteral("A quantidade Expedida está fora da margem de tolerância aceitável(99,000 a 101,000), "
                                            "por favor verifique!"));
        EXPECT_EQ(item_(item, "EXPEDIDO").toInt(), 0);
    }
    planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.CONTAINER WHERE ID_CONTAINER = $1"), {container});
    ScriptedOperator op;
    op.onModal(assina);
    auto tela = abreTela();
    tela->B_EncerraClick();
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty());
    EXPECT_EQ(item_(item, "EXPEDIDO").toInt(), 1);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT string_agg(USERNAME, ',' ORDER BY ID_ITEM_PEDIDO_LOG) FROM KORVA_VEN.ITEM_PEDIDO_LOG "
                                        "WHERE SEQUENCIAL_ITEM_PEDIDO = $1 AND DESCRICAO LIKE '(ENCERRAMENTO)%'"), {item})
                  .toString()
                  .toLower(),
              QStringLiteral("pes_t_supervisor,%1").arg(usuario.toLower()));
}

TEST_F(PesagemTest, InvoicingReleaseNeedsEveryItemShipped)
{
    const double outro = planta.itemDe(pedido, produto, 10);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {item});
    ScriptedOperator op;
    auto tela = abreTela();
    tela->b_liberar_faturamentoClick();
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}).toInt(), 0);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {outro});
    tela->b_liberar_faturamentoClick();
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = $1"), {pedido}).toInt(), 1);
}

// A label-less box above the window's maximum: the operator's answer decides, and only a box tied
// to the item is committed (closing the item without the box keeps nothing of the weighing).
// A second confirmation asked for during the first one's question does nothing.
TEST_F(PesagemTest, LabelLessBoxFollowsTheOperatorsAnswer)
{
    int codigo = 0;
    produtoSemEtiqueta(100, &codigo);
    struct Caso { int resposta; int caixas; int links; bool gravou; const char *log; };
    const Caso casos[] = {{0, 0, 0, false, nullptr}, {1, 0, 0, false, nullptr}, {3, 1, 1, true, "(PESO FORA DA FAIXA)"}};
    for (const Caso &c : casos) {
        ScriptedOperator op;
        auto tela = abreBalanca(codigo);
        bool segunda = true;
        op.onMensagem([&](const forms::MensagemExpedicao &) {
            segunda = tela->B_ConfirmaClick();   // the automatic weighing during the question
            return c.resposta;
        });
        // 25 kg net: above the maximum of 21 × 110 % = 23.1 kg, within the limit of 27.3 kg
        EXPECT_EQ(confirma(*tela, 26.0), c.gravou) << c.resposta;
        EXPECT_FALSE(segunda) << c.resposta;
        ASSERT_FALSE(mensagens(op).empty()) << c.resposta;
        EXPECT_EQ(mensagens(op).front().title, QStringLiteral("OpcaoPesoForaFaixa")) << c.resposta;
        EXPECT_EQ(caixasProduzidas(), c.caixas) << c.resposta;
        EXPECT_EQ(linksDoPedido(), c.links) << c.resposta;
        EXPECT_EQ(item_(itemSemEtiqueta, "EXPEDIDO").toInt(), 0) << c.resposta;
        const QString log = planta.sql(QStringLiteral("SELECT string_agg(DESCRICAO, '|') FROM KORVA_VEN.ITEM_PEDIDO_LOG "
                                                      "WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {itemSemEtiqueta}).toString();
        if (c.log)
            EXPECT_TRUE(log.startsWith(QString::fromLatin1(c.log))) << c.resposta << log.toStdString();
        else
            EXPECT_TRUE(log.isEmpty()) << c.resposta << log.toStdString();
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {itemSemEtiqueta});
        planta.sql(QStringLiteral("DELETE FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $1"), {itemSemEtiqueta});
        planta.sql(QStringLiteral("DELETE FROM KORVA_PCP.LOTE_ENTRADA WHERE ORIGEM = 'E' AND SEQUENCIAL_PRODUTO = "
                                  "(SELECT SEQUENCIAL_PRODUTO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1)"),
                   {itemSemEtiqueta});
    }
}

// A label-less box is held to the item's minimum weight even when the item has a production
// table (a read checks it only without one).
TEST_F(PesagemTest, LabelLessBoxKeepsTheItemsMinimumWeight)
{
    int codigo = 0;
    produtoSemEtiqueta(100, &codigo);
    const int tabela = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.TABELA_PCP (ID_TABELA_PCP, DESCRICAO) VALUES ($1, 'OP')"), {tabela});
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET PESO_MINIMO_EXPEDICAO = 20.5, ID_TABELA_PCP = $1 "
                              "WHERE SEQUENCIAL_ITEM_PEDIDO = $2"), {tabela, itemSemEtiqueta});
    ScriptedOperator op;
    auto tela = abreBalanca(codigo);
    EXPECT_FALSE(confirma(*tela, 21.0));
    ASSERT_FALSE(mensagens(op).empty());
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Peso(20,000) inferior ao Peso Mínimo(20,500) especificado no Pedido!"));
    EXPECT_EQ(mensagens(op).back().size, 25);
    nadaGravado("peso minimo");
    EXPECT_TRUE(confirma(*tela, 21.5));
    EXPECT_EQ(linksDoPedido(), 1);
}

} // namespace
