/*
 * Implements the weighing panel's routines over the detail screen's state `e`, the screen `tela`
 * and the panel fields `c`. The constructor builds three queries once: the tare by product and
 * pieces, the company's lot list, and a single-lot check. Each routine closes and re-binds its
 * query before opening it. The tare goes from CalcularTaraProduto into the field through
 * AplicarTaraProduto, and AtualizaTara multiplies it by the factor into e.valorTara and the
 * displayed figure. PreparaTara and CalcularTaraProduto share m_taraPreparada, so rows already
 * fetched by the product lookup are used without a second round trip.
 */
#include "RotinaPainelPesagem.h"

#include "loadout/EstadoDetalhe.h"
#include "loadout/RotinaLeitura.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"

#include <QLocale>
#include <cmath>

namespace korva::loadout::pesagem {

using forms::Operator;

namespace {

// Qt's Portuguese/Brazil locale writes ',' for decimals and '.' for grouping, which the tare
// messages and figure use.
QLocale brasil()
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

// Reads a numeric column of the production parameters row through db::nz; the caller must have
// opened e.Q_Parametros first.
double parametroProducao(const EstadoDetalhe &e, const char *coluna)
{
    return db::nz(EstadoDetalhe::campo(e.Q_Parametros, QString::fromLatin1(coluna)));
}

} // namespace

// The queries are only prepared on the state's connection here; none of them is opened until a
// routine binds it.
RotinaPainelPesagem::RotinaPainelPesagem(EstadoDetalhe &estado, TelaLeitura &tela, CamposPesagem &campos)
    : e(estado), tela(tela), c(campos),
      Q_Tara(estado.conexao(), QStringLiteral(
          "SELECT /*PRG#7794*/ pr.TIPO_CLASSIFICACAO, pr.UTILIZA_GANCHEIRA, pr.TARA_GANCHEIRA, pr.TARA_CARRETILHA, "
          "       coalesce(pr.EMBALAGEM_INDIVIDUAL, 0) AS EMBALAGEM_INDIVIDUAL, "
          "       coalesce(pr.EMBALAGEM_COLETIVA, 0) AS EMBALAGEM_COLETIVA, "
          "       KORVA_VEN.PESO_BRUTO_PRODUTO(pr.SEQUENCIAL_PRODUTO, 0, :PECAS, :CAIXAS) AS TARA_TOTAL, "
          "       coalesce(em.PESO, 0) AS PESO_EMBALAGEM "
          "  FROM KORVA_VEN.PRODUTO pr LEFT JOIN KORVA_VEN.EMBALAGEM em ON em.ID_EMBALAGEM = pr.ID_EMBALAGEM "
          " WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO")),
      Q_BuscaLote(estado.conexao(), QStringLiteral(
          "SELECT /*PRG #7843*/ pl.NUMERO_LOTE AS \"Número do Lote\", pl.DESCRICAO AS \"Descrição\" "
          "  FROM KORVA_PCP.PARAMETRO_LOTE pl "
          " WHERE pl.CODIGO_EMPRESA = :CODIGO_EMPRESA AND pl.ORIGEM = 'T' AND pl.OPERACAO = 'PR' "
          " ORDER BY pl.NUMERO_LOTE")),
      Q_ParametroLote(estado.conexao(), QStringLiteral(
          "SELECT /*PRG #7843*/ pl.ID_PARAMETRO_LOTE, pl.DESCRICAO FROM KORVA_PCP.PARAMETRO_LOTE pl "
          " WHERE pl.CODIGO_EMPRESA = :CODIGO_EMPRESA AND pl.NUMERO_LOTE = :NUMERO_LOTE"))
{
}

bool RotinaPainelPesagem::BuscaLote()
{
    // Closing first makes the next open run with the current company instead of keeping the rows
    // of an earlier call.
    Q_BuscaLote.close();
    Q_BuscaLote.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).open();
    if (!Q_BuscaLote.isEmpty()) {
        // Because of ORDER BY NUMERO_LOTE, the first row is the company's lowest lot number.
        c.defineLote(db::nz(Q_BuscaLote.value(0)));
        return true;
    }
    Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"),
                                QStringLiteral("É necessário cadastrar os lotes antes de dar início à Pesagem! "));
    // With no lot, the scale file is switched off and focus returns to the lot field, so weighing
    // cannot start.
    tela.desligaArquivoBalanca();
    c.focaLote();
    return false;
}

