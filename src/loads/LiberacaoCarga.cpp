/*
 * Records a supervisor's release of a load beyond its vehicle's capacity and queues the divergence
 * e-mail. The reads resolve the load's family master and weighing (romaneioLiberacao), the vehicle
 * and loaded weight (dadosVeiculo) and the user's right (permiteLiberarCarga). novaLiberacao takes
 * the log id and time from the server. gravaLiberacao then writes the release row and the
 * notification through EscritaImediata, so both are written on a session of their own whenever the
 * dock's session has a transaction open. textoDivergencia fills the e-mail template's markers in a
 * single pass.
 */
#include "LiberacaoCarga.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"
#include "host/U_KORVA.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace korva::loads {

using forms::Operator;

namespace {

// Title of every warning shown through aviso.
const QString titulo = QStringLiteral("Expedição");
// Notification process id, used both to find the default sender and on the inserted notification
// row.
constexpr int processoDivergencia = 5;

void aviso(const QString &texto)
{
    Operator::current().message(Operator::Icon::Warning, titulo, texto);
}

// The master of the load's family (the load itself without one).
const char *const sqlMestre =
    "SELECT /*PRG #7842*/ r.SEQUENCIAL_ROMANEIO, m.SEQUENCIAL_ROMANEIO AS MESTRE, m.ID_PESAGEM, r.CODIGO_EMPRESA, "
    "       r.DATA_SAIDA "
    "  FROM KORVA_VEN.ROMANEIO r "
    "  JOIN KORVA_VEN.ROMANEIO m ON m.SEQUENCIAL_ROMANEIO = coalesce(r.SEQUENCIAL_ROMANEIO_MESTRE, r.SEQUENCIAL_ROMANEIO) "
    " WHERE r.SEQUENCIAL_ROMANEIO = :ROMANEIO";

// A date as the plant writes one: the day, and the time when it has one.
QString dataHora(const QDateTime &d)
{
    // An invalid date gives an empty string, so a load without DATA_SAIDA shows nothing after
    // "Data Saída: ".
    if (!d.isValid())
        return {};
    // A value at exactly 00:00:00 prints as the day alone; any other time adds hh:mm:ss.
    return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy")) : d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Where a write that must stay goes: the dock's session when it has no transaction open, else a
// second session that commits on its own and ends with this object.
class EscritaImediata {
public:
    // Outside a transaction, conexao() returns the dock's own session and no sibling is opened.
    explicit EscritaImediata(db::Connection &db) : m_principal(db)
    {
        if (!db.inTransaction())
            return;
        // The raw handle is held in m_handle before it is attached, so PQfinish still runs if a
        // later step of the constructor throws.
        m_handle.c = db.openSibling();
        m_lateral.attach(m_handle.c);
        // The dock's session may hold locks of its own work and waits for this one: a write here
        // never waits for them for ever, a bounded wait ends in an error instead.
        m_lateral.execRaw(QStringLiteral("SET lock_timeout = %1").arg(qMax(host::DataModule().lockTimeoutMs(), 1))
                              .toLatin1().constData());
        m_usaLateral = true;
    }
    // m_lateral is closed here and, since members end in reverse order, destroyed before m_handle,
    // so the PGconn is finished only once nothing uses it.
    ~EscritaImediata() { m_lateral.close(); }
    EscritaImediata(const EscritaImediata &) = delete;
    EscritaImediata &operator=(const EscritaImediata &) = delete;

    db::Connection &conexao() { return m_usaLateral ? m_lateral : m_principal; }

private:
    struct Handle {
        PGconn *c = nullptr;
        ~Handle() { if (c) PQfinish(c); }
    };
    db::Connection &m_principal;
    Handle m_handle;            // outlives the connection that uses it
    db::Connection m_lateral;
    bool m_usaLateral = false;
};

} // namespace

// programa is placed verbatim right after SELECT; dadosVeiculo passes a tag comment there.
QString sqlDadosVeiculo(const QString &programa)
{
    // The loaded weight is what the box-link triggers keep on each load (the sum of its links'
    // PESO), added up over the family; the vehicle is the one whose plate is the weighing's,
    // both compared upper-cased without blanks and hyphens (an active one first).
    return QStringLiteral(
        "WITH m AS (SELECT coalesce(r.SEQUENCIAL_ROMANEIO_MESTRE, r.SEQUENCIAL_ROMANEIO) AS MESTRE "
        "             FROM KORVA_VEN.ROMANEIO r WHERE r.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO) "
        "SELECT %1 mr.ID_PESAGEM, mr.SEQUENCIAL_ROMANEIO, f.CARREGADO AS PESO_EXPEDIDO, f.CARREGADO AS CARREGADO_CARGA, "
        "       coalesce(eq.CAPACIDADE_CARGA, 0) AS CAPACIDADE_CARGA, "
        "       coalesce(eq.CAPACIDADE_CARGA, 0) - f.CARREGADO AS RESTANTE_CARGA, "
        "       coalesce(pe.TARA, 0) AS TARA_KG, eq.NUMERO_PLACA "
        "  FROM m "
        "  JOIN KORVA_VEN.ROMANEIO mr ON mr.SEQUENCIAL_ROMANEIO = m.MESTRE "
        "  JOIN KORVA_PEC.PESAGEM pe ON pe.ID_PESAGEM = mr.ID_PESAGEM "
        " CROSS JOIN LATERAL (SELECT e.CAPACIDADE_CARGA, e.NUMERO_PLACA FROM KORVA_FRO.EQUIPAMENTO e "
        "                      WHERE upper(replace(replace(e.NUMERO_PLACA, ' ', ''), '-', '')) "
        "                            = upper(replace(replace(btrim(pe.PLACA), ' ', ''), '-', '')) "
        "                      ORDER BY (e.ATIVO_INATIVO = 'A') DESC, e.CODIGO_EQUIPAMENTO LIMIT 1) eq "
        " CROSS JOIN LATERAL (SELECT coalesce(sum(r.PESO_LIQUIDO_LIDO), 0) AS CARREGADO FROM KORVA_VEN.ROMANEIO r "
        "                      WHERE r.SEQUENCIAL_ROMANEIO = m.MESTRE OR r.SEQUENCIAL_ROMANEIO_MESTRE = m.MESTRE) f")
        .arg(programa);
}

DadosVeiculo dadosVeiculo(db::Connection &db, double romaneio)
{
    db::Query q(db, sqlDadosVeiculo(QStringLiteral("/*PRG #7842*/")));
    q.bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneio).open();
    DadosVeiculo d;
    // There is no row when the load is missing, when its master has no weighing, or when no
    // vehicle's plate matches the weighing's (the lateral join then yields nothing); encontrado
    // then stays false and the numbers keep their defaults.
    if (q.isEmpty())
        return d;
    d.encontrado = true;
    d.placa = q.text(QStringLiteral("NUMERO_PLACA"));
    d.tara = q.number(QStringLiteral("TARA_KG"));
    d.capacidade = q.number(QStringLiteral("CAPACIDADE_CARGA"));
    d.carregado = q.number(QStringLiteral("CARREGADO_CARGA"));
    // restante is capacity minus loaded and goes negative when the truck is over its capacity:
    // capacity 14000 and loaded 14350 give -350.
    d.restante = q.number(QStringLiteral("RESTANTE_CARGA"));
    return d;
}

