// Pallet codes at the dock, through the real detail screen: the check of every box of the pallet
// (each refusal with its exact text and size, nothing read), the reading box by box (each box
// stands alone) and whole (every box or none), a box read alone while another session holds its
// pallet, and the shares of a tendal pallet's weighing.
#include "LeituraFixture.h"

#include "loadout/pallet/LeituraPallet.h"
#include "loadout/pallet/TF_ExpedicaoNovoDetalheQtdePalletGancho.h"

#include <QTest>
#include <QToolButton>

#include <functional>
#include <ostream>
#include <vector>

using namespace korva;
using korva::test::ScriptedOperator;
namespace textos = korva::loadout::pallet::textos;

namespace {

// Re-exports the fixture's members as public so that the lambdas in the case tables, which receive
// only a `Cena &`, can build boxes, pallets and queries.
class Cena : public korva::test::LeituraFixture {
public:
    using LeituraFixture::caixa;
    using LeituraFixture::codigoProduto;
    using LeituraFixture::empresa;
    using LeituraFixture::item;
    using LeituraFixture::links;
    using LeituraFixture::pedido;
    using LeituraFixture::planta;
    using LeituraFixture::produto;
    using LeituraFixture::romaneio;

    QVariant q(const QString &sql, const QVariantList &valores = {}) { return planta.sql(sql, valores); }

    // A pallet (dismantled by its first shipped box when `desmonta`) holding the boxes given.
    QString pallet(const QStringList &caixas, bool desmonta = false, const QVariant &id = {})
    {
        // `$4` forces the pallet id when given, for example the 14-digit id of the long-code test.
        // Otherwise coalesce falls back to the next value of SQ_PALLET. DESMONTAR_AUTOMATICO is
        // stored as 1 or 0.
        const QString p = q(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (ID_PALLET, CODIGO_EMPRESA, SEQUENCIAL_PRODUTO, "
                                           "DESMONTAR_AUTOMATICO) VALUES (coalesce($4::numeric, nextval('KORVA_PCP.SQ_PALLET')), "
                                           "$1::numeric, $2::numeric, $3::smallint) RETURNING ID_PALLET"),
                            {empresa, produto, desmonta ? 1 : 0, id})
                              .toString();
        // Each box is tied to the pallet by its number. A number with no LOTE_ENTRADA row updates
        // nothing and raises no error.
        for (const QString &c : caixas)
            q(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = $1::numeric WHERE NUMERO_CAIXA = $2"), {p, c});
        return p;
    }
    // Returns n new boxes from the fixture, in creation order. With n of zero or less the list is
    // empty.
    QStringList caixas(int n)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << caixa();
        return l;
    }
    // `atribuicoes` is pasted into the SET clause as raw SQL, not bound as a parameter, so it must
    // be complete assignments such as `BLOQUEADO = 1`.
    void naCaixa(const QString &numero, const QString &atribuicoes)
    {
        q(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET %1 WHERE NUMERO_CAIXA = $1").arg(atribuicoes), {numero});
    }
    // Sets the company's LEITURA_PALLET_INTEGRAL to 1 or 0. The tests name 1 "_Whole" (every box
    // or none) and 0 "_BoxByBox". It must be called before the read.
    void integral(bool sim)
    {
        q(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET LEITURA_PALLET_INTEGRAL = $2::smallint WHERE CODIGO_EMPRESA = $1::numeric"),
          {empresa, sim ? 1 : 0});
    }
    // A link of the box into another item, `segundos` ago.
    void expedida(const QString &numero, int segundos)
    {
        // A second order on the same load gets an item of the same product, so the box's link
        // belongs to an item other than the fixture's `item`.
        const double outro = planta.itemDe(planta.pedido(romaneio, empresa), produto, 100);
        q(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) "
                         "VALUES ($1::numeric, $2, 20)"),
          {outro, numero});
        // Moves the new link's DATA_MOVIMENTACAO back by `segundos`. With 0 the link keeps its
        // insert time, which is the only difference between ShippedJustNow and ShippedAMinuteAgo.
        q(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET DATA_MOVIMENTACAO = DATA_MOVIMENTACAO - make_interval(secs => $2::int) "
                         "WHERE NUMERO_CAIXA = $1"),
          {numero, segundos});
    }

    // What a pallet read may have written: links of the item and of each box, the boxes' stock
    // state and pallet, the pallet's dismantling, the item's totals.
    QString pegada(const QStringList &caixas, const QString &pallet)
    {
        // Builds a snapshot that tests compare before and after a read, so any write shows up as a
        // different string. Boxes are rendered as number:EXPEDIDO:pallet-or-dash:link-count in
        // ID_LOTE_ENTRADA order, and their numbers travel as one comma-joined string split by
        // string_to_array. The pallet is compared as text, so a code like "ABC" matches no row.
        // Parts that come out NULL, such as boxes with an empty list or dismantled for a missing
        // pallet, are skipped by concat_ws.
        return q(QStringLiteral(
                     "SELECT concat_ws(' | ', "
                     "  'item links ' || (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = $2::numeric), "
                     "  'boxes ' || (SELECT string_agg(le.NUMERO_CAIXA || ':' || le.EXPEDIDO || ':' || coalesce(le.ID_PALLET::text, '-') "
                     "                 || ':' || (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l WHERE l.NUMERO_CAIXA = le.NUMERO_CAIXA), "
                     "                 ',' ORDER BY le.ID_LOTE_ENTRADA) "
                     "               FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.NUMERO_CAIXA = ANY (string_to_array($1, ','))), "
                     "  'dismantled ' || (SELECT (DATA_DESMONTAGEM IS NOT NULL)::text FROM KORVA_PCP.PALLET WHERE ID_PALLET::text = $3), "
                     "  'item ' || (SELECT QUANTIDADE_PESO || ' kg ' || QUANTIDADE_EXPEDIDO || ' boxes closed ' || EXPEDIDO "
                     "              FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $2::numeric))"),
                 {caixas.join(u','), item, pallet})
            .toString();
    }

    // Renders each operator call as "[title size] text" on its own line for failure output. It
    // gives " (none)" when there was no call, so an empty expectation is still visible.
    static std::string mensagens(const ScriptedOperator &o)
    {
        std::string s;
        for (const auto &c : o.calls)
            s += "\n  [" + c.title.toStdString() + " " + std::to_string(c.size) + "] " + c.text.toStdString();
        return s.empty() ? std::string(" (none)") : s;
    }
};

