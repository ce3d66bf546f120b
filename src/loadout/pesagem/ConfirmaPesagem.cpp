/*
 * Carries out the confirmation of a weighing on the shipping detail screen, and closes an order
 * item or releases an order for invoicing. B_ConfirmaClick guards against re-entry, runs confirma,
 * sends the deferred labels according to the outcome, and resets the screen through encerra.
 * confirma checks the code, the order, the date, the tare, the lot, the product, the pieces and
 * the scale weight, and computes the net weight in ten-thousandths of a kilogram. It then branches
 * into producaoRastreabilidade or producaoSimples, which write boxes (gravaCaixa), link them to
 * the item (registraCaixa) and record the scale frames (gravaQuadros) inside the one transaction
 * held in m_transacao. A refusal goes through recusa or indisponivel, which roll that transaction
 * back and throw Recusa to unwind to B_ConfirmaClick.
 */
#include "ConfirmaPesagem.h"

#include "CamposPesagem.h"
#include "RotinaPainelPesagem.h"

#include "loadout/EstadoDetalhe.h"
#include "loadout/RotinaLeitura.h"
#include "loadout/carcaca/RotinaCarcaca.h"
#include "loadout/gancheira/RotinaGancheira.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "loadout/pallet/LeituraPallet.h"
#include "db/Transaction.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"
#include "loads/TF_Verifica_Senha.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace korva::loadout::pesagem {

using forms::Operator;

namespace {

// Weights in ten-thousandths of a kilogram: the net weight's precision, so the shares of a
// weighing add up to it exactly.
constexpr long long UNIDADES_KG = 10000;
// A gram is ten units; RepartePeso uses it to cut each share down to whole grams.
constexpr long long UNIDADES_GRAMA = 10;

// Rounds to the nearest unit with llround, halves away from zero. For example, 2.50004 kg gives
// 25000.4, which becomes 25000.
long long unidades(double kg)
{
    return std::llround(kg * UNIDADES_KG);
}

// Parses a decimal with '.' as separator and at most four decimals, without going through a
// double, so the result is exact. For example, "3.05" splits into "3" and "05", which is padded to
// "0500", giving 30500. A comma separator, five decimals or any other character gives nullopt.
std::optional<long long> unidadesTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    const qsizetype ponto = t.indexOf(QLatin1Char('.'));
    const QString inteiros = ponto < 0 ? t : t.left(ponto);
    QString fracao = ponto < 0 ? QString() : t.mid(ponto + 1);
    if (fracao.size() > 4)
        return std::nullopt;
    fracao = fracao.leftJustified(4, QLatin1Char('0'));
    bool ok1 = false, ok2 = false;
    const bool negativo = inteiros.startsWith(QLatin1Char('-'));
    // An empty integral part or a lone "-" counts as 0, so ".5" and "-.5" parse to 5000 and -5000.
    const long long i = inteiros.isEmpty() || inteiros == QLatin1String("-") ? (ok1 = true, 0) : inteiros.toLongLong(&ok1);
    const long long f = fracao.toLongLong(&ok2);
    if (!ok1 || !ok2)
        return std::nullopt;
    // The sign is taken from the text, because i is 0 for "-0.5". f is never negative, so it is
    // subtracted for a negative value. For example, "-3.25" gives -30000 - 2500 = -32500.
    return negativo ? i * UNIDADES_KG - f : i * UNIDADES_KG + f;
}

// "3.0005", "3.000", "0.501": at least three decimals, a fourth only when it is not zero.
QString textoUnidades(long long u)
{
    // Works on the absolute value so that / and % give non-negative parts, then puts the sign
    // back. For example, -32500 becomes "3.2500", loses one trailing zero to "3.250", and becomes
    // "-3.250". 0 becomes "0.000".
    const bool negativo = u < 0;
    const long long a = negativo ? -u : u;
    QString t = QStringLiteral("%1.%2").arg(a / UNIDADES_KG).arg(a % UNIDADES_KG, 4, 10, QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    return negativo ? QStringLiteral("-") + t : t;
}

// Brazilian Portuguese puts a comma before the decimals and dots between thousands. For example,
// 1234.5 with 3 places and groups gives "1.234,500".
QString numeroBr(double v, int casas, bool grupos)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    if (!grupos)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', casas);
}

QString dataIso(const QDate &d)
{
    // An invalid date gives an empty string, not a null, so the JSON in gravaCaixa carries "" for
    // it.
    return d.isValid() ? d.toString(Qt::ISODate) + QStringLiteral("T00:00:00") : QString();
}

// A number format of zeros ("00000000"): the value with at least that many digits.
QString formataNumero(double valor, const QString &formato)
{
    // Only the zeros of the format count, and a blank format means eight digits. The value is
    // rounded, and a longer number is not cut. For example, 42 with "000000" gives "000042", and
    // 1234 with "000" gives "1234".
    const QString f = formato.trimmed().isEmpty() ? QStringLiteral("00000000") : formato.trimmed();
    const int digitos = int(f.count(QLatin1Char('0')));
    return QStringLiteral("%1").arg(qint64(std::llround(valor)), digitos, 10, QLatin1Char('0'));
}

} // namespace

QString textoPeso(double kg)
{
    // Rounds to ten-thousandths first, so the text parses back with unidadesTexto to the same
    // units.
    return textoUnidades(unidades(kg));
}

// Splits a net weight given as text among shares given as percentages, so that the parts add up to
// the whole exactly. Each share after the first is cut down to whole grams, and the first takes
// what is left. For example, "10.0000" with [50, 33.333, 16.667] gives a total of 100000. Share 1
// is 100000*333330/1000000 = 33333, cut to 33330. Share 2 is 16667, cut to 16660. Share 0 is
// 100000 - 49990 = 50010, so the result is "5.001", "3.333", "1.666". The first percentage is
// never read, and the percentages are not checked to add up to 100.
std::vector<QString> RepartePeso(const QString &pesoLiquido, const std::vector<double> &percentuais)
{
    std::vector<QString> pesos(percentuais.size());
    if (percentuais.empty())
        return pesos;
    // Text that does not parse counts as 0, and every share then becomes "0.000".
    const long long total = unidadesTexto(pesoLiquido).value_or(0);
    long long outros = 0;
    for (size_t i = 1; i < percentuais.size(); ++i) {
        // the percentage in millionths, the share truncated to ten-thousandths, then to grams
        const long long p = std::llround(percentuais[i] * 10000);
        // The percentage was scaled by 10000, so dividing by 100*10000 applies it. Integer
        // division drops the rest.
        long long parte = total * p / (100 * 10000);
        parte -= parte % UNIDADES_GRAMA;
        outros += parte;
        pesos[i] = textoUnidades(parte);
    }
    // Index 0 absorbs everything the cuts dropped.
    pesos[0] = textoUnidades(total - outros);
    return pesos;
}

ConfirmaPesagem::ConfirmaPesagem(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaConfirmacao &tela,
                                 RotinaPainelPesagem &painel, CamposPesagem &campos, FontePesagem &fonte)
    : e(estado), leitura(leitura), telaLeitura(telaLeitura), tela(tela), painel(painel), c(campos), m_fonte(&fonte)
{
}

ConfirmaPesagem::~ConfirmaPesagem() = default;

// ---- Refusals -----------------------------------------------------------------------------

