// The demo plant's load 7030 taken apart as the README tells the supervisor to: a box back to
// stock and to its shelf place, a box whose place another box took, a box of an invoiced order.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/estorno/ModoEstorno.h"

#include <QLineEdit>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

const bool g_demo = korva::test::usaPlantaDemo();

class EstornoDemoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7030")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-demo"); };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
    }

    QString lugar(const char *posicao)
    {
        return planta.sql(QStringLiteral(
            "SELECT coalesce(le.NUMERO_CAIXA, '-') || '/' || coalesce(ip.DATA_MOVIMENTACAO::text, '-') "
            "  FROM KORVA_PCP.ITEM_PRATELEIRA ip LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = ip.ID_LOTE_ENTRADA "
            " WHERE ip.ID_PRATELEIRA = 1 AND ip.POSICAO = $1"), {QString::fromLatin1(posicao)}).toString();
    }

    int links(const char *numero)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"),
                          {QString::fromLatin1(numero)}).toInt();
    }

    korva::test::Planta planta;
};

TEST_F(EstornoDemoTest, Load7030AsTheReadmeTellsIt)
{
    ScriptedOperator op;
    loads::ContextoExpedicao c;
    c.sequencialRomaneio = 7030;
    c.empresa = 1;
    c.versaoControleEstoque = 1;
    c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
    auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
    tela->FormShow();
    ASSERT_EQ(tela->state().pedido(QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble(), 803001);
    ASSERT_EQ(lugar("4"), QStringLiteral("10003001/%1 07:31:00").arg(QDate::currentDate().toString(Qt::ISODate)));
    tela->state().quantidadeEstorno = 3;
    tela->state().codigoMotivoEstorno = 1;
    loadout::estorno::ModoEstorno::de(*tela)->rotina().LigaEstorno(QStringLiteral("SUPERVISOR"));
    const auto le = [&](const char *codigo) {
        op.calls.clear();
        tela->EditCodBarra->setText(QString::fromLatin1(codigo));
        tela->EditCodBarraExit();
        QStringList m;
        for (const auto &call : op.callsOf(ScriptedOperator::Kind::MensagemExpedicao))
            m << call.text;
        return m;
    };

    EXPECT_EQ(le("10003001"), QStringList());
    EXPECT_EQ(links("10003001"), 0);
    EXPECT_EQ(lugar("4"), QStringLiteral("10003001/-"));
    EXPECT_EQ(le("10003002"), QStringList{QStringLiteral("A caixa deve ser Reprocessada antes de voltar ao estoque !")});
    EXPECT_EQ(links("10003002"), 0);
    EXPECT_EQ(lugar("5"), QStringLiteral("10003003/-"));
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT CAIXAS_LIDAS FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 8030011")).toInt(), 0);

    // the invoiced order takes no code from the field; the reader's packet is refused
    for (int r = 0; r < tela->state().Q_Pedidos.rowCount(); ++r)
        if (tela->state().Q_Pedidos.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == 803002)
            tela->SelecionaPedido(r);
    EXPECT_FALSE(tela->EditCodBarra->isEnabled());
    op.calls.clear();
    tela->ComDataPacket1Packet(QStringLiteral("10003004\r\n"));
    ASSERT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao).size(), 1u);
    EXPECT_EQ(op.callsOf(ScriptedOperator::Kind::MensagemExpedicao)[0].text, QStringLiteral("Pedido Faturado. Impossível estornar !"));
    EXPECT_EQ(links("10003004"), 1);
    EXPECT_EQ(tela->state().quantidadeEstornada, 2);
}

} // namespace
