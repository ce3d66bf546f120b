// Box reads the dock must refuse, through the real detail screen: each check of the read with the
// plant set up to trip it, the exact message and its size, and nothing written by the refused
// read (no link, the box still in stock, the item's totals and log as they were). Then the edges
// of the weight window, first in first out by expiry, near misses that must still be accepted,
// and codes that are no box label at all.
#include "LeituraFixture.h"


#include <functional>
#include <ostream>
#include <vector>

using namespace korva;
using korva::test::ScriptedOperator;

namespace {

// The plant of the box-read fixture, open to the tables of cases below.
class Cena : public korva::test::LeituraFixture {
public:
    using LeituraFixture::almox;
    using LeituraFixture::caixa;
    using LeituraFixture::codigoProduto;
    using LeituraFixture::empresa;
    using LeituraFixture::item;
    using LeituraFixture::pedido;
    using LeituraFixture::planta;
    using LeituraFixture::produto;
    using LeituraFixture::romaneio;

    // Checks the box read of the real detail screen against the small plant of LeituraFixture.
    // Cena exposes the fixture's members and adds helpers that write the database state each check
    // of the read looks at. Tables of Caso build that state and return an Esperado. The
    // parameterised tests then open the screen, read the code and compare the single recorded
    // message, and the pegada snapshot before and after the read. Fixed tables cover the edges of
    // the weight window, first-in-first-out by expiry, codes that are not labels, and logging of
    // over-long codes.
    QVariant q(const QString &sql, const QVariantList &valores = {}) { return planta.sql(sql, valores); }

    void naCaixa(const QString &numero, const QString &atribuicoes)
    {
        // The assignments are spliced into the SQL as text, and only the box number is bound.
        // Callers therefore quote text values themselves, as in NUMERO_LOTE = 'L-12', and every
        // LOTE_ENTRADA row with that number is changed.
        q(QStringLiteral("UPDATE KORVA_PCP.LOTE_ENTRADA SET %1 WHERE NUMERO_CAIXA = $1").arg(atribuicoes), {numero});
    }
    void nosParametros(const QString &atribuicoes)
    {
        // Same splicing as naCaixa, applied to the parameters row of the fixture's company.
        q(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET %1 WHERE CODIGO_EMPRESA = $1::numeric").arg(atribuicoes), {empresa});
    }
    void naLinha(const QString &atribuicoes)
    {
        // Finds the line through the fixture product's SEQUENCIAL_LINHA, so cases change that
        // line's checks without knowing its id.
        q(QStringLiteral("UPDATE KORVA_VEN.LINHA SET %1 WHERE SEQUENCIAL_LINHA = "
                         "(SELECT SEQUENCIAL_LINHA FROM KORVA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = $1::numeric)")
              .arg(atribuicoes),
          {produto});
    }
    void noItem(const QString &atribuicoes)
    {
        // Changes the fixture's single order item, the one every read goes into.
        q(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO SET %1 WHERE SEQUENCIAL_ITEM_PEDIDO = $1::numeric").arg(atribuicoes), {item});
    }
    void noPedido(const QString &atribuicoes)
    {
        // Changes the fixture's single order, which the screen opens on.
        q(QStringLiteral("UPDATE KORVA_VEN.PEDIDO SET %1 WHERE SEQUENCIAL_PEDIDO = $1::numeric").arg(atribuicoes), {pedido});
    }
    QString idCaixa(const QString &numero)
    {
        // The id comes back as text so it can be bound straight into the inserts below, which cast
        // it with ::numeric.
        return q(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1"), {numero}).toString();
    }
    // The database's date `dias` days from today, as the messages print it.
    QString dia(int dias)
    {
        // Formats the date in the database from its current_date, in the form the messages use;
        // for example, dia(-3) is the date three days ago as DD/MM/YYYY.
        return q(QStringLiteral("SELECT to_char(current_date + $1::int, 'DD/MM/YYYY')"), {dias}).toString();
    }
    // Another box of the product already read into the item by an earlier read.
    QString caixaJaLida(int dias, const QString &lote = {})
    {
        // Makes a 20 kg box `dias` days old; a non-empty `lote` is then written as its lot number.
        const QString numero = caixa(20, dias);
        if (!lote.isEmpty())
            naCaixa(numero, QStringLiteral("NUMERO_LOTE = '%1'").arg(lote));
        // The link is inserted directly, with the box's DATA_IMPRESSA copied as DATA_PRODUCAO.
        // Criterion counts then see a box already read, while the box itself is not marked as
        // shipped.
        q(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO, DATA_PRODUCAO) "
                         "SELECT $1::numeric, NUMERO_CAIXA, PESO, DATA_IMPRESSA FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $2"),
          {item, numero});
        return numero;
    }
    void criterio(const QString &tipo, int diaInicial, int diaFinal, int quantidade, const QString &lote = {})
    {
        // The dates are relative to today, and an empty lot is bound as NULL. For example,
        // criterio("P", -5, -1, 1) allows one box produced between five days ago and yesterday.
        q(QStringLiteral("INSERT INTO KORVA_VEN.CRITERIO_EXPEDICAO (SEQUENCIAL_ITEM_PEDIDO, CRITERIO, DATA_INICIAL, DATA_FINAL, "
                         "QUANTIDADE, NUMERO_LOTE) VALUES ($1::numeric, $2, current_date + $3::int, current_date + $4::int, "
                         "$5::numeric, $6)"),
          {item, tipo, diaInicial, diaFinal, quantidade, lote.isEmpty() ? QVariant() : QVariant(lote)});
    }
    // An open return of the box (a return note of an outgoing invoice that holds it).
    QString devolucaoAberta(const QString &numero)
    {
        // Builds an outgoing invoice, a return note on it and a 20 kg return item holding the box,
        // and returns the item's id for the box's ID_ITEM_LOTE_DEVOLUCAO. Calling it twice for one
        // box leaves two open return items for that box.
        const QVariant nota = q(QStringLiteral("INSERT INTO KORVA_FIS.NOTA_SAIDA (CODIGO_EMPRESA, NUMERO_NOTA, SERIE) "
                                               "VALUES ($1::numeric, $2::numeric, '1') RETURNING SEQUENCIAL_NOTA_SAIDA"),
                                {empresa, planta.proximo()});
        const QVariant devolucao = q(QStringLiteral("INSERT INTO KORVA_MAT.NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_SAIDA) VALUES ($1::numeric) "
                                                    "RETURNING ID_NOTA_DEVOLUCAO"),
                                     {nota});
        return q(QStringLiteral("INSERT INTO KORVA_MAT.ITEM_LOTE_DEVOLUCAO (ID_NOTA_DEVOLUCAO, NUMERO_CAIXA, PESO) "
                                "VALUES ($1::numeric, $2, 20) RETURNING ID_ITEM_LOTE_DEVOLUCAO"),
                 {devolucao, numero})
            .toString();
    }
    QString ordemVenda()
    {
        // Creates a sales order with a fresh id and returns the id as text, ready for splicing
        // into naCaixa or noItem.
        return q(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, DESCRICAO) VALUES ($1::numeric, 'O.V.') "
                                "RETURNING ID_ORDEM_VENDA"),
                 {planta.proximo()})
            .toString();
    }
    // The last movement of the box on a pallet (an earlier put-on first); the pallet's id.
    QString movimentoPallet(const QString &numero, int operacao)
    {
        // The pallet is made for the fixture's company and product.
        const QString pallet = q(QStringLiteral("INSERT INTO KORVA_PCP.PALLET (CODIGO_EMPRESA, SEQUENCIAL_PRODUTO) "
                                                "VALUES ($1::numeric, $2::numeric) RETURNING ID_PALLET"),
                                 {empresa, produto})
                                   .toString();
        const QString movimento = QStringLiteral(
            "INSERT INTO KORVA_PCP.PALLET_MOVIMENTACAO (ID_PALLET, ID_LOTE_ENTRADA, OPERACAO, DATA_MOVIMENTACAO) "
            "VALUES ($1::numeric, $2::numeric, $3::smallint, localtimestamp - make_interval(mins => $4::int))");
        // The put-on is dated 60 minutes ago and the given operation now, so the given operation
        // is the box's latest movement. The pallet cases pass 2 (taken off) and 3 (dismantled).
        q(movimento, {pallet, idCaixa(numero), 1, 60});
        q(movimento, {pallet, idCaixa(numero), operacao, 0});
        return pallet;
    }