void ConfirmaPesagem::recusa(const QString &texto, int tamanho, bool longo)
{
    // (an empty text: the message was shown by the check that refused)
    if (!texto.isEmpty())
        Operator::current().MostraMensagem(texto, tamanho, longo, false, forms::NaturezaMensagem::Recusa);
    // The cleanup runs before the throw, so the caller's catch has nothing left to undo. Callers
    // rely on recusa never returning: code after "if (…) recusa(…)" assumes the condition was
    // false.
    telaLeitura.desligaArquivoBalanca();
    e.CodBarra.clear();
    terminaTransacao();
    e.GravaTransacao(false);
    if (tela.rastreabilidadeVisivel()) {
        tela.recusaRastreabilidade();
        // With reader type "L", the carcass field is also cleared, so the next read starts empty.
        if (e.parametroPeriferico.TipoLeitor == QLatin1String("L"))
            tela.limpaCarcaca();
    }
    throw Recusa{};
}

void ConfirmaPesagem::indisponivel(const QString &funcao)
{
    // Works like recusa, but the message comes from FuncaoIndisponivel and the traceability panel
    // is left as it is.
    FuncaoIndisponivel(funcao);
    telaLeitura.desligaArquivoBalanca();
    e.CodBarra.clear();
    terminaTransacao();
    e.GravaTransacao(false);
    throw Recusa{};
}

void ConfirmaPesagem::terminaTransacao()
{
    // A weighing's transaction ends on every path: here rolled back (the commit is explicit).
    if (m_transacao) {
        // After a commit, the callers have already reset the pointer, so this rolls back only work
        // that was never committed. The reset lets later code open a fresh transaction.
        m_transacao->rollback();
        m_transacao.reset();
    }
}

// ---- Small routines -----------------------------------------------------------------------

bool ConfirmaPesagem::ExigeTodasEtiquetas()
{
    // Besides its answer, this shows or hides the traceability panel: it is shown only for
    // traceability labels, stock control version 1 and scale mode. A product that must ship all
    // its labels hides the panel and returns true. Each call applies the visibility again, and
    // confirma and gravaCaixa call it more than once.
    const bool rastreio = db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1
                          && e.contexto().versaoControleEstoque == 1 && telaLeitura.modoBalanca();
    tela.mostraRastreabilidade(rastreio);
    if (db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("EXIGE_EXPEDIR_TODAS_ETIQUETAS"))) == 1) {
        tela.mostraRastreabilidade(false);
        return true;
    }
    return false;
}

QString ConfirmaPesagem::NumeroCaixaNovo()
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG#7794*/ pne.IMPRIME_EMPRESA, pne.FORMATO_NUMERO_CAIXA, pne.CODIGO_FABRICA, "
        "       coalesce(emp.SIF, pne.SIF) AS SIF "
        "  FROM KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA pne JOIN KORVA_FIS.EMPRESA emp ON emp.CODIGO_EMPRESA = pne.CODIGO_EMPRESA "
        " WHERE pne.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).open();
    // A sequence value is drawn on every call, whether or not the box is kept later.
    const double sequencia = host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_NUMERO_CAIXA"));
    // A company without parameters gets the default eight-digit format.
    QString numero = formataNumero(sequencia, q.isEmpty() ? QString() : q.text(QStringLiteral("FORMATO_NUMERO_CAIXA")));
    // With IMPRIME_EMPRESA = 1, the line's factory code is appended as three digits. For example,
    // sequence 1234, format "00000000" and factory 7 give "00001234007". A line that is not found
    // appends "000".
    if (!q.isEmpty() && q.number(QStringLiteral("IMPRIME_EMPRESA")) == 1) {
        db::Query linha(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ CODIGO_FABRICA FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :LINHA"));
        linha.bind(QStringLiteral("LINHA"), telaLeitura.linhaProducao()).open();
        numero += formataNumero(linha.isEmpty() ? 0 : linha.number(QStringLiteral("CODIGO_FABRICA")), QStringLiteral("000"));
    }
    return numero;
}

double ConfirmaPesagem::IdiomaLayout(double idLayout)
{
    db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ ID_IDIOMA FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID"));
    q.bind(QStringLiteral("ID"), idLayout).open();
    // A missing layout gives 0, which idiomaQuarteio turns into null.
    return q.isEmpty() ? 0 : q.number(QStringLiteral("ID_IDIOMA"));
}

void ConfirmaPesagem::MarcaItemExpedido(double sequencialItemPedido)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ENCERRA_ITEM(:ITEM, 0)"));
    // Closes the item through the package with 0 as its second argument, then refreshes the item
    // on the screen.
    q.bind(QStringLiteral("ITEM"), sequencialItemPedido).open();
    tela.atualizaItens(sequencialItemPedido);
}

void ConfirmaPesagem::setarPesoExpedidoLoteEntrada(double idLoteEntrada, double peso)
{
    db::Query liga(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA.PKG_RPL_ENABLE_REPLICATION_MODE()"));
    db::Query desliga(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA.PKG_RPL_DISABLE_REPLICATION_MODE()"));
    // Replication mode wraps the update. If the update throws, the mode is switched off as far as
    // possible, and a second failure is swallowed so the first error is the one passed on.
    liga.open();
    try {
        db::Query q(e.conexao(), QStringLiteral(
            "UPDATE /*PRG #7843*/ KORVA_PCP.LOTE_ENTRADA SET PESO_EXPEDIDO = :PESO, PESO_BASE_QUEBRA = :PESO "
            " WHERE ID_LOTE_ENTRADA = :ID"));
        q.bind(QStringLiteral("PESO"), peso).bind(QStringLiteral("ID"), idLoteEntrada).exec();
    } catch (...) {
        try {
            desliga.open();
        } catch (...) {
        }
        throw;
    }
    desliga.open();
}

QVariant ConfirmaPesagem::idiomaQuarteio()
{
    const QVariant layout = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("LAYOUT_QUARTEIO"));
    // With no quartering layout configured, the language is null and nothing is checked.
    if (layout.isNull())
        return {};
    if (db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("LAYOUT_QUARTEIO_ATIVO"))) == 0)
        recusa(QStringLiteral("Layout (") + QString::number(db::nz(layout), 'f', 0)
                   + QStringLiteral(") parametrizado nos Parâmetros de Produção, encontrasse \"Inativo\", alterar o Layout no "
                                    "cadastro de Parâmetros de Produção!"),
               10);
    const double idioma = IdiomaLayout(db::nz(layout));
    // Language 0 becomes null, which gravaCaixa sends as JSON null.
    return idioma == 0 ? QVariant() : QVariant(idioma);
}

