/*
 * Holds the library's free helper functions, most of them one statement on Database1(): company,
 * user and server-time lookups, sequences, the CLAUSULA_IN list table, label-read logging,
 * layout-use registration, the external integration call, and weighing checks. Values are bound as
 * parameters. Where a name must enter the statement text, isPlainIdentifier or requireIdentifier
 * checks it first. firstValue opens a query and yields the first column of its first row, or a
 * null QVariant when there is no row. NomeEstacao and PastaTemporaria read the workstation through
 * Workstation::current.
 */
#include "U_KORVA.h"

#include "DataModule.h"
#include "Seams.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Operator.h"

#include <QRegularExpression>
#include <libpq-fe.h>

namespace korva::host {

using db::DbError;
using db::Query;

namespace {

// Table and column names reach the statement text; only plain (qualified) identifiers do.
bool isPlainIdentifier(const QString &name, int maxParts)
{
    // A name starts with a letter or underscore, then uses letters, digits, _ or $, with parts
    // joined by dots. The dot count must be below maxParts: with 3, "a.b.c" passes and "a.b.c.d"
    // fails; with 1, no dot is allowed.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)*$"));
    return re.match(name).hasMatch() && name.count(u'.') < maxParts;
}

void requireIdentifier(const QString &name, int maxParts)
{
    if (!isPlainIdentifier(name, maxParts))
        throw DbError(QStringLiteral("Nome inválido: %1").arg(name));
}

QVariant firstValue(Query &q)
{
    q.open();
    // With no row, the null result reads as an empty string through toString and as 0 through
    // toInt.
    return q.isEmpty() ? QVariant() : q.value(0);
}

QString numero(double v)
{
    // Up to 15 significant digits without an exponent for ordinary sizes: 1234567 prints as
    // "1234567", not "1.23457e+06".
    return QString::number(v, 'g', 15);
}

} // namespace

QString nomeRecurso(TRecursoIntegracaoProtheus recurso)
{
    static const char *const nomes[] = {
        "riGRUPO", "riFAMILIA", "riPRODUTO", "riRECEBIMENTOANIMAIS", "riACERTOPECUARISTA", "riABATE", "riQUARTEIO",
        "riDESOSSA", "riRECLASSIFICACAO", "riREPROCESSO", "riINVENTARIO", "riROMANEIOEXPEDICAO", "riDEVOLUCAOFISICA",
        "riRECEPCAOPRODUTO"};
    // The table is indexed by the enum's value, so its order must follow the enum's order. mid(2)
    // drops the "ri" prefix: riGRUPO gives "GRUPO".
    return QString::fromLatin1(nomes[int(recurso)]).mid(2);
}

QString nomeProcesso(TLogEtiquetaProcesso processo)
{
    switch (processo) {
    case TLogEtiquetaProcesso::EXPEDICAO: return QStringLiteral("EXPEDICAO");
    case TLogEtiquetaProcesso::RECEPCAO: return QStringLiteral("RECEPCAO");
    case TLogEtiquetaProcesso::DEVOLUCAO: return QStringLiteral("DEVOLUCAO");
    }
    // A value outside the three cases gives an empty string.
    return {};
}

QString RazaoSocialEmpresa(int empresa)
{
    // Zero or a negative code stands for all companies.
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    Query q(Database1(), QStringLiteral("SELECT RAZAO_SOCIAL FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"));
    q.bind(QStringLiteral("EMPRESA"), empresa);
    // An unknown company gives an empty string.
    return firstValue(q).toString().toUpper();
}

QImage LogotipoEmpresa()
{
    try {
        Query q(Database1(), QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA "
                                            "WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA_GET_EMPRESA()"));
        const QVariant v = firstValue(q);
        if (v.isNull())
            return {};
        return QImage::fromData(v.toByteArray());
    } catch (...) {
        return {};   // the logo is decoration: any failure just leaves it out
    }
}

QString UsuarioBanco()
{
    Query q(Database1(), QStringLiteral("SELECT UPPER(SESSION_USER::text)"));
    return firstValue(q).toString();
}

int CodigoUsuarioBanco()
{
    // Gives 0 when no role matches.
    Query q(Database1(), QStringLiteral("SELECT oid FROM pg_roles WHERE rolname = SESSION_USER"));
    return firstValue(q).toInt();
}

