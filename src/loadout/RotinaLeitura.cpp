#include "RotinaLeitura.h"
#include "RotinaLeituraSql.h"

#include "EstadoDetalhe.h"
#include "DecodificaCodigo.h"
#include "LayoutCodigoBarras.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "forms/Guard.h"
#include "forms/Operator.h"
#include "host/U_KORVA.h"
#include "loads/TF_Verifica_Senha.h"

#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <map>
#include <optional>

namespace korva::loadout {

using namespace sql_leitura;

using forms::Operator;

TelaLeitura::~TelaLeitura() = default;

void FuncaoIndisponivel(const QString &funcao)
{
    Operator::current().MostraMensagem(
        QStringLiteral("Função ainda não disponível nesta versão da expedição: %1. Nada foi gravado.").arg(funcao), 20, true);
}

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString data(const QVariant &v)
{
    return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

QString dataHora(const QVariant &v)
{
    return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Numbers in the dock's messages: Brazilian decimal comma, no thousands separator (as the
// screen and the message window write them), whatever the machine's locale.
QString numero(double v, int casas)
{
    QLocale l(QLocale::Portuguese, QLocale::Brazil);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', casas);
}

QString inteiro(const QVariant &v)
{
    return QString::number(db::nz(v), 'f', 0);
}

// Weights are compared in grams: the windows are products of decimals and must not refuse a
// weight that equals the limit by a rounding error.
long long gramas(double kg)
{
    return std::llround(kg * 1000.0);
}

const QString textoJaExpedido = QStringLiteral("Este produto já foi expedido no Pedido: %1, Romaneio: %2 em: %3");
const QString textoPallets = QStringLiteral("É necessário habilitar a opção \"Leitura de Pallets\" !");
const QString textoInvalido = QStringLiteral("Código de barra inválido !");
const QString textoNaoRegistrada = QStringLiteral("A caixa %1 não foi registrada. Leia a etiqueta novamente.");

// Ends a read at once (the message was shown, or the entry is abandoned on purpose).
struct FimLeitura {};

} // namespace

struct RotinaLeitura::Impl {
    Impl(EstadoDetalhe &e, TelaLeitura &t)
        : e(e), tela(t),
          qNumeroCaixa(e.conexao(), s(sqlNumeroCaixa)),
          qCaixa(e.conexao(), s(sqlCaixa)),
          // the item by its key, or (no key) the order's item for the read product
          qItem(e.conexao(), s(sqlItemLeitura).arg(EstadoDetalhe::sqlLocalizaItem().replace(
                                 QStringLiteral(":SEQUENCIAL_ITEM_PEDIDO"),
                                 QStringLiteral("coalesce(CAST(:SEQUENCIAL_ITEM_PEDIDO AS numeric), (")
                                     + s(sqlItemSemelhante) + QStringLiteral(" LIMIT 1))")))),
          qProduto(e.conexao(), s(sqlProdutoLeitura)),
          qCriterios(e.conexao(), s(sqlCriterios)),
          qRegistra(e.conexao(), QStringLiteral(
              "SELECT /*PRG #7843*/ KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_REGISTRA(:ITEM, :CAIXA, :PESO, :DATA_PRODUCAO, :PRODUTO, "
              "  :QUANTIDADE, :ALMOX, :IMPORTADO, :TERMINAL, :CAPOTE, :TARA, :ACEITA, :ENCERRA, :GANCHEIRA, :PRATELEIRA, "
              "  :PESO_EXPEDIDO, :LOG_TROCA, :PALLET) AS ID")),
          qLocaliza(e.conexao(), s(sqlLocalizaCodigoBarras)),
          qAceito(e.conexao(), s(sqlItemAceitaProduto))
    {
    }

    EstadoDetalhe &e;
    TelaLeitura &tela;
    db::Query qNumeroCaixa, qCaixa, qItem, qProduto, qCriterios, qRegistra;

    // What does not change while one code is being read: asked once per entry, not per use.
    struct Cache {
        bool ativo = false;
        QDate hoje;
        QString numeroCaixa;   // qLocaliza holds the records of this number
    } cache;

    // The records of a box number, once per entry.
    db::Query qLocaliza;
    db::Query qAceito;
    const db::Query &localiza(const QString &numero)
    {
        if (!(cache.ativo && cache.numeroCaixa == numero && qLocaliza.isOpen())) {
            qLocaliza.close();
            qLocaliza.bind(QStringLiteral("NUMERO_CAIXA"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).open();
            cache.numeroCaixa = cache.ativo ? numero : QString();
        }
        return qLocaliza;
    }

    // The label layouts and the plant-code setting are read once for the screen: a change of
    // either counts from the next showing of the screen.
    std::map<int, LayoutCampos> layouts;
    std::optional<bool> imprimeEmpresaTela;
    LayoutCampos layoutDe(int chave)
    {
        const auto it = layouts.find(chave);
        if (it != layouts.end())
            return it->second;
        return layouts.emplace(chave, carregaLayout(chave)).first->second;
    }
    bool imprimeEmpresa()
    {
        if (!imprimeEmpresaTela)
            imprimeEmpresaTela = ImprimeEmpresa();
        return *imprimeEmpresaTela;
    }
    QDate hoje()
    {
        if (cache.ativo && cache.hoje.isValid())
            return cache.hoje;
        const QDate d = host::DataHoraServidor().date();
        if (cache.ativo)
            cache.hoje = d;
        return d;
    }

    // ---- the read in progress ----
    LayoutCampos layout;
    QString numeroCaixa;
    bool caixaAchada = false;     // a record of the company
    bool trocaProduto = false;
    double produtoTroca = 0;      // sequence of the product chosen instead
    double codigoProduto = 0;
    double sequencialProduto = 0;
    double diasValidade = 0;
    double almoxarifado = 0;
    double peso = 0;
    double pesoBrutoLE = 0;
    std::optional<double> pesoExpedidoPendente;   // tendal weighing: written with the link
    QDate dataProducao, dataValidade;
    QString numeroLote;
    double itemLeitura = 0;
    double idInserido = 0;
    // A box of a label-less product registered by a weighing (RegistraCaixaSemEtiqueta).
    bool semEtiqueta = false;
    double idGravado = 0;   // the link the last registration wrote

    QVariant caixa(const char *c) const { return EstadoDetalhe::campo(qCaixa, QString::fromLatin1(c)); }
    QVariant produto(const char *c) const { return EstadoDetalhe::campo(qProduto, QString::fromLatin1(c)); }
    QVariant itemLido(const char *c) const { return EstadoDetalhe::campo(qItem, QString::fromLatin1(c)); }
    double vendas(const char *c) const { return db::nz(EstadoDetalhe::campo(e.Q_Parametro_Venda, QString::fromLatin1(c))); }

    // A refusal: the message, the outcome marked (rolled back when ours), the code forgotten and
    // the scale file switched off. Ends the read.
    [[noreturn]] void rejeita(const QString &texto, int tamanho, bool longo = false, bool detalhes = false)
    {
        if (!texto.isEmpty())
            Operator::current().MostraMensagem(texto, tamanho, longo, detalhes, forms::NaturezaMensagem::Recusa);
        termina();
    }

    [[noreturn]] void termina()
    {
        e.GravaTransacao(false);
        e.CodBarra.clear();
        tela.desligaArquivoBalanca();
        throw FimLeitura{};
    }

    bool abreNumeroCaixa(const QString &numero)
    {
        qNumeroCaixa.close();
        qNumeroCaixa.bind(QStringLiteral("NUMERO_CAIXA"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa()).open();
        return !qNumeroCaixa.isEmpty();
    }

    // The already-shipped message (none for a link younger than 10 seconds: a label read twice).
    void mensagemJaExpedido()
    {
        const QString requisicao = qNumeroCaixa.text(QStringLiteral("REQUISICAO"));
        if (!requisicao.isEmpty())
            Operator::current().MostraMensagem(
                QStringLiteral("Esta Etiqueta foi consumida na Recepção de Produto Documento : %1!").arg(requisicao), 12);
        else if (qNumeroCaixa.number(QStringLiteral("EXIBIR_MENSAGEM_ETQ_EXPEDIDA")) == 1)
            Operator::current().MostraMensagem(
                textoJaExpedido.arg(inteiro(qNumeroCaixa.value(QStringLiteral("SEQUENCIAL_PEDIDO"))),
                                    inteiro(qNumeroCaixa.value(QStringLiteral("SEQUENCIAL_ROMANEIO"))),
                                    dataHora(qNumeroCaixa.value(QStringLiteral("DATA_MOVIMENTACAO")))),
                12);
    }

    bool abreItem(double sequencialItem)
    {
        qItem.close();
        qItem.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), sequencialItem != 0 ? QVariant(sequencialItem) : QVariant());
        qItem.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
        qItem.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
        qItem.bind(QStringLiteral("ITEM_ATUAL"), db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"))));
        qItem.open();
        return !qItem.isEmpty();
    }

    // The read product (at most once per read: the read starts with it closed).
    bool abreProduto(double codigo)
    {
        if (qProduto.isOpen() && !qProduto.isEmpty() && qProduto.number(QStringLiteral("CODIGO_PRODUTO")) == codigo)
            return true;
        qProduto.close();
        qProduto.bind(QStringLiteral("CODIGO_PRODUTO"), codigo);
        qProduto.bind(QStringLiteral("SEQUENCIAL_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
        qProduto.bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
        qProduto.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
        qProduto.open();
        return !qProduto.isEmpty();
    }

    // What the order of the item read (qItem) says against shipping to it: at registration a
    // cancelled order, else an invoiced one; the tax authority's restrictions; an order already
    // released for invoicing (outside imports at registration).
    struct Recusa {
        QString texto;
        int tamanho;
        bool longo;
    };
    std::optional<Recusa> pedidoImpede(bool registro) const
    {
        const QString situacao = itemLido("SITUACAO_PEDIDO").toString();
        if (registro && situacao == QLatin1String("C"))
            return Recusa{QStringLiteral("Pedido Cancelado. Impossível expedir !"), 28, false};
        if (itemLido("SITUACAO_SEFAZ_EXPEDICAO").toString() == QLatin1String("B"))
            return Recusa{QStringLiteral("Cliente com Restrição na Sefaz! Não é possível expedir este pedido!"), 14, false};
        if (itemLido("SITUACAO_SEFAZ_REMESSA").toString() == QLatin1String("B"))
            return Recusa{QStringLiteral("Cliente da Nota de Remessa com Restrição na Sefaz! Não é possível expedir este pedido!"), 12,
                          false};
        if (!registro && situacao == QLatin1String("F"))
            return Recusa{QStringLiteral("Pedido Faturado. Impossível expedir !"), 28, false};
        if (e.v_forma_faturamento == QLatin1String("P") && db::nz(itemLido("PEDIDO_EXPEDIDO")) == 1
            && !(registro && e.ArquivoImportacao))
            return Recusa{QStringLiteral("O Pedido %1 foi liberado para faturamento.\r\nSerá necessário voltar o pedido para "
                                         "expedição antes de expedir!").arg(inteiro(itemLido("NUMERO_PEDIDO"))),
                          20, true};
        return std::nullopt;
    }

    void processa();
    void verificaCaixa();
    void verificaPesoEDatas();
    void verificaItem();
    void verificaPeps();
    void verificaCriterios();
    void verificaJanelaPeso(double pesoBrutoProduto);
    void decide();
    bool registra(bool aceita, bool encerra);
    void registraNoBanco(bool aceita, bool encerra);
    void aposRegistro(bool aceita);
};

RotinaLeitura::RotinaLeitura(EstadoDetalhe &estado, TelaLeitura &tela) : d(std::make_unique<Impl>(estado, tela)) {}

RotinaLeitura::~RotinaLeitura() = default;

// ---- The read routine -----------------------------------------------------------------------

void RotinaLeitura::ProcessaLeituraCaixa()
{
    Impl &r = *d;
    EstadoDetalhe &e = r.e;
    // The read never ends a transaction it did not open: no commit here of what a weighing holds.
    r.trocaProduto = false;
    r.produtoTroca = 0;
    r.caixaAchada = false;
    r.pesoExpedidoPendente.reset();
    r.idInserido = r.idGravado = 0;
    r.itemLeitura = 0;
    r.qProduto.close();
    e.gravou = false;
    if (e.CodBarra.trimmed().isEmpty())
        return;
    try {
        r.processa();
    } catch (const FimLeitura &) {
    }
    // Registered is what this read inserted and kept (its transaction committed), not any link
    // with that number.
    e.gravou = e.gravou && r.idInserido != 0;
}

void RotinaLeitura::Impl::processa()
{
    const QString codBarra = e.CodBarra.trimmed();
    // 2. The read routine's cut.
    forms::DefineContextoMensagem(codBarra, QString(), 0, 0, 0, 0);
    layout = layoutDe(int(codBarra.size()));
    const std::optional<QString> numero = cortaNumeroCaixa(codBarra, layout, imprimeEmpresa());
    if (!numero)
        rejeita(textoInvalido, 28);
    numeroCaixa = *numero;
    e.banda = bandaDoCodigo(codBarra);

    qCaixa.close();
    qCaixa.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    qCaixa.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
    qCaixa.bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    qCaixa.bind(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")));
    qCaixa.bind(QStringLiteral("ROMANEIO"), e.romaneio());
    qCaixa.open();
    const bool existe = !qCaixa.isEmpty();
    if (existe && cache.ativo)
        cache.hoje = caixa("AGORA").toDate();
    caixaAchada = existe && db::nz(caixa("DA_EMPRESA")) == 1;

    // 3. The return of an outgoing invoice takes only the boxes its physical reception brought back.
    if (!e.pedido(QStringLiteral("SQ_NOTA_SAIDA_DEVOLUCAO")).isNull()) {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ 1 FROM KORVA_MAT.NOTA_DEVOLUCAO nd "
            "  JOIN KORVA_MAT.ENTRADA_NOTA_DEVOLUCAO en ON en.ID_NOTA_DEVOLUCAO = nd.ID_NOTA_DEVOLUCAO "
            "  JOIN KORVA_MAT.NOTA_ENTRADA ne ON ne.ID_NOTA_ENTRADA = en.ID_NOTA_ENTRADA "
            "  JOIN KORVA_MAT.FORNECEDOR f ON f.CODIGO_FORNECEDOR = ne.CODIGO_FORNECEDOR "
            "  JOIN KORVA_VEN.RECEPCAO_PRODUTO rp ON rp.NUMERO_NOTA = ne.NUMERO_NOTA AND rp.SERIE = ne.SERIE "
            "                                    AND rp.ID_ENTIDADE = f.ID_ENTIDADE "
            "  JOIN KORVA_VEN.ITEM_RECEPCAO_PRODUTO irp ON irp.ID_RECEPCAO_PRODUTO = rp.ID_RECEPCAO_PRODUTO "
            " WHERE nd.SEQUENCIAL_NOTA_SAIDA = :NOTA AND irp.NUMERO_CAIXA = :NUMERO_CAIXA LIMIT 1"));
        q.bind(QStringLiteral("NOTA"), e.pedido(QStringLiteral("SQ_NOTA_SAIDA_DEVOLUCAO")))
            .bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).open();
        if (q.isEmpty())
            rejeita(QStringLiteral("Esta etiqueta não pertence a Recepção Física da Nota Entrada que está sendo devolvida!"), 12);
    }
    // 4.
    if (db::nz(e.pedido(QStringLiteral("FECHADO"))) == 0)
        rejeita(QStringLiteral("Atenção o pedido não esta fechado, varifique o Cadastro do Pedido!"), 14);
    // 5.
    if (!e.pesandoGancheira && existe && db::nz(caixa("ID_GANCHEIRA")) != 0)
        rejeita(QStringLiteral("Esta etiqueta pertence a uma gancheira, desmonte a mesma ou informe a etiqueta da gancheira!"), 12);
    // 6.
    if (e.Estorno) {
        FuncaoIndisponivel(QStringLiteral("estorno de caixas"));
        throw FimLeitura{};
    }
    // 7. An open stoppage of the load ends with this read.
    if (!existe || caixa("PARALISACAO_ABERTA").toBool()) {
        db::Query q(e.conexao(), QStringLiteral(
            "UPDATE /*PRG #7843*/ KORVA_PCP.PARALISACAO SET DATA_FINAL = :DATA_FINAL "
            " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO AND DATA_FINAL IS NULL"));
        q.bind(QStringLiteral("DATA_FINAL"), QDateTime::currentDateTime()).bind(QStringLiteral("ROMANEIO"), e.romaneio()).exec();
    }
    // 8. Laboratory analyses of an export order's destination.
    if (existe && !caixa("ID_TABELA_PCP").isNull()) {
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_PCP.VERIFICA_ANALISE_LABORATORIAL(:CAIXA, :PEDIDO) AS M"));
        q.bind(QStringLiteral("CAIXA"), caixa("ID_LOTE_ENTRADA")).bind(QStringLiteral("PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))).open();
        if (!q.isNull(QStringLiteral("M")))
            rejeita(q.text(QStringLiteral("M")), 14, true);
    }
    // 9. Pieces from the code, unless a manual entry or a weighing keeps its own.
    if (!e.ExpedicaoManual && !e.ExpedicaoPesando)
        e.xquantidade = quantidadeDoCodigo(codBarra, layout);
    // 10. Already shipped.
    if (abreNumeroCaixa(numeroCaixa)) {
        mensagemJaExpedido();
        e.vErro = true;
        rejeita(QString(), 0);
    }
    verificaCaixa();
    verificaPesoEDatas();
    verificaItem();
    decide();
}

// Steps 11 to 20: where the box is and what it is.
void RotinaLeitura::Impl::verificaCaixa()
{
    const bool existe = !qCaixa.isEmpty();
    // 11. Outside-party stock and boxes of another company.
    if (caixaAchada && db::nz(caixa("TERCEIROS")) == 1) {
        const QString almox = inteiro(caixa("CODIGO_ALMOXARIFADO"));
        QString texto;
        if (db::nz(e.pedido(QStringLiteral("RETORNO_BENEF_TERCEIRO"))) == 0) {
            texto = QStringLiteral("\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro %1 Utilize Categoria de Pedido "
                                   "configurada como \"Retorno Beneficiamento para Terceiros\"").arg(almox);
        } else if (db::nz(caixa("CODIGO_ALMOXARIFADO")) != db::nz(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO")))) {
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ coalesce(f.CODIGO_FORNECEDOR::text || ' - ' || en.RAZAO_SOCIAL, "
                "                              c.CODIGO_CLIENTE::text || ' - ' || c.RAZAO_SOCIAL) AS TERCEIRO "
                "  FROM KORVA_FIN.CLIENTE c "
                "  LEFT JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :ALMOX "
                "  LEFT JOIN KORVA_VEN.ENTIDADE en ON en.ID_ENTIDADE = a.ID_ENTIDADE_RELACIONADA "
                "  LEFT JOIN KORVA_MAT.FORNECEDOR f ON f.ID_ENTIDADE = en.ID_ENTIDADE "
                " WHERE c.CODIGO_CLIENTE = :CLIENTE"));
            q.bind(QStringLiteral("ALMOX"), caixa("CODIGO_ALMOXARIFADO"))
                .bind(QStringLiteral("CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE"))).open();
            texto = QStringLiteral("\r\rNão é possível expedir esta etiqueta, pois a mesma não pertence ao \ralmoxarifado %1 "
                                   "do terceiro %2")
                        .arg(inteiro(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO"))),
                             q.isEmpty() ? QString() : q.text(QStringLiteral("TERCEIRO")));
        }
        if (!texto.isEmpty()) {
            // Refused without a rollback: nothing of this read is held in a transaction yet.
            Operator::current().MostraMensagem(texto, 16, true);
            e.gravou = false;
            e.CodBarra.clear();
            throw FimLeitura{};
        }
    }
    if (existe && !caixaAchada) {
        Operator::current().MostraMensagem(QStringLiteral("A caixa não pode ser expedida! Pertence ao Almoxarifado %1 da empresa %2 !")
                                               .arg(inteiro(caixa("CODIGO_ALMOXARIFADO")), caixa("EMPRESA_CAIXA").toString()),
                                           10);
        e.vErro = true;   // the entry is abandoned without a further message
        tela.limpaCodigo();
        tela.limpaCarcaca();
        rejeita(QString(), 0);
    }
    // 12. Boxes of this order already shipped by the warehouse-remittance file.
    if (db::nz(e.parametroLista(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"))) == 1 && !e.ArquivoImportacao) {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l "
            "    ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND l.IMPORTADO = 1 "
            " WHERE i.SEQUENCIAL_PEDIDO = :PEDIDO LIMIT 1"));
        q.bind(QStringLiteral("PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))).open();
        if (!q.isEmpty())
            rejeita(QStringLiteral("Não foi possivel expedir a caixa: %1. Pois existem caixas expedidas pelo arquivo de remessa "
                                   "armazenagem. Utilize a opção importação de caixas !").arg(numeroCaixa),
                    18, true);
    }
    // 13. The box.
    if (caixaAchada && caixa("ORIGEM_ETIQUETA").toString() != QLatin1String("E") && db::nz(caixa("PRODUTO_SEM_ETIQUETA")) == 1) {
        e.vErro = true;
        rejeita(QStringLiteral("Atenção! Operação não permitida, o produto %1-%2 não está configurado para utilizar etiquetas!")
                    .arg(inteiro(caixa("CODIGO_PRODUTO")), caixa("DESCRICAO").toString()),
                18, true);
    }
    const QString codBarra = e.CodBarra.trimmed();
    if (e.contexto().versaoControleEstoque == 1 && !caixaAchada && familiaCodigo(codBarra) == FamiliaCodigo::Quarto
        && !tela.modoBalanca())
        rejeita(QStringLiteral("Para leitura de etiqueta de Rastreabilidade é necessário informar a opção Balança!"), 14);
    if (caixaAchada)
        e.origemOp = caixa("ORIGEM_OP").toString();
    if (caixaAchada) {
        // 14. Returned boxes whose return is still open.
        if (!caixa("ID_ITEM_LOTE_DEVOLUCAO").isNull() && db::nz(caixa("LIBERADO")) == 0
            && (vendas("EXPEDIR_COM_UMA_DEV_PENDENTE") == 0 || db::nz(caixa("PROECESSOS_ABERTOS")) > 1))
            rejeita(QStringLiteral("Operação não permitida! Esta etiqueta é de origem \"Devolução\" e a mesma encontra-se em aberto! "
                                   "É necessário concluir a Devolução para efetuar a saida desta etiqueta!"),
                    20, true);
        // 15. Inspection service the customer may not receive.
        if (!caixa("SIF_RESTRITO").isNull())
            rejeita(QStringLiteral("Não é permitido enviar produtos do SIF %1 para o cliente %2")
                        .arg(caixa("SIF_RESTRITO").toString(), e.pedido(QStringLiteral("CLIENTE")).toString()),
                    20, true);
        // 16. Production surplus.
        if (db::nz(caixa("SOBRA_PRODUCAO")) == 1 && db::nz(caixa("PERMITI_EXPEDIR_SOBRA")) == 0)
            rejeita(QStringLiteral("Não é possível expedir este produto, ele foi produzido como \"Sobra de Produção\", só pode ser "
                                   "lido na Entrada da Desossa!"),
                    20, true);
        // 17.
        e.LeuProdutoCompostoBalanca = db::nz(caixa("PRODUTO_COMPOSTO")) == 1;
    }
    const bool produtoSemEtiqueta =
        db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    if (!produtoSemEtiqueta && caixaAchada) {
        // 18.
        if (db::nz(caixa("CANCELADO")) == 1)
            rejeita(QStringLiteral("Esta etiqueta está cancelada no sistema. Será necessário fazer o reprocessamento desta caixa!"),
                    20, true);
        const double almoxDevolucao = vendas("ALMOXARIFADO_DEVOLUCAO");
        if (almoxDevolucao > 0 && almoxDevolucao == db::nz(caixa("CODIGO_ALMOXARIFADO")) && vendas("DEVOLUCAO") == 1)
            rejeita(QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: \"%1\".\r É Necessário "
                                   "Finalizar o Controle de Qualidade para Transferir esta Etiqueta para o Almoxarifado de Produção!")
                        .arg(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("DESCRICAO")).toString()),
                    18, true);
        if (db::nz(caixa("BLOQUEIO_HISTORICO")) == 1 || (caixa("BLOQUEIO_HISTORICO").isNull() && db::nz(caixa("BLOQUEADO")) == 1)) {
            const QString msg = caixa("MENSAGEM_ERRO").toString();
            rejeita(msg.isEmpty() ? QStringLiteral("Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio "
                                                   "Produção! Verifique!")
                                  : msg,
                    20, true);
        }
        e.xquantidade = db::nz(caixa("APURACAO_QUANTIDADE_EXPEDIDA")) == 1 ? std::max(1.0, db::nz(caixa("QUANTIDADE"))) : 1.0;
        codigoProduto = db::nz(caixa("CODIGO_PRODUTO"));
        diasValidade = db::nz(caixa("DIAS_VALIDADE"));
        almoxarifado = db::nz(caixa("CODIGO_ALMOXARIFADO"));
        if (!caixa("CAIXA_ANTERIOR").isNull() && caixa("CAIXA_ANTERIOR").toString() != numeroCaixa) {
            const QString lugar = caixa("POSICAO_ANTERIOR").toString();
            if (db::nz(caixa("VALIDADE_MENOR")) == 1)
                rejeita(QStringLiteral("Esta Etiqueta não pode ser expedida porque existe caixa com data de validade menor.\r\n\r\n"
                                       "Verifique a caixa %1 em %2").arg(caixa("CAIXA_ANTERIOR").toString(), lugar),
                        20, true);
            Operator::current().MostraMensagem(QStringLiteral("A caixa %1 em %2 foi produzida anteriormente. Verifique!")
                                                   .arg(caixa("CAIXA_ANTERIOR").toString(), lugar),
                                               14);
        }
    } else if (!produtoSemEtiqueta) {
        // 19. A label of a box that is not in the company's stock: the product comes from its EAN.
        QVariantMap achado;
        const QString ean = eanDoCodigo(e.CodBarra.trimmed(), layout);
        for (const QString &padrao : padroesEan(ean)) {
            achado = LocalizaProduto(padrao);
            if (!achado.isEmpty())
                break;
        }
        if (achado.isEmpty())
            rejeita(QStringLiteral("É necessário informar o Código EAN no Cadastro de Produtos !"), 18);
        codigoProduto = achado.value(QStringLiteral("CODIGO_PRODUTO")).toDouble();
        diasValidade = achado.value(QStringLiteral("DIAS_VALIDADE")).toDouble();
        db::Query est(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ DATA_ESTORNO, USUARIO_ESTORNO FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO "
            " WHERE NUMERO_CAIXA = :NUMERO_CAIXA ORDER BY DATA_ESTORNO DESC LIMIT 1"));
        est.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).open();
        if (!est.isEmpty())
            rejeita(QStringLiteral("Caixa Estornada no dia %1 por %2")
                        .arg(dataHora(est.value(QStringLiteral("DATA_ESTORNO"))), est.text(QStringLiteral("USUARIO_ESTORNO"))),
                    14);
        if (!abreProduto(codigoProduto))
            rejeita(QStringLiteral("Código do produto inválido !"), 28);
        if (!tela.modoBalanca() && db::nz(produto("PERMITE_TENDAL")) == 0 && db::nz(produto("PRODUTO_SEM_ETIQUETA")) == 0)
            rejeita(QStringLiteral("Etiqueta não Localizada no Estoque!"), 21);
    } else {
        // 20. A product without labels: the product field's.
        codigoProduto = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
        diasValidade = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("DIAS_VALIDADE")));
    }
    if (codigoProduto <= 0)
        rejeita(QStringLiteral("Código do produto inválido !"), 28);
}

// Steps 21 to 25: weight and dates of the read.
void RotinaLeitura::Impl::verificaPesoEDatas()
{
    const QString codBarra = e.CodBarra.trimmed();
    const bool produtoSemEtiqueta =
        db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    // 21. A tendal carcass weighed at shipping: its shipped weight is the scale's, kept in
    // memory and written with the link, so a refused read leaves the box as it was.
    if (caixaAchada && e.origemOp == QLatin1String("T") && e.v_confirma_peso_expedicao == 1 && !e.vLendoPalletTendal)
        pesoExpedidoPendente = tela.pesoEstabilizado();
    // 22.
    if (!e.pesandoGancheira && !e.multiplas_etiquetas && !e.vLendoPalletTendal) {
        if (caixaAchada) {
            const double expedido = db::nz(caixa("PESO_EXPEDIDO"));
            peso = (expedido <= 0 || e.vComposicaoCapote) ? db::nz(caixa("PESO")) : expedido;
            if (pesoExpedidoPendente)
                peso = *pesoExpedidoPendente;
            // With cold shrink a tendal carcass box (no 'R' in its number) weighed at the dock
            // weighs what the scale says.
            else if (e.utiliza_quebra_frio == 1 && tela.modoBalanca() && e.origemOp == QLatin1String("T")
                     && !numeroCaixa.contains(QLatin1Char('R')))
                peso = tela.pesoEstabilizado();
        } else {
            peso = produtoSemEtiqueta ? tela.pesoEstabilizado() : 0;
        }
    }
    if (!produtoSemEtiqueta) {
        if (caixaAchada) {
            pesoBrutoLE = peso + db::nz(caixa("TARA_TOTAL"));
            if (gramas(peso) <= 0)
                rejeita(QStringLiteral("Peso do produto deve ser maior que zero !"), 26);
        } else {
            const PesoCodigo p = pesoDoCodigo(codBarra, layout);
            if (!p.peso)
                rejeita(peso != 0 ? QStringLiteral("Peso do produto inválido !") : QStringLiteral("Peso do produto deve ser maior que zero !"),
                        peso != 0 ? 28 : 26);
            peso = *p.peso;
            if (gramas(peso) <= 0)
                rejeita(QStringLiteral("Peso do produto deve ser maior que zero !"), 26);
            pesoBrutoLE = peso;
        }
    }
    // 23.
    if (e.utiliza_quebra_frio == 1 && e.contexto().versaoControleEstoque == 1 && e.origemOp == QLatin1String("T")
        && familiaCodigo(codBarra) == FamiliaCodigo::Quarto && !tela.modoBalanca())
        rejeita(QStringLiteral("É Necessário informar o Modo de Embarque Balança, para Utilizar a Quebra Frio!"), 14);
    // 24. Dates and lot.
    const QDate hoje = this->hoje();
    if (caixaAchada) {
        const QDate campo = tela.dataProducaoCampo();
        dataProducao = campo.isValid() ? campo : caixa("DATA_IMPRESSA").toDate();
        dataValidade = caixa("DATA_VALIDADE").toDate();
        numeroLote = caixa("NUMERO_LOTE").toString();
    } else {
        dataProducao = dataProducaoDoCodigo(codBarra, layout, hoje);
        if (!dataProducao.isValid())
            rejeita(QStringLiteral("Data inválida !"), 28);
        numeroLote.clear();
    }
    if (!dataValidade.isValid() && dataProducao.isValid())
        dataValidade = dataProducao.addDays(qint64(diasValidade));
    // 25. Expiry lock.
    if (vendas("TRAVA_DATA_VALIDADE_EXPEDICAO") == 1) {
        if (diasValidade < 1)
            rejeita(QStringLiteral("Produto não possui dias de validade!"), 25);
        const int limite = int(vendas("LIMITE_DIAS_ENTREGA"));
        if (diasValidade >= limite && dataValidade.addDays(-limite) < hoje) {
            if (!abreProduto(codigoProduto))
                rejeita(QStringLiteral("Código do produto inválido !"), 28);
            e.vPermiteLiberarProdutoVencido =
                db::nz(produto("PERMITE_EXPEDIR_PROD_VENCIDO")) == 1 && produto("LIBERACAO_VENCIDOS").toBool();
            if (!e.vPermiteLiberarProdutoVencido)
                rejeita(QStringLiteral("Data Validade %1 atingiu o prazo de entrega %2!")
                            .arg(dataValidade.toString(QStringLiteral("dd/MM/yyyy")),
                                 hoje.addDays(limite).toString(QStringLiteral("dd/MM/yyyy"))),
                        17);
        }
    }
}

// Steps 26 to 35: the order item of the product and its rules.
void RotinaLeitura::Impl::verificaItem()
{
    // 26. The item: the current one when it takes the product, else the order's item of that
    // product or of a product it substitutes.
    const double itemAtual = db::nz(e.item(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")));
    const bool composicao = db::nz(e.item(QStringLiteral("COMPOSICAO"))) == 1 || db::nz(e.item(QStringLiteral("CAPOTE"))) == 1;
    if (composicao) {
        itemLeitura = itemAtual;
    } else {
        // the order's item for the product, opened with it (one statement)
        itemLeitura = abreItem(0) ? qItem.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")) : 0;
    }
    if (!abreProduto(codigoProduto))
        rejeita(QStringLiteral("Código do produto inválido !"), 28);
    sequencialProduto = db::nz(produto("SEQUENCIAL_PRODUTO"));
    if (itemLeitura != 0 && (composicao ? abreItem(itemLeitura) : true) && db::nz(e.item(QStringLiteral("RESTANTE"))) > 0) {
        const bool peso = itemLido("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("P");
        forms::DefineContextoMensagem(e.CodBarra.trimmed(), peso ? QStringLiteral(",0.000") : QStringLiteral("0.00"),
                                      db::nz(itemLido("QUANTIDADE_PEDIDO")), db::nz(itemLido("PESADO")),
                                      db::nz(itemLido("QUANTIDADE_MINIMA")), db::nz(itemLido("QUANTIDADE_MAXIMA")));
    }
    // 27. First in, first out.
    verificaPeps();
    // 29. Palletisation.
    if (db::nz(produto("VALIDA_PALLETIZACAO_EXPEDICAO")) == 1) {
        if (!caixaAchada)
            rejeita(QStringLiteral("Foi obtida a Etiqueta %1 porém ela não está Palletizada!").arg(numeroCaixa), 20, true);
        const int operacao = int(db::nz(caixa("OPERACAO_PALLET")));
        const QString pallet = inteiro(caixa("PALLET_MOVIMENTACAO"));
        if (caixa("OPERACAO_PALLET").isNull())
            rejeita(QStringLiteral("A Etiqueta %1 não está Palletizada!\rA linha desse produto obriga a montagem de pallet!").arg(numeroCaixa),
                    20, true);
        if (operacao == 2)
            rejeita(QStringLiteral("A Etiqueta %1 foi retirada do Pallet %2 e neste momento não está Palletizada!").arg(numeroCaixa, pallet),
                    20, true);
        if (operacao == 3)
            rejeita(QStringLiteral("A Etiqueta %1 pertence ao Pallet %2 desmontado!").arg(numeroCaixa, pallet), 20, true);
    }
    const bool temItem = itemLeitura != 0 && !qItem.isEmpty();
    // 30. The slaughter destination's requirements.
    if (temItem && !itemLido("ID_DESTINO_ABATE").isNull()) {
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_PEC.VERIFICA_DESTINO_ABATE(:CAIXA, :DESTINO, :BANDA, :EMPRESA) AS M"));
        q.bind(QStringLiteral("CAIXA"), caixaAchada ? caixa("ID_LOTE_ENTRADA") : QVariant(0));
        q.bind(QStringLiteral("DESTINO"), itemLido("ID_DESTINO_ABATE")).bind(QStringLiteral("BANDA"), e.banda);
        q.bind(QStringLiteral("EMPRESA"), e.empresa()).open();
        if (!q.isNull(QStringLiteral("M")))
            rejeita(q.text(QStringLiteral("M")), 16, true);
    }
    // 31. Composition items are read component by component.
    if (composicao) {
        FuncaoIndisponivel(QStringLiteral("leitura de itens de composição"));
        termina();
    }
    // 32. A product the order does not have.
    if (!temItem) {
        if (!Operator::current().OpcaoProdutoForaPedido())
            termina();
        if (e.multiplas_etiquetas || e.vLendoPalletTendal)
            termina();
        const double escolhido = tela.escolheSubstituto(db::nz(e.item(QStringLiteral("SEQUENCIAL_PRODUTO"))));
        if (escolhido == 0)
            termina();
        if (escolhido == codigoProduto) {
            Operator::current().AvisoProdutoDiferente();
            termina();
        }
        trocaProduto = true;
        itemLeitura = itemAtual;
        if (!abreItem(itemLeitura) || !abreProduto(escolhido))
            rejeita(QStringLiteral("Código do produto inválido !"), 28);
        produtoTroca = db::nz(produto("SEQUENCIAL_PRODUTO"));
    }
    // 33. Sales order and contract.
    if (db::nz(itemLido("DESATIVAR_CONTRATO")) == 0) {
        if (e.contrato_exportacao == QLatin1String("C"))
            rejeita(QStringLiteral("Sistema de validação de Ordem de Venda está com problemas de parametrização!\r%1\r"
                                   "Parâmetro \"Contrato Exportação\" deve ser igual a \"O\"")
                        .arg(host::ValorConfiguracao(QStringLiteral("contato_suporte")).toString()),
                    20, true);
        const QVariant ovItem = itemLido("ID_ORDEM_VENDA");
        const QVariant ovCaixa = caixaAchada ? caixa("ID_ORDEM_VENDA") : QVariant();
        if (ovItem.isNull() && !ovCaixa.isNull())
            rejeita(QStringLiteral("Etiqueta não pode ser expedida pois pertence a Ordem de Venda %1").arg(inteiro(ovCaixa)), 20, true);
        if (!ovItem.isNull() && db::nz(ovItem) != db::nz(ovCaixa)) {
            const QString origem = ovCaixa.isNull() ? QStringLiteral("Etiqueta lida foi produzida SEM CONTRATO")
                                                    : QStringLiteral("Etiqueta lida foi produzida para a O.V. %1").arg(inteiro(ovCaixa));
            rejeita(QStringLiteral("Etiqueta não pertence a Ordem Venda %1 - %2\r%3")
                        .arg(inteiro(ovItem), itemLido("DESTINO").toString(), origem.left(60)),
                    20, true);
        }
    }
    // 34, 35.
    verificaCriterios();
}

void RotinaLeitura::Impl::verificaPeps()
{
    // The warehouse of the read: the box's, else in scale mode the production line's.
    if (caixaAchada && db::nz(caixa("TERCEIROS")) == 1)
        return;
    const int habilita = int(db::nz(produto("HABILITA_PEPS")));
    const bool campanhaSo = (habilita != 1 && habilita != 2) || tela.modoBalanca() || db::nz(produto("ISENTA_PEPS")) != 0;
    if (!campanhaSo && !produto("LIBERACAO_PEPS").toBool() && caixaAchada) {
        const int alerta = int(db::nz(produto("DIAS_ALERTA_PEPS")));
        const int bloqueio = int(db::nz(produto("DIAS_BLOQUEIO_PEPS")));
        const int incluirDevolucao = int(db::nz(e.parametroLista(QStringLiteral("INCLUIR_DEVOLUCAO_PEPS"))));
        const QString base = QStringLiteral("Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de %1 "
                                            "mais antiga disponível no estoque.");
        QDate referencia, menor;
        QString texto;
        bool alertaSufixo = false;
        if (habilita != 1) {
            referencia = dataValidade;
            menor = e.MenorDataValidade(codigoProduto, incluirDevolucao).toDate();
            texto = base.arg(QStringLiteral("Validade"));
        } else {
            const QVariant criterio = itemLido("DATA_CRITERIO");
            const QDate dataCriterio = criterio.isNull() ? QDate(1899, 12, 30) : criterio.toDate();
            referencia = dataProducao;
            menor = e.MenorDataProducao(codigoProduto, incluirDevolucao, dataCriterio, db::nz(itemLido("ID_CAMPANHA_FIFO"))).toDate();
            texto = base.arg(QStringLiteral("Produção"));
            alertaSufixo = true;
        }
        if (menor.isValid() && referencia.isValid() && menor < referencia) {
            e.codigo_produto_msg = QString::number(codigoProduto, 'f', 0);
            e.data_base_msg = QDateTime(referencia, QTime(0, 0));
            const qint64 dias = menor.daysTo(referencia);
            // the message window's details list the campaign's boxes
            if (dias >= alerta || dias >= bloqueio)
                e.PreparaListaCampanha(codigoProduto, habilita != 1 ? 0 : db::nz(itemLido("ID_CAMPANHA_FIFO")),
                                       produto("TEM_CAMPANHA").toBool());
            if (dias >= bloqueio)
                rejeita(texto, 16, true, true);
            if (dias >= alerta)
                Operator::current().MostraMensagem(alertaSufixo ? texto + QStringLiteral("\r\nAlerta!") : texto, 16, true, true,
                                                   forms::NaturezaMensagem::Aviso);
        }
    }
    // 28. FIFO campaigns reserve boxes for their own orders.
    if (caixaAchada && db::nz(itemLido("ID_CAMPANHA_FIFO")) == 0 && produto("TEM_CAMPANHA").toBool()) {
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_VEN.VERIFICA_CAMPANHA_FIFO(:CAIXA, :PRODUTO, :EMPRESA) AS M"));
        q.bind(QStringLiteral("CAIXA"), caixa("ID_LOTE_ENTRADA")).bind(QStringLiteral("PRODUTO"), caixa("SEQUENCIAL_PRODUTO"));
        q.bind(QStringLiteral("EMPRESA"), e.empresa()).open();
        if (!q.isNull(QStringLiteral("M")))
            rejeita(q.text(QStringLiteral("M")), 16, true);
    }
}

void RotinaLeitura::Impl::verificaCriterios()
{
    const QDate hoje = this->hoje();
    const bool produzidoHoje = dataProducao == hoje;
    const bool permiteHoje = db::nz(itemLido("PERMITE_CARREGAR_PRODUCAO_DIA")) == 1;
    const bool manualTerceiro = e.ProdutoTerceiroManual != 0;
    // 34. Only for items without a production table (a weighed label-less box: the minimum
    // weight for every item).
    if (semEtiqueta || itemLido("ID_TABELA_PCP").isNull()) {
        const double minimo = db::nz(itemLido("PESO_MINIMO_EXPEDICAO"));
        if (minimo > 0 && gramas(peso) < gramas(minimo))
            rejeita(QStringLiteral("Peso(%1) inferior ao Peso Mínimo(%2) especificado no Pedido!").arg(numero(peso, 3), numero(minimo, 3)),
                    25, true);
    }
    if (itemLido("ID_TABELA_PCP").isNull()) {
        const QDate validadeItem = itemLido("DATA_VALIDADE").toDate();
        if (validadeItem.isValid() && validadeItem > dataProducao)
            rejeita(QStringLiteral("Data de Produção(%1) da Etiqueta não permitida !Foi fixado no Pedido datas à partir de %2")
                        .arg(dataProducao.toString(QStringLiteral("dd/MM/yyyy")), validadeItem.toString(QStringLiteral("dd/MM/yyyy"))),
                    25, true);
        qCriterios.close();
        if (db::nz(itemLido("CRITERIOS")) > 0) {
            qCriterios.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), itemLeitura);
            qCriterios.bind(QStringLiteral("DATA_PRODUCAO"), dataProducao);
            qCriterios.bind(QStringLiteral("DATA_VALIDADE"), dataValidade);
            qCriterios.bind(QStringLiteral("NUMERO_LOTE"), numeroLote);
            qCriterios.open();
        }
        if (qCriterios.isOpen() && !qCriterios.isEmpty()) {
            bool dentro = false;
            QString primeiro;
            for (qCriterios.first(); !qCriterios.eof(); qCriterios.next()) {
                const QString tipo = qCriterios.text(QStringLiteral("CRITERIO"));
                if (tipo == QLatin1String("O"))
                    rejeita(QStringLiteral("Critério de expedição usado no item é obsoleto! (Ordem de Produção)"), 26, true);
                if (primeiro.isEmpty())
                    primeiro = tipo;
                if (!qCriterios.value(QStringLiteral("DENTRO")).toBool())
                    continue;
                dentro = true;
                if (qCriterios.number(QStringLiteral("QUANTIDADE")) < qCriterios.number(QStringLiteral("EXPEDIDAS")) + 1) {
                    if (tipo == QLatin1String("P"))
                        rejeita(QStringLiteral("Caixas excedidas na Data de Produção %1!").arg(data(dataProducao)), 20);
                    if (tipo == QLatin1String("V"))
                        rejeita(QStringLiteral("Caixas excedidas na Data de Validade %1!").arg(data(dataValidade)), 20);
                    rejeita(QStringLiteral("Caixas excedidas no Número de Lote %1!").arg(numeroLote), 20);
                }
                break;
            }
            if (!dentro) {
                if (primeiro == QLatin1String("P") && produzidoHoje && !permiteHoje && !manualTerceiro)
                    rejeita(QStringLiteral("Data de Produção da caixa fora do \"Critério de Expedição\" e não está permitido carregar "
                                           "produtos produzidos hoje !"),
                            15, true);
                if (primeiro == QLatin1String("P"))
                    rejeita(QStringLiteral("Produto com Data de Produção fora da especificação dos critérios do pedido!"), 15, true);
                if (primeiro == QLatin1String("V"))
                    rejeita(QStringLiteral("Produto com Data de Validade fora da especificação dos critérios do pedido!"), 15, true);
                rejeita(QStringLiteral("Produto com Número de Lote fora da especificação dos critérios do pedido!"), 15, true);
            }
        }
    }
    // 35. Today's production (a box weighed now is today's: not asked of it).
    if (semEtiqueta)
        return;
    if (!permiteHoje && produzidoHoje && !manualTerceiro)
        rejeita(QStringLiteral("Não carregar produtos produzidos hoje !"), 28);
    if (db::nz(produto("VALIDA_PRODUCAO_EXPEDICAO")) == 1 && dataProducao > hoje)
        rejeita(QStringLiteral("Etiqueta com data de produção maior que a data do dia!"), 20);
}

// Step 36: the weight window of the read; a weight outside the limits refuses the read.
void RotinaLeitura::Impl::verificaJanelaPeso(double pesoBrutoProduto)
{
    const double q = std::max(1.0, e.xquantidade);   // a read has at least one piece
    const double g = pesoBrutoProduto;
    e.peso_maximo = (vendas("PESO_MAXIMO_EXPEDICAO") / 100 + 1) * g * q;
    e.peso_minimo = vendas("PESO_MINIMO_EXPEDICAO") / 100 * g * q;
    const double limite = (vendas("PESO_LIMITE_EXPEDICAO") / 100 + 1) * g * q;
    if (db::nz(produto("VALIDAR_LIMITE_PESO")) != 1) {
        if (db::nz(e.parametroLista(QStringLiteral("UTILIZA_PESO_MINIMO"))) == 1) {
            const double minimo = db::nz(itemLido("PESO_MINIMO_EXPEDICAO"));
            if (minimo > 0 && gramas(peso) < gramas(minimo))
                rejeita(QStringLiteral("O PESO MÍNIMO PARA ESTE PRODUTO É %1 KG!").arg(numero(minimo, 2)), 18);
        }
    } else {
        const bool liquido = produto("TIPO_LIMITE_PESO").toString() == QLatin1String("L");
        const double comparado = liquido ? peso : pesoBrutoLE;
        const QString tipo = liquido ? QStringLiteral("Liquido") : QStringLiteral("Bruto");
        QString texto;
        const double maximo = db::nz(produto("PESO_EXPED_MAXIMO")), minimo = db::nz(produto("PESO_EXPED_MINIMO"));
        const QString fim = QStringLiteral(" KG \r\nestipulado no cadastro de produtos!");
        if (maximo > 0 && gramas(comparado) > gramas(maximo))
            texto += QStringLiteral("Produto com Peso %1 acima do limite de %2").arg(tipo, numero(maximo, 2)) + fim;
        if (minimo > 0 && gramas(comparado) < gramas(minimo))
            texto += QStringLiteral("Produto com Peso %1 abaixo do limite de %2").arg(tipo, numero(minimo, 2)) + fim;
        if (!texto.isEmpty())
            rejeita(texto, 18, true);
    }
    const QString verifique = QStringLiteral(".\rVerifique Cadastro de Produtos aba \"Geral\" - \"Expedição\", ou o Percentual de "
                                             "Tolerância nos Parâmetros de Vendas, aba \"Expedição\"");
    if (gramas(peso) > gramas(limite))
        rejeita(QStringLiteral("PESO INVÁLIDO !\rAcima do Limite de ") + numero(limite, 2) + verifique, 19, true);
    const bool sobra = caixaAchada && db::nz(caixa("SOBRA_PRODUCAO")) == 1 && db::nz(caixa("PERMITI_EXPEDIR_SOBRA")) == 1;
    if (gramas(peso) < gramas(e.peso_minimo) && !sobra)
        rejeita(QStringLiteral("PESO INVÁLIDO !\rAbaixo do Limite de ") + numero(e.peso_minimo, 2) + verifique, 19, true);
}

// Steps 36 to 38: the weight window, then the decision on the item.
void RotinaLeitura::Impl::decide()
{
    const double g = trocaProduto ? db::nz(itemLido("PESO_BRUTO")) : db::nz(produto("PESO_BRUTO"));
    verificaJanelaPeso(g);

    // 37.
    const bool peso = itemLido("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("P");
    const bool unidade = itemLido("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U");
    const double pedida = db::nz(itemLido("QUANTIDADE_PEDIDO"));
    const double minima = db::nz(itemLido("QUANTIDADE_MINIMA"));
    const double maxima = db::nz(itemLido("QUANTIDADE_MAXIMA"));
    forms::DefineContextoMensagem(e.CodBarra.trimmed(), peso ? QStringLiteral(",0.000") : QStringLiteral("0.00"), pedida,
                                  db::nz(itemLido("PESADO")), minima, maxima);
    const double xq = std::max(1.0, e.xquantidade);
    const double incremento = !unidade ? this->peso : (db::nz(itemLido("APURACAO_QUANTIDADE_EXPEDIDA")) == 1 ? xq : 1.0);
    // Quantities have three decimals: the item's total and the band are compared in thousandths
    // (grams for weight items), so a box that brings the item exactly to an edge meets it.
    const long long n = gramas(db::nz(itemLido("PESADO"))) + gramas(incremento);
    const long long pedidaM = gramas(pedida), minimaM = gramas(minima), maximaM = gramas(maxima);
    const bool expedido = db::nz(itemLido("EXPEDIDO")) == 1;
    const QString produtoItem = inteiro(itemLido("CODIGO_PRODUTO"));
    const QString numeroPedido = inteiro(itemLido("NUMERO_PEDIDO"));
    auto usuario = [] { return host::UsuarioBanco(); };
    auto fim = [&](bool gravado) {
        e.GravaTransacao(gravado);
        e.CodBarra.clear();
        throw FimLeitura{};
    };
    auto registraOpcaoFaixa = [&](int opcao) {
        if (opcao == 1) {
            registra(false, true);
            e.AdicionaLogItemPedido(QStringLiteral("(ENCERRAMENTO) - PRODUTO : %1 - PEDIDO : %2").arg(produtoItem, numeroPedido),
                                    usuario(), 0, itemLeitura);
            fim(false);
        }
        if (opcao == 3) {
            const bool gravado = registra(true, pedidaM <= n);
            if (gravado)
                e.AdicionaLogItemPedido(QStringLiteral("(PESO FORA DA FAIXA) - PRODUTO : %1 - PEDIDO : %2 - PESO_MEDIO : %3 - PESO : %4")
                                            .arg(produtoItem, numeroPedido, numero(g, 3), numero(this->peso, 3)),
                                        usuario(), 0, itemLeitura);
            fim(gravado);
        }
        fim(false);
    };

    if (gramas(this->peso) > gramas(e.peso_maximo) && !expedido)
        registraOpcaoFaixa(Operator::current().OpcaoPesoForaFaixa());

    if (expedido) {
        // 37.2 The item already has all it asked for.
        if (!e.ArquivoImportacao && !Operator::current().OpcaoQuantidadeAtingida()) {
            e.gravou = false;
            fim(false);
        }
        abreItem(itemLeitura);
        if (const std::optional<Recusa> r = pedidoImpede(false)) {
            Operator::current().MostraMensagem(r->texto, r->tamanho, r->longo);
            fim(false);
        }
        if (!e.ArquivoImportacao) {
            loads::TF_Verifica_Senha senha;
            senha.encerra_item = true;
            Operator::current().execModal(&senha);
            if (!senha.Conectou)
                fim(false);
            if (!senha.Usuario_Liberado()) {
                Operator::current().message(Operator::Icon::Critical, QStringLiteral("Erro"),
                                            QStringLiteral("Usuário não tem permissão para executar essa operação!"));
                fim(false);
            }
            e.AdicionaLogItemPedido(QStringLiteral("(LIBERACAO) - PRODUTO : %1 - PEDIDO : %2").arg(produtoItem, numeroPedido),
                                    senha.Usuario->text(), 1, itemLeitura);
        }
        const int opcao = Operator::current().OpcaoPesoForaFaixa();
        if (opcao == 1) {
            registra(false, true);
            fim(false);
        }
        if (opcao == 3)
            fim(registra(true, true));
        fim(false);
    }

    // 37.3 (a) A fixed expiry date of the item (a weighed label-less box: neither this nor (b)).
    const QDate validadeItem = itemLido("DATA_VALIDADE").toDate();
    if (!semEtiqueta && validadeItem.isValid() && validadeItem > dataProducao)
        rejeita(QStringLiteral("Data produção deve ser igual ou maior que %1 !").arg(validadeItem.toString(QStringLiteral("dd/MM/yyyy"))), 20);
    // (b) Load capacity.
    if (!semEtiqueta && e.contexto().utilizaValidacaoCapacidadeCarga) {
        if (!e.AbreDadosVeiculo() || EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("ID_PESAGEM")).isNull())
            rejeita(QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique."), 28, true);
        if (db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("TARA_KG"))) == 0)
            rejeita(QStringLiteral("ATENÇÃO! A Tara do Veículo está com valor igual a Zero!\rPor favor verifique."), 28, true);
        const double capacidade = db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("CAPACIDADE_CARGA")));
        const double carregado = db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("CARREGADO_CARGA")));
        const double tolerancia = db::nz(e.parametroLista(QStringLiteral("PERCENTUAL_TOLERANCIA_CARGA")));
        if (gramas(carregado) + gramas(this->peso) > gramas(capacidade + capacidade * tolerancia / 100)) {
            db::Query lib(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.LOG_PERMISSAO_CARGA_EXP l "
                " WHERE l.SEQUENCIAL_ROMANEIO = :ROMANEIO AND l.ID_PESAGEM = :PESAGEM LIMIT 1"));
            bool liberado = false;
            try {
                lib.bind(QStringLiteral("ROMANEIO"), e.romaneio())
                    .bind(QStringLiteral("PESAGEM"), EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("ID_PESAGEM"))).open();
                liberado = !lib.isEmpty();
            } catch (const db::DbError &erro) {
                // Only a database without the release table means nothing was released; any
                // other failure is a fault to report, not a missing release.
                if (erro.sqlState() != QLatin1String("42P01"))
                    throw;
                liberado = false;
            }
            if (!liberado) {
                if (Operator::current().OpcaoCargaMaxima() == 3)
                    FuncaoIndisponivel(QStringLiteral("liberação de carga acima da capacidade"));
                termina();
            }
        }
    }
    // (c) The quantity decision.
    auto opcaoLimite = [&](bool sobrePeso) {
        const int opcao = Operator::current().OpcaoLimiteMaximo(sobrePeso);
        if (opcao == 1) {
            registra(false, true);
            fim(false);
        }
        if (opcao == 2)
            fim(registra(true, true));
        fim(false);
    };
    if (!unidade) {
        if (n < minimaM)
            fim(registra(true, false));
        if (pedidaM <= n && n <= maximaM)
            fim(registra(true, true));
        if (minimaM <= n && n < pedidaM)
            fim(registra(true, Operator::current().OpcaoLimiteMinimo()));
        opcaoLimite(true);
    }
    if (n <= pedidaM)
        fim(registra(true, n == pedidaM));
    if (gramas(db::nz(itemLido("RESTANTE"))) < gramas(xq))
        opcaoLimite(false);
    fim(false);
}

