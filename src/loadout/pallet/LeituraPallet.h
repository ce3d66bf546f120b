#pragma once

#include "loadout/RotinaLeitura.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korva::loadout {
class EstadoDetalhe;
}

namespace korva::loadout::pallet {

// The pause of the dock's readers while a pallet is checked: packets wait until it ends. The
// reader ports install the action (true: pause, false: resume); without one nothing happens.
// Scoped, so every pause is resumed on every path.
class PausaLeitor {
public:
    PausaLeitor();
    ~PausaLeitor();
    PausaLeitor(const PausaLeitor &) = delete;
    PausaLeitor &operator=(const PausaLeitor &) = delete;
    static std::function<void(bool pausado)> &acao();
};

// The screen effects of the boxes of one pallet, gathered and played once when the pallet ends:
// one refresh of orders, items and totals per pallet, not one per box.
class TelaPallet : public TelaLeitura {
public:
    explicit TelaPallet(TelaLeitura &tela) : t(tela) {}

    bool modoBalanca() const override { return t.modoBalanca(); }
    bool leituraPallets() const override { return t.leituraPallets(); }
    void defineLeituraPallets(bool ligada) override { t.defineLeituraPallets(ligada); }
    void limpaCodigo() override {}
    void limpaCarcaca() override { t.limpaCarcaca(); }
    void desligaArquivoBalanca() override { t.desligaArquivoBalanca(); }
    void mostraContador(int contador) override { m_contador = contador; }
    void etiquetaExpedida() override { m_aceitas = true; }
    void somOK() override { m_aceitas = true; }
    void atualizaPedidos(double sequencialPedido) override;
    void atualizaAposLeitura(double sequencialPedido, double sequencialItemPedido) override;
    void atualizaItens() override { m_itens = true; }
    void atualizaTotalizacao() override { m_totais = true; }
    void atualizaVeiculo() override { m_veiculo = true; }
    bool selecionaItemProduto(double codigoProduto) override { return t.selecionaItemProduto(codigoProduto); }
    // During a tendal pallet's weighing, the share of the box being read.
    double pesoEstabilizado() const override { return m_parte ? *m_parte : t.pesoEstabilizado(); }
    void defineParte(std::optional<double> parte) { m_parte = parte; }
    QDate dataProducaoCampo() const override { return t.dataProducaoCampo(); }
    bool imprimeEtiquetaCliente() const override { return t.imprimeEtiquetaCliente(); }
    double escolheSubstituto(double sequencialProdutoItem) override { return t.escolheSubstituto(sequencialProdutoItem); }
    double linhaProducao() const override { return t.linhaProducao(); }

    // Plays what the boxes asked for, once; `valeu` false (the pallet was rolled back): only the
    // counter as it was.
    void descarrega(bool valeu, int contadorAntes);

private:
    TelaLeitura &t;
    int m_contador = -1;
    bool m_aceitas = false, m_itens = false, m_totais = false, m_veiculo = false;
    double m_pedido = 0;
    std::vector<double> m_itensLidos;
    bool m_pedidos = false;
    std::optional<double> m_parte;
};

// A pallet code at the dock: the check of all its boxes, then their reading, box by box (each
// commits alone) or, when the company reads pallets whole (LEITURA_PALLET_INTEGRAL = 1), all in
// one transaction that keeps every box or none.
class LeituraPallet {
public:
    LeituraPallet(EstadoDetalhe &estado, TelaLeitura &tela);
    ~LeituraPallet();
    LeituraPallet(const LeituraPallet &) = delete;
    LeituraPallet &operator=(const LeituraPallet &) = delete;

    // An ordinary pallet: `codigo` is the trimmed, upper-cased code read ('P' and the id).
    void LePallet(const QString &codigo);