QVariant BuscaValor(const QString &tabela, const QString &coluna, const QString &colunaChave, const QVariant &chave,
                    const QString &condicaoExtra)
{
    // The table may be qualified with up to three parts; the columns must be unqualified.
    requireIdentifier(tabela, 3);
    requireIdentifier(coluna, 1);
    requireIdentifier(colunaChave, 1);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1").arg(coluna, tabela, colunaChave);
    if (!condicaoExtra.isEmpty())
        sql += QStringLiteral("\nAND (%1)").arg(condicaoExtra);   // written by the calling code, never typed in
    Query q(Database1(), sql);
    // The key is bound as text, or as null; "= NULL" matches no row, so a null key gives a null
    // result.
    q.bind(QStringLiteral("1"), chave.isNull() ? QVariant() : QVariant(chave.toString()));
    return firstValue(q);
}

QVariant ValorConfiguracao(const QString &coluna)
{
    // The column is picked from the row by name, so the name never reaches the statement.
    Query q(Database1(), QStringLiteral("SELECT * FROM KORVA.CONFIG_KORVA LIMIT 1"));
    q.open();
    // An empty configuration table gives a null value.
    if (q.isEmpty())
        return {};
    return q.value(coluna);
}

int EmpresaAtual()
{
    Query q(Database1(), QStringLiteral("SELECT KORVA.PKG_KORVA_GET_EMPRESA()"));
    return firstValue(q).toInt();
}

double ProximoSequencial(const QString &sequencia)
{
    const QString nome = sequencia.trimmed();
    // The cast to regclass resolves the trimmed name as a relation name, so a schema-qualified
    // name works.
    Query q(Database1(), QStringLiteral("SELECT nextval(CAST(:SEQUENCIA AS regclass))"));
    q.bind(QStringLiteral("SEQUENCIA"), nome);
    try {
        return db::nz(firstValue(q));
    } catch (const DbError &e) {
        // Unknown relation, bad name, or a relation that is no sequence: "does not exist".
        static const QStringList unknown = {QStringLiteral("42P01"), QStringLiteral("42602"), QStringLiteral("42809"),
                                            QStringLiteral("3F000")};
        // Only these states become the "does not exist" message; any other database error is
        // rethrown unchanged.
        if (unknown.contains(e.sqlState()))
            throw DbError(QStringLiteral("Sequence %1 não existe!").arg(nome));
        throw;
    }
}

QDateTime DataHoraServidor()
{
    Query q(Database1(), QStringLiteral("SELECT CAST(clock_timestamp() AS timestamp)"));
    // clock_timestamp gives the time at the call, not the transaction's start; the cast drops the
    // time zone.
    return firstValue(q).toDateTime();
}

int EntidadeAtiva(int idEntidade)
{
    Query q(Database1(), QStringLiteral("SELECT ATIVA FROM KORVA_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID"));
    q.bind(QStringLiteral("ID"), idEntidade);
    return int(db::nz(firstValue(q)));
}

bool PossuiIntegracaoProtheus()
{
    Query q(Database1(), QStringLiteral("SELECT 1 FROM KORVA_MAT.INTEGRACAO_API "
                                        "WHERE UPPER(NOME) LIKE '%PROTHEUS%' AND URL IS NOT NULL LIMIT 1"));
    // Any integration whose name matches and that has a URL counts.
    return !q.open().isEmpty();
}

bool PossuiRecursoIntegracao(const QString &api, const QString &recurso)
{
    Query q(Database1(), QStringLiteral(
        "SELECT 1 FROM KORVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN KORVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE UPPER(R.NOME_RECURSO) = UPPER(:RECURSO) "
        "AND strpos(UPPER(A.NOME), UPPER(:API)) > 0 AND A.URL IS NOT NULL LIMIT 1"));
    // The resource name must match in full, ignoring case; the API name need only be contained in
    // it, so "ABC" matches "XABCY".
    q.bind(QStringLiteral("RECURSO"), recurso).bind(QStringLiteral("API"), api);
    return !q.open().isEmpty();
}