// ---- The check of the pallet: one message, nothing read ----------------------------------------

struct Esperado {
    // The scanned code, "P" followed by the pallet id. The test drops the first character to get
    // the id for `pegada`.
    QString codigo;
    // The boxes whose state must not change. It is empty when the code names no pallet with boxes.
    QStringList caixas;
    QString texto;
    // The size the screen passes with the message; refusals of the pallet itself use 28, refusals
    // of its boxes 20 or 19.
    int tamanho = 0;
    // Whether the message must use the long layout.
    bool longo = false;
};

// `nome` becomes the gtest name through nomeDoCaso, so it may hold only letters, digits and
// underscores. `prepara` builds the data and returns what the read must show.
struct Caso {
    const char *nome;
    std::function<Esperado(Cena &)> prepara;
};

// Name generator for INSTANTIATE_TEST_SUITE_P.
std::string nomeDoCaso(const ::testing::TestParamInfo<Caso> &info)
{
    return info.param.nome;
}

// gtest calls this to print a Caso in failure output instead of dumping the bytes of its
// std::function.
void PrintTo(const Caso &caso, std::ostream *os)
{
    *os << caso.nome;
}

// Each case leads to exactly one refusal. The first four fail on the pallet itself; the rest fail
// on one of its boxes while the others are sound.
std::vector<Caso> casosDaVerificacao()
{
    return {
        {"LettersForAnId", [](Cena &) { return Esperado{QStringLiteral("PABC"), {}, textos::palletInvalido, 28}; }},
        {"NoSuchPallet",
         [](Cena &t) {
             // A real pallet is created first, then a code 1000 above its id is read, for example
             // pallet 57 read as P1057. This holds only while no pallet exists at that id.
             const QString p = t.pallet(t.caixas(1));
             return Esperado{QStringLiteral("P%1").arg(p.toLongLong() + 1000), {}, textos::palletInvalido, 28};
         }},
        {"ThirtyDigitsNamingNoPallet",
         [](Cena &) { return Esperado{QStringLiteral("P") + QString(30, u'9'), {}, textos::palletInvalido, 28}; }},
        {"Empty",
         [](Cena &t) {
             // A pallet row with no box attached.
             const QString p = t.pallet({});
             return Esperado{QStringLiteral("P") + p, {}, textos::palletVazio, 28};
         }},
        {"BlockedBoxWithItsHistory",
         [](Cena &t) {
             // Of three boxes only the middle one is blocked, so the check must go past a sound
             // box to refuse.
             const QStringList c = t.caixas(3);
             const QString p = t.pallet(c);
             t.naCaixa(c[1], QStringLiteral("BLOQUEADO = 1"));
             // The sector and reason rows give the ids and descriptions that the history row
             // points to. The expected text quotes them as 71-Qualidade and 72-Análise.
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.SETOR_BLOQUEIO (ID_SETOR_BLOQUEIO, DESCRICAO) VALUES (71, 'Qualidade')"));
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.MOTIVO_BLOQUEIO (ID_MOTIVO_BLOQUEIO, DESCRICAO) VALUES (72, 'Análise')"));
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, "
                                "ID_SETOR_BLOQUEIO, ID_MOTIVO_BLOQUEIO) SELECT ID_LOTE_ENTRADA, $2::numeric, 1, 71, 72 "
                                "FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"),
                 {c[1], t.empresa});
             // The refusal text is built from the block history of the box.
             return Esperado{QStringLiteral("P") + p, c,
                             QStringLiteral("Operação não permitida! Existem etiquetas bloqueadas pelo Setor: 71-Qualidade! Pelo "
                                            "motivo: 72-Análise dentro deste Pallet! Verifique!"),
                             20, true};
         }},
        {"BlockedBoxWithoutHistory",
         [](Cena &t) {
             const QStringList c = t.caixas(3);
             const QString p = t.pallet(c);
             // With no history row for the blocked box, the generic production-block text is shown
             // instead.
             t.naCaixa(c[2], QStringLiteral("BLOQUEADO = 1"));
             return Esperado{QStringLiteral("P") + p, c, textos::bloqueioProducao, 20, true};
         }},
        {"InspectionServiceTheCustomerMayNotReceive",
         [](Cena &t) {
             const QStringList c = t.caixas(3);
             const QString p = t.pallet(c);
             // The first box carries SIF 4567, and the fixture's client gets a restriction on that
             // SIF below. The message names the client by the NOME_FANTAZIA set here.
             t.naCaixa(c[0], QStringLiteral("CODIGO_SIF = '4567'"));
             t.q(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET NOME_FANTAZIA = 'Mercado Central' WHERE CODIGO_CLIENTE = $1::numeric"),
                 {t.planta.cliente()});
             t.q(QStringLiteral("INSERT INTO KORVA_VEN.RESTRICAO_SIF (CODIGO_SIF, CODIGO_CLIENTE) VALUES ('4567', $1::numeric)"),
                 {t.planta.cliente()});
             return Esperado{QStringLiteral("P") + p, c,
                             QStringLiteral("Não é permitido enviar produtos do SIF 4567 para o cliente Mercado Central!"), 20, true};
         }},
        {"ProductWithoutLabels",
         [](Cena &t) {
             // novoProduto returns the product's sequence and writes its code through the pointer.
             // The code is quoted in the expected text.
             int codigo = 0;
             const double semEtiqueta = t.planta.novoProduto(&codigo, 21);
             t.q(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET MOVIMENTACAO_PRODUCAO = 'A', FORMA_MOVIMENTACAO = 'S' "
                                "WHERE SEQUENCIAL_PRODUTO = $1::numeric"),
                 {semEtiqueta});
             // The product is put on the order so that only the label refusal can apply, not the
             // not-in-this-order one.
             t.planta.itemDe(t.pedido, semEtiqueta, 100);
             QStringList c = t.caixas(2);
             // The odd box is inserted at position 1, between the two ordinary boxes.
             c.insert(1, t.caixa(20, 3, semEtiqueta));
             const QString p = t.pallet(c);
             return Esperado{QStringLiteral("P") + p, c, textos::semCodigoBarras.arg(codigo), 20, true};
         }},
        {"ProductNotInTheOrder",
         [](Cena &t) {
             int codigo = 0;
             const double outro = t.planta.novoProduto(&codigo, 21);
             // No item is added for this product, so its box, appended last, does not belong to
             // the order. The description set here appears in the text after the code.
             t.q(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET DESCRICAO = 'Cupim' WHERE SEQUENCIAL_PRODUTO = $1::numeric"), {outro});
             QStringList c = t.caixas(2);
             c << t.caixa(20, 3, outro);
             const QString p = t.pallet(c);
             return Esperado{QStringLiteral("P") + p, c, QStringLiteral("O produto %1 - Cupim não Pertence a este Pedido").arg(codigo), 19,
                             true};
         }},
    };
}

