/*
 * Takes shipped boxes back off a load while the detail screen is in reversal mode. RotinaEstorno
 * keeps its data in EstadoDetalhe and reaches the screen only through TelaEstorno. Each instance
 * registers itself in a static map keyed by its state, so EstornaLeitura, called from the read
 * path, can find it. AutorizaEstorno checks the user's right and asks for a batch size and reason,
 * and LigaEstorno and DesligaEstorno switch the mode. EstornaCaixa and EstornaCaixaSemEtiqueta
 * build a Bloco from the box's link rows, executa undoes it in one transaction, and fimDoLote
 * counts each box and ends the mode when the batch is done.
 */
#include "RotinaEstorno.h"

#include "loadout/EstadoDetalhe.h"
#include "loadout/RotinaLeitura.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"

#include <QHash>
#include <cmath>

namespace korva::loadout::estorno {

using forms::Operator;

TelaEstorno::~TelaEstorno() = default;

namespace {

// Keyed by the state's address. The constructor inserts the routine and the destructor removes it;
// this static is created on first use.
QHash<const EstadoDetalhe *, RotinaEstorno *> &rotinas()
{
    static QHash<const EstadoDetalhe *, RotinaEstorno *> r;
    return r;
}

QString inteiro(const QVariant &v)
{
    // db::nz of the value with no decimals, so a code of 1234 gives "1234" for the log and the
    // screen.
    return QString::number(db::nz(v), 'f', 0);
}

// The links of a box number in the current order, with what the reversal needs of the box record
// that shipped it and of that record's previous lot (a composed product received from outside).
const char *const sqlNumeroCaixaEstorno =
    "SELECT /*PRG #7843*/ l.ID_ITEM_PEDIDO_LOTE, l.SEQUENCIAL_ITEM_PEDIDO, l.NUMERO_CAIXA, pr.CODIGO_PRODUTO, "
    "       le.ID_LOTE_ENTRADA, coalesce(le.ID_GANCHEIRA, 0) AS ID_GANCHEIRA, "
    "       CASE WHEN ir.SEQUENCIAL_PRODUTO_ORIGEM IS NOT NULL THEN 1 ELSE 0 END AS PRODUTO_COMPOSTO_ESTORNO, "
    "       la.ID_LOTE_ENTRADA AS ID_LOTE_ENTRADA_COMPOSTO, la.ESPECIE_MOVIMENTO AS ESP_MOVIMENTO_COMPOSICAO, "
    "       la.PESO AS PESO_COMPOSICAO, la.TIPO_MOVIMENTO AS TIPO_MOVIMENTO_COMPOSTO, "
    "       la.NUMERO_CAIXA AS NUMERO_CAIXA_COMPOSICAO, la.ID_PARAMETRO_LOTE AS ID_PARAMETRO_LOTE_COMPOSICAO, "
    "       la.QUANTIDADE AS QUANTIDADE_COMPOSICAO, la.CODIGO_ALMOXARIFADO AS CODIGO_ALMOXARIFADO_COMPOSICAO, "
    "       la.SEQUENCIAL_PRODUTO "
    "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
    "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
    "  LEFT JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = coalesce(l.SEQUENCIAL_PRODUTO, i.SEQUENCIAL_PRODUTO) "
    "  LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_ITEM_PEDIDO_LOTE = l.ID_ITEM_PEDIDO_LOTE "
    "  LEFT JOIN KORVA_PCP.LOTE_ENTRADA la ON la.ID_LOTE_ENTRADA = le.ID_LOTE_ANTERIOR "
    "  LEFT JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO ir ON ir.ID_ITEM_RECEPCAO_PRODUTO = la.ID_ITEM_RECEPCAO_PRODUTO "
    " WHERE l.NUMERO_CAIXA = :NUMERO_CAIXA AND i.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO "
    " ORDER BY l.ID_ITEM_PEDIDO_LOTE";

// The package function does the reversal and returns, as ESTORNADAS, the number of links it
// removed. ID_LINHA_PRODUCAO_COMPOSICAO is always bound null here.
const char *const sqlEstorna =
    "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ESTORNA(:SEQUENCIAL_ITEM_PEDIDO, :NUMERO, :CODIGO_PRODUTO, "
    "  :USUARIO, :DATA_OPERACAO, :QUANTIDADE, :MOTIVO_ESTORNO, :QUARTEIO, :PRODUTO_COMPOSTO, :ID_LOTE_ENTRADA_COMPOSICAO, "
    "  :ESPECIE_MOVIMENTO_COMPOSICAO, :PESO_COMPOSICAO, :TIPO_MOVIMENTO_COMPOSTO, :NUMERO_CAIXA_COMPOSICAO, "
    "  :ID_PARAMETRO_LOTE_COMPOSICAO, :QUANTIDADE_COMPOSICAO, :CODIGO_ALMOXARIFADO_COMPOSICAO, :SEQUENCIAL_PRODUTO, "
    "  :ID_LINHA_PRODUCAO_COMPOSICAO) AS ESTORNADAS";

// Shared by two refusals: the box has no links in the order, and executa removed nothing.
const QString textoNaoExpedido = QStringLiteral("Este produto não foi expedido !");

// Thrown only by Impl::recusa and caught in EstornaCaixa, so a refusal ends the read with false
// wherever it happens.
struct FimEstorno {};

} // namespace

struct RotinaEstorno::Impl {
    Impl(EstadoDetalhe &e, TelaEstorno &t) : e(e), tela(t) {}
    EstadoDetalhe &e;
    TelaEstorno &tela;

