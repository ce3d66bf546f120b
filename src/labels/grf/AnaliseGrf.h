#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace korva::labels::grf {

// One graphic a stored printer file downloads into the printer's memory (~DG).
struct GraficoGrf {
    QString nome;            // as the printer stores it: "R:LOGO.GRF"
    int total = 0;           // bytes of the image
    int porLinha = 0;        // bytes a row
    int linha = 0;           // line of the file where the command starts (1-based)
    QByteArray bits;         // rows of dots, most significant bit first; a set bit is black

    QSize pontos() const { return porLinha > 0 ? QSize(porLinha * 8, total / porLinha) : QSize(); }
    QImage imagem() const;   // black on white, one pixel a dot
};

// What a stored printer file holds, read before it is sent. The file is always sent as it is,
// unless `falha` says a graphic's data do not fill its declared size: a printer would then wait
// for the missing bytes (taking the next commands as image data) or print the extra bytes.
struct AnaliseGrf {
    QList<GraficoGrf> graficos;   // every ~DG understood, in file order
    QStringList avisos;           // what was not recognised (sent unchanged): what and where
    QString falha;                // non-empty: the file must not be sent (what is wrong and where)
};

AnaliseGrf AnalisaArquivoGrf(const QByteArray &arquivo);

} // namespace korva::labels::grf
