#pragma once

// The box-read plant of LeituraFixture with what taking boxes back off a load needs: a supervisor
// with the reversal right and an operator without it (real database users), two active reasons
// and an inactive one, and the reversal mode of the real screen entered as the operator would.
#include "LeituraFixture.h"

#include "loadout/estorno/ModoEstorno.h"
#include "loadout/estorno/TF_ExpedicaoNovoDetalheQtdeEstorno.h"
#include "forms/TNumEdit.h"
#include "loads/TF_Verifica_Senha.h"

#include <QComboBox>
#include <QToolButton>
#include <QtTest/QTest>

namespace korva::test {

class EstornoFixture : public LeituraFixture {
protected:
    void SetUp() override
    {
        LeituraFixture::SetUp();
        auto &tdb = TestDatabase::instance();
        senhaSupervisor = tdb.ensureUser(QStringLiteral("estorno_t_supervisor"));
        senhaOperador = tdb.ensureUser(QStringLiteral("estorno_t_operador"));
        planta.sql(QStringLiteral("INSERT INTO KORVA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, PERMITE_ESTORNO_EXPEDICAO) "
                                  "VALUES ($1, 'Supervisor', 'estorno_t_supervisor', 1), ($2, 'Operador', 'estorno_t_operador', 0) "
                                  "ON CONFLICT DO NOTHING"),
                   {planta.proximo(), planta.proximo()});
        // An inactive reason with the lowest id: it must neither be listed nor preselected.
        // The tests of this program share their database: the reasons are made once.
        const auto razao = [this](const char *descricao, int ativo) {
            planta.sql(QStringLiteral("INSERT INTO KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO (DESCRICAO, ATIVO) SELECT CAST($1 AS varchar), CAST($2 AS smallint) WHERE NOT EXISTS "
                                      "(SELECT 1 FROM KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO WHERE DESCRICAO = CAST($1 AS varchar))"),
                       {QString::fromUtf8(descricao), ativo});
            return planta.sql(QStringLiteral("SELECT ID_MOTIVO_ESTORNO_EXPEDICAO FROM KORVA_VEN.MOTIVO_ESTORNO_EXPEDICAO "
                                             "WHERE DESCRICAO = $1"), {QString::fromUtf8(descricao)}).toDouble();
        };
        // An inactive reason with the lowest id: it must neither be listed nor preselected.
        motivoInativo = razao("MOTIVO ANTIGO", 0);
        motivo = razao("CAIXA AVARIADA", 1);
        razao("LEITURA ERRADA", 1);
    }

    static loadout::estorno::ModoEstorno &modo(loadout::TF_ExpedicaoNovoDetalhe &tela)
    {
        return *loadout::estorno::ModoEstorno::de(tela);
    }

    // The password dialog, signed as `usuario`; an empty user cancels it.
    static ScriptedOperator::ModalAction assina(const QString &usuario, const QString &senha)
    {
        return [usuario, senha](QWidget *janela) {
            auto *dlg = qobject_cast<loads::TF_Verifica_Senha *>(janela);
            if (!dlg || usuario.isEmpty())
                return 0;
            dlg->Usuario->setText(usuario);
            dlg->Senha->setFocus();
            QTest::keyClicks(dlg->Senha, senha);
            QTest::keyClick(dlg->Senha, Qt::Key_Return);
            return 0;
        };
    }

    // The quantity dialog: `quantidade` typed, the reason at `linha` (-1 none), OK pressed; when
    // the dialog refuses it stays open and is cancelled. The reasons listed are kept.
    ScriptedOperator::ModalAction quantidade(const QString &quantidade, int linha = 0)
    {
        return [this, quantidade, linha](QWidget *janela) {
            auto *dlg = qobject_cast<loadout::estorno::TF_ExpedicaoNovoDetalheQtdeEstorno *>(janela);
            if (!dlg)
                return 0;
            motivosListados.clear();
            for (int i = 0; i < dlg->cmbMotivoEstorno->count(); ++i)
                motivosListados << dlg->cmbMotivoEstorno->itemText(i);
            motivoPreSelecionado = dlg->motivo();
            dlg->edtQuantidadeEstorno->setFocus();
            dlg->edtQuantidadeEstorno->setText(quantidade);
            dlg->cmbMotivoEstorno->setCurrentIndex(linha);
            dlg->B_OK->click();
            if (dlg->isVisible())
                dlg->B_Cancela->click();
            return dlg->result();
        };
    }

    // "E&stornar" answered Yes, signed by the supervisor, a batch of `n` boxes for the reason.
    void entraEstorno(loadout::TF_ExpedicaoNovoDetalhe &tela, ScriptedOperator &op, int n)
    {
        op.answer(QMessageBox::Yes);
        op.onModal(assina(QStringLiteral("estorno_t_supervisor"), senhaSupervisor));
        op.onModal(quantidade(QString::number(n)));
        modo(tela).B_Processo->click();
    }

    // The batch set as an authorised user would leave it, without the dialogs.
    void loteDireto(loadout::TF_ExpedicaoNovoDetalhe &tela, int n)
    {
        tela.state().quantidadeEstorno = n;
        tela.state().codigoMotivoEstorno = motivo;
        modo(tela).rotina().LigaEstorno(QStringLiteral("ESTORNO_T_SUPERVISOR"));
    }

    int arquivados(const QString &numero)
    {
        return planta.sql(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE_ESTORNO WHERE NUMERO_CAIXA = $1"),
                          {numero}).toInt();
    }

    QString senhaSupervisor, senhaOperador;
    double motivo = 0, motivoInativo = 0;
    QStringList motivosListados;
    double motivoPreSelecionado = -1;
};

} // namespace korva::test