    [[noreturn]] void recusa(const QString &texto, int tamanho, bool longo = false)
    {
        // The message, the refused transaction and the cleared fields all come before the throw,
        // so the catch has nothing left to clean up.
        Operator::current().MostraMensagem(texto, tamanho, longo, false, forms::NaturezaMensagem::Recusa);
        e.GravaTransacao(false);
        e.CodBarra.clear();
        tela.limpaCampos();
        throw FimEstorno{};
    }

    bool loteAutorizado() const
    {
        // All three must hold: mode on, a positive batch quantity and a non-blank user. A zero
        // quantity therefore refuses every box.
        return e.Estorno && e.quantidadeEstorno > 0 && !e.UsuarioEstorno.trimmed().isEmpty();
    }

    // The composition whose parts go together (none: only the box itself).
    QVariant codigoComposicao(bool comGrupo, bool codigoQuarto) const
    {
        // An open grid needs rows and a selected row. Checks run in order: a CAPOTE component
        // gives its own product; otherwise a capote composition read by a quarter code gives the
        // item's product; otherwise, with comGrupo, a visible composition box and an open grid,
        // the component's product; otherwise null.
        const bool gradeAberta = e.Q_Composicao.rowCount() > 0 && e.linhaComposicao >= 0;
        if (gradeAberta && db::nz(e.componente(QStringLiteral("CAPOTE"))) == 1)
            return e.componente(QStringLiteral("CODIGO_PRODUTO"));
        if (e.vComposicaoCapote && codigoQuarto)
            return e.item(QStringLiteral("CODIGO_PRODUTO"));
        if (comGrupo && tela.composicaoVisivel() && gradeAberta)
            return e.componente(QStringLiteral("CODIGO_PRODUTO"));
        return QVariant();
    }