    // What a read may have written, in one line: every link, the links and stock state of the
    // box, the item's totals and state, every item log row.
    QString pegada(const QString &numero)
    {
        // Everything is joined into one string so a single EXPECT_EQ before and after the read
        // compares it all and prints both sides on mismatch. coalesce gives '-' when no stock row
        // has that number.
        return q(QStringLiteral(
                     "SELECT concat_ws(' | ', "
                     "  'links ' || (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE), "
                     "  'box links ' || (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1), "
                     "  'box shipped ' || (SELECT coalesce(string_agg(EXPEDIDO::text, ',' ORDER BY ID_LOTE_ENTRADA), '-') "
                     "                     FROM KORVA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = $1), "
                     "  'item ' || (SELECT QUANTIDADE_PESO || ' kg ' || QUANTIDADE_EXPEDIDO || ' boxes closed ' || EXPEDIDO "
                     "              FROM KORVA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = $2::numeric), "
                     "  'log ' || (SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG))"),
                 {numero, item})
            .toString();
    }

    static std::string mensagens(const ScriptedOperator &o)
    {
        std::string s;
        // Lists every recorded call, not only dock messages, with its title, size and text, so a
        // failing assertion shows what the screen actually asked or said.
        for (const auto &c : o.calls)
            s += "\n  [" + c.title.toStdString() + " " + std::to_string(c.size) + "] " + c.text.toStdString();
        return s.empty() ? std::string(" (none)") : s;
    }
};

// A case: the plant set up for one outcome, the code read and what the dock must show.
struct Esperado {
    // The code typed into the field, usually a box number made by the case.
    QString codigo;
    QString texto;             // empty: the box is accepted without a word
    // Expected size of the recorded message; accepted cases leave it 0 and it is not checked for
    // them.
    int tamanho = 0;
    // Expected value of the message's longLayout flag.
    bool longo = false;
    std::function<void()> aposAbrir = {};   // with the screen open, before the read
};

struct Caso {
    // The name becomes the test's parameter name through nomeDoCaso, so within one instantiation
    // it must be unique and made only of letters, digits and underscores.
    const char *nome;
    // Runs on the fixture before the screen opens, writes the plant state for this outcome, and
    // returns what the read must do.
    std::function<Esperado(Cena &)> prepara;
};

Esperado aceita(const QString &codigo)
{
    // An expectation with only the code: empty text, size 0 and no step after opening, which is
    // what LinksTheBoxWithoutAWord needs.
    Esperado e;
    e.codigo = codigo;
    return e;
}

std::string nomeDoCaso(const ::testing::TestParamInfo<Caso> &info)
{
    // Gives each parameterised test the case's own name instead of gtest's index.
    return info.param.nome;
}

// gtest prints parameters through a PrintTo found beside the type, so a failing case shows its
// name instead of the bytes of its std::function.
void PrintTo(const Caso &caso, std::ostream *os)
{
    *os << caso.nome;
}

// One open-return text is shared by ReturnStillOpen and TwoReturnsOpenWhereOneMayBe, which must
// give the same refusal.
const QString textoDevolucao = QStringLiteral(
    "Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em aberto! "
    "É necessário concluir a Devolução para efetuar a saida desta etiqueta!");
// Expected when a block history row carries no message of its own.
const QString textoBloqueio = QStringLiteral(
    "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção! Verifique!");

// ---- Where the box is and what it is ---------------------------------------------------------

