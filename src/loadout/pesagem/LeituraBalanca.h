#pragma once

#include "devices/ParametrizacaoPeriferico.h"
#include "devices/QuadrosBalanca.h"
#include "devices/TBalanca.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace korva::loadout {

// What the screen around the scale tells the scale reading at each event (frame, tick, key).
// Plain values, read from the detail screen's state and widgets at that moment.
struct ContextoPesagem {
    bool pesagemAtiva = false;          // weighing on (scale mode, not switched off by F6)
    bool produtoCarregado = false;      // a product is loaded (Q_DetalhesProduto open with a row)
    bool produtoInformado = false;      // the product field NumEdit3 has text
    double codigoProduto = 0;           // the product field's code (0 when none)
    double lote = 0;                    // the lot field NumEdit1 (file-fed scale: 0 stops polling)
    double valorTara = 0;               // current tare in kg (tare × factor)
    double LIMITE_PESO = 0;             // the product's weight under which the scale counts as unloaded
    bool pesaAutomatico = false;        // "Pesagem Automática" checked
    int DESAB_ESTABILIZACAO_PESAGEM = 0;   // company: 1 = weigh without stabilisation (manual only)
    int UTILIZA_ETIQUETA_RAST = 0;      // company: 1 = traceability labels (a product must be typed)
    bool modoBalanca = false;           // scale mode is on
    bool Estorno = false;               // reversal mode: frames are ignored
    bool temLinhaProducao = false;      // the user has a tendal production line (Q_LinhaProducao not empty)
    QString origemOp;                   // 'T' tendal: the stabilised net also goes to `peso`
    bool terminal_utiliza_rfid = false; // the workstation reads radio tags...
    bool LeuTag = false;                // ...and one was read (frames wait for it)
};

// What the scale reading wants the screen to show. The screen applies it after every event.
struct MostradorBalanca {
    QString Label22 = QStringLiteral("0,0");    // gross weight figure
    QString Label24 = QStringLiteral("0,0");    // net weight figure
    bool LedConfirma = false;                   // confirmation lamp
    bool B_ConfirmaHabilitado = false;          // confirm button enabled
    // B_UltimaEtiqueta: set by the last event when it decided it; nullopt leaves it as it is.
    std::optional<bool> B_UltimaEtiqueta;
    // Automatic weighing: press the confirm button now (Nova_Pesagem is already false). On a
    // file-fed scale the screen runs ConfirmarPesoArquivo instead (see confirmarArquivo).
    bool confirmarAgora = false;
    bool confirmarArquivo = false;
    // "Peso Confirmado!" is to be shown (and its 5-second timer started).
    bool mostrarPesoConfirmado = false;
};

// Why readings are forgotten (see LeituraBalanca::Invalida).
enum class MotivoInvalidacao {
    Desconexao,     // the scale's port or socket went away
    Reabertura,     // the port or socket was (re)opened
    TrocaBalanca,   // another scale was chosen, or the record was loaded again
    Desativacao,    // F6: weighing switched off
};

// The dock scale's reading, without widgets: turns frames (serial, network, scale file) into
// the gross and net figures, decides when a weight may be confirmed, lights the lamp, enables
// the confirm button and, with automatic weighing, asks for the confirmation.
//
// A weight serves only while it is fresh: the last frame that confirmed it came within the
// workstation's window (janelaMs, default 2000 ms; 0 turns the rule off) and no disconnect,
// reopening, scale change or F6 came since. Weighing without stabilisation and without
// automatic weighing is the exception: the operator decides, the lamp stays on.
//
// Nova_Pesagem: a new weighing may be confirmed. Every confirmation makes it false; only an
// unloaded scale (a reading of 0 or below the product's LIMITE_PESO) makes it true again, and
// never while a confirmation runs. A disconnect never makes it true.
class LeituraBalanca {
public:
    LeituraBalanca();

    // --- set-up --------------------------------------------------------------------------
    // The scale record chosen (after CarregarParametrosPeriferico). Copies the frame settings
    // into objBalanca for routine 'G' (ConfigurarObjBalanca) and forgets every reading.
    void Configurar(const devices::TParametrizacaoPeriferico &parametro);
    const devices::TParametrizacaoPeriferico &parametro() const { return m_parametro; }
    // The scale is the file-fed one (system configuration `arquivo_balanca_expedicao` set).
    void setArquivoBalanca(bool arquivo) { m_arquivo = arquivo; }
    bool arquivoBalanca() const { return m_arquivo; }
    // The freshness window in ms (0: off). See janelaPesoMs().
    void setJanelaMs(qint64 janelaMs) { m_janelaMs = janelaMs; }
    qint64 janelaMs() const { return m_janelaMs; }

    // --- events --------------------------------------------------------------------------
    // One frame of the serial port (as the packet splitter delivered it, start and end
    // characters included) or one read of the network socket (any fragment; complete frames
    // are cut from it). `agora` is the reception time.
    const MostradorBalanca &ProcessarLeituraBalanca(const QByteArray &recebido, const ContextoPesagem &ctx,
                                                    const QDateTime &agora);
    // Periodic check (the screen calls it every few hundred ms): a weight past the window puts
    // the lamp off and disables confirm.
    const MostradorBalanca &VerificaValidade(const QDateTime &agora);
    // Forgets the readings (routine counters, nPeso1..3, the parser's previous reading and
    // buffer, the frames kept), lamp off, confirm disabled. Nova_Pesagem is left as it is.
    const MostradorBalanca &Invalida(MotivoInvalidacao motivo);