RomaneioLiberacao romaneioLiberacao(db::Connection &db, double romaneio)
{
    db::Query q(db, QString::fromLatin1(sqlMestre));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    RomaneioLiberacao r;
    r.romaneio = romaneio;
    // A load that does not exist returns existe false, with only romaneio set.
    if (q.isEmpty())
        return r;
    r.existe = true;
    r.mestre = q.number(QStringLiteral("MESTRE"));
    // The weighing is the master's, kept as a QVariant so a null weighing stays null;
    // possuiPesagemCadastrada tests exactly that.
    r.idPesagem = q.value(QStringLiteral("ID_PESAGEM"));
    r.empresa = int(q.number(QStringLiteral("CODIGO_EMPRESA")));
    r.dataSaida = q.value(QStringLiteral("DATA_SAIDA")).toDateTime();
    return r;
}

// Needs a log row matching both the master and its current weighing, so a release recorded for an
// earlier weighing of the family does not count.
bool possuiLiberacaoCargaMaxima(db::Connection &db, double romaneio)
{
    // The master's release: a child is released with its master, whatever it holds itself.
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7842*/ 1 FROM KORVA_VEN.ROMANEIO r "
        "  JOIN KORVA_VEN.ROMANEIO m ON m.SEQUENCIAL_ROMANEIO = coalesce(r.SEQUENCIAL_ROMANEIO_MESTRE, r.SEQUENCIAL_ROMANEIO) "
        "  JOIN KORVA_VEN.LOG_PERMISSAO_CARGA_EXP l "
        "    ON l.SEQUENCIAL_ROMANEIO = m.SEQUENCIAL_ROMANEIO AND l.ID_PESAGEM = m.ID_PESAGEM "
        " WHERE r.SEQUENCIAL_ROMANEIO = :ROMANEIO LIMIT 1"));
    q.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    return !q.isEmpty();
}

