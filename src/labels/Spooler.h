#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korva::labels {

// The print scheduler (CUPS) as the label senders use it. The server is the one the
// workstation's CUPS settings name (CUPS_SERVER, client.conf). Failures throw ErroPorta.

// The queues the scheduler lists, in its order.
QStringList FilasSpooler();

// The application's current printer: the one last chosen for a "GENERIC" label, else the
// scheduler's default queue, else its first one (empty when it has none).
QString ImpressoraAtual();
void DefineImpressoraAtual(const QString &fila);

// One job, document "Spooler Document Name", to a queue: `formato` is a MIME type
// ("application/vnd.cups-raw" sends the bytes as they are; "text/plain" lets the queue's
// driver render the text).
void TrabalhoSpooler(const QString &fila, const QByteArray &dados, const QString &formato);

} // namespace korva::labels