    // F6 (B_DesativaClick), only for a scale that is not file-fed. Returns the new state of
    // weighing (pesagemAtiva). Off: lamp off, confirm disabled, figures cleared. On: figures
    // "0,0" / "0,0"; Nova_Pesagem is NOT re-armed (only an unloaded scale re-arms it).
    bool B_DesativaClick(bool pesagemAtiva);

    // File-fed scale: the switch b_Liga on / off, and the 500 ms tick with the file's first
    // line (nullopt when the file is missing or unreadable; the screen deletes the file after
    // every read).
    const MostradorBalanca &Liga();
    void Desliga();
    bool ligado() const { return m_ligado; }
    const MostradorBalanca &ComPortTavrinTimer(const std::optional<QString> &primeiraLinha,
                                               const ContextoPesagem &ctx, const QDateTime &agora);

    // The confirmation brackets itself with these (nesting allowed). While one runs, frames
    // never re-arm Nova_Pesagem and never ask for another confirmation. fimConfirmacao with
    // gravou = true shows "Peso Confirmado!" (mostrarPesoConfirmado) and, on a file-fed scale,
    // needs the scale unloaded before the next weight is offered.
    void inicioConfirmacao();
    const MostradorBalanca &fimConfirmacao(bool gravou);
    bool confirmando() const { return m_confirmando > 0; }

    // --- results -------------------------------------------------------------------------
    const MostradorBalanca &mostrador() const { return m_mostrador; }
    // The weight may be confirmed now: lamp on, confirm enabled and fresh (see above). A
    // confirmation that finds it false refuses with "Informe o Peso da Balança !".
    bool pesoValido(const QDateTime &agora) const;
    // The frames behind the current stabilised weight (oldest first), for the weighing's
    // record; empty when there is no confirmable weight.
    QList<devices::QuadroBalanca> quadrosDoPeso() const { return m_quadrosDoPeso; }

    // Screen state of the weighing (names of the detail screen).
    bool Nova_Pesagem = false;              // scale mode sets it true; see above
    double peso_bruto_estabilizado = 0;     // gross of the confirmable weight
    double peso_liquido_estabilizado = 0;   // its net (gross − valorTara)
    double peso = 0;                        // the net for tendal reads (origemOp 'T')
    double nPeso1 = 1, nPeso2 = 2, nPeso3 = 3;   // last stable readings of a fixed routine / the file
    int contadorLider = 0, contadorToledo = 0, contadorDigitron = 0, contadorArquivo = 0;
    int ligou = 0;                          // file-fed: just switched on (a load already there is never confirmed)

    devices::TBalanca objBalanca;           // the generic frame parser

private:
    void PesagemGenerica(const QString &texto, const QByteArray &bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void PesagemLider(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void PesagemToledo(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void PesagemDigitron(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void PesagemSemEstabilizacao(const QString &quadro, const QByteArray &bruto, const ContextoPesagem &ctx,
                                 const QDateTime &agora);
    void processaQuadro(const QString &texto, const QByteArray &bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void contaLeituraFixa(double g, int &contador, int comparadas, bool liquidoAcimaDeUm, const ContextoPesagem &ctx,
                          const QDateTime &agora);
    bool semEstabilizacao(const ContextoPesagem &ctx) const;
    QStringList cortaPorFim(const QString &texto);
    void novoEvento();
    void mostra(double bruto, double liquido, int digitosInteiros = 1, int casas = 3);
    void apaga();
    void rearma(const ContextoPesagem &ctx, double g);   // re-arms Nova_Pesagem on an unloaded scale
    void reiniciaLeituras();
    void confirmavel(double bruto, const ContextoPesagem &ctx, const QDateTime &agora);
    void guardaQuadro(const QByteArray &bruto, const QDateTime &agora, std::optional<double> p, bool estavel);

    devices::TParametrizacaoPeriferico m_parametro;
    MostradorBalanca m_mostrador;
    bool m_arquivo = false;
    bool m_ligado = false;
    bool m_semEstabilizacao = false;    // the last frame went through the unstabilised routine
    qint64 m_janelaMs = 2000;
    int m_confirmando = 0;
    QDateTime m_ultimoConfirmador;      // last frame that confirmed the current weight
    QList<devices::QuadroBalanca> m_quadros;        // frames since the reading last changed
    QList<devices::QuadroBalanca> m_quadrosDoPeso;  // frames behind the confirmable weight
    QString m_bufferFixo;               // network bytes of the fixed routines not yet framed
};

// Marks a confirmation as running for its whole scope, errors included; the confirmation
// reports what it did with gravou() (a scope left without it counts as not saved).
class ConfirmacaoEmCurso {
public:
    explicit ConfirmacaoEmCurso(LeituraBalanca &leitura) : m_leitura(leitura) { m_leitura.inicioConfirmacao(); }
    ~ConfirmacaoEmCurso()
    {
        if (!m_terminou)
            m_leitura.fimConfirmacao(false);
    }
    ConfirmacaoEmCurso(const ConfirmacaoEmCurso &) = delete;
    ConfirmacaoEmCurso &operator=(const ConfirmacaoEmCurso &) = delete;
    const MostradorBalanca &gravou(bool gravou)
    {
        m_terminou = true;
        return m_leitura.fimConfirmacao(gravou);
    }

private:
    LeituraBalanca &m_leitura;
    bool m_terminou = false;
};

// The freshness window of the scale in ms: the workstation row's JANELA_PESO_MS (2000
// without a row), unless overridden on this machine by the environment variable
// KORVA_JANELA_PESO_MS or else by "JanelaPesoMs" of section [Balanca] in the work folder's
// "expedicao.ini". An override that is negative or no number is ignored; 0 turns the rule off.
qint64 janelaPesoMs(const devices::TParametrizacaoPeriferico &parametro);

} // namespace korva::loadout
