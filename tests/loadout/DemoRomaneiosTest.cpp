// The demo plant's loads as the README tells them: each one listed (or not) with its status, and
// opened through the load list's checks into the real detail screen, or refused with the
// dock's message. A program of its own, on a copy of the demo plant as it is loaded.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "LinhaRomaneio.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/TF_ExpedicaoPlaca.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace korva;
using korva::test::ScriptedOperator;

using korva::test::linhaDo;

namespace {

// This program's database is a copy of the demo plant.
const bool g_demo = korva::test::usaPlantaDemo();

class DemoRomaneiosTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7001")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // The workstation the demo's scales were set up for.
        const QString estacao = planta.sql(QStringLiteral("SELECT min(ESTACAO) FROM KORVA_PCP.PARAMETRO_BALANCA")).toString();
        host::Workstation::current().computerName = [estacao] { return estacao; };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
    }

    // The load list of a company as it opens, every status box ticked or Concluído left as it is.
    std::unique_ptr<loads::TF_ExpedicaoNovo> lista(int empresa, bool concluido)
    {
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        auto tela = std::make_unique<loads::TF_ExpedicaoNovo>();
        tela->setCriaDetalhe(&loadout::criaDetalhe);
        tela->FormShow();
        if (concluido) {
            tela->cbConcluido->setChecked(true);
            tela->AtualizaRomaneio();
        }
        return tela;
    }

    korva::test::Planta planta;
};

TEST_F(DemoRomaneiosTest, LoadsOpenOrRefuseAsTheReadmeSays)
{
    struct Caso {
        double romaneio;
        int empresa;
        const char *situacao;   // the list's status; nullptr: not listed at all
        bool soConcluido;       // listed only with "Concluído" ticked
        const char *placa;      // typed into the plate dialog when the company asks for it
        const char *recusa;     // the beginning of the refusal; nullptr: the detail screen opens
    };
    const Caso casos[] = {
        {7001, 1, "PENDENTE", false, nullptr, nullptr},
        {7002, 1, "PROCESSO", false, nullptr, nullptr},
        {7003, 1, "CONCLUIDO", true, nullptr, nullptr},
        {7004, 1, "PENDENTE", false, nullptr, "Este Romaneio não está liberado para começar a Expedir! "},
        {7005, 1, "PENDENTE", false, nullptr, nullptr},
        {7006, 1, nullptr, false, nullptr, nullptr},
        {7008, 1, "PROCESSO", false, nullptr, nullptr},
        {7009, 1, "PROCESSO", false, nullptr, nullptr},
        {7101, 2, "PENDENTE", false, "JKL 2M34", nullptr},
        {7106, 2, "PENDENTE", false, "PQR 8S90", "Atenção! Para expedir é necessário pesar a Entrada do Caminhão!"},
        {7107, 2, "PENDENTE", false, "STU 1V23",
         "Atenção! O Caminhão encontra-se com diferença de peso fora do limite de tolerância"},
        {7102, 2, "PROCESSO", false, nullptr, nullptr},
        {7103, 2, "CONCLUIDO", true, nullptr, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "romaneio " << c.romaneio);
        ScriptedOperator op;
        if (c.soConcluido) {
            EXPECT_LT(linhaDo(*lista(c.empresa, false), c.romaneio), 0) << "listed without Concluído";
        }
        auto tela = lista(c.empresa, true);
        const int linha = linhaDo(*tela, c.romaneio);
        if (!c.situacao) {
            EXPECT_LT(linha, 0);
            continue;
        }
        ASSERT_GE(linha, 0);
        EXPECT_EQ(tela->Q_Romaneio.value(linha, QStringLiteral("SITUACAO")).toString(), QString::fromLatin1(c.situacao));
        tela->DBGrid1->setCurrentIndex(tela->Q_Romaneio.index(linha, 0));

        // The plate dialog (when it comes) gets the truck's plate; the detail screen shows the load.
        int placas = 0;
        double aberto = 0;
        int pedidos = 0;
        const auto janela = [&](QWidget *w) {
            if (auto *placa = qobject_cast<loads::TF_ExpedicaoPlaca *>(w)) {
                ++placas;
                placa->MaskEdit1->setText(QString::fromUtf8(c.placa ? c.placa : ""));
                placa->B_OK->click();
                return 1;
            }
            if (auto *detalhe = qobject_cast<loadout::TF_ExpedicaoNovoDetalhe *>(w)) {
                aberto = detalhe->state().romaneio();
                pedidos = detalhe->state().Q_Pedidos.rowCount();
            }
            return 0;
        };
        op.onModal(janela);
        op.onModal(janela);
        tela->b_contarClick();

        EXPECT_EQ(placas, c.placa ? 1 : 0);
        const auto avisos = op.callsOf(ScriptedOperator::Kind::Message);
        if (c.recusa) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_TRUE(avisos[0].text.startsWith(QString::fromUtf8(c.recusa))) << avisos[0].text.toStdString();
            EXPECT_EQ(aberto, 0);
        } else {
            EXPECT_TRUE(avisos.empty()) << avisos.front().text.toStdString();
            EXPECT_EQ(aberto, c.romaneio);
            EXPECT_GT(pedidos, 0);
        }
    }
}

} // namespace