    struct Bloco {
        // caixa points into a query owned by the caller and must outlive executa.
        // EstornaCaixaSemEtiqueta leaves it null, so its blocks are never treated as composed.
        double item = 0;
        QString numero;
        QVariant codigoProduto;
        int quarteio = 0;
        const db::Query *caixa = nullptr;   // the link's row with its previous lot, when composed
    };
    // The block, the shelf place and the log row as one unit of work; the number of links removed.
    struct Resultado {
        int estornadas = 0;
        // True when the box's shelf place could not be restored because another lot occupies it.
        bool reprocessar = false;
    };
    Resultado executa(const Bloco &b, const QString &logProduto, const QString &logCodigo);
    void fimDoLote();
    void aposEstorno(double item, const QString &codigoProduto);
};

RotinaEstorno::RotinaEstorno(EstadoDetalhe &estado, TelaEstorno &tela) : d(std::make_unique<Impl>(estado, tela))
{
    // A second routine on the same state replaces the first one's entry.
    rotinas().insert(&estado, this);
}

RotinaEstorno::~RotinaEstorno()
{
    rotinas().remove(&d->e);
}

RotinaEstorno *RotinaEstorno::de(const EstadoDetalhe &estado)
{
    return rotinas().value(&estado, nullptr);
}

bool EstornaLeitura(EstadoDetalhe &estado, const QString &numeroCaixa)
{
    // Without a registered routine, FuncaoIndisponivel is called and the read gets false.
    if (RotinaEstorno *r = RotinaEstorno::de(estado))
        return r->EstornaCaixa(numeroCaixa);
    FuncaoIndisponivel(QStringLiteral("estorno de caixas"));
    return false;
}

// ---- The mode ---------------------------------------------------------------------------------

bool RotinaEstorno::AutorizaEstorno(const QString &usuario, const PedeLote &pedeLote)
{
    EstadoDetalhe &e = d->e;
    // 1. Employee rows name their database user in any letter case.
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ PERMITE_ESTORNO_EXPEDICAO FROM KORVA_RH.FUNCIONARIO "
        " WHERE lower(trim(USERNAME)) = lower(trim(:USUARIO))"));
    q.bind(QStringLiteral("USUARIO"), usuario).open();
    // A missing employee row and a right other than 1 both refuse, and neither touches the batch
    // fields.
    if (q.isEmpty() || q.number(QStringLiteral("PERMITE_ESTORNO_EXPEDICAO")) != 1) {
        Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"),
                                    QStringLiteral("O Usuário não tem permissão para efetuar a operação de Estorno!"));
        return false;
    }
    // 2.
    e.quantidadeEstorno = e.quantidadeEstornada = e.codigoMotivoEstorno = 0;
    // The totalization is opened if needed, so its label count can be the dialog's limit.
    if (!e.Q_Totalizacao_Romaneio.isOpen())
        e.AtualizaTotalizacao();
    const int total = int(db::nz(EstadoDetalhe::campo(e.Q_Totalizacao_Romaneio, QStringLiteral("QUANTIDADE_ETIQUETA"))));
    // 3.
    const std::optional<Lote> lote = pedeLote(total);
    // A cancelled dialog leaves quantity and reason at the zero set just above.
    if (!lote)
        return false;
    e.quantidadeEstorno = lote->quantidade;
    e.codigoMotivoEstorno = lote->motivo;
    return true;
}

void RotinaEstorno::LigaEstorno(const QString &usuario)
{
    EstadoDetalhe &e = d->e;
    e.UsuarioEstorno = usuario;
    e.quantidadeEstornada = 0;
    // Estorno is set before mostraModo because mostraModo reads it for the button, title and
    // strip.
    e.Estorno = true;
    d->tela.mostraModo();
}

void RotinaEstorno::DesligaEstorno()
{
    d->e.Estorno = false;
    d->tela.mostraModo();
}

void RotinaEstorno::Impl::fimDoLote()
{
    // Counts each box taken off. With a batch of 3, the third box brings the count to 3, which is
    // not below 3, so the mode ends. Errors closing the manual entry are swallowed so the mode
    // change still stands.
    ++e.quantidadeEstornada;
    if (e.quantidadeEstornada < e.quantidadeEstorno)
        return;
    e.Estorno = false;
    tela.mostraModo();
    try {
        tela.fechaEntradaManual();
    } catch (...) {
    }
}

// ---- One box ----------------------------------------------------------------------------------