ConfirmaPesagem::Almoxarifado ConfirmaPesagem::almoxarifadoLinha(bool exigeEndereco)
{
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ lp.ID_ENDERECO_ALMOXARIFADO, a.CODIGO_ALMOXARIFADO "
        "  FROM KORVA_PCP.LINHA_PRODUCAO lp "
        "  LEFT JOIN KORVA_MAT.ENDERECO_ALMOXARIFADO ea ON ea.ID_ENDERECO_ALMOXARIFADO = lp.ID_ENDERECO_ALMOXARIFADO "
        "  LEFT JOIN KORVA_MAT.V_ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = ea.CODIGO_ALMOXARIFADO "
        " WHERE lp.ID_LINHA_PRODUCAO = :LINHA"));
    q.bind(QStringLiteral("LINHA"), telaLeitura.linhaProducao()).open();
    // The address is required only when producaoSimples asks for it; the warehouse code is
    // required in both cases.
    if (exigeEndereco && (q.isEmpty() || q.isNull(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"))))
        recusa(QStringLiteral("É necessário informar o Endereço do Almoxarifado na Linha de Produção!!"), 12);
    if (q.isEmpty() || q.isNull(QStringLiteral("CODIGO_ALMOXARIFADO")))
        recusa(QStringLiteral("Endereço do Almoxarifado Inválido!!"), 20);
    Almoxarifado a{q.number(QStringLiteral("CODIGO_ALMOXARIFADO")), q.number(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"))};
    // An order that returns goods processed for another company, or ships bone-in meat from its
    // category's warehouse, ships from that warehouse.
    const bool terceiro = db::nz(e.pedido(QStringLiteral("RETORNO_BENEF_TERCEIRO"))) == 1
                          || db::nz(e.pedido(QStringLiteral("ALMOXARIFADO_EXP_CARNE_OSSO"))) == 1;
    // The order's warehouse replaces the line's only when a third-party warehouse code is set;
    // otherwise the line's warehouse stands.
    if (terceiro && db::nz(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO"))) != 0)
        a = {db::nz(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO"))),
             db::nz(e.pedido(QStringLiteral("ID_ENDERECO_ALMOX_TERCEIRO")))};
    return a;
}

// ---- The confirmation ---------------------------------------------------------------------

bool ConfirmaPesagem::B_ConfirmaClick()
{
    // One at a time: the automatic weighing may call during this one's dialogs.
    if (m_emAndamento)
        return false;
    // Fim clears the flag however the call ends, including by an exception, so a failure cannot
    // leave confirmation blocked.
    m_emAndamento = true;
    struct Fim {
        bool &andamento;
        ~Fim() { andamento = false; }
    } fimAndamento{m_emAndamento};
    bool gravou = false;
    try {
        gravou = confirma();
    } catch (const Recusa &) {
        // A refusal has already shown its message and done its cleanup; it only means nothing was
        // kept.
        gravou = false;
    } catch (...) {
        // A fault of the database: nothing kept, the screen set back, the error passed on.
        m_transacao.reset();
        enviaEtiquetas(false);
        try {
            encerra();
        } catch (...) {
        }
        throw;
    }
    try {
        // Labels go out only after the outcome is known, so no label is printed for a box that was
        // rolled back.
        enviaEtiquetas(gravou);
    } catch (...) {
        encerra();
        throw;
    }
    encerra();
    // Whether it saved, as the screen's state tells it to the automatic weighing.
    e.gravou = gravou;
    return gravou;
}

// Returns true only when the shipping flag is set and no transaction remains open, that is, when
// the work was committed and the pointer reset.
bool ConfirmaPesagem::confirma()
{
    // Per-weighing state is cleared at the start, because a refusal of the last weighing may have
    // left it behind.
    m_semEtiquetaComponentes = false;
    ListaEtiquetaRastreabilidade.clear();
    numero_caixa_rastreabilidade.clear();
    m_quadros.clear();
    const bool semEtiqueta = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    const int versao = e.contexto().versaoControleEstoque;
    // 2. The code a traceability weighing needs.
    const bool faltaEtiqueta = tela.leituraEtiqueta() && tela.carcaca().trimmed().isEmpty() && e.CodBarra.trimmed().isEmpty()
                               && c.pecas() == 1 && !e.vLendoPalletTendal && tela.rastreabilidadeVisivel()
                               && e.parametroPeriferico.TipoLeitor == QLatin1String("L");
    // Stock control version 2 needs a code for any product that has labels.
    if (faltaEtiqueta || (versao == 2 && e.CodBarra.trimmed().isEmpty() && !semEtiqueta))
        recusa(QStringLiteral("Informe o Código de Barras!"), 28);
    // 3. The weights: the scale's stabilised gross less the tare, or what the figures show when
    // the plant weighs without stabilisation and by hand. In ten-thousandths, exactly.
    const bool semEstabilizacao =
        db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("DESAB_ESTABILIZACAO_PESAGEM"))) == 1
        && !tela.pesagemAutomatica();
    const double bruto = fonte().peso_bruto_estabilizado();
    // Gross and tare are rounded to units separately and then subtracted, so the net is exactly
    // the difference of the two figures. For example, 12.34567 less 0.5 gives 123457 - 5000 =
    // 118457, shown as "11.8457".
    const long long liquidoU = semEstabilizacao ? unidades(fonte().peso_liquido_estabilizado())
                                                : unidades(bruto) - unidades(e.valorTara);
    const QString liquido = textoUnidades(liquidoU);
    // 4. A code with the weighing: its box.
    QString codigo = e.CodBarra.trimmed();
    m_caixaQuarteio.clear();
    if (!codigo.isEmpty()) {
        // Only codes starting with 'R' are quartered, with a carcass routine present and
        // quartering enabled. The transaction is opened first so the quartering belongs to this
        // weighing. A refusal passes an empty text because the routine showed its own message. The
        // code is written back to CodBarra after the call, and a generated box is remembered as
        // the one to ship.
        if (codigo.startsWith(QLatin1Char('R')) && m_carcaca
            && db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO"))) == 1) {
            // A quarter never quartered is quartered here, in the weighing's transaction: it is
            // kept only when the weighing links its box.
            if (!m_transacao)
                m_transacao = std::make_unique<db::Transaction>(e.conexao());
            const carcaca::RotinaCarcaca::Quarteio r = m_carcaca->GerarQuarteioExpedicao(codigo, liquido);
            if (r == carcaca::RotinaCarcaca::Quarteio::Recusado)
                recusa(QString(), 0);
            e.CodBarra = codigo;
            if (r == carcaca::RotinaCarcaca::Quarteio::Gerado)
                m_caixaQuarteio = codigo;
        }
        // Rack codes ('G') are not looked up as boxes. Any other code must exist, and its origin
        // is kept for the tendal decision in step 14.
        if (!codigo.startsWith(QLatin1Char('G'))) {
            const std::unique_ptr<db::Query> caixa = leitura.LocalizaCodigoBarras();
            if (caixa->isEmpty())
                recusa(QStringLiteral("Código de Barras inválido!"), 28);
            e.origemOp = caixa->text(QStringLiteral("ORIGEM_OP"));
        }
    }
    // 5. The production movement type.
    tipo_movimento_entrada = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("PRODUCAO")).toString().trimmed();
    if (tipo_movimento_entrada.isEmpty())
        recusa(QStringLiteral("Informe o Tipo de Movimento de Produção no Cadastro de Parâmetros de Produção!! !"), 12);
    // The weighing counts as inactive from here until encerra. A disabled Confirm button ends the
    // call without a refusal, and B_ConfirmaClick still runs encerra.
    e.pesagemAtiva = false;
    if (!tela.confirmaHabilitado())
        return false;
    // 6. The order.
    // (the code weighed is the carcass field's when it holds one: a rack code waits there)
    const QString carcaca = tela.carcaca().trimmed().toUpper();
    // A non-empty carcass field decides whether this is a rack weighing; otherwise the code does.
    e.pesandoGancheira = (carcaca.isEmpty() ? codigo : carcaca).startsWith(QLatin1Char('G'));
    // Sefaz status "B" on the shipping or the remittance customer blocks the order, as does an
    // order that is not closed.
    if (e.pedido(QStringLiteral("SITUACAO_SEFAZ_EXPEDICAO")).toString() == QLatin1String("B"))
        recusa(QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!"), 14);
    if (e.pedido(QStringLiteral("SITUACAO_SEFAZ_REMESSA")).toString() == QLatin1String("B"))
        recusa(QStringLiteral("Cliente da Nota de Remessa com Restrição na Sefaz! Não é possível expedir este pedido!"), 12);
    if (db::nz(e.pedido(QStringLiteral("FECHADO"))) == 0)
        recusa(QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!"), 14);
    // 7. The production date.
    // (a rack code names no carcass: no slaughter date to look up)
    if (e.gravarDataabateLoteEntrada && tela.rastreabilidadeVisivel() && m_carcaca && !e.pesandoGancheira)
        m_carcaca->CarregaDataAbate(tela.carcaca().trimmed().isEmpty() ? e.CodBarra : tela.carcaca());
    // The production date is required only while its field is visible.
    if (c.dataProducaoVisivel() && !c.dataProducao().isValid()) {
        c.focaDataProducao();
        recusa(QStringLiteral("Informe a Data de Produção !"), 28);
    }
    // 8.
    e.BufferString.clear();
    e.imprimiuEtiqueta = false;
    e.xquantidade = c.pecas();
    // AtualizaTara runs before the tare checks below, so they judge the tare as it is now on the
    // panel.
    painel.AtualizaTara();
    fonte().pesoConsumido();
    // 9. What the weighing must have.
    if (e.valorTara == 0)
        recusa(QStringLiteral("Informe a Tara !"), 28);
    // A negative tare (or factor) would record a net above the gross: refused while it stands.
    if (e.valorTara < 0)
        recusa(RotinaPainelPesagem::textoTaraNegativa(e.valorTara), 18);
    if (painel.tara_produto < 0)
        recusa(QStringLiteral("Valor da tara do produto não pode ser menor que zero! Verifique no cadastro do produto as "
                              "embalagens cadastradas, embalagem individual e coletiva."),
               28);
    if (c.lote() == 0)
        recusa(QStringLiteral("Informe o Lote !"), 28);
    if (c.produto() == 0)
        recusa(QStringLiteral("Informe o produto !"), 28);
    if (c.pecas() == 0)
        recusa(QStringLiteral("Informe a quantidade !"), 28);
    // A weight no longer backed by the scale's frames is no weight.
    if (bruto <= 0 || !fonte().pesoAtual())
        recusa(QStringLiteral("Informe o Peso da Balança !"), 26);
    // The frames are copied here, so the ones written by gravaQuadros are those behind this
    // weight.
    m_quadros = fonte().quadros();
    // 10.
    etiqueta_lida = true;
    e.gerou_quarteio = false;
    // The carcass field becomes the code unless quartering produced the box to ship.
    if (!tela.carcaca().trimmed().isEmpty() && m_caixaQuarteio.isEmpty())
        e.CodBarra = tela.carcaca().trimmed().toUpper();
    // 11.
    const bool rastreio = (!e.Estorno && telaLeitura.modoBalanca()
                           && db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1
                           && (tela.rastreabilidadeVisivel() || ExigeTodasEtiquetas()))
                          || (versao == 2 && e.v_confirma_peso_expedicao == 1);
    if (rastreio)
        producaoRastreabilidade(unidadesTexto(liquido).value_or(0) / double(UNIDADES_KG), bruto);
    else
        producaoSimples(unidadesTexto(liquido).value_or(0) / double(UNIDADES_KG), bruto);
    return e.v_expediu_quarteio && !m_transacao;
}

// Steps 12 to 16: a weighing with traceability labels.
void ConfirmaPesagem::producaoRastreabilidade(double liquido, double bruto)
{
    // 12.
    if (c.fator() > 1) {
        // The long message shows for 25 seconds.
        c.focaFator();
        recusa(QStringLiteral("Não é permitido gerar \r\"Etiqueta Rastreabilidade\"\rcom fatores maiores do que 1 !"), 25, true);
    }
    const bool exigeTodas = ExigeTodasEtiquetas();
    const bool multipla = e.pesandoGancheira || e.multiplas_etiquetas || e.vLendoPalletTendal;
    // 13. The carcass read.
    if (!m_caixaQuarteio.isEmpty()) {
        // The quartering made at shipping gave the box this weighing ships.
        numero_caixa_rastreabilidade = m_caixaQuarteio;
    } else if (!e.LeuProdutoCompostoBalanca && !exigeTodas && !multipla
               && !(e.utiliza_quebra_frio == 1 && !e.CodBarra.startsWith(QLatin1Char('R')))
               && e.contexto().versaoControleEstoque == 1 && m_carcaca) {
        numero_caixa_rastreabilidade.clear();
        m_carcaca->numero_caixa_rastreabilidade.clear();
        // The read shows its own refusal, so this unwinds without a second message: the label
        // flag, the code and the transaction are cleared, and Recusa is thrown.
        if (!m_carcaca->LeituraCarcaca()) {
            // The read showed its refusal: nothing of the weighing is kept.
            etiqueta_lida = false;
            e.CodBarra.clear();
            terminaTransacao();
            throw Recusa{};
        }
        numero_caixa_rastreabilidade = m_carcaca->numero_caixa_rastreabilidade;
        // The carcass routine may change the movement types, but only when it supplies a non-empty
        // one.
        if (!m_carcaca->tipo_movimento_entrada.isEmpty())
            tipo_movimento_entrada = m_carcaca->tipo_movimento_entrada;
        if (!m_carcaca->tipo_movimento_saida.isEmpty())
            tipo_movimento_saida = m_carcaca->tipo_movimento_saida;
    }
    // 14.
    if (etiqueta_lida || e.LeuProdutoCompostoBalanca || exigeTodas) {
        const bool comEtiqueta =
            db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 0;
        // Stock control version 2 needs a code for a tendal product that has labels.
        if (e.contexto().versaoControleEstoque == 2 && comEtiqueta
            && db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PERMITE_TENDAL"))) == 1
            && e.CodBarra.trimmed().isEmpty())
            recusa(QStringLiteral("É Necessário Informar o Código de Barras!"), 21);
        const bool tendal = e.utiliza_quebra_frio == 1 && e.origemOp == QLatin1String("T")
                            && (!e.CodBarra.startsWith(QLatin1Char('R')) || e.contexto().versaoControleEstoque == 2);
        // A new box is made only outside tendal, outside multiple labels, and when no box number
        // came from quartering or the carcass.
        if (!tendal && !multipla && numero_caixa_rastreabilidade.isEmpty()) {
            // 15. Box production.
            e.gerou_quarteio = e.v_expediu_quarteio = false;
            ListaEtiquetaRastreabilidade.clear();
            if (e.vComposicaoCapote || tela.composicaoVisivel() || e.LeuProdutoCompostoBalanca)
                indisponivel(QStringLiteral("pesagem de produtos de composição"));
            // A single entry at 100% gets the whole net from RepartePeso. The loop below also
            // works for several entries, whose shares would add up exactly.
            TProdutoGancheira entrada;
            entrada.numeroEtiqueta = NumeroCaixaNovo();
            entrada.codigoProduto = QString::number(c.produto(), 'f', 0);
            entrada.sequencialProduto = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("SEQUENCIAL_PRODUTO")));
            entrada.percentualComposicao = 100;
            ListaEtiquetaRastreabilidade.push_back(entrada);
            if (exigeTodas)
                indisponivel(QStringLiteral("leitura das etiquetas de rastreabilidade do animal"));
            // The transaction must exist before the first write, so every box of this weighing is
            // committed or rolled back together.
            if (!m_transacao)
                m_transacao = std::make_unique<db::Transaction>(e.conexao());
            const Almoxarifado almox = almoxarifadoLinha(false);
            // A tare that does not match the product is reported by the panel, so the refusal
            // passes an empty text.
            if (!painel.validaTaraProduto(c.tara()))
                recusa(QString(), 0);
            const QVariant idioma = idiomaQuarteio();
            std::vector<double> percentuais;
            for (const TProdutoGancheira &p : ListaEtiquetaRastreabilidade)
                percentuais.push_back(p.percentualComposicao);
            const std::vector<QString> pesos = RepartePeso(textoPeso(liquido), percentuais);
            // Entries run from last to first, and the loop stops at the first one that fails to
            // register. When all succeed, numero_caixa_rastreabilidade ends as entry 0's number.
            for (size_t i = ListaEtiquetaRastreabilidade.size(); i-- > 0;) {
                TProdutoGancheira &p = ListaEtiquetaRastreabilidade[i];
                p.pesoTexto = pesos[i];
                // The double is taken from the share's text, so it matches the weight sent in the
                // JSON.
                p.pesoLiquido = pesos[i].toDouble();
                const double id = gravaCaixa(p, almox, true, idioma);
                numero_caixa_rastreabilidade = p.numeroEtiqueta;
                e.gerou_quarteio = true;
                if (!registraCaixa(p, almox, bruto, id))
                    break;
            }
            // 15.7
            if (e.v_expediu_quarteio && m_transacao) {
                if (!m_transacao->commit())
                    e.v_expediu_quarteio = false;
                m_transacao.reset();
                if (tela.rastreabilidadeVisivel())
                    tela.limpaCarcaca();
            } else {
                terminaTransacao();
            }
            return;
        }
        // 16. Hook racks, multiple labels, pallets and plain tendal boxes. A rack is its own unit of
        // work; several labels are this weighing's, kept only when every label was registered.
        if (e.vLendoPalletTendal && !e.pesandoGancheira && !e.multiplas_etiquetas) {
            // A tendal pallet: every box with its share, kept only whole.
            e.gerou_quarteio = true;
            if (!m_transacao)
                m_transacao = std::make_unique<db::Transaction>(e.conexao());
            // The flag is cleared first, and the && reads it only after PesaPalletTendal returns.
            // So the pallet counts as shipped only when the call returns true with the flag set,
            // and the commit succeeds. The pallet routine is then told the outcome, and the pieces
            // go back to 1.
            e.v_expediu_quarteio = false;
            e.v_expediu_quarteio = leitura.pallets().PesaPalletTendal(liquido) && e.v_expediu_quarteio;
            const bool gravou = e.v_expediu_quarteio && m_transacao->commit();
            m_transacao.reset();
            e.v_expediu_quarteio = gravou;
            leitura.pallets().FimPesagemTendal(gravou);
            c.definePecas(1);
            return;
        }
        // Multiple-label work needs a rack routine for this screen state and is not available for
        // tendal pallets.
        gancheira::RotinaGancheira *gancheiras = gancheira::RotinaGancheira::de(e);
        if (multipla && (e.vLendoPalletTendal || !gancheiras))
            indisponivel(QStringLiteral("pesagem de gancheiras, pallets e múltiplas etiquetas"));
        if (multipla) {
            e.gerou_quarteio = true;
            if (e.pesandoGancheira) {
                // A rack runs its own unit of work, so m_transacao is not opened for it.
                gancheiras->lerEtiquetaGancheira(e.CodBarra, liquido);
                return;
            }
            if (!m_transacao)
                m_transacao = std::make_unique<db::Transaction>(e.conexao());
            e.v_expediu_quarteio = gancheiras->lerMultiplasEtiquetas(e.CodBarra, liquido);
            if (e.v_expediu_quarteio && !m_transacao->commit())
                e.v_expediu_quarteio = false;
            m_transacao.reset();   // (rolls back what was not committed)
            return;
        }
        // A quarter's stock box (or the box its quartering at shipping made) is the one shipped.
        if (!numero_caixa_rastreabilidade.isEmpty())
            e.CodBarra = numero_caixa_rastreabilidade;
        // After the code is replaced by the stock box, the lookup also refuses a box that belongs
        // to a rack.
        const std::unique_ptr<db::Query> caixa = leitura.LocalizaCodigoBarras();
        if (!caixa->isEmpty() && db::nz(caixa->value(QStringLiteral("ID_GANCHEIRA"))) != 0)
            recusa(QStringLiteral("Atenção! Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da "
                                  "gancheira!"),
                   10);
        e.gerou_quarteio = true;
        numero_caixa_rastreabilidade = e.CodBarra;
        if (!m_transacao)
            m_transacao = std::make_unique<db::Transaction>(e.conexao());
        e.v_expediu_quarteio = false;
        // The returned value is not needed: the outcome comes back through v_expediu_quarteio,
        // which was cleared just before.
        GerarEtiquetaPesagem(numero_caixa_rastreabilidade, liquido, bruto);
        if (e.v_expediu_quarteio && m_transacao) {
            if (!m_transacao->commit())
                e.v_expediu_quarteio = false;
            m_transacao.reset();
        } else {
            terminaTransacao();
        }
    }
}

// Step 17: a weighing without traceability labels.
void ConfirmaPesagem::producaoSimples(double liquido, double bruto)
{
    // Reversals and weighings outside scale mode cannot be handled here.
    if (e.Estorno || !telaLeitura.modoBalanca())
        indisponivel(QStringLiteral("geração de etiqueta de pesagem"));
    // This path requires the line's warehouse address, unlike the traceability path.
    const Almoxarifado almox = almoxarifadoLinha(true);
    if (tipo_movimento_entrada.isEmpty())
        recusa(QStringLiteral("Informe o Tipo de Movimento de Produção no Cadastro de Parâmetros de Produção!! !"), 12);
    tipo_movimento_saida = EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("ESTORNO_ENTRADA")).toString().trimmed();
    if (tipo_movimento_saida.isEmpty())
        recusa(QStringLiteral("Informe o Tipo de Movimento de Estorno de Entrada no Cadastro de Parâmetros de Produção!!"), 12);
    if (!(etiqueta_lida || e.LeuProdutoCompostoBalanca))
        return;
    // The typed tare must be the product's (as for traceability boxes).
    if (!painel.validaTaraProduto(c.tara()))
        recusa(QString(), 0);
    if (e.LeuProdutoCompostoBalanca || tela.composicaoVisivel() || e.vComposicaoCapote)
        indisponivel(QStringLiteral("pesagem de produtos de composição"));
    // A label-less product with components is weighed component by component.
    db::Query componentes(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.COMPOSICAO co JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = co.SEQUENCIAL_PRODUTO "
        " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO AND pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' "
        "   AND coalesce(pr.ROMANEIO_COMPOSICAO, 0) = 0 LIMIT 1"));
    componentes.bind(QStringLiteral("CODIGO_PRODUTO"), c.produto()).open();
    if (!componentes.isEmpty()) {
        m_semEtiquetaComponentes = true;
        indisponivel(QStringLiteral("pesagem de componentes sem etiqueta"));
    }
    const QVariant idioma = idiomaQuarteio();
    TProdutoGancheira entrada;
    // A new box number is drawn, and a single entry carries the whole net, both as text and as the
    // double.
    entrada.numeroEtiqueta = NumeroCaixaNovo();
    numero_caixa_rastreabilidade = entrada.numeroEtiqueta;
    entrada.codigoProduto = QString::number(c.produto(), 'f', 0);
    entrada.sequencialProduto = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("SEQUENCIAL_PRODUTO")));
    entrada.percentualComposicao = 100;
    entrada.pesoTexto = textoPeso(liquido);
    entrada.pesoLiquido = liquido;
    ListaEtiquetaRastreabilidade.push_back(entrada);
    if (!m_transacao)
        m_transacao = std::make_unique<db::Transaction>(e.conexao());
    e.v_expediu_quarteio = false;
    // No quartering row is inserted for a plain box.
    const double id = gravaCaixa(entrada, almox, false, idioma);
    e.gerou_quarteio = true;
    // The outcome is read from v_expediu_quarteio, which was cleared before gravaCaixa.
    registraCaixa(entrada, almox, bruto, id);
    if (e.v_expediu_quarteio && m_transacao) {
        if (!m_transacao->commit())
            e.v_expediu_quarteio = false;
        m_transacao.reset();
    } else {
        terminaTransacao();
    }
}

