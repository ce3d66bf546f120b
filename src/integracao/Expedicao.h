#pragma once

#include <QJsonObject>
#include <QString>
#include <stdexcept>

namespace korva::db { class Connection; }

// The shipping webhook: the load posted as a JSON document when its billing closure is saved
// ("I") and when it is reversed ("D").
namespace korva::integracao {

class Espera;

extern const QString kApiWebhooks;        // "VelmoranWebhooks"
extern const QString kRecursoExpedicao;   // "Expedicao"

// A document that cannot be built (no seal, no orders, an order without items); nothing is sent.
class DocumentoIncompleto : public std::runtime_error {
public:
    explicit DocumentoIncompleto(const QString &m) : std::runtime_error(m.toStdString()), mensagem(m) {}
    QString mensagem;
};

// The document of load `romaneio`, read through `db` (the caller's session, so it sees the
// caller's uncommitted writes). Throws DocumentoIncompleto.
QJsonObject DocumentoExpedicao(db::Connection &db, double romaneio, const QString &operacao);

// A post in two steps: the document is read where the caller's work stands at prepara(), the
// request goes at envia() (the last step before the caller's commit).
class PostExpedicao {
public:
    PostExpedicao(db::Connection &db, double romaneio, const QString &operacao);
    // False when the webhook is not set up (nothing to post); throws DocumentoIncompleto.
    bool prepara();
    // "OK" when the service took the document, otherwise the error text. On "OK" the pending
    // record is cleared in the caller's transaction; LiberaPostagens once that transaction ended.
    QString envia(Espera *espera);
    const QJsonObject &documento() const { return m_documento; }

private:
    db::Connection &m_db;
    double m_romaneio;
    QString m_operacao;
    bool m_preparado = false, m_habilitado = false;
    QJsonObject m_documento;
};

// Both steps at once: "OK", or the error text (the document's or the service's).
QString Post_Expedicao(db::Connection &db, const QString &sequencialRomaneio, const QString &operacao,
                       const QString &jsonRetorno = QStringLiteral("N"), Espera *espera = nullptr);

// The last document of load `romaneio` and operation the service took in this process (empty when
// none): what to undo when the database later drops what was posted.
QString UltimoDocumentoAceito(double romaneio, const QString &operacao);

} // namespace korva::integracao
