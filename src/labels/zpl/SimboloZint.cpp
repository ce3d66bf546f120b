/*
 * Encodes a barcode field into a Simbolo through libzint. The symbology and its options are set on
 * a zint_symbol, and the data is encoded as UTF-8. The result is copied into one bit row per
 * symbol row, together with zint's human-readable text. On failure s.erro carries the message and
 * no rows are filled.
 */
#include "labels/zpl/SimboloZint.h"

#include <zint.h>

#include <memory>

namespace korva::zpl {

Simbolo codificar(const CodigoBarras &codigo)
{
    Simbolo s;
    // ZBarcode_Delete as deleter frees the symbol on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> z(ZBarcode_Create(), ZBarcode_Delete);
    if (!z) {
        s.erro = QStringLiteral("sem memória");
        return s;
    }
    z->input_mode = UNICODE_MODE;
    z->show_hrt = 1;
    switch (codigo.simbologia) {
    case Simbologia::Code128:
        z->symbology = BARCODE_CODE128;
        break;
    case Simbologia::Interleaved2de5:
        z->symbology = BARCODE_C25INTER;
        z->option_2 = codigo.digitoVerificador ? 1 : 0;
        break;
    case Simbologia::Ean13:
        z->symbology = BARCODE_EANX;
        break;
    case Simbologia::QrCode:
        z->symbology = BARCODE_QRCODE;
        // L, M, Q and H map to zint levels 1 to 4; any other letter gives indexOf -1, hence 0.
        z->option_1 = QStringLiteral("LMQH").indexOf(codigo.correcao) + 1;   // 0 = zint's choice
        break;
    }
    const QByteArray dados = codigo.dados.toUtf8();
    const int r = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char *>(dados.constData()),
                                  int(dados.size()));
    // Results below ZINT_ERROR, warnings included, still yield a symbol.
    if (r >= ZINT_ERROR) {
        s.erro = QString::fromUtf8(z->errtxt);
        return s;
    }
    s.largura = z->width;
    s.textoLegivel = QString::fromUtf8(reinterpret_cast<const char *>(z->text));
    for (int y = 0; y < z->rows; ++y) {
        QBitArray linha(z->width);
        for (int x = 0; x < z->width; ++x)
            linha.setBit(x, (z->encoded_data[y][x >> 3] >> (x & 7)) & 1);
        s.linhas.append(linha);
    }
    return s;
}

} // namespace korva::zpl
