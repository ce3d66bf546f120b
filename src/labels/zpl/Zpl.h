#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <variant>

// What a ZPL job draws, in printer dots, before anything is painted. The interpreter turns the
// bytes a label printer receives into these items; the painter (PintorZpl) draws them. Nothing
// here knows a widget.
namespace korva::zpl {

// Where a field's origin sits: ^FO gives the top-left corner, ^FT the baseline (text) or the
// bottom-left corner (barcodes).
enum class Referencia { Topo, LinhaBase };

// ^A/^CF orientation: normal, rotated 90° clockwise, inverted, read bottom-up (270°).
enum class Orientacao { Normal, Rotacionada, Invertida, Baixo };

struct Fonte {
    QChar nome = QLatin1Char('A');   // '0' is the scalable font, 'A'..'H' the bitmap fonts
    int altura = 9;                  // dots
    int largura = 5;                 // dots (character cell width of the bitmap fonts)
    bool operator==(const Fonte &) const = default;
};

// ^FB: the field wraps into a block of `largura` dots, at most `maxLinhas` lines.
struct Bloco {
    int largura = 0;
    int maxLinhas = 1;
    int espacoLinhas = 0;            // dots added between lines
    QChar justificacao = QLatin1Char('L');   // L, C, R, J
    int recuo = 0;                   // hanging indent of the lines after the first
    bool operator==(const Bloco &) const = default;
};

struct Texto {
    QPoint origem;
    Referencia referencia = Referencia::Topo;
    QString texto;                   // the field's data, decoded through ^CI
    QStringList linhas;              // as laid out: one line, or the ^FB block's lines
    Fonte fonte;
    Orientacao orientacao = Orientacao::Normal;
    bool bloco = false;              // a ^FB applied
    Bloco parametrosBloco;
    bool reverso = false;            // ^FR: drawn inverting what lies under it
};

// ^GB: a box of `tamanho` with borders `espessura` dots thick (filled when the border covers it).
struct Caixa {
    QPoint origem;
    Referencia referencia = Referencia::Topo;
    QSize tamanho;
    int espessura = 1;
    bool branca = false;             // color W
    int arredondamento = 0;          // 0..8
    bool reverso = false;
};

enum class Simbologia { Code128, Interleaved2de5, Ean13, QrCode };

struct CodigoBarras {
    QPoint origem;
    Referencia referencia = Referencia::Topo;
    Simbologia simbologia = Simbologia::Code128;
    QString dados;                   // what the symbol encodes (invocation codes and QR options removed)
    Orientacao orientacao = Orientacao::Normal;
    int modulo = 2;                  // ^BY: narrowest bar, dots
    double razao = 3.0;              // ^BY: wide to narrow (2 of 5)
    int altura = 10;                 // bar height, dots
    bool interpretacao = true;       // human-readable line printed
    bool interpretacaoAcima = false;
    bool digitoVerificador = false;  // ^B2's mod-10 check digit, ^BC's UCC check digit
    QChar modo = QLatin1Char('N');   // ^BC mode; QR: input mode
    QChar correcao = QLatin1Char('Q');       // QR error correction: L M Q H
    int ampliacao = 2;               // QR module size, dots
    bool reverso = false;
};

// ^GF, or a graphic stored by ~DG and recalled by ^XG: rows of dots, most significant bit first.
struct Grafico {
    QPoint origem;
    Referencia referencia = Referencia::Topo;
    int larguraBytes = 0;            // bytes a row
    int linhas = 0;
    QByteArray bits;                 // linhas × larguraBytes; a set bit is a black dot
    int ampliacaoX = 1, ampliacaoY = 1;   // ^XG magnification
    bool reverso = false;
};

using Item = std::variant<Texto, Caixa, CodigoBarras, Grafico>;

// Graphics the printer keeps between jobs (~DG), by name ("R:LOGO.GRF").
using MemoriaGraficos = QHash<QString, Grafico>;

struct Etiqueta {
    QSize tamanho;                   // dots: ^PW × ^LL, else the default label (see interpretar)
    bool larguraDefinida = false;    // ^PW given
    bool comprimentoDefinido = false;  // ^LL given
    bool invertida = false;          // ^POI: the whole label printed upside down
    int copias = 1;                  // ^PQ
    QList<Item> itens;
    QStringList desconhecidos;       // commands this preview does not draw, as written ("^GFA,8,8,1,…")
};

struct Trabalho {
    QList<Etiqueta> etiquetas;
    QStringList desconhecidos;       // commands outside ^XA…^XZ this preview does not know
};

// Width of a line of text in dots; the painter's fonts measure it, so the block wrap the
// interpreter computes is the one painted.
class MedidaTexto {
public:
    virtual ~MedidaTexto();
    virtual double largura(const QString &texto, const Fonte &fonte) const = 0;
};

struct Opcoes {
    int dpi = 203;                   // 203, 300 or 600: default label size and QR module size
    const MedidaTexto *medida = nullptr;   // null: the painter's fonts (needs a QGuiApplication)
    MemoriaGraficos *memoria = nullptr;    // the printer's stored graphics across jobs (null: this job's only)
};

// ^GF/~DG data: ASCII hex with the printer's compression (G–Y, g–z counts, "," "!" ":"), or
// ":Z64:"/":B64:" encoded; `total` bytes in rows of `porLinha`. Empty when it does not decode.
QByteArray decodificaGrafico(const QByteArray &dados, int total, int porLinha);

// Reads a job as the printer receives it: any number of ^XA…^XZ labels, bytes in the
// character set each label selects (^CI).
Trabalho interpretar(const QByteArray &job, const Opcoes &opcoes = {});

// "^BC"-style names for messages and lists.
QString nomeSimbologia(Simbologia s);

} // namespace korva::zpl