bool possuiPesagemCadastrada(db::Connection &db, double romaneio)
{
    const RomaneioLiberacao r = romaneioLiberacao(db, romaneio);
    return r.existe && !r.idPesagem.isNull();
}

bool permiteLiberarCarga(db::Connection &db, const QString &usuario)
{
    // Employee rows name their database user in any letter case, old ones with trailing blanks.
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ PERMITE_LIBERAR_CARGA_EXP FROM KORVA_RH.FUNCIONARIO "
                                   "WHERE lower(trim(USERNAME)) = lower(trim(:USUARIO))"));
    q.bind(QStringLiteral("USUARIO"), usuario).open();
    // Only the value 1 grants the right; a missing employee row, a null or any other value refuses
    // it.
    return !q.isEmpty() && q.number(QStringLiteral("PERMITE_LIBERAR_CARGA_EXP")) == 1;
}

QString textoSemPermissao(const QString &usuario)
{
    return QStringLiteral("ATENÇÃO! O Usuário %1 não possui permissão para Liberação de Carga Máxima na Expedição. "
                          "Por favor verifique.").arg(usuario);
}

const QString textoMotivoCurto =
    QStringLiteral("ATENÇÃO! O Motivo da Liberação deverá conter no mínimo 20 caracteres. Por favor verifique.");

bool motivoSuficiente(const QString &motivo)
{
    // Characters as the operator sees them: one each, whatever their encoding takes.
    return motivo.toUcs4().size() >= minimoMotivoLiberacao;
}

LiberacaoCarga novaLiberacao(db::Connection &db, const RomaneioLiberacao &romaneio, const QString &usuario)
{
    db::Query q(db, QStringLiteral("SELECT /*PRG #7842*/ nextval('KORVA_VEN.SQ_LOG_PERMISSAO_CARGA_EXP') AS ID, "
                                   "CAST(clock_timestamp() AS timestamp) AS AGORA"));
    q.open();
    LiberacaoCarga l;
    // Id and time come from the server in one query, so the logged release time is the database
    // clock, not the workstation's.
    l.id = q.number(QStringLiteral("ID"));
    l.dataLiberacao = q.value(QStringLiteral("AGORA")).toDateTime();
    l.romaneio = romaneio;
    l.descricaoRomaneio = QString::number(romaneio.romaneio, 'f', 0) + QStringLiteral(" - Data Saída: ")
                          + dataHora(romaneio.dataSaida);
    // Stored trimmed, matching the trimmed comparison in permiteLiberarCarga.
    l.usuario = usuario.trimmed();
    return l;
}

QString numeroDivergencia(double valor, const QLocale &local)
{
    // Works on a copy, so the caller's locale keeps its options; without grouping, a pt-BR locale
    // prints 12345.5 as "12345,5", and shortest digits print 1200.0 as "1200".
    QLocale l(local);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // -0.0 compares equal to 0 and is replaced by 0.0, so a zero difference never prints as "-0".
    return l.toString(valor == 0 ? 0.0 : valor, 'f', QLocale::FloatingPointShortest);
}

