// Carcass quarters at the dock through the real detail screen in scale mode: the carcass read of a
// weighing (its refusals with text and size, and the carcass context it leaves), the hindquarter
// and "P.A." exclusion, the product a production table makes of a quarter, and the quartering
// made at shipping (its rows, the label pattern, a second weighing, a refusal after it, a failing
// statement, a product without labels, a service slaughter's warehouse).
#include "PesagemFixture.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "host/DataModule.h"
#include "loadout/CarcacaTela.h"
#include "loadout/carcaca/RotinaCarcaca.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace korva;
using korva::loadout::carcaca::RotinaCarcaca;
using korva::test::ScriptedOperator;

namespace {

// Test fixture for carcass and quarter reads at the dock. It keeps the weighing fixture's setup
// and adds four things: traceability labels switched on, the quartering movement types 'QEN' and
// 'QSA', the fixture product marked as a male hindquarter of piece type 1, and a bovine species
// with a slaughter lot dated yesterday. It also creates yield families for pieces 1 to 3. Only
// piece 1's family holds the product's material, so labels of pieces 2, 3 and 9 are refused on the
// family check.
class CarcacaTest : public korva::test::PesagemFixture {
protected:
    void SetUp() override
    {
        // Runs first, because every statement below uses the company, product, warehouse and line
        // that the weighing fixture provides.
        PesagemFixture::SetUp();
        // With traceability labels on, the read test expects the traceability panel shown and
        // label reading already checked when the screen opens.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
        // These are the codes the carcass routine reports as its entry and exit movement types,
        // and the code a weighed quarter's box carries. Clearing either one makes the carcass read
        // refuse with a message about it.
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET TIPO_MOV_QUARTEIO_ENTRADA = 'QEN', TIPO_MOV_QUARTEIO_SAIDA = 'QSA' "
                                  "WHERE CODIGO_EMPRESA = $1"), {empresa});
        // SEXO 'M' is what the sex check compares against: a female record is refused with a
        // message naming FEMEA against MACHO. QUARTO_TRASEIRO marks the product as a hindquarter.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET SEXO = 'M', QUARTO_TRASEIRO = 1, TIPO_PECA = 1 "
                                  "WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
        // The species points back to the fixture product, and each slaughter record made by
        // registro() is of this species.
        especie = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.ESPECIE (ID_ESPECIE, DESCRICAO, SEQUENCIAL_PRODUTO) VALUES ($1, 'BOVINO', $2)"),
                   {especie, produto});
        // The lot is slaughtered yesterday, which is why an accepted read is expected to give
        // today minus one day as the label's slaughter date.
        loteAbate = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.LOTE_ABATE (CODIGO_EMPRESA, NUMERO_LOTE, DATA_ABATE) "
                                              "VALUES ($1, 'L1', localtimestamp::date - 1) RETURNING ID_LOTE_ABATE"), {empresa}).toDouble();
        // the product is a hindquarter: family of piece 1 through its material
        familia[1] = familiaDe(1);
        // The families for pieces 2 and 3 are left without material. A label of piece 2 or 9 is
        // then refused naming the "PA" family, and one of piece 3 naming the "Dianteiro" family.
        familia[2] = familiaDe(2);
        familia[3] = familiaDe(3);
        // Putting the product's material into piece 1's family is what lets a piece-1 label pass
        // the yield family check.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) "
                                  "SELECT $1, CODIGO_MATERIAL FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $2"),
                   {familia[1], produto});
    }

    // Creates a family tagged with a piece number and returns its new id. For example,
    // familiaDe(2) inserts description "F2" with REFERENCIA_RASTREABILIDADE 2, cast to smallint in
    // the statement.
    int familiaDe(int peca)
    {
        const int f = planta.proximo();
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.FAMILIA (ID_FAMILIA, DESCRICAO, REFERENCIA_RASTREABILIDADE) "
                                  "VALUES ($1, 'F' || $2::text, $2::smallint)"), {f, peca});
        return f;
    }

    // A slaughter record of the lot, weighed as a carcass into the line's warehouse (unless not).
    double registro(const QString &sexo = QStringLiteral("M"), bool pesada = true)
    {
        // Inserts a slaughter record of the fixture lot and species, dated yesterday, with the
        // given sex, and returns its id as a double.
        const double r = planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_LOTE_ABATE, DATA_ABATE, SEXO, ID_ESPECIE) "
                                                   "VALUES ($1, localtimestamp::date - 1, $2, $3) RETURNING ID_REGISTRO_ABATE"),
                                    {loteAbate, sexo, especie}).toDouble();
        // Passing pesada = false leaves the record without a carcass weighing. The read of such a
        // label is refused with "Não foi encontrada a pesagem da carcaça…" and notes "( X )" in
        // the stock history.
        if (pesada) {
            const int cp = planta.proximo();
            planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_REGISTRO_ABATE, "
                                      "CODIGO_ALMOXARIFADO, PESO) VALUES ($1, $2, $3, 250)"), {cp, r, almox});
            // The record is pointed back at its weighing. Tests compare the quartering's
            // ID_CARCACA_PESAGEM with the record's copy, and expect the context's
            // id_carcaca_pesagem to be non-zero after a read.
            planta.sql(QStringLiteral("UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = $1 WHERE ID_REGISTRO_ABATE = $2"), {cp, r});
        }
        return r;
    }
    static QString codigo(double registro, QChar banda, int peca)
    {
        // Builds a 16-character label: 'R', the record id zero-padded to 13 digits, the side
        // character and the piece digit. For example, record 42, side 'A', piece 1 gives
        // "R0000000000042A1" (1 + 13 + 1 + 1 characters). A piece above 9 would make the label
        // longer.
        return QStringLiteral("R%1%2%3").arg(qint64(registro), 13, 10, QLatin1Char('0')).arg(banda).arg(peca);
    }
    // A quartering of that record, side and piece, with a box of its own when `caixa`.
    QString quarteio(double r, int banda, int peca, const QString &origem, bool caixa, double produtoQuarteio = 0)
    {
        // Stays empty without a box, so the caller gets an empty box number back.
        QString numero;
        QVariant idCaixa;
        if (caixa) {
            // `this->` is needed because the bool parameter named caixa hides the fixture's
            // caixa() member. The fixture makes a 20 kg stock box, and its LOTE_ENTRADA id is then
            // looked up by number.
            numero = this->caixa(20);
            idCaixa = planta.sql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero});
        }
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.QUARTEIO (ID_REGISTRO_ABATE, BANDA, TIPO_PECA, ORIGEM, ID_LOTE_ENTRADA, "
                                  "SEQUENCIAL_PRODUTO) VALUES ($1, $2, $3, $4, $5, $6)"),
                   {r, banda, peca, origem, idCaixa, produtoQuarteio != 0 ? produtoQuarteio : produto});
        return numero;
    }

    // Returns a reference to the screen's own carcass routine. Its fields, such as
    // numero_caixa_rastreabilidade and historico_estoque, therefore carry over from one call to
    // the next.
    RotinaCarcaca &rotina(loadout::TF_ExpedicaoNovoDetalhe &tela) { return loadout::RotinaCarcacaDe(tela); }
    // Filters to the shipping messages only. Generic Message calls, such as the database error of
    // a failing statement, are counted separately.
    static std::vector<ScriptedOperator::Call> mensagens(const ScriptedOperator &op)
    {
        return op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    }
    int quarteiosDe(double r)
    {
        // Tests use this count to prove that a refused or repeated weighing wrote no quartering
        // row.
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.QUARTEIO WHERE ID_REGISTRO_ABATE = $1"), {r}).toInt();
    }

    // Quartering at shipping: an active tendal production table on the user's line making the
    // order's product from hindquarters of the species.
    double tabelaQuarteio()
    {
        // Switches on quartering at shipping, which the version-2 read also checks together with
        // v_confirma_peso_expedicao.
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET UTILIZA_QUARTEIO_EXPEDICAO = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
        // the quarter's box is numbered with its label: a layout of 16 characters reads it
        const int layout = planta.proximo();
        // A barcode layout whose key field is 16 characters long, the length of a label made by
        // codigo().
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE, DESCRICAO) "
                                  "VALUES ($1, 16, 'Quarto')"), {layout});
        // Its single item maps positions 1 to 16 of the read code onto NUMERO_CAIXA, so the
        // quarter's box is numbered with its own label.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS (ID_ITEM_PARAMETRO_CODIGO_BARRAS, "
                                  "ID_PARAMETRO_CODIGO_BARRAS, COLUNA_RELACIONADA, POSICAO, QTD_DIGITOS) "
                                  "VALUES ($1, $2, 'NUMERO_CAIXA', 1, 16)"), {planta.proximo(), layout});
        const double tabela = planta.proximo();
        // The table sits on the fixture's production line with origin 'T'. The "no active order"
        // message later names this line as "%1-Tendal".
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.TABELA_PCP (ID_TABELA_PCP, DESCRICAO, ORIGEM, ID_LINHA_PRODUCAO) "
                                  "VALUES ($1, 'OP tendal', 'T', $2)"), {tabela, linha});
        // A history row with situation 'A' and no end date makes the table active. Setting
        // DATA_FIM later ends it, and the preparation then finds no active production order.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.TABELA_PCP_HISTORICO (ID_TABELA_PCP, SITUACAO) VALUES ($1, 'A')"), {tabela});
        // The table's only item makes the fixture product, which is the product the preparation is
        // expected to find.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) "
                                  "VALUES ($1, $2, $3)"), {planta.proximo(), tabela, produto});
        // The product is enabled for this species only. A record of another species gets the "Não
        // localizado produtos a produzir…" refusal.
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_QUARTEIO_ESPECIE (SEQUENCIAL_PRODUTO, ID_ESPECIE) VALUES ($1, $2)"),
                   {produto, especie});
        // The table id is returned because expected rows and messages contain it.
        return tabela;
    }
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abreQuarteio()
    {
        auto tela = abreBalanca();
        // The scale flag is set and the parameters are read again after tabelaQuarteio's updates.
        // The read test likewise calls AbreParametros after each parameter change before reading.
        tela->state().possuiBalanca = true;
        tela->state().AbreParametros();
        return tela;
    }
    // A weighing of a quarter code as the carcass field hands it over.
    bool pesaQuarto(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &quarto, double bruto = 21)
    {
        // Both the carcass field and the state's CodBarra are set, as in the direct reads of the
        // routine, before the weighing is confirmed.
        tela.Edit_Carcaca->setText(quarto);
        tela.state().CodBarra = quarto;
        // With the default gross of 21, the quartering row and its box are expected to weigh
        // 20.0000. A gross of 601 goes above the test's PESO < 500 check.
        return confirma(tela, bruto);
    }

    // Species id, filled in SetUp.
    int especie = 0;
    double loteAbate = 0;
    // Indexed by piece number 1 to 3; index 0 is never set and stays 0.
    int familia[4] = {};
};

