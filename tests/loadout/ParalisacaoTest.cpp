// The stoppage register on the real detail screen: the dialog, its reasons and their registry,
// and the read that ends a load's stoppages.
#include "FormsTestSupport.h"
#include "LeituraFixture.h"
#include "PesquisaDriver.h"

#include "loadout/paralisacao/TF_ExpedicaoParalisacao.h"
#include "loadout/paralisacao/TF_MotivoParalisacao.h"
#include "forms/TNumEdit.h"
#include "host/DataModule.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace korva;
using korva::test::PesquisaDriver;
using korva::test::ScriptedOperator;
using loadout::paralisacao::TF_ExpedicaoParalisacao;

namespace {

// Fixture with the load's stoppages cleared and one known reason whose id is kept in `motivo`.
class ParalisacaoTest : public korva::test::LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        // Stoppages left by earlier tests on this load would otherwise show up in
        // `paralisacoes()`.
        planta.sql(QStringLiteral("DELETE FROM KORVA_PCP.PARALISACAO WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio});
        motivo = planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.MOTIVO_PARALISACAO (ID_MOTIVO_PARALISACAO, DESCRICAO_MOTIVO, "
                                           "OBSERVACAO) VALUES (nextval('KORVA_PCP.SQ_MOTIVO_PARALISACAO'), "
                                           "'FALTA DE ENERGIA', 'GERADOR') RETURNING ID_MOTIVO_PARALISACAO")).toDouble();
    }
    // The stoppages of the load: "reason,user,open" in id order.
    QString paralisacoes()
    {
        // Returns an empty string, not NULL, when the load has no stoppage, thanks to coalesce.
        return planta.sql(QStringLiteral(
            "SELECT coalesce(string_agg(concat_ws(',', ID_MOTIVO_PARALISACAO, USUARIO, "
            "       CASE WHEN DATA_FINAL IS NULL THEN 'aberta' ELSE 'fechada' END), ';' ORDER BY ID_PARALISACAO), '') "
            "  FROM KORVA_PCP.PARALISACAO WHERE SEQUENCIAL_ROMANEIO = $1"), {romaneio}).toString();
    }
    // Opens the dialog from the screen's button and runs `age` on it.
    void naParalisacao(loadout::TF_ExpedicaoNovoDetalhe &tela, const std::function<void(TF_ExpedicaoParalisacao &)> &age)
    {
        // The handler catches the next modal dialog and runs `age` on it. A dialog of another type
        // fails the test and is left alone.
        op.onModal([&](QWidget *janela) {
            auto *dlg = qobject_cast<TF_ExpedicaoParalisacao *>(janela);
            EXPECT_NE(dlg, nullptr);
            if (dlg)
                age(*dlg);
            return 0;
        });
        // The click runs synchronously through the modal, so `age` may capture the caller's locals
        // by reference.
        tela.B_Paralisacao->click();
    }
    // The id of the reason inserted in SetUp.
    double motivo = 0;
};