RotinaEstorno::Impl::Resultado RotinaEstorno::Impl::executa(const Bloco &b, const QString &logProduto,
                                                           const QString &logCodigo)
{
    // Where the box came from: the place its link (the lowest of this number in the item) left,
    // and the record that shipped it.
    db::Query lugar(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ l.ID_ITEM_PRATELEIRA, le.ID_LOTE_ENTRADA "
        "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
        "  JOIN KORVA_PCP.ITEM_PRATELEIRA ip ON ip.ID_ITEM_PRATELEIRA = l.ID_ITEM_PRATELEIRA "
        "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_ITEM_PEDIDO_LOTE = l.ID_ITEM_PEDIDO_LOTE "
        " WHERE l.SEQUENCIAL_ITEM_PEDIDO = :ITEM AND l.NUMERO_CAIXA = :NUMERO "
        " ORDER BY l.ID_ITEM_PEDIDO_LOTE LIMIT 1"));
    // Read before the reversal call, which removes links, so the place and the shipping record are
    // still reachable through them.
    lugar.bind(QStringLiteral("ITEM"), b.item).bind(QStringLiteral("NUMERO"), b.numero).open();

    db::Query estorna(e.conexao(), QString::fromUtf8(sqlEstorna));
    estorna.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), b.item);
    estorna.bind(QStringLiteral("NUMERO"), b.numero);
    // A null composition product stays null; any other value is sent as a number.
    estorna.bind(QStringLiteral("CODIGO_PRODUTO"), b.codigoProduto.isNull() ? QVariant() : QVariant(db::nz(b.codigoProduto)));
    estorna.bind(QStringLiteral("USUARIO"), e.UsuarioEstorno);
    estorna.bind(QStringLiteral("DATA_OPERACAO"), host::DataHoraServidor());
    estorna.bind(QStringLiteral("QUANTIDADE"), e.quantidadeEstorno);
    estorna.bind(QStringLiteral("MOTIVO_ESTORNO"), e.codigoMotivoEstorno);
    estorna.bind(QStringLiteral("QUARTEIO"), b.quarteio);
    // Composed only when the link row exists and its flag is 1; otherwise every composition
    // parameter below is null.
    const bool composto = b.caixa && b.caixa->number(QStringLiteral("PRODUTO_COMPOSTO_ESTORNO")) == 1;
    estorna.bind(QStringLiteral("PRODUTO_COMPOSTO"), composto ? 1 : 0);
    const auto anterior = [&](const char *coluna) {
        return composto ? b.caixa->value(QString::fromLatin1(coluna)) : QVariant();
    };
    estorna.bind(QStringLiteral("ID_LOTE_ENTRADA_COMPOSICAO"), anterior("ID_LOTE_ENTRADA_COMPOSTO"));
    estorna.bind(QStringLiteral("ESPECIE_MOVIMENTO_COMPOSICAO"), anterior("ESP_MOVIMENTO_COMPOSICAO"));
    estorna.bind(QStringLiteral("PESO_COMPOSICAO"), anterior("PESO_COMPOSICAO"));
    estorna.bind(QStringLiteral("TIPO_MOVIMENTO_COMPOSTO"), anterior("TIPO_MOVIMENTO_COMPOSTO"));
    estorna.bind(QStringLiteral("NUMERO_CAIXA_COMPOSICAO"), anterior("NUMERO_CAIXA_COMPOSICAO"));
    estorna.bind(QStringLiteral("ID_PARAMETRO_LOTE_COMPOSICAO"), anterior("ID_PARAMETRO_LOTE_COMPOSICAO"));
    estorna.bind(QStringLiteral("QUANTIDADE_COMPOSICAO"), anterior("QUANTIDADE_COMPOSICAO"));
    estorna.bind(QStringLiteral("CODIGO_ALMOXARIFADO_COMPOSICAO"), anterior("CODIGO_ALMOXARIFADO_COMPOSICAO"));
    estorna.bind(QStringLiteral("SEQUENCIAL_PRODUTO"), anterior("SEQUENCIAL_PRODUTO"));
    estorna.bind(QStringLiteral("ID_LINHA_PRODUCAO_COMPOSICAO"), QVariant());

    Resultado r;
    // One unit of work: a dock that stops anywhere before the commit leaves the box on the load,
    // its place and the log as they were. Inside a weighing the weighing's transaction holds it.
    const bool propria = !e.conexao().inTransaction();
    db::Transaction t(e.conexao());
    estorna.open();
    r.estornadas = int(estorna.number(QStringLiteral("ESTORNADAS")));
    // Zero means another dock already took the box off. Only a transaction owned here is rolled
    // back.
    if (r.estornadas == 0) {
        // Another dock took it off meanwhile: nothing of this read is kept.
        if (propria)
            t.rollback();
        return r;
    }
    // The shelf place goes back to the box when it is free; the read leaves the box named on its
    // place (marked moved), which counts as free too.
    if (!lugar.isEmpty()) {
        const QVariant idLugar = lugar.value(QStringLiteral("ID_ITEM_PRATELEIRA"));
        const QVariant idCaixa = lugar.value(QStringLiteral("ID_LOTE_ENTRADA"));
        // Puts the shipping record's lot back on its place only if the place is empty or already
        // holds that lot, the lot still exists, and no other place holds it. RETURNING shows
        // whether a row changed.
        db::Query volta(e.conexao(), QStringLiteral(
            "UPDATE /*PRG #7843*/ KORVA_PCP.ITEM_PRATELEIRA ip "
            "   SET ID_LOTE_ENTRADA = :CAIXA, DATA_MOVIMENTACAO = NULL, USUARIO_MOVIMENTACAO = NULL "
            " WHERE ip.ID_ITEM_PRATELEIRA = :LUGAR AND (ip.ID_LOTE_ENTRADA IS NULL OR ip.ID_LOTE_ENTRADA = :CAIXA) "
            "   AND EXISTS (SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA = :CAIXA) "
            "   AND NOT EXISTS (SELECT 1 FROM KORVA_PCP.ITEM_PRATELEIRA o "
            "                    WHERE o.ID_LOTE_ENTRADA = :CAIXA AND o.ID_ITEM_PRATELEIRA <> ip.ID_ITEM_PRATELEIRA) "
            "RETURNING 1 AS VOLTOU"));
        volta.bind(QStringLiteral("CAIXA"), idCaixa).bind(QStringLiteral("LUGAR"), idLugar).open();
        // When nothing changed, the place is checked for a different lot. Only that case asks for
        // reprocessing; a lot already on another place gives no message.
        if (volta.isEmpty()) {
            db::Query ocupado(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ 1 FROM KORVA_PCP.ITEM_PRATELEIRA "
                " WHERE ID_ITEM_PRATELEIRA = :LUGAR AND ID_LOTE_ENTRADA IS NOT NULL AND ID_LOTE_ENTRADA <> :CAIXA"));
            ocupado.bind(QStringLiteral("LUGAR"), idLugar).bind(QStringLiteral("CAIXA"), idCaixa).open();
            r.reprocessar = !ocupado.isEmpty();
        }
    }
    // An item with nothing left to ship is closed again, as the read leaves such an item.
    db::Query completo(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ENCERRA_ITEM(i.SEQUENCIAL_ITEM_PEDIDO, 0) "
        "  FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
        " WHERE i.SEQUENCIAL_ITEM_PEDIDO = :ITEM AND i.EXPEDIDO = 0 "
        "   AND i.QUANTIDADE - CASE WHEN pr.TIPO_UNIDADE_MEDIDA = 'U' THEN coalesce(i.QUANTIDADE_EXPEDIDO, 0) "
        "                           ELSE coalesce(i.QUANTIDADE_PESO, 0) END <= 0"));
    completo.bind(QStringLiteral("ITEM"), b.item).open();
    e.AdicionaLogItemPedido(QStringLiteral("(ESTORNO) - PRODUTO : %1 - PEDIDO : %2 - NUMERO CAIXA : %3")
                                .arg(logProduto, inteiro(e.pedido(QStringLiteral("NUMERO_PEDIDO"))), logCodigo),
                            host::UsuarioBanco(), 0, b.item);
    if (propria) {
        // When an owned commit fails, zero is reported so the caller refuses the read.
        if (!t.commit())
            r.estornadas = 0;
    } else {
        t.commit();   // marks the weighing's outcome accepted; its owner commits
    }
    return r;
}