// The carcass read of a weighing, case by case: the code's length and side (a short code typed
// with "Manual <F10>" padded), the deboning entry, a record without its carcass weighing, the
// product's sex, each quartering state, the yield family of each piece, the movement types and
// the line's address. Refused: the message's text and size, false. Accepted: the carcass context.
TEST_F(CarcacaTest, CarcassReadChecksTheLabelInOrder)
{
    // Turns on sex validation so that the female record's label is refused against the product's
    // male sex.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET VALIDAR_SEXO_PRODUTO_EXPEDICAO = 1 WHERE CODIGO_EMPRESA = $1"), {empresa});
    // One read: the label, whether "Manual <F10>" is ticked, and either the expected refusal or
    // the context the read leaves behind.
    struct Caso {
        const char *nome;
        QString codigo;
        bool manual;
        QString texto;   // empty: accepted
        // The size the refusal message is shown with.
        int tamanho = 0;
        // Whether the message uses the long layout.
        bool longo = false;
        // The record, side and piece the accepted read must leave in the state.
        double registro = 0;
        int banda = 0, peca = 0;
        QString caixa;   // the stock box the weighing ships
    };
    // curto is read through an unpadded code. semPesagem has no carcass weighing, so its read
    // stops at the weighing check.
    const double livre = registro(), curto = registro(), desossa = registro(), semPesagem = registro(QStringLiteral("M"), false);
    const double femea = registro(QStringLiteral("F")), quarteada = registro(), expedida = registro(), estoque = registro(),
                 devolvida = registro(), pa = registro();
    // A deboning entry on side 2, piece 1. The "desossa" case reads side '2' and is refused with
    // the long "Entrada da Desossa" message.
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_REGISTRO_ABATE, BANDA, TIPO_PECA) "
                              "VALUES ($1, $2, 2, 1)"), {planta.proximo(), desossa});
    // Origin 'Q' stands for a quartering weighing. This row is on side 1, and reading it with 'A'
    // or with '1' gives the same refusal, so both characters name side 1.
    quarteio(quarteada, 1, 1, QStringLiteral("Q"), false);
    // Origin 'E', read with side '1', is refused as already shipped.
    quarteio(expedida, 1, 1, QStringLiteral("E"), false);
    // A quartering with its own stock box on side 2. Reading it with 'B' is accepted and ships
    // that box, so 'B' names side 2.
    const QString caixaEstoque = quarteio(estoque, 2, 1, QStringLiteral("A"), true);
    // A box numbered with the label itself and tied to a return item. Its read is accepted, and
    // the box it ships is that label.
    const QString codigoDevolvido = codigo(devolvida, u'1', 1);
    planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (NUMERO_CAIXA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, DATA_PRODUCAO, "
                              "PESO, ID_ITEM_LOTE_DEVOLUCAO) VALUES ($1, $2, $3, localtimestamp, 100, 1)"),
               {codigoDevolvido, produto, almox});
    const QString invalido = QStringLiteral("Código de barra inválido !");
    const QString jaQuarteada = QStringLiteral("Esta Carcaça já foi entrada pela Pesagem do Quarteio!!");
    // The order matters only for the trace. In the "manual curto" case, "R<id>B1" has no zero
    // padding; it is accepted only with manual ticked and is padded in the field to 16 characters.
    // The 17-character code and side 'C' are refused even though they are well formed in other
    // respects.
    const std::vector<Caso> casos = {
        {"livre", codigo(livre, u'A', 1), false, {}, 0, false, livre, 1, 1},
        {"manual curto", QStringLiteral("R%1B1").arg(qint64(curto)), true, {}, 0, false, curto, 2, 1},
        {"curto sem manual", QStringLiteral("R%1B1").arg(qint64(curto)), false, invalido, 28},
        {"17 caracteres", codigo(livre, u'A', 1) + QStringLiteral("1"), true, invalido, 28},
        {"lado C", codigo(livre, u'C', 1), false, invalido, 28},
        {"desossa", codigo(desossa, u'2', 1), false,
         QStringLiteral("Etiqueta inválida !!!\r") + codigo(desossa, u'2', 1) + QStringLiteral("\rEla já foi lida na \"Entrada da Desossa\""),
         25, true},
        {"sem pesagem da carcaça", codigo(semPesagem, u'A', 1), false,
         QStringLiteral("Não foi encontrada a pesagem da carcaça para essa etiqueta lida !"), 18},
        {"sexo", codigo(femea, u'A', 1), false,
         QStringLiteral("Operação não permitida!  Esta etiqueta de rastreabilidade esta com o sexo: FEMEA\r não confere com o "
                        "sexo informado no cadastro do produto : MACHO"),
         18, true},
        {"quarteada", codigo(quarteada, u'A', 1), false, jaQuarteada, 20},
        {"quarteada, lado escrito 1", codigo(quarteada, u'1', 1), false, jaQuarteada, 20},
        {"expedida", codigo(expedida, u'1', 1), false, QStringLiteral("Esta Carcaça já foi expedida!!"), 28},
        {"quarto em estoque", codigo(estoque, u'B', 1), false, {}, 0, false, estoque, 2, 1, caixaEstoque},
        {"caixa devolvida", codigoDevolvido, false, {}, 0, false, devolvida, 1, 1, codigoDevolvido},
        {"família do PA", codigo(pa, u'A', 2), false,
         QStringLiteral("Produto não pertence a família do PA!. Verifique no Parâmetros de Rendimento!!"), 12},
        {"peça 9 é PA", codigo(pa, u'A', 9), false,
         QStringLiteral("Produto não pertence a família do PA!. Verifique no Parâmetros de Rendimento!!"), 12},
        {"família do Dianteiro", codigo(pa, u'A', 3), false,
         QStringLiteral("Produto não pertence a família do Dianteiro!. Verifique no Parâmetros de Rendimento!!"), 12},
    };
    ScriptedOperator op;
    auto tela = abreBalanca();
    // These hold because SetUp switched traceability labels on.
    ASSERT_FALSE(tela->panel_rastreabilidade->isHidden());
    ASSERT_TRUE(tela->cbLeituraEtiqueta->isChecked());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The count before each case lets every refusal be checked as exactly one new message, and
        // every acceptance as none.
        const size_t antes = mensagens(op).size();
        tela->cbManual->setChecked(c.manual);
        tela->Edit_Carcaca->setText(c.codigo);
        tela->state().CodBarra = c.codigo;
        RotinaCarcaca &r = rotina(*tela);
        // Cleared because the routine keeps it between reads. Otherwise a box left by the "quarto
        // em estoque" case would still be there for a later case that expects an empty box.
        r.numero_caixa_rastreabilidade.clear();
        const bool aceita = r.LeituraCarcaca();
        EXPECT_EQ(aceita, c.texto.isEmpty());
        // Accepted: the whole carcass context is checked, including the movement types, the line's
        // warehouse and address, and yesterday's slaughter date.
        if (c.texto.isEmpty()) {
            EXPECT_EQ(mensagens(op).size(), antes);
            EXPECT_EQ(tela->state().id_registro_abate, c.registro);
            EXPECT_EQ(tela->state().banda, c.banda);
            EXPECT_EQ(tela->state().tipo_peca, c.peca);
            EXPECT_NE(tela->state().id_carcaca_pesagem, 0);
            EXPECT_EQ(r.numero_caixa_rastreabilidade, c.caixa);
            EXPECT_EQ(r.tipo_movimento_entrada, QStringLiteral("QEN"));
            EXPECT_EQ(r.tipo_movimento_saida, QStringLiteral("QSA"));
            EXPECT_EQ(tela->state().codigo_almox, almox);
            EXPECT_EQ(tela->state().id_endereco_almox, endereco);
            EXPECT_EQ(r.v_dataAbateEtiqueta, QDate::currentDate().addDays(-1));
            if (c.manual)
                EXPECT_EQ(tela->Edit_Carcaca->text().size(), 16);
        } else {
            // Refused: exactly one shipping message, with its text, size and layout.
            ASSERT_EQ(mensagens(op).size(), antes + 1);
            EXPECT_EQ(mensagens(op).back().text, c.texto);
            EXPECT_EQ(mensagens(op).back().size, c.tamanho);
            EXPECT_EQ(mensagens(op).back().longLayout, c.longo);
        }
    }
    // the missing weighing is noted in the stock history
    tela->Edit_Carcaca->setText(codigo(semPesagem, u'A', 1));
    tela->state().CodBarra = codigo(semPesagem, u'A', 1);
    EXPECT_FALSE(rotina(*tela).LeituraCarcaca());
    EXPECT_EQ(rotina(*tela).historico_estoque, QStringLiteral("( X )"));
    // the movement types and the line's address, in that order
    struct Falta { const char *sql; QString texto; int tamanho; const char *volta; };
    const Falta faltas[] = {
        {"UPDATE KORVA_PCP.PARAMETROS SET TIPO_MOV_QUARTEIO_ENTRADA = NULL WHERE CODIGO_EMPRESA = $1",
         QStringLiteral("Informe o Tipo de Movimento de Entrada do Quarteio no Cadastro de Parâmetros de Produção!! !"), 12,
         "UPDATE KORVA_PCP.PARAMETROS SET TIPO_MOV_QUARTEIO_ENTRADA = 'QEN' WHERE CODIGO_EMPRESA = $1"},
        {"UPDATE KORVA_PCP.PARAMETROS SET TIPO_MOV_QUARTEIO_SAIDA = NULL WHERE CODIGO_EMPRESA = $1",
         QStringLiteral("Informe o Tipo de Movimento de Saída do Quarteio no Cadastro de Parâmetros de Produção!!"), 12,
         "UPDATE KORVA_PCP.PARAMETROS SET TIPO_MOV_QUARTEIO_SAIDA = 'QSA' WHERE CODIGO_EMPRESA = $1"},
        {"UPDATE KORVA_PCP.LINHA_PRODUCAO SET ID_ENDERECO_ALMOXARIFADO = NULL WHERE CODIGO_EMPRESA = $1",
         QStringLiteral("É necessário informar o Endereço do Almoxarifado na Linha de Produção!!"), 12, nullptr},
    };
    for (const Falta &f : faltas) {
        SCOPED_TRACE(f.sql);
        // Each update is followed by a fresh AbreParametros, which is how the screen sees the
        // change.
        planta.sql(QString::fromLatin1(f.sql), {empresa});
        tela->state().AbreParametros();
        tela->Edit_Carcaca->setText(codigo(livre, u'A', 1));
        tela->state().CodBarra = codigo(livre, u'A', 1);
        EXPECT_FALSE(rotina(*tela).LeituraCarcaca());
        EXPECT_EQ(mensagens(op).back().text, f.texto);
        EXPECT_EQ(mensagens(op).back().size, f.tamanho);
        // On these refusals the read code is also dropped from the state.
        EXPECT_TRUE(tela->state().CodBarra.isEmpty());
        if (f.volta)
            planta.sql(QString::fromLatin1(f.volta), {empresa});
    }
    // No read, accepted or refused, may leave the database inside a transaction.
    EXPECT_FALSE(host::Database1().inTransaction());
}

