/*
 * Builds the shipping document of a load from the database and posts it to the webhook service.
 * DocumentoExpedicao reads the load header, then its orders, then each order's items, and nests
 * the rows as dados, pedidos and itens, with every row flattened by linha. PostExpedicao splits
 * the work in two. prepara checks that the webhook resource is enabled and reads the document.
 * envia records a pending post, sends the document under that record's idempotency key, and on
 * acceptance marks the record and deletes it in the caller's transaction. Each accepted document
 * text is also kept in a process-wide table, which UltimoDocumentoAceito reads.
 */
#include "Expedicao.h"

#include "Conexao.h"
#include "Pendencias.h"
#include "db/Connection.h"
#include "db/Query.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace korva::integracao {

using db::Query;

const QString kApiWebhooks = QStringLiteral("VelmoranWebhooks");
const QString kRecursoExpedicao = QStringLiteral("Expedicao");

namespace {

// Process-wide map from a "load/operation" key to the compact JSON text last accepted. Being a
// function-local static, it is built on first use, and every call returns the same map.
QHash<QString, QString> &aceitos()
{
    static QHash<QString, QString> h;
    return h;
}

// The load number is written without decimals, then a slash, then the operation exactly as given.
// For example, 1234.0 with "I" gives "1234/I".
QString chaveAceito(double romaneio, const QString &operacao)
{
    return QString::number(romaneio, 'f', 0) + u'/' + operacao;
}

// The current row as an object: keys in lower case; numbers as numbers (null 0), dates as
// "yyyy-mm-dd hh:nn:ss" (null as null), text as strings (null as null: absent is not empty).
QJsonObject linha(const Query &q, const QStringList &fora = {})
{
    QJsonObject o;
    for (int c = 0; c < q.columnCount(); ++c) {
        // Names are lower-cased before the exclusion check, so `fora` must hold lower-case names
        // even though the queries alias in upper case.
        const QString nome = q.columnName(c).toLower();
        if (fora.contains(nome))
            continue;
        const QVariant v = q.value(c);
        // The choice goes by the column's type code, so a null number becomes 0 while a null date
        // or null text becomes JSON null.
        switch (q.columnType(c)) {
        case 20: case 21: case 23: case 700: case 701: case 1700:   // integers, floats, numeric
            o.insert(nome, v.isNull() ? 0.0 : v.toDouble());
            break;
        case 1082: case 1114: case 1184:   // date, timestamp
            o.insert(nome, v.isNull() ? QJsonValue() : QJsonValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
            break;
        default:
            o.insert(nome, v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
        }
    }
    return o;
}

} // namespace

QJsonObject DocumentoExpedicao(db::Connection &db, double romaneio, const QString &operacao)
{
    // Used only to build the error messages.
    const QString numero = QString::number(romaneio, 'f', 0);
    Query dados(db, QStringLiteral(
        "SELECT /*PRG #7842*/ R.CODIGO_EMPRESA, R.SEQUENCIAL_ROMANEIO AS NUMERO_ROMANEIO, R.DATA AS DATA_EMISSAO,\n"
        "       R.DATA_SAIDA AS DATA_ENCERRAMENTO, R.NUMERO_LACRE, COALESCE(P.PESO_LIQUIDO, 0) AS PESO_LIQUIDO,\n"
        "       COALESCE(P.PESO_BRUTO, 0) AS PESO_BRUTO, R.PLACA_VEICULO AS PLACA, R.VALOR_FRETE,\n"
        "       T.SEQUENCIAL_TRANSPORTADORA AS CODIGO_TRANSPORTADORA, R.SEQUENCIAL_ROMANEIO AS ID_DOCUMENTO\n"
        "  FROM KORVA_VEN.ROMANEIO R\n"
        "  LEFT JOIN KORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
        "  LEFT JOIN KORVA_PEC.PESAGEM P ON P.ID_PESAGEM = R.ID_PESAGEM\n"
        " WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO AND R.NUMERO_LACRE IS NOT NULL"));
    dados.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    // The query also demands a seal number, so a load that does not exist and a load not yet
    // sealed both end here with the same message.
    if (dados.isEmpty())
        throw DocumentoIncompleto(QStringLiteral("Romaneio %1 está incompleto, verifique o número do lacre no Encerramento!").arg(numero));
    // Every header column goes into the body, including id_documento, which repeats the load
    // number.
    QJsonObject corpo = linha(dados);

    Query pedidos(db, QStringLiteral(
        "SELECT /*PRG #7842*/ P.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, C.CGC AS CNPJ, P.SITUACAO\n"
        "  FROM KORVA_VEN.PEDIDO P LEFT JOIN KORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE\n"
        " WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO ORDER BY P.SEQUENCIAL_PEDIDO"));
    pedidos.bind(QStringLiteral("ROMANEIO"), romaneio).open();
    if (pedidos.isEmpty())
        throw DocumentoIncompleto(QStringLiteral("Romaneio %1 não existe pedidos.").arg(numero));
    // Prepared once and rebound for each order; it is closed after each order's rows so the next
    // bind and open start afresh.
    Query itens(db, QStringLiteral(
        "SELECT /*PRG #7842*/ PR.CODIGO_PRODUTO, I.QUANTIDADE_EXPEDIDO AS QUANTIDADE, I.QUANTIDADE_PESO AS PESO\n"
        "  FROM KORVA_VEN.ITEM_PEDIDO I JOIN KORVA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
        " WHERE I.SEQUENCIAL_PEDIDO = :PEDIDO ORDER BY I.SEQUENCIAL_ITEM_PEDIDO"));
    QJsonArray lista;
    for (pedidos.first(); !pedidos.eof(); pedidos.next()) {
        // The internal order id and the status are read below for the item lookup and the
        // cancelled check, but they are left out of the posted order.
        QJsonObject pedido = linha(pedidos, {QStringLiteral("sequencial_pedido"), QStringLiteral("situacao")});
        // The items are looked up by the order's internal sequence, not by its visible number.
        itens.bind(QStringLiteral("PEDIDO"), pedidos.value(QStringLiteral("SEQUENCIAL_PEDIDO"))).open();
        // A cancelled order never had to ship: without items it is posted empty, not a stop.
        if (itens.isEmpty() && pedidos.text(QStringLiteral("SITUACAO")) != QLatin1String("C"))
            throw DocumentoIncompleto(QStringLiteral("O Pedido Número %1 não existe Itens, Processo parou.")
                                          .arg(QString::number(pedidos.number(QStringLiteral("NUMERO_PEDIDO")), 'f', 0)));
        QJsonArray a;
        for (itens.first(); !itens.eof(); itens.next())
            a.append(linha(itens));
        itens.close();
        pedido.insert(QStringLiteral("itens"), a);
        lista.append(pedido);
    }
    corpo.insert(QStringLiteral("pedidos"), lista);
    // The envelope carries the operation as translated by RetornaOperacao and the load number as a
    // JSON number in id_integracao.
    return QJsonObject{{QStringLiteral("documento"), QStringLiteral("Expedicao")},
                       {QStringLiteral("operacao"), RetornaOperacao(operacao)},
                       {QStringLiteral("id_integracao"), romaneio},
                       {QStringLiteral("dados"), corpo}};
}

PostExpedicao::PostExpedicao(db::Connection &db, double romaneio, const QString &operacao)
    : m_db(db), m_romaneio(romaneio), m_operacao(operacao)
{
}

// The braces end the TConexao before the document is read. m_preparado is set before the read, so
// a DocumentoIncompleto thrown here leaves the object already marked as prepared.
bool PostExpedicao::prepara()
{
    {
        TConexao c(m_db);
        m_habilitado = c.RecursoHabilitado(kApiWebhooks, kRecursoExpedicao);
    }
    m_preparado = true;
    if (m_habilitado)
        m_documento = DocumentoExpedicao(m_db, m_romaneio, m_operacao);
    return m_habilitado;
}

QString PostExpedicao::envia(Espera *espera)
{
    // Prepares on demand when the caller did not. A DocumentoIncompleto from prepara is not caught
    // in this method and reaches the caller. A disabled webhook answers "OK" with nothing sent.
    if (!m_preparado && !prepara())
        return QStringLiteral("OK");
    if (!m_habilitado)
        return QStringLiteral("OK");
    TConexao c(m_db);
    const QString servico = c.RetornaNomeServico(kApiWebhooks, kRecursoExpedicao);
    // The same text is stored in the pending row and, once accepted, in the aceitos table.
    const QString texto = QString::fromUtf8(QJsonDocument(m_documento).toJson(QJsonDocument::Compact));
    // Any operation starting with 'D' is recorded as "D" and every other one as "I".
    // RegistraPostagem may take over a leftover row and hand back its earlier key.
    const Postagem p = RegistraPostagem(m_db, c, kApiWebhooks, kRecursoExpedicao, m_romaneio,
                                        m_operacao.startsWith(u'D') ? QStringLiteral("D") : QStringLiteral("I"), texto);
    ResultadoRequisicao r;
    try {
        // Passing the record's key means a retry that takes over the same row repeats the key the
        // service already saw.
        r = c.RequestJson(kApiWebhooks, QStringLiteral("I"), QStringLiteral("N"), m_operacao, m_documento,
                          QString::number(m_romaneio, 'f', 0), servico, p.chave, espera);
    } catch (const std::exception &e) {
        // The row is left as registered, so CompensaPendentes picks it up once its grace period
        // has passed.
        r.resultado = QString::fromUtf8(e.what());   // outcome unknown: the record stays
        return r.resultado;
    }
    if (!r.sucesso) {
        // Only a definitive refusal deletes the row. Any other failure leaves it for the sender to
        // compensate.
        if (r.recusaDefinitiva)
            DescartaPostagem(c, p);
        return r.resultado;
    }
    // The 'A' mark goes through the second session, while the delete runs in the caller's
    // transaction. If the caller commits, the row is gone. If it rolls back, the accepted row
    // remains and the sender posts its flipped document. The advisory lock lasts until
    // LiberaPostagens.
    MarcaAceita(c, p);
    LimpaNaTransacao(m_db, p);
    aceitos().insert(chaveAceito(m_romaneio, m_operacao), texto);
    return QStringLiteral("OK");
}

QString Post_Expedicao(db::Connection &db, const QString &sequencialRomaneio, const QString &operacao,
                       const QString &, Espera *espera)
{
    PostExpedicao post(db, sequencialRomaneio.toDouble(), operacao);
    try {
        if (!post.prepara())
            return QStringLiteral("OK");
    } catch (const DocumentoIncompleto &e) {
        return e.mensagem;
    }
    return post.envia(espera);
}

// QHash::value returns an empty string for a key never accepted in this process.
QString UltimoDocumentoAceito(double romaneio, const QString &operacao)
{
    return aceitos().value(chaveAceito(romaneio, operacao));
}

} // namespace korva::integracao
