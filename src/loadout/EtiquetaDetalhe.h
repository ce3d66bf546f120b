#pragma once

#include "labels/RotinasEtiqueta.h"

#include <QString>

namespace korva::loadout {

class TF_ExpedicaoNovoDetalhe;

// The label commands of the detail screen: the printer button b_impressora ("I&mpressora") and
// its menu item Impressora1, and the reprint B_UltimaEtiqueta. Installed once the screen's
// controls exist.
void InstalaEtiquetas(TF_ExpedicaoNovoDetalhe &tela);

// The session's label port (the load screen's porta_impressora; the port the load list handed
// over when the screen stands alone).
QString &PortaImpressoraSessao(TF_ExpedicaoNovoDetalhe &tela);

// B_UltimaEtiqueta: reprints the last label of this user (only while the button is enabled).
labels::ResultadoEtiqueta B_UltimaEtiquetaClick(TF_ExpedicaoNovoDetalhe &tela);
// b_impressora / Impressora1: the printer dialog.
void b_impressoraClick(TF_ExpedicaoNovoDetalhe &tela);

// What the screen knows of a weighed box's label: mode, product, order, item, line, port,
// "Imprimir Etiqueta" and the company's label statement. The confirmation adds what its panel
// holds (lot, weights, tares, date) before calling GerarEtiquetaPesagem below.
labels::DadosEtiquetaPesagem DadosEtiquetaDaTela(TF_ExpedicaoNovoDetalhe &tela, const QString &numeroCaixa);

// GerarEtiquetaPesagem of the detail screen: makes the label of the box, registers its code as
// a read through the screen's read routine (inside the confirmation's transaction) and prints
// it. The one call the weighing confirmation makes for a produced box:
//     GerarEtiquetaPesagem(*this, dados)   // dados = DadosEtiquetaDaTela(*this, numero) + the panel's values
// It leaves the screen's state as the label routine says: numero_etiqueta and codigo_barra
// (EstadoDetalhe has no fields of those names yet: they are in the result), imprimiuEtiqueta,
// gravou (the read), CodBarra cleared.
labels::ResultadoEtiqueta GerarEtiquetaPesagem(TF_ExpedicaoNovoDetalhe &tela, const labels::DadosEtiquetaPesagem &dados);

} // namespace korva::loadout
