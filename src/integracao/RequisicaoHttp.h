#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One HTTPS request to an outside service, without widgets: sent asynchronously on the
// user-interface thread (the event loop keeps running, so screens repaint) and waited for up to
// a time-out. HTTP/1.1 only, redirects never followed, the server's certificate and host name
// always verified against the system's store plus the CA file of KORVA_TLS_CA.
namespace korva::integracao {

struct PedidoHttp {
    QUrl url;
    QByteArray verbo = "POST";
    QByteArray corpo;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;   // besides Authorization
    QString usuario, senha;                            // basic authentication, sent with the request
    int limiteMs = 30000;
};

struct RespostaHttp {
    enum class Falha { Nenhuma, ConexaoRecusada, Certificado, TempoEsgotado, Transporte };
    Falha falha = Falha::Nenhuma;
    bool enviado = false;          // the body may have reached the server (outcome unknown on a failure)
    int status = 0;                // the HTTP status when an answer came
    QByteArray corpo;
    QString mensagem;              // why it failed, for the log and the operator
};

// Shown while a request waits; the screens give a small modal window, tests and the background
// sender none.
class Espera {
public:
    virtual ~Espera() = default;
    virtual void inicio(const QString &texto) = 0;
    virtual void fim() = 0;
};

// The time-out of a request: KORVA_WEBHOOK_TIMEOUT seconds (default 30).
int LimiteRequisicaoMs();

RespostaHttp EnviaRequisicao(const PedidoHttp &pedido, Espera *espera = nullptr);

} // namespace korva::integracao
