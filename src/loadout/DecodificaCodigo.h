#pragma once

#include "LayoutCodigoBarras.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// Decoding of a read barcode into the values of one box read. Everything here is pure: the
// layouts come in as plain data (carregaLayout reads them from the database), so the screen
// asks the database once per key and tests and the fuzzer feed strings and tables directly.
namespace korva::loadout {

// The fields of the layouts of one key (a code length): field name (COLUNA_RELACIONADA) ->
// where it sits. A name that is missing reads as {0, 0}, as the lookup gives it.
struct LayoutCampos {
    int chave = 0;
    QHash<QString, CampoCodigoBarras> campos;

    CampoCodigoBarras campo(const QString &nome) const { return campos.value(nome); }
};

// The field names the decoding reads.
const QStringList &camposDecodificacao();

// The layout of key `chave` in one statement (LocalizaCampos): every field of the key's layouts,
// each the first row of its name (by layout id, then field row id), as a LocalizaParametros of
// that name would give it. Empty when the key has no layout. Leaves the last layout lookup at
// the key with no field name.
LayoutCampos carregaLayout(int chave);

// The longest code a label carries, and so the longest a layout may describe (CAMPO_CHAVE): every
// box number a layout cuts fits the box-number columns and every read fits the label-read log.
constexpr int tamanhoMaximoCodigo = 200;

// Whether a read is what a label prints: ASCII from the blank to '~', at most
// tamanhoMaximoCodigo characters.
bool codigoImprimivel(QStringView texto);

// Layout of a key, for decodificaLeitura: carregaLayout on the screen, a table in tests.
using FonteLayout = std::function<LayoutCampos(int chave)>;

// What a read is, from the first character of the read code.
enum class FamiliaCodigo {
    Caixa,       // box label: cut by the layouts
    Pallet,      // 'P'
    Gancheira,   // 'G': hook rack
    Quarto,      // 'R': carcass quarter from the slaughter record
};

// Outcome of decoding a whole read. A weight or date the code gets wrong does not make the read
// invalid: they count only when the box is not found, and the read routine judges them then.
enum class SituacaoLeitura {
    Valida,
    Vazia,       // nothing but blanks was read: the screen does nothing
    SemLayout,   // no layout says where the box number sits in a code of this length
    Invalida,    // "Código de barra inválido !": wrong box-number length, a character no label
                 // prints (control or non-ASCII), or an 'R' code that is no quarter code
};

// One read decoded. Fields the code does not carry keep their defaults; the product, the weight
// and the dates of a box that is found come from the box row, not from here.
struct LeituraCaixa {
    SituacaoLeitura situacao = SituacaoLeitura::Vazia;
    FamiliaCodigo familia = FamiliaCodigo::Caixa;
    QString codigo;          // the read text, trimmed and upper-cased
    QString CodBarra;        // after the entry cut (a pallet code whole)
    QString numeroCaixa;     // cut out of CodBarra by the read routine
    int codigoFabrica = 0;   // CODIGO_FABRICA, 0 when not numeric
    int banda = 1;
    double xquantidade = 1;  // never below 1
    QString ean;             // EAN13 as cut; empty when the layout has none
    double codigoProduto = 0;  // filled by aplicaProduto from the EAN's product
    std::optional<double> peso;  // net weight; empty when the weight text is not a number
    int decimais = 2;
    QDate dataProducao;      // null when the code's date is not a valid date
    QDate dataValidade;      // production date + shelf life, once the product is known
    // Quarter codes only.
    double id_registro_abate = 0;
    int tipo_peca = 0;

