#pragma once

#include "EstadoDetalhe.h"
#include "RotinaLeitura.h"
#include "devices/PortasBalanca.h"
#include "pesagem/FontePesagem.h"
#include "pesagem/LeituraBalanca.h"
#include "forms/TF_Single_Form.h"
#include "labels/zpl/Zpl.h"
#include "loads/ContextoExpedicao.h"

#include <QList>
#include <QPointer>
#include <exception>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSoundEffect;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;

namespace korva::zpl {
class VisualizaEtiqueta;
}
namespace korva::forms { class TLabel3D; }

namespace korva::loadout {

namespace pesagem {
class ConfirmaPesagem;
class PainelPesagem;
class RotinaPainelPesagem;
class TelaConfirmacao;
class FonteBalanca;
}
class PainelBalanca;
namespace estorno {
class ModoEstorno;
class TelaEstornoDetalhe;
}

// The detail screen of one load: where its boxes are read into its orders. It receives the
// load, the company and the parameters from the load list when it is created; its state and
// data sets live in EstadoDetalhe, the reading routines work on both.
class TF_ExpedicaoNovoDetalhe : public forms::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_ExpedicaoNovoDetalhe(const loads::ContextoExpedicao &contexto, QWidget *parent = nullptr);
    ~TF_ExpedicaoNovoDetalhe() override;

    const loads::ContextoExpedicao &contexto() const { return estado->contexto(); }
    EstadoDetalhe &state() { return *estado; }

    // Runs each time the screen becomes visible (tests and the benchmark call it directly).
    void FormShow();

    // Moves of the grids (the order and item grids call them on every change of row).
    void Q_PedidosAfterScroll();
    void Q_ItensAfterScroll();
    void SelecionaPedido(int linha);
    void SelecionaItem(int linha);

    // Product selection: what leaving the product field runs.
    void NumEdit3Exit();

    // Scale mode and the weighing panel (lot, pieces, tare and factor fields).
    void rbEmbarqueBalancaClick();
    void NumEdit1Exit();
    void NumEdit4Exit();
    void NumEdit2Exit();
    void nedtFatorPesagemExit();
    // The confirmation of a weighing (the button, F5, the automatic weighing): true when a box
    // was linked and committed.
    bool B_ConfirmaClick();
    void B_EncerraClick();
    void b_liberar_faturamentoClick();
    // Where a confirmation takes the scale's weights from: the scale's state when one is wired
    // in, else the weights set by hand (pesosManuais).
    void defineFontePesagem(pesagem::FontePesagem *fonte);
    pesagem::FontePesagem &fontePesagem() const { return *m_fontePesagem; }
    pesagem::PesagemManual pesosManuais;

    // Routines the reading routines use.
    void GravaTransacao(bool valor) { estado->GravaTransacao(valor); }
    void AdicionaLogItemPedido(const QString &descricao, const QString &usuario, int liberacao, double item)
    {
        estado->AdicionaLogItemPedido(descricao, usuario, liberacao, item);
    }
    void AtualizaTotalizacao();
    // Reopens the items of the current order on `manterItem` (its first item when 0 or gone).
    void AtualizaItens(double manterItem = 0);
    void AtualizaPedidos(double sequencialPedido);
    // The refresh after an accepted read into the item (see TelaLeitura::atualizaAposLeitura).
    void AtualizaAposLeitura(double sequencialPedido, double sequencialItemPedido);
    void CarregaProdutoItem();
    void CarregaProdutoComposicao();
    bool PermiteCodigoBarraManual() const { return estado->permiteCodigoBarraManual; }
    void DefineConfirmaPesoTendal(double codigoProduto) { estado->DefineConfirmaPesoTendal(codigoProduto); }
    void SomOK();
    void SomPedido();
    // True when the current order may have boxes read into it (open, readable, with an item).
    bool PodeLer() const;

    // The two entry paths of a read: leaving the code field, a packet of the serial reader.
    // A code left in the field while a read is running is no new read (the field loses the
    // focus to the read's own message windows).
    void EditCodBarraExit();
    // Reads, in order, the scans kept while a message window was open (FilaLeituras), each
    // through the whole read; waits while a read runs or a modal window is open.
    void LeFila();
    // In reader mode the code field holds the focus: `sempre` takes it back from any control,
    // otherwise only when the focus is nowhere usable (no control, a hidden or disabled one).
    void RetomaFoco(bool sempre);
    bool lendo() const { return m_lendo; }
    void ComDataPacket1Packet(const QString &pacote);
    RotinaLeitura &rotina() { return *leitura; }

