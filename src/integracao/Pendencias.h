#pragma once

#include <QList>
#include <QString>

namespace korva::db { class Connection; }

// Posts the service and the database must agree on (KORVA_MAT.INTEGRACAO_PENDENTE). A post is
// recorded before its request and deleted in the caller's transaction; while it works, its owner's
// session holds an advisory lock on the row. A row left once its owner is gone (a rollback after
// the service took the document, an unknown outcome, a process that died) is compensated: the
// document sent again with its operation flipped, under a key of its own, until accepted.
namespace korva::integracao {

class TConexao;

struct Postagem {
    double id = 0;
    QString chave;   // the Idempotency-Key
};

// Records the post of `documento` (operation 'I' or 'D' of document `idIntegracao`) through the
// second session, after taking the lock on `principal`'s session. A row the last attempt of the same
// document left and nobody holds is taken over, with its key (the service counts the key once).
Postagem RegistraPostagem(db::Connection &principal, TConexao &lateral, const QString &api, const QString &recurso,
                          double idIntegracao, const QString &operacao, const QString &documento);
// The service took it (second session: stays whatever the caller's transaction does).
void MarcaAceita(TConexao &lateral, const Postagem &p);
// The service refused it or never got it: nothing to compensate.
void DescartaPostagem(TConexao &lateral, const Postagem &p);
// In the caller's transaction, after an accepted post: its commit ends the post's story.
void LimpaNaTransacao(db::Connection &principal, const Postagem &p);
// After the caller's transaction ended (commit or rollback): the locks of its posts go.
void LiberaPostagens(db::Connection &principal);

// A document the service took and the database later undid: its flipped copy is queued for the sender.
void AgendaCompensacao(db::Connection &principal, const QString &api, const QString &recurso, double idIntegracao,
                       const QString &operacaoOriginal, const QString &documento);

// The document `documento` (JSON text) with "operacao" insert and delete swapped.
QString DocumentoInvertido(const QString &documento);

// One round of the sender: every row nobody holds (an accepted post whose owner did not commit at
// once; one of unknown outcome once older than `carenciaSegundos`, so that a failed closure retried
// at once takes it over first) is turned into its compensation and sent; a refused
// attempt waits longer each time (1 min, doubling, at most 1 h). Each attempt is logged. Returns
// the compensations accepted.
int CompensaPendentes(db::Connection &principal, int carenciaSegundos);

struct Pendencia {
    double idIntegracao = 0;
    int tentativas = 0;
    QString ultimoErro;
};
// The compensations not yet accepted, oldest first.
QList<Pendencia> CompensacoesPendentes(db::Connection &principal);
// The line under the load list: each load waiting, its attempts and last error; empty when none.
QString TextoCompensacoes(db::Connection &principal);

} // namespace korva::integracao
