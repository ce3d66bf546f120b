// Serial scales on real pseudo-terminals: opening with the workstation's settings, the saved
// settings, a missing port and the detection of the port that talks.
#include "DevicesFixture.h"
#include "PseudoTerminal.h"
#include "devices/PortasBalanca.h"
#include "devices/Rotinas.h"

#include <QElapsedTimer>

#include <memory>

using namespace korva::devices;
using korva::test::PseudoTerminal;
using korva::test::ScriptedOperator;

namespace {

// This fixed frame is written to the pseudo-terminal; its length is what receber waits for.
const QByteArray quadro("\x02S0020125\r");

class PortaSerialTest : public korva::test::DevicesFixture {
protected:
    // The fixture's environment hook reads from ambiente, so the library sees KORVA_PORTAS as
    // "NAME=device" pairs joined by ';'.
    void mapear(const QStringList &pares) { ambiente.insert(QStringLiteral("KORVA_PORTAS"), pares.join(u';')); }

    // receber polls in 50 ms waits until it has the requested number of bytes or 2000 ms pass. It
    // returns whatever arrived, so a short read fails the comparison instead of hanging.
    static QByteArray receber(PortaSerial &porta, int tamanho)
    {
        QByteArray lido;
        QElapsedTimer t;
        t.start();
        while (lido.size() < tamanho && t.elapsed() < 2000) {
            porta.waitForReadyRead(50);
            lido += porta.readAll();
        }
        return lido;
    }

    // registro builds a parametrized record with 8 data bits and the given port, baud, stop bits,
    // parity and flow control. Every other field keeps its default.
    static TParametrizacaoPeriferico registro(const QString &porta, int baud, double parada, TParidadePeriferico paridade,
                                              TControleFluxo fluxo)
    {
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacao = porta;
        p.BitsSegundos = baud;
        p.BitsDados = 8;
        p.BitsParada = parada;
        p.Paridade = paridade;
        p.ControleFluxo = fluxo;
        return p;
    }
};

// These are the expected terminal flags: the output speed, odd parity, mark/space parity, two stop
// bits, RTS/CTS and XON input flow.
struct Termios {
    speed_t velocidade;
    bool parodd, cmspar, cstopb, crtscts, ixon;
};

// Parity enable and the data-bit size are fixed by the pseudo-terminal itself; the odd/even
// and mark/space choice, speed, stop bits and flow control show as the port set them.
void conferir(const PseudoTerminal &pty, const Termios &e)
{
    // The attributes are read back from the pseudo-terminal, so the checks show what the port
    // actually set on the device.
    const termios t = pty.atributos();
    EXPECT_EQ(::cfgetospeed(&t), e.velocidade);
    EXPECT_EQ(bool(t.c_cflag & PARODD), e.parodd);
    EXPECT_EQ(bool(t.c_cflag & CMSPAR), e.cmspar);
    EXPECT_EQ(bool(t.c_cflag & CSTOPB), e.cstopb);
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), e.crtscts);
    EXPECT_EQ(bool(t.c_iflag & IXON), e.ixon);
}

TEST_F(PortaSerialTest, OpensWithTheWorkstationSettingsAndReceives)
{
    struct Caso {
        const char *nome;
        TParametrizacaoPeriferico p;
        Termios esperado;
    };
    // In the third case, 4000 baud is not listed and the port stays at 9600, 0 stop bits sets
    // CSTOPB, and mark parity sets both PARODD and CMSPAR.
    const Caso casos[] = {
        {"19200 odd, two stop bits, hardware flow", registro("COM3", 19200, 2, ppImpar, cfHardware),
         {B19200, true, false, true, true, false}},
        {"4800 space, one stop bit, software flow", registro("COM3", 4800, 1, ppEspaco, cfSoftware),
         {B4800, false, true, false, false, true}},
        {"unlisted baud keeps 9600; zero stop bits is two; mark", registro("COM3", 4000, 0, ppMarca, cfNenhum),
         {B9600, true, true, true, false, false}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        PseudoTerminal pty;
        // The configured name COM3 resolves to this case's pseudo-terminal through the map.
        mapear({QStringLiteral("COM3=") + pty.porta()});
        PortaSerial porta;
        ASSERT_TRUE(AbrirPortaPeriferico(porta, c.p));
        // dispositivo() is the mapped device path, while porta() keeps the configured name.
        EXPECT_EQ(porta.dispositivo(), pty.porta());
        conferir(pty, c.esperado);
        ASSERT_TRUE(pty.escrever(quadro));
        // The frame written on the pseudo-terminal side must reach the port unchanged.
        EXPECT_EQ(receber(porta, quadro.size()), quadro);
        FecharPortaPeriferico(porta);
        EXPECT_FALSE(porta.isOpen());
    }
    // A successful open leaves no message for the operator.
    EXPECT_TRUE(op.calls.empty());
}

TEST_F(PortaSerialTest, WithoutDatabaseValuesThePortTakesItsSavedSettings)
{
    PseudoTerminal pty;
    mapear({QStringLiteral("COM3=") + pty.porta()});
    {
        PortaSerial porta;
        ASSERT_TRUE(AbrirPortaPeriferico(porta, registro("COM3", 19200, 2, ppImpar, cfHardware)));
        FecharPortaPeriferico(porta);   // closing saves the settings in the work folder
    }
    // restaurar resets the device's attributes, and the check below confirms they are plain 9600
    // again. This makes the later 19200 odd result come only from the saved settings.
    pty.restaurar();
    conferir(pty, {B9600, false, false, false, false, false});

    PortaSerial porta;
    // A default record has no port or values, so the port comes from the settings saved when the
    // previous port was closed.
    ASSERT_TRUE(AbrirPortaPeriferico(porta, TParametrizacaoPeriferico{}));
    EXPECT_EQ(porta.porta(), QStringLiteral("COM3"));
    conferir(pty, {B19200, true, false, true, true, false});
    ASSERT_TRUE(pty.escrever(quadro));
    EXPECT_EQ(receber(porta, quadro.size()), quadro);
}

TEST_F(PortaSerialTest, MissingPortIsToldAndLeftClosed)
{
    // COM9 maps to a path inside the temporary folder where nothing exists.
    mapear({QStringLiteral("COM9=") + cache.path() + QStringLiteral("/sem-dispositivo")});
    PortaSerial porta;
    EXPECT_FALSE(AbrirPortaPeriferico(porta, registro("COM9", 9600, 1, ppNenhum, cfNenhum)));
    EXPECT_FALSE(porta.isOpen());
    // Exactly one warning is expected, with the configured name, not the device path, in its text.
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].icon, korva::forms::Operator::Icon::Warning);
    EXPECT_EQ(op.calls[0].title, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(op.calls[0].text,
              QStringLiteral("Porta de Comunicação parametrizada \"COM9\" não existe ou está indisponível."));

    // No port configured: nothing is opened and nothing said.
    EXPECT_FALSE(AbrirPortaPeriferico(porta, registro("", 9600, 1, ppNenhum, cfNenhum)));
    // An empty port name fails without adding a second message.
    EXPECT_EQ(op.calls.size(), 1u);
}