    bool modoBalanca() const;
    double produtoAtual() const;   // the product field's code, 0 when empty

    // The last label job sent to the printer (reprints included), as sent, and the resolution it
    // was written for: "Ver Etiqueta" shows it, an open preview follows each new one.
    void MostrarUltimaEtiqueta(const QByteArray &job, int dpi = 203);
    const QByteArray &ultimaEtiqueta() const { return m_ultimaEtiqueta; }
    void B_VerEtiquetaClick();

    std::unique_ptr<EstadoDetalhe> estado;
    // The box read on this screen (entry paths, checks, registration).
    std::unique_ptr<TelaLeitura> m_telaLeitura;
    std::unique_ptr<RotinaLeitura> leitura;
    // What the operator message window reads of this screen, installed while it lives.
    std::unique_ptr<class ContextoMensagemTela> m_contextoMensagem;
    bool &Estorno;   // reversal mode (the state's)

    // Controls, by the names the reading routines use.
    QLabel *L_Romaneio;
    QList<forms::TLabel3D *> DicasTeclas;   // "<F2>", "<F8>", "<F9>", "<F11>"
    QTableView *DBGridPedidos, *DBGridItens, *DBGridComposicao;
    QGroupBox *GB_Composicao, *GB_Totalizacao, *GB_Veiculo, *GB_ModoEmbarque;
    QLabel *lblPesoLiquido, *lblPesoBruto, *lblCarregado, *lblQuantidade, *lblEtiquetas;
    QLabel *lblCapacidade, *lblCarregadoCarga, *lblRestanteCarga, *lblTara;
    QWidget *Panel5, *pnlPesagem, *panel_rastreabilidade, *pnlArquivoArmazem, *pnlLiberarFaturamento, *pnlEstorno;
    QLabel *lblCodBarra, *Label18, *lblLinhaProducao, *lblBalanca;
    QLineEdit *EditCodBarra, *NumEdit1, *NumEdit3, *NumEdit4, *NumEdit2, *nedtFatorPesagem, *Edit_Carcaca;
    QLabel *Label23;
    QDateEdit *AdrockDateTimeEdit1;
    // The weighing panel's fields (the controls above that belong to it live in it), its
    // routines and the confirmation.
    pesagem::PainelPesagem *painelPesagem;
    std::unique_ptr<pesagem::RotinaPainelPesagem> rotinaPesagem;
    std::unique_ptr<pesagem::TelaConfirmacao> m_telaConfirmacao;
    std::unique_ptr<pesagem::ConfirmaPesagem> confirmacao;
    QCheckBox *cbLeituraDePallets, *chktarafixa, *cbImprimeEtiquetaCliente, *cbImprimeEtqAut;
    QCheckBox *cbLeituraEtiqueta, *cbManual;
    QRadioButton *rbEmbarqueLeitor, *rbEmbarqueBalanca;
    QComboBox *DBLookupLinhaProducao, *cmbBalanca;
    QToolButton *B_Confirma, *B_Encerra, *B_Manual, *b_detalhe, *B_UltimaEtiqueta, *b_liberar_faturamento,
        *btnEtiquetaCliente, *B_VerEtiqueta, *B_Paralisacao;
    QToolButton *btnPalletsGanchos;   // the load's pallet and hook counts
    QTimer *tmRfid;
    // The green "Etiqueta Expedida" banner and its timer; the box counter.
    QLabel *pnlEtiquetaExpedida, *lblContador, *txtContador;
    QTimer *TimerEtiquetaLida;
    QToolButton *btnContador;

    devices::ConsultaBalancas qryBalanca;

