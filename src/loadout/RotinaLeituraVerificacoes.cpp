// The box read's checks of the box, its weight and dates, the order item and its rules.

#include "RotinaLeituraImpl.h"

namespace korva::loadout {

// Steps 11 to 20: where the box is and what it is.
void RotinaLeitura::Impl::verificaCaixa()
{
    // existe only says that qCaixa returned a row; a row present while caixaAchada is false is the
    // case handled at the second check, where the box's own warehouse and company are named.
    const bool existe = !qCaixa.isEmpty();
    // 11. Outside-party stock and boxes of another company.
    if (caixaAchada && db::nz(caixa("TERCEIROS")) == 1) {
        // The box's warehouse code, formatted by inteiro, used only in the first message.
        const QString almox = inteiro(caixa("CODIGO_ALMOXARIFADO"));
        QString texto;
        // An outside-party box is refused when the order's RETORNO_BENEF_TERCEIRO is zero or null
        // (db::nz); otherwise the box's warehouse must equal the order's
        // CODIGO_ALMOXARIFADO_TERCEIRO.
        if (db::nz(e.pedido(QStringLiteral("RETORNO_BENEF_TERCEIRO"))) == 0) {
            texto = QStringLiteral("\r\rAtenção! Etiqueta pertence ao Almoxarifado de Terceiro %1 Utilize Categoria de Pedido "
                                   "configurada como \"Retorno Beneficiamento para Terceiros\"").arg(almox);
        } else if (db::nz(caixa("CODIGO_ALMOXARIFADO")) != db::nz(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO")))) {
            // Starting from the order's customer, the query follows the box's warehouse to its
            // related entity and supplier. coalesce gives "supplier code - name" when that chain
            // exists, else "customer code - name" of the order's customer.
            db::Query q(e.conexao(), QStringLiteral(
                "SELECT /*PRG #7843*/ coalesce(f.CODIGO_FORNECEDOR::text || ' - ' || en.RAZAO_SOCIAL, "
                "                              c.CODIGO_CLIENTE::text || ' - ' || c.RAZAO_SOCIAL) AS TERCEIRO "
                "  FROM KORVA_FIN.CLIENTE c "
                "  LEFT JOIN KORVA_MAT.ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = :ALMOX "
                "  LEFT JOIN KORVA_VEN.ENTIDADE en ON en.ID_ENTIDADE = a.ID_ENTIDADE_RELACIONADA "
                "  LEFT JOIN KORVA_MAT.FORNECEDOR f ON f.ID_ENTIDADE = en.ID_ENTIDADE "
                " WHERE c.CODIGO_CLIENTE = :CLIENTE"));
            // Both names are bound before open; when the customer has no row the query is empty
            // and the party part of the message is left blank.
            q.bind(QStringLiteral("ALMOX"), caixa("CODIGO_ALMOXARIFADO"))
                .bind(QStringLiteral("CLIENTE"), e.pedido(QStringLiteral("CODIGO_CLIENTE"))).open();
            // %1 is the warehouse the order expects and %2 the party found through the box's
            // warehouse.
            texto = QStringLiteral("\r\rNão é possível expedir esta etiqueta, pois a mesma não pertence ao \ralmoxarifado %1 "
                                   "do terceiro %2")
                        .arg(inteiro(e.pedido(QStringLiteral("CODIGO_ALMOXARIFADO_TERCEIRO"))),
                             q.isEmpty() ? QString() : q.text(QStringLiteral("TERCEIRO")));
        }
        // An empty texto means the box passed both outside-party tests: the category allows the
        // return and the warehouses match.
        if (!texto.isEmpty()) {
            // Refused without a rollback: nothing of this read is held in a transaction yet.
            Operator::current().MostraMensagem(texto, 16, true);
            // gravou is set false and the barcode cleared before FimLeitura is thrown, so the read
            // ends here as one that recorded nothing and has no code.
            e.gravou = false;
            e.CodBarra.clear();
            throw FimLeitura{};
        }
    }
    // A box row that exists but is not accepted as found is shown with its own warehouse and
    // EMPRESA_CAIXA, with message code 10.
    if (existe && !caixaAchada) {
        Operator::current().MostraMensagem(QStringLiteral("A caixa não pode ser expedida! Pertence ao Almoxarifado %1 da empresa %2 !")
                                               .arg(inteiro(caixa("CODIGO_ALMOXARIFADO")), caixa("EMPRESA_CAIXA").toString()),
                                           10);
        e.vErro = true;   // the entry is abandoned without a further message
        // The screen's code and carcass fields are cleared so the next read starts empty; rejeita
        // then gets an empty text and code 0, relying on vErro set just above.
        tela.limpaCodigo();
        tela.limpaCarcaca();
        rejeita(QString(), 0);
    }
    // 12. Boxes of this order already shipped by the warehouse-remittance file.
    if (db::nz(e.parametroLista(QStringLiteral("UTILIZA_REMESSA_ARMAZENAGEM"))) == 1 && !e.ArquivoImportacao) {
        // This runs only when the list parameter enables warehouse remittance and the read is not
        // from an import file. LIMIT 1 is used because only the existence of an IMPORTADO = 1 lot
        // matters.
        db::Query q(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ 1 FROM KORVA_VEN.ITEM_PEDIDO i JOIN KORVA_VEN.ITEM_PEDIDO_LOTE l "
            "    ON l.SEQUENCIAL_ITEM_PEDIDO = i.SEQUENCIAL_ITEM_PEDIDO AND l.IMPORTADO = 1 "
            " WHERE i.SEQUENCIAL_PEDIDO = :PEDIDO LIMIT 1"));
        // The bind is to the order's SEQUENCIAL_PEDIDO, so an imported lot on any item of the
        // order blocks the read, not only one on this product's item.
        q.bind(QStringLiteral("PEDIDO"), e.pedido(QStringLiteral("SEQUENCIAL_PEDIDO"))).open();
        if (!q.isEmpty())
            rejeita(QStringLiteral("Não foi possivel expedir a caixa: %1. Pois existem caixas expedidas pelo arquivo de remessa "
                                   "armazenagem. Utilize a opção importação de caixas !").arg(numeroCaixa),
                    18, true);
    }
    // 13. The box.
    if (caixaAchada && caixa("ORIGEM_ETIQUETA").toString() != QLatin1String("E") && db::nz(caixa("PRODUTO_SEM_ETIQUETA")) == 1) {
        // A box whose label origin is not 'E' but whose product is marked PRODUTO_SEM_ETIQUETA is
        // refused; vErro is set before the call, as for the other-company box.
        e.vErro = true;
        rejeita(QStringLiteral("Atenção! Operação não permitida, o produto %1-%2 não está configurado para utilizar etiquetas!")
                    .arg(inteiro(caixa("CODIGO_PRODUTO")), caixa("DESCRICAO").toString()),
                18, true);
    }
    // The trimmed barcode is classified by familiaCodigo. With stock-control version 1, an unfound
    // code of family Quarto can only be read in scale mode.
    const QString codBarra = e.CodBarra.trimmed();
    if (e.contexto().versaoControleEstoque == 1 && !caixaAchada && familiaCodigo(codBarra) == FamiliaCodigo::Quarto
        && !tela.modoBalanca())
        rejeita(QStringLiteral("Para leitura de etiqueta de Rastreabilidade é necessário informar a opção Balança!"), 14);
    // origemOp is taken from the found box; the weight steps test it against "T" for tendal
    // carcasses.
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
    // The flag is read from the product-details dataset, not the box, so it exists even without a
    // box. It picks one of three branches: labelled product with a found box, labelled product
    // without one, or label-less product whatever caixaAchada says.
    const bool produtoSemEtiqueta =
        db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("PRODUTO_SEM_ETIQUETA"))) == 1;
    if (!produtoSemEtiqueta && caixaAchada) {
        // 18.
        if (db::nz(caixa("CANCELADO")) == 1)
            rejeita(QStringLiteral("Esta etiqueta está cancelada no sistema. Será necessário fazer o reprocessamento desta caixa!"),
                    20, true);
        // This is the sales parameters' devolution warehouse. A value of zero or less turns the
        // check off, so a box in warehouse 0 never matches.
        const double almoxDevolucao = vendas("ALMOXARIFADO_DEVOLUCAO");
        if (almoxDevolucao > 0 && almoxDevolucao == db::nz(caixa("CODIGO_ALMOXARIFADO")) && vendas("DEVOLUCAO") == 1)
            rejeita(QStringLiteral("Operação não Permitida! Etiqueta se Encontra no Almoxarifado Devolução: \"%1\".\r É Necessário "
                                   "Finalizar o Controle de Qualidade para Transferir esta Etiqueta para o Almoxarifado de Produção!")
                        .arg(EstadoDetalhe::campo(e.Q_Parametro_Venda, QStringLiteral("DESCRICAO")).toString()),
                    18, true);
        // When BLOQUEIO_HISTORICO is not null it decides alone; only when it is null does
        // BLOQUEADO count. For example, BLOQUEIO_HISTORICO 0 with BLOQUEADO 1 passes.
        if (db::nz(caixa("BLOQUEIO_HISTORICO")) == 1 || (caixa("BLOQUEIO_HISTORICO").isNull() && db::nz(caixa("BLOQUEADO")) == 1)) {
            // The box's own error text wins; an empty one falls back to the fixed production-block
            // message.
            const QString msg = caixa("MENSAGEM_ERRO").toString();
            rejeita(msg.isEmpty() ? QStringLiteral("Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio "
                                                   "Produção! Verifique!")
                                  : msg,
                    20, true);
        }
        // With APURACAO_QUANTIDADE_EXPEDIDA set, the read counts the box's QUANTIDADE pieces, at
        // least 1 (null or 0 gives 1, 6 gives 6); otherwise it counts one piece.
        // verificaJanelaPeso multiplies its limits by this value.
        e.xquantidade = db::nz(caixa("APURACAO_QUANTIDADE_EXPEDIDA")) == 1 ? std::max(1.0, db::nz(caixa("QUANTIDADE"))) : 1.0;
        // These fields carry the box's product, shelf-life days and warehouse into the date, item
        // and PEPS steps.
        codigoProduto = db::nz(caixa("CODIGO_PRODUTO"));
        diasValidade = db::nz(caixa("DIAS_VALIDADE"));
        almoxarifado = db::nz(caixa("CODIGO_ALMOXARIFADO"));
        // CAIXA_ANTERIOR names another box that, per the message, was produced earlier. Only when
        // it differs from the box read does the check run, and VALIDADE_MENOR turns the warning
        // into a refusal.
        if (!caixa("CAIXA_ANTERIOR").isNull() && caixa("CAIXA_ANTERIOR").toString() != numeroCaixa) {
            const QString lugar = caixa("POSICAO_ANTERIOR").toString();
            if (db::nz(caixa("VALIDADE_MENOR")) == 1)
                rejeita(QStringLiteral("Esta Etiqueta não pode ser expedida porque existe caixa com data de validade menor.\r\n\r\n"
                                       "Verifique a caixa %1 em %2").arg(caixa("CAIXA_ANTERIOR").toString(), lugar),
                        20, true);
            // Without VALIDADE_MENOR, only a code-14 warning is shown and the read goes on.
            Operator::current().MostraMensagem(QStringLiteral("A caixa %1 em %2 foi produzida anteriormente. Verifique!")
                                                   .arg(caixa("CAIXA_ANTERIOR").toString(), lugar),
                                               14);
        }
    } else if (!produtoSemEtiqueta) {
        // 19. A label of a box that is not in the company's stock: the product comes from its EAN.
        QVariantMap achado;
        // The EAN is cut from the barcode by the current layout. padroesEan lists the forms to try
        // in order, and the first one LocalizaProduto finds wins.
        const QString ean = eanDoCodigo(e.CodBarra.trimmed(), layout);
        for (const QString &padrao : padroesEan(ean)) {
            achado = LocalizaProduto(padrao);
            if (!achado.isEmpty())
                break;
        }
        // No match for any pattern means the product has no EAN registered.
        if (achado.isEmpty())
            rejeita(QStringLiteral("É necessário informar o Código EAN no Cadastro de Produtos !"), 18);
        // A missing key in the map gives 0, which the final product-code check refuses.
        codigoProduto = achado.value(QStringLiteral("CODIGO_PRODUTO")).toDouble();
        diasValidade = achado.value(QStringLiteral("DIAS_VALIDADE")).toDouble();
        // Only the latest reversal of this box number is fetched (DESC, LIMIT 1), to give the date
        // and user in the message.
        db::Query est(e.conexao(), QStringLiteral(
            "SELECT /*PRG #7843*/ DATA_ESTORNO, USUARIO_ESTORNO FROM KORVA_PCP.LOTE_ENTRADA_ESTORNO "
            " WHERE NUMERO_CAIXA = :NUMERO_CAIXA ORDER BY DATA_ESTORNO DESC LIMIT 1"));
        est.bind(QStringLiteral("NUMERO_CAIXA"), numeroCaixa).open();
        if (!est.isEmpty())
            rejeita(QStringLiteral("Caixa Estornada no dia %1 por %2")
                        .arg(dataHora(est.value(QStringLiteral("DATA_ESTORNO"))), est.text(QStringLiteral("USUARIO_ESTORNO"))),
                    14);
        // abreProduto opens the record that produto() reads just below; a false return refuses the
        // code.
        if (!abreProduto(codigoProduto))
            rejeita(QStringLiteral("Código do produto inválido !"), 28);
        // Outside scale mode, a label not in stock is accepted only if the product allows tendal
        // or is label-less.
        if (!tela.modoBalanca() && db::nz(produto("PERMITE_TENDAL")) == 0 && db::nz(produto("PRODUTO_SEM_ETIQUETA")) == 0)
            rejeita(QStringLiteral("Etiqueta não Localizada no Estoque!"), 21);
    } else {
        // 20. A product without labels: the product field's.
        codigoProduto = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("CODIGO_PRODUTO")));
        // Product and shelf life come from the product field; no box or barcode is involved.
        diasValidade = db::nz(EstadoDetalhe::campo(e.Q_DetalhesProduto, QStringLiteral("DIAS_VALIDADE")));
    }
    // One check covers all three branches: a zero or negative code from any source refuses the
    // read.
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
    // 22. A tendal pallet's box weighs its share of the pallet's weighing (what the pallet read
    // gives as the scale's weight), its shipped weight too when carcasses are weighed at shipping.
    if (e.vLendoPalletTendal && !e.pesandoGancheira && !e.multiplas_etiquetas) {
        // tela.pesoEstabilizado() returns the share the pallet read placed on the scale, not a
        // fresh weighing of the box.
        peso = tela.pesoEstabilizado();
        if (e.v_confirma_peso_expedicao == 1)
            pesoExpedidoPendente = peso;
    } else if (!e.pesandoGancheira && !e.multiplas_etiquetas && !e.vLendoPalletTendal) {
        // A single found box weighs its shipped weight when positive, else its label weight. A
        // capote composition read always takes PESO.
        if (caixaAchada) {
            const double expedido = db::nz(caixa("PESO_EXPEDIDO"));
            // Example: PESO 20.5 with PESO_EXPEDIDO 0 gives 20.5; with PESO_EXPEDIDO 19.8 it gives
            // 19.8, unless vComposicaoCapote is set.
            peso = (expedido <= 0 || e.vComposicaoCapote) ? db::nz(caixa("PESO")) : expedido;
            // A weight held pending from step 21 overrides both, so a tendal carcass weighed at
            // shipping takes the scale's reading.
            if (pesoExpedidoPendente)
                peso = *pesoExpedidoPendente;
            // With cold shrink a tendal carcass box (no 'R' in its number) weighed at the dock
            // weighs what the scale says.
            else if (e.utiliza_quebra_frio == 1 && tela.modoBalanca() && e.origemOp == QLatin1String("T")
                     && !numeroCaixa.contains(QLatin1Char('R')))
                peso = tela.pesoEstabilizado();
        } else {
            // With no box, a label-less product takes the scale weight. A labelled one starts at 0
            // and gets its weight from the barcode further down.
            peso = produtoSemEtiqueta ? tela.pesoEstabilizado() : 0;
        }
    } else {
        // A rack or several labels in one weighing: each box weighs its share.
        peso = e.peso;
        // A pending shipped weight is only updated when step 21 set one, so it then holds this
        // box's share rather than the whole weighing.
        if (pesoExpedidoPendente)
            pesoExpedidoPendente = peso;
    }
    // Label-less products skip these checks: peso stays the scale reading and pesoBrutoLE is not
    // set here.
    if (!produtoSemEtiqueta) {
        if (caixaAchada) {
            // The gross weight adds the box's TARA_TOTAL. The zero test compares in grams through
            // gramas.
            pesoBrutoLE = peso + db::nz(caixa("TARA_TOTAL"));
            if (gramas(peso) <= 0)
                rejeita(QStringLiteral("Peso do produto deve ser maior que zero !"), 26);
        } else {
            // The weight is decoded from the barcode by the layout, and an empty optional means it
            // could not be read. The message then depends on peso: 0 gives "must be greater than
            // zero" (26), anything else "invalid" (28).
            const PesoCodigo p = pesoDoCodigo(codBarra, layout);
            if (!p.peso)
                rejeita(peso != 0 ? QStringLiteral("Peso do produto inválido !") : QStringLiteral("Peso do produto deve ser maior que zero !"),
                        peso != 0 ? 28 : 26);
            // The barcode weight replaces any earlier value; with no box there is no tare, so
            // gross equals net.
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
    // For a found box, a production date typed on screen wins over the printed one; expiry and lot
    // come from the box.
    if (caixaAchada) {
        const QDate campo = tela.dataProducaoCampo();
        dataProducao = campo.isValid() ? campo : caixa("DATA_IMPRESSA").toDate();
        dataValidade = caixa("DATA_VALIDADE").toDate();
        numeroLote = caixa("NUMERO_LOTE").toString();
    } else {
        // Without a box, the production date is decoded from the barcode with today's date passed
        // to the decoder; an invalid result refuses the read.
        dataProducao = dataProducaoDoCodigo(codBarra, layout, hoje);
        if (!dataProducao.isValid())
            rejeita(QStringLiteral("Data inválida !"), 28);
        // A label outside stock has no lot, so the lot criteria later compare against an empty
        // lot.
        numeroLote.clear();
    }
    // A missing expiry is derived as production plus shelf-life days, e.g. production day D with
    // 90 days gives D+90.
    if (!dataValidade.isValid() && dataProducao.isValid())
        dataValidade = dataProducao.addDays(qint64(diasValidade));
    // 25. Expiry lock.
    if (vendas("TRAVA_DATA_VALIDADE_EXPEDICAO") == 1) {
        // With the expiry lock on, a product with less than one day of shelf life is refused.
        if (diasValidade < 1)
            rejeita(QStringLiteral("Produto não possui dias de validade!"), 25);
        const int limite = int(vendas("LIMITE_DIAS_ENTREGA"));
        // The lock applies when shelf life is at least the delivery limit and fewer than limite
        // days of validity remain. Example: limite 10 with expiry 5 days away puts expiry minus 10
        // five days before today, so the box is blocked unless released.
        if (diasValidade >= limite && dataValidade.addDays(-limite) < hoje) {
            // abreProduto is called here so produto() answers for this product's flags;
            // PERMITE_EXPEDIR_PROD_VENCIDO and LIBERACAO_VENCIDOS must both hold to release an
            // expiring box.
            if (!abreProduto(codigoProduto))
                rejeita(QStringLiteral("Código do produto inválido !"), 28);
            e.vPermiteLiberarProdutoVencido =
                db::nz(produto("PERMITE_EXPEDIR_PROD_VENCIDO")) == 1 && produto("LIBERACAO_VENCIDOS").toBool();
            // The message shows the box's expiry next to today plus the limit, which is the
            // earliest expiry the lock accepts.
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
    // Both composition and capote items count as composicao and keep the current item. Any other
    // product takes the order's item for it, or 0 when there is none.
    const bool composicao = db::nz(e.item(QStringLiteral("COMPOSICAO"))) == 1 || db::nz(e.item(QStringLiteral("CAPOTE"))) == 1;
    if (composicao) {
        itemLeitura = itemAtual;
    } else {
        // the order's item for the product, opened with it (one statement)
        itemLeitura = abreItemDoProduto() ? qItem.number(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")) : 0;
    }
    // Opens the read's product so produto() answers for it below; its SEQUENCIAL_PRODUTO is kept.
    if (!abreProduto(codigoProduto))
        rejeita(QStringLiteral("Código do produto inválido !"), 28);
    sequencialProduto = db::nz(produto("SEQUENCIAL_PRODUTO"));
    // The message context is set only when e.item's RESTANTE is positive. For composition items
    // abreItem must first open the item; for others qItem already holds it. Weight items ('P') use
    // three decimals, the rest two.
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
        // Palletisation can only be checked on a stock box, so a label not found is refused first.
        if (!caixaAchada)
            rejeita(QStringLiteral("Foi obtida a Etiqueta %1 porém ela não está Palletizada!").arg(numeroCaixa), 20, true);
        // Going by the messages, null OPERACAO_PALLET means never palletised, 2 means taken off a
        // pallet and 3 means on a dismantled pallet; any other value passes.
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
    // A zero item sequence or an empty qItem means the order has no item for this product; step 32
    // handles that case.
    const bool temItem = itemLeitura != 0 && !qItem.isEmpty();
    // 30. The slaughter destination's requirements.
    if (temItem && !itemLido("ID_DESTINO_ABATE").isNull()) {
        // The database function returns a message when the slaughter destination's rule is broken
        // and null when the box complies. A box not found is passed as lot 0, along with the
        // read's banda and company.
        db::Query q(e.conexao(), QStringLiteral("SELECT /*PRG #7843*/ KORVA_PEC.VERIFICA_DESTINO_ABATE(:CAIXA, :DESTINO, :BANDA, :EMPRESA) AS M"));
        q.bind(QStringLiteral("CAIXA"), caixaAchada ? caixa("ID_LOTE_ENTRADA") : QVariant(0));
        q.bind(QStringLiteral("DESTINO"), itemLido("ID_DESTINO_ABATE")).bind(QStringLiteral("BANDA"), e.banda);
        q.bind(QStringLiteral("EMPRESA"), e.empresa()).open();
        if (!q.isNull(QStringLiteral("M")))
            rejeita(q.text(QStringLiteral("M")), 16, true);
    }
    // 31. Composition items are read component by component.
    if (composicao) {
        // Composition reads are reported as an unavailable function, and termina is called right
        // after.
        FuncaoIndisponivel(QStringLiteral("leitura de itens de composição"));
        termina();
    }
    // 32. A product the order does not have.
    if (!temItem) {
        // The operator decides whether to take a product missing from the order. A refusal, a
        // multi-label read or a tendal pallet read each end in termina.
        if (!Operator::current().OpcaoProdutoForaPedido())
            termina();
        if (e.multiplas_etiquetas || e.vLendoPalletTendal)
            termina();
        // The operator picks a substitute for the current item's product. A result of 0 means
        // cancelled, and picking the very product read only shows AvisoProdutoDiferente.
        const double escolhido = tela.escolheSubstituto(db::nz(e.item(QStringLiteral("SEQUENCIAL_PRODUTO"))));
        if (escolhido == 0)
            termina();
        if (escolhido == codigoProduto) {
            Operator::current().AvisoProdutoDiferente();
            termina();
        }
        // The read goes on with the current item and the chosen product opened, so produto()
        // answers for the substitute while codigoProduto keeps the read one; produtoTroca holds
        // the substitute's sequence.
        trocaProduto = true;
        itemLeitura = itemAtual;
        if (!abreItem(itemLeitura) || !abreProduto(escolhido))
            rejeita(QStringLiteral("Código do produto inválido !"), 28);
        produtoTroca = db::nz(produto("SEQUENCIAL_PRODUTO"));
    }
    // 33. Sales order and contract.
    if (db::nz(itemLido("DESATIVAR_CONTRATO")) == 0) {
        // With contracts active, a contrato_exportacao of "C" is a setup error; the support
        // contact is read from the host configuration for the message.
        if (e.contrato_exportacao == QLatin1String("C"))
            rejeita(QStringLiteral("Sistema de validação de Ordem de Venda está com problemas de parametrização!\r%1\r"
                                   "Parâmetro \"Contrato Exportação\" deve ser igual a \"O\"")
                        .arg(host::ValorConfiguracao(QStringLiteral("contato_suporte")).toString()),
                    20, true);
        // ovCaixa is null when no box was found.
        const QVariant ovItem = itemLido("ID_ORDEM_VENDA");
        const QVariant ovCaixa = caixaAchada ? caixa("ID_ORDEM_VENDA") : QVariant();
        // An item without a sales order refuses a box bound to one. An item with one needs the
        // same order on the box: item OV 12 with box OV 12 passes, while a box with none or with
        // OV 13 fails.
        if (ovItem.isNull() && !ovCaixa.isNull())
            rejeita(QStringLiteral("Etiqueta não pode ser expedida pois pertence a Ordem de Venda %1").arg(inteiro(ovCaixa)), 20, true);
        if (!ovItem.isNull() && db::nz(ovItem) != db::nz(ovCaixa)) {
            // The origin text is cut to 60 characters before it enters the message.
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

// Checks first-in-first-out for the read's product. The box's date is compared with the oldest one
// available, by production or by expiry, and the gap in days selects alert or block. A
// campaign-reservation check follows, and outside-party boxes skip both.
void RotinaLeitura::Impl::verificaPeps()
{
    // The warehouse of the read: the box's, else in scale mode the production line's.
    if (caixaAchada && db::nz(caixa("TERCEIROS")) == 1)
        return;
    // HABILITA_PEPS 1 compares production dates and 2 compares expiry. Any other value, scale mode
    // or ISENTA_PEPS skips the date check, but the campaign check still runs.
    const int habilita = int(db::nz(produto("HABILITA_PEPS")));
    const bool campanhaSo = (habilita != 1 && habilita != 2) || tela.modoBalanca() || db::nz(produto("ISENTA_PEPS")) != 0;
    // LIBERACAO_PEPS releases the product from the date check; a box not found has no stock date
    // to compare.
    if (!campanhaSo && !produto("LIBERACAO_PEPS").toBool() && caixaAchada) {
        const int alerta = int(db::nz(produto("DIAS_ALERTA_PEPS")));
        const int bloqueio = int(db::nz(produto("DIAS_BLOQUEIO_PEPS")));
        const int incluirDevolucao = int(db::nz(e.parametroLista(QStringLiteral("INCLUIR_DEVOLUCAO_PEPS"))));
        const QString base = QStringLiteral("Etiqueta lida não atende o critério de PEPS.\r Existem etiquetas produzidas com data de %1 "
                                            "mais antiga disponível no estoque.");
        // referencia is this box's date and menor the oldest date returned for the product; if
        // either is invalid, the comparison is skipped.
        QDate referencia, menor;
        QString texto;
        bool alertaSufixo = false;
        if (habilita != 1) {
            referencia = dataValidade;
            menor = e.MenorDataValidade(codigoProduto, incluirDevolucao, referencia).toDate();
            texto = base.arg(QStringLiteral("Validade"));
        } else {
            const QVariant criterio = itemLido("DATA_CRITERIO");
            // A null item criterion date is passed as the fixed base date shown here instead of a
            // null.
            const QDate dataCriterio = criterio.isNull() ? QDate(1899, 12, 30) : criterio.toDate();
            referencia = dataProducao;
            menor = e.MenorDataProducao(codigoProduto, incluirDevolucao, dataCriterio, db::nz(itemLido("ID_CAMPANHA_FIFO")),
                                        referencia).toDate();
            texto = base.arg(QStringLiteral("Produção"));
            alertaSufixo = true;
        }
        // Days are counted from the oldest date to this box's. Example: alert 3, block 7 and an
        // oldest box 5 days earlier prepare the campaign list and show the alert, without
        // blocking.
        if (menor.isValid() && referencia.isValid() && menor < referencia) {
            e.codigo_produto_msg = QString::number(codigoProduto, 'f', 0);
            e.data_base_msg = QDateTime(referencia, QTime(0, 0));
            const qint64 dias = menor.daysTo(referencia);
            // the message window's details list the campaign's boxes
            if (dias >= alerta || dias >= bloqueio)
                e.PreparaListaCampanha(codigoProduto, habilita != 1 ? 0 : db::nz(itemLido("ID_CAMPANHA_FIFO")),
                                       produto("TEM_CAMPANHA").toBool());
            // Block is tested before alert, so a gap that reaches both refuses the read rather
            // than only warning.
            if (dias >= bloqueio)
                rejeita(texto, 16, true, true);
            // alertaSufixo adds "Alerta!" only in the production-date variant.
            if (dias >= alerta)
                Operator::current().MostraMensagem(alertaSufixo ? texto + QStringLiteral("\r\nAlerta!") : texto, 16, true, true,
                                                   forms::NaturezaMensagem::Aviso);
        }
    }
    // 28. FIFO campaigns reserve boxes for their own orders.
    // (The campaign's answer came with the box.)
    if (caixaAchada && db::nz(itemLido("ID_CAMPANHA_FIFO")) == 0 && produto("TEM_CAMPANHA").toBool()
        && !caixa("CAMPANHA_FIFO").isNull())
        rejeita(caixa("CAMPANHA_FIFO").toString(), 16, true);
}

// Checks the read against the order item's shipping rules: minimum weight, fixed production date,
// criteria by production date, expiry or lot, then today's production. It uses peso, dataProducao,
// dataValidade and numeroLote as the earlier steps left them.
void RotinaLeitura::Impl::verificaCriterios()
{
    const QDate hoje = this->hoje();
    // produzidoHoje compares dates only; manualTerceiro is true for any nonzero
    // ProdutoTerceiroManual.
    const bool produzidoHoje = dataProducao == hoje;
    const bool permiteHoje = db::nz(itemLido("PERMITE_CARREGAR_PRODUCAO_DIA")) == 1;
    const bool manualTerceiro = e.ProdutoTerceiroManual != 0;
    // 34. Only for items without a production table (a weighed label-less box: the minimum
    // weight for every item).
    if (semEtiqueta || itemLido("ID_TABELA_PCP").isNull()) {
        // A minimum of zero turns the check off; both sides are compared in grams.
        const double minimo = db::nz(itemLido("PESO_MINIMO_EXPEDICAO"));
        if (minimo > 0 && gramas(peso) < gramas(minimo))
            rejeita(QStringLiteral("Peso(%1) inferior ao Peso Mínimo(%2) especificado no Pedido!").arg(numero(peso, 3), numero(minimo, 3)),
                    25, true);
    }
    // Items with a production table skip the fixed date and the criteria.
    if (itemLido("ID_TABELA_PCP").isNull()) {
        // The item's DATA_VALIDADE acts here as the earliest production date allowed; a box
        // produced before it is refused.
        const QDate validadeItem = itemLido("DATA_VALIDADE").toDate();
        if (validadeItem.isValid() && validadeItem > dataProducao)
            rejeita(QStringLiteral("Data de Produção(%1) da Etiqueta não permitida !Foi fixado no Pedido datas à partir de %2")
                        .arg(dataProducao.toString(QStringLiteral("dd/MM/yyyy")), validadeItem.toString(QStringLiteral("dd/MM/yyyy"))),
                    25, true);
        // qCriterios is closed on every read so a previous read's rows never count. It is reopened
        // only when the item has criteria, with item, dates and lot bound.
        qCriterios.close();
        if (db::nz(itemLido("CRITERIOS")) > 0) {
            qCriterios.bind(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), itemLeitura);
            qCriterios.bind(QStringLiteral("DATA_PRODUCAO"), dataProducao);
            qCriterios.bind(QStringLiteral("DATA_VALIDADE"), dataValidade);
            qCriterios.bind(QStringLiteral("NUMERO_LOTE"), numeroLote);
            qCriterios.open();
        }
        // A closed or empty result means no criterion applies.
        if (qCriterios.isOpen() && !qCriterios.isEmpty()) {
            bool dentro = false;
            QString primeiro;
            // Rows are walked until the first one marked DENTRO. A criterion 'O' met on the way
            // refuses, and primeiro keeps the first row's type for the out-of-criteria message.
            for (qCriterios.first(); !qCriterios.eof(); qCriterios.next()) {
                const QString tipo = qCriterios.text(QStringLiteral("CRITERIO"));
                if (tipo == QLatin1String("O"))
                    rejeita(QStringLiteral("Critério de expedição usado no item é obsoleto! (Ordem de Produção)"), 26, true);
                if (primeiro.isEmpty())
                    primeiro = tipo;
                if (!qCriterios.value(QStringLiteral("DENTRO")).toBool())
                    continue;
                dentro = true;
                // The matching criterion must have room for one more box: QUANTIDADE 10 with
                // EXPEDIDAS 9 passes, while 10 refuses. Type P names the production date, V the
                // expiry, and any other type the lot.
                if (qCriterios.number(QStringLiteral("QUANTIDADE")) < qCriterios.number(QStringLiteral("EXPEDIDAS")) + 1) {
                    if (tipo == QLatin1String("P"))
                        rejeita(QStringLiteral("Caixas excedidas na Data de Produção %1!").arg(data(dataProducao)), 20);
                    if (tipo == QLatin1String("V"))
                        rejeita(QStringLiteral("Caixas excedidas na Data de Validade %1!").arg(data(dataValidade)), 20);
                    rejeita(QStringLiteral("Caixas excedidas no Número de Lote %1!").arg(numeroLote), 20);
                }
                // Only the first matching row is checked.
                break;
            }
            // With no matching row, the first criterion's type picks the message. The
            // today's-production variant comes first when that type is P and loading today's
            // production is not allowed.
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
    // Label-less reads have already returned. A box produced today is refused unless the item
    // allows it or the product is manual third-party.
    if (!permiteHoje && produzidoHoje && !manualTerceiro)
        rejeita(QStringLiteral("Não carregar produtos produzidos hoje !"), 28);
    // With VALIDA_PRODUCAO_EXPEDICAO set, a production date after today is refused.
    if (db::nz(produto("VALIDA_PRODUCAO_EXPEDICAO")) == 1 && dataProducao > hoje)
        rejeita(QStringLiteral("Etiqueta com data de produção maior que a data do dia!"), 20);
}

// Step 36: the weight window of the read; a weight outside the limits refuses the read.
void RotinaLeitura::Impl::verificaJanelaPeso(double pesoBrutoProduto)
{
    const double q = std::max(1.0, e.xquantidade);   // a read has at least one piece
    const double g = pesoBrutoProduto;
    // Each limit scales the expected gross weight by the piece count and a sales-parameter
    // percentage. Example: g 20, q 2, max 10, min 90, limit 15 give peso_maximo 44, peso_minimo 36
    // and limite 46.
    e.peso_maximo = (vendas("PESO_MAXIMO_EXPEDICAO") / 100 + 1) * g * q;
    e.peso_minimo = vendas("PESO_MINIMO_EXPEDICAO") / 100 * g * q;
    const double limite = (vendas("PESO_LIMITE_EXPEDICAO") / 100 + 1) * g * q;
    // Without VALIDAR_LIMITE_PESO, only the item's minimum applies, and only when the list
    // parameter enables it. With it, the product's fixed bounds apply to net or gross weight
    // according to TIPO_LIMITE_PESO.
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
        // Each failed bound adds its text, and a bound of zero is off; one rejeita carries the
        // whole message.
        if (maximo > 0 && gramas(comparado) > gramas(maximo))
            texto += QStringLiteral("Produto com Peso %1 acima do limite de %2").arg(tipo, numero(maximo, 2)) + fim;
        if (minimo > 0 && gramas(comparado) < gramas(minimo))
            texto += QStringLiteral("Produto com Peso %1 abaixo do limite de %2").arg(tipo, numero(minimo, 2)) + fim;
        if (!texto.isEmpty())
            rejeita(texto, 18, true);
    }
    const QString verifique = QStringLiteral(".\rVerifique Cadastro de Produtos aba \"Geral\" - \"Expedição\", ou o Percentual de "
                                             "Tolerância nos Parâmetros de Vendas, aba \"Expedição\"");
    // The percentage limit and minimum apply in either case. A production-surplus box allowed to
    // ship skips only the minimum.
    if (gramas(peso) > gramas(limite))
        rejeita(QStringLiteral("PESO INVÁLIDO !\rAcima do Limite de ") + numero(limite, 2) + verifique, 19, true);
    const bool sobra = caixaAchada && db::nz(caixa("SOBRA_PRODUCAO")) == 1 && db::nz(caixa("PERMITI_EXPEDIR_SOBRA")) == 1;
    if (gramas(peso) < gramas(e.peso_minimo) && !sobra)
        rejeita(QStringLiteral("PESO INVÁLIDO !\rAbaixo do Limite de ") + numero(e.peso_minimo, 2) + verifique, 19, true);
}

} // namespace korva::loadout