QString textoDivergencia(const QString &modelo, const DadosVeiculo &dados, const QString &motivo, const QLocale &local)
{
    // When no vehicle row was found, every numeric marker and the plate become empty rather than
    // 0.
    const auto n = [&](double v) { return dados.encontrado ? numeroDivergencia(v, local) : QString(); };
    const QList<QPair<QString, QString>> marcadores = {
        {QStringLiteral("<DIFERENCA_PESO_ROMANEIO>"), n(dados.restante)},
        {QStringLiteral("<CAPACIDADE_CARGA_VEICULO>"), n(dados.capacidade)},
        {QStringLiteral("<PESO_ROMANEIO>"), n(dados.carregado)},
        {QStringLiteral("<TARA_VEICULO>"), n(dados.tara)},
        {QStringLiteral("<PLACA_VEICULO>"), dados.encontrado ? dados.placa : QString()},
        {QStringLiteral("<MOTIVO_LIBERACAO>"), motivo},
    };
    QStringList nomes;
    for (const auto &m : marcadores)
        nomes << QRegularExpression::escape(m.first);
    // The escaped markers are matched case-insensitively, so "<peso_romaneio>" in a template is
    // filled as well.
    const QRegularExpression re(nomes.join(u'|'), QRegularExpression::CaseInsensitiveOption);
    // One pass over the template: a justification that itself holds a marker stays as typed.
    QString texto;
    qsizetype desde = 0;
    // Text between matches is copied as it stands and each match is replaced by its marker's
    // value; inserted values are never searched again.
    for (auto it = re.globalMatch(modelo); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        texto += modelo.mid(desde, m.capturedStart() - desde);
        for (const auto &par : marcadores)
            if (par.first.compare(m.captured(), Qt::CaseInsensitive) == 0) {
                texto += par.second;
                break;
            }
        desde = m.capturedEnd();
    }
    // Appends the tail after the last marker, or the whole template when no marker matched.
    texto += modelo.mid(desde);
    return texto;
}