void RotinaEstorno::Impl::aposEstorno(double item, const QString &codigoProduto)
{
    // 16. The screen after a reversal.
    if (!tela.composicaoVisivel() && !e.vComposicaoCapote)
        tela.atualizaPedidos(db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))));
    // The product code is kept only while the items are refreshed and is cleared afterwards.
    e.CodigoComposicao = codigoProduto;
    // The item refresh is skipped while reading multiple labels or a tendal pallet.
    if (!e.LendoMultiplasEtiquetas && !e.vLendoPalletTendal) {
        tela.atualizaItens(item);
        // A closed item puts the grid on its first row.
        if (db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))) == item && db::nz(e.item(QStringLiteral("EXPEDIDO"))) == 1)
            tela.atualizaItens(0);
    }
    e.CodigoComposicao.clear();
    tela.atualizaTotalizacao();
    tela.limpaCampos();
}

bool RotinaEstorno::EstornaCaixa(const QString &numeroCaixa)
{
    Impl &r = *d;
    EstadoDetalhe &e = r.e;
    // The trimmed scanned code, not numeroCaixa, is what the block sends and what the log records;
    // the links are looked up by numeroCaixa.
    const QString codBarra = e.CodBarra.trimmed();
    try {
        // Only within an authorised batch, whatever path set the mode.
        if (!r.loteAutorizado())
            r.recusa(QStringLiteral("O Usuário não tem permissão para efetuar a operação de Estorno!"), 20);
        // 1.
        LocalizaComponenteCaixa(numeroCaixa);
        // 2. The order's situation now, not as the grid read it.
        const double pedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
        {
            // Read from the order table at this moment, so an order invoiced elsewhere since the
            // grid was loaded is refused.
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ SITUACAO FROM KORVA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"));
            q.bind(QStringLiteral("PEDIDO"), pedido).open();
            if (q.text(QStringLiteral("SITUACAO")) == QLatin1String("F"))
                r.recusa(QStringLiteral("Pedido Faturado. Impossível estornar !"), 28);
        }
        // 3.
        db::Query links(e.conexao(), QString::fromUtf8(sqlNumeroCaixaEstorno));
        links.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).bind(QStringLiteral("SEQUENCIAL_PEDIDO"), pedido).open();
        // 4. Orders with boxes of a warehouse-remittance file are reversed by the file's import.
        if (db::nz(e.parametroLista(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"))) == 1 && !e.ArquivoImportacao) {
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ count(*) AS CONTEM_CAIXAS_LIDAS_PEDIDO FROM KORVA_VEN.ITEM_PEDIDO i "
                "  JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND l.IMPORTADO = 1 "
                " WHERE i.SEQUENCIAL_PEDIDO = :PEDIDO"));
            q.bind(QStringLiteral("PEDIDO"), pedido).open();
            if (q.number(QStringLiteral("CONTEM_CAIXAS_LIDAS_PEDIDO")) > 0)
                r.recusa(QStringLiteral("Não foi possivel estornar a caixa: %1. Pois existem caixas expedidas pelo arquivo de "
                                        "remessa armazenagem. Utilize a opção importação de caixas !").arg(numeroCaixa),
                         18, true);
        }
        // 5.-7. are the block's parameters, below. 8.
        if (links.isEmpty())
            r.recusa(textoNaoExpedido, 28);
        // A box that left on an assembled hook rack goes back with its rack: the read's own check
        // looks at the box in stock and does not see a shipped one.
        if (!e.pesandoGancheira && links.number(QStringLiteral("ID_GANCHEIRA")) != 0)
            r.recusa(QStringLiteral("Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da gancheira!"), 12);
        // 9.
        Impl::Bloco b;
        // The first link row, the oldest by id, gives the item and the composition data.
        b.item = links.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
        b.numero = codBarra;
        b.caixa = &links;
        const QString codigoProduto = inteiro(links.value(QStringLiteral("CODIGO_PRODUTO")));
        // 6.
        b.codigoProduto = r.codigoComposicao(true, codBarra.startsWith(QLatin1Char('R')));
        // 11. A quartering made at shipping for a carcass that had to be weighed.
        const bool rastreio = db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("UTILIZA_ETIQUETA_RAST"))) == 1
                              || db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO"))) == 1;
        // Checked only with label tracking or shipping quartering on and shipping weight
        // confirmation 1. The flag is 1 when the box's shipping lot has a quartering whose first
        // origin is not 'Q'.
        if (rastreio && e.v_confirma_peso_expedicao == 1) {
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ q.ORIGEM FROM KORVA_PCP.QUARTEIO q "
                "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
                " WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA AND le.ID_ITEM_PEDIDO_LOTE = :ID_ITEM_PEDIDO_LOTE "
                " ORDER BY q.ID_QUARTEIO LIMIT 1"));
            q.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa)
                .bind(QStringLiteral("ID_ITEM_PEDIDO_LOTE"), links.value(QStringLiteral("ID_ITEM_PEDIDO_LOTE")))
                .open();
            b.quarteio = !q.isEmpty() && q.text(QStringLiteral("ORIGEM")) != QLatin1String("Q") ? 1 : 0;
        }
        // 10., 12. and 14. as one unit of work.
        const Impl::Resultado feito = r.executa(b, codigoProduto, codBarra);
        // Zero links removed, whether taken by another dock or lost in a failed commit, ends as
        // the not-shipped refusal.
        if (feito.estornadas == 0)
            r.recusa(textoNaoExpedido, 28);
        // 10. Told once nothing is held any more; the box is off the load all the same.
        if (feito.reprocessar)
            Operator::current().MostraMensagem(QStringLiteral("A caixa deve ser Reprocessada antes de voltar ao estoque !"), 18);
        // 13.
        if (e.contador_caixas > 0) {
            --e.contador_caixas;
            r.tela.mostraContador(e.contador_caixas);
        }
        // 14.
        r.tela.somOK();
        // The vehicle is refreshed only when load capacity validation is on.
        if (e.contexto().utilizaValidacaoCapacidadeCarga)
            r.tela.atualizaVeiculo();
        // 15.
        r.fimDoLote();
        // 16.
        r.aposEstorno(b.item, codigoProduto);
        return true;
    } catch (const FimEstorno &) {
        return false;
    }
}

