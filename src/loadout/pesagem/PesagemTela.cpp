// The detail screen's scale mode and weighing panel handlers: switching to scale mode, the
// panel's fields, the confirmation, closing an item and releasing an order for invoicing.
#include "loadout/TF_ExpedicaoNovoDetalhe.h"

#include "ConfirmaPesagem.h"
#include "PainelPesagem.h"
#include "RotinaPainelPesagem.h"

#include "loadout/CarcacaTela.h"
#include "loadout/carcaca/RotinaCarcaca.h"

#include "devices/ComboBalanca.h"
#include "forms/Operator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace korva::loadout {

using forms::Operator;

void TF_ExpedicaoNovoDetalhe::rbEmbarqueBalancaClick()
{
    EstadoDetalhe &e = *estado;
    const devices::TParametrizacaoPeriferico &p = e.parametroPeriferico;
    const bool tendal = !e.Q_LinhaProducao.isEmpty();
    // 1. A reader is needed for the labels of the weighed boxes.
    const bool semLeitor = p.PortaComunicacaoLeitor.trimmed().isEmpty() && p.TipoLeitor != QLatin1String("L");
    if (semLeitor) {
        Operator::current().MostraMensagem(
            QStringLiteral("\r\nÉ necessário configurar a porta do Leitor no Parâmetros de Produção! "), 20, true);
    } else {
        // 2. Traceability labels.
        const bool rastreio = modoBalanca()
                              && db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1;
        panel_rastreabilidade->setVisible(rastreio);
        if (rastreio)
            cbLeituraEtiqueta->setChecked(true);
        Panel5->hide();
        // 3.
        B_UltimaEtiqueta->setEnabled(true);
        cbLeituraDePallets->hide();
        cbImprimeEtiquetaCliente->hide();
        btnEtiquetaCliente->hide();
        cbImprimeEtqAut->show();
        cbPesaAutomatico->show();
        lblLinhaProducao->show();
        DBLookupLinhaProducao->show();
        if (!tendal)
            Operator::current().MostraMensagem(
                QStringLiteral("\r\nUsuário sem permissão nas Linhas de Produção do Tipo Tendal! "), 20, true);
        // 5. The lot.
        const bool haLote = rotinaPesagem->BuscaLote();
        // 6. The production date.
        painelPesagem->defineDataProducao(rotinaPesagem->DataProducaoInicial());
        // 7. The scale.
        AbreBalanca(haLote);
        // 8. The panel is usable by users of a tendal line, who may weigh at once.
        pnlPesagem->setEnabled(true);
        painelPesagem->habilitaCampos(tendal);
        if (tendal)
            leituraBalanca->Nova_Pesagem = true;
        // 9. The orders again, in loading order, on the current order.
        m_telaLeitura->atualizaPedidos(db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))));
        // 10.
        rotinaPesagem->ConfigurarImpressaoAutomatica(produtoAtual());
        // 11.
        if (tendal)
            painelPesagem->focaProduto();
    }
    // 12.
    ConfiguraModoLeitor();
    e.gravarDataabateLoteEntrada = modoBalanca();
    B_Confirma->setEnabled(false);
    devices::AjustarComboBalanca(cmbBalanca, lblBalanca, modoBalanca(), qryBalanca.RecordCount());
}

void TF_ExpedicaoNovoDetalhe::NumEdit1Exit()
{
    rotinaPesagem->NumEdit1Exit();
}

void TF_ExpedicaoNovoDetalhe::NumEdit4Exit()
{
    rotinaPesagem->NumEdit4Exit();
}

void TF_ExpedicaoNovoDetalhe::NumEdit2Exit()
{
    rotinaPesagem->NumEdit2Exit();
}

void TF_ExpedicaoNovoDetalhe::nedtFatorPesagemExit()
{
    rotinaPesagem->nedtFatorPesagemExit();
}

bool TF_ExpedicaoNovoDetalhe::B_ConfirmaClick()
{
    // The automatic weighing takes its confirmation's error back (see ConfirmaPesagemAutomatica).
    if (m_confirmacaoAutomatica) {
        m_confirmacaoAutomatica = false;
        try {
            return B_ConfirmaClick();
        } catch (...) {
            m_erroConfirmacaoAutomatica = std::current_exception();
            return false;
        }
    }
    // 1. The button takes no focus: a code typed into the code or carcass field and not yet
    // left is taken first.
    const QWidget *foco = QApplication::focusWidget();
    if (foco == EditCodBarra && !EditCodBarra->text().trimmed().isEmpty()) {
        EditCodBarraExit();
    } else if (foco == Edit_Carcaca && !Edit_Carcaca->text().trimmed().isEmpty()) {
        RotinaCarcacaDe(*this).Edit_CarcacaExit();
    }
    // While it runs no frame re-arms the scale or asks for another confirmation.
    ConfirmacaoEmCurso emCurso(*leituraBalanca);
    return confirmacao->B_ConfirmaClick();
}

void TF_ExpedicaoNovoDetalhe::B_EncerraClick()
{
    confirmacao->B_EncerraClick();
}

void TF_ExpedicaoNovoDetalhe::b_liberar_faturamentoClick()
{
    confirmacao->b_liberar_faturamentoClick();
}

} // namespace korva::loadout
