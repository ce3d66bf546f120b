/*
 * Sends one HTTP request synchronously by running a local event loop until the reply finishes or a
 * timer fires, then sorts the outcome into a status or a failure kind. Redirects, cookies, cache
 * and HTTP/2 are switched off. An https request gets a TLS setup that checks the peer against the
 * system CA list plus an optional PEM file. The enviado flag records whether the request may have
 * reached the server, so a caller can tell a failure before sending from an unknown outcome.
 */
#include "RequisicaoHttp.h"

#include "db/DeploymentSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace korva::integracao {

int LimiteRequisicaoMs()
{
    // The timeout is in seconds, defaulting to 30; zero or negative also means 30 s. For example,
    // 2.5 gives 2500 ms.
    const double s = db::DeploymentSettings::load().seconds(QStringLiteral("KORVA_WEBHOOK_TIMEOUT"), 30);
    return s > 0 ? int(s * 1000) : 30000;
}

namespace {

QSslConfiguration configuracaoTls()
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setProtocol(QSsl::SecureProtocols);
    // Setting the list replaces on-demand loading of the system store: name it explicitly.
    QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
    const QString arquivo = db::DeploymentSettings::load().value(QStringLiteral("KORVA_TLS_CA"));
    // QSslCertificate::fromPath returns an empty list for a path that matches no readable PEM
    // file, leaving only the system certificates.
    if (!arquivo.isEmpty())
        cas += QSslCertificate::fromPath(arquivo, QSsl::Pem);
    c.setCaCertificates(cas);
    return c;
}

// The reason in the system's words (the TLS library's own text follows).
QString motivoTls(const QSslError &e)
{
    QString motivo;
    switch (e.error()) {
    case QSslError::CertificateExpired:
        motivo = QStringLiteral("certificado vencido");
        break;
    case QSslError::CertificateNotYetValid:
        motivo = QStringLiteral("certificado ainda não válido");
        break;
    case QSslError::HostNameMismatch:
        motivo = QStringLiteral("certificado emitido para outro nome");
        break;
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        motivo = QStringLiteral("emissor não confiável");
        break;
    case QSslError::CertificateRevoked:
        motivo = QStringLiteral("certificado revogado");
        break;
    default:
        motivo = QStringLiteral("certificado inválido");
    }
    // For example, an expired certificate gives "certificado vencido: " followed by the library's
    // own text.
    return motivo + QStringLiteral(": ") + e.errorString();
}

} // namespace

RespostaHttp EnviaRequisicao(const PedidoHttp &pedido, Espera *espera)
{
    RespostaHttp r;
    QNetworkAccessManager rede;
    // With manual redirects, a 3xx comes back as a status instead of being followed with the body
    // posted elsewhere.
    rede.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The reply is read after the loop and deleted explicitly at the end.
    rede.setAutoDeleteReplies(false);
    QNetworkRequest req(pedido.url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (pedido.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        req.setSslConfiguration(configuracaoTls());
    for (const auto &c : pedido.cabecalhos)
        req.setRawHeader(c.first, c.second);
    // Sent with the first request, not after a challenge.
    req.setRawHeader("Authorization", "Basic " + (pedido.usuario + u':' + pedido.senha).toUtf8().toBase64());

    QStringList errosTls;
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    bool esgotado = false;
    QNetworkReply *resposta = rede.sendCustomRequest(req, pedido.verbo, pedido.corpo);
    // The errors are only collected, and ignoreSslErrors is never called, so the handshake fails
    // and the list feeds the message.
    QObject::connect(resposta, &QNetworkReply::sslErrors, resposta, [&](const QList<QSslError> &erros) {
        for (const QSslError &e : erros)
            errosTls << motivoTls(e);
    });
    // From encryption or the first uploaded byte on, the server may hold the request, which makes
    // any later failure an unknown outcome.
    QObject::connect(resposta, &QNetworkReply::encrypted, resposta, [&] { r.enviado = true; });
    QObject::connect(resposta, &QNetworkReply::uploadProgress, resposta, [&](qint64 feito, qint64) {
        if (feito > 0)
            r.enviado = true;
    });
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // Aborting makes the reply finish, and esgotado lets the result report a timeout instead of a
    // transport error.
    QObject::connect(&limite, &QTimer::timeout, &laco, [&] {
        esgotado = true;
        resposta->abort();
        laco.quit();
    });
    if (espera)
        espera->inicio(QStringLiteral("Enviando ao WebHooks..."));
    limite.start(pedido.limiteMs);
    // Under the modal window the operator waits; the background sender never holds the keyboard.
    if (!resposta->isFinished())
        laco.exec(espera ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    limite.stop();
    if (espera)
        espera->fim();

    const QNetworkReply::NetworkError erro = resposta->error();
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A timeout wins even if a status had arrived, and enviado keeps whatever the signals set.
    if (esgotado) {
        r.falha = RespostaHttp::Falha::TempoEsgotado;
        r.mensagem = QStringLiteral("Tempo limite de %1 s esgotado aguardando a resposta de %2")
                         .arg(pedido.limiteMs / 1000.0).arg(pedido.url.host());
    } else if (status.isValid()) {
        // An HTTP answer, success or error status alike.
        r.enviado = true;
        r.status = status.toInt();
        r.corpo = resposta->readAll();
    } else if (erro == QNetworkReply::ConnectionRefusedError) {
        r.falha = RespostaHttp::Falha::ConexaoRecusada;
        r.enviado = false;
        r.mensagem = QStringLiteral("Conexão recusada por %1: %2").arg(pedido.url.authority(), resposta->errorString());
    } else if (erro == QNetworkReply::SslHandshakeFailedError || !errosTls.isEmpty()) {
        r.falha = RespostaHttp::Falha::Certificado;
        r.enviado = false;   // the handshake failed: no byte of the body left
        r.mensagem = QStringLiteral("Conexão segura recusada: o certificado de %1 não pôde ser verificado (%2)")
                         .arg(pedido.url.host(), errosTls.isEmpty() ? resposta->errorString() : errosTls.join(QStringLiteral("; ")));
    } else {
        // Here enviado stays as the signals left it, so a connection reset after upload progress
        // counts as possibly sent.
        r.falha = RespostaHttp::Falha::Transporte;
        r.mensagem = resposta->errorString();
    }
    // The reply is deleted while its manager, a local of this function, still exists.
    delete resposta;
    return r;
}

} // namespace korva::integracao