// Builds one JSON object for the box and the stock entry and sends it to the package, which
// returns the new row's ID. The entry ID comes from the sequence here and is passed in the JSON.
double ConfirmaPesagem::gravaCaixa(const TProdutoGancheira &entrada, const Almoxarifado &almox, bool insereQuarteio,
                                   const QVariant &idioma)
{
    const QDate producao = c.dataProducao();
    const double diasValidade = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("DIAS_VALIDADE")));
    const double id = host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_LOTE_ENTRADA"));
    // A zero becomes JSON null, so optional keys are sent as absent.
    const auto nuloSeZero = [](double v) { return v == 0 ? QJsonValue() : QJsonValue(v); };
    db::Query lote(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ ID_PARAMETRO_LOTE FROM KORVA_PCP.PARAMETRO_LOTE WHERE CODIGO_EMPRESA = :EMPRESA AND NUMERO_LOTE = :LOTE"));
    lote.bind(QStringLiteral("EMPRESA"), e.empresa()).bind(QStringLiteral("LOTE"), c.lote()).open();
    db::Query sif(e.conexao(), QStringLiteral(
        "SELECT /*PRG#7794*/ coalesce(emp.SIF, pne.SIF) AS SIF FROM KORVA_FIS.EMPRESA emp "
        "  LEFT JOIN KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA pne ON pne.CODIGO_EMPRESA = emp.CODIGO_EMPRESA "
        " WHERE emp.CODIGO_EMPRESA = :EMPRESA"));
    sif.bind(QStringLiteral("EMPRESA"), e.empresa()).open();
    // The weighing form is 'Q' when labels are read, or when all labels are required and the code
    // is not "RSE"; otherwise it is 'P'. The call to ExigeTodasEtiquetas also sets the panel's
    // visibility again.
    const bool formaQ = tela.leituraEtiqueta() || (ExigeTodasEtiquetas() && e.CodBarra.trimmed() != QLatin1String("RSE"));
    QJsonObject p;
    p[QStringLiteral("id_lote_entrada")] = id;
    p[QStringLiteral("numero_caixa")] = entrada.numeroEtiqueta;
    p[QStringLiteral("sequencial_produto")] = entrada.sequencialProduto;
    p[QStringLiteral("peso")] = entrada.pesoTexto;
    p[QStringLiteral("tara")] = textoPeso(e.valorTara);
    p[QStringLiteral("tipo_movimento")] = tipo_movimento_entrada;
    p[QStringLiteral("especie_movimento")] = QStringLiteral("PED");
    // Piece types outside 1..3 are sent as null.
    p[QStringLiteral("tipo_peca")] = e.tipo_peca >= 1 && e.tipo_peca <= 3 ? QJsonValue(e.tipo_peca) : QJsonValue();
    p[QStringLiteral("forma_pesagem")] = formaQ ? QStringLiteral("Q") : QStringLiteral("P");
    p[QStringLiteral("quantidade")] = c.pecas();
    p[QStringLiteral("tipo_embalagem")] = QStringLiteral("1");
    p[QStringLiteral("tara_total")] = textoPeso(painel.tara_produto);
    p[QStringLiteral("tara_embalagem")] = textoPeso(painel.taraEmbalagem);
    p[QStringLiteral("tara_caixa")] = textoPeso(painel.taraCaixa);
    p[QStringLiteral("id_idioma")] = idioma.isNull() ? QJsonValue() : QJsonValue(idioma.toDouble());
    p[QStringLiteral("codigo_sif")] = sif.isEmpty() ? QJsonValue() : QJsonValue(sif.text(QStringLiteral("SIF")));
    p[QStringLiteral("sequencial_pedido")] = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    p[QStringLiteral("grava_data_abate")] = e.gravarDataabateLoteEntrada ? 1 : 0;
    p[QStringLiteral("data_abate")] = e.gravarDataabateLoteEntrada ? QJsonValue(dataIso(producao)) : QJsonValue();
    // Validity is the production date plus the product's days, in whole days. An invalid
    // production date gives "" for both dates.
    p[QStringLiteral("data_validade")] = dataIso(producao.addDays(qint64(diasValidade)));
    p[QStringLiteral("data_impressa")] = dataIso(producao);
    p[QStringLiteral("produto_sem_cod_barra")] =
        db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA")));
    p[QStringLiteral("nome_terminal")] = e.nomeTerminal;
    p[QStringLiteral("codigo_almoxarifado")] = nuloSeZero(almox.codigo);
    p[QStringLiteral("id_endereco_almoxarifado")] = nuloSeZero(almox.endereco);
    p[QStringLiteral("id_linha_producao")] = nuloSeZero(telaLeitura.linhaProducao());
    p[QStringLiteral("insere_quarteio")] = insereQuarteio ? 1 : 0;
    // A quartering ID is drawn only when one is inserted; otherwise 0 is sent, not null.
    p[QStringLiteral("id_quarteio")] =
        insereQuarteio ? QJsonValue(host::ProximoSequencial(QStringLiteral("KORVA_PCP.SQ_QUARTEIO"))) : QJsonValue(0);
    p[QStringLiteral("id_carcaca_pesagem")] = nuloSeZero(e.id_carcaca_pesagem);
    p[QStringLiteral("id_registro_abate")] = nuloSeZero(e.id_registro_abate);
    p[QStringLiteral("banda")] = nuloSeZero(e.banda);
    p[QStringLiteral("historico_estoque")] =
        m_carcaca && !m_carcaca->historico_estoque.isEmpty() ? QJsonValue(m_carcaca->historico_estoque) : QJsonValue();
    p[QStringLiteral("produto_composto")] = 0;
    p[QStringLiteral("id_parametro_lote")] = lote.isEmpty() ? QJsonValue() : QJsonValue(lote.number(QStringLiteral("ID_PARAMETRO_LOTE")));
    p[QStringLiteral("numero_lote")] = QString::number(c.lote(), 'f', 0);
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG#7794*/ KORVA_PCP.PKG_LOTE_ENTRADA_GRAVA_RASTREABILIDADE(CAST(:P AS jsonb)) AS ID"));
    // The compact JSON text is cast to jsonb on the server.
    q.bind(QStringLiteral("P"), QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact))).open();
    return q.number(QStringLiteral("ID"));
}