namespace {

Notificacao notificaDivergencia(db::Connection &db, db::Connection &escrita, const LiberacaoCarga &l,
                                const DadosVeiculo &dados, const QVariantMap &parametros)
{
    // Without an auto-text id in the parameters, nothing is queued and no warning is shown.
    const double modelo = db::nz(parametros.value(QStringLiteral("ID_AUTO_TEXTO_EXPED_LOGISTICA")));
    if (modelo == 0)
        return Notificacao::SemModelo;

    // qryRemetente: the process's default sender first, then the signed-in user's addresses.
    db::Query remetente(db, QStringLiteral(
        "SELECT /*PRG #7842*/ REMETENTE_DEFAULT FROM ("
        "  SELECT 1 AS ORDEM, trim(p.REMETENTE_DEFAULT) AS REMETENTE_DEFAULT FROM KORVA.PROCESSO_NOTIFICACAO p "
        "   WHERE p.ID_PROCESSO_NOTIFICACAO = :PROCESSO "
        "  UNION ALL "
        "  SELECT 2, trim(e.EMAIL) FROM KORVA_VEN.ENTIDADE_EMAIL e "
        "    JOIN KORVA_RH.FUNCIONARIO f ON f.ID_ENTIDADE = e.ID_ENTIDADE "
        "   WHERE lower(trim(f.USERNAME)) = lower(trim(:USUARIO))) r "
        // a process without a default sender falls to the user's address
        " WHERE coalesce(REMETENTE_DEFAULT, '') <> '' "
        " ORDER BY ORDEM, REMETENTE_DEFAULT LIMIT 1"));
    // The sender fallback uses the session's database user (host::UsuarioBanco), not the approving
    // user held in l.usuario.
    remetente.bind(QStringLiteral("PROCESSO"), processoDivergencia).bind(QStringLiteral("USUARIO"), host::UsuarioBanco().trimmed());
    remetente.open();
    // With neither a default sender nor an address for the user, the release row stays written but
    // no notification is queued.
    if (remetente.isEmpty()) {
        aviso(QStringLiteral("Email do Remetente não configurado para envio das Divergências de Carga, verifique as "
                             "configurações no \"Notify\"!"));
        return Notificacao::SemRemetente;
    }

    db::Query texto(db, QStringLiteral("SELECT /*PRG #7842*/ ASSUNTO, MENSAGEM FROM KORVA.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID"));
    // A missing template row leaves ASSUNTO null and gives textoDivergencia an empty template, so
    // MENSAGEM is empty.
    texto.bind(QStringLiteral("ID"), modelo).open();

    try {
        // The insert goes to escrita, the connection that wrote the release row, while the lookups
        // above run on the dock's session.
        db::Query insere(escrita, QStringLiteral(
            "INSERT /*PRG #7842*/ INTO KORVA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
            "       USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA) "
            "VALUES (nextval('KORVA.SQ_NOTIFICACAO'), :PROCESSO, date_trunc('day', localtimestamp), "
            "        upper(trim(session_user::text)), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, NULL, :CHAVE, "
            "        :EMPRESA)"));
        insere.bind(QStringLiteral("PROCESSO"), processoDivergencia)
            .bind(QStringLiteral("REMETENTE"), remetente.text(QStringLiteral("REMETENTE_DEFAULT")))
            .bind(QStringLiteral("DESTINATARIO"), parametros.value(QStringLiteral("EMAIL_DEST_EXPED_LOGISTICA")))
            .bind(QStringLiteral("ASSUNTO"), texto.isEmpty() ? QVariant() : texto.value(QStringLiteral("ASSUNTO")))
            .bind(QStringLiteral("MENSAGEM"),
                  textoDivergencia(texto.isEmpty() ? QString() : texto.text(QStringLiteral("MENSAGEM")), dados, l.motivo))
            .bind(QStringLiteral("CHAVE"), QString::number(l.romaneio.romaneio, 'f', 0))
            .bind(QStringLiteral("EMPRESA"), l.romaneio.empresa);
        insere.exec();
    } catch (const db::DbError &) {
        aviso(QStringLiteral("Erro no Envio de Email!"));
        return Notificacao::Falhou;
    }
    return Notificacao::Enfileirada;
}

} // namespace

Notificacao gravaLiberacao(db::Connection &db, const LiberacaoCarga &l, const DadosVeiculo &dados,
                           const QVariantMap &parametros)
{
    // Created before the insert so the release row and the notification share one write
    // connection; a sibling session ends when escrita goes out of scope on return.
    EscritaImediata escrita(db);
    db::Query q(escrita.conexao(), QStringLiteral(
        "INSERT /*PRG #7842*/ INTO KORVA_VEN.LOG_PERMISSAO_CARGA_EXP (ID_LOG_PERMISSAO_CARGA_EXP, ID_PESAGEM, "
        "       SEQUENCIAL_ROMANEIO, USUARIO, DATA_LIBERACAO, MOTIVO_LIBERACAO) "
        "VALUES (:ID, :ID_PESAGEM, :SEQUENCIAL_ROMANEIO, :USUARIO, :DATA_LIBERACAO, :MOTIVO_LIBERACAO)"));
    // The family's master and its weighing, read from the load rows: the same whether or not the
    // weighing's plate names a vehicle.
    q.bind(QStringLiteral("ID"), l.id)
        .bind(QStringLiteral("ID_PESAGEM"), l.romaneio.idPesagem)
        .bind(QStringLiteral("SEQUENCIAL_ROMANEIO"), l.romaneio.mestre)
        .bind(QStringLiteral("USUARIO"), l.usuario)
        .bind(QStringLiteral("DATA_LIBERACAO"), l.dataLiberacao)
        .bind(QStringLiteral("MOTIVO_LIBERACAO"), l.motivo);
    q.exec();
    // The caller learns from the result whether the e-mail was queued, skipped for lack of a
    // template or sender, or failed.
    return notificaDivergencia(db, escrita.conexao(), l, dados, parametros);
}

} // namespace korva::loads
