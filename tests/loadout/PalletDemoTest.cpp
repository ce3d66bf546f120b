// The demo plant's pallets read as the README tells an operator to try them, through the real
// detail screen: the 60-box pallet read whole into its item with one counter and the item's
// totals on the screen, each refused pallet with its message and nothing read, and company 2's
// pallet read whole or not at all.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pallet/LeituraPallet.h"

#include <QLabel>
#include <QLineEdit>

using namespace korva;
using korva::test::ScriptedOperator;
namespace textos = korva::loadout::pallet::textos;

namespace {

const bool g_demo = korva::test::usaPlantaDemo();

class PalletDemoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // Skips every test of the suite when demo load 7150 is not in the database, so a database
        // without the demo plant reports them as skipped, not failed.
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7150")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // The screen sees a fixed computer name, and every environment lookup answers with an
        // empty QString, so a read does not depend on the machine running the test.
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-demo"); };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
    }

    // Sets the session's company with PKG_KORVA_SET_EMPRESA before building the screen, then opens
    // it with a minimal context: the load, the company, stock-control version 1 and TIPO_EXPEDICAO
    // "A". FormShow runs before the screen is returned, so a test can read at once.
    std::unique_ptr<loadout::TF_ExpedicaoNovoDetalhe> abre(int empresa, double romaneio)
    {
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        loads::ContextoExpedicao c;
        c.sequencialRomaneio = romaneio;
        c.empresa = empresa;
        c.versaoControleEstoque = 1;
        c.parametros = {{QStringLiteral("TIPO_EXPEDICAO"), QStringLiteral("A")}};
        auto tela = std::make_unique<loadout::TF_ExpedicaoNovoDetalhe>(c);
        tela->FormShow();
        return tela;
    }

    // Calls EditCodBarraExit directly after filling the barcode field, so the whole read has run
    // when this returns and op.calls can be checked right away.
    static void le(loadout::TF_ExpedicaoNovoDetalhe &tela, const QString &codigo)
    {
        tela.EditCodBarra->setText(codigo);
        tela.EditCodBarraExit();
    }

    // A box counts for the pallet by ID_PALLET or, when that is null, by ID_PALLET_EXPEDICAO. Only
    // links from the last 10 minutes are counted, so a link the demo plant already holds
    // (P915007's box read an hour ago) is left out.
    int linksDoPallet(int pallet)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
                                         "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = l.ID_LOTE_ENTRADA "
                                         " WHERE coalesce(le.ID_PALLET, le.ID_PALLET_EXPEDICAO) = $1 "
                                         "   AND l.DATA_MOVIMENTACAO > localtimestamp - interval '10 minutes'"),
                          {pallet})
            .toInt();
    }

    // Formats each recorded call as "[title size] text" for failure output, or " (none)" when
    // nothing was shown.
    static std::string mensagens(const ScriptedOperator &o)
    {
        std::string s;
        for (const auto &c : o.calls)
            s += "\n  [" + c.title.toStdString() + " " + std::to_string(c.size) + "] " + c.text.toStdString();
        return s.empty() ? std::string(" (none)") : s;
    }

    korva::test::Planta planta;
};

TEST_F(PalletDemoTest, PalletsOfTheReadmeOnLoad7150)
{
    auto tela = abre(1, 7150);
    struct Caso {
        const char *codigo;
        int pallet;
        QString texto;
    };
    const Caso recusados[] = {
        {"P915002", 915002,
         QStringLiteral("Operação não permitida! Existem etiquetas bloqueadas pelo Setor: 1-QUALIDADE! Pelo motivo: "
                        "1-ANÁLISE DE TEMPERATURA dentro deste Pallet! Verifique!")},
        {"P915003", 915003, textos::bloqueioProducao},
        {"P915004", 915004, textos::sif.arg(QStringLiteral("7777"), QStringLiteral("TONELLI"))},
        {"P915005", 915005, textos::semCodigoBarras.arg(QStringLiteral("1599"))},
        {"P915006", 915006, textos::palletVazio},
        {"P915099", 915099, textos::palletInvalido},
        {"PABC", 0, textos::palletInvalido},
    };
    // Each refused code must give exactly one message, with the expected text, and link nothing;
    // for "PABC" the id 0 only checks that no pallet 0 was touched.
    for (const Caso &c : recusados) {
        SCOPED_TRACE(c.codigo);
        op.calls.clear();
        le(*tela, QString::fromLatin1(c.codigo));
        ASSERT_EQ(op.calls.size(), 1u) << mensagens(op);
        EXPECT_EQ(op.calls[0].text, c.texto) << mensagens(op);
        EXPECT_EQ(linksDoPallet(c.pallet), 0);
    }

    op.calls.clear();
    // The good pallet reads in silence: 60 links, the counter zero-padded to six digits, and the
    // item's weight total both in the table and on the screen.
    le(*tela, QStringLiteral("P915001"));
    EXPECT_TRUE(op.calls.empty()) << mensagens(op);
    EXPECT_EQ(linksDoPallet(915001), 60);
    EXPECT_EQ(tela->txtContador->text(), QStringLiteral("000060"));
    const QString total = planta.sql(QStringLiteral("SELECT QUANTIDADE_PESO::text FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 8150011"))
                              .toString();
    // Compared as the column's text cast, so the three decimals must match too.
    EXPECT_EQ(total, QStringLiteral("1217.700"));
    EXPECT_EQ(tela->state().item(QStringLiteral("PESO_TOTAL")).toDouble(), 1217.7);

    // one box read an hour ago into the other order: refused, the other two read
    op.calls.clear();
    le(*tela, QStringLiteral("P915007"));
    // Two, not three: the box linked an hour ago is outside linksDoPallet's window.
    EXPECT_EQ(linksDoPallet(915007), 2) << mensagens(op);
}

TEST_F(PalletDemoTest, Company2ReadsPalletsWhole)
{
    auto tela = abre(2, 7151);
    // Company 2 refuses this pallet whole: the last message is palletRecusado and none of its
    // boxes is linked.
    le(*tela, QStringLiteral("P915102"));
    EXPECT_EQ(linksDoPallet(915102), 0);
    ASSERT_FALSE(op.calls.empty());
    EXPECT_EQ(op.calls.back().text, textos::palletRecusado.arg(QStringLiteral("915102"), QStringLiteral("15010202"))) << mensagens(op);

    op.calls.clear();
    le(*tela, QStringLiteral("P915101"));
    EXPECT_TRUE(op.calls.empty()) << mensagens(op);
    // All ten boxes of the other pallet are linked, with no message.
    EXPECT_EQ(linksDoPallet(915101), 10);
}

} // namespace
