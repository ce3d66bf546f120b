#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korva::loadout {
class EstadoDetalhe;
}

namespace korva::loadout::estorno {

// What taking boxes back off the load needs of the detail screen: the mode's look, the grids'
// refreshes and the fields of a read. The detail screen implements it; the routine knows no widget.
class TelaEstorno {
public:
    virtual ~TelaEstorno();
    // Captions, the "Modo Estorno" strip and the reader set-up for the state's current mode.
    virtual void mostraModo() = 0;
    // The manual entry, when showing, closed and released (its errors ignored).
    virtual void fechaEntradaManual() = 0;
    virtual bool composicaoVisivel() const = 0;
    // Moves the composition grid to a row of the state's Q_Composicao.
    virtual void selecionaComponente(int linha) = 0;
    virtual void mostraContador(int contador) = 0;
    virtual void somOK() = 0;
    virtual void atualizaVeiculo() = 0;
    virtual void atualizaPedidos(double sequencialPedido) = 0;
    // Reopens the current order's items on that item (the first when 0 or no longer listed).
    virtual void atualizaItens(double manterItem) = 0;
    virtual void atualizaTotalizacao() = 0;
    // The code and carcass fields cleared (the code field takes the focus).
    virtual void limpaCampos() = 0;
};

// Reversal ("estorno"): boxes already read into the load taken back off it, by a user with the
// right, for a declared number of boxes and one reason. Each box is one unit of work: its links
// archived and deleted by KORVA_VEN.PKG_ITEM_PEDIDO_LOTE_ESTORNA, its shelf place given back and
// the item log written together, committed by this routine, or, inside a weighing's transaction,
// left to that transaction with the outcome marked in it.
class RotinaEstorno {
public:
    RotinaEstorno(EstadoDetalhe &estado, TelaEstorno &tela);
    ~RotinaEstorno();
    RotinaEstorno(const RotinaEstorno &) = delete;
    RotinaEstorno &operator=(const RotinaEstorno &) = delete;

    // The batch the operator declares: how many boxes and the reason's id.
    struct Lote {
        int quantidade = 0;
        double motivo = 0;
    };
    // Runs the quantity dialog with the load's number of box links as the limit; nothing when
    // cancelled.
    using PedeLote = std::function<std::optional<Lote>(int totalPermitido)>;

    // The user's right, then the batch: true with quantidadeEstorno and codigoMotivoEstorno set.
    bool AutorizaEstorno(const QString &usuario, const PedeLote &pedeLote);
    // Switches the mode on for the authorised user (the batch starts) or off.
    void LigaEstorno(const QString &usuario);
    void DesligaEstorno();

    // The reversal of the box number cut from the state's CodBarra (the read routine's opening
    // checks have passed): true when the box left the load.
    bool EstornaCaixa(const QString &numeroCaixa);
    // A link of a product without labels, by its lot id, reversed; only within an authorised
    // batch (false, nothing written, otherwise or when the load has no such link).
    bool EstornaCaixaSemEtiqueta(const QString &idLote);
    // Moves the composition grid to the component of the current item that holds the box's product.
    void LocalizaComponenteCaixa(const QString &numeroCaixa);

    // The routine of a screen's state while that screen lives (the read routine reaches it so).
    static RotinaEstorno *de(const EstadoDetalhe &estado);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The reversal branch of the box read: the state's routine reverses the box, or, on a state
// without one, the function is reported missing. True when the box left the load.
bool EstornaLeitura(EstadoDetalhe &estado, const QString &numeroCaixa);

} // namespace korva::loadout::estorno
