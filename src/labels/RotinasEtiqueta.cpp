/*
 * Builds and prints the plant's box labels: a weighed box, a reprint of the company's last label,
 * a box read by its code, and a hanger label. Each path checks that the layout is active and that
 * its file layout and the line's plant code exist, then fills a map of values and binds it into a
 * base query (the company's SQL, or a default). From that query's row GeradorLayout writes the
 * single print file named by ArquivoEtiqueta(), which every path shares and removes before or
 * after use. Sending comes last, and in the weighing and read-box paths only after the reading was
 * registered; registraUso then stamps the layout's use.
 */
#include "RotinasEtiqueta.h"

#include "EtiquetaSql.h"
#include "GeradorLayout.h"
#include "PortaImpressora.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Abort.h"
#include "forms/Operator.h"

#include <QFile>
#include <QLocale>
#include <QVariantMap>

#include <optional>

namespace korva::labels {

namespace {

using forms::Operator;

QString inteiro(double v)
{
    return QLocale::c().toString(v, 'f', 0);
}

// A layout id as messages show it: nothing for a null id.
QString idTexto(const QVariant &id)
{
    // Uses up to 15 significant digits so a whole id shows with no decimals: 42.0 gives "42".
    return id.isNull() ? QString() : QLocale::c().toString(id.toDouble(), 'g', 15);
}

// With no layout row, id stays null and ativo false, so a missing layout is reported as inactive
// with an empty id.
struct LayoutMaterial {
    QVariant id;
    bool ativo = false;
};

// Reads the product's export layout id and its active flag through Q_Layout; an empty result
// leaves the defaults.
LayoutMaterial layoutDoProduto(db::Connection &db, double codigoProduto)
{
    db::Query q(db, QString::fromUtf8(sql::Q_Layout));
    q.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).open();
    LayoutMaterial l;
    if (!q.isEmpty()) {
        l.id = q.value(QStringLiteral("ID_LAYOUT_EXP"));
        l.ativo = db::nz(q.value(QStringLiteral("LAYOUT_ATIVO"))) != 0;
    }
    return l;
}

// The active layout's row (DESCRICAO, SQL); false when it is not active.
bool arquivoLayout(db::Connection &db, double id, QString *descricao, QString *sqlLayout = nullptr)
{
    // On an empty result the outputs are left untouched and no message is shown; callers just
    // return.
    db::Query q(db, QString::fromUtf8(sql::Q_Arquivos));
    q.bind(QStringLiteral("ID_LAYOUT"), id).open();
    if (q.isEmpty())
        return false;
    *descricao = q.text(QStringLiteral("DESCRICAO"));
    // Only the hanger label asks for the SQL, because its base query is the layout's own
    // statement.
    if (sqlLayout)
        *sqlLayout = q.text(QStringLiteral("SQL"));
    return true;
}

// The plant code of the screen's production line; empty (with its message) when it has none.
QString codigoFabrica(db::Connection &db, double idLinha)
{
    // The message appears both when the line has no row and when its plant code is null; with no
    // row the line description in it is empty.
    db::Query q(db, QString::fromUtf8(sql::Q_FabricaLinha));
    q.bind(QStringLiteral("ID_LINHA_PRODUCAO"), idLinha).open();
    const QVariant codigo = q.isEmpty() ? QVariant() : q.value(QStringLiteral("CODIGO_FABRICA"));
    if (codigo.isNull()) {
        Operator::current().MostraMensagem(
            QStringLiteral("\r\nÉ necessário parametrizar o Código de Fábrica no Cadastro de Linha de Produção (Linha: %1)! ")
                .arg(q.isEmpty() ? QString() : q.text(QStringLiteral("DESCRICAO"))),
            20);
        return {};
    }
    // A plant code of 7.0 comes back as "7"; tresDigitos later pads it.
    return inteiro(codigo.toDouble());
}

// The material's field layout made ready for a box label: active, with its file layout, the
// last etiqueta.txt removed and the line's plant code. Nothing when one of them is missing (the
// operator was told).
struct LayoutPronto {
    // Filled in order by preparaLayoutMaterial; a caller only sees it when every step succeeded.
    double idLayout = 0;
    QString descricao, arquivo, fabrica;
};

// Runs the steps in a fixed order: active check, file layout row, removal of the previous print
// file, plant code. The removal comes before generation so that whatever the file holds afterwards
// belongs to this label.
std::optional<LayoutPronto> preparaLayoutMaterial(db::Connection &db, double codigoProduto, double idLinhaProducao)
{
    const LayoutMaterial layout = layoutDoProduto(db, codigoProduto);
    if (!layout.ativo) {
        Operator::current().MostraMensagem(
            QStringLiteral("O Layout (%1) parametrizado no Material, encontrasse \"Inativo\", alterar o "
                           "Layout no cadastro de Materiais!")
                .arg(idTexto(layout.id)),
            20);
        return std::nullopt;
    }
    LayoutPronto p;
    p.idLayout = layout.id.toDouble();
    if (!arquivoLayout(db, p.idLayout, &p.descricao))
        return std::nullopt;
    p.arquivo = ArquivoEtiqueta();
    // A missing file is not an error here; the result of the remove is ignored.
    QFile::remove(p.arquivo);
    p.fabrica = codigoFabrica(db, idLinhaProducao);
    if (p.fabrica.isEmpty())
        return std::nullopt;
    return p;
}

// Shared by the reprint, read-box and hanger paths for any exception while building the file.
void erroFormatacao(const QString &descricaoLayout)
{
    Operator::current().message(
        Operator::Icon::Critical, QString(),
        QStringLiteral("Erro ao formatar campo do arquivo! Verifique Lay-Out de Exportação : %1'!'").arg(descricaoLayout));
}

// Trims, parses as a number, truncates and zero-pads to 8 digits: " 1234 " gives "00001234". Text
// that is not a number becomes "00000000", and a longer number is not cut.
QString oitoDigitos(const QString &numero)
{
    return QStringLiteral("%1").arg(qlonglong(numero.trimmed().toDouble()), 8, 10, QLatin1Char('0'));
}

// Pads the plant code to 3 digits: "7" gives "007", so box 1234 at plant 7 is numbered
// "00001234007".
QString tresDigitos(const QString &fabrica)
{
    return QStringLiteral("%1").arg(qlonglong(fabrica.toDouble()), 3, 10, QLatin1Char('0'));
}

// Stamps the layout's use date through SetarDataUtilizacao; callers run it after a send attempt,
// whatever its result.
void registraUso(db::Connection &db, double idLayout)
{
    db::Query q(db, QString::fromUtf8(sql::SetarDataUtilizacao));
    q.bind(QStringLiteral("ID_LAYOUT_EXP"), idLayout).exec();
}

// A blank or whitespace-only company statement falls back to Q_CarneComOssoPadrao.
QString sqlBase(const QString &daEmpresa)
{
    return daEmpresa.trimmed().isEmpty() ? QString::fromUtf8(sql::Q_CarneComOssoPadrao) : daEmpresa;
}

void vincula(db::Query &q, const QVariantMap &valores, bool todos)
{
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        if (todos && it.key() != QLatin1String("DATA_IMPRESSA") && it.key() != QLatin1String("PRODUTO_SIMILAR")
            && it.key() != QLatin1String("SEQUENCIAL_PRODUTO_SIMILAR") && it.key() != QLatin1String("SEQUENCIAL_PEDIDO")
            && it.key() != QLatin1String("ORDEM_CARREGAMENTO"))
            q.bind(it.key(), it.value());   // required: a statement without it is an error
        else
            VinculaSeDeclarado(q, it.key(), it.value());
}

// The base query's values read back for the line query: the box number from ETIQUETA and the
// columns of these names, where the statement returns them.
QVariantMap valoresDasColunas(const db::Query &base, QVariantMap valores)
{
    // With no row, the given values come back unchanged.
    if (base.isEmpty())
        return valores;
    // ETIQUETA, when the statement has that column, replaces the computed box number as text: a
    // returned 123 becomes NUMERO_CAIXA "123".
    if (base.columnIndex(QStringLiteral("ETIQUETA")) >= 0)
        valores.insert(QStringLiteral("NUMERO_CAIXA"), base.value(QStringLiteral("ETIQUETA")).toString());
    // Only these columns overwrite the map, and only where present; every other key keeps the
    // value that was computed.
    for (const char *c : {"DATA_PRODUCAO", "PESO", "NUMERO_LOTE", "DATA_VALIDADE", "QUANTIDADE", "CODIGO_PRODUTO",
                          "TARA_CAIXA", "SEQUENCIAL_PRODUTO", "CLIENTE"}) {
        const QString nome = QString::fromLatin1(c);
        if (base.columnIndex(nome) >= 0)
            valores.insert(nome, base.value(nome));
    }
    return valores;
}

// Builds the print file of a box label; returns whether the base query had a row.
bool geraArquivo(db::Connection &db, double idLayout, db::Query &base, const QVariantMap &valoresLinha,
                 GeradorLayout::SemCampos semCampos)
{
    GeradorLayout gerador(db);
    const QStringList linhas = gerador.gera(idLayout, base, [&](db::Query &q) { vincula(q, valoresLinha, false); },
                                            semCampos);
    GravarArquivoEtiqueta(ArquivoEtiqueta(), linhas);
    return !base.isEmpty();
}

// Asks the database to turn the raw error text into the operator's message, inside
// db::withSavepoint. Any exception from that, or an empty answer, falls back to the error's own
// message.
QString mensagemBanco(db::Connection &db, const db::DbError &e)
{
    try {
        QString texto;
        db::withSavepoint(db, [&] {
            db::Query q(db, QStringLiteral("SELECT KORVA.PKG_ERRO_MENSAGEM_ERRO(:1) AS MENSAGEM"));
            q.bind(QStringLiteral("1"), e.rawText()).open();
            texto = q.isEmpty() ? QString() : q.text(QStringLiteral("MENSAGEM"));
        });
        if (!texto.isEmpty())
            return texto;
    } catch (const std::exception &) {
    }
    return e.message();
}

// Shows the code in the operator window (size 28), then the exception text in a critical box.
void falhaLeitura(const QString &codBarra, const QString &tecnica)
{
    Operator::current().MostraMensagem(QStringLiteral("Não foi possível ler o código de barras: %1").arg(codBarra), 28);
    Operator::current().message(Operator::Icon::Critical, QString(), QStringLiteral("Mensagem Técnica: %1").arg(tecnica));
}

// Whether the product is only similar to what the order asks (no open reader-mode item of it).
int produtoSimilar(db::Connection &db, double sequencialPedido, double codigoProduto)
{
    // Matches only reader-mode ('L') items of the order that still have quantity left and are not
    // composition products. Original 10 with a cut of 10 leaves 0, so that item does not count.
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.ITEM_PEDIDO ip "
        "  JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO "
        " WHERE ip.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND p.CODIGO_PRODUTO = :CODIGO_PRODUTO "
        "   AND ip.MODO_EMBARQUE = 'L' "
        "   AND coalesce(ip.QUANTIDADE_ORIGINAL, 0) - coalesce(ip.QUANTIDADE_CORTE, 0) > 0 "
        "   AND coalesce(p.ROMANEIO_COMPOSICAO, 0) <> 1 LIMIT 1"));
    q.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), sequencialPedido).bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).open();
    // 1 means no such item, so the product is only similar; 0 means the order asks for it.
    return q.isEmpty() ? 1 : 0;
}