    // What the pallet's check found; an ordinary pallet goes on to LePallet.
    enum class Tendal { Ordinario, Tendal, Recusado };
    // A pallet of tendal boxes to be weighed (carcass weighing required, reversal off): its
    // boxes wait in the pallet table for the weighing. A pallet not found is refused here.
    Tendal VerificaPalletTendal(const QString &codigo);

    // The tendal pallet waiting for its weighing: box number and own weight, in pallet order.
    struct CaixaTendal {
        QString codigoProduto;
        QString codbarEtiqueta;
        double pesoLoteEntrada = 0;
        double pesoTotal = 0;
    };
    const std::vector<CaixaTendal> &cdsPalletTendal() const { return m_tendal; }
    void limpaPalletTendal() { m_tendal.clear(); }

    // The weighing of the tendal pallet (net weight), inside the confirmation's transaction: each
    // box read with its share. True when every box was registered; a box refused, or boxes that
    // weigh nothing together (no share can be told: refused, nothing written), make it false and
    // mark the transaction for rollback: the scale weighed the whole pallet, so it goes whole.
    bool PesaPalletTendal(double liquido);
    // After the confirmation ended its transaction: one refresh, the pallet table emptied.
    void FimPesagemTendal(bool gravou);

    // The shares of a weighing over the pallet's boxes, in proportion to their own weights, in
    // grams rounded half to even, the last the remainder (they add up to the net exactly). None
    // when the boxes weigh nothing together (no share can be told).
    static std::optional<std::vector<double>> RepartePesoPallet(const std::vector<double> &pesos, double liquido);

    // The pallet id of a code: the digits after the 'P' (at most `digitos` of them); none when
    // they are not all digits.
    static std::optional<qlonglong> idPallet(const QString &codigo, int digitos);

private:
    struct Caixa;
    bool verifica(const QString &numeroPallet, std::vector<Caixa> &caixas);
    void lePorCaixa(const std::vector<Caixa> &caixas);
    void leInteiro(qlonglong id, const std::vector<Caixa> &caixas);

    EstadoDetalhe &e;
    TelaLeitura &tela;
    TelaPallet m_tela;
    RotinaLeitura m_leitura;
    std::vector<CaixaTendal> m_tendal;
    bool m_inteiro = false;
    int m_contadorPesagem = 0;   // the company reads pallets whole (read with the pallet's boxes)
};

// Texts of the dock's messages about pallets.
namespace textos {
inline const QString palletInvalido = QStringLiteral("Pallet inválido !");
inline const QString palletVazio = QStringLiteral("Pallet Vazio !");
inline const QString palletNaoEncontrado = QStringLiteral("Pallet não Encontrado ou Desmontado!");
inline const QString bloqueioProducao = QStringLiteral(
    "Operação não permitida! Esse produto foi bloqueado pelo processo de Bloqueio Produção dentro deste Pallet! Verifique!");
inline const QString sif = QStringLiteral("Não é permitido enviar produtos do SIF %1 para o cliente %2!");
inline const QString semCodigoBarras = QStringLiteral(
    "O produto %1 contido no Pallet esta parametrizado com Forma de Movimentação Sem Código de Barras, o Pallet não pode ser "
    "expedido.");
inline const QString palletRecusado = QStringLiteral(
    "O pallet %1 não foi lido: a caixa %2 foi recusada. Nenhuma caixa do pallet foi expedida.");
inline const QString palletEmOutraDoca = QStringLiteral(
    "O pallet %1 está sendo lido em outra doca. Nenhuma caixa do pallet foi expedida: leia o pallet novamente em instantes.");
inline const QString palletSemPeso = QStringLiteral(
    "O pallet não pode ser pesado: as caixas do pallet não têm peso para repartir o peso da balança. Nada foi gravado.");
inline const QString palletNaoGravado = QStringLiteral(
    "O pallet %1 não foi gravado. Nenhuma caixa do pallet foi expedida: leia o pallet novamente.");
} // namespace textos

} // namespace korva::loadout::pallet
