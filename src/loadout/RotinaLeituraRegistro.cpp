// The box read's decision on the item and the registration of the link.

#include "RotinaLeituraImpl.h"

#include "loads/LiberacaoCarga.h"

namespace korva::loadout {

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
    // (b) Load capacity, judged on the load's family: the master's weighing and truck.
    if (!semEtiqueta && e.contexto().utilizaValidacaoCapacidadeCarga) {
        if (!loads::possuiPesagemCadastrada(e.conexao(), e.romaneio()))
            rejeita(QStringLiteral("ATENÇÃO! Pesagem Balanção não foi informado no Romaneio !\rPor favor verifique."), 28, true);
        e.AbreDadosVeiculo();
        if (db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("TARA_KG"))) == 0)
            rejeita(QStringLiteral("ATENÇÃO! A Tara do Veículo está com valor igual a Zero!\rPor favor verifique."), 28, true);
        const double capacidade = db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("CAPACIDADE_CARGA")));
        const double carregado = db::nz(EstadoDetalhe::campo(e.Q_DadosVeiculo, QStringLiteral("CARREGADO_CARGA")));
        const double tolerancia = db::nz(e.parametroLista(QStringLiteral("PERCENTUAL_TOLERANCIA_CARGA")));
        if (gramas(carregado) + gramas(this->peso) > gramas(capacidade + capacidade * tolerancia / 100)
            && !loads::possuiLiberacaoCargaMaxima(e.conexao(), e.romaneio())) {
            // A release (committed whatever becomes of this read) lets the box go on.
            if (Operator::current().OpcaoCargaMaxima() != 3
                || !loads::liberacaoCargaMaxima(e.conexao(), e.romaneio(), e.contexto().parametros))
                termina();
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
    if (!e.conexao().inTransaction())
        return registraPropria(aceita, encerra);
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

    // Inside a weighing's transaction the writes (one call) belong to it.
    try {
        registraNoBanco(aceita, encerra);
    } catch (const db::DbError &erro) {
        if (erro.sqlState() != QLatin1String("23505") || !aceita)
            throw;
        idInserido = 0;
        e.vErro = true;
        // The weighing's transaction is spoilt by the failed insert: its owner rolls it back.
        e.GravaTransacao(false);
        return false;
    }
    aposRegistro(aceita);
    return aceita;
}

// A read outside a transaction: the transaction's start, the recheck (40) and the link in one
// round trip, the commit in the next, once the screen saw the outcome. The recheck runs first
// inside the transaction; when it refuses, the link written after it is rolled back with the
// transaction, so the refusal leaves nothing, as when it came before the writes. A dock that
// dies before the commit leaves nothing either (never a lone statement in autocommit: a call
// waiting on a lock would still be committed by the server once the lock is released).
bool RotinaLeitura::Impl::registraPropria(bool aceita, bool encerra)
{
    preparaRegistro(aceita, encerra);
    bindItem(itemLeitura, codigoProduto);
    std::optional<db::DbError> falha;
    db::Transaction t(e.conexao(), db::Transaction::InicioComProxima{});
    try {
        db::Query::openTogether({&qItem, &qRegistra}, "BEGIN");
    } catch (const db::DbError &erro) {
        // Only the link's own failure waits for the recheck's verdict.
        if (erro.perdaConexao() || !qItem.isOpen())
            throw;
        falha = erro;
    }
    if (qItem.isEmpty()) {
        t.rollback();
        rejeita(QStringLiteral("Código do produto inválido !"), 28);
    }
    if (const std::optional<Recusa> r = pedidoImpede(true)) {
        t.rollback();
        Operator::current().MostraMensagem(r->texto, r->tamanho, r->longo);
        e.GravaTransacao(false);
        return false;
    }
    if (falha) {
        t.rollback();
        // A box of a pallet that another dock holds (reading the pallet) past the session's lock
        // wait: told, not an error.
        if (falha->sqlState() == QLatin1String("55P03") && !caixa("ID_PALLET").isNull()) {
            idInserido = 0;
            e.vErro = true;
            Operator::current().MostraMensagem(textoCaixaPresa.arg(numeroCaixa), 20, true);
            return false;
        }
        if (falha->sqlState() != QLatin1String("23505") || !aceita)
            throw *falha;
        // A box another dock linked first refuses the read.
        idInserido = 0;
        e.vErro = true;
        if (abreNumeroCaixa(numeroCaixa))
            mensagemJaExpedido();
        return false;
    }
    leRegistro(aceita);
    if (!t.commit()) {
        // Rolled back: the box is not on the load. A refusal, never the accepted-box effects.
        idInserido = 0;
        e.vErro = true;
        Operator::current().MostraMensagem(textoNaoRegistrada.arg(numeroCaixa), 20);
        return false;
    }
    aposRegistro(aceita);
    return aceita;
}

void RotinaLeitura::Impl::registraNoBanco(bool aceita, bool encerra)
{
    preparaRegistro(aceita, encerra);
    qRegistra.open();
    leRegistro(aceita);
}

void RotinaLeitura::Impl::leRegistro(bool aceita)
{
    idInserido = aceita ? qRegistra.number(QStringLiteral("ID")) : 0;
    idGravado = idInserido;
}

// The registration's values, bound to its call.
void RotinaLeitura::Impl::preparaRegistro(bool aceita, bool encerra)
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
    // 41. The customer label takes the read's values before the grids move, and is printed
    // after them: a printing error leaves the box read, its item closed and the totals shown.
    // (The weighing of a label-less box prints its own customer label.)
    std::function<void()> etiquetaCliente;
    if (!semEtiqueta && tela.imprimeEtiquetaCliente()) {
        labels::DadosEtiquetaCliente d = tela.dadosEtiquetaCliente();
        d.numeroCaixa = numeroCaixa;
        d.idLoteEntrada = caixaAchada ? qint64(db::nz(caixa("ID_LOTE_ENTRADA"))) : 0;
        etiquetaCliente = tela.etiquetaCliente(d);
    }
    tela.atualizaAposLeitura(pedido, itemLeitura);
    e.CodigoComposicao.clear();
    if (!etiquetaCliente)
        return;
    if (e.conexao().inTransaction()) {
        e.etiquetasClientePendentes.push_back(std::move(etiquetaCliente));
        return;
    }
    ImprimeEtiquetaCliente(etiquetaCliente);
}

void ImprimeEtiquetaCliente(const std::function<void()> &imprime)
{
    try {
        imprime();
    } catch (const db::DbError &erro) {
        if (erro.perdaConexao())
            throw;
        Operator::current().message(Operator::Icon::Critical, QString(),
                                    labels::TextoErroEtiquetaCliente(labels::TextoDoErro(erro)));
    } catch (const std::exception &erro) {
        Operator::current().message(Operator::Icon::Critical, QString(),
                                    labels::TextoErroEtiquetaCliente(labels::TextoDoErro(erro)));
    }
}

} // namespace korva::loadout
