/*
 * Installs and drives the reversal mode on the shipping detail screen. InstalaEstorno creates one
 * ModoEstorno as a named child of the screen. That object builds a TelaEstornoDetalhe adapter over
 * the screen's widgets and a RotinaEstorno over the screen's state, and wires the B_Processo
 * button and the Estornar1 action to one handler. B_ProcessoClick asks the operator, then either
 * turns the mode off or runs the password, permission and batch dialogs before turning it on. The
 * routine calls back through the adapter to repaint the screen, and depoisDaPergunta always runs
 * last to reset the reader mode and focus.
 */
#include "ModoEstorno.h"
#include "TF_ExpedicaoNovoDetalheQtdeEstorno.h"

#include "loadout/TF_ExpedicaoNovoDetalhe.h"
#include "loadout/pesagem/ConfirmaPesagem.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "loads/TF_Verifica_Senha.h"

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

namespace korva::loadout::estorno {

using forms::Operator;

// What the reversal asks of the detail screen.
class TelaEstornoDetalhe : public TelaEstorno {
public:
    // Holds references only: ModoEstorno owns the adapter through m_tela, and the screen is
    // ModoEstorno's parent, so both referents outlive it.
    TelaEstornoDetalhe(TF_ExpedicaoNovoDetalhe &t, ModoEstorno &m) : t(t), m(m) {}

