// The detail screen's scale: its ports, its reading and its read-out panel wired together.
#include "TF_ExpedicaoNovoDetalhe.h"

#include "pesagem/FonteBalanca.h"
#include "pesagem/PainelBalanca.h"
#include "pesagem/PainelPesagem.h"

#include "devices/ComboBalanca.h"
#include "devices/ResolvedorPortas.h"
#include "devices/Rotinas.h"
#include "db/DbError.h"
#include "forms/Abort.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/Seams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <utility>

namespace korva::loadout {

using forms::guard;
using forms::Operator;

namespace {

QDateTime agora()
{
    // The workstation's clock, when one is set, replaces the system time, so frame stamps, the
    // freshness check and the file reading all take their time from the same source.
    const auto &relogio = host::Workstation::current().now;
    return relogio ? relogio() : QDateTime::currentDateTime();
}

// Errors of the weighing routines (the automatic confirmation's included) are reported as the
// weighing's, and the screen stays in scale mode. An abort and a lost link are handled as
// everywhere else.
void executaRotinaPesagem(const std::function<void()> &rotina)
{
    const auto mostra = [](const QString &mensagem) {
        Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"),
                                    QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") + mensagem);
    };
    try {
        rotina();
    } catch (const forms::Abort &) {
        throw;
    } catch (const db::DbError &erro) {
        if (erro.perdaConexao())
            throw;
        mostra(erro.message());
    } catch (const std::exception &erro) {
        mostra(QString::fromUtf8(erro.what()));
    }
}

} // namespace

void TF_ExpedicaoNovoDetalhe::LigaBalanca()
{
    // The scale source reads the same LeituraBalanca the frames feed, with the same clock.
    // Scale-file mode is on whenever the context names a file that is non-blank after trimming.
    fonteBalanca = std::make_unique<pesagem::FonteBalanca>(*leituraBalanca, agora);
    leituraBalanca->setArquivoBalanca(!contexto().arquivoBalanca.trimmed().isEmpty());

    connect(portasBalanca, &devices::PortasBalanca::quadroBalanca, this,
            guard([this](const QByteArray &recebido) { ComDataPacketBalancaPacket(recebido); }));
    // A scale that went away or came back: nothing read before counts.
    connect(portasBalanca, &devices::PortasBalanca::desconectou, this, guard([this] {
                AplicaBalanca(leituraBalanca->Invalida(MotivoInvalidacao::Desconexao));
            }));
    connect(portasBalanca, &devices::PortasBalanca::reabriu, this, guard([this] {
                AplicaBalanca(leituraBalanca->Invalida(MotivoInvalidacao::Reabertura));
            }));

    tmValidadePeso = new QTimer(this);
    tmValidadePeso->setObjectName(QStringLiteral("tmValidadePeso"));
    // Checks freshness every 200 ms, but only while the confirm lamp is on. With the lamp off no
    // weight is on offer, so nothing can expire.
    tmValidadePeso->setInterval(200);
    connect(tmValidadePeso, &QTimer::timeout, this, guard([this] {
                if (leituraBalanca->mostrador().LedConfirma)
                    AplicaBalanca(leituraBalanca->VerificaValidade(agora()));
            }));
    ComPortTavrin = new QTimer(this);
    ComPortTavrin->setObjectName(QStringLiteral("ComPortTavrin"));
    // Started by Liga and stopped by Desliga; each tick reads and deletes the scale file once.
    ComPortTavrin->setInterval(500);
    connect(ComPortTavrin, &QTimer::timeout, this, guard([this] { ComPortTavrinTimer(); }));

    connect(B_Desativa, &QToolButton::clicked, this, guard([this] { B_DesativaClick(); }));
    connect(B_Porta_Balanca, &QToolButton::clicked, this, guard([this] { B_Porta_BalancaClick(); }));
    connect(b_Liga, &QCheckBox::toggled, this, guard([this](bool ligado) {
                if (ligado)
                    Liga();
                else
                    Desliga();
            }));
    // Picking a row in the combo reconfigures the reading and port for that scale through
    // cmbBalancaClick.
    devices::LigarComboBalanca(cmbBalanca, qryBalanca, [this](const devices::BalancaEstacao &linha) { cmbBalancaClick(linha); });
    // The scale opens with scale mode (rbEmbarqueBalancaClick); leaving it stops the window check.
    connect(rbEmbarqueBalanca, &QRadioButton::toggled, this, guard([this](bool balanca) {
                // Only stops the check here; AbreBalanca is what starts it again.
                if (!balanca)
                    tmValidadePeso->stop();
            }));
}

ContextoPesagem TF_ExpedicaoNovoDetalhe::contextoPesagem() const
{
    const EstadoDetalhe &e = *estado;
    ContextoPesagem c;
    c.pesagemAtiva = e.pesagemAtiva;
    // A product counts as loaded only when its detail query is open, has rows and the product
    // field holds a non-zero code. Typing a code that was not found leaves it false while
    // produtoInformado is true.
    c.produtoCarregado = e.Q_DetalhesProduto.isOpen() && !e.Q_DetalhesProduto.isEmpty() && produtoAtual() != 0;
    c.produtoInformado = !NumEdit3->text().trimmed().isEmpty();
    c.codigoProduto = produtoAtual();
    c.lote = painelPesagem->lote();
    c.valorTara = e.valorTara;
    c.LIMITE_PESO = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("LIMITE_PESO")));
    c.pesaAutomatico = cbPesaAutomatico->isChecked();
    c.DESAB_ESTABILIZACAO_PESAGEM =
        int(db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("DESAB_ESTABILIZACAO_PESAGEM"))));
    c.UTILIZA_ETIQUETA_RAST = int(db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))));
    c.modoBalanca = modoBalanca();
    c.Estorno = e.Estorno;
    c.temLinhaProducao = !e.Q_LinhaProducao.isEmpty();
    c.origemOp = e.origemOp;
    c.terminal_utiliza_rfid = e.terminal_utiliza_rfid;
    c.LeuTag = e.LeuTag;
    return c;
}

