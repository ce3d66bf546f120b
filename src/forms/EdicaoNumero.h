#pragma once

#include <QChar>
#include <QString>

// The typing rules of the number box (TNumEdit), without widgets: what a key does to the text,
// the caret and the selection, and how the text reads as a number.
namespace korva::forms {

// The text, the caret and the selection of the box (selection start and length; 0 = none).
struct EstadoNumero {
    QString texto;
    int cursor = 0;
    int selInicio = 0;
    int selTamanho = 0;
};

// A key the rules look at: a typed character, Backspace, or a clipboard key.
struct TeclaNumero {
    enum Tipo { Caractere, Backspace, Copiar, Colar, Recortar, Outra };
    Tipo tipo = Outra;
    QChar caractere;
    QString colado;   // Colar: the clipboard's text
    static TeclaNumero de(QChar c) { return {Caractere, c, {}}; }
    static TeclaNumero de(Tipo t) { return {t, {}, {}}; }
};

struct ResultadoTecla {
    EstadoNumero estado;
    bool beep = false;
    QString copiado;   // Copiar, Recortar: the text for the clipboard (null when none)
};

// One key on the box with `decimais` places and the workstation's decimal separator:
// "," and "." type the separator; digits, the separator, "-", Backspace and the clipboard keys
// are accepted, anything else beeps. "-" toggles the sign; the separator moves the caret after an
// existing one. With the decimals full a digit typed after the separator pushes the last decimal
// out, and at the end beeps; Backspace, the clipboard keys and the keys that move the caret are
// not typed characters and never push a decimal out.
ResultadoTecla aplicaTecla(const EstadoNumero &estado, const TeclaNumero &tecla, int decimais, QChar separador);

// The text's value: 0 for the control's name (its placeholder); else its digits and its first
// decimal separator, everything else dropped, negative when the text begins with "-".
double valorDoTexto(const QString &texto, const QString &nome, QChar separador);
// The value in fixed notation with `decimais` places, no thousands separators.
QString textoDoValor(double valor, int decimais, QChar separador);

} // namespace korva::forms
