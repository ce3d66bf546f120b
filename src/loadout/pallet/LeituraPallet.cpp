// Pallet reads: the check of a pallet's boxes, their reading box by box or whole, and the
// recognition of a tendal pallet that waits for the scale.

#include "LeituraPallet.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Operator.h"
#include "loadout/EstadoDetalhe.h"

#include <algorithm>
#include <cmath>

namespace korva::loadout::pallet {

using forms::Operator;

namespace {

// The boxes of a pallet (on it now, or left on it by a dismantling at shipping), in box order,
// with what the check needs of each: block, inspection-service restriction for the order's
// customer, product without labels; and the company's pallet mode.
const char *const sqlEtiquetasPallet =
    "SELECT /*PRG #7843*/ le.ID_LOTE_ENTRADA, le.SEQUENCIAL_PRODUTO, le.NUMERO_CAIXA AS CODIGO_BARRA, le.PESO, "
    "       coalesce(le.BLOQUEADO, 0) AS BLOQUEADO, pr.CODIGO_PRODUTO, "
    "       CASE WHEN pr.MOVIMENTACAO_PRODUCAO = 'A' AND pr.FORMA_MOVIMENTACAO = 'S' THEN 1 ELSE 0 END AS PRODUTO_SEM_ETIQUETA, "
    "       sum(le.PESO) OVER () AS PESO_TOTAL, "
    "       CASE WHEN coalesce(le.BLOQUEADO, 0) = 1 THEN "
    "         (SELECT h.MENSAGEM_ERRO_PALLET FROM KORVA_PCP.V_HIST_BLOQUEIO_LOTE_ENTRADA h "
    "           WHERE h.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA) END AS MENSAGEM_ERRO_PALLET, "
    "       (SELECT rs.CODIGO_SIF FROM KORVA_VEN.RESTRICAO_SIF rs "
    "         WHERE rs.CODIGO_SIF = le.CODIGO_SIF AND rs.ATIVO = 1 "
    "           AND (rs.CODIGO_CLIENTE IS NULL OR rs.CODIGO_CLIENTE = :CODIGO_CLIENTE) "
    "           AND (rs.SEQUENCIAL_PRODUTO IS NULL OR rs.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO) "
    "           AND (rs.SEQUENCIAL_CATEGORIA_PEDIDO IS NULL OR rs.SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA) "
    "         LIMIT 1) AS SIF_RESTRITO, "
    // the company's pallet mode, with the boxes
    "       (SELECT coalesce(pv.LEITURA_PALLET_INTEGRAL, 0) FROM KORVA_VEN.PARAMETROS pv "
    "         WHERE pv.CODIGO_EMPRESA = :CODIGO_EMPRESA) AS LEITURA_PALLET_INTEGRAL "
    "  FROM KORVA_PCP.LOTE_ENTRADA le "
    "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
    " WHERE le.ID_PALLET = :ID_PALLET OR (le.ID_PALLET IS NULL AND le.ID_PALLET_EXPEDICAO = :ID_PALLET) "
    " ORDER BY le.ID_LOTE_ENTRADA";

// True only for the two PostgreSQL SQLSTATEs that end a wait on another session's lock. leInteiro
// turns those into a message and rethrows every other database error.
bool erroDeEspera(const db::DbError &erro)
{
    // the lock time-out, or a deadlock the server broke
    const QString s = erro.sqlState();
    return s == QLatin1String("55P03") || s == QLatin1String("40P01");
}

} // namespace

// ---- The reader pause --------------------------------------------------------------------

std::function<void(bool)> &PausaLeitor::acao()
{
    // A function-local static, so one action serves every PausaLeitor in the process; it stays
    // empty until the reader ports install one.
    static std::function<void(bool)> a;
    return a;
}

PausaLeitor::PausaLeitor()
{
    // The action is called only when one is installed, because calling an empty std::function
    // throws bad_function_call.
    if (acao())
        acao()(true);
}

PausaLeitor::~PausaLeitor()
{
    // The matching resume passes the same test, for the same reason.
    if (acao())
        acao()(false);
}

// ---- The pallet's screen effects ---------------------------------------------------------

void TelaPallet::atualizaPedidos(double sequencialPedido)
{
    // An orders refresh outweighs a single-item refresh: once this is set, descarrega reopens
    // orders and totals instead of one item row.
    m_pedido = sequencialPedido;
    m_pedidos = true;
}

void TelaPallet::atualizaAposLeitura(double sequencialPedido, double sequencialItemPedido)
{
    m_pedido = sequencialPedido;
    // Each item id is kept only once. A pallet whose boxes all fall on item 7 leaves {7}, so
    // descarrega can still take the single-item refresh.
    if (std::find(m_itensLidos.begin(), m_itensLidos.end(), sequencialItemPedido) == m_itensLidos.end())
        m_itensLidos.push_back(sequencialItemPedido);
}

void TelaPallet::descarrega(bool valeu, int contadorAntes)
{
    // The pallet was rolled back: the screen gets back the counter from before the pallet, and
    // every gathered effect is dropped below.
    if (!valeu) {
        t.mostraContador(contadorAntes);
    } else {
        // -1 is the not-reported mark set at the end, so the counter is shown only when some box
        // reported one.
        if (m_contador >= 0)
            t.mostraContador(m_contador);
        // somOK and etiquetaExpedida both only set m_aceitas, so however many boxes were accepted,
        // the sound and the shipped-label effect play once.
        if (m_aceitas) {
            t.somOK();
            t.etiquetaExpedida();
        }
        if (m_veiculo)
            t.atualizaVeiculo();
        // One refresh: the read's own (the item's row, its order, the totals) when the pallet
        // went into one item, else the orders and items reopened with the totals.
        if (!m_pedidos && m_itensLidos.size() == 1) {
            t.atualizaAposLeitura(m_pedido, m_itensLidos.front());
        } else if (m_pedidos || !m_itensLidos.empty()) {
            t.atualizaPedidos(m_pedido);
            t.atualizaTotalizacao();
        } else {
            // This is reached only when no box named an item or asked for orders; then the
            // separate item and total flags alone decide.
            if (m_itens)
                t.atualizaItens();
            if (m_totais)
                t.atualizaTotalizacao();
        }
    }
    // Everything returns to the empty state on both outcomes, so the next pallet's boxes gather
    // from nothing.
    m_contador = -1;
    m_aceitas = m_itens = m_totais = m_veiculo = m_pedidos = false;
    m_pedido = 0;
    m_itensLidos.clear();
}

// ---- The pallet read ---------------------------------------------------------------------

struct LeituraPallet::Caixa {
    // A box that passed the check: its trimmed barcode, which becomes e.CodBarra when the box is
    // read, and its entrada lot id from the same row.
    QString numero;
    double idLoteEntrada = 0;
};

// m_tela is declared before m_leitura, so the gathering screen exists when RotinaLeitura is built
// on it. The real screen `tela` stays for effects that must happen at once, such as the tendal
// refusal.
LeituraPallet::LeituraPallet(EstadoDetalhe &estado, TelaLeitura &tela)
    : e(estado), tela(tela), m_tela(tela), m_leitura(estado, m_tela)
{
}

LeituraPallet::~LeituraPallet() = default;

std::optional<qlonglong> LeituraPallet::idPallet(const QString &codigo, int digitos)
{
    // Drops the first character and keeps at most `digitos`: "P00000000000123" with 14 gives
    // "00000000000123", which is 123. Any characters past those are ignored.
    const QString numero = codigo.trimmed().mid(1, digitos);
    // An empty number (a lone "P") has no id; more than 18 digits could overflow qlonglong, whose
    // largest value has 19 digits.
    if (numero.isEmpty() || numero.size() > 18)
        return std::nullopt;
    // A plain ASCII range test, so other Unicode digits, signs and inner spaces are refused before
    // toLongLong.
    for (const QChar c : numero)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return numero.toLongLong();
}

void LeituraPallet::LePallet(const QString &codigo)
{
    // 1. The id: characters 2 to 15 of the code.
    e.gravou = true;
    const std::optional<qlonglong> id = idPallet(codigo, 14);
    std::vector<Caixa> caixas;
    {
        // The readers stay paused only through the existence check and the box check. Packets flow
        // again once the boxes are being registered.
        PausaLeitor pausa;
        // Short-circuit: with no id the lambda does not run and no query is made, and both cases
        // get the invalid-pallet message.
        const bool existe = id && [&] {
            db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ 1 FROM KORVA_PCP.PALLET WHERE ID_PALLET = :ID"));
            q.bind(QStringLiteral("ID"), *id).open();
            return !q.isEmpty();
        }();
        if (!existe) {
            Operator::current().MostraMensagem(textos::palletInvalido, 28);
            return;
        }
        // verifica fills `caixas` and sets m_inteiro, which picks the reading mode below; on false
        // it has already shown its own messages.
        if (!verifica(QString::number(*id), caixas))
            return;
    }
    // 5. The reading.
    if (m_inteiro)
        leInteiro(*id, caixas);
    else
        lePorCaixa(caixas);
}

// 2 to 4: the check pass over every box; true when nothing stops the pallet.
bool LeituraPallet::verifica(const QString &numeroPallet, std::vector<Caixa> &caixas)
{
    // One row per box, each repeating the pallet total and the company's mode, so the mode is read
    // from the current (first) row.
    db::Query q(e.conexao(), QString::fromUtf8(sqlEtiquetasPallet));
    q.bind(QStringLiteral("ID_PALLET"), numeroPallet);
    q.bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    q.bind(QStringLiteral("CATEGORIA"), e.pedido(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
    q.open();
    // The mode is taken before the empty test, so an empty pallet leaves m_inteiro false.
    m_inteiro = !q.isEmpty() && q.number(QStringLiteral("LEITURA_PALLET_INTEGRAL")) == 1;
    if (q.isEmpty()) {
        Operator::current().MostraMensagem(textos::palletVazio, 28);
        return false;
    }
    bool para = false;
    QStringList semEtiqueta;
    for (q.first(); !q.eof(); q.next()) {
        const QString numero = q.text(QStringLiteral("CODIGO_BARRA")).trimmed();
        // A blocked box stops the pallet at once with its history message, or the generic one when
        // the view has none. Boxes already pushed stay in `caixas`, but LePallet does not read
        // them.
        if (q.number(QStringLiteral("BLOQUEADO")) == 1) {
            const QString texto = q.isNull(QStringLiteral("MENSAGEM_ERRO_PALLET")) ? textos::bloqueioProducao
                                                                                     : q.text(QStringLiteral("MENSAGEM_ERRO_PALLET"));
            Operator::current().MostraMensagem(texto, 20, true);
            return false;
        }
        // A restricted inspection service is reported for each box while the walk goes on, so
        // every restricted box is shown before the pallet is refused.
        if (!q.isNull(QStringLiteral("SIF_RESTRITO"))) {
            Operator::current().MostraMensagem(
                textos::sif.arg(q.text(QStringLiteral("SIF_RESTRITO")), e.pedido(QStringLiteral("CLIENTE")).toString()), 20, true);
            para = true;
        }
        // Label-less products are collected once per product code and reported together after the
        // walk. For example, codes 120 and 340 over five boxes give one message naming "120, 340".
        if (q.number(QStringLiteral("PRODUTO_SEM_ETIQUETA")) == 1) {
            const QString produto = QString::number(q.number(QStringLiteral("CODIGO_PRODUTO")), 'f', 0);
            if (!semEtiqueta.contains(produto))
                semEtiqueta << produto;
            para = true;
        }
        // SetaItemPedido takes the box from e.CodBarra with the error flag cleared; the first box
        // it cannot place ends the walk and refuses the pallet.
        e.vErro = false;
        e.CodBarra = numero;
        if (!m_leitura.SetaItemPedido(numero)) {
            para = true;
            break;
        }
        caixas.push_back({numero, q.number(QStringLiteral("ID_LOTE_ENTRADA"))});
    }
    // Cleared so that the last checked barcode does not linger as a read code for what follows.
    e.CodBarra.clear();
    if (!semEtiqueta.isEmpty())
        Operator::current().MostraMensagem(textos::semCodigoBarras.arg(semEtiqueta.join(QStringLiteral(", "))), 20, true);
    return !para;
}

// Default: every box in turn, each registration committing by itself, whatever the box before.
void LeituraPallet::lePorCaixa(const std::vector<Caixa> &caixas)
{
    // The counter before the pallet is handed to descarrega but is not restored here: with valeu
    // true the counter reached is shown, and the committed boxes stay.
    const int contadorAntes = e.contador_caixas;
    // The destructor runs on leaving the method, by return or by exception, so the gathered screen
    // effects play once even if a box throws.
    struct Descarga {
        TelaPallet &t;
        int antes;
        ~Descarga() { t.descarrega(true, antes); }
    } descarga{m_tela, contadorAntes};
    for (const Caixa &c : caixas) {
        e.CodBarra = c.numero;
        // Each box commits or fails on its own. e.gravou is not looked at, so a refused box does
        // not stop the next one.
        m_leitura.ProcessaLeituraCaixa();
    }
    e.CodBarra.clear();
}

// Whole: the pallet and then its boxes by id are locked, every box registered in one transaction;
// the first box not registered (a refusal, a "no", a box another dock took) rolls it all back.
void LeituraPallet::leInteiro(qlonglong id, const std::vector<Caixa> &caixas)
{
    const int contadorAntes = e.contador_caixas;
    const QString pallet = QString::number(id);
    bool valeu = false;
    struct Descarga {
        TelaPallet &t;
        // Held by reference, so the destructor sees valeu as it is at exit. It is true only after
        // the commit and false after a refusal, a failed commit or an exception, when descarrega
        // only puts the counter back.
        const bool &valeu;
        int antes;
        ~Descarga() { t.descarrega(valeu, antes); }
    } descarga{m_tela, valeu, contadorAntes};
    // Undoes the counting that each ProcessaLeituraCaixa did, since the boxes it counted are
    // rolled back.
    auto desfaz = [&] { e.contador_caixas = contadorAntes; };

    // Opened before the locks, so the row locks and every box's registration belong to one
    // transaction.
    db::Transaction t(e.conexao());
    try {
        // The count is never read: opening the query is what takes the locks, first the pallet row
        // and then its boxes in ID_LOTE_ENTRADA order, the same order at every dock. A box held
        // elsewhere makes this wait.
        db::Query trava(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ count(*) AS N FROM ("
            "  SELECT 1 FROM KORVA_PCP.PALLET WHERE ID_PALLET = :ID_PALLET FOR UPDATE) p, LATERAL ("
            "  SELECT le.ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA le "
            "   WHERE le.ID_PALLET = :ID_PALLET OR (le.ID_PALLET IS NULL AND le.ID_PALLET_EXPEDICAO = :ID_PALLET) "
            "   ORDER BY le.ID_LOTE_ENTRADA FOR UPDATE OF le) c"));
        trava.bind(QStringLiteral("ID_PALLET"), pallet).open();
        QString recusada;
        for (const Caixa &c : caixas) {
            e.CodBarra = c.numero;
            m_leitura.ProcessaLeituraCaixa();
            // The first unregistered box ends the loop; the boxes after it are never tried.
            if (!e.gravou) {
                recusada = c.numero;
                break;
            }
        }
        e.CodBarra.clear();
        if (!recusada.isEmpty()) {
            t.rollback();
            desfaz();
            e.gravou = false;
            Operator::current().MostraMensagem(textos::palletRecusado.arg(pallet, recusada), 20, true);
            return;
        }
        // A failed commit is handled like a refusal: the counter is undone, nothing is kept, and
        // the message names only the pallet.
        if (!t.commit()) {
            desfaz();
            e.gravou = false;
            Operator::current().MostraMensagem(textos::palletNaoGravado.arg(pallet), 20, true);
            return;
        }
        valeu = true;
        e.gravou = true;
    } catch (const db::DbError &erro) {
        e.CodBarra.clear();
        // The error may already have ended the transaction, hence the test before the rollback.
        if (t.isActive())
            t.rollback();
        desfaz();
        e.gravou = false;
        // After the rollback and counter undo, a lost connection and any other database error go
        // up to the caller; only lock waits become a message.
        if (erro.perdaConexao() || !erroDeEspera(erro))
            throw;
        // Another dock holds the pallet or one of its boxes past the wait the session allows.
        Operator::current().MostraMensagem(textos::palletEmOutraDoca.arg(pallet), 20, true);
    }
}

// ---- Tendal pallets ----------------------------------------------------------------------

LeituraPallet::Tendal LeituraPallet::VerificaPalletTendal(const QString &codigo)
{
    // Only 'P' codes, with v_confirma_peso_expedicao at 1 and no reversal, can be tendal;
    // everything else is ordinary.
    if (!codigo.startsWith(QLatin1Char('P')) || e.v_confirma_peso_expedicao != 1 || e.Estorno)
        return Tendal::Ordinario;
    // 1. The boxes of the pallet named by every character after the 'P'.
    m_tendal.clear();
    // Takes up to 18 digits here, where LePallet takes 14.
    const std::optional<qlonglong> id = idPallet(codigo, 18);
    std::optional<db::Query> q;
    if (id) {
        q.emplace(e.conexao(), QString::fromUtf8(sqlEtiquetasPallet));
        q->bind(QStringLiteral("ID_PALLET"), QString::number(*id));
        q->bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
        q->bind(QStringLiteral("CATEGORIA"), e.pedido(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")));
        q->bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
        q->open();
    }
    // A bad id and a pallet with no boxes are refused the same way, on the real screen directly.
    // The scale file is switched off, the code dropped, the transaction ended with false and the
    // carcass cleared.
    if (!q || q->isEmpty()) {
        Operator::current().MostraMensagem(textos::palletNaoEncontrado, 28);
        tela.desligaArquivoBalanca();
        e.CodBarra.clear();
        e.GravaTransacao(false);
        tela.limpaCarcaca();
        return Tendal::Recusado;
    }
    // 2. Tendal boxes: of a tendal line, not made by a quartering other than a returned, hind or
    // fore quarter.
    db::Query tendal(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ count(*) AS N FROM KORVA_PCP.LOTE_ENTRADA le "
        "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO "
        "  JOIN KORVA_VEN.LINHA li ON li.SEQUENCIAL_LINHA = pr.SEQUENCIAL_LINHA "
        " WHERE le.ID_PALLET = :ID_PALLET AND li.ORIGEM = 'T' "
        "   AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.QUARTEIO qu WHERE qu.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA "
        "                      AND qu.ORIGEM NOT IN ('H', 'P', 'Q'))"));
    tendal.bind(QStringLiteral("ID_PALLET"), QString::number(*id)).open();
    // The pallet is tendal only when the counts match: 6 boxes with a count of 6 is tendal, 5 of 6
    // is ordinary. The count looks at ID_PALLET alone, so boxes found only through
    // ID_PALLET_EXPEDICAO make the numbers differ.
    if (tendal.number(QStringLiteral("N")) != q->rowCount())
        return Tendal::Ordinario;
    // 3. The boxes wait for the weighing.
    for (q->first(); !q->eof(); q->next())
        m_tendal.push_back({QString::number(q->number(QStringLiteral("CODIGO_PRODUTO")), 'f', 0),
                            q->text(QStringLiteral("CODIGO_BARRA")).trimmed(), q->number(QStringLiteral("PESO")),
                            q->number(QStringLiteral("PESO_TOTAL"))});
    // The first box's barcode becomes the current code; the list is not empty, since the pallet
    // query returned rows.
    e.CodBarra = m_tendal.front().codbarEtiqueta;
    return Tendal::Tendal;
}

std::optional<std::vector<double>> LeituraPallet::RepartePesoPallet(const std::vector<double> &pesos, double liquido)
{
    // In grams, so that the shares are exact three-decimal weights.
    std::vector<long long> g;
    long long total = 0;
    for (double p : pesos) {
        // Each weight becomes whole grams with llround.
        g.push_back(std::llround(p * 1000.0));
        total += g.back();
    }
    // Tested after the loop: no boxes, or grams adding to zero or less, leave no proportion to
    // share by.
    if (pesos.empty() || total <= 0)
        return std::nullopt;
    const long long liquidoG = std::llround(liquido * 1000.0);
    std::vector<double> partes;
    long long soma = 0;
    // Every box but the last gets its rounded share. The last takes liquidoG minus the rest, so
    // the shares add to the net exactly in grams.
    for (size_t i = 0; i + 1 < g.size(); ++i) {
        // share = peso / total * liquido, rounded half to even
        const __int128 num = __int128(g[i]) * liquidoG;
        long long q = static_cast<long long>(num / total);
        const __int128 resto = num - __int128(q) * total;
        // Example: weights 1 and 1 kg with a net of 0.001 give num 1000, total 2000, q 0 and
        // remainder 1000. That is exactly half with q even, so the first share stays 0 and the
        // last takes 0.001.
        if (resto * 2 > total || (resto * 2 == total && (q % 2) != 0))
            ++q;
        soma += q;
        partes.push_back(double(q) / 1000.0);
    }
    // Example: weights 1 and 2 kg with a net of 3.001 give a first share of 3001000/3000 = 1000 g
    // with remainder 1000, under half. The last is 3001 − 1000 = 2001 g, so the shares are 1.000
    // and 2.001.
    partes.push_back(double(liquidoG - soma) / 1000.0);
    return partes;
}

bool LeituraPallet::PesaPalletTendal(double liquido)
{
    // The counter before the weighing, which FimPesagemTendal restores or shows once the
    // confirmation ends its transaction.
    m_contadorPesagem = e.contador_caixas;
    std::vector<double> pesos;
    for (const CaixaTendal &c : m_tendal)
        pesos.push_back(c.pesoLoteEntrada);
    const std::optional<std::vector<double>> partes = RepartePesoPallet(pesos, liquido);
    // With no shares the pallet is refused before any box is read: the transaction is ended with
    // false and the connection marked rollback-only.
    if (!partes) {
        Operator::current().MostraMensagem(textos::palletSemPeso, 20, true);
        e.CodBarra.clear();
        e.GravaTransacao(false);
        e.conexao().rollbackOnly() = true;
        return false;
    }
    // Scoped so that every return turns the tendal flag off, clears the current code and removes
    // the screen's share, after which pesoEstabilizado is the scale's own again.
    struct Pesando {
        EstadoDetalhe &e;
        TelaPallet &t;
        explicit Pesando(EstadoDetalhe &e, TelaPallet &t) : e(e), t(t) { e.vLendoPalletTendal = true; }
        ~Pesando()
        {
            t.defineParte(std::nullopt);
            e.vLendoPalletTendal = false;
            e.CodBarra.clear();
        }
    } pesando(e, m_tela);
    e.EtiquetaClienteUnica = false;
    for (size_t i = 0; i < m_tendal.size(); ++i) {
        // The first box reads with EtiquetaClienteUnica false, and every later box with it true.
        e.EtiquetaClienteUnica = i > 0;
        e.CodBarra = m_tendal[i].codbarEtiqueta;
        // The box's share becomes what pesoEstabilizado returns while it is read; shares and boxes
        // go in the same order.
        m_tela.defineParte((*partes)[i]);
        m_leitura.ProcessaLeituraCaixa();
        if (!e.gravou) {
            // The scale weighed the whole pallet: a box left out leaves nothing of it.
            e.conexao().rollbackOnly() = true;
            e.EtiquetaClienteUnica = false;
            return false;
        }
    }
    // Reset after the loop so the flag does not stay true after the last box.
    e.EtiquetaClienteUnica = false;
    return true;
}

void LeituraPallet::FimPesagemTendal(bool gravou)
{
    // On a failed confirmation the counter goes back to where it was before the weighing;
    // descarrega then plays the rolled-back or accepted effects once.
    if (!gravou)
        e.contador_caixas = m_contadorPesagem;
    m_tela.descarrega(gravou, m_contadorPesagem);
    // Emptied on both outcomes, so cdsPalletTendal shows no pallet once the weighing ends.
    m_tendal.clear();
    e.vLendoPalletTendal = false;
}

} // namespace korva::loadout::pallet