// ---- Registration ----------------------------------------------------------------------------

bool RotinaLeitura::RegistraCaixa(bool aceita, bool encerra)
{
    try {
        return d->registra(aceita, encerra);
    } catch (const FimLeitura &) {
        return false;
    }
}

bool RotinaLeitura::Impl::registra(bool aceita, bool encerra)
{
    // The pallet option is checked before anything is written.
    const QString codBarra = e.CodBarra.trimmed();
    if (!tela.leituraPallets() && familiaCodigo(codBarra) == FamiliaCodigo::Pallet) {
        Operator::current().MostraMensagem(textoPallets, 20);
        return false;
    }
    // 40. The recheck: the item, a link written meanwhile, the order's state.
    if (!abreItem(itemLeitura))
        rejeita(QStringLiteral("Código do produto inválido !"), 28);
    // A link written meanwhile: in the screen's own transaction the link triggers refuse it
    // (23505, below) with the same message; inside a weighing it is looked for first, so the
    // weighing's transaction is not spoilt by a refused insert.
    if (aceita && e.conexao().inTransaction() && abreNumeroCaixa(numeroCaixa)) {
        mensagemJaExpedido();
        e.vErro = true;
        return false;
    }
    if (const std::optional<Recusa> r = pedidoImpede(true)) {
        Operator::current().MostraMensagem(r->texto, r->tamanho, r->longo);
        e.GravaTransacao(false);
        return false;
    }

    // The writes are one call: inside a weighing's transaction they belong to it; otherwise they
    // get a transaction of their own, committed by this screen before it is refreshed (a dock
    // that dies before the commit leaves nothing). A box another dock linked first refuses the read.
    // (Not a lone statement in autocommit: a dock that dies while its call waits on a lock would
    // still have the call committed by the server once the lock is released.)
    const bool propria = !e.conexao().inTransaction();
    try {
        if (propria) {
            db::Transaction t(e.conexao());
            registraNoBanco(aceita, encerra);
            if (!t.commit()) {
                // Rolled back: the box is not on the load. A refusal, never the accepted-box effects.
                idInserido = 0;
                e.vErro = true;
                Operator::current().MostraMensagem(textoNaoRegistrada.arg(numeroCaixa), 20);
                return false;
            }
        } else {
            registraNoBanco(aceita, encerra);
        }
    } catch (const db::DbError &erro) {
        if (erro.sqlState() != QLatin1String("23505") || !aceita)
            throw;
        idInserido = 0;
        e.vErro = true;
        // A weighing's transaction is spoilt by the failed insert: its owner rolls it back.
        if (!propria) {
            e.GravaTransacao(false);
            return false;
        }
        if (abreNumeroCaixa(numeroCaixa))
            mensagemJaExpedido();
        return false;
    }
    aposRegistro(aceita);
    return aceita;
}