// A null registra means no reading is registered, and the label is sent directly when a file is
// made.
ResultadoEtiqueta geraPesagem(db::Connection &db, int empresa, const DadosEtiquetaPesagem &d, const RegistraLeitura *registra)
{
    Operator &op = Operator::current();
    ResultadoEtiqueta r;
    // Every early return keeps the code already held as the result's barcode.
    r.codigoBarra = d.codigoBarraAtual;
    // Computed before the layout checks and only when traceability labels are used; otherwise 0.
    const int similar = d.utilizaEtiquetaRast ? produtoSimilar(db, d.sequencialPedido, d.codigoProduto) : 0;

    const LayoutMaterial layout = layoutDoProduto(db, d.codigoProduto);
    if (!layout.ativo) {
        op.MostraMensagem(QStringLiteral("O Layout (%1) parametrizado no Material, encontra-se \"Inativo\", alterar o "
                                         "Layout no cadastro de Materiais!")
                              .arg(idTexto(layout.id)),
                          20);
        return r;
    }
    const double idLayout = layout.id.toDouble();
    QString descricao;
    if (!arquivoLayout(db, idLayout, &descricao))
        return r;

    const QString arquivo = ArquivoEtiqueta();
    bool semLinhas = false;
    // Printing off: no file. A box given by number (the produced box) still has its own code read
    // from the label data; without a number the code already held is the box's.
    const bool fazArquivo = d.imprimeAutomatico;
    // Printing off with box number "123" and no quarteio still runs the base query to read the
    // code. Printing off with a blank number skips the whole block.
    const bool leCodigo = fazArquivo || (!d.numeroCaixa.trimmed().isEmpty() && !d.gerouQuarteio);
    if (leCodigo) {
        try {
            // All queries run inside db::withSavepoint. forms::Abort, thrown when the plant code
            // is missing (its message already shown), ends the label quietly.
            db::withSavepoint(db, [&] {
                const QString fabrica = codigoFabrica(db, d.idLinhaProducao);
                if (fabrica.isEmpty())
                    throw forms::Abort();
                db::Query base(db, sqlBase(d.sqlCarneComOsso));
                QString numero;
                // A number made by the quarteio traceability is used as it stands, with no padding
                // or plant code.
                if (d.numeroDaRastreabilidade && d.gerouQuarteio) {
                    numero = d.numeroCaixaRastreabilidade;
                } else {
                    QString dado = d.numeroCaixa.trimmed();
                    // A blank number takes the next value of the box sequence: N=1234 at plant "7"
                    // gives "00001234007".
                    if (dado.isEmpty()) {
                        db::Query s(db, QStringLiteral("SELECT nextval(CAST(:S AS regclass)) AS N"));
                        s.bind(QStringLiteral("S"), QStringLiteral("KORVA_PCP.SQ_NUMERO_CAIXA")).open();
                        dado = inteiro(s.number(QStringLiteral("N")));
                    }
                    numero = oitoDigitos(dado) + tresDigitos(fabrica);
                }
                // The server's clock, not the workstation's, decides the production date.
                db::Query agora(db, QStringLiteral("SELECT localtimestamp AS AGORA"));
                const QDateTime servidor = agora.open().value(QStringLiteral("AGORA")).toDateTime();
                QDateTime producao, validade;
                // With the slaughter date, production is that timestamp and validity the same time
                // diasValidade days later.
                if (d.dataAbate.isValid() && d.imprimirDataAbate) {
                    producao = d.dataAbate;
                    validade = d.dataAbate.addDays(qint64(d.diasValidade));
                } else {
                    // When the field date differs from the server's day, production is that day at
                    // 00:00; otherwise it is the server's timestamp. Validity is always the field
                    // day plus diasValidade at 00:00; day D with 30 days gives D+30 at 00:00.
                    const QDate campo = d.dataCampo.isValid() ? d.dataCampo : servidor.date();
                    producao = campo != servidor.date() ? QDateTime(campo, QTime(0, 0)) : servidor;
                    validade = QDateTime(campo.addDays(qint64(d.diasValidade)), QTime(0, 0));
                }
                QVariantMap v;
                v[QStringLiteral("NUMERO_CAIXA")] = numero;
                v[QStringLiteral("CODIGO_EMPRESA")] = empresa;
                v[QStringLiteral("DATA_PRODUCAO")] = producao;
                v[QStringLiteral("DATA_VALIDADE")] = validade;
                v[QStringLiteral("DATA_IMPRESSA")] = QDateTime(d.dataCampo.isValid() ? d.dataCampo : servidor.date(), QTime(0, 0));
                v[QStringLiteral("PESO")] = d.pesoLiquido;
                v[QStringLiteral("PESO_LIQUIDO")] = d.pesoLiquido;
                v[QStringLiteral("PESO_BRUTO")] = d.pesoBruto;
                v[QStringLiteral("NUMERO_LOTE")] = d.lote;
                v[QStringLiteral("QUANTIDADE")] = d.quantidade;
                v[QStringLiteral("CODIGO_PRODUTO")] = d.codigoProduto;
                v[QStringLiteral("TARA_EMBALAGEM")] = d.taraEmbalagem;
                v[QStringLiteral("TARA_CAIXA")] = d.taraCaixa;
                v[QStringLiteral("SEQUENCIAL_PRODUTO")] = d.sequencialProduto;
                v[QStringLiteral("CLIENTE")] = inteiro(d.cliente);
                v[QStringLiteral("CODIGO_FABRICA")] = fabrica;
                // Without traceability, the base query sees 0 and the product's own sequence here.
                v[QStringLiteral("PRODUTO_SIMILAR")] = d.utilizaEtiquetaRast ? similar : 0;
                v[QStringLiteral("SEQUENCIAL_PRODUTO_SIMILAR")] =
                    d.utilizaEtiquetaRast ? d.sequencialProdutoItem : d.sequencialProduto;
                v[QStringLiteral("SEQUENCIAL_PEDIDO")] = d.sequencialPedido;
                v[QStringLiteral("ORDEM_CARREGAMENTO")] = d.ordemCarregamento;
                vincula(base, v, true);
                base.open();
                // Set only after the base query opened, so an error leaves the result without a
                // label number.
                r.numeroEtiqueta = numero;
                if (!base.isEmpty())
                    r.codigoBarra = base.text(QStringLiteral("CODIGO_BARRA")).trimmed();
                // An empty base result only marks the file; it is removed at the end, after any
                // send.
                semLinhas = base.isEmpty();
                if (fazArquivo) {
                    QVariantMap linha = valoresDasColunas(base, v);
                    // The line query gets the raw similar flag and always the order item's product
                    // sequence, unlike the base query's fallback.
                    linha[QStringLiteral("PRODUTO_SIMILAR")] = similar;
                    linha[QStringLiteral("SEQUENCIAL_PRODUTO_SIMILAR")] = d.sequencialProdutoItem;
                    geraArquivo(db, idLayout, base, linha, GeradorLayout::SemCampos::LinhaVazia);
                }
            });
        } catch (const forms::Abort &) {
            // The result goes back with no print flag set here.
            return r;
        } catch (const std::exception &e) {
            // A lost connection is rethrown unchanged; any other error is reported below and ends
            // the label.
            if (const auto *b = dynamic_cast<const db::DbError *>(&e); b && b->perdaConexao())
                throw;
            r.imprimiuEtiqueta = false;
            // The partly written file is removed so it cannot be sent later.
            QFile::remove(arquivo);
            op.MostraMensagem(QStringLiteral("Erro ao formatar Etiqueta! Verifique Lay-Out de Exportação : %1 - %2!")
                                  .arg(idTexto(layout.id), descricao),
                              19);
            const auto *erroBanco = dynamic_cast<const db::DbError *>(&e);
            op.message(Operator::Icon::Critical, QStringLiteral(".::Advertência::."),
                       QStringLiteral("Erro original : %1").arg(erroBanco ? erroBanco->message() : QString::fromUtf8(e.what())));
            return r;
        }
    }
    // Set even when leCodigo was false and no file was made.
    r.imprimiuEtiqueta = true;

    // Sends now, or, with adiaEnvio, packs the job into r.pendente for EnviarEtiquetaPendente.
    const auto envia = [&] {
        if (d.adiaEnvio) {
            EtiquetaPendente p;
            p.porta = d.portaImpressora;
            p.idLayout = idLayout;
            // The job as the file holds it now: a later label overwrites the file.
            if (!d.naoImprimir && LerArquivoImpressao(arquivo, &p.job) != 0)
                p.job.clear();
            r.pendente = p;
            return;
        }
        // enviou needs a 0 from the sender and printing allowed; registraUso runs after every
        // direct send attempt.
        r.enviou = EnviarArquivoImpressora(arquivo, d.portaImpressora, d.naoImprimir) == 0 && !d.naoImprimir
                   && fazArquivo;
        registraUso(db, idLayout);
    };
    // Multiple reading, or no registra, sends without registering a reading; otherwise sending
    // waits for a registered reading.
    if (d.leituraMultipla || !registra) {
        if (fazArquivo)
            envia();
    } else {
        // A quarteio box is registered by its traceability number, otherwise by the barcode the
        // base query gave (or the one held).
        const QString codBarra = d.gerouQuarteio ? d.numeroCaixaRastreabilidade : r.codigoBarra.trimmed();
        try {
            r.registrou = (*registra)(codBarra);
        } catch (const db::DbError &e) {
            if (e.perdaConexao())
                throw;   // the session is gone: the screen's reconnection deals with it
            // Other database errors are shown translated, in the operator window at size 18; Abort
            // is silent; anything else goes to falhaLeitura.
            op.MostraMensagem(mensagemBanco(db, e), 18);
        } catch (const forms::Abort &) {
        } catch (const std::exception &e) {
            falhaLeitura(codBarra, QString::fromUtf8(e.what()));
        }
        // Any failure above leaves the label unsent, since sending requires registrou to be true.
        if (r.registrou && fazArquivo)
            envia();
    }
    // Runs after any send, so with no base row the file does not outlive this call.
    if (semLinhas)
        QFile::remove(arquivo);
    return r;
}

} // namespace

