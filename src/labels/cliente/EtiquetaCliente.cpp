/*
 * Prints a shipped box's customer label from the layout named by the order or by the sales
 * parameters. ImprimirEtiquetaCliente picks the layout through EscolheLayoutCliente, checks that
 * it is active and loads its statement. A template layout goes to the ZPL printer. A field layout
 * is run with the parameters from ParametrosEtiquetaCliente, rendered through GeradorLayout and
 * written to the port. Only after that write does the layout's usage date get updated.
 */
#include "EtiquetaCliente.h"

#include "db/DbError.h"
#include "db/NamedParameters.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "labels/EtiquetaSql.h"
#include "labels/EtiquetaZPL.h"
#include "labels/GeradorLayout.h"
#include "labels/PortaImpressora.h"
#include "labels/Spooler.h"
#include "labels/Texto.h"

#include <QLocale>

namespace korva::labels {

namespace {

using forms::Operator;

QString idTexto(const QVariant &id)
{
    // Uses the C locale with 15 significant digits: 12 shows as "12" and 1234.5 as "1234.5", with
    // no grouping and no comma decimal; a null id gives an empty text.
    return id.isNull() ? QString() : QLocale::c().toString(id.toDouble(), 'g', 15);
}

struct ParametrosVenda {
    QVariant layoutCliente, layoutCarneOsso;
    bool usaCarneOsso = false;
    bool solicitaDataAbate = false;
};

ParametrosVenda parametrosVenda(db::Connection &db, int empresa)
{
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7843*/ LAYOUT_ETQ_CLIENTE_EXPEDICAO, LAYOUT_CLIENTE_CARNE_OSSO, UTILIZA_LAYOUT_CARNE_OSSO_EXP, "
        "       SOLICITA_DATA_ABATE "
        "  FROM KORVA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), empresa).open();
    ParametrosVenda p;
    // With no parameter row for the company, both layouts stay null and both flags stay false.
    if (q.isEmpty())
        return p;
    p.layoutCliente = q.value(QStringLiteral("LAYOUT_ETQ_CLIENTE_EXPEDICAO"));
    p.layoutCarneOsso = q.value(QStringLiteral("LAYOUT_CLIENTE_CARNE_OSSO"));
    p.usaCarneOsso = db::nz(q.value(QStringLiteral("UTILIZA_LAYOUT_CARNE_OSSO_EXP"))) == 1;
    p.solicitaDataAbate = db::nz(q.value(QStringLiteral("SOLICITA_DATA_ABATE"))) == 1;
    return p;
}

bool carneComOsso(db::Connection &db, const QString &codigoProduto)
{
    bool ok = false;
    const double codigo = codigoProduto.trimmed().toDouble(&ok);
    // A code that does not parse as a number is never bone-in, and no query is run for it.
    if (!ok)
        return false;
    db::Query q(db, QStringLiteral(
        "SELECT /*PRG #7843*/ TIPO_CLASSIFICACAO FROM KORVA_VEN.PRODUTO WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.bind(QStringLiteral("CODIGO_PRODUTO"), codigo).open();
    // Only the trimmed classification CCO counts, and a product that is not found is not bone-in.
    return !q.isEmpty() && q.text(QStringLiteral("TIPO_CLASSIFICACAO")).trimmed() == QLatin1String("CCO");
}

void erro(const QString &texto)
{
    Operator::current().message(Operator::Icon::Critical, QString(), texto);
}

// The declared parameters of the list bound to the statement; the others never.
void vinculaDeclarados(db::Query &q, const std::vector<std::pair<QString, QVariant>> &parametros)
{
    for (const auto &[nome, valor] : parametros)
        VinculaSeDeclarado(q, nome, valor);
}

// A job written straight to the port: "TSPRN" through the scheduler's text printing of the
// current printer, any other name as the port layer maps it.
void escrevePorta(const QString &porta, const QByteArray &bytes)
{
    try {
        if (EhTextoSistema(porta))
            TrabalhoSpooler(ImpressoraAtual(), bytes, QStringLiteral("text/plain"));
        else
            EscreverPorta(porta, bytes);
    } catch (const ErroPorta &e) {
        // The port error becomes an ErroEtiqueta that names the port and the port layer's detail;
        // listeners are told only after a write that did not throw.
        throw ErroEtiqueta(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora ! %2").arg(porta, e.detalhe()));
    }
    EscutaEnvios::avisa(bytes);
}

} // namespace

QVariant EscolheLayoutCliente(db::Connection &db, int empresa, const QVariant &layoutPedido, const QString &codigoProduto,
                              bool carneOsso)
{
    const ParametrosVenda p = parametrosVenda(db, empresa);
    // The order's layout overrides the company default. Example: a null order layout and
    // LAYOUT_ETQ_CLIENTE_EXPEDICAO 5 give 5. The bone-in layout replaces it only when carneOsso is
    // asked, UTILIZA_LAYOUT_CARNE_OSSO_EXP is 1, that layout is set and the product is CCO.
    QVariant layout = layoutPedido.isNull() ? p.layoutCliente : layoutPedido;
    if (carneOsso && p.usaCarneOsso && !p.layoutCarneOsso.isNull() && carneComOsso(db, codigoProduto))
        layout = p.layoutCarneOsso;
    return layout;
}

std::vector<std::pair<QString, QVariant>> ParametrosEtiquetaCliente(const DadosEtiquetaCliente &d, double peso)
{
    const QString produto = d.codigoProduto.trimmed();
    // Every name is offered even when the statement does not declare it. PESO comes from the
    // argument rather than the data, and the lot and piece count are bound as integers.
    return {
        {QStringLiteral("CODIGO_CLIENTE"), QVariant(d.codigoCliente)},
        {QStringLiteral("NOME_FANTASIA"), QVariant(d.nomeFantasia)},
        {QStringLiteral("QUANTIDADE_ETIQUETA"), QVariant(d.quantidadeEtiqueta)},
        {QStringLiteral("SEQUENCIAL_PEDIDO"), QVariant(d.sequencialPedido)},
        // An empty product code is not set: the parameter stays null.
        {QStringLiteral("CODIGO_PRODUTO"), produto.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(d.codigoProduto)},
        {QStringLiteral("NUMERO_CAIXA"), QVariant(d.numeroCaixa)},
        {QStringLiteral("DATA_PRODUCAO"), QVariant(d.dataProducao)},
        {QStringLiteral("TARA"), QVariant(d.tara)},
        {QStringLiteral("PESO"), QVariant(peso)},
        {QStringLiteral("ID_LOTE_ENTRADA"), QVariant(qlonglong(d.idLoteEntrada))},
        {QStringLiteral("QUANTIDADE_PECAS"), QVariant(qlonglong(d.quantidadePecas))},
    };
}

bool SqlDeclara(const QString &sql, const QString &parametro)
{
    // The name is upper-cased before it is looked up among the names the parser found in the
    // statement.
    return db::parseNamedParameters(sql).names.contains(parametro.toUpper());
}

QString TextoErroEtiquetaCliente(const QString &texto)
{
    return texto + QStringLiteral("\r") + QStringLiteral("Erro na impressão da Etiqueta Cliente.");
}

QString TextoDoErro(const std::exception &e)
{
    // The label's own text wins, then the database message; any other exception falls back to
    // what().
    if (const auto *etiqueta = dynamic_cast<const ErroEtiqueta *>(&e))
        return etiqueta->texto();
    if (const auto *banco = dynamic_cast<const db::DbError *>(&e))
        return banco->message();
    return QString::fromUtf8(e.what());
}

bool ImprimirEtiquetaCliente(db::Connection &db, const ContextoEtiquetaCliente &c, const DadosEtiquetaCliente &d)
{
    // When etiquetaClienteUnica is set, nothing is printed and no message is shown.
    if (c.etiquetaClienteUnica)
        return false;
    const QVariant idLayout = EscolheLayoutCliente(db, c.empresa, c.layoutPedido, d.codigoProduto);
    bool ativo = false, template_ = false;
    if (!idLayout.isNull()) {
        db::Query l(db, QStringLiteral(
            "SELECT /*PRG #7843*/ ATIVO, NOVO_LAYOUT FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT"));
        l.bind(QStringLiteral("ID_LAYOUT"), idLayout).open();
        // A null layout, or one with no row, stays inactive; both give the "Inativo" message, with
        // an empty id for the null layout.
        ativo = !l.isEmpty() && db::nz(l.value(QStringLiteral("ATIVO"))) == 1;
        template_ = !l.isEmpty() && db::nz(l.value(QStringLiteral("NOVO_LAYOUT"))) == 1;
    }
    if (!ativo) {
        erro(QStringLiteral("O Layout de etiqueta (%1) parametrizado nos Parâmetros de Venda, está \"Inativo\"!")
                 .arg(idTexto(idLayout)));
        return false;
    }
    const double id = idLayout.toDouble();
    db::Query arquivos(db, QString::fromUtf8(sql::Q_Arquivos));
    arquivos.bind(QStringLiteral("ID_LAYOUT"), id).open();
    if (arquivos.isEmpty()) {
        erro(QStringLiteral("Falha na Impressão Etiqueta Cliente! Layout não encontrado. Verifique! "));
        return false;
    }
    const QString sqlLayout = arquivos.text(QStringLiteral("SQL"));
    const auto parametros = ParametrosEtiquetaCliente(d, c.peso);

    // NOVO_LAYOUT = 1 hands the statement to the ZPL printer and returns its result, so nothing
    // below runs for that case.
    if (template_)
        return ImprimirEtiquetaZPL(db, parametros, c.porta, sqlLayout, id);

    // Field layout: the lines of every row of the layout's statement, in one job on the port.
    // A line that shows only the box's stored production date takes the date of the screen's
    // field instead (the plant corrected the slaughter date there).
    QString dataGuardada;
    // The stored date is looked up only when the lot is nonzero, the field date is valid and
    // SOLICITA_DATA_ABATE = 1; checking that parameter runs its query a second time.
    if (d.idLoteEntrada != 0 && c.dataCampo.isValid() && parametrosVenda(db, c.empresa).solicitaDataAbate) {
        db::Query le(db, QStringLiteral(
            "SELECT /*PRG #7843*/ DATA_PRODUCAO FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
        le.bind(QStringLiteral("ID_LOTE_ENTRADA"), qlonglong(d.idLoteEntrada)).open();
        if (!le.isEmpty() && !le.value(QStringLiteral("DATA_PRODUCAO")).isNull())
            dataGuardada = le.value(QStringLiteral("DATA_PRODUCAO")).toDateTime().toString(QStringLiteral("dd/MM/yyyy"));
    }
    const QString dataCampo = c.dataCampo.toString(QStringLiteral("dd/MM/yyyy"));
    const auto trocaData = [&](QString &linha) {
        // A line is replaced only when, trimmed, it equals the stored date. leftJustified pads
        // without truncating, so 4 blanks plus a 10-character date become the field date followed
        // by 4 blanks, and the width is kept.
        if (!dataGuardada.isEmpty() && linha.contains(u'/') && linha.trimmed() == dataGuardada)
            linha = dataCampo.leftJustified(linha.size());
    };

    db::Query base(db, sqlLayout);
    vinculaDeclarados(base, parametros);
    base.open();
    GeradorLayout gerador(db);
    // The callback binds the same parameters to each statement the generator passes to it.
    const QStringList linhas = gerador.gera(id, base, [&](db::Query &q) { vinculaDeclarados(q, parametros); },
                                            GeradorLayout::SemCampos::LinhaVazia, trocaData);
    QByteArray job;
    for (const QString &linha : linhas)
        job += ParaCp1252(linha) + "\r\n";
    escrevePorta(c.porta, job);
    // A failure in escrevePorta throws before this line, so the layout's use is recorded only for
    // a label that was written.
    db::Query uso(db, QString::fromUtf8(sql::SetarDataUtilizacao));
    uso.bind(QStringLiteral("ID_LAYOUT_EXP"), id).exec();
    return true;
}

} // namespace korva::labels