bool RotinaEstorno::EstornaCaixaSemEtiqueta(const QString &idLote)
{
    Impl &r = *d;
    EstadoDetalhe &e = r.e;
    // Not outside an authorised batch: nothing is taken off for a user without the right.
    if (!r.loteAutorizado() || idLote.trimmed().isEmpty())
        return false;
    // 1. Links of this load only.
    db::Query links(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ l.ID_ITEM_PEDIDO_LOTE, l.SEQUENCIAL_ITEM_PEDIDO, l.NUMERO_CAIXA, pr.CODIGO_PRODUTO, "
        "       p.NUMERO_PEDIDO "
        "  FROM KORVA_VEN.ITEM_PEDIDO_LOTE l "
        "  JOIN KORVA_VEN.ITEM_PEDIDO i ON i.SEQUENCIAL_ITEM_PEDIDO = l.SEQUENCIAL_ITEM_PEDIDO "
        "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "  JOIN KORVA_VEN.PRODUTO pr ON pr.SEQUENCIAL_PRODUTO = coalesce(l.SEQUENCIAL_PRODUTO, i.SEQUENCIAL_PRODUTO) "
        " WHERE l.ID_LOTE = :id_lote AND pr.FORMA_MOVIMENTACAO = 'S' AND pr.MOVIMENTACAO_PRODUCAO = 'A' "
        "   AND p.SEQUENCIAL_ROMANEIO = :ROMANEIO "
        " ORDER BY l.ID_ITEM_PEDIDO_LOTE"));
    // Only links of this load, for products with movement form 'S' and production movement 'A'.
    links.bind(QStringLiteral("id_lote"), idLote.trimmed()).bind(QStringLiteral("ROMANEIO"), e.romaneio()).open();
    if (links.isEmpty())
        return false;
    // 2.
    Impl::Bloco b;
    b.item = links.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"));
    // The number sent comes from the link itself, since there is no label to read.
    b.numero = links.text(QStringLiteral("NUMERO_CAIXA"));
    b.codigoProduto = r.codigoComposicao(false, idLote.trimmed().startsWith(QLatin1Char('R')));
    const QString codigoProduto = inteiro(links.value(QStringLiteral("CODIGO_PRODUTO")));
    const Impl::Resultado feito = r.executa(b, codigoProduto, idLote.trimmed());
    if (feito.estornadas == 0)
        return false;
    // 3.
    r.tela.atualizaItens(b.item);
    r.tela.somOK();
    r.fimDoLote();
    r.tela.atualizaTotalizacao();
    return true;
}