// A quarter weighed with its label: the box produced carries the carcass (record, side, piece,
// carcass weighing) and the quartering entry's movement type; a quarter already in stock is
// shipped as that box, its shipped weight written only with its link; a refused label writes nothing.
TEST_F(CarcacaTest, WeighingShipsTheQuarterOfTheLabel)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    const double livre = registro();
    // Only the field is set here; the weighing made by confirma takes the code from it.
    tela->Edit_Carcaca->setText(codigo(livre, u'A', 1));
    // On failure, the last shipping message is printed so the refusal can be seen.
    ASSERT_TRUE(confirma(*tela, 21)) << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
    // Joins the quartering row with its box into one string, so that one comparison covers origin,
    // side, piece, carcass link, movement, shipped flag and weight.
    const QString q = planta.sql(QStringLiteral(
        "SELECT q.ORIGEM || '|' || q.BANDA || '|' || q.TIPO_PECA || '|' || (q.ID_CARCACA_PESAGEM IS NOT NULL) || '|' || "
        "       le.TIPO_MOVIMENTO || '|' || le.EXPEDIDO || '|' || le.PESO "
        "  FROM KORVA_PCP.QUARTEIO q JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
        " WHERE q.ID_REGISTRO_ABATE = $1"), {livre}).toString();
    // That is: origin E, side 1, piece 1, a carcass weighing present, movement QEN, shipped 1, and
    // 20 kg from the gross of 21.
    EXPECT_EQ(q, QStringLiteral("E|1|1|true|QEN|1|20.0000"));
    // a quarter whose box is stock: no new box, that box linked with the weighing
    const double estoque = registro();
    const QString caixaEstoque = quarteio(estoque, 2, 1, QStringLiteral("A"), true);
    // A quarter already in stock must not produce a new box. Counting before and after shows this.
    const int produzidas = caixasProduzidas();
    tela->Edit_Carcaca->setText(codigo(estoque, u'B', 1));
    ASSERT_TRUE(confirma(*tela, 20.5)) << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
    EXPECT_EQ(caixasProduzidas(), produzidas);
    EXPECT_EQ(links(caixaEstoque), 1);
    // Still the one quartering row made by the helper; shipping it adds none.
    EXPECT_EQ(quarteiosDe(estoque), 1);
    // a refused label: nothing, not even the stock box's shipped weight
    const double outro = registro();
    // Piece 2 is chosen because its family lacks the product's material, so the read refuses this
    // label after the box already exists.
    const QString caixaOutra = quarteio(outro, 1, 2, QStringLiteral("A"), true);
    tela->Edit_Carcaca->setText(codigo(outro, u'A', 2));
    EXPECT_FALSE(confirma(*tela, 20.5));
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Produto não pertence a família do PA!. Verifique no Parâmetros de Rendimento!!"));
    EXPECT_EQ(links(caixaOutra), 0);
    // The stock box's shipped weight stays NULL, so a refused read writes nothing on it either.
    EXPECT_TRUE(planta.sql(QStringLiteral("SELECT PESO_EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {caixaOutra}).isNull());
    EXPECT_EQ(caixasProduzidas(), produzidas);
    EXPECT_FALSE(host::Database1().inTransaction());
}

// A "P.A." is refused after its side's hindquarter, and a hindquarter after its side's "P.A.";
// the other side of the carcass is untouched, and a reversed quartering no longer counts.
TEST_F(CarcacaTest, HindquarterAndPAExcludeEachOther)
{
    int codigoPa = 0;
    // A second product, of 10 kg, stands for the P.A. piece in the exclusion checks.
    const double produtoPa = planta.novoProduto(&codigoPa, 10);
    ScriptedOperator op;
    auto tela = abreBalanca();
    RotinaCarcaca &r = rotina(*tela);
    // comTraseiro already has a hindquarter (piece 1) quartered on side 1, and comPa has a P.A.
    // (piece 2) quartered on side 1.
    const double comTraseiro = registro(), comPa = registro();
    quarteio(comTraseiro, 1, 1, QStringLiteral("Q"), false, produto);
    quarteio(comPa, 1, 2, QStringLiteral("Q"), false, produtoPa);
    const QString traseiroBaixado =
        QStringLiteral("Operação não permitida! Etiqueta de P.A. já baixada, foi produzido o quarto traseiro dessa carcaça.");
    const QString paBaixada = QStringLiteral("Operação não permitida! Não é possivel produzir quarto traseiro dessa carcaça pois a "
                                             "etiqueta de P.A já foi baixada");
    struct Caso { const char *nome; int peca; int banda; double produto; double registro; QString texto; };
    const Caso casos[] = {
        {"PA após traseiro", 2, 1, produtoPa, comTraseiro, traseiroBaixado},
        {"peça 9 após traseiro", 9, 1, produtoPa, comTraseiro, traseiroBaixado},
        {"PA do outro lado", 2, 2, produtoPa, comTraseiro, {}},
        {"traseiro após PA", 1, 1, produto, comPa, paBaixada},
        {"traseiro do outro lado", 1, 2, produto, comPa, {}},
        {"dianteiro após PA", 3, 1, produtoPa, comPa, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t antes = mensagens(op).size();
        // Called as (piece, side, product, record); it returns true when the piece may be
        // produced. Piece 9 counts as P.A., as piece 2 does, and piece 3 is never refused here.
        EXPECT_EQ(r.validaQuartoTraseiro(c.peca, c.banda, c.produto, c.registro), c.texto.isEmpty());
        if (c.texto.isEmpty()) {
            EXPECT_EQ(mensagens(op).size(), antes);
        } else {
            ASSERT_EQ(mensagens(op).size(), antes + 1);
            EXPECT_EQ(mensagens(op).back().text, c.texto);
            // Both refusals are shown at size 15 in the long layout.
            EXPECT_EQ(mensagens(op).back().size, 15);
            EXPECT_TRUE(mensagens(op).back().longLayout);
        }
    }
    // A reversal date on the hindquarter's quartering means it no longer blocks the P.A. of that
    // side.
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.QUARTEIO SET DATA_ESTORNO = localtimestamp WHERE ID_REGISTRO_ABATE = $1"), {comTraseiro});
    EXPECT_TRUE(r.validaQuartoTraseiro(2, 1, produtoPa, comTraseiro));
}

// The product a production table makes of a quarter: the item's product, any product of the
// piece for "0", a substitute standing in for the given product; none for a species the product
// is not enabled for, a slaughter line the product does not take, a line without active table.
TEST_F(CarcacaTest, ProductionTableGivesTheQuartersProduct)
{
    const double tabela = tabelaQuarteio();
    int codigoSubstituto = 0;
    const double substituto = planta.novoProduto(&codigoSubstituto, 21);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET TIPO_PECA = 1 WHERE SEQUENCIAL_PRODUTO = $1"), {substituto});
    int codigoOutro = 0;
    // A piece-1 product registered as standing in for the fixture product. Reading it through its
    // code is expected to give the fixture product.
    const double outro = planta.novoProduto(&codigoOutro, 21);
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET TIPO_PECA = 1 WHERE SEQUENCIAL_PRODUTO = $1"), {outro});
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.GRUPO_PRODUTO (SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES ($1, $2)"),
               {outro, produto});
    const int linhaA = planta.proximo(), linhaB = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.LINHA_ABATE (ID_LINHA_ABATE, DESCRICAO) VALUES ($1, 'LINHA A'), ($2, 'LINHA B')"),
               {linhaA, linhaB});
    // A second species whose record is refused because the product is enabled only for bovines.
    const int outraEspecie = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.ESPECIE (ID_ESPECIE, DESCRICAO, SEQUENCIAL_PRODUTO) VALUES ($1, 'BUBALINO', $2)"),
               {outraEspecie, produto});
    ScriptedOperator op;
    auto tela = abreQuarteio();
    // Quartering needs shipping weight confirmation. The version-2 test shows the refusal when
    // this is 0.
    tela->state().v_confirma_peso_expedicao = 1;
    RotinaCarcaca &r = rotina(*tela);
    // %1 is the table, %2 the product's description and %3 the species. The "outra espécie" case
    // fills them in.
    const QString naoLocalizado =
        QStringLiteral("Não localizado produtos a produzir na OP %1 para a materia-prima %2 (Traseiro) da Espécie %3. Verificar o "
                       "cadastro da OP ou Parâmetros do Rendimento ou Parâmetros Quarteio Produto!");
    const QString descricao = planta.sql(QStringLiteral("SELECT DESCRICAO FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1"),
                                         {produto}).toString();
    struct Caso {
        const char *nome;
        QString produto;
        // A function so that each record is made when its case runs, in order. The restriction to
        // line B inserted by "linha de abate não permitida" is still in place when "linha de abate
        // permitida" reads a line-B record.
        std::function<double()> registro;
        double esperado;
        QString texto;
        int tamanho = 0;
    };
    const auto comum = [this] { return registro(); };
    const std::vector<Caso> casos = {
        {"produto do item", QString::number(codigoProduto), comum, produto},
        {"qualquer da peça", QStringLiteral("0"), comum, produto},
        {"substituto", QString::number(codigoOutro), comum, produto},
        {"outra espécie", QString::number(codigoProduto),
         [&] {
             const double rr = registro();
             planta.sql(QStringLiteral("UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_ESPECIE = $1 WHERE ID_REGISTRO_ABATE = $2"),
                        {outraEspecie, rr});
             return rr;
         },
         0, naoLocalizado.arg(tabela, 0, 'f', 0).arg(descricao, QStringLiteral("BUBALINO")), 16},
        {"linha de abate não permitida", QString::number(codigoProduto),
         [&] {
             planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_QUARTEIO_LINHA (SEQUENCIAL_PRODUTO, ID_LINHA_ABATE) "
                                       "VALUES ($1, $2) ON CONFLICT DO NOTHING"), {produto, linhaB});
             const double rr = registro();
             planta.sql(QStringLiteral("UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_LINHA_ABATE_A = $1 WHERE ID_REGISTRO_ABATE = $2"),
                        {linhaA, rr});
             return rr;
         },
         0, QStringLiteral("\r\nOperação não permitida! A carcaça lida pertence a linha \"LINHA A\",  que não é permitida para esse "
                           "produto. "), 20},
        {"linha de abate permitida", QString::number(codigoProduto),
         [&] {
             const double rr = registro();
             planta.sql(QStringLiteral("UPDATE KORVA_PEC.REGISTRO_ABATE SET ID_LINHA_ABATE_A = $1 WHERE ID_REGISTRO_ABATE = $2"),
                        {linhaB, rr});
             return rr;
         },
         produto},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t antes = mensagens(op).size();
        double achado = 0;
        // The product is passed as its code text, where "0" means any product of the piece. The
        // product found is written through the pointer.
        const bool ok = r.PreparaQuarteioExpedicao(codigo(c.registro(), u'A', 1), c.produto, &achado);
        EXPECT_EQ(ok, c.texto.isEmpty());
        if (ok) {
            EXPECT_EQ(achado, c.esperado);
            EXPECT_EQ(mensagens(op).size(), antes);
            // After a successful preparation, the production line lookup is locked.
            EXPECT_FALSE(tela->DBLookupLinhaProducao->isEnabled());
        } else {
            ASSERT_EQ(mensagens(op).size(), antes + 1);
            EXPECT_EQ(mensagens(op).back().text, c.texto);
            EXPECT_EQ(mensagens(op).back().size, c.tamanho);
        }
    }
    // a quarter already quartered: nothing to prepare, silently
    const double feito = registro();
    // Origin 'E' marks the quarter as quartered already. Preparing it returns false without a
    // message, and the null pointer is never written.
    quarteio(feito, 1, 1, QStringLiteral("E"), false);
    const size_t antes = mensagens(op).size();
    EXPECT_FALSE(r.PreparaQuarteioExpedicao(codigo(feito, u'1', 1), QString::number(codigoProduto), nullptr));
    EXPECT_EQ(mensagens(op).size(), antes);
    // no active table on the line
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP_HISTORICO SET DATA_FIM = localtimestamp WHERE ID_TABELA_PCP = $1"), {tabela});
    EXPECT_FALSE(r.PreparaQuarteioExpedicao(codigo(registro(), u'A', 1), QString::number(codigoProduto), nullptr));
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("\r\nAtenção! Não existe Ordem de Produção ativa para a linha %1-Tendal! ").arg(linha));
    EXPECT_EQ(mensagens(op).back().size, 12);
}

