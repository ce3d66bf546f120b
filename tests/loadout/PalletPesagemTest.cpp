// A tendal pallet at the dock scale, through the real detail screen: the pallet's code waits for
// the weighing, whose net weight is split over the boxes in proportion to their own weights, the
// shares adding up to the net; a pallet whose boxes weigh nothing together, or one with a box
// refused, leaves nothing.
#include "PesagemFixture.h"

#include "loadout/pallet/LeituraPallet.h"

using namespace korva;
namespace textos = korva::loadout::pallet::textos;

namespace {

class PalletPesagem : public korva::test::PesagemFixture {
protected:
    void SetUp() override
    {
        PesagemFixture::SetUp();
        // The tests expect the pallet code on this product's line to start a tendal read
        // (vLendoPalletTendal), which waits for the scale instead of linking at once.
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.LINHA SET ORIGEM = 'T' WHERE SEQUENCIAL_LINHA = "
                                  "(SELECT SEQUENCIAL_LINHA FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1)"),
                   {produto});
        // a window wide enough for boxes of 10 to 30 kg of the 21 kg product
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET UTILIZA_ETIQUETA_RAST = 1, PESO_MINIMO_EXPEDICAO = 0, "
                                  "PESO_MAXIMO_EXPEDICAO = 100, PESO_LIMITE_EXPEDICAO = 100 WHERE CODIGO_EMPRESA = $1"),
                   {empresa});
    }

    // Creates a pallet for the company and attaches each given box with one update per box; the id
    // comes back as text, read by the screen as "P" + id.
    QString pallet(const QStringList &caixas)
    {
        const QString p = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA) VALUES ($1) RETURNING ID_PALLET"),
                                     {empresa})
                              .toString();
        for (const QString &c : caixas)
            planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET ID_PALLET = $1 WHERE NUMERO_CAIXA = $2"), {p, c});
        return p;
    }

    // The boxes' links and shipped weights, in box order.
    QString pesos(const QStringList &caixas)
    {
        // Each box gives "link weight/shipped weight", the link weight rounded to 3 decimals and
        // "-" for no link or no shipped weight; "-/- -/-" is two boxes, neither linked nor
        // shipped.
        return planta.sql(QStringLiteral("SELECT string_agg(coalesce(round(l.PESO, 3)::text, '-') || '/' || coalesce(le.PESO_EXPEDIDO::text, '-'), ' ' "
                                         "ORDER BY le.ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA le "
                                         "LEFT JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
                                         "WHERE le.NUMERO_CAIXA = ANY(string_to_array($1, ','))"),
                          {caixas.join(u',')})
            .toString();
    }

    static std::string mensagens(const korva::test::ScriptedOperator &o)
    {
        std::string s;
        for (const auto &c : o.calls)
            s += "\n  [" + c.title.toStdString() + " " + std::to_string(c.size) + "] " + c.text.toStdString();
        return s.empty() ? std::string(" (none)") : s;
    }
};

TEST_F(PalletPesagem, SharesOfTheNetInProportionToTheBoxes)
{
    const QStringList c{caixa(10), caixa(20), caixa(30)};
    const QString p = pallet(c);
    auto tela = abreBalanca();
    // Set before the pallet code in every test here, so the code goes into the pallet-at-the-scale
    // path.
    tela->state().v_confirma_peso_expedicao = 1;
    // The code arrives as a scale packet; the three boxes are held in cdsPalletTendal and nothing
    // is linked until the weighing is confirmed.
    tela->rotina().ComDataPacket1Packet(QStringLiteral("P") + p);
    ASSERT_TRUE(tela->state().vLendoPalletTendal) << mensagens(op);
    EXPECT_EQ(tela->rotina().pallets().cdsPalletTendal().size(), 3u);
    EXPECT_EQ(pesos(c), QStringLiteral("-/- -/- -/-"));

    // A net of 59 kg over boxes of 10, 20 and 30 (60 kg): 59·10/60 = 9.833, 59·20/60 = 19.667,
    // 59·30/60 = 29.500, adding up to 59.000 for the item.
    confirma(*tela, 59 + tela->state().valorTara);

    EXPECT_EQ(pesos(c), QStringLiteral("9.833/9.833 19.667/19.667 29.500/29.500")) << mensagens(op);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT QUANTIDADE_PESO::text FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                         {item})
                  .toString(),
              QStringLiteral("59.000"));
    // After the confirmed weighing the pallet state is cleared, ready for the next pallet.
    EXPECT_FALSE(tela->state().vLendoPalletTendal);
    EXPECT_TRUE(tela->rotina().pallets().cdsPalletTendal().empty());
}

TEST_F(PalletPesagem, BoxesWeighingNothingTogetherLeaveNothing)
{
    const QStringList c{caixa(10), caixa(20)};
    // The boxes are made first with their weights, then zeroed, so the proportional split has a
    // total of 0 to divide by.
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET PESO = 0 WHERE NUMERO_CAIXA = ANY(string_to_array($1, ','))"),
               {c.join(u',')});
    const QString p = pallet(c);
    auto tela = abreBalanca();
    tela->state().v_confirma_peso_expedicao = 1;
    tela->rotina().ComDataPacket1Packet(QStringLiteral("P") + p);
    ASSERT_TRUE(tela->state().vLendoPalletTendal) << mensagens(op);

    confirma(*tela, 59 + tela->state().valorTara);

    EXPECT_EQ(pesos(c), QStringLiteral("-/- -/-"));
    // palletSemPeso may come among other messages, so every call is searched.
    bool disse = false;
    for (const auto &m : op.calls)
        disse = disse || m.text == textos::palletSemPeso;
    EXPECT_TRUE(disse) << mensagens(op);
    // The pallet read ends even though nothing was linked.
    EXPECT_FALSE(tela->state().vLendoPalletTendal);
}

TEST_F(PalletPesagem, ARefusedBoxLeavesNothingOfThePallet)
{
    const QStringList c{caixa(10), caixa(20), caixa(30)};
    // Only the third box is cancelled; the pallet is still taken for weighing, and the refusal
    // comes at the confirmation.
    planta.sql(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE NUMERO_CAIXA = $1"), {c[2]});
    const QString p = pallet(c);
    auto tela = abreBalanca();
    tela->state().v_confirma_peso_expedicao = 1;
    tela->rotina().ComDataPacket1Packet(QStringLiteral("P") + p);
    ASSERT_TRUE(tela->state().vLendoPalletTendal) << mensagens(op);

    confirma(*tela, 59 + tela->state().valorTara);

    EXPECT_EQ(pesos(c), QStringLiteral("-/- -/- -/-")) << mensagens(op);
    // Nothing counted either: the two good boxes were not linked without the refused one.
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000000"));
}

} // namespace