QString NomeEstacao()
{
    const Workstation &w = Workstation::current();
    const QString client = w.environment(QStringLiteral("ClientName"));
    const QString trimmed = client.trimmed();
    // The host name is used when the trimmed ClientName is empty, "Console", one of the listed
    // names, or shorter than 4 characters, or when the variable holds '?' or code point 0x00FF.
    const bool unusable = trimmed.isEmpty() || trimmed == QLatin1String("Console")
        || trimmed == QLatin1String("MS Sans Serif") || trimmed.size() < 4 || client.contains(u'?')
        || client.contains(QChar(0x00FF));
    if (unusable)
        return w.computerName().left(15).toUpper();
    return client.toUpper();
}

QString PastaTemporaria()
{
    // Capped at 260 characters.
    return Workstation::current().temporaryFolder().left(260);
}

QString SubstituiTexto(const QString &texto, const QString &procurado, const QString &substituto)
{
    // An empty search term returns the text as it is.
    if (procurado.isEmpty())
        return texto;
    QString out = texto;
    return out.replace(procurado, substituto);
}

void SubstituiTextoSQL(Query &query, const QString &procurado, const QString &substituto)
{
    // Replacement works line by line, so a term that spans a line break is not replaced.
    QStringList lines = query.sql().split(u'\n');
    for (QString &line : lines)
        line = SubstituiTexto(line, procurado, substituto);
    query.setSql(lines.join(u'\n'));
}

QString HexParaTexto(const QByteArray &hex)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Reads pairs of hex digits; a lone trailing digit is ignored, and the first pair that is not
    // hex ends the decoding.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        const int b = hex.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            break;   // what was decoded so far stands
        bytes.append(char(b));
    }
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8))));
    return out;
}

void LimpaClausulaIn(int chave)
{
    Query q(Database1(), QStringLiteral("DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"));
    q.bind(QStringLiteral("CHAVE"), chave).exec();
}

void InsereClausulaIn(int chave, const QVariant &valor)
{
    QString coluna;
    // Integer and floating types go to NUMERO, dates and date-times to DATA, and strings to
    // CARACTER. Any other type, a null QVariant included, throws.
    switch (valor.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::UChar: case QMetaType::Char: case QMetaType::SChar: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Float: case QMetaType::Double:
        coluna = QStringLiteral("NUMERO");
        break;
    case QMetaType::QDate: case QMetaType::QDateTime:
        coluna = QStringLiteral("DATA");
        break;
    case QMetaType::QString:
        coluna = QStringLiteral("CARACTER");
        break;
    default:
        throw DbError(QStringLiteral("Tipo de dado inválido!"));
    }
    // Only the three fixed column names from the switch ever reach the statement text.
    Query q(Database1(), QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, %1) VALUES (:CHAVE, :VALOR)").arg(coluna));
    // Numbers and dates go typed, so the list never depends on the session's formats.
    const QVariant typed = valor.typeId() == QMetaType::QDate ? QVariant(valor.toDate().startOfDay()) : valor;
    q.bind(QStringLiteral("CHAVE"), chave).bind(QStringLiteral("VALOR"), typed).exec();
}

void RegistraLeituraEtiqueta(const QString &chave, const QString &codigoLido, const QString &terminal,
                             TLogEtiquetaProcesso processo)
{
    static const QString sql = QStringLiteral(
        "INSERT INTO KORVA.LOG_LEITURA_ETIQUETA "
        "(ID_LOG_LEITURA_ETIQUETA, USUARIO, DATA, TERMINAL, CODBAR, CHAVE, PROCESSO) "
        "VALUES (nextval('KORVA.SQ_LOG_LEITURA_ETIQUETA'), TRIM(SESSION_USER::text), CAST(clock_timestamp() AS timestamp), "
        ":TERMINAL, :CODBAR, :CHAVE, :PROCESSO)");
    // Every read is logged, an over-long one too: cut to the columns' widths (CODBAR 200,
    // TERMINAL and CHAVE 60), never through a character.
    auto corta = [](const QString &texto, int largura) {
        if (texto.size() <= largura)
            return texto;
        // If the last kept unit is a high surrogate, the cut moves one unit back so the pair stays
        // whole: with width 60 and a high surrogate at index 59, 59 units are kept.
        return texto.left(texto.at(largura - 1).isHighSurrogate() ? largura - 1 : largura);
    };
    auto write = [&](db::Connection &conn) {
        Query q(conn, sql);
        q.bind(QStringLiteral("TERMINAL"), corta(terminal, 60)).bind(QStringLiteral("CODBAR"), corta(codigoLido, 200))
            .bind(QStringLiteral("CHAVE"), corta(chave, 60)).bind(QStringLiteral("PROCESSO"), nomeProcesso(processo));
        q.exec();
    };
    db::Connection &main = Database1();
    if (!main.inTransaction()) {
        // A log of the attempt: a read run again after a lost link may log itself again.
        db::Connection::EscritaAvulsa avulsa(main);
        write(main);
        return;
    }
    // A transaction is open (and not ours to end): the log goes through a short-lived second
    // session, so it stays whatever becomes of that transaction.
    db::Connection side;
    side.attach(main.openSibling());
    // Finish ends the side session's handle when the function leaves, by return or by exception.
    // It is declared after side, so it is destroyed before side.
    struct Finish { PGconn *c; ~Finish() { PQfinish(c); } } finish{side.handleIfConnected()};
    write(side);
    side.close();
}