void TF_ExpedicaoNovoDetalhe::AplicaBalanca(const MostradorBalanca &m)
{
    painelBalanca->aplica(m);
    B_Confirma->setEnabled(m.B_ConfirmaHabilitado);
    // The last-label button is touched only when the decision carries a value for it; otherwise it
    // keeps its state.
    if (m.B_UltimaEtiqueta)
        B_UltimaEtiqueta->setEnabled(*m.B_UltimaEtiqueta);
    // The file path takes precedence: when both flags are set, only ConfirmarPesoArquivo runs, and
    // it performs the automatic confirmation itself after switching polling off.
    if (m.confirmarArquivo)
        ConfirmarPesoArquivo();
    else if (m.confirmarAgora)
        ConfirmaPesagemAutomatica();
}

void TF_ExpedicaoNovoDetalhe::AbreBalanca(bool haLote)
{
    EstadoDetalhe &e = *estado;
    if (leituraBalanca->arquivoBalanca()) {
        b_Liga->show();
        // Without a lot there is nothing to weigh into: the switch stays off.
        b_Liga->setEnabled(haLote);
        if (!haLote)
            b_Liga->setChecked(false);
    } else {
        b_Liga->hide();
        // Lists the workstation's scales into qryBalanca. The first one is configured; with none,
        // only the freshness window is derived from the current peripheral parameters.
        portasBalanca->MontarListaDeBalancas(e.empresa(), e.nomeTerminal, e.parametroPeriferico);
        if (!qryBalanca.IsEmpty())
            ConfiguraBalanca(qryBalanca.linhas().first());
        else
            leituraBalanca->setJanelaMs(janelaPesoMs(e.parametroPeriferico));
    }
    // From now on a confirmation records what the scale weighed.
    defineFontePesagem(fonteBalanca.get());
    e.pesagemAtiva = true;
    painelBalanca->mostraPesagemAtiva(true);
    tmValidadePeso->start();
    // Re-applies the current read-out so that the buttons and lamp match the newly active
    // weighing.
    AplicaBalanca(leituraBalanca->mostrador());
}

void TF_ExpedicaoNovoDetalhe::ConfiguraBalanca(const devices::BalancaEstacao &linha)
{
    EstadoDetalhe &e = *estado;
    // The parameters must be loaded first, because Configurar and janelaPesoMs both read them from
    // the state.
    e.parametroPeriferico = devices::CarregarParametrosPeriferico(e.empresa(), e.nomeTerminal, linha.idParametroBalancaItem);
    leituraBalanca->Configurar(e.parametroPeriferico);
    leituraBalanca->setJanelaMs(janelaPesoMs(e.parametroPeriferico));
    fonteBalanca->defineBalanca(double(linha.idParametroBalancaItem), linha.descricaoBalanca);
    // The port or socket opens only when TerminalSemPortaSerial is 0. Any other value leaves the
    // scale configured but unopened.
    if (e.parametroPeriferico.TerminalSemPortaSerial == 0)
        portasBalanca->AbrirBalanca(e.parametroPeriferico, linha);
}