void RotinaLeitura::Impl::registraNoBanco(bool aceita, bool encerra)
{
    const bool pesagemMultipla = e.pesandoGancheira || e.multiplas_etiquetas || e.vLendoPalletTendal
                                 || e.vExpedidoPesandoCapoteSemEtiqueta || (semEtiqueta && e.vComposicaoCapote);
    // A box without a warehouse of its own ships from the production line's warehouse in scale mode.
    double almoxLink = almoxarifado;
    if (almoxLink <= 0 && tela.modoBalanca() && tela.linhaProducao() != 0) {
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ CODIGO_ALMOXARIFADO FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :LINHA"));
        q.bind(QStringLiteral("LINHA"), tela.linhaProducao()).open();
        almoxLink = q.isEmpty() ? 0 : q.number(QStringLiteral("CODIGO_ALMOXARIFADO"));
    }
    double quantidade = 1;
    if (!caixaAchada)
        quantidade = std::max(1.0, e.xquantidade);
    else if (db::nz(caixa("APURACAO_QUANTIDADE_EXPEDIDA")) == 1)
        quantidade = db::nz(caixa("QUANTIDADE"));
    QVariant logTroca;
    if (trocaProduto)
        logTroca = QStringLiteral("(TROCA PRODUTO) - PRODUTO PEDIDO : %1 - PRODUTO EXPEDIDO : %2 - PEDIDO : %3")
                       .arg(inteiro(itemLido("CODIGO_PRODUTO")), inteiro(produto("CODIGO_PRODUTO")), inteiro(itemLido("NUMERO_PEDIDO")));
    qRegistra.close();
    qRegistra.bind(QStringLiteral("ITEM"), itemLeitura);
    qRegistra.bind(QStringLiteral("CAIXA"), numeroCaixa);
    qRegistra.bind(QStringLiteral("PESO"), peso);
    qRegistra.bind(QStringLiteral("DATA_PRODUCAO"), dataProducao.isValid() ? QVariant(QDateTime(dataProducao, QTime(0, 0))) : QVariant());
    qRegistra.bind(QStringLiteral("PRODUTO"), trocaProduto ? produtoTroca : (sequencialProduto > 0 ? QVariant(sequencialProduto) : QVariant()));
    qRegistra.bind(QStringLiteral("QUANTIDADE"), quantidade);
    qRegistra.bind(QStringLiteral("ALMOX"), almoxLink > 0 ? QVariant(almoxLink) : QVariant());
    qRegistra.bind(QStringLiteral("IMPORTADO"), e.ArquivoImportacao ? 1 : 0);
    qRegistra.bind(QStringLiteral("TERMINAL"), e.nomeTerminal);
    qRegistra.bind(QStringLiteral("CAPOTE"), QVariant());
    qRegistra.bind(QStringLiteral("TARA"), e.valorTara);
    qRegistra.bind(QStringLiteral("ACEITA"), aceita ? 1 : 0);
    qRegistra.bind(QStringLiteral("ENCERRA"), encerra ? 1 : 0);
    qRegistra.bind(QStringLiteral("GANCHEIRA"), pesagemMultipla ? 1 : 0);
    qRegistra.bind(QStringLiteral("PRATELEIRA"), caixaAchada ? caixa("ID_ITEM_PRATELEIRA") : QVariant());
    qRegistra.bind(QStringLiteral("PESO_EXPEDIDO"),
                   pesoExpedidoPendente && e.v_confirma_peso_expedicao == 1 ? QVariant(*pesoExpedidoPendente) : QVariant());
    qRegistra.bind(QStringLiteral("LOG_TROCA"), logTroca);
    qRegistra.bind(QStringLiteral("PALLET"), caixaAchada ? caixa("PALLET_DESMONTAR") : QVariant());
    qRegistra.open();
    idInserido = aceita ? qRegistra.number(QStringLiteral("ID")) : 0;
    idGravado = idInserido;
}