// Quartering at shipping through the weighing: the quartering row and its box in full, linked to
// the item; the label pattern's side ('A' and 'N'); a second weighing of the same quarter makes
// nothing; a refusal after the quartering, and a failing quartering statement, leave nothing.
TEST_F(CarcacaTest, QuarteringAtShippingBelongsToTheWeighing)
{
    const double tabela = tabelaQuarteio();
    ScriptedOperator op;
    auto tela = abreQuarteio();
    const double r1 = registro();
    const QString c1 = codigo(r1, u'A', 1);
    ASSERT_TRUE(pesaQuarto(*tela, c1)) << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
    const QString linhaQ = planta.sql(QStringLiteral(
        "SELECT q.ORIGEM || '|' || q.FORMA_PESAGEM || '|' || q.TIPO_PECA || '|' || q.BANDA || '|' || q.PESO || '|' || q.TARA || '|' || "
        "       q.SEQUENCIAL_PRODUTO || '|' || q.CODIGO_ALMOXARIFADO || '|' || q.ID_ENDERECO_ALMOXARIFADO || '|' || "
        "       q.ID_LINHA_PRODUCAO || '|' || q.ID_TABELA_PCP || '|' || (q.ID_CARCACA_PESAGEM = ra.ID_CARCACA_PESAGEM) || '|' || "
        "       q.USUARIO_CRIACAO || '|' || coalesce(q.HISTORICO_ESTOQUE, '-') || '|' || coalesce(q.ID_LOTE_ENTRADA_SAIDA::text, '-') "
        "  FROM KORVA_PCP.QUARTEIO q JOIN KORVA_PEC.REGISTRO_ABATE ra ON ra.ID_REGISTRO_ABATE = q.ID_REGISTRO_ABATE "
        " WHERE q.ID_REGISTRO_ABATE = $1"), {r1}).toString();
    // That is: origin E, weighing form Q, piece 1, side 1, 20 kg, tare 0, the fixture's product,
    // warehouse, address, line and table, the record's carcass weighing, and the creating user,
    // with no stock history and no exit box.
    EXPECT_EQ(linhaQ, QStringLiteral("E|Q|1|1|20.0000|0.000|%1|%2|%3|%4|%5|true|%6|-|-")
                          .arg(produto).arg(almox).arg(endereco).arg(linha).arg(tabela).arg(usuario));
    const QString caixaQ = planta.sql(QStringLiteral(
        "SELECT le.NUMERO_CAIXA || '|' || le.PESO || '|' || le.TIPO_MOVIMENTO || '|' || le.ESPECIE_MOVIMENTO || '|' || "
        "       (le.DATA_VALIDADE = ra.DATA_ABATE + interval '90 days') || '|' || (le.DATA_ABATE = ra.DATA_ABATE) || '|' || "
        "       le.QUANTIDADE || '|' || le.QUARTEIO || '|' || le.CORTE_MENOR || '|' || le.QUARTEIO_SEM_CORTE_MENOR || '|' || "
        "       le.ID_TABELA_PCP || '|' || le.EXPEDIDO || '|' || l.SEQUENCIAL_ITEM_PEDIDO "
        "  FROM KORVA_PCP.QUARTEIO q JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
        "  JOIN KORVA_PEC.REGISTRO_ABATE ra ON ra.ID_REGISTRO_ABATE = q.ID_REGISTRO_ABATE "
        "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_ITEM_PEDIDO_LOTE = le.ID_ITEM_PEDIDO_LOTE "
        " WHERE q.ID_REGISTRO_ABATE = $1"), {r1}).toString();
    // The box is numbered with the label and weighs 20 kg. It has movement QEN of kind PRD,
    // validity 90 days after slaughter, the same slaughter date, a quantity of 1, and the
    // quartering flags 1, 0 and 1. It belongs to the table, is shipped, and is linked to the
    // order's item.
    EXPECT_EQ(caixaQ, QStringLiteral("%1|20.0000|QEN|PRD|true|true|1.000|1|0|1|%2|1|%3").arg(c1).arg(tabela).arg(item));
    // a second weighing of the same quarter makes nothing
    const int quarteios = quarteiosDe(r1), links1 = linksDoPedido();
    // The quarter is already quartered, so the second weighing is refused with no new quartering
    // or order link.
    EXPECT_FALSE(pesaQuarto(*tela, c1));
    EXPECT_EQ(quarteiosDe(r1), quarteios);
    EXPECT_EQ(linksDoPedido(), links1);
    // the label pattern writes the side as the company prints it
    struct Padrao { const char *padrao; QChar lido; QChar gravado; };
    // Under pattern "A", a side read as '1' is stored as 'A'. Under pattern "N", a side read as
    // 'B' is stored as '2'. The links are looked up under the stored form only.
    const Padrao padroes[] = {{"A", u'1', u'A'}, {"N", u'B', u'2'}};
    for (const Padrao &p : padroes) {
        SCOPED_TRACE(p.padrao);
        planta.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET VALIDAR_PADRAO_ETQ_RASTREAB = 1, PADRAO_ETQ_RASTREABILIDADE = $2 "
                                  "WHERE CODIGO_EMPRESA = $1"), {empresa, QString::fromLatin1(p.padrao)});
        const double rp = registro();
        ASSERT_TRUE(pesaQuarto(*tela, codigo(rp, p.lido, 1))) << (mensagens(op).empty() ? "" : mensagens(op).back().text.toStdString());
        EXPECT_EQ(links(codigo(rp, p.gravado, 1)), 1);
        EXPECT_EQ(links(codigo(rp, p.lido, 1)), 0);
    }
    // a refusal after the quartering: the quartering goes with the weighing
    const double r2 = registro();
    // A lot of "0" makes the weighing refuse with "Informe o Lote !" after the quartering step has
    // run. No quartering row for r2 remains, so the quartering is undone with the weighing.
    tela->NumEdit1->setText(QStringLiteral("0"));
    EXPECT_FALSE(pesaQuarto(*tela, codigo(r2, u'A', 1)));
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Informe o Lote !"));
    EXPECT_EQ(quarteiosDe(r2), 0);
    tela->NumEdit1->setText(QString::number(numeroLote));
    // a failing quartering statement: its message and the error, then nothing written
    planta.sql(QStringLiteral("ALTER TABLE KORVA_PCP.QUARTEIO ADD CONSTRAINT QUARTEIO_TESTE_CK CHECK (PESO < 500)"));
    const double r3 = registro();
    // Generic messages are counted before the weighing, so that exactly one database error is
    // expected from it.
    const int erros = int(op.callsOf(ScriptedOperator::Kind::Message).size());
    EXPECT_FALSE(pesaQuarto(*tela, codigo(r3, u'A', 1), 601));
    // The constraint is dropped before any ASSERT, so a failing assertion cannot leave it on the
    // table.
    planta.sql(QStringLiteral("ALTER TABLE KORVA_PCP.QUARTEIO DROP CONSTRAINT QUARTEIO_TESTE_CK"));
    const auto msgs = mensagens(op);
    ASSERT_FALSE(msgs.empty());
    // (pattern 'N' still in force: the message names the code as it would have been stored)
    EXPECT_EQ(msgs.back().text, QStringLiteral("Falha ao Gerar o Quarteio para o código Rastreabilidade (%1)!").arg(codigo(r3, u'1', 1)));
    // The failure shows the plant's message at size 16, plus one generic message that names the
    // constraint.
    EXPECT_EQ(msgs.back().size, 16);
    ASSERT_EQ(int(op.callsOf(ScriptedOperator::Kind::Message).size()), erros + 1);
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).back().text.contains(QStringLiteral("quarteio_teste_ck")));
    EXPECT_EQ(quarteiosDe(r3), 0);
    // After the failed quartering, the carcass field is emptied.
    EXPECT_TRUE(tela->Edit_Carcaca->text().isEmpty());
    EXPECT_FALSE(host::Database1().inTransaction());
}