// Binds each Caso to a fresh Cena.
class PalletVerificado : public Cena, public ::testing::WithParamInterface<Caso> {};

TEST_P(PalletVerificado, ShowsOneMessageAndReadsNothing)
{
    const Esperado esperado = GetParam().prepara(*this);
    // The pallet id as text, for example "ABC" from "PABC", which `pegada` then matches to no
    // pallet.
    const QString id = esperado.codigo.mid(1);
    // Snapshot taken before the screen opens. Equality afterwards proves the refusal wrote
    // nothing.
    const QString antes = pegada(esperado.caixas, id);
    int pausas = 0, abertas = 0;
    // The hook receives true on pause and false on resume. `abertas` is the net count and must end
    // at 0; `pausas` counts the pauses.
    loadout::pallet::PausaLeitor::acao() = [&](bool pausa) {
        abertas += pausa ? 1 : -1;
        pausas += pausa ? 1 : 0;
    };
    // Clears the hook when the test leaves, including by a failed ASSERT. This keeps later tests
    // from calling a lambda that captures this test's dead locals.
    struct Remove {
        ~Remove() { loadout::pallet::PausaLeitor::acao() = nullptr; }
    } remove;
    auto tela = abreTela();
    le(*tela, esperado.codigo);

    // Any extra call, such as a second message or a question, fails here and lists every call.
    ASSERT_EQ(op.calls.size(), 1u) << mensagens(op);
    const auto &m = op.calls[0];
    EXPECT_EQ(m.title, QStringLiteral("MostraMensagem"));
    EXPECT_EQ(m.text, esperado.texto);
    EXPECT_EQ(m.size, esperado.tamanho);
    EXPECT_EQ(m.longLayout, esperado.longo);
    EXPECT_EQ(pegada(esperado.caixas, id), antes);
    // The code field is emptied even on refusal, ready for the next scan.
    EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
    // the reader was paused for the check and resumed on the way out
    EXPECT_EQ(pausas, 1);
    EXPECT_EQ(abertas, 0);
}