// Three pseudo-terminals on COM3, COM4 and COM5; the other COM names lead nowhere. Only COM4's
// device talks (when it talks at all). The scale item asks for detection.
TEST_F(PortaSerialTest, DetectionFindsThePortThatTalks)
{
    PseudoTerminal com3, com4, com5;
    QStringList mapa;
    // COM1 to COM20 all map to missing paths first. The pairs for COM3, COM4 and COM5 are appended
    // after them, and the test expects those later pairs to win.
    for (int n = 1; n <= 20; ++n)
        mapa << QStringLiteral("COM%1=%2/sem-dispositivo-%1").arg(n).arg(cache.path());
    mapa << QStringLiteral("COM3=") + com3.porta() << QStringLiteral("COM4=") + com4.porta()
         << QStringLiteral("COM5=") + com5.porta();
    mapear(mapa);

    // The workstation row names COM3 at 9600 8N1. The item sets no port, so COM3 is the configured
    // port until detection stores another.
    const qint64 doca = estacao(QStringLiteral("DOCA"), {{"PORTA", "COM3"}, {"BITS_SEGUNDOS", 9600}, {"BITS_DADOS", 8},
                                                         {"BITS_PARADA", 1}, {"PARIDADE", "NENHUM"}});
    modelo(1, QStringLiteral("GENERICA"));
    const qint64 balanca = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "DOCA"}, {"PADRAO", 1},
                                       {"COMUNICACAO", "S"}, {"DETECTAR_PORTA_SERIAL", 1}});

    struct Caso {
        const char *nome;
        const char *configurada;
        bool falando;
        QVariant gravada;       // the item's port afterwards (null: nothing stored)
        const char *abertaEm;   // where the port is left
        bool aviso;
    };
    // When only COM4 talks, detection stores COM4 in the item. When the configured port already
    // talks, nothing is stored. When nobody talks, the port is left named COM20, the last name
    // tried, and one warning is given.
    const Caso casos[] = {
        {"configured port silent, COM4 talks", "COM3", true, QStringLiteral("COM4"), "COM4", false},
        {"configured port talks", "COM4", true, QVariant(), "COM4", false},
        {"nobody talks", "COM3", false, QVariant(), "COM20", true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Both ports are reset on every pass, so the COM4 stored by the first case does not carry
        // into the next.
        sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA = $1"), {QString::fromLatin1(c.configurada)});
        sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = NULL"));
        op.calls.clear();
        // falar makes COM4's device answer with the frame; calar at the end of the pass silences
        // it again.
        if (c.falando)
            com4.falar(quadro);

        TParametrizacaoPeriferico parametro;
        PortasBalanca balancas;
        // The list of ports is built first; then the single item's record is loaded and
        // AbrirBalanca opens it, running detection because of the item's flag.
        balancas.MontarListaDeBalancas(1, QStringLiteral("DOCA"), parametro);
        korva::devices::ConsultaBalancas qryBalanca;
        qryBalanca.Open(1, QStringLiteral("DOCA"));
        ASSERT_EQ(qryBalanca.RecordCount(), 1);
        parametro = CarregarParametrosPeriferico(1, QStringLiteral("DOCA"), qryBalanca.linhas()[0].idParametroBalancaItem);
        balancas.AbrirBalanca(parametro, qryBalanca.linhas()[0]);

        EXPECT_EQ(sql(QStringLiteral("SELECT PORTA FROM KORVA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = $1"),
                      {balanca}),
                  c.gravada);
        PortaSerial *porta = balancas.ComPortBalanca();
        // The scale's port must be the first entry in the list, not a separate object.
        ASSERT_EQ(porta, balancas.BalancaDaLista(0));
        EXPECT_EQ(porta->porta(), QString::fromLatin1(c.abertaEm));
        if (c.falando) {
            EXPECT_TRUE(porta->isOpen());
            EXPECT_EQ(porta->dispositivo(), com4.porta());
        }
        const auto avisos = op.callsOf(ScriptedOperator::Kind::Message);
        ASSERT_EQ(avisos.size(), c.aviso ? 1u : 0u);
        if (c.aviso) {
            EXPECT_EQ(avisos[0].text, QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está "
                                                     "ligada e conectada na Estação de Trabalho!!"));
        }
        // COM4 is silenced so the next case starts with it quiet.
        com4.calar();
    }
}

} // namespace
