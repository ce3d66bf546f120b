// Box reads through the real detail screen: an accepted read and what it leaves behind, the
// same label read twice.
#include "LeituraFixture.h"

#include "db/Connection.h"

#include <QLabel>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

class LeituraCaixaTest : public korva::test::LeituraFixture {};

TEST_F(LeituraCaixaTest, AcceptedReadLinksTheBoxAndRefreshesTheScreen)
{
    const QString numero = caixa(20.5);
    ScriptedOperator op;
    auto tela = abreTela();
    le(*tela, numero);

    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).empty())
        << op.calls.front().text.toStdString();
    EXPECT_TRUE(tela->state().gravou);
    EXPECT_EQ(links(numero), 1);
    // the box is shipped and the item's totals follow
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT EXPEDIDO FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toInt(), 1);
    EXPECT_DOUBLE_EQ(planta.sql(QStringLiteral("SELECT QUANTIDADE_PESO FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $1"),
                                {item}).toDouble(), 20.5);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000001"));
    EXPECT_FALSE(tela->pnlEtiquetaExpedida->isHidden());
    EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
    EXPECT_DOUBLE_EQ(tela->state().item(QStringLiteral("PESADO")).toDouble(), 20.5);
    EXPECT_FALSE(sql(QStringLiteral("SELECT 1")).isNull());
}

} // namespace
