#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// Barcode layouts of the company (KORVA_PCP.PARAMETRO_CODIGO_BARRAS and its field rows): for a
// code of CAMPO_CHAVE characters, where each named field sits in it. Each lookup is one
// statement on the library's connection and nothing is cached, so a layout changed while a
// screen is open counts from the next read on.
namespace korva::loadout {

struct CampoCodigoBarras {
    int posicao = 0;      // first character, counted from 1; 0 when the field is not in the code
    int qtdDigitos = 0;
};

// The first field row (by layout id, then field row id) of the layouts whose CAMPO_CHAVE is
// `chave` and whose COLUNA_RELACIONADA is `campo`; with `campo` empty, the first of all their
// field rows (LocalizaCampos lists them all). {0, 0} when there is no such row.
CampoCodigoBarras LocalizaParametros(int chave, const QString &campo);

// Every field row of the key's layouts, by layout id, then field row id. Recorded as a lookup
// with no field name.
QList<QPair<QString, CampoCodigoBarras>> LocalizaCampos(int chave);

// Key and field name of the last layout lookup (LocalizaParametros or LocalizaCampos), which
// the missing-layout message quotes; {0, ""} before the first one.
struct ConsultaLayout {
    int chave = 0;
    QString campo;
};
ConsultaLayout UltimaConsultaLayout();

// The first layout of key `chave` named as the plant's layout screen shows it:
// "ID_PARAMETRO_CODIGO_BARRAS - DESCRICAO" (the id alone without a description); empty when the
// key has no layout.
QString NomeLayout(int chave);

// The field's text cut from the trimmed code: qtdDigitos characters from posicao on, fewer
// when the code ends first. Empty when the field is absent (posicao 0) or starts beyond the
// code.
QString CortaCampo(const QString &codigo, const CampoCodigoBarras &campo);

// IMPRIME_EMPRESA of the session's current company (KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA): the
// box number in the code is followed by the plant code. False when the company has no row.
bool ImprimeEmpresa();

// The product whose EAN (KORVA_VEN.PRODUTO_EAN) matches the LIKE pattern `padraoEan`, with
// CODIGO_PRODUTO, DIAS_VALIDADE (null as 0), SEXO ("MACHO" for sex 'M', else "FEMEA") and
// QUARTO_TRASEIRO; the lowest product sequence wins when several match. Empty map when none.
// The caller builds the pattern ('%' + EscapaLike(ean) or EscapaLike(ean) + '%').
QVariantMap LocalizaProduto(const QString &padraoEan);

// `texto` with the LIKE wildcards '%' and '_' and the escape character '\' escaped, so that
// label text only ever matches itself.
QString EscapaLike(const QString &texto);

} // namespace korva::loadout
