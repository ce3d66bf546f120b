/*
 * Gives each outside-service call a second database session of its own, reads the service
 * configuration through it, sends one JSON request and records every classified answer in the
 * integration log. TConexao owns a libpq handle opened beside the caller's connection; its
 * db::Connection wrapper is attached to that handle. RequestJson reads the API's address and
 * credentials and builds the request. It refuses addresses that are not https and hands the
 * request to EnviaRequisicao. It then turns the transport failure, HTTP status or body into a
 * ResultadoRequisicao and passes the status to GravaLogIntegracao. GravaLogIntegracao writes the
 * log row and resolves older pending rows in one transaction.
 */
#include "Conexao.h"

#include "RequisicaoHttp.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "host/Seams.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <libpq-fe.h>

namespace korva::integracao {

using db::Query;

// Any text starting with "D" maps to delete, such as "D" or "DEL". Only the exact text "I" maps to
// insert, so "Inclusao" and the empty text both fall through to update.
QString RetornaOperacao(const QString &operacao)
{
    if (operacao.startsWith(u'D'))
        return QStringLiteral("delete");
    if (operacao == QLatin1String("I"))
        return QStringLiteral("insert");
    return QStringLiteral("update");
}

// The text goes through QJsonDocument, so quotes or line breaks in it are escaped and the result
// is always valid compact JSON.
QString ObjetoErro(const QString &texto, const QString &codigo)
{
    QJsonObject o{{QStringLiteral("errorCode"), codigo}, {QStringLiteral("status"), QStringLiteral("Erro")},
                  {QStringLiteral("message"), texto}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The handle is owned here and finished in the destructor; conexao only wraps it.
struct TConexao::Impl {
    db::Connection conexao;
    PGconn *handle = nullptr;
};

TConexao::TConexao(db::Connection &principal) : d(std::make_unique<Impl>())
{
    // The raw handle is stored before attaching, so the destructor can finish it whatever later
    // happens to the wrapper.
    d->handle = principal.openSibling();
    d->conexao.attach(d->handle);
}

TConexao::~TConexao()
{
    // The wrapper is closed before PQfinish, so it never holds a handle that has already been
    // finished.
    d->conexao.close();
    if (d->handle)
        PQfinish(d->handle);
}

db::Connection &TConexao::Conexao()
{
    return d->conexao;
}

bool TConexao::RecursoHabilitado(const QString &api, const QString &recurso)
{
    // Only existence counts. The API match is a substring test: "PROTHEUS" matches an API named
    // "Api Protheus Prod". In PostgreSQL an empty :API matches every API, because strpos with an
    // empty needle returns 1.
    Query q(d->conexao, QStringLiteral(
        "SELECT 1 FROM KORVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN KORVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE UPPER(R.NOME_RECURSO) = UPPER(:RECURSO) "
        "AND strpos(UPPER(A.NOME), UPPER(:API)) > 0 AND A.URL IS NOT NULL LIMIT 1"));
    q.bind(QStringLiteral("RECURSO"), recurso).bind(QStringLiteral("API"), api);
    return !q.open().isEmpty();
}

QString TConexao::RetornaNomeServico(const QString &api, const QString &recurso)
{
    // When several APIs or resources match, the lowest resource id wins, so the answer does not
    // change between calls.
    Query q(d->conexao, QStringLiteral(
        "SELECT R.STORED_PROCEDURE FROM KORVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN KORVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE UPPER(R.NOME_RECURSO) = UPPER(:RECURSO) AND strpos(UPPER(A.NOME), UPPER(:API)) > 0 "
        "AND R.STORED_PROCEDURE IS NOT NULL ORDER BY R.ID_INTEGRACAO_RECURSO LIMIT 1"));
    q.bind(QStringLiteral("RECURSO"), recurso).bind(QStringLiteral("API"), api).open();
    return q.isEmpty() ? recurso : q.text(QStringLiteral("STORED_PROCEDURE"));
}

namespace {

const QString foraDoPadrao = QStringLiteral("Atenção Json fora do padrão esperado pelo Velmoran ERP! Campos esperados: "
                                            "status e message, por favor verifique!");

// Only 403 gets its own text; for example, 500 becomes "500 : Erro HTTP".
QString textoStatus(int status)
{
    return status == 403 ? QStringLiteral("403 : Permissão negada") : QStringLiteral("%1 : Erro HTTP").arg(status);
}

} // namespace

ResultadoRequisicao TConexao::RequestJson(const QString &api, const QString &operacaoHttp, const QString &jsonRetorno,
                                          const QString &metodoLog, const QJsonObject &json, const QString &idIntegracao,
                                          const QString &servico, const QString &chaveIdempotencia, Espera *espera)
{
    // Every early return writes r.status only through log, so a missing URL leaves status 0 and
    // writes no log row.
    ResultadoRequisicao r;
    const QByteArray corpo = QJsonDocument(json).toJson(QJsonDocument::Compact);
    const QString enviado = QString::fromUtf8(corpo);
    // The log row's identifier is always empty and idIntegracao becomes its key. RequestJson's
    // later paths all pass their status through here, so r.status equals the status logged.
    auto log = [&](int status, const QString &erro, const QString &retorno) {
        r.status = status;
        GravaLogIntegracao(servico, metodoLog, erro, api, QString(), retorno, enviado, idIntegracao, status);
    };

    // Unlike the other lookups, this one needs the exact API name, with letter case ignored.
    Query dados(d->conexao, QStringLiteral("SELECT URL, USUARIO, SENHA FROM KORVA_MAT.INTEGRACAO_API "
                                           "WHERE UPPER(NOME) = UPPER(:API) ORDER BY ID_INTEGRACAO_API LIMIT 1"));
    dados.bind(QStringLiteral("API"), api).open();
    if (dados.isEmpty() || dados.isNull(QStringLiteral("URL"))) {
        r.resultado = ObjetoErro(QStringLiteral("URL API não informado."));
        r.recusaDefinitiva = true;
        return r;
    }
    QString url = dados.text(QStringLiteral("URL")).trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);

    // One "/" between the address and the path, however the path was typed.
    QString caminho = servico.trimmed();
    while (caminho.startsWith(u'/'))
        caminho.remove(0, 1);
    PedidoHttp pedido;
    pedido.url = QUrl(url + u'/' + caminho);
    // Anything other than "U" or "D", including "I" and an empty text, is sent as POST.
    pedido.verbo = operacaoHttp == QLatin1String("U") ? "PUT" : operacaoHttp == QLatin1String("D") ? "DELETE" : "POST";
    pedido.corpo = corpo;
    pedido.usuario = dados.text(QStringLiteral("USUARIO")).trimmed();
    pedido.senha = dados.text(QStringLiteral("SENHA")).trimmed();
    dados.close();
    pedido.limiteMs = LimiteRequisicaoMs();
    pedido.cabecalhos = {{"Content-Type", "application/json; charset=UTF-8"},
                         {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                         {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    if (!chaveIdempotencia.isEmpty())
        pedido.cabecalhos.append({"Idempotency-Key", chaveIdempotencia.toUtf8()});
    // An address typed without a scheme parses with an empty host, so this check rejects it.
    if (!pedido.url.isValid() || pedido.url.host().isEmpty()) {
        r.resultado = ObjetoErro(QStringLiteral("URL API inválida: %1").arg(url));
        r.recusaDefinitiva = true;
        log(404, r.resultado, QString());
        return r;
    }
    // Basic authentication in clear text would hand the credentials to anyone on the way.
    if (pedido.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        r.resultado = ObjetoErro(QStringLiteral("URL API deve usar https: %1").arg(url));
        r.recusaDefinitiva = true;
        log(404, r.resultado, QString());
        return r;
    }

    const RespostaHttp h = EnviaRequisicao(pedido, espera);
    // The request's copy of the password is overwritten with zeros once the send has returned.
    pedido.senha.fill(u'\0');
    switch (h.falha) {
    case RespostaHttp::Falha::Nenhuma:
        break;
    case RespostaHttp::Falha::ConexaoRecusada:
        r.resultado = ObjetoErro(h.mensagem);
        r.recusaDefinitiva = true;   // nothing reached the service
        log(10061, r.resultado, QString());
        return r;
    case RespostaHttp::Falha::Certificado:
        r.resultado = ObjetoErro(h.mensagem);
        r.recusaDefinitiva = true;   // refused before any byte of the body
        log(404, r.resultado, QString());
        return r;
    case RespostaHttp::Falha::TempoEsgotado:
    case RespostaHttp::Falha::Transporte:
        r.resultado = ObjetoErro(h.mensagem);
        // A timeout or transport failure is a definitive refusal only when no body left; once it
        // was sent, the service may have kept it.
        r.recusaDefinitiva = !h.enviado;
        log(404, r.resultado, QString());
        return r;
    }

    QString texto = QString::fromUtf8(h.corpo);
    // For example, 500 with an empty body becomes
    // {"errorCode":"500","status":"Erro","message":"500 : Erro HTTP"}. A bare "OK" body is
    // wrapped, so the result text cannot read as plain "OK".
    if (h.status < 200 || h.status > 299) {
        // An error status is never success, whatever its body says.
        r.recusaDefinitiva = true;
        const QString corpoLimpo = texto.trimmed();
        if (corpoLimpo.isEmpty())
            r.resultado = ObjetoErro(textoStatus(h.status), QString::number(h.status));
        else if (corpoLimpo.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            r.resultado = ObjetoErro(QStringLiteral("%1 : %2").arg(h.status).arg(corpoLimpo), QString::number(h.status));
        else
            r.resultado = texto;
        // The error argument is empty here, so the log's message column takes the body or the
        // built error.
        log(h.status, QString(), texto.isEmpty() ? r.resultado : texto);
        return r;
    }

    // Only the first quoted "mensagem" key is renamed; 10 is its length with both quotes.
    const qsizetype m = texto.indexOf(QLatin1String("\"mensagem\""));
    if (m >= 0)
        texto.replace(m, 10, QStringLiteral("\"message\""));
    // This is a substring test, not a parse: any text containing both words passes on to the next
    // steps.
    if (!texto.contains(QLatin1String("status")) || !texto.contains(QLatin1String("message"))) {
        // Out of the agreed format: the service's intent is unknown, never taken as accepted.
        r.resultado = foraDoPadrao;
        r.recusaDefinitiva = true;
        log(404, foraDoPadrao, texto);
        return r;
    }
    // When jsonRetorno is anything but "N", the body is returned as success without reading its
    // status value.
    if (jsonRetorno != QLatin1String("N")) {
        r.sucesso = true;
        r.resultado = texto;
        log(h.status, QString(), texto);
        return r;
    }
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().contains(QLatin1String("status"))) {
        // A valid object without "status" returns its own text; unparsable text or a non-object
        // returns foraDoPadrao.
        r.resultado = erro.error != QJsonParseError::NoError || !doc.isObject() ? foraDoPadrao : texto;
        r.recusaDefinitiva = true;
        log(404, r.resultado, texto);
        return r;
    }
    const QJsonObject o = doc.object();
    const QString status = o.value(QLatin1String("status")).toVariant().toString();
    // The value must be exactly "OK", so "ok" counts as a refusal. A numeric status is converted
    // to text before the comparison.
    if (status != QLatin1String("OK")) {
        // One row for a refusal: the service answered and said no (a client-side pending).
        r.resultado = o.value(QLatin1String("message")).toVariant().toString();
        r.recusaDefinitiva = true;
        // Logged as 400, which GravaLogIntegracao records as "Pendente (Cliente)".
        log(400, r.resultado, texto);
        return r;
    }
    r.sucesso = true;
    r.resultado = QStringLiteral("OK");
    log(h.status, QString(), texto);
    return r;
}

// Worked through the ranges below: 200 gives "Concluida" with pending 0; 404 gives a client
// pending; 503 gives a server pending; 10061 gives a refused connection. Statuses such as 450 or 0
// give "ERRO DESCONHECIDO" and stay pending.
void TConexao::GravaLogIntegracao(const QString &servico, const QString &metodo, const QString &erro, const QString &api,
                                  const QString &identificador, const QString &retorno, const QString &jsonEnvio,
                                  const QString &chave, int status)
{
    QString tipo;
    if (metodo == QLatin1String("I"))
        tipo = QStringLiteral("INCLUSÃO");
    else if (metodo == QLatin1String("U"))
        tipo = QStringLiteral("ALTERAÇÃO");
    else if (metodo == QLatin1String("G"))
        tipo = QStringLiteral("CONSULTA");
    else if (metodo == QLatin1String("D"))
        tipo = QStringLiteral("EXCLUSÃO");
    else
        tipo = QStringLiteral("PATCH");
    // With the empty identifier that RequestJson passes, the identifier is just the operation
    // word, such as "INCLUSÃO".
    const QString ident = identificador + tipo;

    QString situacao, ultima;
    int pendente = 1;
    if (status >= 200 && status <= 299) {
        situacao = QStringLiteral("Integração Concluida");
        ultima = QStringLiteral("Integração OK");
        pendente = 0;
    } else if (status >= 300 && status <= 414) {
        situacao = QStringLiteral("Integração Pendente (Cliente)");
        ultima = QStringLiteral("Integração com pendências");
    } else if (status >= 500 && status <= 511) {
        situacao = QStringLiteral("Integração Pendente (Servidor)");
        ultima = QStringLiteral("Integração com pendências");
    } else if (status == 10061) {
        situacao = QStringLiteral("Conexão Recusada (Servidor não está online)");
        ultima = QStringLiteral("Não Houve Integração");
    } else {
        situacao = QStringLiteral("ERRO DESCONHECIDO");
        ultima = QStringLiteral("Integração com pendências");
    }

    db::Connection &c = d->conexao;
    db::Transaction t(c);
    // servico is a stored-procedure path; when no resource has it, the path itself is used as the
    // resource name.
    Query nome(c, QStringLiteral(
        "SELECT R.NOME_RECURSO FROM KORVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN KORVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE UPPER(R.STORED_PROCEDURE) = UPPER(:SERVICO) AND strpos(UPPER(A.NOME), UPPER(:API)) > 0 "
        "ORDER BY R.ID_INTEGRACAO_RECURSO LIMIT 1"));
    nome.bind(QStringLiteral("SERVICO"), servico).bind(QStringLiteral("API"), api).open();
    const QString nomeRecurso = nome.isEmpty() ? servico : nome.text(QStringLiteral("NOME_RECURSO"));
    Query recurso(c, QStringLiteral(
        "SELECT ID_INTEGRACAO_RECURSO FROM KORVA_MAT.INTEGRACAO_RECURSO "
        "WHERE NOME_RECURSO = :NOME AND strpos(COALESCE(STORED_PROCEDURE, ''), :SERVICO) > 0 "
        "ORDER BY ID_INTEGRACAO_RECURSO LIMIT 1"));
    recurso.bind(QStringLiteral("NOME"), nomeRecurso).bind(QStringLiteral("SERVICO"), servico).open();
    // With no matching resource, nothing is logged and the transaction is never committed.
    if (recurso.isEmpty())
        return;
    const QVariant idRecurso = recurso.value(0);

    // The new id is taken first, so the older pending rows can point at it before the row itself
    // is inserted.
    Query id(c, QStringLiteral("SELECT nextval(CAST(:SEQ AS regclass)) AS ID"));
    id.bind(QStringLiteral("SEQ"), QStringLiteral("KORVA_MAT.SQ_INTEGRACAO_LOG")).open();
    const QVariant novo = id.value(0);
    // Earlier rows with RESOLVE_INTEGRACAO 1 for the same resource, identifier and key are linked
    // to this attempt and cleared, whatever the new status is.
    Query resolve(c, QStringLiteral(
        "UPDATE KORVA_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :NOVO, RESOLVE_INTEGRACAO = 0 "
        "WHERE ID_INTEGRACAO_RECURSO = :RECURSO AND IDENTIFICADOR = :IDENT AND CHAVE = :CHAVE AND RESOLVE_INTEGRACAO = 1"));
    const long long resolvidas = resolve.bind(QStringLiteral("NOVO"), novo).bind(QStringLiteral("RECURSO"), idRecurso)
                                     .bind(QStringLiteral("IDENT"), ident).bind(QStringLiteral("CHAVE"), chave).exec();
    // The time comes from the workstation's clock, not the server's, and is sent as text cast to
    // timestamp.
    const QDateTime agora = host::Workstation::current().now();
    Query ins(c, QStringLiteral(
        "INSERT INTO KORVA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, IDENTIFICADOR, "
        "CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO) VALUES (:ID, :RECURSO, "
        "CAST(:AGORA AS timestamp), :IDENT, :CHAVE, :SITUACAO, :ENVIO, :RETORNO, :MENSAGEM, :PENDENTE)"));
    ins.bind(QStringLiteral("ID"), novo).bind(QStringLiteral("RECURSO"), idRecurso)
        .bind(QStringLiteral("AGORA"), agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .bind(QStringLiteral("IDENT"), ident).bind(QStringLiteral("CHAVE"), chave).bind(QStringLiteral("SITUACAO"), situacao)
        .bind(QStringLiteral("ENVIO"), jsonEnvio).bind(QStringLiteral("RETORNO"), retorno)
        .bind(QStringLiteral("MENSAGEM"), (erro.isEmpty() ? retorno : erro).left(4000))
        .bind(QStringLiteral("PENDENTE"), pendente).exec();
    // The resource's pointer and last message move only when this attempt resolved no earlier
    // pending row.
    if (resolvidas == 0) {
        Query rec(c, QStringLiteral("UPDATE KORVA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = CAST(:AGORA AS timestamp), "
                                    "ULTIMA_MENSAGEM = :ULTIMA WHERE ID_INTEGRACAO_RECURSO = :RECURSO"));
        rec.bind(QStringLiteral("AGORA"), agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .bind(QStringLiteral("ULTIMA"), ultima).bind(QStringLiteral("RECURSO"), idRecurso).exec();
    }
    t.commit();
}

} // namespace korva::integracao
