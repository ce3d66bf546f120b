#pragma once

#include "db/Query.h"
#include "labels/cliente/EtiquetaCliente.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace korva::loadout {

class EstadoDetalhe;
namespace carcaca {
class RotinaCarcaca;
}
namespace pallet {
class LeituraPallet;
}

// What the box read needs of the screen around it: the mode, a few fields, and the effects of
// a read on the widgets (clearing and refocusing the code field, the counter, the banner, the
// refreshes). The detail screen implements it; the read routine knows no widget.
class TelaLeitura {
public:
    virtual ~TelaLeitura();
    virtual bool modoBalanca() const = 0;
    virtual bool leituraPallets() const = 0;          // the "Leitura de Pallets" box
    virtual void defineLeituraPallets(bool ligada) = 0;
    virtual void limpaCodigo() = 0;                   // clears and refocuses the code field
    virtual void limpaCarcaca() = 0;                  // clears the carcass field
    virtual void defineCarcaca(const QString &) {}    // a code waiting in the carcass field for its weighing
    virtual void desligaArquivoBalanca() = 0;         // the scale-file switch "Liga" off, when in use
    virtual void mostraContador(int contador) = 0;    // "000000"
    virtual void etiquetaExpedida() = 0;              // the green banner and its 3-second timer
    virtual void somOK() = 0;
    virtual void atualizaPedidos(double sequencialPedido) = 0;
    // After an accepted read into the item: what the read changed (the item's row, the order's
    // row, the totals), the whole grids only when someone else changed the load meanwhile or the
    // item's state changed.
    virtual void atualizaAposLeitura(double sequencialPedido, double sequencialItemPedido) = 0;
    virtual void atualizaItens() = 0;
    virtual void atualizaTotalizacao() = 0;
    virtual void atualizaVeiculo() = 0;
    // Makes the item of that product current (items grid and product selection); false when the
    // current order has none.
    virtual bool selecionaItemProduto(double codigoProduto) = 0;
    // The scale's stabilised net weight (0 when there is none).
    virtual double pesoEstabilizado() const = 0;
    // The production-date field when it is visible and enabled, else null.
    virtual QDate dataProducaoCampo() const = 0;
    // The customer-label box is checked and visible.
    virtual bool imprimeEtiquetaCliente() const = 0;
    // The substitute-product choice: code of the chosen product, 0 for none.
    virtual double escolheSubstituto(double sequencialProdutoItem) = 0;
    // The production line chosen for scale mode (0 when none): its production warehouse takes
    // the links of boxes without a warehouse of their own.
    virtual double linhaProducao() const { return 0; }
    // The customer label of a box as the screen holds it now: the order's customer, one label,
    // the order, the production-date field, the product (the component's when the composition
    // is shown), the tare and pieces fields. The caller adds the box.
    virtual labels::DadosEtiquetaCliente dadosEtiquetaCliente() const { return {}; }
    // The printing of that label with what the screen holds now (layout of the order, port,
    // weight, the unique-label flag), to run later; empty when the screen prints none. The
    // call throws what ImprimirEtiquetaCliente throws.
    virtual std::function<void()> etiquetaCliente(const labels::DadosEtiquetaCliente &) { return {}; }
};

// The box read of the detail screen: the two entry paths (the code field and the serial reader
// packet), the read routine with its checks in order and the registration of an accepted box.
//
// Transactions: a read never begins or ends a transaction someone else opened. A read from an
// entry path runs without one; its registration writes in a transaction of its own that commits
// before the screen is refreshed. Inside a weighing's transaction every write of the read
// belongs to that transaction and a refusal marks it for rollback (EstadoDetalhe::GravaTransacao).
class RotinaLeitura {
public:
    RotinaLeitura(EstadoDetalhe &estado, TelaLeitura &tela);
    ~RotinaLeitura();
    RotinaLeitura(const RotinaLeitura &) = delete;
    RotinaLeitura &operator=(const RotinaLeitura &) = delete;

    // The code field was left with `texto` in it.
    void EditCodBarraExit(const QString &texto);
    // A complete packet of the serial reader.
    void ComDataPacket1Packet(const QString &pacote);

    // The read routine: works on the state's CodBarra, leaves `gravou` and `vErro` set.
    void ProcessaLeituraCaixa();
    // Registration of the current read: aceita writes the link, encerra closes the item.
    // False when the recheck refused it (nothing written).
    bool RegistraCaixa(bool aceita, bool encerra);

    // Moves the items grid to the item of the box's product; false when the entry must stop
    // (the product is not in the order: the message was shown and vErro set).
    bool SetaItemPedido(const QString &numeroCaixa);
    // A new query on the not cancelled boxes with the number CodBarra (trimmed); the caller owns it.
    std::unique_ptr<db::Query> LocalizaCodigoBarras();

    // A box of a product without labels, produced by a weighing: the item of the product, the
    // read's item checks (minimum weight, fixed expiry date, shipping criteria), its weight window
    // and quantity decision (no expiry-date and load-capacity checks) and its registration, with
    // the read's messages and outcomes. True when the link was written. Runs inside the
    // weighing's transaction, which it marks refused on a refusal.
    struct CaixaSemEtiqueta {
        double codigoProduto = 0;
        QString numeroCaixa;
        QDate dataProducao;
        double almoxarifado = 0;       // 0: the production line's production warehouse
        double pecas = 1;
        double pesoLiquido = 0;
        double pesoBruto = 0;
    };
    bool RegistraCaixaSemEtiqueta(const CaixaSemEtiqueta &caixa);
    // The id of the link the last registration wrote (0 when none).
    double idLinkGravado() const;

    // The carcass routines the code field hands quarter codes to.
    void defineCarcaca(carcaca::RotinaCarcaca *carcaca) { m_carcaca = carcaca; }

    // Pallet codes: the check of a pallet and its reading, and the tendal pallet waiting for the scale.
    pallet::LeituraPallet &pallets();

private:
    carcaca::RotinaCarcaca *m_carcaca = nullptr;
    void entrada(const QString &texto, bool serial);
    void despacha(const QString &texto, bool serial);
    void lePallet(const QString &codigo);
    std::unique_ptr<db::Query> LocalizaCodigoBarrasDe(const QString &numero);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The message of a function that comes with a later version of the screen: shown, nothing written.
void FuncaoIndisponivel(const QString &funcao);

// Prints a customer label prepared by TelaLeitura::etiquetaCliente: its failure is shown as
// its text + CR + "Erro na impressão da Etiqueta Cliente." and nothing else is undone.
void ImprimeEtiquetaCliente(const std::function<void()> &imprime);

} // namespace korva::loadout
