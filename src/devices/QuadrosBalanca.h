#pragma once

#include "ParametrizacaoPeriferico.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace korva::devices {

// Frame cutting and weight reading of the fixed scale routines (LIDER, TOLEDO, DIGITRON), of
// the reading without stabilisation and of the scale file. Pure code.

// The last complete frame from `inicio` to `fim` (both included) in the text; empty when none.
QString RetornaValor(QChar inicio, QChar fim, const QString &texto);
// True when the text reads as a number in the plant's format (see numeroBrasileiro).
bool TestaReal(const QString &texto);

// What one frame of a fixed routine says.
struct LeituraFixa {
    bool quadroValido = false;          // the frame was cut (start and end found)
    // The reading to show, when one was read (stable or not).
    std::optional<double> pesoMostrado;
    // The stable reading the routine counts, when the frame carries a complete one.
    std::optional<double> pesoEstavel;
    // The frame says the scale is moving: lamp off, confirm disabled.
    bool oscilando = false;
};

// LIDER: RetornaValor of CaracterInicio..CaracterFim; positions count from the start
// character; stable when the character at PosicoesInicioEstab is CaracterEstab; weight the
// TamanhoString characters at PosicoesInicioPeso, trimmed, no decimal shift.
LeituraFixa LerQuadroLider(const QString &quadro, const TParametrizacaoPeriferico &p);
// TOLEDO: the text after the start character and one more, up to the one before the end
// character; stable reading the 6 characters starting 2 after CaracterEstab (complete only
// when all 6 are there), oscillating reading likewise after CaracterOsc; ÷ 10^NumeroDecimais.
LeituraFixa LerQuadroToledo(const QString &quadro, const TParametrizacaoPeriferico &p);
// DIGITRON: the text from the start character up to the one before the end character;
// weight the TamanhoString characters at PosicoesInicioPeso (digits only, ÷ 10^NumeroDecimais);
// stable when CaracterEstab is at PosicoesInicioEstab (anywhere when that is 0); oscillating
// when CaracterOsc occurs.
LeituraFixa LerQuadroDigitron(const QString &quadro, const TParametrizacaoPeriferico &p);
// Without stabilisation: cut as TOLEDO; the reading after CaracterOsc or CaracterEstab (the
// stable one wins when both are there). pesoEstavel is the complete reading after CaracterEstab.
LeituraFixa LerQuadroSemEstabilizacao(const QString &quadro, const TParametrizacaoPeriferico &p);

// The scale file's first line: characters 4 to 9 are the gross weight in tenths of a kg.
// nullopt when they are not a number.
std::optional<double> PesoDoArquivo(const QString &primeiraLinha);

// One frame behind a weight, as it came from the scale: kept so a weighing can record what the
// scale really said.
struct QuadroBalanca {
    QByteArray bytes;                 // the frame as received (Latin-1)
    QDateTime recebidoEm;             // reception time
    std::optional<double> peso;       // the weight parsed from it (gross, kg)
    bool estavel = false;             // the frame counted as stable
    qint64 idParametroBalancaItem = 0;   // the scale (workstation's scale item) that sent it
};

} // namespace korva::devices
