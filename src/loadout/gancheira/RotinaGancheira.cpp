// Hook racks and the several-labels weighing: the rack's boxes as one unit of work, the labels of
// "Etiquetas Lidas" checked one by one and weighed together.

#include "RotinaGancheira.h"

#include "loadout/DecodificaCodigo.h"
#include "loadout/EstadoDetalhe.h"
#include "loadout/LayoutCodigoBarras.h"
#include "loadout/RotinaLeitura.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Operator.h"
#include "labels/RotinasEtiqueta.h"

#include <QHash>
#include <cmath>
#include <optional>

namespace korva::loadout::gancheira {

using forms::Operator;

TelaGancheira::~TelaGancheira() = default;

namespace {

// Registry of the rack routine built for each detail state. The constructor adds an entry, the
// destructor removes it and de() looks it up, so other routines reach this one through the state
// alone. It is a function-local static, created on first use.
QHash<const EstadoDetalhe *, RotinaGancheira *> &rotinas()
{
    static QHash<const EstadoDetalhe *, RotinaGancheira *> r;
    return r;
}

const QString textoNaoLocalizada = QStringLiteral("Etiqueta de Gancheira não Localizada!");
const QString textoJaLida = QStringLiteral("Etiqueta já lida no Sistema!");

// The rack id of a 'G' code: the digits after the 'G'. Anything else ("G-1", "GABC", more
// digits than an id holds) is no rack.
std::optional<qlonglong> idGancheira(const QString &codigo)
{
    // The first character is dropped without checking it, after trimming. For example, " G123 "
    // gives 123, a bare "G" leaves nothing and is refused, and "G12A" is refused. At most 18
    // digits are taken, so the number always fits a qlonglong.
    const QString resto = codigo.trimmed().mid(1);
    if (resto.isEmpty() || resto.size() > 18)
        return std::nullopt;
    for (const QChar c : resto)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return resto.toLongLong();
}

} // namespace

// Works in whole thousandths so the shares add up to the rounded total exactly. Every box gets the
// truncated quotient and the last takes the remainder. For example, 10 kg over 3 boxes gives total
// 10000 and part 3333, so the shares are 3.333, 3.333 and 3.334. Zero or fewer boxes give an empty
// vector.
std::vector<double> RepartePesoIgual(double pesoLiquido, int caixas)
{
    std::vector<double> partes;
    if (caixas <= 0)
        return partes;
    const long long total = std::llround(pesoLiquido * 1000.0);
    const long long parte = total / caixas;
    for (int i = 0; i < caixas; ++i)
        partes.push_back(double(i + 1 == caixas ? total - parte * (caixas - 1) : parte) / 1000.0);
    return partes;
}

struct RotinaGancheira::Impl {
    Impl(EstadoDetalhe &e, RotinaLeitura &l, TelaLeitura &tl, TelaGancheira &t) : e(e), leitura(l), telaLeitura(tl), tela(t) {}
    EstadoDetalhe &e;
    RotinaLeitura &leitura;
    TelaLeitura &telaLeitura;
    TelaGancheira &tela;

    // A code's box number as the entry paths cut it (the code itself when no layout cuts it).
    QString numeroDe(const QString &codigo)
    {
        // The code is cut with the layout for its own length. When the cut comes out blank, the
        // code as given stands as the box number.
        const QString cortado = cortaEntrada(codigo, carregaLayout(int(codigo.size())), ImprimeEmpresa());
        return cortado.trimmed().isEmpty() ? codigo : cortado.trimmed();
    }

    // Reads one box of a several-box weighing with its share; false when refused (the read's
    // message was shown). A code of a length without layout refuses it with that message.
    bool leCaixa(const QString &numero, double peso)
    {
        // The read routine takes its code and weight from the shared state, so both are set there
        // before ProcessaLeituraCaixa runs.
        e.CodBarra = numero;
        e.peso = peso;
        // An empty field list means no barcode layout matches this length. The message names the
        // key and field of the last layout lookup, and the scale file is switched off.
        if (LocalizaCampos(int(numero.size())).isEmpty()) {
            const ConsultaLayout ultima = UltimaConsultaLayout();
            Operator::current().MostraMensagem(QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de "
                                                              "Código de Barra !\rChave: %1\rCampo: %2")
                                                   .arg(ultima.chave)
                                                   .arg(ultima.campo),
                                               19, true);
            telaLeitura.desligaArquivoBalanca();
            return false;
        }
        leitura.ProcessaLeituraCaixa();
        // The outcome is whatever ProcessaLeituraCaixa left in e.gravou. CodBarra is then cleared
        // so the next box starts from an empty code.
        const bool gravou = e.gravou;
        e.CodBarra.clear();
        return gravou;
    }
};

