#pragma once

#include "labels/zpl/Zpl.h"

#include <QBitArray>
#include <QList>
#include <QString>

namespace korva::zpl {

// A barcode as modules: one row for the linear symbols, a square for QR. Encoded by zint.
struct Simbolo {
    int largura = 0;              // modules per row
    QList<QBitArray> linhas;      // true = dark module
    QString textoLegivel;         // the human-readable line zint gives (with check digits)
    QString erro;                 // zint's message when the data cannot be encoded
    bool valido() const { return erro.isEmpty() && !linhas.isEmpty(); }
};

Simbolo codificar(const CodigoBarras &codigo);

} // namespace korva::zpl
