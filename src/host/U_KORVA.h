#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include "db/RegistroEdicao.h"

namespace korva::db { class Query; }

// Small routines every screen uses to ask the database or the workstation something. Each
// runs one statement on the library's connection and keeps no state between calls.
namespace korva::host {

enum class TLogEtiquetaProcesso { EXPEDICAO, RECEPCAO, DEVOLUCAO };

enum class TRecursoIntegracaoProtheus {
    riGRUPO, riFAMILIA, riPRODUTO, riRECEBIMENTOANIMAIS, riACERTOPECUARISTA, riABATE, riQUARTEIO,
    riDESOSSA, riRECLASSIFICACAO, riREPROCESSO, riINVENTARIO, riROMANEIOEXPEDICAO, riDEVOLUCAOFISICA,
    riRECEPCAOPRODUTO
};
QString nomeRecurso(TRecursoIntegracaoProtheus recurso);   // the name without "ri"
QString nomeProcesso(TLogEtiquetaProcesso processo);

// Read routines
QString RazaoSocialEmpresa(int empresa);
QImage LogotipoEmpresa();
QString UsuarioBanco();
int CodigoUsuarioBanco();
QVariant BuscaValor(const QString &tabela, const QString &coluna, const QString &colunaChave,
                    const QVariant &chave, const QString &condicaoExtra = {});
QVariant ValorConfiguracao(const QString &coluna);
int EmpresaAtual();
double ProximoSequencial(const QString &sequencia);
QDateTime DataHoraServidor();
int EntidadeAtiva(int idEntidade);
bool PossuiIntegracaoProtheus();
bool PossuiRecursoIntegracao(const QString &api, const QString &recurso);

// Workstation and text routines
QString NomeEstacao();
QString PastaTemporaria();
QString SubstituiTexto(const QString &texto, const QString &procurado, const QString &substituto);
void SubstituiTextoSQL(db::Query &query, const QString &procurado, const QString &substituto);
QString HexParaTexto(const QByteArray &hex);

// A record being edited, as a record form sees it (the datasets' edit buffer gives it).
using db::CampoRegistro;
using db::RegistroEdicao;
using db::RegistroAlterado;

// Write routines
void LimpaClausulaIn(int chave);
void InsereClausulaIn(int chave, const QVariant &valor);
void RegistraLeituraEtiqueta(const QString &chave, const QString &codigoLido, const QString &terminal,
                             TLogEtiquetaProcesso processo);
void RegistraUsoLayout(const QString &database, double idLayout);
bool ExecutaIntegracaoProtheus(TRecursoIntegracaoProtheus recurso, const QString &chave, int operacao,
                               const QString &argumentoExtra = {});

// Every problem of a weighing chosen for a load, one per line; empty when it may be used.
QString ValidaPesagem(double romaneio, double idPesagem);

} // namespace korva::host
