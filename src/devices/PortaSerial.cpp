/*
 * Bridges the stored device settings to QSerialPort. The configuracao functions pick each device's
 * six serial fields out of TParametrizacaoPeriferico. The small mappers translate the stored
 * numbers and enums into QSerialPort values. AplicarConfiguracaoSerial applies them to a
 * PortaSerial, whose name is resolved to a device path at the moment it is set.
 */
#include "PortaSerial.h"

#include "ResolvedorPortas.h"

namespace korva::devices {

PortaSerial::PortaSerial(QObject *parent) : QSerialPort(parent)
{
}

void PortaSerial::setPorta(const QString &porta)
{
    m_porta = porta;
    // The device is resolved once, here. A later change to the port map reaches this port only
    // when setPorta is called again.
    m_dispositivo = ResolverPorta(porta);
    setPortName(m_dispositivo);
}

ConfiguracaoSerial configuracaoBalanca(const TParametrizacaoPeriferico &p)
{
    return {p.PortaComunicacao, p.BitsSegundos, p.BitsDados, p.BitsParada, p.Paridade, p.ControleFluxo};
}

ConfiguracaoSerial configuracaoLeitor(const TParametrizacaoPeriferico &p)
{
    return {p.PortaComunicacaoLeitor, p.BitsSegundosLeitor, p.BitsDadosLeitor, p.BitsParadaLeitor,
            p.ParidadeLeitor, p.ControleFluxoLeitor};
}

ConfiguracaoSerial configuracaoLeitor2(const TParametrizacaoPeriferico &p)
{
    return {p.PortaComunicacaoLeitor2, p.BitsSegundosLeitor2, p.BitsDadosLeitor2, p.BitsParadaLeitor2,
            p.ParidadeLeitor2, p.ControleFluxoLeitor2};
}

ConfiguracaoSerial configuracaoLeitorPH(const TParametrizacaoPeriferico &p)
{
    return {p.PortaComunicacaoLeitorPH, p.BitsSegundosLeitorPH, p.BitsDadosLeitorPH, p.BitsParadaLeitorPH,
            p.ParidadeLeitorPH, p.ControleFluxoLeitorPH};
}

ConfiguracaoSerial configuracaoEquipClas(const TParametrizacaoPeriferico &p)
{
    return {p.EquipClasPortaComunicacao, p.EquipClasBitsSegundos, p.EquipClasBitsDados, p.EquipClasBitsParada,
            p.EquipClasParidade, p.EquipClasControleFluxo};
}

std::optional<qint32> velocidadeSerial(int bitsSegundos)
{
    // Values are matched exactly: 9600 is returned, while 9601 and 0 give nullopt.
    static constexpr int validas[] = {110,   300,   600,   1200,  2400,  4800,   9600,  14400,
                                      19200, 38400, 56000, 57600, 115200, 128000, 256000};
    for (int v : validas)
        if (v == bitsSegundos)
            return v;
    return std::nullopt;
}

std::optional<QSerialPort::DataBits> bitsDadosSerial(int bitsDados)
{
    switch (bitsDados) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    case 8: return QSerialPort::Data8;
    default: return std::nullopt;
    }
}

QSerialPort::StopBits bitsParadaSerial(double bitsParada)
{
    // Exact comparison works for 1 and 1.5 because doubles hold both exactly. 2, 0 and any other
    // value fall through to TwoStop.
    if (bitsParada == 1)
        return QSerialPort::OneStop;
    if (bitsParada == 1.5)
        return QSerialPort::OneAndHalfStop;
    return QSerialPort::TwoStop;
}

QSerialPort::Parity paridadeSerial(TParidadePeriferico paridade)
{
    switch (paridade) {
    case ppNenhum: return QSerialPort::NoParity;
    case ppPar: return QSerialPort::EvenParity;
    case ppImpar: return QSerialPort::OddParity;
    case ppMarca: return QSerialPort::MarkParity;
    case ppEspaco: return QSerialPort::SpaceParity;
    }
    // Only a value outside the enum reaches this line, since every enumerator returns inside the
    // switch.
    return QSerialPort::SpaceParity;
}

QSerialPort::FlowControl controleFluxoSerial(TControleFluxo controle)
{
    switch (controle) {
    case cfNenhum: return QSerialPort::NoFlowControl;
    case cfHardware: return QSerialPort::HardwareControl;
    case cfSoftware: return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

void AplicarConfiguracaoSerial(PortaSerial &porta, const ConfiguracaoSerial &c)
{
    porta.setPorta(c.porta);
    // A rate or data-bit count outside the accepted sets leaves that setting as the port already
    // had it. Stop bits, parity and flow control are set on every call.
    if (const auto v = velocidadeSerial(c.bitsSegundos))
        porta.setBaudRate(*v);
    if (const auto d = bitsDadosSerial(c.bitsDados))
        porta.setDataBits(*d);
    QSerialPort::StopBits parada = bitsParadaSerial(c.bitsParada);
    // termios knows one or two stop bits only; a UART told "two" with five data bits sends one
    // and a half, which is what devices configured for 1.5 use.
    if (parada == QSerialPort::OneAndHalfStop)
        parada = QSerialPort::TwoStop;
    porta.setStopBits(parada);
    porta.setParity(paridadeSerial(c.paridade));
    porta.setFlowControl(controleFluxoSerial(c.controleFluxo));
}

} // namespace korva::devices
