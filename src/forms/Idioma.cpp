/*
 * Holds the process's interface language; any value outside 1 to 3 becomes 1.
 */
#include "Idioma.h"

namespace korva::forms {

namespace {
int g_idioma = 1;
}

int idiomaAtual()
{
    return g_idioma;
}

void defineIdioma(int idioma)
{
    g_idioma = (idioma >= 1 && idioma <= 3) ? idioma : 1;
}

} // namespace korva::forms
