/*
 * Lists the graphic packages for shipping layouts and sends their stored files to a label printer.
 * PacotesGrf and LayoutsEmUso read the host IN-clause list under key 99. ArquivosDosPacotes
 * refills key 1 with the ticked packages and lists their files, in package and file order.
 * EnviaArquivosGrf handles each selected file in turn: it loads the content and analyses it. It
 * then sends the file through the spooler or straight to the port, and records each successful
 * send in its own transaction. One memo line is written for every outcome, and the function
 * returns how many files failed.
 */
#include "labels/grf/EnvioGrf.h"

#include "db/Query.h"
#include "db/Transaction.h"
#include "devices/ResolvedorPortas.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"
#include "labels/PortaImpressora.h"
#include "labels/Spooler.h"

#include <set>

namespace korva::labels::grf {

using db::Query;
using forms::Operator;

QList<PacoteGrf> PacotesGrf(db::Connection &conn)
{
    // A package is ticked when any layout in use needs it (also when two layouts need it).
    Query q(conn, QStringLiteral(
        "SELECT /*PRG #4402*/ p.ID_PACOTE_GRF, p.DESCRICAO, "
        "       EXISTS (SELECT 1 FROM KORVA_VEN.LAYOUT_EXP_GRF l JOIN KORVA.CLAUSULA_IN c "
        "                   ON c.CHAVE = 99 AND c.NUMERO = l.ID_LAYOUT_EXP "
        "                WHERE l.ID_PACOTE_GRF = p.ID_PACOTE_GRF) AS USADO "
        "  FROM KORVA_PCP.PACOTE_GRF p ORDER BY p.ID_PACOTE_GRF"));
    q.open();
    QList<PacoteGrf> pacotes;
    for (q.first(); !q.eof(); q.next())
        pacotes.push_back({q.number(QStringLiteral("ID_PACOTE_GRF")), q.text(QStringLiteral("DESCRICAO")),
                           q.value(QStringLiteral("USADO")).toBool()});
    return pacotes;
}

QList<QPair<double, QString>> LayoutsEmUso(db::Connection &conn)
{
    // Reads the same key 99 list that PacotesGrf checks USADO against.
    Query q(conn, QStringLiteral(
        "SELECT /*PRG #4402*/ l.ID_LAYOUT_EXP, l.DESCRICAO FROM KORVA_VEN.LAYOUT_EXP l "
        " WHERE l.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99) ORDER BY l.ID_LAYOUT_EXP"));
    q.open();
    QList<QPair<double, QString>> layouts;
    for (q.first(); !q.eof(); q.next())
        layouts.push_back({q.number(QStringLiteral("ID_LAYOUT_EXP")), q.text(QStringLiteral("DESCRICAO"))});
    return layouts;
}

QList<ArquivoGrf> ArquivosDosPacotes(db::Connection &conn, const QList<PacoteGrf> &pacotes)
{
    // The list is cleared first so an earlier call's packages do not carry over; with nothing
    // ticked the query returns no files.
    host::LimpaClausulaIn(1);
    for (const PacoteGrf &p : pacotes)
        if (p.selecionado)
            host::InsereClausulaIn(1, p.id);
    Query q(conn, QStringLiteral(
        "SELECT /*PRG #4402*/ a.ID_ARQUIVOS_GRF, a.NOME_ARQUIVO, p.DESCRICAO AS DESCRICAO_PACOTE "
        "  FROM KORVA_PCP.ARQUIVOS_GRF a JOIN KORVA_PCP.PACOTE_GRF p ON p.ID_PACOTE_GRF = a.ID_PACOTE_GRF "
        " WHERE a.ID_PACOTE_GRF IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1) "
        " ORDER BY a.ID_PACOTE_GRF, a.ID_ARQUIVOS_GRF"));
    q.open();
    QList<ArquivoGrf> arquivos;
    for (q.first(); !q.eof(); q.next()) {
        ArquivoGrf a;
        a.id = q.number(QStringLiteral("ID_ARQUIVOS_GRF"));
        a.nome = q.text(QStringLiteral("NOME_ARQUIVO"));
        a.pacote = q.text(QStringLiteral("DESCRICAO_PACOTE"));
        arquivos.push_back(a);
    }
    return arquivos;
}

QByteArray ConteudoArquivoGrf(db::Connection &conn, double id)
{
    Query q(conn, QStringLiteral("SELECT /*PRG #4402*/ ARQUIVO FROM KORVA_PCP.ARQUIVOS_GRF WHERE ID_ARQUIVOS_GRF = :ID"));
    q.bind(QStringLiteral("ID"), id).open();
    // An id with no row gives an empty array; the stored text is handed over as its UTF-8 bytes.
    return q.isEmpty() ? QByteArray() : q.text(QStringLiteral("ARQUIVO")).toUtf8();
}

namespace {

// "PRN" and "TSPRN" print through the workstation's default printer, unless the port map names them.
bool impressoraPadrao(const QString &porta)
{
    const QString p = porta.trimmed();
    // A port named PRN or TSPRN that the port map resolves to something else is written to that
    // port instead of the spooler.
    return (p == QLatin1String("PRN") || p == QLatin1String("TSPRN"))
           && devices::ResolvedorPortas::daEstacao().resolver(p) == p;
}

void registraEnvio(db::Connection &conn, const ArquivoGrf &a, const QString &estacao, const QString &porta)
{
    // Each send is recorded in its own transaction, committed after the insert; the time and user
    // come from the database session.
    db::Transaction t(conn);
    Query q(conn, QStringLiteral(
        "INSERT /*PRG #4402*/ INTO KORVA_PCP.ARQUIVOS_GRF_IMPRESSAO (ID_ARQUIVOS_GRF_IMPRESSAO, ID_ARQUIVOS_GRF, "
        "       DESCRICAO_PACOTE, NOME_ARQUIVO, DATA_IMPRESSAO, USUARIO_IMPRESSAO, ESTACAO_TRABALHO, PORTA_IMPRESSAO) "
        "VALUES (nextval('KORVA_PCP.SQ_ARQUIVOS_GRF_IMPRESSAO'), :ID, :PACOTE, :NOME, localtimestamp, "
        "        upper(trim(session_user::text)), :ESTACAO, :PORTA)"));
    q.bind(QStringLiteral("ID"), a.id)
        .bind(QStringLiteral("PACOTE"), a.pacote)
        .bind(QStringLiteral("NOME"), a.nome)
        .bind(QStringLiteral("ESTACAO"), estacao)
        .bind(QStringLiteral("PORTA"), porta)
        .exec();
    t.commit();
}

} // namespace

int EnviaArquivosGrf(db::Connection &conn, QList<ArquivoGrf> &arquivos, const QString &porta, QStringList &memo)
{
    // The station name is read once and shared by every record this call writes.
    const QString estacao = host::NomeEstacao();
    int falhas = 0;
    for (ArquivoGrf &a : arquivos) {
        // Files not selected keep their status and are not counted.
        if (!a.selecionado)
            continue;
        // Every failure path goes through falhou, so the memo line, the status and the count
        // always change together.
        auto falhou = [&](const QString &oque) {
            memo << QStringLiteral("FALHA: %1. Arquivo %2").arg(oque, a.nome);
            a.status = kStatusFalhou;
            ++falhas;
        };
        try {
            // The port check sits inside the loop, so a generic port shows the error dialog once
            // for each selected file.
            if (EhGenerica(porta)) {
                const QString texto = QStringLiteral("Porta inválida! (%1)").arg(porta);
                Operator::current().message(Operator::Icon::Critical, QString(), texto);
                falhou(texto);
                continue;
            }
            const QByteArray conteudo = ConteudoArquivoGrf(conn, a.id);
            // A graphic whose data do not fill its size would leave the printer waiting for
            // bytes (or printing the extra ones): such a file is not sent.
            const AnaliseGrf analise = AnalisaArquivoGrf(conteudo);
            // A file with falha set is neither sent nor recorded and stays selected.
            if (!analise.falha.isEmpty()) {
                falhou(analise.falha);
                continue;
            }
            // Warnings go into the memo before the send, and the bytes are sent unchanged.
            for (const QString &aviso : analise.avisos)
                memo << QStringLiteral("AVISO: %1, enviado sem alteração. Arquivo %2").arg(aviso, a.nome);
            if (impressoraPadrao(porta)) {
                TrabalhoSpooler(ImpressoraAtual(), conteudo, QStringLiteral("text/plain"));
            } else {
                try {
                    EscreverPorta(porta, conteudo);
                } catch (const ErroPorta &e) {
                    // Only a failure to open the port is reported as "Acesso Negado"; a later port
                    // error is rethrown to the outer catch, which records its own text.
                    if (e.fase() != ErroPorta::Fase::Abrir)
                        throw;
                    falhou(QStringLiteral("Acesso Negado"));
                    continue;
                }
            }
            EscutaEnvios::avisa(conteudo);
            memo << QStringLiteral("SUCESSO: Arquivo %1 OK!").arg(a.nome);
            // The file is deselected and marked sent before it is recorded, so if the insert
            // throws, the outer catch marks as failed a file whose bytes already went out.
            a.selecionado = false;
            a.status = kStatusEnviado;
            registraEnvio(conn, a, estacao, porta);
        } catch (const std::exception &e) {
            falhou(QString::fromUtf8(e.what()));
        }
    }
    // Only failures are counted; successes show in the memo and in each file's status.
    return falhas;
}

} // namespace korva::labels::grf
