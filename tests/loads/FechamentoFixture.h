#pragma once

// The load list with a supervisor at the dock who may close loads and reverse closures, a plant
// of loads in a line each, and the operator's hands on the approval and header windows.
#include "LinhaRomaneio.h"
#include "Planta.h"
#include "QtPrinters.h"
#include "ScriptedOperator.h"
#include "TestDatabase.h"

#include "host/DataModule.h"
#include "host/Seams.h"
#include "host/U_KORVA.h"
#include "host/plugin/Library.h"
#include "loads/CabecalhoRomaneio.h"
#include "loads/TF_ExpedicaoNovo.h"
#include "loads/TF_Login_Aprovacao.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <libpq-fe.h>

// Roles belong to the cluster the test programs share: each program names its own.
#ifndef KORVA_USUARIO_FECHAMENTO
#define KORVA_USUARIO_FECHAMENTO "fech_t_oper"
#endif

namespace korva::test {

inline QString usuarioSupervisor()
{
    return QStringLiteral(KORVA_USUARIO_FECHAMENTO);
}

inline const QString &senhaSupervisor()
{
    static const QString senha = [] {
        auto &tdb = TestDatabase::instance();
        const QString s = tdb.ensureUser(usuarioSupervisor());
        // The employee row keeps its user name in upper case with a trailing blank, as old rows
        // do; a second row whose name the session's would match as a LIKE pattern ('_' is any
        // character) holds every right.
        QString parecido = usuarioSupervisor();
        parecido.replace(u'_', u'x');
        tdb.admin(QStringLiteral(
            "INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_ENCERRAR_ROMANEIO_EXP, "
            "PERMITE_ESTORNO_FECH_EXPEDICAO, ALTERAR_NOTA_SAIDA) VALUES (9301, 'Supervisor Fechamento', $1, 1, 1, 1), "
            "(9302, 'Parecido', $2, 1, 1, 1)"), {usuarioSupervisor().toUpper() + u' ', parecido});
        return s;
    }();
    return senha;
}

class FechamentoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString senha = senhaSupervisor();
        session = std::make_unique<PgHandle>(TestDatabase::instance().connect(usuarioSupervisor(), senha));
        host::Library::instance().DBSync(session->get());
        host::Workstation::current().computerName = [] { return QStringLiteral("doca-teste"); };
        planta.sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
        planta.sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG, FORMA_FATURAMENTO, ARQUIVO_BALANCA_EXPEDICAO) "
                                  "VALUES (1, 'R', '/tmp/balanca.txt')"));
        planta.sql(QStringLiteral("UPDATE KORVA_RH.FUNCIONARIO SET PERMITE_ENCERRAR_ROMANEIO_EXP = 1, "
                                  "PERMITE_ESTORNO_FECH_EXPEDICAO = 1, ALTERAR_NOTA_SAIDA = 1 WHERE CODIGO_FUNCIONARIO = 9301"));
        empresa = planta.empresa();
        executaNoTeste(session->get(), QStringLiteral("SELECT KORVA.PKG_KORVA_SET_EMPRESA(%1)").arg(empresa));
        hoje = host::DataHoraServidor().date();
    }
    void TearDown() override
    {
        host::Library::instance().LibExit();
        host::Workstation::reset();
        session.reset();
    }

    std::unique_ptr<loads::TF_ExpedicaoNovo> abreTela()
    {
        auto tela = std::make_unique<loads::TF_ExpedicaoNovo>();
        tela->FormShow();
        tela->cbConcluido->setChecked(true);
        tela->AtualizaRomaneio();
        return tela;
    }
    static void selecionaRomaneio(loads::TF_ExpedicaoNovo &tela, double romaneio)
    {
        const int r = linhaDo(tela, romaneio);
        ASSERT_GE(r, 0) << romaneio;
        tela.DBGrid1->setCurrentIndex(tela.Q_Romaneio.index(r, 0));
    }

    // A load of today with one order per entry of `itens`, each with items shipped or not.
    double romaneio(const std::vector<std::vector<int>> &itens, const QString &local = QStringLiteral("L"))
    {
        const double r = planta.romaneio(empresa, QDateTime(hoje, QTime(9, 0)));
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.ROMANEIO SET LOCAL_EXPEDICAO = $2 WHERE SEQUENCIAL_ROMANEIO = $1"), {r, local});
        for (const auto &pedido : itens) {
            const double p = planta.pedido(r, empresa);
            for (int expedido : pedido)
                planta.item(p, expedido);
        }
        return r;
    }
    QVariant valor(const QString &sql, const QVariantList &valores = {}) { return planta.sql(sql, valores); }
    bool transacaoAberta() const { return PQtransactionStatus(session->get()) != PQTRANS_IDLE; }

    // The approver signs in with the right password, or presses Esc.
    void aprova(bool assina = true)
    {
        op.onModal([assina](QWidget *w) {
            auto *dlg = qobject_cast<loads::TF_Login_Aprovacao *>(w);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return 0;
            if (!assina) {
                QTest::keyClick(dlg->Senha, Qt::Key_Escape);
                return 0;
            }
            dlg->Senha->setFocus();
            QTest::keyClicks(dlg->Senha, senhaSupervisor());
            QTest::keyClick(dlg->Senha, Qt::Key_Return);
            return 0;
        });
    }
    // The header window, worked by `acao`.
    void noCabecalho(std::function<void(loads::TF_CabecalhoRomaneioFechamento &)> acao)
    {
        op.onModal([acao = std::move(acao)](QWidget *w) {
            auto *f = qobject_cast<loads::TF_CabecalhoRomaneioFechamento *>(w);
            EXPECT_NE(f, nullptr);
            if (f)
                acao(*f);
            return 0;
        });
    }
    // Typed into a box as the operator does (an empty text clears it).
    static void digita(QLineEdit *box, const QString &texto)
    {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        if (!texto.isEmpty())
            QTest::keyClicks(box, texto);
    }

    QStringList mensagens() const
    {
        QStringList m;
        for (const auto &c : op.callsOf(ScriptedOperator::Kind::Message))
            m << c.text;
        return m;
    }

    // Makes every write to the items (update or delete) of `pedido` fail, as a broken routine would.
    void falhaNoPedido(double pedido)
    {
        planta.sql(QStringLiteral("CREATE TABLE IF NOT EXISTS PUBLIC.TESTE_FALHA (PEDIDO numeric PRIMARY KEY)"));
        planta.sql(QStringLiteral(
            "CREATE OR REPLACE FUNCTION PUBLIC.TESTE_FALHA_ITEM() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
            "IF EXISTS (SELECT 1 FROM PUBLIC.TESTE_FALHA WHERE PEDIDO = OLD.SEQUENCIAL_PEDIDO) THEN "
            "RAISE EXCEPTION 'falha injetada'; END IF; RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END; END $$"));
        planta.sql(QStringLiteral("DROP TRIGGER IF EXISTS TESTE_FALHA_ITEM ON KORVA_VEN.ITEM_PEDIDO"));
        planta.sql(QStringLiteral("CREATE TRIGGER TESTE_FALHA_ITEM BEFORE UPDATE OR DELETE ON KORVA_VEN.ITEM_PEDIDO "
                                  "FOR EACH ROW EXECUTE FUNCTION PUBLIC.TESTE_FALHA_ITEM()"));
        planta.sql(QStringLiteral("INSERT INTO PUBLIC.TESTE_FALHA VALUES ($1)"), {pedido});
    }

    ScriptedOperator op;
    std::unique_ptr<PgHandle> session;
    Planta planta;
    int empresa = 0;
    QDate hoje;
};

} // namespace korva::test
