#pragma once

#include "ParametrizacaoPeriferico.h"
#include "PastaTrabalho.h"
#include "PortaSerial.h"
#include "SocketBalanca.h"

class QObject;

namespace korva::devices {

// Routines that apply a workstation's device record to a port. Stateless; every message to the
// operator goes through the installed Operator.

// Opens a serial port with the record's scale settings (or, when the record holds no database
// values, with the port's settings saved in "PORT.INI"). True only when the port opened. A
// missing or busy port is told to the operator and left closed.
bool AbrirPortaPeriferico(PortaSerial &porta, const TParametrizacaoPeriferico &parametro);
// Starts the connection to the record's network scale. Always false: the connection completes
// in the background (see VerificarConexaoSocket). An address or TCP port that cannot be used
// (the port must be 1 to 65535) is told to the operator and nothing is opened.
bool AbrirPortaPeriferico(SocketBalanca &socket, const TParametrizacaoPeriferico &parametro);
// Either of the two by the component's kind; any other component is told to the operator.
bool AbrirPortaPeriferico(QObject *componente, const TParametrizacaoPeriferico &parametro);

// An open serial port saves its settings to "PORT.INI" of the work folder, clears its buffers
// and closes; an active socket is disconnected and closed. Errors are ignored.
void FecharPortaPeriferico(PortaSerial &porta);
void FecharPortaPeriferico(SocketBalanca &socket);
void FecharPortaPeriferico(QObject *componente);

// Saves the port's settings (name, baud, data bits, stop bits, parity, flow control) in the
// ini file pasta + arquivo, under the port's object name ("ComPort" when it has none); a
// blank folder is the work folder. Errors are ignored.
void GravarConfiguracaoPorta(PortaSerial &porta, const QString &pasta, const QString &arquivo);
// Restores what GravarConfiguracaoPorta saved; settings missing from the file stay as they are.
void CarregarConfiguracaoPorta(PortaSerial &porta, const QString &pasta, const QString &arquivo);

// True when the port's device can be opened for reading and writing now.
bool PortaSerialExiste(const QString &porta);

// Lets a connection under way settle (events are processed while waiting, about 600 ms) and
// tells the operator when the socket is not active afterwards.
bool VerificarConexaoSocket(SocketBalanca &socket);

// With the scale item set to detect its port: listens on the port's current name and then on
// COM1 to COM20 until one of them sends something; stores the name that answered on the scale
// item when it differs from the record's port. The port stays open on the name that answered
// (or set to the last name tried, with a warning, when none did).
void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico &parametro, PortaSerial &porta);
// Opens the port under another name and returns what arrives within about 124 ms (empty when
// nothing does or the port cannot be opened).
QString LerPortaSerial(PortaSerial &porta, const QString &nome);
// Stores a detected port name on the record's scale item (nothing for a blank name).
void GravarPortaSerialBalanca(const TParametrizacaoPeriferico &parametro, const QString &porta);

} // namespace korva::devices
