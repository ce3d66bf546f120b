#pragma once

#include "Document.h"

class QPagedPaintDevice;
class QString;

namespace korva::forms::report {

// Sends a produced document to a paged device (a printer, a PDF writer): pages
// firstPage..lastPage, 1-based, lastPage 0 meaning to the end. False when the device cannot be
// painted on (a printer that is not there, a file that cannot be written).
bool print(const Document &document, QPagedPaintDevice &device, int firstPage = 1, int lastPage = 0);

// The document as a PDF file.
bool writePdf(const Document &document, const QString &fileName);

} // namespace korva::forms::report