INSTANTIATE_TEST_SUITE_P(Pallet, PalletVerificado, ::testing::ValuesIn(casosDaVerificacao()), nomeDoCaso);

// ---- A box refused in the middle of the pallet, in each mode ------------------------------------

struct Recusa {
    const char *nome;
    std::function<void(Cena &, const QString &caixa)> prepara;
    // -1 means no answer is scripted. 0 is given to the option question that a box weight out of
    // range raises.
    int respostaOpcao = -1;   // the answer to the weight question, when one is asked
};

// Each entry spoils the middle box only, after the pallet is built.
std::vector<Recusa> recusas()
{
    return {
        {"Cancelled", [](Cena &t, const QString &c) { t.naCaixa(c, QStringLiteral("CANCELADO = 1")); }},
        {"OfAnotherCompany",
         [](Cena &t, const QString &c) {
             // The box is moved into a warehouse of a newly created company.
             const int outra = t.planta.empresa(QStringLiteral("Frigorífico Serra Azul"));
             t.naCaixa(c, QStringLiteral("CODIGO_ALMOXARIFADO = %1").arg(t.planta.almoxarifado(outra)));
         }},
        {"ShippedAMinuteAgo", [](Cena &t, const QString &c) { t.expedida(c, 60); }},
        {"ShippedJustNow", [](Cena &t, const QString &c) { t.expedida(c, 0); }},
        {"WeightAnsweredNo", [](Cena &t, const QString &c) { t.naCaixa(c, QStringLiteral("PESO = 25")); }, 0},
    };
}

struct CasoModo {
    Recusa recusa;
    bool integral;
};

// Crosses every refusal with both modes, giving 5 × 2 = 10 cases.
std::vector<CasoModo> casosModo()
{
    std::vector<CasoModo> v;
    for (const Recusa &r : recusas())
        for (bool integral : {false, true})
            v.push_back({r, integral});
    return v;
}

class PalletComRecusa : public Cena, public ::testing::WithParamInterface<CasoModo> {};

