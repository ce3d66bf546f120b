/*
 * Keeps the pending-post table in step between the webhook service and the database, using two
 * sessions and PostgreSQL advisory locks. RegistraPostagem locks the row id on the caller's
 * session, then writes the row through the second session so that it outlives a rollback.
 * MarcaAceita and DescartaPostagem also write through the second session, while LimpaNaTransacao
 * deletes in the caller's transaction. The locked ids wait in travasDoDono until LiberaPostagens
 * releases them after that transaction ends. CompensaPendentes, the sender's round, locks each row
 * nobody holds, turns it into its compensation and sends it, backing off after each failure.
 */
#include "Pendencias.h"

#include "Conexao.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "host/Seams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <vector>

namespace korva::integracao {

using db::Query;

namespace {

// The advisory-lock class of pending posts; the row's id is the object.
constexpr int kClasseTrava = 78078;
// Ids this process locked on the caller's session, one entry per lock taken; it is shared by the
// whole process and emptied only by LiberaPostagens.
std::vector<double> travasDoDono;

// A fresh UUID without braces, used as an idempotency key.
QString novaChave()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// pg_try_advisory_lock answers at once instead of waiting. These are session-level locks, and a
// session that already holds one gets true again and must then unlock once per grant.
bool tentaTravar(db::Connection &c, double id)
{
    Query q(c, QStringLiteral("SELECT pg_try_advisory_lock(CAST(:CLASSE AS int4), CAST(:ID AS int4)) AS OK"));
    q.bind(QStringLiteral("CLASSE"), kClasseTrava).bind(QStringLiteral("ID"), id).open();
    return q.value(0).toBool();
}

// Drops one grant of the lock; the returned flag is not read.
void destrava(db::Connection &c, double id)
{
    Query q(c, QStringLiteral("SELECT pg_advisory_unlock(CAST(:CLASSE AS int4), CAST(:ID AS int4))"));
    q.bind(QStringLiteral("CLASSE"), kClasseTrava).bind(QStringLiteral("ID"), id).open();
}

} // namespace

Postagem RegistraPostagem(db::Connection &principal, TConexao &lateral, const QString &api, const QString &recurso,
                          double idIntegracao, const QString &operacao, const QString &documento)
{
    db::Connection &l = lateral.Conexao();
    // Finds leftover rows for the same API, document and operation in state 'E' or 'A', oldest
    // first. They are read through the second session; NOME_RECURSO plays no part in the match.
    Query sobras(l, QStringLiteral("SELECT ID_INTEGRACAO_PENDENTE FROM KORVA_MAT.INTEGRACAO_PENDENTE "
                                   "WHERE NOME_API = :API AND ID_INTEGRACAO = :ID AND OPERACAO = :OP AND SITUACAO IN ('E', 'A') "
                                   "ORDER BY ID_INTEGRACAO_PENDENTE"));
    sobras.bind(QStringLiteral("API"), api).bind(QStringLiteral("ID"), idIntegracao).bind(QStringLiteral("OP"), operacao).open();
    QList<double> candidatas;
    for (sobras.first(); !sobras.eof(); sobras.next())
        candidatas << sobras.number(QStringLiteral("ID_INTEGRACAO_PENDENTE"));
    for (double id : candidatas) {
        if (!tentaTravar(principal, id))
            continue;   // its owner still works on it, or the sender compensates it
        // The state is checked again after the lock. Between the SELECT and the lock the row may
        // have been deleted or turned into a compensation, and an empty RETURNING means that
        // happened. The taken-over row keeps its old key and gets the new document.
        Query toma(l, QStringLiteral("UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET DOCUMENTO = :DOC, SITUACAO = 'E', "
                                     "DATA_REGISTRO = localtimestamp, USUARIO = SESSION_USER "
                                     "WHERE ID_INTEGRACAO_PENDENTE = :ID AND SITUACAO IN ('E', 'A') RETURNING CHAVE_IDEMPOTENCIA"));
        toma.bind(QStringLiteral("DOC"), documento).bind(QStringLiteral("ID"), id).open();
        if (toma.isEmpty()) {
            destrava(principal, id);
            continue;
        }
        // Remembered so that LiberaPostagens unlocks it after the caller's transaction.
        travasDoDono.push_back(id);
        return {id, toma.text(QStringLiteral("CHAVE_IDEMPOTENCIA"))};
    }
    // No row was taken over, so an id is drawn from the sequence first. That way the lock exists
    // before the row does, and the sender cannot grab the new row between its insert and its lock.
    Query seq(l, QStringLiteral("SELECT nextval(CAST(:SEQ AS regclass)) AS ID"));
    seq.bind(QStringLiteral("SEQ"), QStringLiteral("KORVA_MAT.SQ_INTEGRACAO_PENDENTE")).open();
    Postagem p{seq.number(QStringLiteral("ID")), novaChave()};
    tentaTravar(principal, p.id);   // a fresh id: nobody else holds it
    travasDoDono.push_back(p.id);
    Query ins(l, QStringLiteral("INSERT INTO KORVA_MAT.INTEGRACAO_PENDENTE (ID_INTEGRACAO_PENDENTE, NOME_API, NOME_RECURSO, "
                                "ID_INTEGRACAO, OPERACAO, CHAVE_IDEMPOTENCIA, DOCUMENTO) VALUES (:ID, :API, :RECURSO, :DOCID, :OP, "
                                ":CHAVE, :DOC)"));
    ins.bind(QStringLiteral("ID"), p.id).bind(QStringLiteral("API"), api).bind(QStringLiteral("RECURSO"), recurso)
        .bind(QStringLiteral("DOCID"), idIntegracao).bind(QStringLiteral("OP"), operacao)
        .bind(QStringLiteral("CHAVE"), p.chave).bind(QStringLiteral("DOC"), documento).exec();
    return p;
}

void MarcaAceita(TConexao &lateral, const Postagem &p)
{
    Query q(lateral.Conexao(), QStringLiteral("UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET SITUACAO = 'A' "
                                              "WHERE ID_INTEGRACAO_PENDENTE = :ID"));
    // Matched by id only, whatever state the row is in.
    q.bind(QStringLiteral("ID"), p.id).exec();
}

void DescartaPostagem(TConexao &lateral, const Postagem &p)
{
    Query q(lateral.Conexao(), QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_PENDENTE WHERE ID_INTEGRACAO_PENDENTE = :ID"));
    // Deleted through the second session, so the row stays gone even if the caller rolls back.
    q.bind(QStringLiteral("ID"), p.id).exec();
}

void LimpaNaTransacao(db::Connection &principal, const Postagem &p)
{
    Query q(principal, QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_PENDENTE WHERE ID_INTEGRACAO_PENDENTE = :ID"));
    // Runs in the caller's transaction, so this delete disappears if that transaction rolls back.
    q.bind(QStringLiteral("ID"), p.id).exec();
}

void LiberaPostagens(db::Connection &principal)
{
    std::vector<double> ids;
    // The shared list is emptied first, and each id is then unlocked once, matching the one lock
    // recorded per entry.
    ids.swap(travasDoDono);
    for (double id : ids)
        destrava(principal, id);
}

QString DocumentoInvertido(const QString &documento)
{
    // Text that is not a JSON object parses to an empty object.
    QJsonObject o = QJsonDocument::fromJson(documento.toUtf8()).object();
    const QString op = o.value(QLatin1String("operacao")).toString();
    // Only "delete" becomes "insert"; anything else, including a missing key, becomes "delete".
    // For example, {"operacao":"insert","x":1} becomes {"operacao":"delete","x":1}, and invalid
    // text becomes {"operacao":"delete"}.
    o.insert(QStringLiteral("operacao"), op == QLatin1String("delete") ? QStringLiteral("insert") : QStringLiteral("delete"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The row is written straight as a compensation ('C') through a second session, with the operation
// flipped ("D" gives "I", anything else gives "D"), a fresh key and the inverted document. No lock
// is taken, and the id is not bound here.
void AgendaCompensacao(db::Connection &principal, const QString &api, const QString &recurso, double idIntegracao,
                       const QString &operacaoOriginal, const QString &documento)
{
    TConexao lateral(principal);
    Query ins(lateral.Conexao(), QStringLiteral(
        "INSERT INTO KORVA_MAT.INTEGRACAO_PENDENTE (NOME_API, NOME_RECURSO, ID_INTEGRACAO, OPERACAO, CHAVE_IDEMPOTENCIA, "
        "DOCUMENTO, SITUACAO) VALUES (:API, :RECURSO, :DOCID, :OP, :CHAVE, :DOC, 'C')"));
    ins.bind(QStringLiteral("API"), api).bind(QStringLiteral("RECURSO"), recurso).bind(QStringLiteral("DOCID"), idIntegracao)
        .bind(QStringLiteral("OP"), operacaoOriginal == QLatin1String("D") ? QStringLiteral("I") : QStringLiteral("D"))
        .bind(QStringLiteral("CHAVE"), novaChave()).bind(QStringLiteral("DOC"), DocumentoInvertido(documento)).exec();
}

int CompensaPendentes(db::Connection &principal, int carenciaSegundos)
{
    TConexao lateral(principal);
    db::Connection &l = lateral.Conexao();
    // Picks three kinds of row: compensations whose retry time has come, every accepted row, and
    // 'E' rows older than the grace period. For example, with 300 s an 'E' row qualifies five
    // minutes after it was recorded. Rows still in use are skipped further down by their lock.
    Query lista(l, QStringLiteral(
        "SELECT ID_INTEGRACAO_PENDENTE FROM KORVA_MAT.INTEGRACAO_PENDENTE "
        "WHERE (SITUACAO = 'C' AND PROXIMA_TENTATIVA <= localtimestamp) "
        "   OR SITUACAO = 'A' "
        "   OR (SITUACAO = 'E' AND DATA_REGISTRO <= localtimestamp - make_interval(secs => :CARENCIA)) "
        "ORDER BY ID_INTEGRACAO_PENDENTE"));
    lista.bind(QStringLiteral("CARENCIA"), carenciaSegundos).open();
    QList<double> ids;
    for (lista.first(); !lista.eof(); lista.next())
        ids << lista.number(QStringLiteral("ID_INTEGRACAO_PENDENTE"));
    // The list is closed before each row is worked on through the same session.
    lista.close();

    int aceitas = 0;
    for (double id : ids) {
        // The lock is taken on the second session, which conflicts with the owner's lock on its
        // own session.
        if (!tentaTravar(l, id))
            continue;   // its owner is still at work (a save held between its post and its commit)
        // The guard releases the lock on every way out of this pass, including continue and
        // exceptions, and swallows any error from the unlock.
        struct Destrava { db::Connection &c; double id; ~Destrava() { try { destrava(c, id); } catch (...) {} } } d{l, id};
        // Once held, the row is what the owner left: turned into its compensation, under a new key.
        Query vira(l, QStringLiteral(
            "UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET SITUACAO = 'C', DOCUMENTO = :DOC, CHAVE_IDEMPOTENCIA = :CHAVE, "
            "OPERACAO = CASE OPERACAO WHEN 'I' THEN 'D' ELSE 'I' END, TENTATIVAS = 0, PROXIMA_TENTATIVA = localtimestamp "
            "WHERE ID_INTEGRACAO_PENDENTE = :ID AND SITUACAO IN ('E', 'A')"));
        Query le(l, QStringLiteral("SELECT NOME_API, NOME_RECURSO, ID_INTEGRACAO, OPERACAO, CHAVE_IDEMPOTENCIA, DOCUMENTO, "
                                   "SITUACAO, TENTATIVAS FROM KORVA_MAT.INTEGRACAO_PENDENTE WHERE ID_INTEGRACAO_PENDENTE = :ID"));
        le.bind(QStringLiteral("ID"), id).open();
        // The row is read again after the lock, because the owner may have committed its delete
        // between the listing and the lock.
        if (le.isEmpty())
            continue;   // its owner committed meanwhile
        // A row still 'E' or 'A' is converted exactly once: new key, opposite operation, attempts
        // reset, due now. The row is then read again. A row already 'C' is resent as it stands, so
        // its retries repeat one key.
        if (le.text(QStringLiteral("SITUACAO")) != QLatin1String("C")) {
            vira.bind(QStringLiteral("DOC"), DocumentoInvertido(le.text(QStringLiteral("DOCUMENTO"))))
                .bind(QStringLiteral("CHAVE"), novaChave()).bind(QStringLiteral("ID"), id).exec();
            le.open();
        }
        const QString api = le.text(QStringLiteral("NOME_API"));
        const QString recurso = le.text(QStringLiteral("NOME_RECURSO"));
        const QString documento = le.text(QStringLiteral("DOCUMENTO"));
        const QString chave = le.text(QStringLiteral("CHAVE_IDEMPOTENCIA"));
        const QString operacao = le.text(QStringLiteral("OPERACAO"));
        const double idIntegracao = le.number(QStringLiteral("ID_INTEGRACAO"));
        const int tentativas = int(le.number(QStringLiteral("TENTATIVAS")));
        le.close();

        ResultadoRequisicao r;
        try {
            r = lateral.RequestJson(api, QStringLiteral("I"), QStringLiteral("N"), operacao,
                                    QJsonDocument::fromJson(documento.toUtf8()).object(),
                                    QString::number(idIntegracao, 'f', 0), lateral.RetornaNomeServico(api, recurso), chave,
                                    nullptr);
        } catch (const std::exception &e) {
            // The exception text becomes the error recorded for this attempt.
            r.resultado = QString::fromUtf8(e.what());
        }
        if (r.sucesso) {
            Query fim(l, QStringLiteral("DELETE FROM KORVA_MAT.INTEGRACAO_PENDENTE WHERE ID_INTEGRACAO_PENDENTE = :ID"));
            fim.bind(QStringLiteral("ID"), id).exec();
            ++aceitas;
            continue;
        }
        // The wait is 60 s shifted left by the number of earlier attempts (the shift never exceeds
        // 6) and capped at 3600. Attempt counts 0, 1, 3 and 5 give 60, 120, 480 and 1920 s, and 6
        // or more give 3840 capped to 3600.
        const int espera = qMin(60 << qMin(tentativas, 6), 3600);
        Query falha(l, QStringLiteral(
            "UPDATE KORVA_MAT.INTEGRACAO_PENDENTE SET TENTATIVAS = TENTATIVAS + 1, ULTIMO_ERRO = :ERRO, "
            "PROXIMA_TENTATIVA = localtimestamp + make_interval(secs => :ESPERA) WHERE ID_INTEGRACAO_PENDENTE = :ID"));
        // The error is cut to its first 4000 characters.
        falha.bind(QStringLiteral("ERRO"), r.resultado.left(4000)).bind(QStringLiteral("ESPERA"), espera)
            .bind(QStringLiteral("ID"), id).exec();
    }
    return aceitas;
}

QList<Pendencia> CompensacoesPendentes(db::Connection &principal)
{
    // Lists compensation rows only; rows still 'E' or 'A' are not shown. The read uses the
    // caller's session.
    Query q(principal, QStringLiteral("SELECT ID_INTEGRACAO, TENTATIVAS, ULTIMO_ERRO FROM KORVA_MAT.INTEGRACAO_PENDENTE "
                                      "WHERE SITUACAO = 'C' ORDER BY ID_INTEGRACAO_PENDENTE"));
    q.open();
    QList<Pendencia> r;
    for (q.first(); !q.eof(); q.next())
        r.append({q.number(QStringLiteral("ID_INTEGRACAO")), int(q.number(QStringLiteral("TENTATIVAS"))),
                  q.text(QStringLiteral("ULTIMO_ERRO"))});
    return r;
}

QString TextoCompensacoes(db::Connection &principal)
{
    QStringList partes;
    for (const Pendencia &p : CompensacoesPendentes(principal))
        partes << QStringLiteral("romaneio %1 (%2 tentativa(s)%3)")
                      .arg(QString::number(p.idIntegracao, 'f', 0)).arg(p.tentativas)
                      .arg(p.ultimoErro.isEmpty() ? QString() : QStringLiteral(": ") + p.ultimoErro.left(120));
    if (partes.isEmpty())
        return {};
    // For example, load 1234 with 2 attempts and error "timeout" yields "romaneio 1234 (2
    // tentativa(s): timeout)". Entries are joined by "; ", each error is cut to 120 characters,
    // and the result is empty when nothing is pending.
    return QStringLiteral("WebHooks a compensar: ") + partes.join(QStringLiteral("; "));
}

} // namespace korva::integracao