std::vector<Caso> casosDaCaixa()
{
    return {
        {"ShippedAMinuteAgo",
         [](Cena &t) {
             // The box is linked to the fixture item by hand, as an earlier shipment of it would
             // be.
             const QString n = t.caixa();
             t.q(QStringLiteral("INSERT INTO KORVA_VEN.ITEM_PEDIDO_LOTE (SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) "
                                "VALUES ($1::numeric, $2, 20)"),
                 {t.item, n});
             // The link is moved back one minute, and its time is read only after the shift, so
             // the expected text carries the exact DD/MM/YYYY HH24:MI:SS the message prints.
             t.q(QStringLiteral("UPDATE KORVA_VEN.ITEM_PEDIDO_LOTE SET DATA_MOVIMENTACAO = DATA_MOVIMENTACAO - interval '1 minute' "
                                "WHERE NUMERO_CAIXA = $1"),
                 {n});
             const QString quando = t.q(QStringLiteral("SELECT to_char(DATA_MOVIMENTACAO, 'DD/MM/YYYY HH24:MI:SS') "
                                                       "FROM KORVA_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = $1"),
                                        {n})
                                       .toString();
             // The ids are doubles and are printed with 'f' and 0 decimals, so they read as whole
             // numbers without a decimal point or exponent.
             return Esperado{n, QStringLiteral("Este produto já foi expedido no Pedido: %1, Romaneio: %2 em: %3")
                                    .arg(QString::number(t.pedido, 'f', 0), QString::number(t.romaneio, 'f', 0), quando),
                             12};
         }},
        {"Cancelled",
         [](Cena &t) {
             const QString n = t.caixa();
             t.naCaixa(n, QStringLiteral("CANCELADO = 1"));
             return Esperado{n, QStringLiteral("Esta etiqueta está cancelada no sistema. Será necessário fazer o reprocessamento "
                                               "desta caixa!"),
                             20, true};
         }},
        {"BlockedByTheLatestHistoryRow",
         [](Cena &t) {
             // Two block rows are written: an older one from two days ago and one dated now, both
             // blocking. The message of the newer row is the one expected, showing that the latest
             // row decides.
             const QString n = t.caixa();
             const QString historico = QStringLiteral(
                 "INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, "
                 "MENSAGEM_ERRO) VALUES ($1::numeric, $2::numeric, 1, localtimestamp - make_interval(days => $3::int), $4)");
             t.q(historico, {t.idCaixa(n), t.empresa, 2, QStringLiteral("Bloqueio antigo da Produção")});
             t.q(historico, {t.idCaixa(n), t.empresa, 0, QStringLiteral("Retida pela Qualidade: análise microbiológica")});
             return Esperado{n, QStringLiteral("Retida pela Qualidade: análise microbiológica"), 20, true};
         }},
        {"BlockedWithoutAMessage",
         [](Cena &t) {
             const QString n = t.caixa();
             // The row has no date and no message, so the screen falls back to textoBloqueio.
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO) "
                                "VALUES ($1::numeric, $2::numeric, 1)"),
                 {t.idCaixa(n), t.empresa});
             return Esperado{n, textoBloqueio, 20, true};
         }},
        {"InTheReturnWarehouse",
         [](Cena &t) {
             const QString n = t.caixa();
             // A second warehouse of the fixture's company is created, renamed and made the
             // company's return warehouse, with return control on. The box is moved into it, and
             // the message quotes its description.
             const int devolucao = t.planta.almoxarifado(t.empresa);
             t.q(QStringLiteral("UPDATE KORVA_MAT.ALMOXARIFADO SET DESCRICAO = 'Devoluções' WHERE CODIGO_ALMOXARIFADO = $1::numeric"),
                 {devolucao});
             t.naCaixa(n, QStringLiteral("CODIGO_ALMOXARIFADO = %1").arg(devolucao));
             t.nosParametros(QStringLiteral("ALMOXARIFADO_DEVOLUCAO = %1, DEVOLUCAO = 1").arg(devolucao));
             return Esperado{n, QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: "
                                               "\"Devoluções\".\r É Necessário Finalizar o Controle de Qualidade para Transferir "
                                               "esta Etiqueta para o Almoxarifado de Produção!"),
                             18, true};
         }},
        {"ReturnStillOpen",
         [](Cena &t) {
             const QString n = t.caixa();
             // The box points to an open return and is not released.
             t.naCaixa(n, QStringLiteral("ID_ITEM_LOTE_DEVOLUCAO = %1, LIBERADO = 0").arg(t.devolucaoAberta(n)));
             return Esperado{n, textoDevolucao, 20, true};
         }},
        {"TwoReturnsOpenWhereOneMayBe",
         [](Cena &t) {
             const QString n = t.caixa();
             // The box has two open returns, so allowing one pending return still refuses it. The
             // one-return case under the near misses is accepted.
             t.devolucaoAberta(n);
             t.naCaixa(n, QStringLiteral("ID_ITEM_LOTE_DEVOLUCAO = %1, LIBERADO = 0").arg(t.devolucaoAberta(n)));
             t.nosParametros(QStringLiteral("EXPEDIR_COM_UMA_DEV_PENDENTE = 1"));
             return Esperado{n, textoDevolucao, 20, true};
         }},
        {"ProductionSurplus",
         [](Cena &t) {
             const QString n = t.caixa();
             const int lote = t.planta.proximo();
             // The lot parameter marks the box as production surplus that may not be shipped; the
             // same setup with PERMITI_EXPEDIR_SOBRA = 1 is accepted further down.
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, SOBRA_PRODUCAO, "
                                "PERMITI_EXPEDIR_SOBRA) VALUES ($1::numeric, 'Sobra', 1, 0)"),
                 {lote});
             t.naCaixa(n, QStringLiteral("ID_PARAMETRO_LOTE = %1").arg(lote));
             return Esperado{n, QStringLiteral("Não é possível expedir este produto, ele foi produzido como \"Sobra de Produção\", "
                                               "só pode ser lido na Entrada da Desossa!"),
                             20, true};
         }},
        {"OnAHookRack",
         [](Cena &t) {
             const QString n = t.caixa();
             // The box is given a hook-rack id, and the read expects a short-layout message of
             // size 12.
             t.naCaixa(n, QStringLiteral("ID_GANCHEIRA = 77"));
             return Esperado{n, QStringLiteral("Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da "
                                               "gancheira!"),
                             12};
         }},
        {"OfAnotherCompany",
         [](Cena &t) {
             const QString n = t.caixa();
             // A second company with its own warehouse is created and the box moved there; the
             // message names that warehouse's code and the company's name.
             const int outra = t.planta.empresa(QStringLiteral("Frigorífico Serra Azul"));
             const int almoxOutra = t.planta.almoxarifado(outra);
             t.naCaixa(n, QStringLiteral("CODIGO_ALMOXARIFADO = %1").arg(almoxOutra));
             return Esperado{n, QStringLiteral("A caixa não pode ser expedida! Pertence ao Almoxarifado %1 da empresa Frigorífico "
                                               "Serra Azul !")
                                    .arg(almoxOutra),
                             10};
         }},
        {"InAWarehouseHeldForOthers",
         [](Cena &t) {
             const QString n = t.caixa();
             // The fixture's own warehouse, where the box is, is marked as held for others, and
             // the message quotes its code.
             t.q(QStringLiteral("UPDATE KORVA_MAT.ALMOXARIFADO SET TERCEIROS = 1 WHERE CODIGO_ALMOXARIFADO = $1::numeric"), {t.almox});
             return Esperado{n, QStringLiteral("\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro %1 Utilize Categoria de "
                                               "Pedido configurada como \"Retorno Beneficiamento para Terceiros\"")
                                    .arg(t.almox),
                             16, true};
         }},
        {"InAnotherWarehouseHeldForOthersOnAReturnOrder",
         [](Cena &t) {
             const QString n = t.caixa();
             const int cliente = t.planta.cliente();
             const int categoria = t.planta.proximo();
             // The order gets a category for returning goods processed for others. A new warehouse
             // is tied to the customer's entity and held for others. The box stays in the
             // fixture's warehouse, also held for others but not the customer's, so the message
             // names the customer's warehouse and the customer.
             t.q(QStringLiteral("INSERT INTO KORVA_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, "
                                "RETORNO_BENEF_TERCEIRO) VALUES ($1::numeric, 'Retorno Beneficiamento', 1)"),
                 {categoria});
             t.noPedido(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO = %1").arg(categoria));
             // the customer's own warehouse at the plant, and the box in another one held for others
             const int doCliente = t.planta.almoxarifado(t.empresa);
             t.q(QStringLiteral("UPDATE KORVA_MAT.ALMOXARIFADO SET TERCEIROS = 1, ID_ENTIDADE_RELACIONADA = "
                                "(SELECT ID_ENTIDADE FROM KORVA_FIN.CLIENTE WHERE CODIGO_CLIENTE = $2::numeric) "
                                "WHERE CODIGO_ALMOXARIFADO = $1::numeric"),
                 {doCliente, cliente});
             t.q(QStringLiteral("UPDATE KORVA_MAT.ALMOXARIFADO SET TERCEIROS = 1 WHERE CODIGO_ALMOXARIFADO = $1::numeric"), {t.almox});
             return Esperado{n, QStringLiteral("\r\rNão é possível expedir esta etiqueta, pois a mesma não pertence ao "
                                               "\ralmoxarifado %1 do terceiro %2 - Cliente Teste")
                                    .arg(doCliente)
                                    .arg(cliente),
                             16, true};
         }},
        {"SifTheCustomerMayNotReceive",
         [](Cena &t) {
             const QString n = t.caixa();
             // The box carries SIF 4567, and a restriction row bars that SIF for the fixture's
             // customer, whose trade name the message then prints. SifRestrictedForAnotherCustomer
             // is the same setup with the restriction on a different customer.
             t.naCaixa(n, QStringLiteral("CODIGO_SIF = '4567'"));
             t.q(QStringLiteral("UPDATE KORVA_FIN.CLIENTE SET NOME_FANTAZIA = 'Mercado Central' WHERE CODIGO_CLIENTE = $1::numeric"),
                 {t.planta.cliente()});
             t.q(QStringLiteral("INSERT INTO KORVA_VEN.RESTRICAO_SIF (CODIGO_SIF, CODIGO_CLIENTE) VALUES ('4567', $1::numeric)"),
                 {t.planta.cliente()});
             return Esperado{n, QStringLiteral("Não é permitido enviar produtos do SIF 4567 para o cliente Mercado Central"), 20,
                             true};
         }},
    };
}