TEST_P(PalletComRecusa, ByDefaultTheOthersGoWholeNone)
{
    const CasoModo caso = GetParam();
    const QStringList c = caixas(3);
    // The pallet dismantles by its first shipped box.
    const QString p = pallet(c, true);
    integral(caso.integral);
    // The box is spoiled after the pallet is built, so it is still on the pallet when read.
    caso.recusa.prepara(*this, c[1]);
    // The answer is queued before the read, because the question is asked during it.
    if (caso.recusa.respostaOpcao >= 0)
        op.answerOption(caso.recusa.respostaOpcao);
    const QString antes = pegada(c, p);
    auto tela = abreTela();
    le(*tela, QStringLiteral("P") + p);

    // Whole mode must refuse everything. The last message names the pallet and the refused box,
    // and the counter stays at zero.
    if (caso.integral) {
        EXPECT_EQ(pegada(c, p), antes) << mensagens(op);
        ASSERT_FALSE(op.calls.empty());
        EXPECT_EQ(op.calls.back().text, textos::palletRecusado.arg(p, c[1])) << mensagens(op);
        EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000000"));
    } else {
        // Box-by-box mode links the two sound boxes once each.
        EXPECT_EQ(links(c[0]), 1) << mensagens(op);
        EXPECT_EQ(links(c[2]), 1) << mensagens(op);
        // The middle box may carry a link to another item, as in the Shipped cases, so only links
        // to this item are counted.
        EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1 "
                                   "AND SEQUENCIAL_ITEM_PEDIDO = $2::numeric"),
                    {c[1], item})
                      .toInt(),
                  0);
        // 40 kg is the two linked boxes alone, half the 80 kg that four boxes give in
        // PalletAceito.
        EXPECT_EQ(q(QStringLiteral("SELECT QUANTIDADE_PESO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1::numeric"),
                    {item})
                      .toDouble(),
                  40);
        // The counter counts only the boxes read.
        EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000002"));
    }
    // no database or lock error reached the operator
    for (const auto &m : op.calls)
        EXPECT_NE(m.kind, ScriptedOperator::Kind::Message) << mensagens(op);
}

// Names such as Cancelled_Whole or WeightAnsweredNo_BoxByBox.
INSTANTIATE_TEST_SUITE_P(Pallet, PalletComRecusa, ::testing::ValuesIn(casosModo()),
                         [](const ::testing::TestParamInfo<CasoModo> &i) {
                             return std::string(i.param.recusa.nome) + (i.param.integral ? "_Whole" : "_BoxByBox");
                         });

// ---- A clean pallet, in each mode --------------------------------------------------------------

class PalletAceito : public Cena, public ::testing::WithParamInterface<bool> {};

TEST_P(PalletAceito, LinksEveryBoxOnceWithTheItemsTotals)
{
    // The mode is set before the pallet and screen exist.
    integral(GetParam());
    const QStringList c = caixas(4);
    const QString p = pallet(c, true);
    auto tela = abreTela();
    le(*tela, QStringLiteral("P") + p);

    EXPECT_TRUE(op.calls.empty()) << mensagens(op);
    for (const QString &n : c)
        EXPECT_EQ(links(n), 1) << n.toStdString();
    // Four boxes give 80 kg and 4 boxes shipped on the item, as formatted by the database numeric
    // casts.
    EXPECT_EQ(q(QStringLiteral("SELECT QUANTIDADE_PESO || '/' || QUANTIDADE_EXPEDIDO FROM KORVA_VEN.ITEM_PEDIDO "
                               "WHERE SEQUENCIAL_ITEM_PEDIDO = $1::numeric"),
                {item})
                  .toString(),
              QStringLiteral("80.000/4.000"));
    // the dismantling by the first box kept the pallet on the boxes for its later reads
    EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_PALLET_EXPEDICAO = $1::numeric"), {p}).toInt(), 4);
    // The counter is zero-padded to six digits.
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000004"));
    // the screen shows the item's new total after the pallet
    EXPECT_EQ(tela->state().item(QStringLiteral("PESO_TOTAL")).toDouble(), 80);

    // The same pallet again: every box already shipped (just now: no word); nothing more written.
    op.calls.clear();
    // A second scan of the same pallet must not add any link. Its messages are not checked.
    le(*tela, QStringLiteral("P") + p);
    for (const QString &n : c)
        EXPECT_EQ(links(n), 1) << n.toStdString();
}