// The quartering statement by itself, inside a transaction: no box for a product moved without
// labels, and a service slaughter's quarter kept in the cattle owner's warehouse.
TEST_F(CarcacaTest, QuarteringRowsForLabelLessProductAndServiceSlaughter)
{
    tabelaQuarteio();
    ScriptedOperator op;
    auto tela = abreQuarteio();
    tela->state().v_confirma_peso_expedicao = 1;
    RotinaCarcaca &r = rotina(*tela);
    // Reads the quartering row of a record as "box|warehouse|address", with '-' for a missing box
    // or address, or as an empty string when there is no row.
    const auto linhaDe = [](double reg) {
        db::Query q(host::Database1(), QStringLiteral(
            "SELECT coalesce(ID_LOTE_ENTRADA::text, '-') || '|' || CODIGO_ALMOXARIFADO || '|' || coalesce(ID_ENDERECO_ALMOXARIFADO::text, '-') "
            "  AS L FROM KORVA_PCP.QUARTEIO WHERE ID_REGISTRO_ABATE = :R"));
        q.bind(QStringLiteral("R"), reg).open();
        return q.isEmpty() ? QString() : q.text(QStringLiteral("L"));
    };
    // FORMA_MOVIMENTACAO 'S': the quartering without a box
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = 'S' WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    {
        // The statement is tried inside a transaction that is rolled back, so each case leaves no
        // rows behind.
        db::Transaction t(host::Database1());
        const double reg = registro();
        QString c = codigo(reg, u'A', 1);
        // The weight is passed as text.
        EXPECT_EQ(r.GerarQuarteioExpedicao(c, QStringLiteral("80.5")), RotinaCarcaca::Quarteio::Gerado);
        // With FORMA_MOVIMENTACAO 'S' the row has no box, but it keeps the line's warehouse and
        // address.
        EXPECT_EQ(linhaDe(reg), QStringLiteral("-|%1|%2").arg(almox).arg(endereco));
        db::Query caixas(host::Database1(), QStringLiteral("SELECT count(*) AS N FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = :C"));
        caixas.bind(QStringLiteral("C"), c).open();
        EXPECT_EQ(caixas.number(QStringLiteral("N")), 0);
        t.rollback();
    }
    // Reset, so that the service-slaughter case gets its box again.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET FORMA_MOVIMENTACAO = NULL WHERE SEQUENCIAL_PRODUTO = $1"), {produto});
    // service slaughter: the owner's warehouse at its first address
    const double dono = planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ENTIDADE (RAZAO_SOCIAL) VALUES ('PECUARISTA') RETURNING ID_ENTIDADE"))
                            .toDouble();
    const int almoxDono = planta.proximo();
    // A third-party warehouse (TERCEIROS 1) related to the cattle owner, with one address. The
    // quarter is expected to be kept there.
    planta.sql(QStringLiteral("INSERT INTO KORVA_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO, CODIGO_EMPRESA, TERCEIROS, "
                              "ID_ENTIDADE_RELACIONADA) VALUES ($1, 'DO PECUARISTA', $2, 1, $3)"), {almoxDono, empresa, dono});
    const double enderecoDono = planta.sql(QStringLiteral("INSERT INTO KORVA_MAT.ENDERECO_ALMOXARIFADO (CODIGO_ALMOXARIFADO, DESCRICAO) "
                                                          "VALUES ($1, 'P1') RETURNING ID_ENDERECO_ALMOXARIFADO"), {almoxDono}).toDouble();
    const int ordem = planta.proximo();
    // A purchase order of slaughter type 'T' with the owner. The lot is tied to it next, which
    // makes the lot's records a service slaughter.
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, TIPO_ABATE, ID_ENTIDADE_PROPRIETARIO) "
                              "VALUES ($1, 'T', $2)"), {ordem, dono});
    planta.sql(QStringLiteral("UPDATE KORVA_PEC.LOTE_ABATE SET ID_ORDEM_COMPRA_GADO = $1 WHERE ID_LOTE_ABATE = $2"), {ordem, loteAbate});
    {
        db::Transaction t(host::Database1());
        const double reg = registro();
        QString c = codigo(reg, u'B', 1);
        EXPECT_EQ(r.GerarQuarteioExpedicao(c, QStringLiteral("80.5")), RotinaCarcaca::Quarteio::Gerado);
        const QString l = linhaDe(reg);
        // The row ends with the owner's warehouse and address, and does not start with '-', so
        // this quarter gets a box.
        EXPECT_TRUE(l.endsWith(QStringLiteral("|%1|%2").arg(almoxDono).arg(enderecoDono))) << l.toStdString();
        EXPECT_FALSE(l.startsWith(QLatin1Char('-'))) << l.toStdString();
        t.rollback();
    }
    EXPECT_FALSE(host::Database1().inTransaction());
}

