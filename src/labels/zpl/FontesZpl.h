#pragma once

#include "labels/zpl/Zpl.h"

#include <QFont>

namespace korva::zpl {

// The printer's fonts as sizes: the bitmap fonts A..H grow by whole multiples of their cell,
// the scalable font 0 takes any size (a missing height or width takes the other).
Fonte resolveFonte(QChar nome, int altura, int largura);

// The font that paints a ZPL font: the scalable one as a condensed bold sans, the bitmap ones
// as a monospaced face stretched to their cell.
QFont fonteQt(const Fonte &fonte);

// Measures text with fonteQt (needs a QGuiApplication).
const MedidaTexto &medidaDasFontes();

} // namespace korva::zpl