void TF_ExpedicaoNovoDetalhe::cmbBalancaClick(const devices::BalancaEstacao &linha)
{
    ConfiguraBalanca(linha);
    // Choosing a scale reactivates weighing even if F6 had turned it off.
    estado->pesagemAtiva = true;
    AplicaBalanca(leituraBalanca->mostrador());
    if (NumEdit3->isVisible() && NumEdit3->isEnabled())
        NumEdit3->setFocus();
}

void TF_ExpedicaoNovoDetalhe::ComDataPacketBalancaPacket(const QByteArray &recebido)
{
    // The time is taken on arrival, before any deferral, so freshness counts from reception. For
    // example, with TempoEspera 300 a frame arriving at t is processed at t+300 but stamped t.
    const QDateTime recebidoEm = agora();
    // The frame is captured by value because the deferred call runs after this handler has
    // returned.
    const auto processa = [this, recebido, recebidoEm] {
        executaRotinaPesagem([&] { AplicaBalanca(leituraBalanca->ProcessarLeituraBalanca(recebido, contextoPesagem(), recebidoEm)); });
    };
    // The scale's pause runs as a deferral: the screen never sleeps on a frame, and frames keep
    // their order (each waits the same time).
    const int espera = leituraBalanca->parametro().TempoEspera;
    if (espera > 0)
        QTimer::singleShot(espera, this, guard(processa));
    else
        processa();
}

void TF_ExpedicaoNovoDetalhe::ConfirmaPesagemAutomatica()
{
    // Guards against re-entry: a decision applied during the click cannot start a second
    // confirmation.
    if (leituraBalanca->confirmando())
        return;
    // Reset so that only a save made by this click counts as recorded.
    estado->gravou = false;
    leituraBalanca->inicioConfirmacao();
    bool gravou = false;
    try {
        // The button's own handler keeps the confirmation's error for this routine, which
        // reports it as the weighing's (the button alone would report it as any other).
        m_erroConfirmacaoAutomatica = nullptr;
        // While this flag is set, B_ConfirmaClick stores its error in m_erroConfirmacaoAutomatica
        // instead of reporting it. The exchange below clears it for the next run.
        m_confirmacaoAutomatica = true;
        // Enabled first because QAbstractButton::click does nothing on a disabled button.
        B_Confirma->setEnabled(true);
        B_Confirma->click();
        m_confirmacaoAutomatica = false;
        if (std::exception_ptr erro = std::exchange(m_erroConfirmacaoAutomatica, nullptr))
            std::rethrow_exception(erro);
        gravou = estado->gravou;
    } catch (...) {
        m_confirmacaoAutomatica = false;
        AplicaBalanca(leituraBalanca->fimConfirmacao(false));
        throw;
    }
    AplicaBalanca(leituraBalanca->fimConfirmacao(gravou));
}

void TF_ExpedicaoNovoDetalhe::B_DesativaClick()
{
    // Does nothing with a scale file, whose switch b_Liga controls polling instead.
    if (leituraBalanca->arquivoBalanca())
        return;
    EstadoDetalhe &e = *estado;
    if (e.pesagemAtiva) {
        // Turning off: the active flag takes whatever the reading returns rather than a fixed
        // false.
        e.pesagemAtiva = leituraBalanca->B_DesativaClick(true);
        painelBalanca->mostraPesagemAtiva(false);
        AplicaBalanca(leituraBalanca->mostrador());
        return;
    }
    // The port stayed open while off; one that closed meanwhile opens again.
    if (e.parametroPeriferico.TerminalSemPortaSerial == 0)
        portasBalanca->ReabrirBalanca();
    e.pesagemAtiva = leituraBalanca->B_DesativaClick(false);
    painelBalanca->mostraPesagemAtiva(true);
    AplicaBalanca(leituraBalanca->mostrador());
    // The panel's figures again: the product's tare, or the tare as typed.
    if (produtoAtual() != 0)
        NumEdit3Exit();
    else
        NumEdit2Exit();
}