ResultadoEtiqueta GerarEtiquetaPesagem(db::Connection &db, int empresa, const DadosEtiquetaPesagem &dados,
                                       const RegistraLeitura &registra)
{
    // Passes registra, so the reading is registered unless leituraMultipla is set.
    return geraPesagem(db, empresa, dados, &registra);
}

bool EnviarEtiquetaPendente(db::Connection &db, const EtiquetaPendente &etiqueta)
{
    // An empty job is not sent and counts as not sent; the layout's use is stamped either way.
    const bool enviou = !etiqueta.job.isEmpty() && EnviarDadosImpressora(etiqueta.job, etiqueta.porta) == 0;
    registraUso(db, etiqueta.idLayout);
    return enviou;
}

ResultadoEtiqueta EnviarEtiquetaCaixa(db::Connection &db, int empresa, const DadosEtiquetaPesagem &dados)
{
    // No registra: with automatic printing, the label goes straight to the printer.
    return geraPesagem(db, empresa, dados, nullptr);
}

ResultadoEtiqueta ReimprimirUltimaEtiqueta(db::Connection &db, int empresa, const DadosReimpressao &d)
{
    Operator &op = Operator::current();
    ResultadoEtiqueta r;
    // Tara and lot must be non-zero before anything is read.
    if (d.tara == 0) {
        op.MostraMensagem(QStringLiteral("Informe a Tara !"), 28);
        return r;
    }
    if (d.lote == 0) {
        op.MostraMensagem(QStringLiteral("Informe o Lote !"), 28);
        return r;
    }
    // The company's last label supplies the product, number, dates, weights and client.
    db::Query ultima(db, QString::fromUtf8(sql::Q_UltimaEtiqueta));
    ultima.bind(QStringLiteral("CODIGO_EMPRESA"), empresa).open();
    if (ultima.isEmpty()) {
        op.MostraMensagem(QStringLiteral("Etiqueta Inexistente !"), 28);
        return r;
    }
    const double codigoProduto = ultima.number(QStringLiteral("CODIGO_PRODUTO"));
    const std::optional<LayoutPronto> pronto = preparaLayoutMaterial(db, codigoProduto, d.idLinhaProducao);
    if (!pronto)
        return r;
    const double idLayout = pronto->idLayout;
    const QString &descricao = pronto->descricao, &arquivo = pronto->arquivo, &fabrica = pronto->fabrica;
    db::Query base(db, sqlBase(d.sqlCarneComOsso));
    const QString numeroLink = ultima.text(QStringLiteral("NUMERO_CAIXA"));
    // Stock control version 2 keeps the stored number; any other version rebuilds it with the
    // current plant code: "1234" at plant 7 gives "00001234007".
    const QString numero = d.versaoControleEstoque == 2 ? numeroLink : oitoDigitos(numeroLink) + tresDigitos(fabrica);
    const double peso = ultima.number(QStringLiteral("PESO"));
    QVariantMap v;
    v[QStringLiteral("NUMERO_CAIXA")] = numero;
    v[QStringLiteral("CODIGO_EMPRESA")] = empresa;
    v[QStringLiteral("DATA_PRODUCAO")] = ultima.value(QStringLiteral("DATA_PRODUCAO"));
    v[QStringLiteral("DATA_VALIDADE")] = ultima.value(QStringLiteral("DATA_VALIDADE"));
    v[QStringLiteral("PESO")] = peso;
    v[QStringLiteral("QUANTIDADE")] = ultima.number(QStringLiteral("QUANTIDADE"));
    v[QStringLiteral("CODIGO_PRODUTO")] = codigoProduto;
    v[QStringLiteral("TARA_EMBALAGEM")] = ultima.number(QStringLiteral("TARA_EMBALAGEM"));
    v[QStringLiteral("TARA_CAIXA")] = ultima.number(QStringLiteral("TARA_CAIXA"));
    v[QStringLiteral("SEQUENCIAL_PRODUTO")] = ultima.number(QStringLiteral("SEQUENCIAL_PRODUTO"));
    v[QStringLiteral("NUMERO_LOTE")] = d.lote;
    // Gross weight is net plus the stored total tare: 20.5 + 1.5 gives 22.0.
    v[QStringLiteral("PESO_BRUTO")] = peso + ultima.number(QStringLiteral("TARA_TOTAL"));
    v[QStringLiteral("PESO_LIQUIDO")] = peso;
    v[QStringLiteral("CLIENTE")] = inteiro(ultima.number(QStringLiteral("CODIGO_CLIENTE")));
    v[QStringLiteral("CODIGO_FABRICA")] = fabrica;
    // A reprint never marks the product as similar.
    v[QStringLiteral("PRODUTO_SIMILAR")] = 0;
    v[QStringLiteral("SEQUENCIAL_PRODUTO_SIMILAR")] = 0;
    v[QStringLiteral("ORDEM_CARREGAMENTO")] = d.ordemCarregamento;
    bool temLinha = false;
    try {
        vincula(base, v, true);
        base.open();
        temLinha = !base.isEmpty();
        r.numeroEtiqueta = numero;
        if (temLinha)
            r.codigoBarra = base.text(QStringLiteral("CODIGO_BARRA"));
        QVariantMap linha = valoresDasColunas(base, v);
        // When the statement returns PESO_EMBALAGEM, it replaces the stored tare for the line
        // query.
        if (temLinha && base.columnIndex(QStringLiteral("PESO_EMBALAGEM")) >= 0)
            linha[QStringLiteral("TARA_EMBALAGEM")] = base.value(QStringLiteral("PESO_EMBALAGEM"));
        geraArquivo(db, idLayout, base, linha, GeradorLayout::SemCampos::LinhaVazia);
    } catch (const std::exception &e) {
        QFile::remove(arquivo);
        erroFormatacao(descricao);
        return r;
    }
    r.imprimiuEtiqueta = true;
    // No row: the print flag is set but nothing is sent and the file is removed.
    if (!temLinha) {
        QFile::remove(arquivo);
        return r;
    }
    // A reprint ignores naoImprimir, always sends, and does not stamp the layout's use.
    r.enviou = EnviarArquivoImpressora(arquivo, d.portaImpressora) == 0;
    return r;
}

