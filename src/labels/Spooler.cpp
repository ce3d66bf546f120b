/*
 * Sends label bytes to CUPS print queues and keeps the printer chosen for the process.
 * FilasSpooler and ImpressoraAtual read the scheduler's destinations. TrabalhoSpooler opens its
 * own connection for each job. Each of them first resets the server choice. Once
 * DefineImpressoraAtual sets g_atual, that value takes precedence over the scheduler's default.
 */
#include "Spooler.h"

#include "PortaImpressora.h"

#include <cups/cups.h>

namespace korva::labels {

namespace {

QString g_atual;   // chosen by a "GENERIC" label, for the rest of the process

// The settings are read again for every job, so a changed CUPS_SERVER applies at once.
void releConfiguracao()
{
    // Passing null drops the server the library has cached, so the next cupsServer() call or
    // destination lookup reads the environment and client.conf again.
    cupsSetServer(nullptr);
}

} // namespace

QStringList FilasSpooler()
{
    releConfiguracao();
    cups_dest_t *dests = nullptr;
    // cupsGetDests allocates the array, and it is freed with the same count once the names are
    // copied.
    const int n = cupsGetDests(&dests);
    QStringList filas;
    for (int i = 0; i < n; ++i)
        filas << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return filas;
}

QString ImpressoraAtual()
{
    if (!g_atual.isEmpty())
        return g_atual;
    releConfiguracao();
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests(&dests);
    QString fila;
    // The loop stops at the first default queue; with no default the first listed queue is used,
    // and with no queues the result is empty.
    for (int i = 0; i < n && fila.isEmpty(); ++i)
        if (dests[i].is_default)
            fila = QString::fromUtf8(dests[i].name);
    if (fila.isEmpty() && n > 0)
        fila = QString::fromUtf8(dests[0].name);
    cupsFreeDests(n, dests);
    return fila;
}

void DefineImpressoraAtual(const QString &fila)
{
    g_atual = fila;
}

void TrabalhoSpooler(const QString &fila, const QByteArray &dados, const QString &formato)
{
    if (fila.isEmpty())
        throw ErroPorta(ErroPorta::Fase::Abrir, QStringLiteral("nenhuma fila de impressão"));
    releConfiguracao();
    const QByteArray nome = fila.toUtf8(), tipo = formato.toUtf8();
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        throw ErroPorta(ErroPorta::Fase::Abrir, QString::fromUtf8(cupsLastErrorString()));
    const int job = cupsCreateJob(http, nome.constData(), "Spooler Document Name", 0, nullptr);
    if (job <= 0) {
        const QString erro = QString::fromUtf8(cupsLastErrorString());
        httpClose(http);
        throw ErroPorta(ErroPorta::Fase::Abrir, erro);
    }
    // The document is sent as the job's last one; the error text is read before the job is
    // cancelled, because the cancel request replaces the library's last error.
    if (cupsStartDocument(http, nome.constData(), job, "Spooler Document Name", tipo.constData(), 1) != HTTP_STATUS_CONTINUE) {
        const QString erro = QString::fromUtf8(cupsLastErrorString());
        cupsCancelJob2(http, nome.constData(), job, 0);
        httpClose(http);
        throw ErroPorta(ErroPorta::Fase::Abrir, erro);
    }
    const bool escreveu = cupsWriteRequestData(http, dados.constData(), size_t(dados.size())) == HTTP_STATUS_CONTINUE;
    const ipp_status_t fim = cupsFinishDocument(http, nome.constData());
    httpClose(http);
    // Statuses up to IPP_STATUS_OK_CONFLICTING are the IPP success range; the document is finished
    // even after a failed write, and either failure is reported in the send phase.
    if (!escreveu || fim > IPP_STATUS_OK_CONFLICTING)
        throw ErroPorta(ErroPorta::Fase::Enviar, QString::fromUtf8(cupsLastErrorString()));
}

} // namespace korva::labels