void RegistraUsoLayout(const QString &database, double idLayout)
{
    // Only the name "Data_Base", in any case, is accepted; any other name throws.
    if (database.compare(QLatin1String("Data_Base"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Banco de dados desconhecido: %1").arg(database));
    Query q(Database1(), QStringLiteral("SELECT KORVA_VEN.PKG_LAYOUT_EXP_SETAR_DATA_UTILIZACAO(:LAYOUT)"));
    q.bind(QStringLiteral("LAYOUT"), idLayout).exec();
}

bool ExecutaIntegracaoProtheus(TRecursoIntegracaoProtheus recurso, const QString &chave, int operacao,
                               const QString &argumentoExtra)
{
    auto &op = forms::Operator::current();
    const QString nome = nomeRecurso(recurso);
    Query q(Database1(), QStringLiteral(
        "SELECT R.STORED_PROCEDURE FROM KORVA_MAT.INTEGRACAO_RECURSO R "
        "JOIN KORVA_MAT.INTEGRACAO_API A ON A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API "
        "WHERE R.NOME_RECURSO = :RECURSO AND UPPER(A.NOME) LIKE '%PROTHEUS%' AND A.URL IS NOT NULL"));
    // The resource name is matched exactly, and only the first row's procedure is used.
    q.bind(QStringLiteral("RECURSO"), nome).open();
    if (q.isEmpty()) {
        op.message(forms::Operator::Icon::Information, QStringLiteral("Informação"),
                   QStringLiteral("Recurso (%1) não lozalizado no Console de Integração. Por favor verifique.").arg(nome));
        return false;
    }
    QString procedimento = q.value(0).toString().trimmed();
    q.close();
    // The name comes from a table: only a plain qualified name may reach the statement text.
    // A package routine SCHEMA.PKG.ROUTINE lives here as schema.pkg_routine.
    if (!isPlainIdentifier(procedimento, 3)) {
        op.message(forms::Operator::Icon::Information, QStringLiteral("Informação"),
                   QStringLiteral("Procedimento de integração inválido: %1").arg(procedimento));
        return false;
    }
    const QStringList parts = procedimento.split(u'.');
    if (parts.size() == 3)
        procedimento = parts[0] + u'.' + parts[1] + u'_' + parts[2];
    static const char *const letras[] = {"I", "U", "D"};
    // operacao is clamped to 0..2: a negative value or 0 gives "I", 1 gives "U", and 2 or more
    // gives "D".
    const QString letra = QString::fromLatin1(letras[qBound(0, operacao, 2)]);
    // Only riRECLASSIFICACAO passes the third argument.
    const bool extra = recurso == TRecursoIntegracaoProtheus::riRECLASSIFICACAO;
    Query call(Database1(), extra ? QStringLiteral("SELECT %1(CAST(:CHAVE AS text), CAST(:OPERACAO AS text), CAST(:EXTRA AS text))").arg(procedimento)
                                  : QStringLiteral("SELECT %1(CAST(:CHAVE AS text), CAST(:OPERACAO AS text))").arg(procedimento));
    call.bind(QStringLiteral("CHAVE"), chave).bind(QStringLiteral("OPERACAO"), letra);
    if (extra)
        call.bind(QStringLiteral("EXTRA"), argumentoExtra);
    try {
        // A DbError is shown to the operator and gives false; other exceptions propagate.
        db::withSavepoint(Database1(), [&] { call.exec(); });
    } catch (const DbError &e) {
        op.message(forms::Operator::Icon::Information, QStringLiteral("Informação"), e.message());
        return false;
    }
    return true;
}

QString ValidaPesagem(double romaneio, double idPesagem)
{
    Query q(Database1(), QStringLiteral("SELECT 1 FROM KORVA_PEC.PESAGEM WHERE ID_PESAGEM = :ID"));
    q.bind(QStringLiteral("ID"), idPesagem).open();
    // Returns at the first failed check. An empty result from the whole function means every check
    // passed, and each message ends with a line break except the last one.
    if (q.isEmpty())
        return QStringLiteral("A Pesagem informada não está cadastrada!");

    // Days compare with days: a weighing made at any hour of today qualifies.
    q.setSql(QStringLiteral(
        "SELECT COALESCE(P.TARA, 0) AS TARA, COALESCE(P.CANCELADO, 0) AS CANCELADO, C.CONFERE_FATURAMENTO, "
        "       P.PESO_BRUTO, PA.DESABILITAR_PESAGEM_BALANCAO, PA.PERMITE_PESAGEM_MULT_ROMANEIO "
        "FROM KORVA_PEC.PESAGEM P "
        "LEFT JOIN KORVA_PEC.CATEGORIA_PESAGEM C ON C.ID_CATEGORIA_PESAGEM = P.ID_CATEGORIA_PESAGEM "
        "LEFT JOIN KORVA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
        "WHERE P.ID_PESAGEM = :ID "
        "AND CAST(P.DATA_CRIACAO AS date) BETWEEN CAST(clock_timestamp() AS date) - 3 AND CAST(clock_timestamp() AS date)"));
    q.bind(QStringLiteral("ID"), idPesagem).open();
    // Reached when the weighing exists but its creation day falls outside the span from today
    // minus 3 days through today.
    if (q.isEmpty())
        return QStringLiteral("A Pesagem informada foi criada a mais de 3 dias e não pode ser utilizada! Efetue uma nova pesagem!");

    QString out;
    // A cancelled weighing is reported, but the checks continue.
    if (q.number(QStringLiteral("CANCELADO")) == 1)
        out += QStringLiteral("Esta Pesagem está cancelada!\n");
    const double tara = q.number(QStringLiteral("TARA"));
    const double confere = q.number(QStringLiteral("CONFERE_FATURAMENTO"));
    const double desabilitar = q.number(QStringLiteral("DESABILITAR_PESAGEM_BALANCAO"));
    // This check looks for another romaneio using the same weighing. It skips this romaneio, any
    // romaneio whose master is this one, and this romaneio's own master. Finding one ends the
    // checks at once, so the tare and category messages are not added.
    if (q.number(QStringLiteral("PERMITE_PESAGEM_MULT_ROMANEIO")) == 0) {
        Query outro(Database1(), QStringLiteral(
            "SELECT R.SEQUENCIAL_ROMANEIO FROM KORVA_VEN.ROMANEIO R "
            "WHERE R.ID_PESAGEM = :ID AND R.SEQUENCIAL_ROMANEIO <> :ROMANEIO "
            "AND R.SEQUENCIAL_ROMANEIO_MESTRE IS DISTINCT FROM :ROMANEIO "
            "AND NOT EXISTS (SELECT 1 FROM KORVA_VEN.ROMANEIO E WHERE E.SEQUENCIAL_ROMANEIO = :ROMANEIO "
            "                AND E.SEQUENCIAL_ROMANEIO_MESTRE = R.SEQUENCIAL_ROMANEIO) "
            "ORDER BY R.SEQUENCIAL_ROMANEIO LIMIT 1"));
        outro.bind(QStringLiteral("ID"), idPesagem).bind(QStringLiteral("ROMANEIO"), romaneio).open();
        if (!outro.isEmpty()) {
            out += QStringLiteral("A Pesagem informada já está relacionada ao Romaneio: %1. Verifique!\n")
                       .arg(numero(outro.number(QStringLiteral("SEQUENCIAL_ROMANEIO"))));
            return out;
        }
    }
    if (tara == 0)
        out += QStringLiteral("Esta Pesagem não possui a tara informada!\n");
    // Reported only when both the category's flag and the company's parameter are zero.
    if (confere == 0 && desabilitar == 0)
        out += QStringLiteral("A categoria desta Pesagem não está configurada para estar disponível no Fechamento de "
                              "Expedição! Verifique!");
    return out;
}

} // namespace korva::host
