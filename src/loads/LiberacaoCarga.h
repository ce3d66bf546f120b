#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QWidget;

namespace korva::db { class Connection; }

// The over-capacity release of a load family, without widgets: the family's capacity figures,
// whether a release exists, the release row and the divergence e-mail queued for the mailer.
// A family is a master load and the loads whose SEQUENCIAL_ROMANEIO_MESTRE names it: one truck,
// the master's weighing, every box of every load of it against that truck's capacity.
namespace korva::loads {

// The family's capacity figures (Q_DadosVeiculo), the one statement of the release form and of
// the detail screen's capacity box and check. `programa` is the screen's tag ("/*PRG #7843*/");
// :SEQUENCIAL_ROMANEIO any load of the family. Columns ID_PESAGEM and SEQUENCIAL_ROMANEIO (the
// master's), PESO_EXPEDIDO = CARREGADO_CARGA, CAPACIDADE_CARGA, RESTANTE_CARGA, TARA_KG,
// NUMERO_PLACA. No row when the master has no weighing or its plate matches no vehicle.
QString sqlDadosVeiculo(const QString &programa);

struct DadosVeiculo {
    bool encontrado = false;   // false: no figures (no weighing, or a plate of no vehicle)
    QString placa;
    double tara = 0, capacidade = 0, carregado = 0, restante = 0;
};
DadosVeiculo dadosVeiculo(db::Connection &db, double romaneio);

// A load as a release sees it: its family's master (itself without one) and the master's
// weighing, its company and its leaving date.
struct RomaneioLiberacao {
    bool existe = false;
    double romaneio = 0;
    double mestre = 0;
    QVariant idPesagem;   // null: the master has no weighing
    int empresa = 0;
    QDateTime dataSaida;
};
RomaneioLiberacao romaneioLiberacao(db::Connection &db, double romaneio);

// A release exists for the family's master and the master's current weighing.
bool possuiLiberacaoCargaMaxima(db::Connection &db, double romaneio);
// The family's master has a truck weighing.
bool possuiPesagemCadastrada(db::Connection &db, double romaneio);

// PERMITE_LIBERAR_CARGA_EXP of the employee row of `usuario` (trimmed, any letter case).
bool permiteLiberarCarga(db::Connection &db, const QString &usuario);
QString textoSemPermissao(const QString &usuario);

// A justification holds at least 20 characters as typed, spaces and line breaks included.
inline constexpr int minimoMotivoLiberacao = 20;
// The column's width: the form takes no more.
inline constexpr int maximoMotivoLiberacao = 4000;
bool motivoSuficiente(const QString &motivo);
extern const QString textoMotivoCurto;

// The release row being made.
struct LiberacaoCarga {
    double id = 0;                 // from KORVA_VEN.SQ_LOG_PERMISSAO_CARGA_EXP
    RomaneioLiberacao romaneio;    // the load released (any of the family)
    QString descricaoRomaneio;     // number + " - Data Saída: " + leaving date
    QString usuario;               // who signed the release
    QDateTime dataLiberacao;       // server time
    QString motivo;
};
// The new row, not written yet: its key drawn, the description, the user and the server time.
LiberacaoCarga novaLiberacao(db::Connection &db, const RomaneioLiberacao &romaneio, const QString &usuario);

// What became of the divergence e-mail.
enum class Notificacao { SemModelo, SemRemetente, Enfileirada, Falhou };

// Writes the release row for the master and its weighing, then queues the divergence e-mail
// (`parametros`: the company's shipping parameters). Both are committed at once, whatever
// becomes of the work in progress: on `db` when it has no transaction open, else on a second
// session. A missing sender or a failed queueing is told to the operator and keeps the release.
Notificacao gravaLiberacao(db::Connection &db, const LiberacaoCarga &liberacao, const DadosVeiculo &dados,
                           const QVariantMap &parametros);

// The e-mail's text: the template with every marker (any letter case) replaced once, the figures
// in their shortest form with `local`'s decimal separator; without figures the markers of the
// vehicle go empty. Replaced text is not searched again.
QString textoDivergencia(const QString &modelo, const DadosVeiculo &dados, const QString &motivo,
                         const QLocale &local = QLocale());
QString numeroDivergencia(double valor, const QLocale &local = QLocale());

// The routine of the load list's "&Liberar Carga" and of the read's capacity dialog: true when
// the load may go on (released before, or released now). Signs a supervisor in, checks the
// right, asks for the justification (TF_ExpedicaoNovoJustificativaLiberacaoCarga.cpp).
bool liberacaoCargaMaxima(db::Connection &db, double romaneio, const QVariantMap &parametros, QWidget *parent = nullptr);

} // namespace korva::loads
