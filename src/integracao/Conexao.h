#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

namespace korva::db { class Connection; }

// The configuration of the outside services (KORVA_MAT.INTEGRACAO_API and _RECURSO), the
// request to one of them and the integration log. The log (and every configuration read) goes
// through a second short-lived session, so it stays whatever becomes of the caller's work.
namespace korva::integracao {

class Espera;

// "delete" for a text starting with "D", "insert" for "I", "update" otherwise.
QString RetornaOperacao(const QString &operacao);

// {"errorCode": "404", "status": "Erro", "message": texto} as text.
QString ObjetoErro(const QString &texto, const QString &codigo = QStringLiteral("404"));

// What a request came to. Only `sucesso` says the service took the document: a result text
// that happens to read "OK" never does.
struct ResultadoRequisicao {
    bool sucesso = false;
    QString resultado;        // "OK" on success, otherwise the error text for the operator
    int status = 0;           // the status the log row was written with
    // The service answered and refused: nothing of the document was kept there.
    bool recusaDefinitiva = false;
};

class TConexao {
public:
    // Opens the second session as the same user on the same database as `principal`.
    explicit TConexao(db::Connection &principal);
    ~TConexao();
    TConexao(const TConexao &) = delete;
    TConexao &operator=(const TConexao &) = delete;

    db::Connection &Conexao();

    // A resource named `recurso` (letter case ignored) of an API whose upper-cased name holds the
    // upper-cased `api` and whose URL is set.
    bool RecursoHabilitado(const QString &api, const QString &recurso);
    // The resource's STORED_PROCEDURE (the path appended to the API's address); the resource's
    // name when it has none.
    QString RetornaNomeServico(const QString &api, const QString &recurso);

    // Sends `json` to the API named `api` (exact name, letter case ignored) at URL + "/" + servico
    // and reads the answer; every attempt writes a log row. `operacaoHttp`: "I" POST, "U" PUT,
    // "D" DELETE. `chaveIdempotencia` goes as the Idempotency-Key header when given.
    ResultadoRequisicao RequestJson(const QString &api, const QString &operacaoHttp, const QString &jsonRetorno,
                                    const QString &metodoLog, const QJsonObject &json, const QString &idIntegracao,
                                    const QString &servico, const QString &chaveIdempotencia, Espera *espera);

    // One log row for an attempt (the rules of the status code: situation, pending flag, the
    // resource's last message); earlier pending rows of the same resource, identifier and key
    // are marked resolved by it.
    void GravaLogIntegracao(const QString &servico, const QString &metodo, const QString &erro, const QString &api,
                            const QString &identificador, const QString &retorno, const QString &jsonEnvio,
                            const QString &chave, int status);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace korva::integracao
