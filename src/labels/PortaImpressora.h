#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace korva::labels {

// Where a label goes, by the port name the workstation keeps ("LPT1", "COM2", "PRN", a share
// path, "TSPRN", "GENERIC"). The name passes through the workstation's port map
// (devices::ResolvedorPortas); the mapped value says what it is:
//   - "socket://host:port": a raw TCP job (9100 style). The job is complete when the printer,
//     after our half-close, closes the link; connecting and delivering each have a limit of
//     seconds (KORVA_LIMITE_IMPRESSORA, default 5), so a dead printer never freezes the dock;
//   - an existing folder: a spool folder, each job a new file that appears complete (written
//     under a hidden temporary name, then renamed);
//   - anything else: a device or file path (pseudo-terminals included), opened and written; a
//     relative name lands in the work folder.
// "TSPRN" and "GENERIC" that the map does not name go to the print scheduler (see Spooler.h).

// What went wrong, so each caller can say it in its own words.
class ErroPorta : public std::runtime_error {
public:
    enum class Fase { Abrir, Enviar, Fechar, Outra };
    ErroPorta(Fase fase, const QString &detalhe);
    Fase fase() const { return m_fase; }
    QString detalhe() const { return m_detalhe; }

private:
    Fase m_fase;
    QString m_detalhe;
};

// The limit, in seconds, of connecting to and of delivering to a network printer.
int LimiteImpressoraSegundos();

// Writes the bytes to the port's mapped target (not the scheduler names). Throws ErroPorta.
void EscreverPorta(const QString &porta, const QByteArray &bytes);

// The two scheduler names, as the senders compare them, when the port map does not name them.
bool EhTextoSistema(const QString &porta);     // "TSPRN", exactly
bool EhGenerica(const QString &porta);         // "GENERIC", in any case

// Sends a print file (field-layout labels): its lines joined without their line ends, in the
// plants' code page, then CR LF. Never throws: every failure is a message of the operator window
// (size 18). With `naoImprimir` (the composition flow after its first label) nothing is sent.
// Nothing is sent when the file is missing, empty, or cannot be read whole (a label cut short is
// worse than none). Returns 0, or an errno-like code of the failure.
int EnviarArquivoImpressora(const QString &arquivo, const QString &porta, bool naoImprimir = false);

// The two halves of EnviarArquivoImpressora, for a label made now and sent later (a weighing
// sends its labels once it committed). LerArquivoImpressao fills `dados` with the job (the lines
// joined, then CR LF; empty when there is nothing to send); EnviarDadosImpressora sends a job
// with the same messages. Both return 0 or an errno-like code.
int LerArquivoImpressao(const QString &arquivo, QByteArray *dados);
int EnviarDadosImpressora(const QByteArray &dados, const QString &porta);

// Sends a label text (template labels) as UTF-8 followed by CR LF. Nothing for a blank text.
// Any failure throws std::runtime_error "Problemas ao abrir conexão com a porta <porta> da impressora !".
void EnviarTextoImpressora(const QString &texto, const QString &porta);

// A raw job to the first print queue whose name contains `fragmento` (any case), which becomes
// the current printer; without one, to the current printer. Throws ErroPorta when the scheduler
// refuses it.
void EnviarImpressoraGenerica(const QString &fragmento, const QString &texto);

// Who hears of each job a printer took (the detail screen's label preview): every sender above
// tells it the bytes after a good send. One listener at a time: the latest installed, until it
// goes (then the one before it again).
class EscutaEnvios {
public:
    using Ouvinte = std::function<void(const QByteArray &job)>;
    explicit EscutaEnvios(Ouvinte ouvinte);
    ~EscutaEnvios();
    EscutaEnvios(const EscutaEnvios &) = delete;
    EscutaEnvios &operator=(const EscutaEnvios &) = delete;
    // Tells the listener, if any, of a job a printer took.
    static void avisa(const QByteArray &job);

private:
    Ouvinte m_ouvinte;
    EscutaEnvios *m_anterior;
};

} // namespace korva::labels
