#pragma once

#include "ListaEtiquetas.h"

#include <QString>
#include <memory>
#include <vector>

namespace korva::loadout {
class EstadoDetalhe;
class RotinaLeitura;
class TelaLeitura;
}

namespace korva::loadout::gancheira {

// What hook racks and the several-labels weighing need of the detail screen besides the read's
// (TelaLeitura). The screen implements it; the routines know no widget.
class TelaGancheira {
public:
    virtual ~TelaGancheira();
    virtual QString portaImpressora() = 0;
    // "Imprime Etq. Cliente" checked: a weighed rack prints its own label.
    virtual bool imprimeEtiquetaCliente() const = 0;
    // "Imprimir Etiqueta" (cbImprimeEtqAut) checked.
    virtual bool imprimeEtiquetaAutomatica() const = 0;
    // The weighing's label without a number (several labels: one label for the weighing).
    virtual void geraEtiquetaPesagem(double pesoLiquido) = 0;
    // The carcass field, where a rack code waits for its weighing.
    virtual void defineCarcaca(const QString &codigo) = 0;
    virtual bool rastreabilidadeVisivel() const = 0;
    // The orders and items reopened on the same rows, the product (component or item) reloaded.
    virtual void recarregaPedidoItem() = 0;
    // The "Etiquetas Lidas" dialog, shown (not modal) with the list as it is.
    virtual void mostraEtiquetasLidas() = 0;
};

// Reads where one code or one weighing stands for several boxes: the hook rack ('G' codes: its
// boxes weighed, or taken back in reversal mode, as one unit of work) and the several labels of a
// product shipped with more than one piece per weighing ("Etiquetas Lidas").
class RotinaGancheira {
public:
    RotinaGancheira(EstadoDetalhe &estado, RotinaLeitura &leitura, TelaLeitura &telaLeitura, TelaGancheira &tela);
    ~RotinaGancheira();
    RotinaGancheira(const RotinaGancheira &) = delete;
    RotinaGancheira &operator=(const RotinaGancheira &) = delete;

    // The routine of a screen's state while that screen lives (the read and the confirmation
    // reach it so); null when the screen has none.
    static RotinaGancheira *de(const EstadoDetalhe &estado);

    // The box hangs on an assembled rack (the newest not cancelled record of that number in a
    // warehouse of the company).
    bool PertenceGancheira(const QString &numeroCaixa);

    // The rack of `codigo` ('G' and its id): its unshipped boxes read with the weighing split
    // over them, or in reversal mode its shipped boxes taken back (weight 0). One transaction,
    // committed only when every box was; then the rack's label. True when committed.
    bool lerEtiquetaGancheira(const QString &codigo, double peso);
    // A rack code read at the scale waits in the carcass field for its weighing.
    void aguardaPesagemGancheira(const QString &codigo);

    // ---- Several labels --------------------------------------------------------------------
    ListaEtiquetas &Q_Etq() { return m_etq; }
    // The product of the weighing (the dialog's CodigoProduto).
    double CodigoProduto = 0;
    // The label's checks; false (its message shown) when refused. With `manual` (F12), a short
    // quarter code is padded with zeros after its 'R'; `codigoCampo` shows what the field holds.
    bool validaEtiqueta(const QString &codigo, bool manual, QString *codigoCampo = nullptr);
    // Appends a valid label to the list (validaEtiqueta first); true when appended.
    bool adicionaEtiqueta(const QString &codigo, bool manual, QString *codigoCampo = nullptr);
    // Opens "Etiquetas Lidas" on the first label: the list emptied, the pieces expected, the
    // product, and the code read through the field's exit once.
    void abreEtiquetasLidas(const QString &codigo, int pecas, double codigoProduto);
    // The weighing of the labels: the net weight split over them, each box read in the
    // caller's transaction. True when every label was registered; false leaves the caller to
    // roll everything back. The closing steps run on every path.
    bool lerMultiplasEtiquetas(const QString &codigo, double pesoLiquido);
    // Per-piece customer label ("Imprimir uma Etiqueta Cliente para cada Peça Expedida").
    bool etiquetaClienteCadaPeca = false;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    ListaEtiquetas m_etq;
    QString m_rastreabilidade;   // the stock box of the quarter validaEtiqueta accepted

public:
    // What "Etiquetas Lidas" opens with: the pieces expected and the first code read.
    int m_pecas = 1;
    QString m_primeira;
};

// Shares of a weighing in whole grams, in the boxes' order: equal shares, the grams left over
// going to the last box, so the boxes add up to the weighed net exactly.
std::vector<double> RepartePesoIgual(double pesoLiquido, int caixas);

} // namespace korva::loadout::gancheira