    bool valida() const { return situacao == SituacaoLeitura::Valida; }
};

// The read text as every path decodes it: trimmed and upper-cased.
QString codigoLido(const QString &texto);

FamiliaCodigo familiaCodigo(const QString &codigo);

// Entry cut of both entry paths: the NUMERO_CAIXA field of the layout of the code's length
// (`layout`), widened by the CODIGO_FABRICA length when the company prints its plant code after
// the number (IMPRIME_EMPRESA), as the read routine's cut is; pallet codes are taken whole.
// Empty when that layout has no box number.
QString cortaEntrada(const QString &codigo, const LayoutCampos &layout, bool imprimeEmpresa = false);

// The read routine's cut of CodBarra with the layout of CodBarra's length: the box number from
// the NUMERO_CAIXA position, as long as that field, plus the CODIGO_FABRICA length when the
// company prints its plant code after the number (IMPRIME_EMPRESA). Empty when the layout has no
// box number or the code ends before the expected length.
std::optional<QString> cortaNumeroCaixa(const QString &CodBarra, const LayoutCampos &layout, bool imprimeEmpresa);

// The side in character 15: a digit as it is, else 1. On a quarter code ('R') the side may also
// be written as a letter: 'A' is 1, 'B' is 2.
int bandaDoCodigo(const QString &CodBarra);

// Pieces of the box from QUANTIDADE (only a field with position and length above 0 counts);
// 1 when there is none, when it is not a number, or when it is below 1.
double quantidadeDoCodigo(const QString &CodBarra, const LayoutCampos &layout);

// CODIGO_FABRICA as an integer; 0 when absent or not numeric.
int codigoFabricaDoCodigo(const QString &CodBarra, const LayoutCampos &layout);

// Net weight from PESO_LIQUIDO and its decimal places from NUMERO_DECIMAIS (2 when the field
// is not in the code, 0 when not numeric). Labels of plant 90 (CODIGO_FABRICA) that give 1 or
// 2 decimals read as 3 decimals times 100. `peso` is empty when the weight text is not a
// number; an absent weight field reads 0.
struct PesoCodigo {
    std::optional<double> peso;
    int decimais = 2;
};
PesoCodigo pesoDoCodigo(const QString &CodBarra, const LayoutCampos &layout);

// Production date from the six characters YYMMDD at the DATA_PRODUCAO position; `hoje` (the
// database's date) when the field is not in the code. A part that is not a number counts as 1.
// Two-digit years are 2000 to 2099: labels carry the production date of boxes in stock, and a
// fixed window keeps a code's meaning independent of the day it is read. Null when the parts
// make no date.
QDate dataProducaoDoCodigo(const QString &CodBarra, const LayoutCampos &layout, const QDate &hoje);

// The EAN13 text as cut.
QString eanDoCodigo(const QString &CodBarra, const LayoutCampos &layout);

// The LIKE patterns of the product lookup by EAN, in the order they are tried: the EANs that
// end with `ean`, then those that start with it. The label's text is escaped, so a '%' or '_'
// in it matches only itself. No pattern for an empty EAN, which would match every product.
QStringList padroesEan(const QString &ean);

// A quarter code: 'R', the slaughter record in 13 digits, the side ('A' or '1', 'B' or '2')
// and the piece type (a digit). Characters after the 16th are not read. Empty when the code is
// not one.
struct CodigoQuarto {
    double id_registro_abate = 0;
    int banda = 0;
    int tipo_peca = 0;
};
std::optional<CodigoQuarto> decodificaQuarto(const QString &codigo);

// A whole read, as the entry paths and the read routine cut it: family; entry cut with the
// layout of the read length; box number, side, pieces, plant, weight, date and EAN from
// CodBarra with the layout of its length; the quarter fields of 'R' codes (kept even when no
// layout has the code's length). Pallet codes are taken whole and not cut further. Pieces
// are those of the code: during a manual entry or a weighing the screen keeps its own.
LeituraCaixa decodificaLeitura(const QString &texto, const FonteLayout &layouts, bool imprimeEmpresa,
                               const QDate &hoje);

// Product found by EAN (a LocalizaProduto row): its code, and the expiry date from its
// DIAS_VALIDADE when the production date is known.
void aplicaProduto(LeituraCaixa &leitura, const QVariantMap &produto);

} // namespace korva::loadout
