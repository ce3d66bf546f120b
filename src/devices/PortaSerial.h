#pragma once

#include "ParametrizacaoPeriferico.h"

#include <QSerialPort>
#include <optional>

namespace korva::devices {

// A serial port known by the name the workstation row gives it ("COM3", or an absolute Linux
// path). The device it opens is that name resolved through the workstation's port map
// (ResolvedorPortas); the name itself is what is stored, compared and saved.
class PortaSerial : public QSerialPort {
    Q_OBJECT
public:
    explicit PortaSerial(QObject *parent = nullptr);

    QString porta() const { return m_porta; }
    // Sets the name and the device it resolves to now.
    void setPorta(const QString &porta);
    // The device path the name resolved to.
    QString dispositivo() const { return m_dispositivo; }

private:
    QString m_porta;
    QString m_dispositivo;
};

// The serial settings of one device of the workstation (scale, a reader, the classification
// device) as the workstation row holds them.
struct ConfiguracaoSerial {
    QString porta;
    int bitsSegundos = 0;
    int bitsDados = 0;
    double bitsParada = 0;
    TParidadePeriferico paridade = ppNenhum;
    TControleFluxo controleFluxo = cfNenhum;
};

ConfiguracaoSerial configuracaoBalanca(const TParametrizacaoPeriferico &p);
ConfiguracaoSerial configuracaoLeitor(const TParametrizacaoPeriferico &p);
ConfiguracaoSerial configuracaoLeitor2(const TParametrizacaoPeriferico &p);
ConfiguracaoSerial configuracaoLeitorPH(const TParametrizacaoPeriferico &p);
ConfiguracaoSerial configuracaoEquipClas(const TParametrizacaoPeriferico &p);

// The rules from the workstation's values to the port's settings.
// Baud: only 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
// 115200, 128000 and 256000; any other value leaves the port's rate as it is (nullopt).
std::optional<qint32> velocidadeSerial(int bitsSegundos);
// Data bits: 5 to 8; any other value leaves the port as it is.
std::optional<QSerialPort::DataBits> bitsDadosSerial(int bitsDados);
// Stop bits: 1 one, 1.5 one and a half, any other value (0 and 2 included) two.
QSerialPort::StopBits bitsParadaSerial(double bitsParada);
QSerialPort::Parity paridadeSerial(TParidadePeriferico paridade);
QSerialPort::FlowControl controleFluxoSerial(TControleFluxo controle);

// Applies a device's settings to a port (taking effect when it opens, or at once when open).
void AplicarConfiguracaoSerial(PortaSerial &porta, const ConfiguracaoSerial &c);

} // namespace korva::devices