RotinaGancheira::RotinaGancheira(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaGancheira &tela)
    : d(std::make_unique<Impl>(estado, leitura, telaLeitura, tela))
{
    // Keyed by the state's address; a second routine on the same state replaces the entry.
    rotinas().insert(&estado, this);
}

RotinaGancheira::~RotinaGancheira()
{
    rotinas().remove(&d->e);
}

RotinaGancheira *RotinaGancheira::de(const EstadoDetalhe &estado)
{
    // nullptr when no rack routine is registered for that state.
    return rotinas().value(&estado, nullptr);
}

// ---- Hook racks ------------------------------------------------------------------------------

bool RotinaGancheira::PertenceGancheira(const QString &numeroCaixa)
{
    EstadoDetalhe &e = d->e;
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ coalesce(le.ID_GANCHEIRA, 0) AS ID_GANCHEIRA FROM KORVA_PCP.LOTE_ENTRADA le "
        "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = le.CODIGO_ALMOXARIFADO "
        " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND coalesce(le.CANCELADO, 0) = 0 AND a.CODIGO_EMPRESA = :EMPRESA "
        " ORDER BY le.ID_LOTE_ENTRADA DESC LIMIT 1"));
    q.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa.trimmed()).bind(QStringLiteral("EMPRESA"), e.empresa()).open();
    // Only the newest non-cancelled entry of that box number within the company's warehouses
    // counts. No row, or a rack id of 0, means the box is not on a rack.
    return !q.isEmpty() && q.number(QStringLiteral("ID_GANCHEIRA")) != 0;
}

void RotinaGancheira::aguardaPesagemGancheira(const QString &codigo)
{
    // Only hands the trimmed, upper-cased code to the screen; nothing is read or written here.
    d->tela.defineCarcaca(codigo.trimmed().toUpper());
}