QDate RotinaPainelPesagem::DataProducao(const QDateTime &agora, const QString &horaInicioDia)
{
    // The plant's day begins at HORA_INICIO_DIA: compared as "HH:MM" texts, as they are kept.
    const QString hora = agora.time().toString(QStringLiteral("HH:mm"));
    // The "HH:mm" texts compare correctly as strings only when both are zero-padded. For example,
    // at 03:40 with a start of "05:00", "03:40" < "05:00" gives the previous day, while at exactly
    // 05:00 the current day is kept. An empty start hour always gives the current date.
    if (!horaInicioDia.trimmed().isEmpty() && hora < horaInicioDia.trimmed())
        return agora.date().addDays(-1);
    return agora.date();
}

QDate RotinaPainelPesagem::DataProducaoInicial()
{
    // Parameters are reopened before HORA_INICIO_DIA is read, and the time comes from the server,
    // not the workstation.
    e.AbreParametros();
    return DataProducao(host::DataHoraServidor(),
                        EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("HORA_INICIO_DIA")).toString());
}

void RotinaPainelPesagem::NumEdit1Exit()
{
    const double lote = c.lote();
    // Lot 0 means nothing was typed, so there is nothing to check.
    if (lote == 0)
        return;
    Q_ParametroLote.close();
    Q_ParametroLote.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).bind(QStringLiteral("NUMERO_LOTE"), lote).open();
    // The lot exists for the company; only an unknown lot gets the message, the scale switched off
    // and the focus back on the field.
    if (!Q_ParametroLote.isEmpty())
        return;
    Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"), QStringLiteral("Lote Inválido!"));
    tela.desligaArquivoBalanca();
    c.focaLote();
}

void RotinaPainelPesagem::NumEdit4Exit()
{
    // Zero pieces becomes 1, so the tare is never computed for no pieces.
    if (c.pecas() == 0)
        c.definePecas(1);
    const double pecas = c.pecas();
    // A change of product or of pieces recomputes the tare (the product selection computed it
    // for its own pieces; the pieces typed since count).
    const bool carregado = EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")).isValid();
    // The tare is recomputed only when it may change, a product row is loaded, and the product or
    // the pieces differ from the last computation. Since m_produtoTara starts at -1, the first
    // loaded product always counts as a change.
    if (TaraPodeSerCalculada() && carregado && (c.produto() != m_produtoTara || pecas != e.xquantidade))
        AplicarTaraProduto();
    // Remembered so the next exit compares against these pieces.
    e.xquantidade = pecas;
}