// ---- The order --------------------------------------------------------------------------------

std::vector<Caso> casosDoPedido()
{
    return {
        {"OrderNotClosed",
         [](Cena &t) {
             // Reopens the order that the fixture's SetUp closed.
             t.noPedido(QStringLiteral("FECHADO = 0"));
             return Esperado{t.caixa(), QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!"), 14};
         }},
        {"OrderCancelledBeforeRegistration",
         [](Cena &t) {
             // The cancellation is written only after the screen has opened, so opening is not
             // affected and only the check made at the read can catch it. The lambda holds `t` by
             // reference, and the fixture outlives the test body.
             return Esperado{t.caixa(), QStringLiteral("Pedido Cancelado. Impossível expedir !"), 28, false,
                             [&t] { t.noPedido(QStringLiteral("SITUACAO = 'C'")); }};
         }},
        {"CustomerBlockedByTheTaxAuthorityBeforeRegistration",
         [](Cena &t) {
             // Same pattern: the tax-authority block on the order appears between opening the
             // screen and the read.
             return Esperado{t.caixa(), QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!"), 14,
                             false, [&t] { t.noPedido(QStringLiteral("SITUACAO_SEFAZ_EXPEDICAO = 'B'")); }};
         }},
        {"RemittanceCustomerBlockedBeforeRegistration",
         [](Cena &t) {
             // Same pattern, for the customer of the remittance note.
             return Esperado{t.caixa(),
                             QStringLiteral("Cliente da Nota de Remessa com Restrição na Sefaz! Não é possível expedir este pedido!"),
                             12, false, [&t] { t.noPedido(QStringLiteral("SITUACAO_SEFAZ_REMESSA = 'B'")); }};
         }},
    };
}

// ---- Dates ------------------------------------------------------------------------------------

std::vector<Caso> casosDeDatas()
{
    return {
        {"ExpiryInsideTheDeliveryLimit",
         [](Cena &t) {
             // 90 days of shelf life, 61 days old: expires in 29 days, one day inside the 30-day limit
             t.nosParametros(QStringLiteral("TRAVA_DATA_VALIDADE_EXPEDICAO = 1, LIMITE_DIAS_ENTREGA = 30"));
             // The box is 61 days old with 90 days of shelf life, so it expires at today + 29,
             // before the limit of today + 30. ExpiryExactlyAtTheDeliveryLimit uses 60 days, which
             // gives today + 30, and is accepted.
             return Esperado{t.caixa(20, 61),
                             QStringLiteral("Data Validade %1 atingiu o prazo de entrega %2!").arg(t.dia(29), t.dia(30)), 17};
         }},
        {"ExpiryLockWithoutShelfLife",
         [](Cena &t) {
             t.nosParametros(QStringLiteral("TRAVA_DATA_VALIDADE_EXPEDICAO = 1, LIMITE_DIAS_ENTREGA = 30"));
             // With the expiry lock on, a product with zero shelf-life days is refused before any
             // date comparison.
             t.q(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET DIAS_VALIDADE = 0 WHERE SEQUENCIAL_PRODUTO = $1::numeric"), {t.produto});
             return Esperado{t.caixa(), QStringLiteral("Produto não possui dias de validade!"), 25};
         }},
        {"ProducedTodayWhereTheItemDoesNotAllowIt",
         [](Cena &t) {
             t.noItem(QStringLiteral("PERMITE_CARREGAR_PRODUCAO_DIA = 0"));
             // A box 0 days old has today's production date, which this item does not allow.
             return Esperado{t.caixa(20, 0), QStringLiteral("Não carregar produtos produzidos hoje !"), 28};
         }},
        {"ProducedAfterTodayOnALineThatChecksIt",
         [](Cena &t) {
             t.naLinha(QStringLiteral("VALIDA_PRODUCAO_EXPEDICAO = 1"));
             // A negative age gives a production date two days in the future, on a line that
             // checks production dates.
             return Esperado{t.caixa(20, -2), QStringLiteral("Etiqueta com data de produção maior que a data do dia!"), 20};
         }},
    };
}

// ---- Palletisation required by the product's line ----------------------------------------------

std::vector<Caso> casosDePallet()
{
    return {
        {"NeverPalletised",
         [](Cena &t) {
             // The line requires palletising, and this box has no pallet movement at all.
             t.naLinha(QStringLiteral("VALIDA_PALLETIZACAO_EXPEDICAO = 1"));
             const QString n = t.caixa();
             return Esperado{n, QStringLiteral("A Etiqueta %1 não está Palletizada!\rA linha desse produto obriga a montagem de "
                                               "pallet!")
                                    .arg(n),
                             20, true};
         }},
        {"TakenOffItsPallet",
         [](Cena &t) {
             t.naLinha(QStringLiteral("VALIDA_PALLETIZACAO_EXPEDICAO = 1"));
             const QString n = t.caixa();
             // The box's latest pallet movement is a take-off, so its message names the pallet it
             // left.
             const QString pallet = t.movimentoPallet(n, 2);
             return Esperado{n, QStringLiteral("A Etiqueta %1 foi retirada do Pallet %2 e neste momento não está Palletizada!")
                                    .arg(n, pallet),
                             20, true};
         }},
        {"OnADismantledPallet",
         [](Cena &t) {
             t.naLinha(QStringLiteral("VALIDA_PALLETIZACAO_EXPEDICAO = 1"));
             const QString n = t.caixa();
             // The box's latest pallet movement is operation 3, reported as a dismantled pallet.
             const QString pallet = t.movimentoPallet(n, 3);
             return Esperado{n, QStringLiteral("A Etiqueta %1 pertence ao Pallet %2 desmontado!").arg(n, pallet), 20, true};
         }},
    };
}

// ---- The item's own criteria ---------------------------------------------------------------------

std::vector<Caso> casosDoItem()
{
    // The shared ending of the three out-of-criterion texts, captured by value in the lambdas that
    // use it.
    const QString fora = QStringLiteral(" fora da especificação dos critérios do pedido!");
    return {
        {"BelowTheItemsMinimumWeight",
         [](Cena &t) {
             t.noItem(QStringLiteral("PESO_MINIMO_EXPEDICAO = 20.5"));
             // The box weighs 20 kg against the item's minimum of 20.5, and both weights print
             // with a decimal comma and three places: 20,000 and 20,500.
             return Esperado{t.caixa(20),
                             QStringLiteral("Peso(%1) inferior ao Peso Mínimo(%2) especificado no Pedido!")
                                 .arg(QStringLiteral("20,000"), QStringLiteral("20,500")),
                             25, true};
         }},
        {"ProductionDateOutsideTheCriterion",
         [fora](Cena &t) {
             // The criterion allows production from ten to eight days ago, and the box is three
             // days old.
             t.criterio(QStringLiteral("P"), -10, -8, 10);
             return Esperado{t.caixa(20, 3), QStringLiteral("Produto com Data de Produção") + fora, 15, true};
         }},
        {"ProducedTodayOutsideTheCriterion",
         [](Cena &t) {
             t.criterio(QStringLiteral("P"), -10, -8, 10);
             // The same criterion, with a box produced today on an item that forbids today's
             // production, gives the combined message instead of the plain production-date one.
             t.noItem(QStringLiteral("PERMITE_CARREGAR_PRODUCAO_DIA = 0"));
             return Esperado{t.caixa(20, 0),
                             QStringLiteral("Data de Produção da caixa fora do \"Critério de Expedição\" e não está permitido "
                                            "carregar produtos produzidos hoje !"),
                             15, true};
         }},
        {"ExpiryOutsideTheCriterion",
         [fora](Cena &t) {
             // The criterion allows expiry 100 to 110 days ahead, while the box expires 87 days
             // ahead (90 days of shelf life less 3).
             t.criterio(QStringLiteral("V"), 100, 110, 10);
             return Esperado{t.caixa(20, 3), QStringLiteral("Produto com Data de Validade") + fora, 15, true};
         }},
        {"LotOutsideTheCriterion",
         [fora](Cena &t) {
             // The criterion names lot L-99, and the box carries lot L-12.
             t.criterio(QStringLiteral("L"), 0, 0, 10, QStringLiteral("L-99"));
             const QString n = t.caixa();
             t.naCaixa(n, QStringLiteral("NUMERO_LOTE = 'L-12'"));
             return Esperado{n, QStringLiteral("Produto com Número de Lote") + fora, 15, true};
         }},
        {"ProductionDateCriterionAlreadyFull",
         [](Cena &t) {
             t.criterio(QStringLiteral("P"), -5, -1, 1);
             // A four-day-old box already fills the one place in the window from five days ago to
             // yesterday. The new box, three days old, is in the same window, and its production
             // date, dia(-3), is the one printed.
             t.caixaJaLida(4);
             return Esperado{t.caixa(20, 3), QStringLiteral("Caixas excedidas na Data de Produção %1!").arg(t.dia(-3)), 20};
         }},
        {"ExpiryCriterionAlreadyFull",
         [](Cena &t) {
             t.criterio(QStringLiteral("V"), 80, 90, 1);
             // The earlier box expires 86 days ahead and the new one 87, both inside the window
             // from 80 to 90 days that allows one box.
             t.caixaJaLida(4);
             // 90 days of shelf life, 3 days old
             return Esperado{t.caixa(20, 3), QStringLiteral("Caixas excedidas na Data de Validade %1!").arg(t.dia(87)), 20};
         }},
        {"LotCriterionAlreadyFull",
         [](Cena &t) {
             t.criterio(QStringLiteral("L"), 0, 0, 1, QStringLiteral("L-12"));
             // The one box allowed for lot L-12 is already linked, so a second L-12 box exceeds
             // it.
             t.caixaJaLida(4, QStringLiteral("L-12"));
             const QString n = t.caixa();
             t.naCaixa(n, QStringLiteral("NUMERO_LOTE = 'L-12'"));
             return Esperado{n, QStringLiteral("Caixas excedidas no Número de Lote L-12!"), 20};
         }},
        {"ObsoleteCriterion",
         [](Cena &t) {
             t.criterio(QStringLiteral("O"), -10, 10, 10);
             // A criterion of type O is refused as obsolete, whatever its dates.
             return Esperado{t.caixa(), QStringLiteral("Critério de expedição usado no item é obsoleto! (Ordem de Produção)"), 26,
                             true};
         }},
    };
}

// ---- Sales orders and contracts ------------------------------------------------------------------

std::vector<Caso> casosDeOrdemDeVenda()
{
    return {
        {"BoxOfASalesOrderOnAnItemWithout",
         [](Cena &t) {
             // The box belongs to a sales order, while the item has none.
             const QString n = t.caixa();
             const QString ov = t.ordemVenda();
             t.naCaixa(n, QStringLiteral("ID_ORDEM_VENDA = %1").arg(ov));
             return Esperado{n, QStringLiteral("Etiqueta não pode ser expedida pois pertence a Ordem de Venda %1").arg(ov), 20, true};
         }},
        {"BoxOfAnotherSalesOrder",
         [](Cena &t) {
             const QString n = t.caixa();
             // The item and the box get two different sales orders, and the message names the
             // item's first and the box's second.
             const QString doItem = t.ordemVenda(), daCaixa = t.ordemVenda();
             t.noItem(QStringLiteral("ID_ORDEM_VENDA = %1").arg(doItem));
             t.naCaixa(n, QStringLiteral("ID_ORDEM_VENDA = %1").arg(daCaixa));
             return Esperado{n, QStringLiteral("Etiqueta não pertence a Ordem Venda %1 - M.I.\rEtiqueta lida foi produzida para a "
                                               "O.V. %2")
                                    .arg(doItem, daCaixa),
                             20, true};
         }},
        {"BoxWithoutContractOnAnItemWithASalesOrder",
         [](Cena &t) {
             const QString ov = t.ordemVenda();
             t.noItem(QStringLiteral("ID_ORDEM_VENDA = %1").arg(ov));
             // The item has a sales order, while the box carries none.
             return Esperado{t.caixa(),
                             QStringLiteral("Etiqueta não pertence a Ordem Venda %1 - M.I.\rEtiqueta lida foi produzida SEM CONTRATO")
                                 .arg(ov),
                             20, true};
         }},
    };
}

// ---- Near misses: set up like a refusal, one detail away, and accepted ---------------------------

std::vector<Caso> casosAceitos()
{
    return {
        {"BlockedThenReleasedByALaterHistoryRow",
         [](Cena &t) {
             const QString n = t.caixa();
             const QString historico = QStringLiteral(
                 "INSERT INTO KORVA_PCP.HIST_BLOQUEIO_LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_EMPRESA, BLOQUEADO, DATA_OPERACAO, "
                 "MENSAGEM_ERRO) VALUES ($1::numeric, $2::numeric, $3::smallint, localtimestamp - make_interval(days => $4::int), "
                 "'Retida pela Qualidade')");
             // A block two days ago followed by a release row dated now: the latest row unblocks,
             // so the box is accepted.
             t.q(historico, {t.idCaixa(n), t.empresa, 1, 2});
             t.q(historico, {t.idCaixa(n), t.empresa, 0, 0});
             return aceita(n);
         }},
        {"OneReturnOpenWhereOneMayBe",
         [](Cena &t) {
             const QString n = t.caixa();
             // A single open return is allowed by EXPEDIR_COM_UMA_DEV_PENDENTE = 1, unlike the
             // two-return case.
             t.naCaixa(n, QStringLiteral("ID_ITEM_LOTE_DEVOLUCAO = %1, LIBERADO = 0").arg(t.devolucaoAberta(n)));
             t.nosParametros(QStringLiteral("EXPEDIR_COM_UMA_DEV_PENDENTE = 1"));
             return aceita(n);
         }},
        {"ReturnedAndReleased",
         [](Cena &t) {
             const QString n = t.caixa();
             // The return exists but the box is released.
             t.naCaixa(n, QStringLiteral("ID_ITEM_LOTE_DEVOLUCAO = %1, LIBERADO = 1").arg(t.devolucaoAberta(n)));
             return aceita(n);
         }},
        {"SurplusThatMayBeShipped",
         [](Cena &t) {
             const QString n = t.caixa();
             const int lote = t.planta.proximo();
             // The same surplus lot as ProductionSurplus, except that it may be shipped.
             t.q(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, DESCRICAO, SOBRA_PRODUCAO, "
                                "PERMITI_EXPEDIR_SOBRA) VALUES ($1::numeric, 'Sobra', 1, 1)"),
                 {lote});
             t.naCaixa(n, QStringLiteral("ID_PARAMETRO_LOTE = %1").arg(lote));
             return aceita(n);
         }},
        {"SifRestrictedForAnotherCustomer",
         [](Cena &t) {
             const QString n = t.caixa();
             t.naCaixa(n, QStringLiteral("CODIGO_SIF = '4567'"));
             // A new entity and customer get the SIF 4567 restriction, so the order's customer is
             // not restricted.
             const QVariant entidade = t.q(QStringLiteral("INSERT INTO KORVA_VEN.ENTIDADE (RAZAO_SOCIAL) VALUES ('Outro') "
                                                          "RETURNING ID_ENTIDADE"));
             const int outro = t.planta.proximo();
             t.q(QStringLiteral("INSERT INTO KORVA_FIN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RAZAO_SOCIAL) "
                                "VALUES ($1::numeric, $2::numeric, 'Outro')"),
                 {outro, entidade});
             t.q(QStringLiteral("INSERT INTO KORVA_VEN.RESTRICAO_SIF (CODIGO_SIF, CODIGO_CLIENTE) VALUES ('4567', $1::numeric)"),
                 {outro});
             return aceita(n);
         }},
        {"ExpiryExactlyAtTheDeliveryLimit",
         [](Cena &t) {
             t.nosParametros(QStringLiteral("TRAVA_DATA_VALIDADE_EXPEDICAO = 1, LIMITE_DIAS_ENTREGA = 30"));
             // A box 60 days old expires exactly at today + 30, the delivery limit, and is still
             // accepted.
             return aceita(t.caixa(20, 60));
         }},
        {"CriterionWithRoomLeft",
         [](Cena &t) {
             t.criterio(QStringLiteral("P"), -5, -1, 2);
             // The quantity is 2 and one box is already linked in the window, so a second box
             // three days old fits.
             t.caixaJaLida(4);
             return aceita(t.caixa(20, 3));
         }},
        {"SalesOrderOfABoxOnAnItemWithoutContractChecks",
         [](Cena &t) {
             const QString n = t.caixa();
             t.naCaixa(n, QStringLiteral("ID_ORDEM_VENDA = %1").arg(t.ordemVenda()));
             // The box carries a sales order, but the item has contract checks turned off.
             t.noItem(QStringLiteral("DESATIVAR_CONTRATO = 1"));
             return aceita(n);
         }},
    };
}

// Two fixture types over the same Cena let refused and accepted cases have separate test bodies
// and separate instantiations.
class LeituraRecusada : public Cena, public ::testing::WithParamInterface<Caso> {};
class LeituraAceita : public Cena, public ::testing::WithParamInterface<Caso> {};

TEST_P(LeituraRecusada, ShowsTheMessageAndWritesNothing)
{
    // The case runs first, so the snapshot taken next already includes its setup.
    const Esperado e = GetParam().prepara(*this);
    const QString antes = pegada(e.codigo);
    auto tela = abreTela();
    // A step run here changes only the order, which pegada does not cover, so it cannot spoil the
    // before and after comparison.
    if (e.aposAbrir)
        e.aposAbrir();
    le(*tela, e.codigo);

    const auto mensagens = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
    // Exactly one recorded call overall, so no question or second message came before or after the
    // refusal.
    ASSERT_EQ(op.calls.size(), 1u) << Cena::mensagens(op);
    ASSERT_EQ(mensagens.size(), 1u) << Cena::mensagens(op);
    EXPECT_EQ(mensagens[0].title, QStringLiteral("MostraMensagem"));
    EXPECT_EQ(mensagens[0].text, e.texto);
    EXPECT_EQ(mensagens[0].size, e.tamanho);
    EXPECT_EQ(mensagens[0].longLayout, e.longo);
    // The screen's own record of a write must stay off after a refused read.
    EXPECT_FALSE(tela->state().gravou);
    EXPECT_EQ(pegada(e.codigo), antes);
    // After a refusal the code field must be left empty, ready for the next read.
    EXPECT_TRUE(tela->EditCodBarra->text().isEmpty());
}

TEST_P(LeituraAceita, LinksTheBoxWithoutAWord)
{
    const Esperado e = GetParam().prepara(*this);
    auto tela = abreTela();
    le(*tela, e.codigo);

    // An accepted read must not ask or say anything, must record a write and must link the box
    // exactly once.
    EXPECT_TRUE(op.calls.empty()) << Cena::mensagens(op);
    EXPECT_TRUE(tela->state().gravou);
    EXPECT_EQ(links(e.codigo), 1);
}

// Each table is its own instantiation, so test names read as
// Box/LeituraRecusada.ShowsTheMessageAndWritesNothing/Cancelled, and so on.
INSTANTIATE_TEST_SUITE_P(Box, LeituraRecusada, ::testing::ValuesIn(casosDaCaixa()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(Order, LeituraRecusada, ::testing::ValuesIn(casosDoPedido()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(Dates, LeituraRecusada, ::testing::ValuesIn(casosDeDatas()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(Pallet, LeituraRecusada, ::testing::ValuesIn(casosDePallet()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(Item, LeituraRecusada, ::testing::ValuesIn(casosDoItem()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(SalesOrder, LeituraRecusada, ::testing::ValuesIn(casosDeOrdemDeVenda()), nomeDoCaso);
INSTANTIATE_TEST_SUITE_P(NearMiss, LeituraAceita, ::testing::ValuesIn(casosAceitos()), nomeDoCaso);

// ---- Weight window: product gross weight 21 kg, minimum 80%, maximum +10%, limit +30% -----------

class JanelaDePeso : public Cena {};

TEST_F(JanelaDePeso, EdgesOfTheMinimumMaximumAndLimit)
{
    // Three outcomes: linked silently, linked after the operator accepts the weight-range
    // question, or refused.
    enum class Resultado { Aceita, PerguntaEAceita, Recusa };
    const QString verifique = QStringLiteral(".\rVerifique Cadastro de Produtos aba \"Geral\" - \"Expedição\", ou o Percentual de "
                                             "Tolerância nos Parâmetros de Vendas, aba \"Expedição\"");
    const struct {
        double peso;
        Resultado resultado;
        QString texto;
    } casos[] = {
        {16.799, Resultado::Recusa, QStringLiteral("PESO INVÁLIDO !\rAbaixo do Limite de 16,80") + verifique},
        {16.800, Resultado::Aceita, {}},
        {23.100, Resultado::Aceita, {}},
        {23.101, Resultado::PerguntaEAceita, {}},
        {27.300, Resultado::PerguntaEAceita, {}},
        {27.301, Resultado::Recusa, QStringLiteral("PESO INVÁLIDO !\rAcima do Limite de 27,30") + verifique},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.peso);
        // Each case has a new box and a new screen, so no state carries over between weights.
        const QString n = caixa(c.peso);
        const QString antes = pegada(n);
        // Weight-range log rows are counted before the read, so only a row added by this read
        // counts.
        const int logsAntes = q(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE DESCRICAO LIKE "
                                               "'(PESO FORA DA FAIXA)%'")).toInt();
        op.calls.clear();
        if (c.resultado == Resultado::PerguntaEAceita)
            op.answerOption(3);   // "Aceita o produto e Continua ?"
        auto tela = abreTela();
        le(*tela, n);

        const auto mensagens = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        const int logs = q(QStringLiteral("SELECT count(*) FROM KORVA_VEN.ITEM_PEDIDO_LOG WHERE DESCRICAO LIKE "
                                          "'(PESO FORA DA FAIXA)%'")).toInt();
        switch (c.resultado) {
        case Resultado::Aceita:
            EXPECT_TRUE(op.calls.empty()) << Cena::mensagens(op);
            EXPECT_EQ(links(n), 1);
            // A box inside the window must leave no weight-range log row.
            EXPECT_EQ(logs, logsAntes);
            break;
        case Resultado::PerguntaEAceita:
            ASSERT_EQ(mensagens.size(), 1u) << Cena::mensagens(op);
            EXPECT_EQ(mensagens[0].title, QStringLiteral("OpcaoPesoForaFaixa"));
            EXPECT_EQ(links(n), 1);
            // Accepting the question writes exactly one weight-range log row besides linking the
            // box.
            EXPECT_EQ(logs, logsAntes + 1);
            break;
        case Resultado::Recusa:
            ASSERT_EQ(mensagens.size(), 1u) << Cena::mensagens(op);
            EXPECT_EQ(mensagens[0].text, c.texto);
            EXPECT_EQ(mensagens[0].size, 19);
            EXPECT_TRUE(mensagens[0].longLayout);
            // A refusal on weight writes nothing that pegada covers.
            EXPECT_EQ(pegada(n), antes);
            break;
        }
        // No queued answer may be left over, or it would answer a question in the next case.
        EXPECT_TRUE(op.optionAnswers.empty());
    }
}

// ---- First in, first out by expiry: alert from 2 days, block from 5 ----------------------------

class PepsPorValidade : public Cena {};

TEST_F(PepsPorValidade, YoungerBoxesWarnThenRefuse)
{
    // The line checks first-in-first-out by expiry, warns from 2 days of difference and refuses
    // from 5.
    naLinha(QStringLiteral("HABILITA_PEPS = 2, DIAS_ALERTA_PEPS = 2, DIAS_BLOQUEIO_PEPS = 5"));
    // This box stays in stock through every case as the oldest free one; each read box is compared
    // against its expiry.
    caixa(20, 10);   // the oldest free box: expires in 80 days
    const QString texto = QStringLiteral("Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de "
                                         "Validade mais antiga disponível no estoque.");
    enum class Resultado { Aceita, AvisaEAceita, Recusa };
    const struct {
        int diasMaisNova;
        Resultado resultado;
    } casos[] = {
        {1, Resultado::Aceita},
        {2, Resultado::AvisaEAceita},
        {3, Resultado::AvisaEAceita},
        {4, Resultado::AvisaEAceita},
        {5, Resultado::Recusa},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.diasMaisNova);
        // A box 10 - d days old expires d days after the oldest box. For example, d = 2 gives an
        // 8-day-old box expiring at day 82, two days later, so it warns; d = 5 is refused.
        const QString n = caixa(20, 10 - c.diasMaisNova);
        const QString antes = pegada(n);
        op.calls.clear();
        auto tela = abreTela();
        le(*tela, n);

        const auto mensagens = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
        if (c.resultado == Resultado::Aceita) {
            EXPECT_TRUE(op.calls.empty()) << Cena::mensagens(op);
        } else {
            ASSERT_EQ(mensagens.size(), 1u) << Cena::mensagens(op);
            EXPECT_EQ(mensagens[0].text, texto);
            EXPECT_EQ(mensagens[0].size, 16);
            EXPECT_TRUE(mensagens[0].longLayout);
            // The message offers details, which the screen fills from the product code and base
            // date checked below.
            EXPECT_TRUE(mensagens[0].details);
            // same text, told apart by the window's heading
            EXPECT_EQ(mensagens[0].nature, c.resultado == Resultado::Recusa ? forms::NaturezaMensagem::Recusa
                                                                            : forms::NaturezaMensagem::Aviso);
            // the details panel lists the product's labels older than this box's expiry
            EXPECT_EQ(tela->state().codigo_produto_msg, QString::number(codigoProduto));
            // The base date is the read box's own expiry, 90 - 10 + d days from today; for d = 3
            // that is dia(83).
            EXPECT_EQ(tela->state().data_base_msg.date().toString(QStringLiteral("dd/MM/yyyy")), dia(90 - 10 + c.diasMaisNova));
        }
        if (c.resultado == Resultado::Recusa) {
            EXPECT_FALSE(tela->state().gravou);
            EXPECT_EQ(pegada(n), antes);
        } else {
            // A warned box is still linked, like a silent one.
            EXPECT_TRUE(tela->state().gravou);
            EXPECT_EQ(links(n), 1);
        }
    }
}

// ---- Codes that are no box label ------------------------------------------------------------------

class CodigoInvalido : public Cena {};

TEST_F(CodigoInvalido, GivesAClearMessageAndWritesNothing)
{
    const QString parametrizar =
        QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !");
    const QString invalido = QStringLiteral("Código de barra inválido !");
    const struct {
        const char *nome;
        QString codigo;
        QString inicio;   // the start of the message; empty: no message at all
        // Expected size of the message, checked only when a message is expected.
        int tamanho;
    } casos[] = {
        {"empty", QString(), {}, 0},
        {"blanks", QStringLiteral("   "), {}, 0},
        {"one character", QStringLiteral("7"), parametrizar, 19},
        {"200 characters", QString(200, u'9'), parametrizar, 19},
        // longer than any label: refused before any layout is looked up
        {"201 characters", QString(201, u'9'), invalido, 28},
        {"10,000 characters", QString(10000, u'7'), invalido, 28},
        {"control character inside", QStringLiteral("1000") + QChar(0x01) + QStringLiteral("106"), invalido, 28},
        {"escape and delete", QChar(0x1b) + QStringLiteral("100001") + QChar(0x7f), invalido, 28},
        {"accented letter", QStringLiteral("1000010É"), invalido, 28},
        {"full-width digits", QStringLiteral("１２３４５６７８"), invalido, 28},
        {"drop table", QStringLiteral("'; DROP TABLE X;--"), parametrizar, 19},
        {"drop a real table", QStringLiteral("'; DROP TABLE KORVA_VEN.ITEM_PEDIDO_LOTE;--"), parametrizar, 19},
        {"or 1=1", QStringLiteral("10000106' OR '1'='1"), parametrizar, 19},
        // eight characters: the length of a box number, so it reaches the read routine
        {"or 1 in eight", QStringLiteral("0' OR '1"), QStringLiteral("É necessário informar o Código EAN no Cadastro de Produtos !"), 18},
    };
    // One real box in stock is snapshotted once; after each bad code its pegada must be unchanged.
    const QString emEstoque = caixa();
    const QString antes = pegada(emEstoque);
    // One screen reads every bad code in turn, so each refusal must leave it usable; the real
    // label read at the end shows it still is.
    auto tela = abreTela();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        op.calls.clear();
        le(*tela, c.codigo);
        if (c.inicio.isEmpty()) {
            EXPECT_TRUE(op.calls.empty()) << Cena::mensagens(op);
        } else {
            const auto mensagens = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
            ASSERT_EQ(op.calls.size(), 1u) << Cena::mensagens(op);
            ASSERT_EQ(mensagens.size(), 1u) << Cena::mensagens(op);
            EXPECT_TRUE(mensagens[0].text.startsWith(c.inicio)) << mensagens[0].text.toStdString();
            EXPECT_EQ(mensagens[0].size, c.tamanho);
        }
        EXPECT_FALSE(tela->state().gravou);
        EXPECT_EQ(pegada(emEstoque), antes);
    }
    // to_regclass gives NULL for a table that does not exist, so these checks show the SQL-like
    // codes were read as plain text.
    for (const char *tabela : {"KORVA_VEN.ITEM_PEDIDO_LOTE", "KORVA_PCP.LOTE_ENTRADA", "KORVA_VEN.ITEM_PEDIDO", "KORVA_VEN.PEDIDO"})
        EXPECT_FALSE(q(QStringLiteral("SELECT to_regclass($1)::text"), {QString::fromLatin1(tabela)}).isNull()) << tabela;
    // and the screen still reads a real label
    op.calls.clear();
    // After all the bad codes, the same screen still links a real label without a word.
    le(*tela, emEstoque);
    EXPECT_TRUE(op.calls.empty()) << Cena::mensagens(op);
    EXPECT_EQ(links(emEstoque), 1);
}

// The label-read log takes every read, an over-long one too: the row is written with the code
// cut to its column, and nothing else of the read is.
TEST_F(CodigoInvalido, OverLongCodeIsLoggedCutAndRefused)
{
    const QString emEstoque = caixa();
    // Runs with the label-read log first off and then on, so the log row's presence depends only
    // on the parameter.
    for (const bool log : {false, true}) {
        planta.sql(QStringLiteral("UPDATE KORVA_VEN.PARAMETROS SET ATIVA_CONTROLE_LOG_ETIQUETA = $1 WHERE CODIGO_EMPRESA = $2"),
                   {log ? 1 : 0, empresa});
        for (const int tamanho : {201, 10000}) {
            SCOPED_TRACE(testing::Message() << "log " << log << ", " << tamanho << " characters");
            QString codigo;
            // The digits cycle 0 to 9, so the stored text shows exactly where the code was cut.
            for (int i = 0; i < tamanho; ++i)
                codigo += QChar(u'0' + i % 10);
            const QString antes = pegada(emEstoque);
            const int linhas = q(QStringLiteral("SELECT count(*) FROM KORVA.LOG_LEITURA_ETIQUETA")).toInt();
            op.calls.clear();
            auto tela = abreTela();
            // The blanks around the code are absent from the logged value, which must equal the
            // first 200 digits.
            le(*tela, QStringLiteral("  ") + codigo + QStringLiteral(" "));
            const auto m = op.callsOf(ScriptedOperator::Kind::MensagemExpedicao);
            ASSERT_EQ(op.calls.size(), 1u) << Cena::mensagens(op);
            ASSERT_EQ(m.size(), 1u);
            EXPECT_EQ(m[0].text, QStringLiteral("Código de barra inválido !"));
            EXPECT_EQ(m[0].size, 28);
            EXPECT_FALSE(tela->state().gravou);
            EXPECT_EQ(pegada(emEstoque), antes);
            // A log row is added only when the log is on; for example, with the log on and 10,000
            // characters, one row holding codigo.left(200).
            EXPECT_EQ(q(QStringLiteral("SELECT count(*) FROM KORVA.LOG_LEITURA_ETIQUETA")).toInt(), linhas + (log ? 1 : 0));
            if (log)
                EXPECT_EQ(q(QStringLiteral("SELECT CODBAR FROM KORVA.LOG_LEITURA_ETIQUETA ORDER BY ID_LOG_LEITURA_ETIQUETA DESC "
                                           "LIMIT 1")).toString(),
                          codigo.left(200));
        }
    }
}

} // namespace
