// The box read's entry paths: the code field and the serial reader, the dispatch by kind of code.

#include "RotinaLeituraImpl.h"
#include "carcaca/RotinaCarcaca.h"
#include "gancheira/RotinaGancheira.h"

namespace korva::loadout {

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
        // (Answered with the box's records when they were looked up for this item.)
        const double itemProduto = d->produtoDoItem();
        if (itemProduto != 0 && d->itemLocaliza == itemProduto && !q->isNull(QStringLiteral("ITEM_ACEITA"))) {
            if (q->value(QStringLiteral("ITEM_ACEITA")).toBool())
                return true;
        } else {
            db::Query &aceito = d->qAceito;
            aceito.close();
            aceito.bind(QStringLiteral("PRODUTO"), produto).bind(QStringLiteral("ITEM_PRODUTO"), e.item(QStringLiteral("SEQUENCIAL_PRODUTO")));
            aceito.open();
            if (!aceito.isEmpty())
                return true;
        }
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

pallet::LeituraPallet &RotinaLeitura::pallets()
{
    if (!d->pallets)
        d->pallets = std::make_unique<pallet::LeituraPallet>(d->e, d->tela);
    return *d->pallets;
}

// A pallet code: a tendal pallet waits for the scale, an ordinary one is checked and read.
void RotinaLeitura::lePallet(const QString &codigo)
{
    pallet::LeituraPallet &p = pallets();
    const pallet::LeituraPallet::Tendal r = p.VerificaPalletTendal(codigo);
    d->e.vLendoPalletTendal = r == pallet::LeituraPallet::Tendal::Tendal;
    if (r == pallet::LeituraPallet::Tendal::Ordinario)
        p.LePallet(codigo);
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
            lePallet(codigo);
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
        // In reversal mode every box code is taken off by the read routine, a rack code takes its
        // shipped boxes back; at the scale a rack code waits for its weighing.
        gancheira::RotinaGancheira *gancheiras = gancheira::RotinaGancheira::de(e);
        if (e.Estorno && familia != FamiliaCodigo::Gancheira)
            ProcessaLeituraCaixa();
        else if (familia == FamiliaCodigo::Gancheira && gancheiras && e.Estorno)
            gancheiras->lerEtiquetaGancheira(codigo, 0);
        else if (familia == FamiliaCodigo::Gancheira && gancheiras)
            gancheiras->aguardaPesagemGancheira(codigo);
        else
            FuncaoIndisponivel(e.Estorno ? QStringLiteral("estorno de gancheiras")
                                         : QStringLiteral("pesagem de etiquetas de rastreabilidade"));
        tela.limpaCodigo();
        return;
    }
    // 8. Codes this path does not read, and codes of a length without layout.
    // (The serial reader says the same: a rack is weighed, never read as a box.)
    if (familia == FamiliaCodigo::Gancheira) {
        Operator::current().MostraMensagem(QStringLiteral("Para ler Etiqueta de Gancheira é Necessário informar a Opção Balança!"), 19,
                                           true);
        tela.desligaArquivoBalanca();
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
            // A quarter to quarter at shipping: its item and product are made current and the
            // code waits in the carcass field for the weighing that quarters it.
            const QString quarto = codigo;
            double produto = 0;
            const bool pronto = m_carcaca && m_carcaca->PreparaQuarteioExpedicao(quarto, QStringLiteral("0"), &produto);
            tela.limpaCodigo();
            if (pronto) {
                e.CodBarra = quarto;
                tela.defineCarcaca(quarto);
            }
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

} // namespace korva::loadout