TEST_F(ParalisacaoTest, SavesTheReasonWithTheTimeShownAtOpeningAndLeavesNothingOtherwise)
{
    auto tela = abreTela();
    // The & marks the button's keyboard mnemonic.
    EXPECT_EQ(tela->B_Paralisacao->text(), QStringLiteral("&Paralização"));
    ASSERT_NE(tela->findChild<QAction *>(QStringLiteral("Paralisacao1")), nullptr);

    // Looked up, shown, saved.
    QVariant mostrada;
    naParalisacao(*tela, [&](TF_ExpedicaoParalisacao &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Paralisação"));
        EXPECT_EQ(d.lblRomaneio->text(), QString::number(qlonglong(romaneio)));
        EXPECT_EQ(d.lblPedido->text(), QString::number(qlonglong(pedido)));
        EXPECT_EQ(d.lblUsuario->text(), usuario);
        EXPECT_EQ(d.lblMotivo->text(), QStringLiteral("-"));
        // The start time shown when the dialog opens. The saved DATA_INICIAL is compared with it.
        mostrada = d.data;
        // F3 in the reason field opens this lookup. The test checks its columns and defaults,
        // searches "ENERGIA" and picks the row with Enter.
        op.onPesquisa([&](PesquisaDriver &p) {
            EXPECT_EQ(p.titulosVisiveis(), (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição"),
                                                        QStringLiteral("Observação")}));
            EXPECT_EQ(p.operadorAtual(), QStringLiteral("Contendo"));
            EXPECT_EQ(p.colunaAtual(), QStringLiteral("Descrição"));
            p.digita(QStringLiteral("ENERGIA"));
            p.pesquisa();
            p.enterNaGrade();
        });
        d.NumEdit1->setFocus();
        QTest::keyClick(d.NumEdit1, Qt::Key_F3);
        EXPECT_EQ(d.NumEdit1->Value(), motivo);
        EXPECT_EQ(d.lblMotivo->text(), QStringLiteral("FALTA DE ENERGIA"));
        // The start is the time of the opening, not of the save.
        planta.sql(QStringLiteral("SELECT pg_sleep(0.02)"));
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(paralisacoes(), QStringLiteral("%1,%2,aberta").arg(qlonglong(motivo)).arg(usuario));
    // The start must equal the time shown at opening, not the save time.
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT DATA_INICIAL FROM KORVA_PCP.PARALISACAO WHERE SEQUENCIAL_ROMANEIO = $1"),
                         {romaneio}).toDateTime(), mostrada.toDateTime());

    // A second one while the first is open; the reason typed; an unknown reason shows nothing.
    naParalisacao(*tela, [&](TF_ExpedicaoParalisacao &d) {
        d.NumEdit1->setFocus();
        // 99999 is assumed to match no reason. Enter looks it up and clears the label.
        d.NumEdit1->setText(QStringLiteral("99999"));
        QTest::keyClick(d.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(d.lblMotivo->text(), QString());
        d.NumEdit1->setText(QString::number(qlonglong(motivo)));
        // The exit handler is called directly to look up the valid code typed.
        d.NumEdit1Exit();
        EXPECT_EQ(d.lblMotivo->text(), QStringLiteral("FALTA DE ENERGIA"));
        d.B_Grava->click();
    });
    const QString duas = QStringLiteral("%1,%2,aberta;%1,%2,aberta").arg(qlonglong(motivo)).arg(usuario);
    // Two open stoppages on one load are accepted.
    EXPECT_EQ(paralisacoes(), duas);

    // Reason 0 (the field left empty): the database refuses it, the dialog stays open.
    naParalisacao(*tela, [&](TF_ExpedicaoParalisacao &d) {
        // Collects the database error instead of showing it. It lives only while this lambda runs.
        korva::test::RecordingErrorHandler erros;
        d.B_Grava->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(erros.messages.size(), 1u);
        // Only the name of the table is required in the error text.
        EXPECT_TRUE(erros.messages[0].contains(QStringLiteral("PARALISACAO"), Qt::CaseInsensitive))
            << erros.messages[0].toStdString();
        d.close();
    });
    // "Sair" writes nothing.
    naParalisacao(*tela, [&](TF_ExpedicaoParalisacao &d) {
        d.NumEdit1->setText(QString::number(qlonglong(motivo)));
        // Leaving through B_Sair with a valid reason typed must not write a row.
        d.findChild<QToolButton *>(QStringLiteral("B_Sair"))->click();
    });
    EXPECT_EQ(paralisacoes(), duas);
}

TEST_F(ParalisacaoTest, AReadEndsEveryOpenStoppageOfTheLoadOnTheServersClock)
{
    // Another load's stoppage stays open.
    const double outro = planta.romaneio(empresa, hoje);
    // Two open stoppages on this load and one on another, all started five minutes ago on the
    // server's clock.
    for (double r : {romaneio, romaneio, outro})
        planta.sql(QStringLiteral("INSERT INTO KORVA_PCP.PARALISACAO (ID_MOTIVO_PARALISACAO, SEQUENCIAL_ROMANEIO, DATA_INICIAL) "
                                  "VALUES ($1, $2, localtimestamp - interval '5 minutes')"), {motivo, r});
    // The workstation's clock three hours ahead.
    host::Workstation::current().now = [] { return QDateTime::currentDateTime().addSecs(3 * 3600); };
    auto tela = abreTela();
    const QString numero = caixa(20);
    // Any accepted read of a box ends the stoppages.
    le(*tela, numero);
    ASSERT_EQ(links(numero), 1);
    // Orders this load's rows first, since false sorts before true, then by id. The other load's
    // row comes last and must still be open.
    EXPECT_EQ(planta.sql(QStringLiteral(
                  "SELECT string_agg(CASE WHEN DATA_FINAL IS NULL THEN 'aberta' "
                  "                       WHEN DATA_FINAL BETWEEN DATA_INICIAL AND localtimestamp THEN 'no relógio do servidor' "
                  "                       ELSE DATA_FINAL::text END, ';' ORDER BY SEQUENCIAL_ROMANEIO <> $1, ID_PARALISACAO) "
                  "  FROM KORVA_PCP.PARALISACAO WHERE SEQUENCIAL_ROMANEIO IN ($1, $2)"), {romaneio, outro}).toString(),
              QStringLiteral("no relógio do servidor;no relógio do servidor;aberta"));
}

