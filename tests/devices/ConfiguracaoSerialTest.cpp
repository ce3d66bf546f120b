// From the workstation's serial values to the port's settings.
#include "DevicesFixture.h"
#include "devices/PortaSerial.h"

using namespace korva::devices;

namespace {

// Each case pairs a workstation's serial record with the settings the port must show after
// AplicarConfiguracaoSerial; the record's values are the port name, baud, data bits, stop bits,
// parity and flow control.
class ConfiguracaoSerialTest : public korva::test::DevicesFixture {};

TEST_F(ConfiguracaoSerialTest, WorkstationValuesToPortSettings)
{
    struct Caso {
        const char *nome;
        ConfiguracaoSerial c;
        qint32 baud;
        QSerialPort::DataBits dados;
        QSerialPort::StopBits parada;
        QSerialPort::Parity paridade;
        QSerialPort::FlowControl fluxo;
    };
    // The port starts at 1200 baud, 7 data bits: values outside the lists leave those alone.
    const Caso casos[] = {
        {"lowest listed baud", {"COM1", 110, 8, 1, ppNenhum, cfNenhum}, 110, QSerialPort::Data8, QSerialPort::OneStop,
         QSerialPort::NoParity, QSerialPort::NoFlowControl},
        {"highest listed baud", {"COM1", 256000, 5, 2, ppPar, cfHardware}, 256000, QSerialPort::Data5,
         QSerialPort::TwoStop, QSerialPort::EvenParity, QSerialPort::HardwareControl},
        {"odd-sized listed baud", {"COM1", 14400, 6, 0, ppImpar, cfSoftware}, 14400, QSerialPort::Data6,
         QSerialPort::TwoStop, QSerialPort::OddParity, QSerialPort::SoftwareControl},
        {"unlisted baud and data bits keep the port's", {"COM1", 4000, 9, 1, ppMarca, cfNenhum}, 1200,
         QSerialPort::Data7, QSerialPort::OneStop, QSerialPort::MarkParity, QSerialPort::NoFlowControl},
        {"zero keeps, one and a half stop bits as two", {"COM1", 0, 0, 1.5, ppEspaco, cfNenhum}, 1200,
         QSerialPort::Data7, QSerialPort::TwoStop, QSerialPort::SpaceParity, QSerialPort::NoFlowControl},
    };
    // In the "unlisted" case, 4000 baud is not on the list and 9 data bits is outside 5 to 8, so
    // the port keeps the 1200 and Data7 set before the call.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case gets a fresh port, so a value kept from the port cannot come from an earlier
        // case.
        PortaSerial porta;
        // These starting values differ from the ones expected when a value is on the list, so a
        // skipped value shows as 1200 or Data7.
        porta.setBaudRate(1200);
        porta.setDataBits(QSerialPort::Data7);
        AplicarConfiguracaoSerial(porta, c.c);
        EXPECT_EQ(porta.baudRate(), c.baud);
        EXPECT_EQ(porta.dataBits(), c.dados);
        // Both stop-bit values 0 and 1.5 come out as TwoStop; only 1 gives OneStop.
        EXPECT_EQ(porta.stopBits(), c.parada);
        EXPECT_EQ(porta.parity(), c.paridade);
        EXPECT_EQ(porta.flowControl(), c.fluxo);
        // The port name passes through unchanged in every case.
        EXPECT_EQ(porta.porta(), QStringLiteral("COM1"));
    }
}

} // namespace
