#pragma once

#include "db/Query.h"
#include "db/ResultModel.h"
#include "devices/ParametrizacaoPeriferico.h"
#include "ModeloItens.h"
#include "loads/ContextoExpedicao.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korva::db {
class Connection;
class Transaction;
}

namespace korva::loadout {

// The state of the detail screen of one load and the data it holds: the orders, items and
// components of the load, the product being handled, the box being read, the company's
// parameters, the load totals, the vehicle's capacity and the oldest stock dates. Every reading
// routine works on this object; it knows no widget, so the engine can be driven and tested
// without the screen.
class EstadoDetalhe {
public:
    EstadoDetalhe(db::Connection &db, const loads::ContextoExpedicao &contexto);
    ~EstadoDetalhe();
    EstadoDetalhe(const EstadoDetalhe &) = delete;
    EstadoDetalhe &operator=(const EstadoDetalhe &) = delete;

    db::Connection &conexao() const { return m_db; }
    const loads::ContextoExpedicao &contexto() const { return m_contexto; }
    double romaneio() const { return m_contexto.sequencialRomaneio; }
    int empresa() const { return m_contexto.empresa; }
    // A value of the load list's company parameters (null when missing).
    QVariant parametroLista(const QString &coluna) const;

    // ---- Screen state --------------------------------------------------------------------
    QString CodBarra;
    bool Estorno = false;
    bool ExpedicaoManual = false;
    bool ExpedicaoPesando = false;
    bool multiplas_etiquetas = false;
    bool LendoMultiplasEtiquetas = false;
    bool vLendoPalletTendal = false;
    bool pesandoGancheira = false;
    bool vExpedidoPesandoCapoteSemEtiqueta = false;
    bool vComposicaoCapote = false;
    bool LeuProdutoCompostoBalanca = false;
    bool gravou = false;
    bool vErro = false;
    // The share of a weighing a box of a several-box read takes (hook racks, several labels).
    double peso = 0;
    QString origemOp;
    double peso_maximo = 0;
    double peso_minimo = 0;
    double xquantidade = 1.0;
    double old_produto = -1;
    double valorTara = 0;
    double v_confirma_peso_expedicao = 0;
    int utiliza_quebra_frio = 0;
    QString metodo;
    QString v_forma_faturamento;
    double V_ENCERRAR_ITEM_EXPEDICAO = 0;
    int ordem_carregamento_romaneio = 0;
    QString contrato_exportacao;
    int v_utiliza_rastreabilidade = 0;
    bool ProcessoEtiqueta = false;
    // Set by the manual entry for another plant's product: today's production is not refused.
    int ProdutoTerceiroManual = 0;
    QVariant fixarTara;
    QString nomeTerminal;
    QString vBancoConectado;
    int contador_caixas = 0;
    int contador = 0;
    bool imprimiuEtiqueta = false;
    bool ArquivoImportacao = false;
    bool EtiquetaClienteUnica = false;
    // Customer labels of boxes registered inside a weighing's transaction: printed once it
    // committed, dropped when it rolled back (no label for a box that does not exist).
    std::vector<std::function<void()>> etiquetasClientePendentes;
    // Prints them when the transaction committed, else forgets them.
    void ImprimeEtiquetasClientePendentes(bool gravou);
    bool vPermiteLiberarProdutoVencido = false;
    bool vNaoImprimirEtiqueta = false;
    bool gerou_quarteio = false;
    bool v_expediu_quarteio = false;
    double id_registro_abate = 0, tipo_peca = 0, banda = 0, id_carcaca_pesagem = 0;
    double tipo_movimento_entrada = 0, tipo_movimento_saida = 0, id_endereco_almox = 0, codigo_almox = 0;
    double quantidadeEstorno = 0, quantidadeEstornada = 0, codigoMotivoEstorno = 0;
    QString UsuarioEstorno;
    QString CodigoComposicao;
    bool terminal_utiliza_rfid = false, produto_utiliza_rfid = false, LeuTag = false;
    QString BufferString;
    bool gravarDataabateLoteEntrada = false;
    bool pesagemAtiva = false;
    devices::TParametrizacaoPeriferico parametroPeriferico;
    // The workstation has at least one scale (its scale list has a row).
    bool possuiBalanca = false;
    // The operator's rights, read from the employee row once per showing of the screen.
    bool temFuncionario = false;
    double permiteExpedicaoManual = 0;
    bool permiteCodigoBarraManual = false;
    // First-in-first-out details of the last refused box, for the message window.
    QString codigo_produto_msg;
    QDateTime data_base_msg;

    // ---- Data sets --------------------------------------------------------------------------
    // Grids: orders of the load, items of the current order, components of a composition item.
    db::ResultModel Q_Pedidos;
    ModeloItens Q_Itens;
    db::ResultModel Q_Composicao;
    // Single-row and lookup sets.
    db::Query Q_DetalhesProduto;
    db::Query Q_LoteEntrada;
    db::Query Q_Localiza;
    db::Query Q_Parametro_Venda;
    db::Query Q_Parametros;
    db::Query Q_ParametroExportacao;
    db::Query Q_Totalizacao_Romaneio;
    db::Query Q_DadosVeiculo;
    db::Query Q_MenorDataProducao;
    db::Query Q_MenorDataValidade;
    db::Query Q_LinhaProducao;
    db::Query Q_LinhaPadrao;
    db::Query Q_Linha;
    db::Query Q_CarneComOsso;