bool ConfirmaPesagem::GerarEtiquetaPesagem(const QString &numeroCaixa, double pesoLiquido, double pesoBruto)
{
    labels::DadosEtiquetaPesagem d = tela.dadosEtiqueta(numeroCaixa);
    d.pesoLiquido = pesoLiquido;
    d.pesoBruto = pesoBruto;
    d.taraEmbalagem = painel.taraEmbalagem;
    d.taraCaixa = painel.taraCaixa;
    d.dataCampo = c.dataProducao();
    d.gerouQuarteio = e.gerou_quarteio;
    d.numeroCaixaRastreabilidade = numero_caixa_rastreabilidade;
    d.numeroDaRastreabilidade =
        telaLeitura.modoBalanca() && db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1
        && (tela.rastreabilidadeVisivel() || e.contexto().versaoControleEstoque == 2);
    // Sending is deferred: a registered label is queued in m_etiquetas and goes out in
    // enviaEtiquetas only if the weighing is kept.
    d.adiaEnvio = true;
    const labels::ResultadoEtiqueta r = tela.geraEtiquetaPesagem(d);
    if (r.registrou && r.pendente)
        m_etiquetas.push_back(*r.pendente);
    return r.registrou;
}

void ConfirmaPesagem::enviaEtiquetas(bool gravou)
{
    // A label goes out only for a box the weighing kept.
    std::vector<labels::EtiquetaPendente> etiquetas;
    // The swap empties the queue before anything is sent, so a throw while sending cannot carry
    // these labels into the next weighing.
    etiquetas.swap(m_etiquetas);
    if (gravou)
        for (const labels::EtiquetaPendente &etiqueta : etiquetas)
            labels::EnviarEtiquetaPendente(e.conexao(), etiqueta);
    // Customer labels queued by registraCaixa follow the same outcome.
    e.ImprimeEtiquetasClientePendentes(gravou);
}