ResultadoEtiqueta GerarEtiquetaCaixaLida(db::Connection &db, int empresa, const DadosCaixaLida &d,
                                         const RegistraLeitura &registra)
{
    Operator &op = Operator::current();
    ResultadoEtiqueta r;
    // Takes the latest entry with that box number that is neither cancelled nor shipped.
    db::Query caixa(db, QStringLiteral(
        "SELECT /*PRG #7843*/ le.NUMERO_CAIXA, le.DATA_PRODUCAO, le.PESO, le.DATA_VALIDADE, le.QUANTIDADE, "
        "       le.TARA_EMBALAGEM, le.TARA_CAIXA, le.TARA_TOTAL, le.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO "
        "  FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
        " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND coalesce(le.CANCELADO, 0) = 0 AND coalesce(le.EXPEDIDO, 0) = 0 "
        " ORDER BY le.ID_LOTE_ENTRADA DESC LIMIT 1"));
    caixa.bind(QStringLiteral("NUMERO_CAIXA"), d.numeroCaixa.trimmed()).open();
    if (caixa.isEmpty()) {
        op.MostraMensagem(QStringLiteral("Carcaça expedida, ou não foi passada pela Pesagem de Quarteio !"), 18);
        return r;
    }
    const double codigoProduto = caixa.number(QStringLiteral("CODIGO_PRODUTO"));
    const int similar = d.utilizaEtiquetaRast ? produtoSimilar(db, d.sequencialPedido, codigoProduto) : 0;
    const std::optional<LayoutPronto> pronto = preparaLayoutMaterial(db, codigoProduto, d.idLinhaProducao);
    if (!pronto)
        return r;
    const double idLayout = pronto->idLayout;
    const QString &descricao = pronto->descricao, &arquivo = pronto->arquivo, &fabrica = pronto->fabrica;
    const double peso = caixa.number(QStringLiteral("PESO"));
    QVariantMap v;
    // The stored box number is used as is, with no padding or plant code.
    v[QStringLiteral("NUMERO_CAIXA")] = caixa.text(QStringLiteral("NUMERO_CAIXA"));
    v[QStringLiteral("CODIGO_EMPRESA")] = empresa;
    for (const char *c : {"DATA_PRODUCAO", "DATA_VALIDADE"})
        v[QString::fromLatin1(c)] = caixa.value(QString::fromLatin1(c));
    for (const char *c : {"PESO", "QUANTIDADE", "TARA_EMBALAGEM", "TARA_CAIXA", "SEQUENCIAL_PRODUTO"})
        v[QString::fromLatin1(c)] = caixa.number(QString::fromLatin1(c));
    v[QStringLiteral("CODIGO_PRODUTO")] = codigoProduto;
    v[QStringLiteral("NUMERO_LOTE")] = d.lote;
    v[QStringLiteral("PESO_BRUTO")] = peso + caixa.number(QStringLiteral("TARA_TOTAL"));
    v[QStringLiteral("PESO_LIQUIDO")] = peso;
    v[QStringLiteral("CLIENTE")] = inteiro(d.cliente);
    v[QStringLiteral("CODIGO_FABRICA")] = fabrica;
    v[QStringLiteral("PRODUTO_SIMILAR")] = similar;
    v[QStringLiteral("SEQUENCIAL_PRODUTO_SIMILAR")] = d.sequencialProdutoItem;
    v[QStringLiteral("ORDEM_CARREGAMENTO")] = d.ordemCarregamento;
    bool temLinha = false;
    try {
        db::withSavepoint(db, [&] {
            db::Query base(db, sqlBase(d.sqlCarneComOsso));
            vincula(base, v, true);
            base.open();
            temLinha = !base.isEmpty();
            geraArquivo(db, idLayout, base, v, GeradorLayout::SemCampos::LinhaVazia);
        });
    } catch (const std::exception &) {
        QFile::remove(arquivo);
        erroFormatacao(descricao);
        return r;
    }
    r.numeroEtiqueta = caixa.text(QStringLiteral("NUMERO_CAIXA"));
    r.codigoBarra = d.codBarra.trimmed();   // the box keeps its code
    r.imprimiuEtiqueta = true;
    try {
        // The untrimmed code is registered; only a registered reading with automatic printing
        // sends, and only then is the use stamped.
        r.registrou = registra(d.codBarra);
        if (r.registrou && d.imprimeAutomatico) {
            r.enviou = EnviarArquivoImpressora(arquivo, d.portaImpressora, d.naoImprimir) == 0 && !d.naoImprimir;
            registraUso(db, idLayout);
        }
    } catch (const forms::Abort &) {
    } catch (const std::exception &e) {
        falhaLeitura(d.codBarra, QString::fromUtf8(e.what()));
    }
    // The file is removed after any send when the base query had no row.
    if (!temLinha)
        QFile::remove(arquivo);
    return r;
}

