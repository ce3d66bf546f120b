#pragma once

namespace korva::forms {

// The interface language the host chose: 1 Portuguese, 2 Spanish, 3 English. The data module
// sets it when the language changes; forms with texts of their own read it.
int idiomaAtual();
void defineIdioma(int idioma);

} // namespace korva::forms