bool RotinaGancheira::lerEtiquetaGancheira(const QString &codigo, double peso)
{
    EstadoDetalhe &e = d->e;
    // 1. The rack is being read until the end, whatever happens.
    struct Lendo {
        EstadoDetalhe &e;
        // Set on construction and undone in the destructor, so every return below clears the flag
        // and zeroes the weight.
        explicit Lendo(EstadoDetalhe &e) : e(e) { e.pesandoGancheira = true; }
        ~Lendo()
        {
            e.pesandoGancheira = false;
            e.peso = 0;
        }
    } lendo(e);
    const bool estorno = e.Estorno;
    const std::optional<qlonglong> id = idGancheira(codigo);
    // 2. Its boxes: the shipped ones in reversal mode, else those still in stock.
    struct Caixa {
        QString numero;
    };
    std::vector<Caixa> caixas;
    // A code that is no valid rack id leaves the list empty and gets the same not-found message as
    // a rack with no boxes.
    if (id) {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ le.NUMERO_CAIXA, le.PESO FROM KORVA_PCP.LOTE_ENTRADA le "
            " WHERE le.ID_GANCHEIRA = :id_gancheira AND coalesce(le.EXPEDIDO, 0) = :expedido "
            "   AND coalesce(le.CANCELADO, 0) = 0 "
            " ORDER BY le.ID_LOTE_ENTRADA"));
        // In reversal mode only shipped boxes (EXPEDIDO 1) qualify; otherwise only unshipped ones.
        q.bind(QStringLiteral("id_gancheira"), *id).bind(QStringLiteral("expedido"), estorno ? 1 : 0).open();
        for (q.first(); !q.eof(); q.next())
            caixas.push_back({q.text(QStringLiteral("NUMERO_CAIXA")).trimmed()});
    }
    if (caixas.empty()) {
        Operator::current().MostraMensagem(textoNaoLocalizada, 19, true, false, forms::NaturezaMensagem::Recusa);
        d->telaLeitura.desligaArquivoBalanca();
        return false;
    }
    // A reversal batch that ends inside the rack would leave the rest of it shipped: the rack is
    // taken back whole or not at all.
    if (estorno && e.quantidadeEstorno > 0 && e.quantidadeEstorno - e.quantidadeEstornada < double(caixas.size())) {
        Operator::current().MostraMensagem(QStringLiteral("A gancheira possui %1 caixas expedidas e o estorno autorizado permite "
                                                          "estornar apenas %2. Nada foi estornado.")
                                               .arg(caixas.size())
                                               .arg(qlonglong(e.quantidadeEstorno - e.quantidadeEstornada)),
                                           19, true, false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    // 3. One unit of work: every box, or none.
    const double pedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    bool gravou = true;
    {
        db::Transaction t(e.conexao());
        // A reversal passes weight 0 to every box; otherwise the rack's weight is shared out as
        // RepartePesoIgual shows.
        const std::vector<double> partes = RepartePesoIgual(estorno ? 0 : peso, int(caixas.size()));
        // The loop stops at the first box the read refuses, and the whole transaction is then
        // rolled back.
        for (size_t i = 0; i < caixas.size() && gravou; ++i)
            gravou = d->leCaixa(caixas[i].numero, partes[i]);
        // 4.
        if (gravou)
            gravou = t.commit();
        else
            t.rollback();
    }
    // Both flags take the outcome, whether it was a commit or a rollback.
    e.gravou = gravou;
    e.v_expediu_quarteio = gravou;
    d->telaLeitura.atualizaPedidos(pedido);
    // The rack's label, for a rack that left on the load.
    if (gravou && !estorno && d->tela.imprimeEtiquetaCliente())
        labels::ImprimirEtiquetaGancheira(e.conexao(), e.empresa(), double(*id), d->telaLeitura.linhaProducao(),
                                          d->tela.portaImpressora());
    return gravou;
}

// ---- Several labels ----------------------------------------------------------------------

bool RotinaGancheira::validaEtiqueta(const QString &codigo, bool manual, QString *codigoCampo)
{
    EstadoDetalhe &e = d->e;
    Operator &op = Operator::current();
    // The code is trimmed and upper-cased before every check, and the field gets that form back.
    QString c = codigo.trimmed().toUpper();
    if (codigoCampo)
        *codigoCampo = c;
    // Codes not starting with 'R' are box labels, checked in this order: no entry, shipped,
    // cancelled, then already in the list. The first failure is shown.
    if (!c.startsWith(QLatin1Char('R'))) {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ coalesce(EXPEDIDO, 0) AS EXPEDIDO, coalesce(CANCELADO, 0) AS CANCELADO "
            "  FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = :NUMERO_CAIXA ORDER BY ID_LOTE_ENTRADA DESC LIMIT 1"));
        // The entry is looked up by the cut box number, while the duplicate check below compares
        // the full code.
        q.bind(QStringLiteral("NUMERO_CAIXA"), d->numeroDe(c)).open();
        QString recusa;
        if (q.isEmpty())
            recusa = QStringLiteral("Caixa não Localizada!");
        else if (q.number(QStringLiteral("EXPEDIDO")) == 1)
            recusa = QStringLiteral("Caixa Expedida no Sistema!");
        else if (q.number(QStringLiteral("CANCELADO")) == 1)
            recusa = QStringLiteral("Caixa Cancelada no Sistema!");
        else if (m_etq.contem(c))
            recusa = textoJaLida;
        if (!recusa.isEmpty()) {
            op.MostraMensagem(recusa, 19, false, false, forms::NaturezaMensagem::Recusa);
            return false;
        }
        return true;
    }
    // A quarter label.
    {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ coalesce(CANCELADO, 0) AS CANCELADO FROM KORVA_PCP.LOTE_ENTRADA "
            " WHERE NUMERO_CAIXA = :NUMERO_CAIXA ORDER BY ID_LOTE_ENTRADA DESC LIMIT 1"));
        q.bind(QStringLiteral("NUMERO_CAIXA"), c).open();
        // A quarter code with no entry passes here; only a cancelled entry refuses it.
        if (!q.isEmpty() && q.number(QStringLiteral("CANCELADO")) == 1) {
            op.MostraMensagem(QStringLiteral("Etiqueta Cancelada no Sistema!"), 19, false, false, forms::NaturezaMensagem::Recusa);
            return false;
        }
    }
    // A short manual code is zero-padded to 16 characters. For example, "R123" becomes "R"
    // followed by twelve zeros and "123".
    if (manual && c.size() < 16)
        c = QStringLiteral("R") + c.mid(1).rightJustified(15, QLatin1Char('0'));
    if (codigoCampo)
        *codigoCampo = c;
    // Only 16-character codes are decoded. Any other length, or a failed decode, clears the field
    // and refuses the label.
    const std::optional<CodigoQuarto> quarto = c.size() == 16 ? decodificaQuarto(c) : std::nullopt;
    if (!quarto) {
        if (codigoCampo)
            codigoCampo->clear();
        op.MostraMensagem(QStringLiteral("Código de barra inválido !"), 28, false, false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    // The quartering state of the piece: none, or one made by the slaughter line (A, H, P) whose
    // box is still in stock; that box is then the one the weighing ships.
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ q.ORIGEM, le.NUMERO_CAIXA, coalesce(le.EXPEDIDO, 0) AS EXPEDIDO "
        "  FROM KORVA_PCP.QUARTEIO q LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
        " WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.BANDA = :BANDA AND q.TIPO_PECA = :TIPO AND q.DATA_ESTORNO IS NULL "
        " ORDER BY q.ID_QUARTEIO LIMIT 1"));
    q.bind(QStringLiteral("REGISTRO"), quarto->id_registro_abate).bind(QStringLiteral("BANDA"), quarto->banda);
    q.bind(QStringLiteral("TIPO"), quarto->tipo_peca).open();
    QString rastreabilidade;
    // With no live quartering row the piece passes with no box. With a row, the origin must be A,
    // H or P and the box must exist and be unshipped; that box number is then kept.
    if (!q.isEmpty()) {
        const QString origem = q.text(QStringLiteral("ORIGEM"));
        const bool livre = (origem == QLatin1String("A") || origem == QLatin1String("H") || origem == QLatin1String("P"))
                           && q.number(QStringLiteral("EXPEDIDO")) == 0 && !q.isNull(QStringLiteral("NUMERO_CAIXA"));
        if (!livre) {
            op.MostraMensagem(QStringLiteral("Esta Carcaça já foi entrada pela Pesagem do Quarteio!!"), 19, false, false,
                              forms::NaturezaMensagem::Recusa);
            return false;
        }
        rastreabilidade = q.text(QStringLiteral("NUMERO_CAIXA")).trimmed();
    }
    if (m_etq.contem(c)) {
        op.MostraMensagem(textoJaLida, 19, false, false, forms::NaturezaMensagem::Recusa);
        return false;
    }
    // The decoded piece goes into the state, and m_rastreabilidade is left for adicionaEtiqueta,
    // which reads it right after.
    e.id_registro_abate = quarto->id_registro_abate;
    e.banda = quarto->banda;
    e.tipo_peca = quarto->tipo_peca;
    m_rastreabilidade = rastreabilidade;
    return true;
}