ResultadoEtiqueta ImprimirEtiquetaGancheira(db::Connection &db, int empresa, double idGancheira, double idLinhaProducao,
                                            const QString &portaImpressora)
{
    Operator &op = Operator::current();
    ResultadoEtiqueta r;
    // The LEFT JOIN leaves ATIVO null when the parameter names a layout with no row, which counts
    // as inactive below.
    db::Query p(db, QStringLiteral("SELECT /*PRG #7843*/ pp.LAYOUT_GANCHEIRA, l.ATIVO AS LAYOUT_GANCHEIRA_ATIVO "
                                   "  FROM KORVA_PCP.PARAMETROS pp "
                                   "  LEFT JOIN KORVA_VEN.LAYOUT_EXP l ON l.ID_LAYOUT_EXP = pp.LAYOUT_GANCHEIRA "
                                   " WHERE pp.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    p.bind(QStringLiteral("CODIGO_EMPRESA"), empresa).open();
    const QVariant id = p.isEmpty() ? QVariant() : p.value(QStringLiteral("LAYOUT_GANCHEIRA"));
    // A null or zero layout id asks for the parameter to be configured (window size 12).
    if (db::nz(id) == 0) {
        op.MostraMensagem(QStringLiteral("É necessário configurar o Layout de Etiqueta da Gancheira no Cadastro de "
                                         "Parâmetros de Produção!!!"),
                          12);
        return r;
    }
    if (db::nz(p.value(QStringLiteral("LAYOUT_GANCHEIRA_ATIVO"))) == 0) {
        op.MostraMensagem(QStringLiteral("O Layout (%1) parametrizado nos Parãmetros de Produção, encontrasse \"Inativo\", "
                                         "alterar o Layout no cadastro de Parâmetros de Produção!")
                              .arg(idTexto(id)),
                          20);
        return r;
    }
    const double idLayout = id.toDouble();
    QString descricao, sqlLayout;
    if (!arquivoLayout(db, idLayout, &descricao, &sqlLayout))
        return r;
    const QString arquivo = ArquivoEtiqueta();
    QFile::remove(arquivo);
    // Only the plant code's presence is checked; its value is not used by the hanger label.
    if (codigoFabrica(db, idLinhaProducao).isEmpty())
        return r;
    bool temLinha = false;
    try {
        // The base query is the layout's own SQL, bound only with ID_GANCHEIRA. Unlike the box
        // labels, it asks the generator for SemCampos::Erro.
        db::Query base(db, sqlLayout);
        base.bind(QStringLiteral("ID_GANCHEIRA"), idGancheira).open();
        temLinha = !base.isEmpty();
        QVariantMap v{{QStringLiteral("ID_GANCHEIRA"), idGancheira}};
        GeradorLayout gerador(db);
        GravarArquivoEtiqueta(arquivo, gerador.gera(idLayout, base, [&](db::Query &q) { vincula(q, v, false); },
                                                    GeradorLayout::SemCampos::Erro));
    } catch (const std::exception &) {
        QFile::remove(arquivo);
        erroFormatacao(descricao);
        return r;
    }
    r.imprimiuEtiqueta = true;
    if (!temLinha) {
        QFile::remove(arquivo);
        return r;
    }
    // A failed send shows its own message; only a 0 sets enviou, and the layout's use is not
    // stamped here.
    if (EnviarArquivoImpressora(arquivo, portaImpressora) != 0)
        op.MostraMensagem(QStringLiteral("Não foi possível imprimir a Etiqueta da Gancheira:"), 28);
    else
        r.enviou = true;
    return r;
}

} // namespace korva::labels