// Names the two modes for the test output.
INSTANTIATE_TEST_SUITE_P(Pallet, PalletAceito, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Whole" : "BoxByBox"; });

// "P" and 30 digits: the pallet is the one of characters 2 to 15.
TEST_F(Cena, ALongCodeNamesThePalletOfItsFirstFourteenDigits)
{
    const QStringList c = caixas(2);
    // Forces the 14-digit id so that characters 2 to 15 of the 30-digit code name this pallet. The
    // remaining digits are ignored.
    pallet(c, false, QStringLiteral("12345678901234"));
    auto tela = abreTela();
    le(*tela, QStringLiteral("P123456789012345678901234567890"));

    // The long code is accepted silently and both boxes are linked.
    EXPECT_TRUE(op.calls.empty()) << mensagens(op);
    EXPECT_EQ(links(c[0]), 1);
    EXPECT_EQ(links(c[1]), 1);
}

// A box read alone while another session holds its pallet (a whole pallet being read at another
// dock): the dock waits the session's lock time, then says so; nothing written, no lock error.
TEST_F(Cena, ABoxHeldByAPalletReadElsewhereWaitsThenIsTold)
{
    // The pallet is not whole-read here; only its row is locked from outside.
    const QStringList c = caixas(2);
    const QString p = pallet(c);
    auto tela = abreTela();
    // Bounds the wait on the locked pallet row to 300 ms, so the read ends with a message instead
    // of hanging the test.
    sql(QStringLiteral("SET lock_timeout = '300ms'"));
    // A separate admin session, so its row lock conflicts with the screen's.
    korva::test::PgHandle outra(korva::test::TestDatabase::instance().connectAdmin());
    korva::test::executaNoTeste(outra.get(), QStringLiteral("BEGIN"));
    // FOR UPDATE holds the pallet row until the ROLLBACK below, which runs only after `le` has
    // returned.
    korva::test::executaNoTeste(outra.get(),
                                QStringLiteral("SELECT 1 FROM KORVA_PCP.PALLET WHERE ID_PALLET = %1 FOR UPDATE").arg(p.toLongLong()));
    le(*tela, c[0]);
    korva::test::executaNoTeste(outra.get(), QStringLiteral("ROLLBACK"));

    // Exactly one call means the lock timeout reached the operator only as the dock message, not
    // as a database error.
    ASSERT_EQ(op.calls.size(), 1u) << mensagens(op);
    EXPECT_EQ(op.calls[0].kind, ScriptedOperator::Kind::MensagemExpedicao);
    // Only the start of the text is fixed. The rest of the message is not checked.
    EXPECT_TRUE(op.calls[0].text.startsWith(QStringLiteral("A caixa %1 está sendo expedida em outra doca").arg(c[0])))
        << mensagens(op);
    EXPECT_EQ(links(c[0]), 0);

    // Once the pallet is free the box reads as any other.
    op.calls.clear();
    // The same box after the ROLLBACK: no message, one link.
    le(*tela, c[0]);
    EXPECT_TRUE(op.calls.empty()) << mensagens(op);
    EXPECT_EQ(links(c[0]), 1);
}

// ---- The shares of a tendal pallet's weighing ---------------------------------------------------

TEST(RepartePesoPallet, SharesInProportionTheLastTheRemainder)
{
    using loadout::pallet::LeituraPallet;
    // 59 kg over weights 10, 20 and 30 (sum 60). 59×10/60 = 9.8333 rounds to 9.833 and 59×20/60 =
    // 19.6667 to 19.667. The last share takes the remainder, 59 − 9.833 − 19.667 = 29.5, so the
    // shares always add up to the weighing.
    const auto partes = LeituraPallet::RepartePesoPallet({10, 20, 30}, 59);
    ASSERT_TRUE(partes);
    EXPECT_EQ(*partes, (std::vector<double>{9.833, 19.667, 29.5}));
    // half a gram goes to the even gram: 1/4 of 0.010 kg is 2.5 g
    EXPECT_EQ(*LeituraPallet::RepartePesoPallet({1, 3}, 0.010), (std::vector<double>{0.002, 0.008}));
    // 3/4 of 14 g is 10.5 g, which goes to the even 10 g. The last box takes the remaining 4 g.
    EXPECT_EQ(*LeituraPallet::RepartePesoPallet({3, 1}, 0.014), (std::vector<double>{0.010, 0.004}));
    // boxes that weigh nothing together give no shares (never a division by zero)
    EXPECT_FALSE(LeituraPallet::RepartePesoPallet({0, 0}, 59));
    EXPECT_FALSE(LeituraPallet::RepartePesoPallet({}, 59));
}

// ---- The load's pallet and hook counts ---------------------------------------------------------

struct Direitos {
    // Each right is 0 or 1, copied into the user's PERMITE_INF_QTDE_* columns.
    int ganchos, pallets;
};

class ContagemPalletGancho : public Cena, public ::testing::WithParamInterface<Direitos> {};

TEST_P(ContagemPalletGancho, ShowsWhatTheUserMayCountAndSavesIt)
{
    const Direitos d = GetParam();
    // Drops any existing row for the user, compared case-insensitively, so the insert below cannot
    // duplicate it.
    q(QStringLiteral("DELETE FROM KORVA_RH.FUNCIONARIO WHERE lower(USERNAME) = lower($1)"), {usuario});
    q(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_INF_QTDE_GANCHOS_ROMAN, "
                     "PERMITE_INF_QTDE_PALLET_ROMAN) VALUES ($1::numeric, 'Conferente', upper($2), $3::smallint, $4::smallint)"),
      {planta.proximo(), usuario, d.ganchos, d.pallets});
    // Starting counts of 3 and 4, so a saved 9 shows which one changed.
    q(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET QUANTIDADE_GANCHO = 3, QUANTIDADE_PALLET = 4 WHERE SEQUENCIAL_ROMANEIO = $1::numeric"),
      {romaneio});
    auto tela = abreTela();
    bool abriu = false, ganchosVisivel = false, palletVisivel = false;
    // Runs on the modal dialog. It records which panels show, types 9 into the hooks field when
    // that panel is visible and otherwise into the pallets field, then saves.
    op.onModal([&](QWidget *w) {
        auto *f = qobject_cast<loadout::pallet::TF_ExpedicaoNovoDetalheQtdePalletGancho *>(w);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        abriu = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Detalhes da Expedição - Qtde Pallet's / Ganchos"));
        ganchosVisivel = !f->pnlGanchos->isHidden();
        palletVisivel = !f->pnlPallet->isHidden();
        QLineEdit *campo = ganchosVisivel ? f->edtQtdeGanchos : f->edtQtdePallet;
        campo->setFocus(Qt::OtherFocusReason);
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        QTest::keyClicks(campo, QStringLiteral("9"));
        f->B_Grava->click();
        return 0;
    });
    // With no right the dialog must never open, and the handler must not run.
    tela->btnPalletsGanchos->click();

    const QString contagens = q(QStringLiteral("SELECT QUANTIDADE_GANCHO || '/' || QUANTIDADE_PALLET FROM KORVA_VEN.ROMANEIO "
                                               "WHERE SEQUENCIAL_ROMANEIO = $1::numeric"),
                                {romaneio})
                                  .toString();
    // No right at all: a single warning, and the counts stay 3/4.
    if (d.ganchos == 0 && d.pallets == 0) {
        EXPECT_FALSE(abriu);
        ASSERT_EQ(op.calls.size(), 1u) << mensagens(op);
        EXPECT_EQ(op.calls[0].title, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(op.calls[0].text, QStringLiteral("Usuário não tem permissão para executar essa operação!"));
        EXPECT_EQ(contagens, QStringLiteral("3/4"));
        return;
    }
    EXPECT_TRUE(abriu);
    EXPECT_EQ(ganchosVisivel, d.ganchos == 1);
    EXPECT_EQ(palletVisivel, d.pallets == 1);
    // With both rights only the hooks field gets the 9, giving 9/4.
    EXPECT_EQ(contagens, d.ganchos == 1 ? QStringLiteral("9/4") : QStringLiteral("3/9"));
}

// Every combination of the two rights.
INSTANTIATE_TEST_SUITE_P(Pallet, ContagemPalletGancho, ::testing::Values(Direitos{0, 0}, Direitos{1, 0}, Direitos{0, 1}, Direitos{1, 1}),
                         [](const ::testing::TestParamInfo<Direitos> &i) {
                             return "Hooks" + std::to_string(i.param.ganchos) + "Pallets" + std::to_string(i.param.pallets);
                         });

} // namespace