    // The statements of the order list, one per loading order (0 ascending, 1 descending).
    static QString sqlPedidos(int ordemCarregamento);
    static QString sqlLocaliza();   // the statement as designed (reading routines may change it)
    // The same columns for one item by its id (:SEQUENCIAL_ITEM_PEDIDO).
    static QString sqlLocalizaItem();

    void AbrePedidos();
    // LOCAL: null for no filter, else 1 reader lines or 2 scale lines.
    void AbreItens(double sequencialPedido, const QVariant &local);
    // The filter of the items when FILTRA_TIPO_EMBARQUE_EXPEDICAO is 1, for the current mode.
    QVariant localItens(bool modoBalanca) const;
    void AbreComposicao(double sequencialItemPedido);
    // With `junto`, a bound query opened in the same round trip.
    bool AbreDetalhesProduto(double codigoProduto, db::Query *junto = nullptr);
    bool AbreLoteEntrada(const QString &numeroCaixa);
    bool AbreLocaliza(double sequencialPedido, double codigoProduto, double sequencialItemPedido);
    // The company parameters (sales, production, export) and the bone-in meat statement.
    void AbreParametros();
    void AtualizaTotalizacao();
    // The version of the load's links in the totals last read (-1 when none), and the version
    // the grids on screen show.
    qint64 versaoLeitura() const;
    qint64 versaoConhecida = -1;
    // The row of an item in the items grid read again by key; false when the item is not in
    // the grid or its state (closed or not) changed, which reorders the grid.
    bool AtualizaItem(double sequencialItemPedido, const QVariant &local);
    // The totals (AtualizaTotalizacao) and, in the same round trip, the row of that item, which
    // the next AtualizaItem of that item and place then takes instead of asking again.
    void AtualizaTotalizacaoEItem(double sequencialItemPedido, const QVariant &local);
    // Forgets the item row AtualizaTotalizacaoEItem brought when it will not be used.
    void descartaItemAntecipado() { m_itemAntecipado = 0; m_item.close(); }
    bool AbreDadosVeiculo();
    // Oldest printed date of free stock of a product (null when no box qualifies), outside the
    // current campaigns of the company or, with a campaign, inside it. With antesDe only boxes
    // of an earlier day count: a first-in-first-out check asks only whether some box is older
    // than the one read, and the walk in date order then stops at that day (a campaign holding
    // most of the stock no longer makes it read every free box).
    QVariant MenorDataProducao(double codigoProduto, int incluirDevolucaoPeps, const QDate &dataCriterio,
                               double idCampanhaFifo, const QDate &antesDe = QDate());
    QVariant MenorDataValidade(double codigoProduto, int incluirDevolucaoPeps, const QDate &antesDe = QDate());
    // The campaign in-list (key 97) the message window's first-in-first-out details read: the
    // product's campaign boxes (the given campaign's, else every current campaign's). Built only
    // for those details; without a current campaign it is only emptied, and a list already built
    // for the same product and campaign is kept for the showing of the screen.
    void PreparaListaCampanha(double codigoProduto, double idCampanhaFifo, bool temCampanha);
    void AbreLinhas();
    // The line of a product (HABILITA_PEPS, alert and block days); false when none.
    bool AbreLinha(double codigoProduto);
    int HabilitaPeps() const;

    // A value of a single-row set's current row; null when it is closed or has no row.
    static QVariant campo(const db::Query &q, const QString &coluna);
    // A value of the current order / item / component row (null when none).
    QVariant pedido(const QString &coluna) const;
    QVariant item(const QString &coluna) const;
    QVariant componente(const QString &coluna) const;
    int linhaPedido = -1, linhaItem = -1, linhaComposicao = -1;

    // ---- Routines -----------------------------------------------------------------------
    // Reads the configuration values and the operator's rights for a showing of the screen.
    void LeConfiguracao();
    void LeDireitos();
    // Clears every release mark of the items of the load's orders (a release lasts one showing).
    void LimpaLiberacoes();
    void AdicionaLogItemPedido(const QString &descricao, const QString &usuario, int liberacao, double sequencialItemPedido);
    // The weight window of the current product from its gross weight and the pieces.
    void DefineJanelaPeso(double pesoBruto);
    void DefineConfirmaPesoTendal(double codigoProduto);

    // Transactions: a weighing opens one with IniciaTransacao; GravaTransacao ends it when this
    // screen opened it and only marks the outcome when someone else did.
    void IniciaTransacao();
    void GravaTransacao(bool valor);
    bool transacaoPropria() const;

private:
    db::Connection &m_db;
    loads::ContextoExpedicao m_contexto;
    std::unique_ptr<db::Transaction> m_transacao;
    db::Query m_pedidos, m_itens, m_item, m_composicao;
    double m_itemAntecipado = 0;   // m_item holds the row of this item (AtualizaTotalizacaoEItem)
    QVariant m_localAntecipado;
    bool bindItem(double sequencialItemPedido, const QVariant &local);
    int m_ordemPedidos = -1;   // the ordering m_pedidos holds
    db::Query m_campanhaFifo;   // fills the in-list of a product's campaign boxes (key 97)
    bool m_listaCampanhaVazia = false;   // the in-list was emptied by this screen
    mutable std::optional<bool> m_filtraTipoEmbarque;   // FILTRA_TIPO_EMBARQUE_EXPEDICAO, read once per showing
};

} // namespace korva::loadout
