#pragma once

#include "FontePesagem.h"

#include "db/Query.h"
#include "labels/RotinasEtiqueta.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace korva::db {
class Transaction;
}

namespace korva::loadout {
class EstadoDetalhe;
class RotinaLeitura;
class TelaLeitura;
namespace carcaca {
class RotinaCarcaca;
}
}

namespace korva::loadout::pesagem {

class CamposPesagem;
class RotinaPainelPesagem;

// What the confirmation asks of the detail screen besides the read's (TelaLeitura): the
// traceability controls, the confirm button and the refreshes at its end.
class TelaConfirmacao {
public:
    virtual ~TelaConfirmacao() = default;
    virtual bool rastreabilidadeVisivel() const = 0;   // the traceability panel
    virtual bool leituraEtiqueta() const = 0;          // "Leitura de Etiqueta <F4>" checked
    virtual QString carcaca() const = 0;               // the carcass field
    virtual void limpaCarcaca() = 0;
    // A refusal with the traceability panel visible: "Manual <F10>" checked, its panel hidden.
    virtual void recusaRastreabilidade() = 0;
    virtual bool confirmaHabilitado() const = 0;        // B_Confirma enabled
    virtual void desabilitaConfirma() = 0;              // B_Confirma disabled
    virtual bool pesagemAutomatica() const = 0;         // "Pesagem Automática" checked
    virtual bool composicaoVisivel() const = 0;         // the composition box
    // The end of a confirmation: the product reloaded (item or component) and the code field focused.
    virtual void recarregaProduto() = 0;
    virtual void focaCodigo() = 0;
    virtual void atualizaItens(double manterItem) = 0;
    virtual void mostraRastreabilidade(bool visivel) = 0;
    // A weighed box's label: what the screen knows of it (product, order, line, port, "Imprimir
    // Etiqueta"), then the screen's label routine, which registers the label's code as a read.
    virtual labels::DadosEtiquetaPesagem dadosEtiqueta(const QString &numeroCaixa) = 0;
    virtual labels::ResultadoEtiqueta geraEtiquetaPesagem(const labels::DadosEtiquetaPesagem &dados) = 0;
};

// One box to produce from a weighing.
struct TProdutoGancheira {
    double sequencialProduto = 0;
    QString codigoProduto;
    QString numeroEtiqueta;          // the box number
    double percentualComposicao = 0; // share of the weighing in percent
    double pesoLiquido = 0;          // net weight given to the box
    QString pesoTexto;               // the same, as the exact decimal text written
};

// The shares of a weighing's net weight, in the entries' order: each entry but the first gets
// its percentage truncated to grams, the first the exact remainder. Decimal arithmetic on
// ten-thousandths of a kilogram (the net weight's precision); texts like "3.0005".
std::vector<QString> RepartePeso(const QString &pesoLiquido, const std::vector<double> &percentuais);
// A weight in kg as an exact decimal text of at most four decimals ("10.0005", "4").
QString textoPeso(double kg);

// The confirmation of a weighing (B_Confirma, F5, the automatic weighing), closing an item
// under supervision (B_Encerra) and releasing an order for invoicing (b_liberar_faturamento).
// Works on the screen's state, the weighing panel's fields and the scale's weights; no widget.
class ConfirmaPesagem {
public:
    ConfirmaPesagem(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaConfirmacao &tela,
                    RotinaPainelPesagem &painel, CamposPesagem &campos, FontePesagem &fonte);
    ~ConfirmaPesagem();

    // The confirmation; true when a box was linked and committed. A call while another
    // confirmation runs (the automatic weighing during its dialogs) does nothing.
    bool B_ConfirmaClick();
    bool emAndamento() const { return m_emAndamento; }
    // The scale's weights from now on (the screen wires the scale in; not during a confirmation).
    void defineFonte(FontePesagem &fonte) { m_fonte = &fonte; }
    // The carcass read and the quartering at shipping of a weighing.
    void defineCarcaca(carcaca::RotinaCarcaca *carcaca) { m_carcaca = carcaca; }

    void B_EncerraClick();
    void b_liberar_faturamentoClick();

    bool ExigeTodasEtiquetas();
    QString NumeroCaixaNovo();
    // ID_IDIOMA of a label layout, 0 when null or the layout does not exist.
    double IdiomaLayout(double idLayout);
    // The item shipped (and its totals), in the caller's transaction.
    void MarcaItemExpedido(double sequencialItemPedido);
    // A box's shipped weight, written in the database's replication mode.
    void setarPesoExpedidoLoteEntrada(double idLoteEntrada, double peso);

    std::vector<TProdutoGancheira> ListaEtiquetaRastreabilidade;
    QString numero_caixa_rastreabilidade;
    QString tipo_movimento_entrada, tipo_movimento_saida;
    bool etiqueta_lida = false;

private:
    struct Recusa {};
    [[noreturn]] void recusa(const QString &texto, int tamanho, bool longo = false);
    [[noreturn]] void indisponivel(const QString &funcao);
    bool confirma();
    void encerra();
    void producaoRastreabilidade(double liquido, double bruto);
    void producaoSimples(double liquido, double bruto);
    struct Almoxarifado {
        double codigo = 0, endereco = 0;
    };
    Almoxarifado almoxarifadoLinha(bool exigeEndereco);
    QVariant idiomaQuarteio();
    // Writes one produced box (the production statement) and returns its ID_LOTE_ENTRADA.
    double gravaCaixa(const TProdutoGancheira &entrada, const Almoxarifado &almox, bool insereQuarteio,
                      const QVariant &idioma);
    // The produced box's label (the screen's label routine with the box's weights, the panel's
    // tares and date): made and its code registered as a read in the weighing's transaction; its
    // job is held and sent once the weighing committed (enviaEtiquetas), dropped when it did not.
    bool GerarEtiquetaPesagem(const QString &numeroCaixa, double pesoLiquido, double pesoBruto);
    void enviaEtiquetas(bool gravou);
    bool registraCaixa(const TProdutoGancheira &entrada, const Almoxarifado &almox, double pesoBruto, double idLoteEntrada);
    void gravaQuadros(double idLoteEntrada);
    void terminaTransacao();

    EstadoDetalhe &e;
    RotinaLeitura &leitura;
    TelaLeitura &telaLeitura;
    TelaConfirmacao &tela;
    RotinaPainelPesagem &painel;
    CamposPesagem &c;
    FontePesagem *m_fonte;
    carcaca::RotinaCarcaca *m_carcaca = nullptr;
    QString m_caixaQuarteio;   // the box a quartering at shipping made for this weighing
    FontePesagem &fonte() const { return *m_fonte; }
    std::unique_ptr<db::Transaction> m_transacao;
    bool m_emAndamento = false;
    bool m_semEtiquetaComponentes = false;
    std::vector<QuadroBalanca> m_quadros;
    std::vector<labels::EtiquetaPendente> m_etiquetas;
};

} // namespace korva::loadout::pesagem