// With stock-control version 2 a quarter code read in the code field waits in the carcass field
// for the weighing that quarters it (its item made current); without the tendal weighing switched
// on the plant's message says so and the code is dropped.
TEST_F(CarcacaTest, VersionTwoQuarterCodeWaitsForItsWeighing)
{
    tabelaQuarteio();
    // Labels are switched off, so the code field's read, and not the label reading, takes the
    // quarter code.
    planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = 0 WHERE CODIGO_EMPRESA = $1"), {empresa});
    ScriptedOperator op;
    // The screen is built from the context with stock-control version 2, and not by abreBalanca.
    loads::ContextoExpedicao ctx = contexto();
    ctx.versaoControleEstoque = 2;
    auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(ctx);
    tela->FormShow();
    tela->state().possuiBalanca = true;
    tela->state().AbreParametros();
    // With confirmation on, the code waits in the carcass field and its order item becomes the
    // current item.
    tela->state().v_confirma_peso_expedicao = 1;
    const double r = registro();
    const QString c = codigo(r, u'A', 1);
    // The code is read in the code field, the way an operator's scan arrives.
    le(*tela, c);
    EXPECT_TRUE(mensagens(op).empty()) << mensagens(op).back().text.toStdString();
    EXPECT_EQ(tela->Edit_Carcaca->text(), c);
    EXPECT_EQ(tela->state().CodBarra, c);
    EXPECT_EQ(db::nz(tela->state().item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))), item);
    tela->Edit_Carcaca->clear();
    // With confirmation off, the same read gives the plant's message at size 16 and drops the
    // code.
    tela->state().v_confirma_peso_expedicao = 0;
    le(*tela, c);
    ASSERT_FALSE(mensagens(op).empty());
    EXPECT_EQ(mensagens(op).back().text,
              QStringLiteral("O Parâmetro \"Utiliza Quarteio na Expedição\" está Ativo, para esse caso também é necessário ativar o "
                             "Parâmetro \"Utiliza Confirmação de Peso na Expedição Tendal\"."));
    EXPECT_EQ(mensagens(op).back().size, 16);
    EXPECT_TRUE(tela->Edit_Carcaca->text().isEmpty());
    EXPECT_EQ(quarteiosDe(r), 0);
}

