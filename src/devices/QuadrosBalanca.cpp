/*
 * Turns text received from a scale into weight readings. Each fixed routine cuts one frame out of
 * the text with the record's start and end characters. It then reads the weight and stability
 * either from fixed positions or from the field after a marker character. The helpers at the top
 * are shared by the routines: decimal shift, optional markers, the TOLEDO cut and the 6-character
 * field after a marker. A frame that cannot be cut leaves quadroValido false and both weights
 * empty.
 */
#include "QuadrosBalanca.h"

#include "TBalanca.h"

#include <cmath>

namespace korva::devices {

namespace {

double fator(int decimais)
{
    // Example: 2 decimals give 100, so a raw 1234 becomes 12.34.
    return std::pow(10.0, decimais);
}

// The first character of a marker setting; a null character when it is not set, so that it is
// never found in a frame.
QChar marcador(const QString &texto)
{
    return texto.isEmpty() ? QChar() : texto.front();
}

bool contem(const QString &quadro, QChar c)
{
    return !c.isNull() && quadro.contains(c);
}

// The text after the start character and one more, up to the one before the end character.
QString cortaToledo(const QString &texto, const TParametrizacaoPeriferico &p)
{
    if (p.CaracterInicio <= 0 || p.CaracterFim <= 0)
        return {};
    const qsizetype i = texto.indexOf(QChar(p.CaracterInicio));
    const qsizetype f = texto.indexOf(QChar(p.CaracterFim));
    // At least one character must lie between the skipped pair and the end. With the start at 0
    // and the end at 9, the result is characters 2 to 8.
    if (i < 0 || f <= i + 2)
        return {};
    return texto.mid(i + 2, f - i - 2);
}

// The 6-character reading that starts 2 after the marker; nullopt when the marker is missing,
// the field is short or it is not a number.
std::optional<double> leituraApos(const QString &quadro, QChar marca, int decimais)
{
    if (marca.isNull())
        return std::nullopt;
    const qsizetype i = quadro.indexOf(marca);
    if (i < 0)
        return std::nullopt;
    // For "E 001234" with the marker at 0 the field is "001234"; if it reads as 1234, 2 decimals
    // give 12.34.
    const QString campo = quadro.mid(i + 2, 6);
    if (campo.size() < 6)
        return std::nullopt;
    const std::optional<double> v = numeroBrasileiro(campo);
    if (!v)
        return std::nullopt;
    return *v / fator(decimais);
}

} // namespace

// Takes frames one at a time and drops the text before each next search, so only the last complete
// frame is returned. When start and end are the same character, the end is searched after the
// start. An end before the start is the tail of an earlier frame and is dropped. For example,
// "3BA4" with A..B gives "" and "A1BxA2B" gives "A2B".
QString RetornaValor(QChar inicio, QChar fim, const QString &texto)
{
    QString resto = texto;
    QString resultado;
    for (;;) {
        const qsizetype i = resto.indexOf(inicio);
        const qsizetype f = resto.indexOf(fim, i >= 0 && inicio == fim ? i + 1 : 0);
        if (i >= 0 && f >= i) {
            resultado = resto.mid(i, f - i + 1);
            resto.remove(0, f + 1);
        } else if (f >= 0 && i >= 0 && f < i) {
            resto.remove(0, f + 1);
        } else {
            break;
        }
    }
    return resultado;
}

bool TestaReal(const QString &texto)
{
    return numeroBrasileiro(texto).has_value();
}

// Positions are 1-based and count from the start character. Stability needs CaracterEstab to be
// set.
LeituraFixa LerQuadroLider(const QString &texto, const TParametrizacaoPeriferico &p)
{
    LeituraFixa l;
    if (p.CaracterInicio <= 0 || p.CaracterFim <= 0)
        return l;
    const QString quadro = RetornaValor(QChar(p.CaracterInicio), QChar(p.CaracterFim), texto);
    if (quadro.isEmpty())
        return l;
    l.quadroValido = true;
    const QChar estab = marcador(p.CaracterEstab);
    const bool estavel = !estab.isNull() && p.PosicoesInicioEstab >= 1 && p.PosicoesInicioEstab <= quadro.size()
                         && quadro[p.PosicoesInicioEstab - 1] == estab;
    if (p.PosicoesInicioPeso >= 1 && p.TamanhoString >= 1)
        l.pesoMostrado = numeroBrasileiro(quadro.mid(p.PosicoesInicioPeso - 1, p.TamanhoString));
    if (estavel)
        l.pesoEstavel = l.pesoMostrado;
    l.oscilando = !estavel;
    return l;
}

LeituraFixa LerQuadroToledo(const QString &texto, const TParametrizacaoPeriferico &p)
{
    LeituraFixa l;
    const QString quadro = cortaToledo(texto, p);
    if (quadro.isEmpty())
        return l;
    l.quadroValido = true;
    const QChar osc = marcador(p.CaracterOsc);
    // The oscillating reading comes first, so a stable reading found next replaces it. oscilando
    // stays true when both markers are present.
    if (contem(quadro, osc)) {
        l.oscilando = true;
        l.pesoMostrado = leituraApos(quadro, osc, p.NumeroDecimais);
    }
    if (const std::optional<double> estavel = leituraApos(quadro, marcador(p.CaracterEstab), p.NumeroDecimais)) {
        l.pesoEstavel = estavel;
        l.pesoMostrado = estavel;
    }
    return l;
}

LeituraFixa LerQuadroDigitron(const QString &texto, const TParametrizacaoPeriferico &p)
{
    LeituraFixa l;
    if (p.CaracterInicio <= 0 || p.CaracterFim <= 0)
        return l;
    const qsizetype i = texto.indexOf(QChar(p.CaracterInicio));
    const qsizetype f = texto.indexOf(QChar(p.CaracterFim));
    if (i < 0 || f <= i)
        return l;
    // The frame keeps the start character and leaves out the end character.
    const QString quadro = texto.mid(i, f - i);
    l.quadroValido = true;
    const QChar estab = marcador(p.CaracterEstab);
    const bool naPosicao = p.PosicoesInicioEstab >= 1 && p.PosicoesInicioEstab <= quadro.size()
                           && quadro[p.PosicoesInicioEstab - 1] == estab;
    const bool estavel = contem(quadro, estab) && (p.PosicoesInicioEstab < 1 || naPosicao);
    std::optional<double> peso;
    if (p.PosicoesInicioPeso >= 1 && p.TamanhoString >= 1) {
        const QString campo = quadro.mid(p.PosicoesInicioPeso - 1, p.TamanhoString);
        QString digitos;
        // Only ASCII digits are kept, so spaces, signs and separators drop out. For example, "
        // 1234" with 1 decimal gives 123.4.
        for (const QChar c : campo)
            if (c.isDigit() && c.unicode() < 128)
                digitos += c;
        // A field cut short by the frame's end gives no weight.
        if (campo.size() == p.TamanhoString && !digitos.isEmpty())
            peso = digitos.toDouble() / fator(p.NumeroDecimais);
    }
    l.pesoMostrado = peso;
    if (estavel)
        l.pesoEstavel = peso;
    // Also oscillating when the oscillation marker appears beside a stable one.
    l.oscilando = !estavel || contem(quadro, marcador(p.CaracterOsc));
    return l;
}

// Cut and read the same way as LerQuadroToledo.
LeituraFixa LerQuadroSemEstabilizacao(const QString &texto, const TParametrizacaoPeriferico &p)
{
    LeituraFixa l;
    const QString quadro = cortaToledo(texto, p);
    if (quadro.isEmpty())
        return l;
    l.quadroValido = true;
    const QChar osc = marcador(p.CaracterOsc);
    if (contem(quadro, osc)) {
        l.oscilando = true;
        l.pesoMostrado = leituraApos(quadro, osc, p.NumeroDecimais);
    }
    if (const std::optional<double> estavel = leituraApos(quadro, marcador(p.CaracterEstab), p.NumeroDecimais)) {
        l.pesoEstavel = estavel;
        l.pesoMostrado = estavel;
    }
    return l;
}

std::optional<double> PesoDoArquivo(const QString &primeiraLinha)
{
    // Characters 4 to 9 of the line; if they read as 12345, the weight is 1234.5.
    const QString campo = primeiraLinha.mid(3, 6);
    if (campo.size() < 6)
        return std::nullopt;
    const std::optional<double> v = numeroBrasileiro(campo);
    if (!v)
        return std::nullopt;
    return *v / 10.0;
}

} // namespace korva::devices