bool ConfirmaPesagem::registraCaixa(const TProdutoGancheira &entrada, const Almoxarifado &almox, double pesoBruto,
                                     double idLoteEntrada)
{
    // A label-less box is registered directly; a box with a label is registered through
    // GerarEtiquetaPesagem. Frames are written only for a box that registered.
    const bool semEtiqueta = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    bool registrou = false;
    if (semEtiqueta) {
        // A label-less box is tied to the item by its own registration, with its own share of
        // the weighing (a read would refuse a product without labels).
        RotinaLeitura::CaixaSemEtiqueta caixa;
        caixa.codigoProduto = c.produto();
        caixa.numeroCaixa = entrada.numeroEtiqueta;
        caixa.dataProducao = c.dataProducao();
        caixa.almoxarifado = almox.codigo;
        caixa.pecas = c.pecas();
        caixa.pesoLiquido = entrada.pesoTexto.toDouble();
        caixa.pesoBruto = pesoBruto;
        registrou = leitura.RegistraCaixaSemEtiqueta(caixa);
        // 15.6. Its customer label goes out once the weighing committed.
        if (registrou && telaLeitura.imprimeEtiquetaCliente()) {
            labels::DadosEtiquetaCliente d = telaLeitura.dadosEtiquetaCliente();
            // The product code for the customer label comes from the order item, not from the
            // panel.
            d.codigoProduto = QString::number(qlonglong(db::nz(e.item(QStringLiteral("CODIGO_PRODUTO")))));
            d.dataProducao = QDateTime(c.dataProducao(), QTime(0, 0));
            d.numeroCaixa = entrada.numeroEtiqueta;
            d.idLoteEntrada = qint64(idLoteEntrada);
            d.quantidadePecas = c.pecas();
            // Only a label the screen hands back is queued; it is printed or dropped with the
            // weighing's outcome.
            if (auto imprime = telaLeitura.etiquetaCliente(d))
                e.etiquetasClientePendentes.push_back(std::move(imprime));
        }
    } else {
        registrou = GerarEtiquetaPesagem(entrada.numeroEtiqueta, entrada.pesoTexto.toDouble(), pesoBruto);
    }
    if (registrou)
        gravaQuadros(idLoteEntrada);
    return registrou;
}