    // --- the scale ---------------------------------------------------------------------
    // The scale's read-out on the weighing panel, and its controls by the names the routines use.
    PainelBalanca *painelBalanca;
    QCheckBox *cbPesaAutomatico, *b_Liga;
    QToolButton *B_Desativa, *B_Porta_Balanca;
    QLabel *LblPesoConfirmado;
    QTimer *ComPortTavrin = nullptr;   // the scale file's 500 ms polling
    QTimer *tmValidadePeso = nullptr;        // puts a weight past the freshness window out
    // The scale's reading (frames to figures, lamp and confirmation; Nova_Pesagem, the
    // stabilised weights) and its frame parser objBalanca.
    std::unique_ptr<LeituraBalanca> leituraBalanca;
    // What the confirmation takes of the scale once it is open.
    std::unique_ptr<pesagem::FonteBalanca> fonteBalanca;
    devices::TBalanca &objBalanca;
    // The workstation's scale ports, packet splitter and network socket.
    devices::PortasBalanca *portasBalanca = nullptr;

    // What the scale reading needs of this screen now.
    ContextoPesagem contextoPesagem() const;
    // Shows a decision of the scale reading (figures, lamp, confirm and last-label buttons)
    // and runs the automatic confirmation it asks for.
    void AplicaBalanca(const MostradorBalanca &m);
    // Opens the scale when scale mode is chosen: the file-fed switch (enabled when a lot was
    // found), or the workstation's list of ports, the first scale of the combo, its record into
    // the reading and its port or socket. Weighing becomes active.
    void AbreBalanca(bool haLote);
    // One scale of the workstation: its record, frame settings and freshness window into the
    // reading, and its port or socket opened.
    void ConfiguraBalanca(const devices::BalancaEstacao &linha);
    // The operator picked another scale in the combo.
    void cmbBalancaClick(const devices::BalancaEstacao &linha);
    // A frame or a network read of the scale (deferred by the record's TempoEspera when set).
    void ComDataPacketBalancaPacket(const QByteArray &recebido);
    // Presses the confirm button for the automatic weighing, with the confirmation marked as
    // running, and shows "Peso Confirmado!" when it saved (EstadoDetalhe::gravou). An error of
    // that confirmation is passed on to the weighing routine that asked for it.
    void ConfirmaPesagemAutomatica();
    bool m_confirmacaoAutomatica = false;
    std::exception_ptr m_erroConfirmacaoAutomatica;
    void B_DesativaClick();
    void B_Porta_BalancaClick();
    void Liga();
    void Desliga();
    void ComPortTavrinTimer();
    void ConfirmarPesoArquivo();
    // F5 and F6 of the scale; true when the key was taken.
    bool TeclaBalanca(QKeyEvent *event);

protected:
    friend class TelaDetalhe;
    friend class TelaConfirmacaoDetalhe;
    friend class estorno::ModoEstorno;
    friend class estorno::TelaEstornoDetalhe;
    friend class CarcacaTela;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool FormKeyPress(QKeyEvent *event) override;
    void B_SairClick() override;

private:
    void FormCreate();
    void LigaBalanca();   // wires the scale's ports, reading and panel (once, at creation)
    void montaTela();
    void ConfiguraModoLeitor();
    void MostraTotalizacao();
    void MostraVeiculo();
    void MostraProduto(const QString &descricao, double codigo);
    bool PedidoBloqueado();
    void AjustaControlesPedido();
    void FechaDispositivos();
    QString arquivoSom(const char *chave, const char *padrao) const;
    void toca(QSoundEffect *player, bool existe);

    void le(const QString &codigo);

    bool m_mostrando = false;
    bool m_lendo = false;       // a read from the code field is running
    int m_selecoesPedido = 0;   // order-row changes, so a refresh knows whether the items followed
    int m_totalizacoes = 0;     // refreshes of the load's totals, so a showing reads them once
    double m_itemPreferido = 0; // the item a refresh of the items keeps current when listed
    bool m_pedidoBloqueado = false;
    pesagem::FontePesagem *m_fontePesagem = &pesosManuais;
    QSoundEffect *PlayerOK = nullptr, *PlayerPedido = nullptr;
    QByteArray m_ultimaEtiqueta;
    int m_dpiEtiqueta = 203;
    zpl::MemoriaGraficos m_graficosImpressora;   // graphics the printer was sent while the screen is open
    QPointer<zpl::VisualizaEtiqueta> m_visualizaEtiqueta;   // in its own window, while open
    bool m_somOk = false, m_somPedido = false;
};

// What the load list calls to create the detail screen of a load.
std::unique_ptr<QWidget> criaDetalhe(const loads::ContextoExpedicao &contexto);

} // namespace korva::loadout