double RotinaPainelPesagem::CalcularTaraProduto(double codigoProduto, int pecas)
{
    // The carcass tares and tara_produto are reset, so an empty query result leaves them at 0.
    p_pesoCarretilha = p_pesoGancheira = tara_produto = 0;
    // The prepared rows are used only if the query is open and was bound for exactly this product
    // and piece count.
    const bool preparada = Q_Tara.isOpen() && m_taraPreparada == std::make_pair(codigoProduto, pecas);
    // A preparation serves one computation; a later call for the same product reopens the query.
    m_taraPreparada.reset();
    if (!preparada) {
        Q_Tara.close();
        Q_Tara.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).bind(QStringLiteral("PECAS"), pecas)
            .bind(QStringLiteral("CAIXAS"), 1).open();
    }
    if (Q_Tara.isEmpty())
        return 0;
    // For classification "CCO" the trolley tare comes from the production parameters unless the
    // product has its own value above 0. For example, a parameter of 20 with a product value of 0
    // gives 20, and a product value of 18 gives 18. The hook rack follows the same rule, but only
    // when UTILIZA_GANCHEIRA is 1.
    if (Q_Tara.text(QStringLiteral("TIPO_CLASSIFICACAO")) == QLatin1String("CCO")) {
        if (!e.Q_Parametros.isOpen())
            e.AbreParametros();
        p_pesoCarretilha = parametroProducao(e, "TARA_CARRETILHA");
        if (Q_Tara.number(QStringLiteral("TARA_CARRETILHA")) > 0)
            p_pesoCarretilha = Q_Tara.number(QStringLiteral("TARA_CARRETILHA"));
        if (Q_Tara.number(QStringLiteral("UTILIZA_GANCHEIRA")) == 1) {
            p_pesoGancheira = parametroProducao(e, "TARA_GANCHEIRA");
            if (Q_Tara.number(QStringLiteral("TARA_GANCHEIRA")) > 0)
                p_pesoGancheira = Q_Tara.number(QStringLiteral("TARA_GANCHEIRA"));
        }
    }
    taraCaixa = Q_Tara.number(QStringLiteral("PESO_EMBALAGEM"));
    // The individual packaging is counted per piece. For example, 0.02 × 5 pieces + 0.3 collective
    // = 0.4. This value and taraCaixa are kept in fields but are not part of the returned tare.
    taraEmbalagem = Q_Tara.number(QStringLiteral("EMBALAGEM_INDIVIDUAL")) * pecas + Q_Tara.number(QStringLiteral("EMBALAGEM_COLETIVA"));
    tara_produto = Q_Tara.number(QStringLiteral("TARA_TOTAL"));
    // For example, TARA_TOTAL 1.5 + trolley 20 + rack 0 returns 21.5.
    return tara_produto + p_pesoCarretilha + p_pesoGancheira;
}

db::Query *RotinaPainelPesagem::PreparaTara(double codigoProduto)
{
    // Pieces are truncated exactly as AplicarTaraProduto truncates them (2.9 becomes 2), so the
    // prepared pair can match the later computation.
    const int pecas = int(std::trunc(c.pecas()));
    Q_Tara.close();
    Q_Tara.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).bind(QStringLiteral("PECAS"), pecas)
        .bind(QStringLiteral("CAIXAS"), 1);
    m_taraPreparada = std::make_pair(codigoProduto, pecas);
    return &Q_Tara;
}

bool RotinaPainelPesagem::TaraPodeSerCalculada() const
{
    // A tare of zero, or one not marked fixed, may be recomputed; a fixed non-zero tare is kept as
    // typed.
    return c.tara() == 0 || !c.taraFixa();
}

void RotinaPainelPesagem::AplicarTaraProduto()
{
    const double codigo = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
    c.defineTara(CalcularTaraProduto(codigo, int(std::trunc(c.pecas()))));
    // Set after the computation, so NumEdit4Exit can tell whether the product changed since.
    m_produtoTara = codigo;
    AtualizaTara();
}

QString RotinaPainelPesagem::textoTaraNegativa(double tara)
{
    // For example, -1.5 is written as "Valor Tara (-1,50) não pode ser menor que zero!".
    return QStringLiteral("Valor Tara (") + brasil().toString(tara, 'f', 2) + QStringLiteral(") não pode ser menor que zero!");
}

QString RotinaPainelPesagem::figuraTara(double valor)
{
    // "#000.0": at least three whole digits, one decimal.
    QLocale l = brasil();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // The absolute value is formatted and the sign is added back afterwards, so zero-padding goes
    // after the minus. For example, 12.3 gives "12,3"; the comma is at index 2, so one '0' is
    // prepended to make "012,3".
    QString texto = l.toString(std::fabs(valor), 'f', 1);
    const int inteiros = int(texto.indexOf(l.decimalPoint()));
    if (inteiros < 3)
        texto.prepend(QString(3 - inteiros, QLatin1Char('0')));
    // The minus is written only when the value, rounded to one decimal, is non-zero, so -0.04
    // gives "000,0" and not "-000,0".
    return valor < 0 && std::round(valor * 10) != 0 ? QStringLiteral("-") + texto : texto;
}