void RotinaLeitura::Impl::aposRegistro(bool aceita)
{
    if (aceita) {
        ++e.contador_caixas;
        tela.mostraContador(e.contador_caixas);
        e.v_expediu_quarteio = true;
    }
    e.xquantidade = 0;
    if (!aceita)
        return;
    tela.somOK();
    tela.etiquetaExpedida();
    const double pedido = db::nz(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO")));
    if (e.contexto().utilizaValidacaoCapacidadeCarga)
        tela.atualizaVeiculo();
    // 41. (The weighing of a label-less box prints its own customer label.)
    if (!semEtiqueta && tela.imprimeEtiquetaCliente())
        FuncaoIndisponivel(QStringLiteral("impressão da etiqueta do cliente"));
    tela.atualizaAposLeitura(pedido, itemLeitura);
    e.CodigoComposicao.clear();
}

// ---- Entry paths -----------------------------------------------------------------------------

bool RotinaLeitura::SetaItemPedido(const QString &numeroCaixa)
{
    EstadoDetalhe &e = d->e;
    const db::Query *q = &d->localiza(numeroCaixa);
    if (q->isEmpty() || q->number(QStringLiteral("EXPEDIDO")) == 1)
        return true;
    const double produto = q->number(QStringLiteral("CODIGO_PRODUTO"));
    if (produto == db::nz(e.item(QStringLiteral("CODIGO_PRODUTO"))))
        return true;
    if (e.linhaItem >= 0) {
        // A composition item taking the box's product (or one it substitutes) as a component,
        // or an item that accepts the box's product as a substitute, keeps the current item.
        db::Query &aceito = d->qAceito;
        aceito.close();
        aceito.bind(QStringLiteral("PRODUTO"), produto).bind(QStringLiteral("ITEM_PRODUTO"), e.item(QStringLiteral("SEQUENCIAL_PRODUTO")));
        aceito.open();
        if (!aceito.isEmpty())
            return true;
    }
    if (!d->tela.selecionaItemProduto(produto)) {
        forms::DefineContextoMensagem(e.CodBarra.trimmed(), QString(), 0, 0, 0, 0);
        Operator::current().MostraMensagem(QStringLiteral("O produto %1 - %2 não Pertence a este Pedido")
                                               .arg(QString::number(produto, 'f', 0), q->text(QStringLiteral("DESCRICAO"))),
                                           19, true);
        e.vErro = true;
        return false;
    }
    return true;
}

std::unique_ptr<db::Query> RotinaLeitura::LocalizaCodigoBarras()
{
    return LocalizaCodigoBarrasDe(d->e.CodBarra.trimmed());
}

std::unique_ptr<db::Query> RotinaLeitura::LocalizaCodigoBarrasDe(const QString &numero)
{
    auto q = std::make_unique<db::Query>(d->e.conexao(), s(sqlLocalizaCodigoBarras));
    q->bind(QStringLiteral("NUMERO_CAIXA"), numero).bind(QStringLiteral("CODIGO_EMPRESA"), d->e.empresa()).open();
    return q;
}

void RotinaLeitura::EditCodBarraExit(const QString &texto)
{
    entrada(texto, false);
}

void RotinaLeitura::ComDataPacket1Packet(const QString &pacote)
{
    entrada(pacote, true);
}

void RotinaLeitura::entrada(const QString &texto, bool serial)
{
    // A read caught by a lost link runs again by itself once the link is back, but only when
    // nothing of it was kept (no commit, no stoppage closed) and the operator answered nothing
    // during it. Otherwise the box is read again by the operator, its code left in the field: a
    // read that did commit finds its link then (the database links a box once).
    db::Connection &conexao = d->e.conexao();
    for (int vez = 0;; ++vez) {
        const unsigned long gravacoes = conexao.gravacoes();
        const unsigned long respostas = Operator::respostas();
        try {
            despacha(texto, serial);
            return;
        } catch (const db::DbError &erro) {
            if (!erro.perdaConexao())
                throw;
            const bool intacta = conexao.gravacoes() == gravacoes && Operator::respostas() == respostas;
            const bool voltou = forms::ReconectaBanco(conexao);
            if (voltou && intacta && vez == 0)
                continue;
            Operator::current().MostraMensagem(
                voltou ? QStringLiteral("A conexão com o banco de dados foi perdida durante a leitura. A caixa não foi registrada: "
                                        "leia a etiqueta novamente.")
                       : QStringLiteral("Sem conexão com o banco de dados. A caixa não foi registrada: leia a etiqueta novamente "
                                        "quando o banco de dados voltar."),
                16, true);
            return;
        }
    }
}

void RotinaLeitura::despacha(const QString &texto, bool serial)
{
    EstadoDetalhe &e = d->e;
    TelaLeitura &tela = d->tela;
    QString codigo = codigoLido(texto);
    if (codigo.isEmpty())
        return;
    // Lookups that do not change during this entry are made once.
    struct Validade {
        Impl::Cache &c;
        explicit Validade(Impl::Cache &c) : c(c) { c = {}; c.ativo = true; }
        ~Validade() { c = {}; }
    } validade(d->cache);
    e.vErro = false;
    if (serial) {
        e.origemOp.clear();
        e.LendoMultiplasEtiquetas = false;
        e.vLendoPalletTendal = false;
    }
    // 1. The label-read log.
    if (!serial && d->vendas("ATIVA_CONTROLE_LOG_ETIQUETA") == 1)
        host::RegistraLeituraEtiqueta(inteiro(e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))), texto.trimmed(), e.nomeTerminal,
                                      host::TLogEtiquetaProcesso::EXPEDICAO);
    if (!codigoImprimivel(texto.trimmed())) {
        Operator::current().MostraMensagem(textoInvalido, 28);
        tela.limpaCodigo();
        return;
    }
    // A quarter label read by the serial reader stands for the box its quarter was weighed into.
    if (serial && familiaCodigo(codigo) == FamiliaCodigo::Quarto && !e.ProcessoEtiqueta) {
        if (const std::optional<CodigoQuarto> quarto = decodificaQuarto(codigo)) {
            e.id_registro_abate = quarto->id_registro_abate;
            e.banda = quarto->banda;
            e.tipo_peca = quarto->tipo_peca;
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ le.NUMERO_CAIXA FROM KORVA_PCP.QUARTEIO q "
                "  JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = q.ID_LOTE_ENTRADA "
                " WHERE q.ID_REGISTRO_ABATE = :REGISTRO AND q.TIPO_PECA = :TIPO AND q.BANDA = :BANDA AND q.DATA_ESTORNO IS NULL "
                " ORDER BY q.ID_QUARTEIO DESC LIMIT 1"));
            q.bind(QStringLiteral("REGISTRO"), quarto->id_registro_abate).bind(QStringLiteral("TIPO"), quarto->tipo_peca);
            q.bind(QStringLiteral("BANDA"), quarto->banda).open();
            if (!q.isEmpty())
                codigo = codigoLido(q.text(QStringLiteral("NUMERO_CAIXA")));
        }
    }
    const FamiliaCodigo familia = familiaCodigo(codigo);
    // 2. The entry cut and the stock block of the box.
    if (familia != FamiliaCodigo::Pallet) {
        e.vLendoPalletTendal = false;
        tela.defineLeituraPallets(false);
        e.CodBarra = cortaEntrada(codigo, d->layoutDe(int(codigo.size())), d->imprimeEmpresa());
        if (!serial && !e.CodBarra.isEmpty()) {
            const db::Query &caixa = d->localiza(e.CodBarra.trimmed());
            const int r = caixa.isEmpty() ? 0 : int(caixa.number(QStringLiteral("BLOQUEIO_ESTOQUE")));
            if (r == 1 || r == 2) {
                Operator::current().MostraMensagem(
                    r == 1 ? QStringLiteral("Esta etiqueta não pode ser expedida, pois está endereçada em uma câmara marcada como "
                                            "\"Não disponível para venda\". Verifique Cadastro de Camara!")
                           : QStringLiteral("Esta etiqueta não pode ser expedida, pois não atingiu o tempo de liberação para venda "
                                            "(Bloqueio Produção). Verifique o cadastro de produtos, aba Informações "
                                            "Complementares/Produção!"),
                    18, true);
                tela.limpaCodigo();
                return;
            }
        }
    } else {
        e.vLendoPalletTendal = true;
        e.CodBarra = codigo;
    }
    // 3. The layout of the code, and the item of the box. A code of a length without a layout
    // is quoted with the length read, not the empty cut.
    const bool temLayout = !e.CodBarra.isEmpty() && !d->layoutDe(int(e.CodBarra.size())).campos.isEmpty();
    if (!SetaItemPedido(e.CodBarra.trimmed())) {
        tela.limpaCodigo();
        return;
    }
    // 4. Boxes of an outside supplier's composed product take a weighing.
    if (!serial && e.contexto().versaoControleEstoque == 1 && familia != FamiliaCodigo::Quarto && familia != FamiliaCodigo::Gancheira) {
        db::Query &c = d->qLocaliza;
        bool composto = false;
        for (d->localiza(e.CodBarra.trimmed()), c.first(); !c.eof() && !composto; c.next())
            composto = c.number(QStringLiteral("COMPOSTO_TERCEIRO")) == 1;
        c.first();
        if (composto) {
            Operator::current().MostraMensagem(
                QStringLiteral("Esta etiqueta não é permitida para o Modo de Embarque leitor , é necessário informar Leitor/Balança , "
                               "pois foi feita uma recepção de terceiro com produto composto."),
                19, true);
            tela.limpaCodigo();
            return;
        }
    }
    // 5. Pallets.
    if (e.vLendoPalletTendal) {
        if (familia != FamiliaCodigo::Pallet)
            Operator::current().MostraMensagem(textoInvalido, 28);
        else
            FuncaoIndisponivel(QStringLiteral("leitura de pallets"));
        tela.limpaCodigo();
        return;
    }
    // 6. The box.
    const db::Query &caixa = d->localiza(e.CodBarra.trimmed());
    const bool achou = !caixa.isEmpty() && caixa.number(QStringLiteral("EXPEDIDO")) == 0;
    e.origemOp = achou ? caixa.text(QStringLiteral("ORIGEM_OP")) : QString();
    // 7. Traceability weighings.
    const bool carcaca = EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("TIPO_CLASSIFICACAO")).toString() == QLatin1String("CCO");
    if ((tela.modoBalanca() || (e.v_confirma_peso_expedicao == 1 && carcaca)) && d->vendas("UTILIZA_ETIQUETA_RAST") == 1) {
        FuncaoIndisponivel(e.Estorno ? QStringLiteral("estorno de caixas") : QStringLiteral("pesagem de etiquetas de rastreabilidade"));
        tela.limpaCodigo();
        return;
    }
    // 8. Codes this path does not read, and codes of a length without layout.
    if (familia == FamiliaCodigo::Gancheira) {
        if (!serial) {
            Operator::current().MostraMensagem(QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"), 19,
                                               true);
            tela.desligaArquivoBalanca();
        } else {
            FuncaoIndisponivel(QStringLiteral("leitura de gancheiras"));
        }
        tela.limpaCodigo();
        return;
    }
    if (!temLayout) {
        const ConsultaLayout ultima = UltimaConsultaLayout();
        QString texto = QStringLiteral("É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra !"
                                       "\rChave: %1\rCampo: %2")
                            .arg(ultima.chave)
                            .arg(ultima.campo);
        // The box number was widened by the printed plant code: name the layout of the code read,
        // whose box-number field may already include that code.
        if (!e.CodBarra.isEmpty() && familia != FamiliaCodigo::Pallet && d->imprimeEmpresa()) {
            const LayoutCampos lido = d->layoutDe(int(codigo.size()));
            if (lido.campo(QStringLiteral("CODIGO_FABRICA")).qtdDigitos > 0)
                texto += QStringLiteral("\rLayout: %1 (chave %2): NUMERO_CAIXA de %3 mais CODIGO_FABRICA de %4 caracteres")
                             .arg(NomeLayout(lido.chave))
                             .arg(lido.chave)
                             .arg(lido.campo(QStringLiteral("NUMERO_CAIXA")).qtdDigitos)
                             .arg(lido.campo(QStringLiteral("CODIGO_FABRICA")).qtdDigitos);
        }
        Operator::current().MostraMensagem(texto, 19, true);
        tela.desligaArquivoBalanca();
        tela.limpaCodigo();
        return;
    }
    // 9, 10. The read.
    if (e.contexto().versaoControleEstoque == 2) {
        if (familia == FamiliaCodigo::Quarto && db::nz(EstadoDetalhe::campo(e.Q_Parametros, QStringLiteral("UTILIZA_QUARTEIO_EXPEDICAO"))) == 1) {
            FuncaoIndisponivel(QStringLiteral("leitura de quartos de carcaça"));
            tela.limpaCodigo();
            return;
        }
        ProcessaLeituraCaixa();
        tela.limpaCodigo();
        if (!achou && !e.Estorno && !e.vErro && !e.gravou) {
            Operator::current().MostraMensagem(QStringLiteral("Etiqueta não localizada ou já Expedida!"), 20);
            tela.limpaCarcaca();
        }
        return;
    }
    ProcessaLeituraCaixa();
    tela.limpaCodigo();
}

