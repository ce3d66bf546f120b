#pragma once

#include "labels/cliente/EtiquetaCliente.h"

namespace korva::loadout {

class TF_ExpedicaoNovoDetalhe;

// The customer labels of the detail screen: the button btnEtiquetaCliente ("E&tiqueta Cliente")
// and its menu item EtiquetaCliente1 open the customer-label dialog while the button is visible.
void InstalaEtiquetaCliente(TF_ExpedicaoNovoDetalhe &tela);

// A customer label's values as the screen holds them now (no box yet).
labels::DadosEtiquetaCliente DadosEtiquetaClienteDaTela(TF_ExpedicaoNovoDetalhe &tela);
// What the printing takes of the screen now: the order's layout, the session's port, the
// stabilised weight, EtiquetaClienteUnica, the production-date field when usable.
labels::ContextoEtiquetaCliente ContextoEtiquetaClienteDaTela(TF_ExpedicaoNovoDetalhe &tela);

// btnEtiquetaCliente / EtiquetaCliente1.
void btnEtiquetaClienteClick(TF_ExpedicaoNovoDetalhe &tela);

} // namespace korva::loadout