TEST_F(ParalisacaoTest, ReasonRegistryFollowsTheRightsAndKeepsItsTextsInCapitals)
{
    db::Connection &db = host::Database1();
    // Sets the program name for the whole session (false means not transaction-local). The
    // permission rows inserted below use this same name.
    sql(QStringLiteral("SELECT set_config('korva.programa', 'MOTIVO_PARALISACAO_TESTE', false)"));
    struct Caso {
        const char *coluna;
        bool novo, exclui;
        const char *altera;
    };
    // No row means all rights. NO_INSERT disables B_Novo, NO_DELETE disables B_Exclui, and
    // NO_UPDATE turns Altera into Visualiza.
    for (const Caso &c : {Caso{nullptr, true, true, "&Altera"}, Caso{"NO_INSERT", false, true, "&Altera"},
                          Caso{"NO_UPDATE", true, true, "&Visualiza"}, Caso{"NO_DELETE", true, false, "&Altera"}}) {
        SCOPED_TRACE(c.coluna ? c.coluna : "all rights");
        // Clears the rows through the admin connection before each case, so only one restriction
        // applies at a time.
        korva::test::TestDatabase::instance().admin(
            QStringLiteral("DELETE FROM KORVA.PERMISSAO_PROGRAMA WHERE PROGRAMA = 'MOTIVO_PARALISACAO_TESTE'"));
        if (c.coluna)
            korva::test::TestDatabase::instance().admin(
                QStringLiteral("INSERT INTO KORVA.PERMISSAO_PROGRAMA (USUARIO, PROGRAMA, %1) "
                               "VALUES ($1, 'MOTIVO_PARALISACAO_TESTE', 1)").arg(QLatin1String(c.coluna)), {usuario});
        // The list is built after the rights are set, because it reads them when constructed or
        // shown.
        loadout::paralisacao::TF_MotivoParalisacao lista(db);
        lista.show();
        EXPECT_EQ(lista.windowTitle(), QStringLiteral("Motivos para Paralisação do Embarque"));
        EXPECT_EQ(lista.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(lista.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(lista.B_Altera->text(), QString::fromLatin1(c.altera));
        lista.close();
    }
    // Removes the last restriction so that B_Novo is enabled for the insert below.
    korva::test::TestDatabase::instance().admin(
        QStringLiteral("DELETE FROM KORVA.PERMISSAO_PROGRAMA WHERE PROGRAMA = 'MOTIVO_PARALISACAO_TESTE'"));
    // A new reason: its key from the sequence, typed letters in capitals.
    loadout::paralisacao::TF_MotivoParalisacao lista(db);
    lista.show();
    // The key the detail dialog must propose, one past the sequence's last value.
    const double proximo = planta.sql(QStringLiteral("SELECT last_value + 1 FROM KORVA_PCP.SQ_MOTIVO_PARALISACAO")).toDouble();
    op.onModal([&](QWidget *janela) {
        auto *d = qobject_cast<loadout::paralisacao::TF_MotivoParalisacaoDetalhe *>(janela);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Motivo Paralisação Detalhe"));
        EXPECT_EQ(d->edtCodigo->text(), QString::number(qlonglong(proximo)));
        d->edtDescricao->setFocus();
        QTest::keyClicks(d->edtDescricao, QStringLiteral("chuva forte"));
        d->edtObservacao->setFocus();
        QTest::keyClicks(d->edtObservacao, QStringLiteral("p"));
        // "á" is sent as a text-only key event because it has no plain key code.
        QTest::sendKeyEvent(QTest::Click, d->edtObservacao, Qt::Key_unknown, QStringLiteral("á"), Qt::NoModifier);
        QTest::keyClicks(d->edtObservacao, QStringLiteral("tio alagado"));
        // The save stores both texts in capitals, accents included, as the query below checks.
        d->B_Grava->click();
        EXPECT_FALSE(d->isVisible());
        return 0;
    });
    // No database error may arise from the insert.
    korva::test::RecordingErrorHandler erros;
    lista.B_Novo->click();
    EXPECT_TRUE(erros.messages.empty());
    EXPECT_EQ(planta.sql(QStringLiteral("SELECT DESCRICAO_MOTIVO || '/' || OBSERVACAO FROM KORVA_PCP.MOTIVO_PARALISACAO "
                                        "WHERE ID_MOTIVO_PARALISACAO = $1"), {proximo}).toString(),
              QStringLiteral("CHUVA FORTE/PÁTIO ALAGADO"));
    // After the insert the list's query holds every reason in the table.
    EXPECT_EQ(lista.Q_MotivoParalisacao.recordCount(),
              planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_PCP.MOTIVO_PARALISACAO")).toInt());
}

} // namespace