void RotinaPainelPesagem::AtualizaTara()
{
    // A zero factor becomes 1 so that it does not zero the tare.
    if (c.fator() == 0)
        c.defineFator(1);
    const double tara = c.tara();
    // A negative tare is told, and stays as typed: the confirmation refuses it while it is there.
    if (tara < 0)
        Operator::current().MostraMensagem(textoTaraNegativa(tara), 18);
    // For example, tare 2 × factor 3 = 6, shown as "006,0".
    e.valorTara = tara * c.fator();
    c.defineFiguraTara(figuraTara(e.valorTara));
}

bool RotinaPainelPesagem::validaTaraProduto(double tara)
{
    // A tare that cannot be edited, or is fixed, is accepted without checking.
    if (!c.taraEditavel() || c.taraFixa())
        return true;
    const double codigo = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
    // This recomputation also overwrites the tare fields (taraCaixa, taraEmbalagem and the carcass
    // tares).
    const double correta = CalcularTaraProduto(codigo, int(std::trunc(c.pecas())));
    // Compared in cents, so 21.499 and 21.5 both round to 2150 and match.
    if (std::llround(correta * 100) == std::llround(tara * 100))
        return true;
    QLocale l = brasil();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    Operator::current().MostraMensagem(
        QStringLiteral("Atenção! A Tara informada para o Produto esta incorreta! A Tara correta é: ")
            + l.toString(correta, 'g', QLocale::FloatingPointShortest),
        18, true);
    // Before refusing, this sets the state's error flag and calls GravaTransacao(false).
    e.vErro = true;
    e.GravaTransacao(false);
    return false;
}

void RotinaPainelPesagem::ConfigurarImpressaoAutomatica(double codigoProduto)
{
    // Outside scale mode, all three flags of defineImpressaoAutomatica are cleared.
    if (!tela.modoBalanca()) {
        c.defineImpressaoAutomatica(false, false, false);
        return;
    }
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END "
        "         AS PRODUTO_SEM_ETIQUETA, coalesce(pr.EMITIR_ETIQUETA, 0) AS EMITIR_ETIQUETA "
        "  FROM KORVA_VEN.PRODUTO pr WHERE pr.CODIGO_PRODUTO = :CODIGO_PRODUTO"));
    q.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto).open();
    // A product counts as "without label" when MOVIMENTACAO_PRODUCAO is 'A' and FORMA_MOVIMENTACAO
    // is 'S'. A product with no row counts as labelled.
    const bool semEtiqueta = !q.isEmpty() && q.number(QStringLiteral("PRODUTO_SEM_ETIQUETA")) != 0;
    if (semEtiqueta) {
        // For such a product, the current state of the automatic-printing box is kept as the
        // second flag.
        c.defineImpressaoAutomatica(true, c.impressaoAutomatica(), true);
        return;
    }
    // The sales parameter picks the flags by rule: "N", "U" or "P". Any other value leaves the
    // panel's flags as they were. Under "P", the second flag is set only when the product's
    // EMITIR_ETIQUETA is 1.
    const QString regra = EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("IMPRIME_ETQ_CLIENTE_EXPEDICAO")).toString();
    if (regra == QLatin1String("N"))
        c.defineImpressaoAutomatica(false, false, true);
    else if (regra == QLatin1String("U"))
        c.defineImpressaoAutomatica(true, true, true);
    else if (regra == QLatin1String("P"))
        c.defineImpressaoAutomatica(false, !q.isEmpty() && q.number(QStringLiteral("EMITIR_ETIQUETA")) == 1, true);
}

} // namespace korva::loadout::pesagem