void TF_ExpedicaoNovoDetalhe::B_Porta_BalancaClick()
{
    const devices::TParametrizacaoPeriferico &p = estado->parametroPeriferico;
    const QString titulo = QStringLiteral(".:: Confirmação ::.");
    // The checks run in order: a terminal without a serial port, then an IP scale, and only then
    // the port dialog. Cancelling the dialog changes nothing.
    if (p.TerminalSemPortaSerial == 1) {
        Operator::current().message(Operator::Icon::Information, titulo,
                                    QStringLiteral("Este terminal não está configurado para utilizar balança!"));
        return;
    }
    if (p.balancaComunicacao == QLatin1String("I")) {
        Operator::current().message(Operator::Icon::Information, titulo,
                                    QStringLiteral("Este terminal está configurado para utilizar balança IP!"));
        return;
    }
    if (!ConfiguraPortaBalanca(*portasBalanca->ComPortBalanca(), this))
        return;
    // Drops bytes gathered under the old settings so they are not joined to frames read with the
    // new ones.
    portasBalanca->ComDataPacketBalanca().limpa();
    // New port settings: what was read before says nothing, and no weighing is offered again
    // until the scale is unloaded.
    leituraBalanca->Invalida(MotivoInvalidacao::Reabertura);
    leituraBalanca->Nova_Pesagem = false;
    AplicaBalanca(leituraBalanca->mostrador());
}

// --- the scale file ----------------------------------------------------------------------------

void TF_ExpedicaoNovoDetalhe::Liga()
{
    // The file is removed below before the first tick, since the 500 ms timer cannot fire until
    // this handler returns to the event loop.
    ComPortTavrin->start();
    estado->gravou = false;
    AplicaBalanca(leituraBalanca->Liga());
    const QString arquivo = devices::ResolverPorta(contexto().arquivoBalanca.trimmed());
    if (!arquivo.isEmpty())
        QFile::remove(arquivo);   // a reading left from before the switch never counts
}

void TF_ExpedicaoNovoDetalhe::Desliga()
{
    ComPortTavrin->stop();
    leituraBalanca->Desliga();
    // Focus goes back to the lot field, found by its object name, when it is usable. Otherwise it
    // goes to the product field, but only for METODO_C.
    const auto *lote = findChild<QLineEdit *>(QStringLiteral("NumEdit1"));
    if (lote && lote->isEnabled() && lote->isVisible())
        const_cast<QLineEdit *>(lote)->setFocus();
    else if (estado->metodo == QLatin1String("METODO_C") && NumEdit3->isEnabled() && NumEdit3->isVisible())
        NumEdit3->setFocus();
}

void TF_ExpedicaoNovoDetalhe::ComPortTavrinTimer()
{
    const QString caminho = devices::ResolverPorta(contexto().arquivoBalanca.trimmed());
    if (caminho.isEmpty() || !QFile::exists(caminho))
        return;
    std::optional<QString> linha;
    {
        QFile arquivo(caminho);
        if (arquivo.open(QIODevice::ReadOnly))
            linha = QString::fromLatin1(arquivo.readLine()).remove(u'\r').remove(u'\n');
    }
    // Every reading is taken once: the file goes, whatever it held (three tries).
    for (int i = 0; i < 3 && QFile::exists(caminho); ++i)
        QFile::remove(caminho);
    // The decision of this tick is shown and may itself ask for the file confirmation.
    AplicaBalanca(leituraBalanca->ComPortTavrinTimer(linha, contextoPesagem(), agora()));
}

void TF_ExpedicaoNovoDetalhe::ConfirmarPesoArquivo()
{
    {
        // Blocked so that unchecking does not also run Desliga through the toggled signal; Desliga
        // is called explicitly once, just below.
        const QSignalBlocker bloqueio(b_Liga);
        b_Liga->setChecked(false);
    }
    Desliga();
    ConfirmaPesagemAutomatica();
    // Polling again with fresh readings: the load just recorded is never offered again.
    b_Liga->setChecked(false);
    b_Liga->setChecked(true);
}

bool TF_ExpedicaoNovoDetalhe::TeclaBalanca(QKeyEvent *event)
{
    // Any Ctrl, Alt or Shift combination is left to the screen's other key handling.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    if (!modoBalanca() || !B_Desativa->isVisible())
        return false;
    if (event->key() == Qt::Key_F5) {
        if (B_Confirma->isEnabled() && painelBalanca->LedConfirma->ligada())
            B_Confirma->click();
        // F5 is taken even when it confirms nothing (button disabled or lamp off), so it never
        // reaches other handlers in scale mode.
        return true;
    }
    if (event->key() == Qt::Key_F6) {
        // F6 toggles the weighing on or off, exactly as the B_Desativa button does.
        B_DesativaClick();
        return true;
    }
    return false;
}

} // namespace korva::loadout
