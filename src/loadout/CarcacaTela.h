#pragma once

namespace korva::loadout {

class TF_ExpedicaoNovoDetalhe;
namespace carcaca {
class RotinaCarcaca;
}

// The carcass routines on the detail screen: installed once per screen (the carcass field's
// exit, the weighing's carcass steps, the reader's quarter codes), found again by the screen.
void InstalaCarcaca(TF_ExpedicaoNovoDetalhe &tela);
carcaca::RotinaCarcaca &RotinaCarcacaDe(TF_ExpedicaoNovoDetalhe &tela);

} // namespace korva::loadout