void RotinaEstorno::LocalizaComponenteCaixa(const QString &numeroCaixa)
{
    EstadoDetalhe &e = d->e;
    // Acts only with composition rows loaded and an item selected.
    if (e.Q_Composicao.rowCount() == 0 || e.linhaItem < 0)
        return;
    // Finds the first composition child of the item's product whose own composition holds the
    // product of the newest lot with this box number; reorders are left out.
    db::Query q(e.conexao(), QStringLiteral(
        "SELECT /*PRG #7843*/ pc.CODIGO_PRODUTO "
        "  FROM KORVA_VEN.ITEM_PEDIDO i "
        "  JOIN KORVA_VEN.PEDIDO p ON p.SEQUENCIAL_PEDIDO = i.SEQUENCIAL_PEDIDO "
        "  JOIN KORVA_VEN.COMPOSICAO c ON c.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
        "  JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO AND a.CODIGO_EMPRESA = p.CODIGO_EMPRESA "
        "  JOIN KORVA_VEN.PRODUTO pc ON pc.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO_FILHO "
        "  JOIN KORVA_VEN.COMPOSICAO cc ON cc.SEQUENCIAL_PRODUTO = pc.SEQUENCIAL_PRODUTO "
        " WHERE i.SEQUENCIAL_ITEM_PEDIDO = :ITEM AND coalesce(p.REENTREGA, 0) <> 1 "
        "   AND coalesce(pc.ROMANEIO_COMPOSICAO, 0) = 0 "
        "   AND cc.SEQUENCIAL_PRODUTO_FILHO = (SELECT le.SEQUENCIAL_PRODUTO FROM KORVA_PCP.LOTE_ENTRADA le "
        "                                       WHERE le.NUMERO_CAIXA = :NUMERO_CAIXA "
        "                                       ORDER BY le.ID_LOTE_ENTRADA DESC LIMIT 1) "
        " ORDER BY c.ID_COMPOSICAO LIMIT 1"));
    q.bind(QStringLiteral("ITEM"), e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")))
        .bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa)
        .open();
    if (q.isEmpty())
        return;
    const double codigo = q.number(QStringLiteral("CODIGO_PRODUTO"));
    // The first grid row with that product code becomes the current component; with no match, the
    // selection stays as it was.
    for (int linha = 0; linha < e.Q_Composicao.rowCount(); ++linha)
        if (db::nz(e.Q_Composicao.value(linha, QStringLiteral("CODIGO_PRODUTO"))) == codigo) {
            e.linhaComposicao = linha;
            d->tela.selecionaComponente(linha);
            return;
        }
}

} // namespace korva::loadout::estorno