bool RotinaGancheira::adicionaEtiqueta(const QString &codigo, bool manual, QString *codigoCampo)
{
    // Cleared first, so a box label, or a quarter with no quartering row, never inherits the
    // previous label's box.
    m_rastreabilidade.clear();
    QString campo;
    const bool valida = validaEtiqueta(codigo, manual, &campo);
    // The caller's field gets the checked text even on refusal; it is empty for an invalid quarter
    // code.
    if (codigoCampo)
        *codigoCampo = campo;
    if (!valida)
        return false;
    EtiquetaLida l;
    l.CODBAR_ETIQUETA = campo.trimmed();
    if (l.CODBAR_ETIQUETA.startsWith(QLatin1Char('R'))) {
        const EstadoDetalhe &e = d->e;
        l.ID_REGISTRO_ABATE = e.id_registro_abate;
        l.BANDA = int(e.banda);
        l.TIPO_PECA = int(e.tipo_peca);
        // These four come from whatever the state holds now, because validaEtiqueta does not set
        // them.
        l.ID_CARCACA_PESAGEM = e.id_carcaca_pesagem;
        l.ID_ENDERECO_ALMOXARIFADO = e.id_endereco_almox;
        l.TIPO_MOVIMENTO_ENTRADA = e.tipo_movimento_entrada;
        l.TIPO_MOVIMENTO_SAIDA = e.tipo_movimento_saida;
        l.NUMERO_RASTREABILIDADE = m_rastreabilidade;
    }
    // append numbers the label by its position, 1 for the first.
    m_etq.append(l);
    return true;
}

void RotinaGancheira::abreEtiquetasLidas(const QString &codigo, int pecas, double codigoProduto)
{
    // Starts a fresh list for a new weighing. The piece count, product and first code are kept for
    // the screen.
    m_etq.clear();
    m_pecas = pecas;
    CodigoProduto = codigoProduto;
    m_primeira = codigo.trimmed();
    d->tela.mostraEtiquetasLidas();
}

