#pragma once

#include "labels/zpl/Zpl.h"

#include <QImage>
#include <QList>

namespace korva::zpl {

// Paints a label as the printer would print it: one pixel per printer dot, black on white,
// barcodes from zint's modules. `dpi` only marks the image's physical size (the job's
// coordinates are already the printer's dots). Needs a QGuiApplication (fonts).
QImage pintar(const Etiqueta &etiqueta, int dpi = 203);
QList<QImage> pintar(const Trabalho &trabalho, int dpi = 203);

// Interprets and paints in one go.
QList<QImage> pintarJob(const QByteArray &job, int dpi = 203);

} // namespace korva::zpl