    void mostraModo() override
    {
        // Reads the flag after the routine has changed it. The button names the mode it would
        // switch to: "E&xpedir" while reversing, "E&stornar" while shipping.
        const bool estorno = t.estado->Estorno;
        if (m.B_Processo)
            m.B_Processo->setText(estorno ? QStringLiteral("E&xpedir") : QStringLiteral("E&stornar"));
        t.setWindowTitle(estorno ? QStringLiteral("Detalhes do Estorno") : QStringLiteral("Detalhes da Expedição"));
        t.pnlEstorno->setVisible(estorno);
        // No release for invoicing while boxes are taken off.
        t.pnlLiberarFaturamento->setVisible(!estorno && t.estado->v_forma_faturamento == QLatin1String("P"));
        t.ConfiguraModoLeitor();
    }
    // The manual entry comes with a later version: nothing to close yet.
    void fechaEntradaManual() override {}
    // isHidden looks at the group box's own hidden flag, not at whether its parents are shown.
    bool composicaoVisivel() const override { return !t.GB_Composicao->isHidden(); }
    void selecionaComponente(int linha) override
    {
        t.DBGridComposicao->setCurrentIndex(t.estado->Q_Composicao.index(linha, 0));
    }
    // Six digits, zero-padded, base 10: a counter of 42 shows as "000042".
    void mostraContador(int contador) override { t.txtContador->setText(QStringLiteral("%1").arg(contador, 6, 10, QLatin1Char('0'))); }
    void somOK() override { t.SomOK(); }
    void atualizaVeiculo() override
    {
        t.estado->AbreDadosVeiculo();
        t.MostraVeiculo();
    }
    void atualizaPedidos(double sequencialPedido) override
    {
        // If AtualizaPedidos did not change m_selecoesPedido, no other order was taken up, so the
        // items are refreshed here keeping the current item. m_itemPreferido offers that item to
        // AtualizaPedidos only during the call.
        const int selecoes = t.m_selecoesPedido;
        const double item = db::nz(t.estado->item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
        t.m_itemPreferido = item;
        t.AtualizaPedidos(sequencialPedido);
        if (t.m_selecoesPedido == selecoes)
            t.AtualizaItens(item);
        t.m_itemPreferido = 0;
        // Records the state's read version as known after the refresh.
        t.estado->versaoConhecida = t.estado->versaoLeitura();
    }
    void atualizaItens(double manterItem) override { t.AtualizaItens(manterItem); }
    void atualizaTotalizacao() override { t.AtualizaTotalizacao(); }
    void limpaCampos() override
    {
        {
            // The blocker only lives inside this scope, so clearing the code field emits none of
            // its change signals, while the carcass field and the focus below behave normally.
            const QSignalBlocker bloqueio(t.EditCodBarra);
            t.EditCodBarra->clear();
        }
        t.Edit_Carcaca->clear();
        if (t.EditCodBarra->isVisible() && t.EditCodBarra->isEnabled())
            t.EditCodBarra->setFocus();
    }

private:
    TF_ExpedicaoNovoDetalhe &t;
    ModoEstorno &m;
};

// Parented to the screen, so Qt deletes it with the screen; the object name is what de() looks
// for. m_tela must exist before m_rotina, which keeps a reference to it.
ModoEstorno::ModoEstorno(TF_ExpedicaoNovoDetalhe &tela) : QObject(&tela), t(tela)
{
    setObjectName(QStringLiteral("ModoEstorno"));
    m_tela = std::make_unique<TelaEstornoDetalhe>(tela, *this);
    m_rotina = std::make_unique<RotinaEstorno>(*tela.estado, *m_tela);

    B_Processo = tela.findChild<QToolButton *>(QStringLiteral("B_Processo"));
    // A B_Processo already in the form is reused. Otherwise one is created just after B_Manual in
    // B_Manual's box layout, at the end if B_Manual is not in it, appended to any other layout,
    // and left unplaced when the bar has no layout.
    if (!B_Processo) {
        QWidget *barra = tela.B_Manual->parentWidget();
        B_Processo = new QToolButton(barra);
        B_Processo->setObjectName(QStringLiteral("B_Processo"));
        B_Processo->setToolButtonStyle(tela.B_Manual->toolButtonStyle());
        B_Processo->setFocusPolicy(Qt::NoFocus);
        if (auto *caixa = qobject_cast<QBoxLayout *>(barra->layout())) {
            const int i = caixa->indexOf(tela.B_Manual);
            caixa->insertWidget(i >= 0 ? i + 1 : caixa->count(), B_Processo);
        } else if (barra->layout()) {
            barra->layout()->addWidget(B_Processo);
        }
    }
    B_Processo->setText(QStringLiteral("E&stornar"));
    B_Processo->setToolTip(QStringLiteral("Estornar Itens Expedidos"));
    Estornar1 = new QAction(QStringLiteral("Estornar"), &tela);
    Estornar1->setObjectName(QStringLiteral("Estornar1"));
    tela.addAction(Estornar1);
    // The screen is the context object, so both connections end when the screen is destroyed.
    connect(B_Processo, &QToolButton::clicked, &tela, forms::guard([this] { B_ProcessoClick(); }));
    connect(Estornar1, &QAction::triggered, &tela, forms::guard([this] { B_ProcessoClick(); }));

    // The red strip that says which mode the screen is in.
    tela.pnlEstorno->setStyleSheet(QStringLiteral("background: #c62828;"));
    if (auto *rotulo = tela.pnlEstorno->findChild<QLabel *>(QStringLiteral("lblEstorno"))) {
        rotulo->setText(QStringLiteral("Modo Estorno"));
        rotulo->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20pt;"));
        rotulo->setAlignment(Qt::AlignCenter);
    }
}

ModoEstorno::~ModoEstorno() = default;

ModoEstorno *ModoEstorno::de(TF_ExpedicaoNovoDetalhe &tela)
{
    // Only direct children are searched, which is where the constructor puts the object, so
    // InstalaEstorno can tell whether the mode is already installed.
    return tela.findChild<ModoEstorno *>(QStringLiteral("ModoEstorno"), Qt::FindDirectChildrenOnly);
}

void ModoEstorno::B_ProcessoClick()
{
    EstadoDetalhe &e = *t.estado;
    // 5. runs after the question on every path, an error included (which then passes on).
    struct Depois {
        ModoEstorno &m;
        // The destructor runs on every return and while an exception unwinds. Its own errors are
        // swallowed, because a throw from a destructor during unwinding would terminate the
        // program.
        ~Depois()
        {
            try {
                m.depoisDaPergunta();
            } catch (...) {
            }
        }
    } depois{*this};
    // 1.
    t.NumEdit4->setText(QStringLiteral("1"));
    // 2.
    const QString alvo = e.Estorno ? QStringLiteral("\"EXPEDIÇÃO\"") : QStringLiteral("\"ESTORNO\"");
    // No is the default, and any answer but Yes, closing the box included, leaves the mode as it
    // was.
    if (Operator::current().question(QStringLiteral(".:: Confirmação ::."),
                                     QStringLiteral("Deseja realmente passar para o modo %1 ?").arg(alvo),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // 3.
    if (e.Estorno) {
        // Leaving the reversal needs no password.
        m_rotina->DesligaEstorno();
        return;
    }
    // 4. A cancelled password leaves the mode off without a word.
    loads::TF_Verifica_Senha senha(&t);
    Operator::current().execModal(&senha);
    if (!senha.Conectou)
        return;
    const QString usuario = senha.Usuario->text().trimmed();
    // AutorizaEstorno checks the user's right, then calls this lambda with the load's label total.
    // The lambda opens the quantity dialog with that limit; a cancelled dialog yields nullopt and
    // the mode stays off.
    const bool autorizado = m_rotina->AutorizaEstorno(usuario, [this](int total) -> std::optional<RotinaEstorno::Lote> {
        TF_ExpedicaoNovoDetalheQtdeEstorno dialogo(t.estado->conexao(), &t);
        dialogo.totalPermitidoEstorno = total;
        if (Operator::current().execModal(&dialogo) != QDialog::Accepted)
            return std::nullopt;
        return RotinaEstorno::Lote{dialogo.quantidade(), dialogo.motivo()};
    });
    // The same trimmed user name that passed the check is the one the mode records.
    if (autorizado)
        m_rotina->LigaEstorno(usuario);
}

void ModoEstorno::depoisDaPergunta()
{
    // The traceability labels collected so far belong to the mode that is left.
    if (t.confirmacao)
        t.confirmacao->ListaEtiquetaRastreabilidade.clear();
    // Only for stock control version 1: the scale boarding mode is reapplied when it is chosen,
    // otherwise the reader mode is reconfigured.
    if (t.contexto().versaoControleEstoque == 1) {
        if (t.rbEmbarqueBalanca->isChecked())
            t.rbEmbarqueBalancaClick();
        else
            t.ConfiguraModoLeitor();
    }
    if (t.EditCodBarra->isVisible() && t.EditCodBarra->isEnabled())
        t.EditCodBarra->setFocus();
}

void InstalaEstorno(TF_ExpedicaoNovoDetalhe &tela)
{
    // Idempotent: a second call finds the existing child and does nothing. The screen owns the new
    // object as its parent.
    if (!ModoEstorno::de(tela))
        new ModoEstorno(tela);
}

} // namespace korva::loadout::estorno