// ---- A weighed box of a product without labels ----------------------------------------------

double RotinaLeitura::idLinkGravado() const
{
    return d->idGravado;
}

bool RotinaLeitura::RegistraCaixaSemEtiqueta(const CaixaSemEtiqueta &caixa)
{
    Impl &r = *d;
    EstadoDetalhe &e = r.e;
    struct Modo {
        Impl &r;
        explicit Modo(Impl &r) : r(r) { r.semEtiqueta = true; }
        ~Modo() { r.semEtiqueta = false; }
    } modo(r);
    r.trocaProduto = false;
    r.produtoTroca = 0;
    r.caixaAchada = false;
    r.pesoExpedidoPendente.reset();
    r.idInserido = r.idGravado = 0;
    r.qCaixa.close();
    r.qProduto.close();
    r.numeroCaixa = caixa.numeroCaixa;
    r.codigoProduto = caixa.codigoProduto;
    r.peso = caixa.pesoLiquido;
    r.pesoBrutoLE = caixa.pesoBruto;
    r.dataProducao = caixa.dataProducao;
    r.almoxarifado = caixa.almoxarifado;
    r.numeroLote.clear();
    e.xquantidade = caixa.pecas;
    e.gravou = false;
    try {
        if (!r.abreProduto(r.codigoProduto))
            r.rejeita(QStringLiteral("Código do produto inválido !"), 28);
        r.sequencialProduto = db::nz(r.produto("SEQUENCIAL_PRODUTO"));
        r.diasValidade = db::nz(r.produto("DIAS_VALIDADE"));
        r.dataValidade = r.dataProducao.addDays(qint64(r.diasValidade));
        const bool composicao = db::nz(e.item(QStringLiteral("COMPOSICAO"))) == 1;
        if (composicao) {
            FuncaoIndisponivel(QStringLiteral("pesagem de itens de composição"));
            r.termina();
        }
        // The order's item of the product (or of a product it substitutes).
        r.itemLeitura = r.abreItem(0) ? r.qItem.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")) : 0;
        if (r.itemLeitura == 0)
            r.rejeita(QStringLiteral("O produto %1 - %2 não Pertence a este Pedido")
                          .arg(inteiro(r.codigoProduto), r.produto("DESCRICAO").toString()),
                      19, true);
        r.verificaCriterios();
        r.decide();
    } catch (const FimLeitura &) {
    }
    e.gravou = e.gravou && r.idGravado != 0;
    return r.idGravado != 0;
}

} // namespace korva::loadout
