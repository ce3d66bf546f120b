// The box read: the read routine from the cut of the code to the checks, and the registration of
// a weighed label-less box. The checks, the decision and registration, and the entry paths are in
// RotinaLeituraVerificacoes.cpp, RotinaLeituraRegistro.cpp and RotinaLeituraEntrada.cpp.

#include "RotinaLeituraImpl.h"
#include "estorno/RotinaEstorno.h"

namespace korva::loadout {

TelaLeitura::~TelaLeitura() = default;

void FuncaoIndisponivel(const QString &funcao)
{
    Operator::current().MostraMensagem(
        QStringLiteral("Função ainda não disponível nesta versão da expedição: %1. Nada foi gravado.").arg(funcao), 20, true);
}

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
    r.estornou = false;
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
    e.gravou = (e.gravou && r.idInserido != 0) || r.estornou;
}

// The box of the read, in one round trip with its links and, when the entry path found an
// unshipped record of the code, the order's item and the product of that record's product.
void RotinaLeitura::Impl::abreCaixa(const QString &codBarra)
{
    qCaixa.close();
    qCaixa.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa);
    qCaixa.bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
    qCaixa.bind(QStringLiteral("CODIGO_CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE")));
    qCaixa.bind(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO")));
    qCaixa.bind(QStringLiteral("ROMANEIO"), e.romaneio());
    qNumeroCaixa.close();
    qNumeroCaixa.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).bind(QStringLiteral("CODIGO_EMPRESA"), e.empresa());
    std::vector<db::Query *> juntas{&qCaixa, &qNumeroCaixa};
    produtoAntecipado = 0;
    numeroAntecipado.clear();
    if (cache.ativo && cache.numeroCaixa == codBarra && qLocaliza.isOpen() && !qLocaliza.isEmpty()
        && db::nz(qLocaliza.valueAt(0, qLocaliza.columnIndex(QStringLiteral("EXPEDIDO")))) == 0) {
        const double produto = db::nz(qLocaliza.valueAt(0, qLocaliza.columnIndex(QStringLiteral("CODIGO_PRODUTO"))));
        bindItem(0, produto);
        bindProduto(produto);
        juntas.push_back(&qItem);
        juntas.push_back(&qProduto);
        produtoAntecipado = produto;
    }
    db::Query::openTogether(juntas);
    numeroAntecipado = numeroCaixa;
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

    abreCaixa(codBarra);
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
        estornou = estorno::EstornaLeitura(e, numeroCaixa);
        throw FimLeitura{};
    }
    // 7. Every open stoppage of the load ends with this read, on the server's clock: the one
    // its start was taken from (a workstation's clock may be hours off).
    if (!existe || caixa("PARALISACAO_ABERTA").toBool()) {
        db::Query q(e.conexao(), QStringLiteral(
            "UPDATE /*PRG #7843*/ KORVA_PCP.PARALISACAO SET DATA_FINAL = CAST(clock_timestamp() AS timestamp) "
            " WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO AND DATA_FINAL IS NULL"));
        q.bind(QStringLiteral("ROMANEIO"), e.romaneio()).exec();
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
    if (linksDaCaixa()) {
        mensagemJaExpedido();
        e.vErro = true;
        rejeita(QString(), 0);
    }
    verificaCaixa();
    verificaPesoEDatas();
    verificaItem();
    decide();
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