// INSERT…SELECT copies the item link and the box number from the entry row. An ID with no visible
// row inserts nothing, and inside the weighing's transaction the row just written is visible. The
// query is closed and its bindings cleared before each frame, and ORDER counts from 1.
void ConfirmaPesagem::gravaQuadros(double idLoteEntrada)
{
    // The frames behind the recorded weight, with the box and its link, in the weighing's transaction.
    db::Query q(e.conexao(), QStringLiteral(
        "INSERT /*PRG #7843*/ INTO KORVA_PCP.PESAGEM_EXPEDICAO_QUADRO (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, "
        "  ORDEM, QUADRO, DATA_RECEBIMENTO, PESO_LIDO, ESTAVEL, ID_PARAMETRO_BALANCA_ITEM, DESCRICAO_BALANCA, NOME_TERMINAL) "
        "SELECT le.ID_LOTE_ENTRADA, le.ID_ITEM_PEDIDO_LOTE, le.NUMERO_CAIXA, :ORDEM, :QUADRO, :RECEBIDO, :PESO, :ESTAVEL, "
        "       :BALANCA, :DESCRICAO, :TERMINAL "
        "  FROM KORVA_PCP.LOTE_ENTRADA le "
        " WHERE le.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"));
    int ordem = 0;
    for (const QuadroBalanca &quadro : m_quadros) {
        q.close();
        q.clearBindings();
        q.bind(QStringLiteral("ORDEM"), ++ordem);
        // Frames without bytes are stored as an empty array, a frame without a weight as null, and
        // a scale ID of 0 as null.
        q.bind(QStringLiteral("QUADRO"), quadro.bytes.isNull() ? QByteArray("") : quadro.bytes);
        q.bind(QStringLiteral("RECEBIDO"), quadro.recebido);
        q.bind(QStringLiteral("PESO"), quadro.peso ? QVariant(*quadro.peso) : QVariant());
        q.bind(QStringLiteral("ESTAVEL"), quadro.estavel ? 1 : 0);
        q.bind(QStringLiteral("BALANCA"), fonte().idBalanca() != 0 ? QVariant(fonte().idBalanca()) : QVariant());
        q.bind(QStringLiteral("DESCRICAO"), fonte().descricaoBalanca());
        q.bind(QStringLiteral("TERMINAL"), e.nomeTerminal);
        q.bind(QStringLiteral("ID_LOTE_ENTRADA"), idLoteEntrada);
        q.exec();
    }
}

// Steps 18 and 19: whatever happened.
void ConfirmaPesagem::encerra()
{
    // Runs after every confirmation, refused or not. It rolls back whatever is still open, clears
    // the code, lists and frames, and gives the focus back to the product unless the method is
    // "METODO_C" or the reader type is "L".
    terminaTransacao();
    e.pesandoGancheira = false;
    e.contador = 0;
    if (e.metodo != QLatin1String("METODO_C") && e.parametroPeriferico.TipoLeitor != QLatin1String("L"))
        c.focaProduto();
    tela.desabilitaConfirma();
    // With stabilisation disabled and manual weighing, the weights are zeroed, because confirma
    // took the net from those stabilised figures.
    if (db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("DESAB_ESTABILIZACAO_PESAGEM"))) == 1
        && !tela.pesagemAutomatica())
        fonte().zeraPesos();
    // pesagemAtiva is set back here after confirma cleared it.
    e.pesagemAtiva = true;
    numero_caixa_rastreabilidade.clear();
    e.CodBarra.clear();
    telaLeitura.limpaCodigo();
    ListaEtiquetaRastreabilidade.clear();
    m_quadros.clear();
    e.LeuTag = false;
    tela.recarregaProduto();
    tela.focaCodigo();
    // After a component product was turned away, its item is refreshed.
    if (m_semEtiquetaComponentes)
        tela.atualizaItens(db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))));
}

// ---- Closing an item and releasing an order -----------------------------------------------