// The lot's disqualification for a destination, and a quarter box already on a load.
TEST_F(CarcacaTest, DisqualifiedLotAndShippedQuarter)
{
    ScriptedOperator op;
    auto tela = abreBalanca();
    RotinaCarcaca &r = rotina(*tela);
    const int destino = planta.proximo();
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO) VALUES ($1, 'UE', 'UNIAO EUROPEIA')"), {destino});
    // An empty string means the lot is not disqualified for that destination.
    EXPECT_EQ(r.MotivoDesclassificacaoLote(loteAbate, destino), QString());
    planta.sql(QStringLiteral("INSERT INTO KORVA_PEC.DESCLASSIFICACAO_ABATE (ID_LOTE_ABATE, ID_DESTINO_ABATE, OBSERVACAO) "
                              "VALUES ($1, $2, 'HEMATOMA')"), {loteAbate, destino});
    // Once a disqualification exists, its observation is returned as the reason.
    EXPECT_EQ(r.MotivoDesclassificacaoLote(loteAbate, destino), QStringLiteral("HEMATOMA"));
    const QString numero = caixa(20);
    const double id = planta.sql(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toDouble();
    // A box that is not on any load is not reported as shipped.
    EXPECT_FALSE(r.QuartoJaExpedido(id));
    // The box number fills both ID_LOTE and NUMERO_CAIXA, linking the box to the order's item.
    planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, ID_LOTE, NUMERO_CAIXA, ID_LOTE_ENTRADA, "
                              "SEQUENCIAL_PRODUTO, PESO) VALUES ($1, $2, $2, $3, $4, 20)"), {item, numero, id, produto});
    ASSERT_EQ(links(numero), 1);
    // Once linked, the box counts as shipped. The message names the load with no decimals and is
    // shown at size 20.
    EXPECT_TRUE(r.QuartoJaExpedido(id));
    EXPECT_EQ(mensagens(op).back().text, QStringLiteral("Etiqueta do Traseiro já expedida no Romaneio %1.").arg(romaneio, 0, 'f', 0));
    EXPECT_EQ(mensagens(op).back().size, 20);
}

} // namespace
