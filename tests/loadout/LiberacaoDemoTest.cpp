// The over-capacity release on the demo plant, as the README tells an operator to try it: the
// box that overloads load 7009's truck, and the child load 7005 released through its master.
// A program of its own, on a copy of the demo plant as it is loaded.
#include "PlantaDemo.h"
#include "HostFixture.h"
#include "LinhaRomaneio.h"
#include "Planta.h"

#include "host/U_KORVA.h"
#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/TF_ExpedicaoNovoJustificativaLiberacaoCarga.h"
#include "loads/TF_Verifica_Senha.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>

using namespace korva;
using korva::test::ScriptedOperator;
using korva::test::linhaDo;

namespace {

// This program's database is a copy of the demo plant.
const bool g_demo = korva::test::usaPlantaDemo();

const QString supervisor = QStringLiteral("libd_t_supervisor");
const QString motivo = QStringLiteral("Carga complementar autorizada");

class LiberacaoDemoTest : public korva::test::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7009")).toInt() == 0)
            GTEST_SKIP() << "no demo plant (KORVA_TEST_DEMO_TEMPLATE)";
        // The workstation the demo's scales were set up for.
        const QString estacao = planta.sql(QStringLiteral("SELECT min(ESTACAO) FROM KORVA_PCP.PARAMETRO_BALANCA")).toString();
        host::Workstation::current().computerName = [estacao] { return estacao; };
        host::Workstation::current().environment = [](const QString &) { return QString(); };
        // A supervisor of this program's own (the demo's password is not the tests' to know).
        senha = korva::test::TestDatabase::instance().ensureUser(supervisor);
        planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_LIBERAR_CARGA_EXP) "
                                  "VALUES (9501, 'Supervisor Demo', $1, 1) ON CONFLICT DO NOTHING"), {supervisor});
        sql(QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(1)"));
    }

    std::unique_ptr<loads::TF_ExpedicaoNovo> lista(double romaneio)
    {
        auto tela = std::make_unique<loads::TF_ExpedicaoNovo>();
        tela->setCriaDetalhe(&loadout::criaDetalhe);
        tela->FormShow();
        const int linha = linhaDo(*tela, romaneio);
        EXPECT_GE(linha, 0) << romaneio;
        if (linha >= 0)
            tela->DBGrid1->setCurrentIndex(tela->Q_Romaneio.index(linha, 0));
        return tela;
    }

    // The supervisor signs in, then types the reason and confirms it.
    void libera()
    {
        op.onModal([this](QWidget *w) {
            auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(w);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            dlg->Usuario->setText(supervisor);
            dlg->Senha->setFocus();
            QTest::keyClicks(dlg->Senha, senha);
            QTest::keyClick(dlg->Senha, Qt::Key_Return);
            return 0;
        });
        op.onModal([](QWidget *w) {
            auto *f = qobject_cast<loads::TF_ExpedicaoNovoJustificativaLiberacaoCarga *>(w);
            EXPECT_NE(f, nullptr);
            if (!f)
                return 0;
            f->dbmMotivo->setFocus();
            QTest::keyClicks(f->dbmMotivo, motivo);
            f->B_Confirmar->click();
            return 0;
        });
    }

    int liberacoes(double mestre, double pesagem)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP "
                                         "WHERE SEQUENCIAL_ROMANEIO = $1 AND ID_PESAGEM = $2"), {mestre, pesagem}).toInt();
    }

    korva::test::Planta planta;
    QString senha;
};

// 7009: box 10090001 takes truck GHI 7J89 over; "Liberar carga" releases it, the box is read and
// the divergence e-mail is queued with the six figures of the template; the next box goes in
// without a question.
TEST_F(LiberacaoDemoTest, BoxThatOverloadsLoad7009IsReadAfterARelease)
{
    auto tela = lista(7009);
    QStringList rotinas;
    bool lidas = false;
    op.onModal([&](QWidget *w) {
        auto *detalhe = qobject_cast<loadout::TF_ExpedicaoNovoDetalhe *>(w);
        EXPECT_NE(detalhe, nullptr);
        if (!detalhe)
            return 0;
        const db::ResultModel &p = detalhe->state().Q_Pedidos;
        for (int r = 0; r < p.rowCount(); ++r)
            if (p.value(r, QStringLiteral("SEQUENCIAL_PEDIDO")).toDouble() == 800901)
                detalhe->SelecionaPedido(r);
        op.answerOption(3);   // "Liberar carga"
        libera();
        for (const char *codigo : {"10090001", "10000203"}) {
            detalhe->EditCodBarra->setText(QString::fromLatin1(codigo));
            detalhe->EditCodBarraExit();
        }
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::MensagemExpedicao))
            rotinas << c.title;
        lidas = true;
        return 0;
    });
    tela->b_contarClick();
    ASSERT_TRUE(lidas);
    EXPECT_EQ(rotinas, QStringList{QStringLiteral("OpcaoCargaMaxima")});
    EXPECT_TRUE(op.callsOf(ScriptedOperator::Kind::Message).empty()) << op.callsOf(ScriptedOperator::Kind::Message)[0].text.toStdString();
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA IN ('10090001', '10000203') "
                                        "AND SEQUENCIAL_ITEM_PEDIDO = 8009011")).toInt(),
              2);
    EXPECT_EQ(liberacoes(7009, 511), 1);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT concat_ws('|', REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM) FROM KORVA.NOTIFICACAO "
                                        "WHERE CHAVE = '7009'")).toString(),
              QStringLiteral("expedicao@capivari.example|logistica@capivari.example|Liberação de carga acima da capacidade|"
                             "A carga do romaneio foi liberada acima da capacidade do veículo GHI 7J89.\n"
                             "Tara do veículo: 3100 kg\nCapacidade: 3500 kg\nCarregado: 3660 kg\nDiferença: -160 kg\n"
                             "Motivo: %1").arg(motivo));
}

// 7005, the child of 7001: its release is 7001's, for weighing 501, and the button goes off on both.
TEST_F(LiberacaoDemoTest, ChildLoad7005IsReleasedThroughItsMaster)
{
    auto tela = lista(7005);
    EXPECT_TRUE(tela->B_LiberarCarga->isVisibleTo(tela.get()));
    EXPECT_TRUE(tela->B_LiberarCarga->isEnabled());
    libera();
    tela->B_LiberarCarga->click();
    EXPECT_TRUE(op.modalActions.empty());
    EXPECT_EQ(liberacoes(7001, 501), 1);
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP WHERE SEQUENCIAL_ROMANEIO = 7005")).toInt(),
              0);
    for (double r : {7001.0, 7005.0}) {
        tela->DBGrid1->setCurrentIndex(tela->Q_Romaneio.index(linhaDo(*tela, r), 0));
        EXPECT_FALSE(tela->B_LiberarCarga->isEnabled()) << r;
    }
}

} // namespace
