#pragma once

#include "ParametrizacaoPeriferico.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace korva::devices {

// Numbers as the plant writes them: decimal comma, no thousands separator ("12,345", "-3",
// "0012345"); blanks around the number are allowed. nullopt for anything else (a full stop,
// letters, an empty text, an infinite or NaN value).
std::optional<double> numeroBrasileiro(const QString &texto);
// A weight shown on the scale panel: "###0.000" (3 decimals, at least one integer digit) or
// "#000.000" (at least three integer digits), with the plant's decimal comma.
QString formataPeso(double valor, int casas, int digitosInteiros = 1);

// The generic frame parser of a scale ('G' routine): reads the weight and the stability of a
// frame by the positions of the workstation's scale settings, and decides stability either
// by the scale's stability character or by counting equal readings. Pure code: no port, no
// clock of its own (the caller passes the reception time for network reads).
//
// Only complete frames are parsed: a frame shorter than TamanhoBuffer, or one whose weight
// field does not read as a number, is skipped: weight, stability and the count of equal
// readings stay exactly as they were (StringProcessada false).
class TBalanca {
public:
    // Settings (copied from the workstation's record by ConfigurarObjBalanca).
    int PosicaoCaracterEstabilizacao = 0;   // 1-based position of the stability character
    QString CaracterPesoEstavel;            // the character that marks a stable weight
    int PosicaoInicioPeso = 0;              // 1-based position of the weight field
    int TamanhoPeso = 0;                    // length of the weight field
    int CasasDecimaisPeso = 0;              // implied decimals of the weight digits
    int UtilizaEstabilizacaoBalanca = 0;    // 1: stability character; 0: count equal readings
    int QuantidadeVerificacoesPeso = 0;     // equal readings needed when counting
    bool UtilizaProtocoloPrt1 = false;      // every parsed frame counts as stable
    int CaracterInicioString = 0;           // character code that starts a network frame
    QDateTime UltimaLeituraBalanca;         // time of the last network read
    int TamanhoBuffer = 0;                  // frame length (0: 25 for network frames; no check on serial frames)

    // Consecutive parsed frames with an unchanged weight (the first frame leaves it at 0).
    int QuantidadeVezesPesoVerificado = 0;

    double Peso() const { return m_peso; }               // weight of the last parsed frame
    bool PesoEstavel() const { return m_pesoEstavel; }   // that weight is stable
    bool StringProcessada() const { return m_stringProcessada; }   // the last frame was parsed

    // Parses one complete frame; returns StringProcessada.
    bool processarString(const QString &quadro);

    // Network reads: appends the received text to the receive buffer and cuts the next
    // complete frame out of it (the TamanhoBuffer characters after the start character).
    // nullopt while no complete frame is there. Call again with an empty text to take
    // further frames already received. The buffer never grows past 200 characters.
    std::optional<QString> geraStringLeitura(const QString &recebido);
    QString bufferRecebido() const { return m_stringSerial; }

    // The weight field of a frame (carriage returns and line feeds removed first); nullopt
    // when the frame ends before the field does or the field does not read as a number.
    std::optional<double> LerPeso(const QString &quadro) const;
    // The character at PosicaoCaracterEstabilizacao of the frame as received (carriage
    // returns and line feeds count here); empty beyond the frame.
    QString LerCaracterEstabilizacao(const QString &quadro) const;

    // Forgets the previous reading, the count and the receive buffer: after a disconnect, a
    // reopening or a change of scale nothing read before can make a new weight stable.
    void reinicia();

private:
    double FatorDecimais() const;

    double m_peso = 0;
    bool m_pesoEstavel = false;
    bool m_stringProcessada = false;
    double m_pesoAnterior = 0;
    bool m_pesoEstavelAnterior = false;
    bool m_temAnterior = false;
    QString m_stringSerial;
};

// Copies the scale settings of the workstation's record into the parser (routine 'G').
void ConfigurarObjBalanca(TBalanca &objBalanca, const TParametrizacaoPeriferico &parametro);

} // namespace korva::devices