bool RotinaGancheira::lerMultiplasEtiquetas(const QString &, double pesoLiquido)
{
    EstadoDetalhe &e = d->e;
    // The labels are one weighing until its end, whatever happens.
    struct Multiplas {
        EstadoDetalhe &e;
        bool antes;
        // The earlier multiplas_etiquetas value is restored on every exit, and
        // LendoMultiplasEtiquetas and the weight are cleared.
        explicit Multiplas(EstadoDetalhe &e) : e(e), antes(e.multiplas_etiquetas) { e.multiplas_etiquetas = true; }
        ~Multiplas()
        {
            e.multiplas_etiquetas = antes;
            e.LendoMultiplasEtiquetas = false;
            e.peso = 0;
        }
    } multiplas(e);
    // 1. The outcome waits for the end of the weighing (its owner commits or rolls back).
    e.GravaTransacao(false);
    // 2.
    const bool imprimeAutomatico = d->tela.imprimeEtiquetaAutomatica();
    e.LendoMultiplasEtiquetas = true;
    e.EtiquetaClienteUnica = false;
    // The loop works on a copy, because m_etq is cleared in the closing steps.
    const std::vector<EtiquetaLida> linhas = m_etq.linhas();
    // For example, 1 kg over 3 labels gives 0.333, 0.333 and 0.334.
    const std::vector<double> partes = RepartePesoIgual(pesoLiquido, int(linhas.size()));
    // 3. Every label a box of the weighing; the first refused ends it, and the whole weighing
    // goes back (its weight was split over all the labels).
    bool todas = !linhas.empty();
    // With no labels the message is shown, todas stays false and the loop is skipped, but the
    // closing steps below still run.
    if (linhas.empty())
        Operator::current().MostraMensagem(QStringLiteral("Nenhuma etiqueta foi lida para esta pesagem. Nada foi gravado."), 20, false,
                                           false, forms::NaturezaMensagem::Recusa);
    for (size_t i = 0; i < linhas.size() && todas; ++i) {
        const EtiquetaLida &l = linhas[i];
        // The first label always gets its own client label. Later labels share it unless
        // etiquetaClienteCadaPeca asks for one per piece.
        e.EtiquetaClienteUnica = l.ID_ETIQUETA >= 2 && !etiquetaClienteCadaPeca;
        QString numero = l.CODBAR_ETIQUETA;
        if (numero.startsWith(QLatin1Char('R'))) {
            // A quarter whose box is in stock ships that box; it is never made a second time.
            if (l.NUMERO_RASTREABILIDADE.trimmed().isEmpty()) {
                FuncaoIndisponivel(QStringLiteral("pesagem de quartos sem caixa em múltiplas etiquetas"));
                todas = false;
                break;
            }
            // The read routine takes the piece from the state, so each quarter's stored ids are
            // put back before its box is read.
            e.id_registro_abate = l.ID_REGISTRO_ABATE;
            e.banda = l.BANDA;
            e.tipo_peca = l.TIPO_PECA;
            numero = l.NUMERO_RASTREABILIDADE.trimmed();
        } else {
            // Box labels are cut to their box number, the same way validaEtiqueta looked them up.
            numero = d->numeroDe(numero);
        }
        todas = d->leCaixa(numero, partes[i]);
    }
    e.peso = 0;
    // 4. The item's totals as the weighing left them.
    if (e.linhaItem >= 0) {
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ATUALIZA_ITEM_PEDIDO(:ITEM, 1)"));
        q.bind(QStringLiteral("ITEM"), e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))).open();
    }
    // 5. Closing steps.
    if (!e.Estorno && imprimeAutomatico && todas)
        d->tela.geraEtiquetaPesagem(pesoLiquido);
    // The carcass fields are cleared only when the traceability panel is showing.
    if (d->tela.rastreabilidadeVisivel())
        d->telaLeitura.limpaCarcaca();
    e.LendoMultiplasEtiquetas = false;
    m_etq.clear();
    d->tela.recarregaPedidoItem();
    e.pesagemAtiva = true;
    e.EtiquetaClienteUnica = false;
    // The returned value and this flag both say whether every label became a box of the load.
    e.v_expediu_quarteio = todas;
    return todas;
}

} // namespace korva::loadout::gancheira