void ConfirmaPesagem::B_EncerraClick()
{
    // Closing needs a supervisor's password. A cancelled dialog does nothing; a user without
    // permission gets a warning and the scale file is switched off.
    loads::TF_Verifica_Senha senha;
    senha.encerra_item = true;
    Operator::current().execModal(&senha);
    if (!senha.Conectou)
        return;
    if (!senha.Usuario_Liberado()) {
        Operator::current().message(Operator::Icon::Warning, QStringLiteral(".:: Advertência ::."),
                                    QStringLiteral("Usuário não tem permissão para executar essa operação!"));
        telaLeitura.desligaArquivoBalanca();
        return;
    }
    const QString supervisor = senha.Usuario->text();
    const double item = db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
    const double pedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    try {
        // The tolerance of an export order (one with a container), unless the container switches it off.
        db::Query container(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ coalesce(ct.DESATIVAR_TOLERANCIA_EXPEDICAO, 0) AS DESATIVAR "
            "  FROM KORVA_VEN.CONTAINER ct JOIN KORVA_VEN.CONTAINER_PRODUTO cp ON cp.ID_CONTAINER = ct.ID_CONTAINER "
            " WHERE ct.SEQUENCIAL_PEDIDO = :PEDIDO LIMIT 1"));
        container.bind(QStringLiteral("PEDIDO"), pedido).open();
        // Tolerance applies only to an order with a container that has products, unless that
        // container switches it off.
        const bool tolerancia = !container.isEmpty() && container.number(QStringLiteral("DESATIVAR")) != 1;
        // For a product measured in units ('U'), the ordered weight is quantity times the net
        // weight, or the gross weight when the net is zero or null; otherwise it is the quantity
        // itself. An item that is not found ends the call silently.
        db::Query verifica(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ i.MODO_EMBARQUE, p.SITUACAO, i.QUANTIDADE_PESO AS PESO_TOTAL, pr.CODIGO_PRODUTO, "
            "       p.NUMERO_PEDIDO, "
            "       CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN i.QUANTIDADE * coalesce(nullif(pr.PESO_LIQUIDO, 0), pr.PESO_BRUTO, 0) "
            "            ELSE i.QUANTIDADE END AS QUANTIDADE_PESO_PEDIDO "
            "  FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
            "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
            " WHERE i.SEQUENCIAL_ITEM_PEDIDO = :ITEM"));
        verifica.bind(QStringLiteral("ITEM"), item).open();
        if (verifica.isEmpty())
            return;
        const auto aviso = [](const QString &texto) {
            Operator::current().message(Operator::Icon::Warning, QStringLiteral(".:: Advertência ::."), texto);
        };
        // Closing is refused with a warning for an invoiced order ('F') and for an item not
        // shipped with a reader ('L').
        if (verifica.text(QStringLiteral("SITUACAO")) == QLatin1String("F")) {
            aviso(QStringLiteral("O pedido selecionado já se encontra faturado, por favor verifique!"));
            return;
        }
        if (verifica.text(QStringLiteral("MODO_EMBARQUE")) != QLatin1String("L")) {
            aviso(QStringLiteral("A Forma de Expedição do item selecionado está setado como \"Sem Leitor\", por favor verifique!"));
            return;
        }
        if (tolerancia) {
            const double pedidoPeso = verifica.number(QStringLiteral("QUANTIDADE_PESO_PEDIDO"));
            const bool porPeso = EstadoDetalhe::campo(e.Q_ParametroExportacao, QStringLiteral("TIPO_TOLERANCIA_EXPEDICAO")).toString()
                                 == QLatin1String("P");
            // The margin is either a fixed weight or a percentage of the ordered weight. For
            // example, 1000 kg at 2% gives the band 980 to 1020. 1020.0004 rounds to 1020000 g and
            // is accepted; 1020.0006 rounds to 1020001 g and is refused.
            const double margem =
                porPeso ? db::nz(EstadoDetalhe::campo(e.Q_ParametroExportacao, QStringLiteral("PESO_TOLERANCIA_EXPEDICAO")))
                        : db::nz(EstadoDetalhe::campo(e.Q_ParametroExportacao, QStringLiteral("PERCENT_TOLERANCIA_EXPEDICAO")))
                              * pedidoPeso / 100;
            const double minimo = pedidoPeso - margem, maximo = pedidoPeso + margem;
            const long long expedido = std::llround(verifica.number(QStringLiteral("PESO_TOTAL")) * 1000);
            // The band's ends belong to it (compared in grams).
            if (expedido > std::llround(maximo * 1000) || expedido < std::llround(minimo * 1000)) {
                aviso(QStringLiteral("A quantidade Expedida está fora da margem de tolerância aceitável(") + numeroBr(minimo, 3, true)
                      + QStringLiteral(" a ") + numeroBr(maximo, 3, true) + QStringLiteral("), por favor verifique!"));
                return;
            }
        }
        // Any container product of this item whose order has a reception of type 'X' makes the
        // closing triangular (1).
        db::Query triangular(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.CONTAINER_PRODUTO cp "
            "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = cp.SEQUENCIAL_ITEM_PEDIDO "
            "  JOIN KORVA_VEN.RECEPCAO_PRODUTO rp ON rp.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO AND rp.TIPO = 'X' "
            " WHERE cp.SEQUENCIAL_ITEM_PEDIDO = :ITEM LIMIT 1"));
        triangular.bind(QStringLiteral("ITEM"), item).open();
        {
            // The closing commits in its own transaction; a throw before the commit leaves the
            // transaction uncommitted when it goes out of scope.
            db::Transaction t(e.conexao());
            db::Query encerra(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ENCERRA_ITEM(:SEQUENCIAL_ITEM_PEDIDO, :recepcao_triangular)"));
            encerra.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item)
                .bind(QStringLiteral("recepcao_triangular"), triangular.isEmpty() ? 0 : 1).open();
            t.commit();
        }
        const QString log = QStringLiteral("(ENCERRAMENTO) - PRODUTO : %1 - PEDIDO : %2")
                                .arg(QString::number(verifica.number(QStringLiteral("CODIGO_PRODUTO")), 'f', 0),
                                     QString::number(verifica.number(QStringLiteral("NUMERO_PEDIDO")), 'f', 0));
        // The same log is written twice, once under the supervisor and once under the database
        // user.
        e.AdicionaLogItemPedido(log, supervisor, 0, item);
        e.AdicionaLogItemPedido(log, host::UsuarioBanco(), 0, item);
        // The screen is not refreshed while reading multiple labels or a tendal pallet. The orders
        // are reloaded only for invoicing form 'P'.
        if (!e.LendoMultiplasEtiquetas && !e.vLendoPalletTendal) {
            if (e.v_forma_faturamento == QLatin1String("P"))
                telaLeitura.atualizaPedidos(pedido);
            tela.atualizaItens(item);
        }
    } catch (const db::DbError &erro) {
        // A lost connection is passed on; any other database error is only shown.
        if (erro.perdaConexao())
            throw;
        Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), erro.message());
    }
}

void ConfirmaPesagem::b_liberar_faturamentoClick()
{
    const double pedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    {
        // The release commits in its own transaction. Nothing here catches its errors, so they
        // reach the caller before the orders are reloaded.
        db::Transaction t(e.conexao());
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_VEN.PKG_PEDIDO_LIBERA_FATURAMENTO(:sequencial_pedido)"));
        q.bind(QStringLiteral("sequencial_pedido"), pedido).open();
        t.commit();
    }
    telaLeitura.atualizaPedidos(pedido);
}

} // namespace korva::loadout::pesagem
