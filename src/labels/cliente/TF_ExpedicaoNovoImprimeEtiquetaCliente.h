#pragma once

#include "EtiquetaCliente.h"
#include "forms/TFilter.h"

#include <functional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace korva::db {
class Connection;
}

namespace korva::labels {

// "Impressão Etiquetas Cliente": customer labels on demand for the current order. The number
// field shows only when the layout's statement asks for the box number; the box must then be
// one shipped in this order. The dialog stays open on a missing or unknown number and on a
// printing error (the operator corrects and tries again) and closes once the labels went out.
class TF_ExpedicaoNovoImprimeEtiquetaCliente : public forms::TFilter {
    Q_OBJECT
public:
    struct Pedido {
        QString codigoCliente;
        QString nomeFantasia;
        double numeroPedido = 0;
        double sequencialPedido = 0;
        QVariant layoutPedido;   // the customer's LAYOUT_ETQ_CLIENTE_EXPEDICAO
    };
    // Prints one request (ImprimirEtiquetaCliente with the screen's context); throws on failure.
    using Imprime = std::function<void(const DadosEtiquetaCliente &)>;

    // `base` brings the screen's production date and product; the rest comes from the dialog.
    TF_ExpedicaoNovoImprimeEtiquetaCliente(db::Connection &db, int empresa, const Pedido &pedido,
                                           const DadosEtiquetaCliente &base, Imprime imprime,
                                           std::function<void()> carregarGrf, QWidget *parent = nullptr);

    QSpinBox *snQuantidadeEtiqueta = nullptr;
    QLabel *lblNumeroEtiqueta = nullptr;
    QLineEdit *edtNumeroEtiqueta = nullptr;
    QToolButton *B_CarregarGRF = nullptr;
    bool imprimiu = false;

    void B_OKClick() override;
    void B_CarregarGRFClick();

private:
    db::Connection &m_db;
    Pedido m_pedido;
    DadosEtiquetaCliente m_base;
    Imprime m_imprime;
    std::function<void()> m_carregarGrf;
};

} // namespace korva::labels
