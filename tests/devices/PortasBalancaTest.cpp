// The workstation's list of scales, its ports, the scale combo and network scales on loopback.
#include "DevicesFixture.h"
#include "devices/PortasBalanca.h"
#include "devices/ComboBalanca.h"
#include "devices/Rotinas.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace korva::devices;
using korva::test::ScriptedOperator;

namespace {

// Every test here uses model 1, GENERICA, which each scale item below refers to.
class PortasBalancaTest : public korva::test::DevicesFixture {
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        modelo(1, QStringLiteral("GENERICA"));
    }
};

TEST_F(PortasBalancaTest, ListOfScalesAndTheirPorts)
{
    // The workstation's COM9 stands as the port of items that set none.
    const qint64 doca = estacao(QStringLiteral("DOCA"), {{"PORTA", "COM9"}});
    const qint64 a = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "A"}, {"PADRAO", 0}, {"PORTA", "COM1"}});
    const qint64 b = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "B"}, {"PADRAO", 0}, {"PORTA", "COM1"}});
    const qint64 c = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "C"}, {"PADRAO", 1}, {"PORTA", "COM3"}});
    const qint64 rede = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "REDE"}, {"PADRAO", 0},
                                    {"COMUNICACAO", "I"}, {"IP", "127.0.0.1"}, {"IP_PORTA", 4001}});
    // This item has no model, and the query returns only four rows, so it is left out.
    item(doca, {{"DESCRICAO_BALANCA", "SEM MODELO"}, {"PADRAO", 0}, {"PORTA", "COM1"}});

    ConsultaBalancas qryBalanca;
    // The lower-case name still finds the DOCA row.
    qryBalanca.Open(1, QStringLiteral("doca"));
    struct Linha { qint64 id; const char *descricao; int indice; };
    // The indice numbers distinct ports: A and B share COM1 at 0, C's COM3 is 1, and the network
    // item is 2.
    const Linha esperadas[] = {{c, "C", 1}, {a, "A", 0}, {b, "B", 0}, {rede, "REDE", 2}};   // the default first
    ASSERT_EQ(qryBalanca.RecordCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qryBalanca.linhas()[i].idParametroBalancaItem, esperadas[i].id) << i;
        EXPECT_EQ(qryBalanca.linhas()[i].descricaoBalanca, QString::fromLatin1(esperadas[i].descricao)) << i;
        EXPECT_EQ(qryBalanca.linhas()[i].indice, esperadas[i].indice) << i;
    }

    // One port per distinct item port: COM1, COM3 and the one of the items without a port.
    PortasBalanca balancas;
    TParametrizacaoPeriferico parametro;
    balancas.MontarListaDeBalancas(1, QStringLiteral("DOCA"), parametro);
    // There are three list entries, so index 2 is valid and index 3, past the end, gives null.
    EXPECT_EQ(balancas.quantidadeNaLista(), 3);
    EXPECT_NE(balancas.BalancaDaLista(2), nullptr);
    EXPECT_EQ(balancas.BalancaDaLista(3), nullptr);
    // Building the list also fills the workstation's record.
    EXPECT_TRUE(parametro.Parametrizado);
    balancas.MontarListaDeBalancas(1, QStringLiteral("DOCA"), parametro);   // built once
    EXPECT_EQ(balancas.quantidadeNaLista(), 3);
    EXPECT_TRUE(op.calls.empty());
}

TEST_F(PortasBalancaTest, WorkstationWithoutRowIsTold)
{
    estacao(QStringLiteral("SO_ESTACAO"));   // a row without scales is no fault
    for (const char *nome : {"SO_ESTACAO", "NINGUEM"}) {
        PortasBalanca balancas;
        TParametrizacaoPeriferico parametro;
        balancas.MontarListaDeBalancas(1, QString::fromLatin1(nome), parametro);
        EXPECT_EQ(balancas.quantidadeNaLista(), 0);
    }
    // Only the unknown workstation produces the warning, and the name appears in it as given.
    ASSERT_EQ(op.calls.size(), 1u);
    EXPECT_EQ(op.calls[0].icon, korva::forms::Operator::Icon::Warning);
    EXPECT_EQ(op.calls[0].text,
              QStringLiteral("ATENÇÃO! Estação de Trabalho NINGUEM não parametrizada. Verifique nos Parâmetros de Produção."));
}

TEST_F(PortasBalancaTest, ScaleCombo)
{
    const qint64 doca = estacao(QStringLiteral("DOCA"));
    const qint64 a = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "BALANÇA A"}, {"PADRAO", 0}, {"PORTA", "COM1"}});
    const qint64 b = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "BALANÇA B"}, {"PADRAO", 1}, {"PORTA", "COM2"}});
    ConsultaBalancas qryBalanca;
    qryBalanca.Open(1, QStringLiteral("DOCA"));

    // The parent is shown so that isVisible below reflects the visibility the combo code sets.
    QWidget tela;
    auto *cmbBalanca = new QComboBox(&tela);
    auto *rotulo = new QLabel(QStringLiteral("Balança"), &tela);
    tela.show();
    // The combo preselects the default item B, and each entry's data holds its item id.
    PreencherComboBalanca(cmbBalanca, qryBalanca);
    ASSERT_EQ(cmbBalanca->count(), 2);
    EXPECT_EQ(cmbBalanca->currentText(), QStringLiteral("BALANÇA B"));
    EXPECT_EQ(cmbBalanca->currentData().toLongLong(), b);

    std::vector<qint64> escolhidas;
    LigarComboBalanca(cmbBalanca, qryBalanca, [&](const BalancaEstacao &linha) { escolhidas.push_back(linha.idParametroBalancaItem); });
    // With B first, index 1 is A, so the callback receives A's row.
    emit cmbBalanca->activated(1);
    EXPECT_EQ(escolhidas, std::vector<qint64>{a});

    struct Caso { bool modoBalanca; int balancas; bool visivel, habilitado; };
    // Outside scale mode the combo and label are hidden. In scale mode with two scales they are
    // shown and enabled. With one scale the combo is disabled and its Base color becomes the
    // palette's Button color.
    for (const Caso &c : {Caso{false, 2, false, true}, Caso{true, 2, true, true}, Caso{true, 1, true, false}}) {
        AjustarComboBalanca(cmbBalanca, rotulo, c.modoBalanca, c.balancas);
        EXPECT_EQ(cmbBalanca->isVisible(), c.visivel);
        EXPECT_EQ(rotulo->isVisible(), c.visivel);
        if (c.modoBalanca) {
            EXPECT_EQ(cmbBalanca->isEnabled(), c.habilitado);
            EXPECT_EQ(cmbBalanca->palette().color(QPalette::Base),
                      QApplication::palette(cmbBalanca).color(c.habilitado ? QPalette::Base : QPalette::Button));
        }
    }
}

// A TCP port above what a 16-bit signed field holds.
bool escutarAcimaDe32767(QTcpServer &servidor)
{
    // The start is offset by the process id so different processes begin at different ports, then
    // moves in steps of 997 up to 65000. For example, pid 12345 tries 40345, then 41342. It
    // returns false if no listen succeeds.
    for (quint16 porta = 40000 + quint16(::getpid() % 1000); porta < 65000; porta += 997)
        if (servidor.listen(QHostAddress::LocalHost, porta))
            return true;
    return false;
}

// The connection the server accepted (perhaps already while the dock waited for its socket).
QTcpSocket *novaConexao(QTcpServer &servidor)
{
    // The connection may already be pending; otherwise this waits up to 2 s. It returns null if
    // none came.
    if (!servidor.hasPendingConnections())
        servidor.waitForNewConnection(2000);
    return servidor.nextPendingConnection();
}

TEST_F(PortasBalancaTest, SwitchingNetworkScalesReconnects)
{
    QTcpServer servidorA, servidorB;
    // Port 0 lets A take any free port. B must be above 32767 so the item's port value is checked
    // past a signed 16-bit range.
    ASSERT_TRUE(servidorA.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(escutarAcimaDe32767(servidorB));
    ASSERT_GT(servidorB.serverPort(), 32767);

    const qint64 doca = estacao(QStringLiteral("DOCA"));
    item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "A"}, {"PADRAO", 1}, {"COMUNICACAO", "I"},
                {"IP", "127.0.0.1"}, {"IP_PORTA", servidorA.serverPort()}});
    item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "B"}, {"PADRAO", 0}, {"COMUNICACAO", "I"},
                {"IP", "127.0.0.1"}, {"IP_PORTA", servidorB.serverPort()}});
    ConsultaBalancas qryBalanca;
    qryBalanca.Open(1, QStringLiteral("DOCA"));
    ASSERT_EQ(qryBalanca.RecordCount(), 2);
    // abrir loads the record of the chosen row and opens that scale.
    const auto abrir = [&](PortasBalanca &balancas, int linha) {
        const BalancaEstacao &l = qryBalanca.linhas()[linha];
        balancas.AbrirBalanca(CarregarParametrosPeriferico(1, QStringLiteral("DOCA"), l.idParametroBalancaItem), l);
    };

    PortasBalanca balancas;
    abrir(balancas, 0);
    QTcpSocket *conexaoA = novaConexao(servidorA);
    ASSERT_NE(conexaoA, nullptr);
    EXPECT_TRUE(balancas.ssClientBalanca().ativo());

    abrir(balancas, 0);   // the same scale again keeps its connection
    // The wait runs the event loop, so any second connection attempt would be pending on A by now.
    QTest::qWait(200);
    EXPECT_FALSE(servidorA.hasPendingConnections());
    EXPECT_EQ(conexaoA->state(), QAbstractSocket::ConnectedState);

    abrir(balancas, 1);   // another scale: the old connection goes, the new one comes
    QTcpSocket *conexaoB = novaConexao(servidorB);
    ASSERT_NE(conexaoB, nullptr);
    // The wait happens only if A is still connected; a connection that already dropped needs none.
    if (conexaoA->state() == QAbstractSocket::ConnectedState)
        conexaoA->waitForDisconnected(2000);
    EXPECT_EQ(conexaoA->state(), QAbstractSocket::UnconnectedState);
    // peerPort matching B shows that the dock's socket now points at B's port.
    EXPECT_EQ(balancas.ssClientBalanca().peerPort(), servidorB.serverPort());

    // The scale sends; the bytes reach the dock's socket.
    conexaoB->write("\x02S0020125\r");
    conexaoB->flush();
    EXPECT_TRUE(balancas.ssClientBalanca().waitForReadyRead(2000));
    EXPECT_TRUE(op.calls.empty());
}

TEST_F(PortasBalancaTest, UnusableTcpPortIsRefused)
{
    const qint64 doca = estacao(QStringLiteral("DOCA"));
    // Both 0 and 70000 fall outside 1 to 65535.
    for (int porta : {0, 70000}) {
        SCOPED_TRACE(porta);
        // The items are cleared each pass so the new item is the workstation's only one.
        sql(QStringLiteral("DELETE FROM KORVA_PCP.PARAMETRO_BALANCA_ITEM"));
        const qint64 id = item(doca, {{"ID_BALANCA", 1}, {"DESCRICAO_BALANCA", "REDE"}, {"PADRAO", 1},
                                      {"COMUNICACAO", "I"}, {"IP", "127.0.0.1"}, {"IP_PORTA", porta}});
        const TParametrizacaoPeriferico p = CarregarParametrosPeriferico(1, QStringLiteral("DOCA"), id);
        // The loaded port keeps the stored value; it is neither clamped nor rejected at load time.
        ASSERT_EQ(p.balancaIpPorta, porta);
        op.calls.clear();
        SocketBalanca socket;
        // The open fails with one warning. Its text holds the address and port, then a second line
        // after the carriage return.
        EXPECT_FALSE(AbrirPortaPeriferico(socket, p));
        EXPECT_FALSE(socket.ativo());
        ASSERT_EQ(op.calls.size(), 1u);
        EXPECT_EQ(op.calls[0].title, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(op.calls[0].text, QStringLiteral("Não foi possível abrir a porta de comunicação \"127.0.0.1:%1\r"
                                                   "Porta TCP %1 inválida: informe um número de 1 a 65535.")
                                        .arg(porta));
        // Checking the closed socket also fails and adds a second warning, the one for a missing
        // port.
        EXPECT_FALSE(VerificarConexaoSocket(socket));
        ASSERT_EQ(op.calls.size(), 2u);
        EXPECT_EQ(op.calls[1].text,
                  QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.")
                      .arg(porta));
    }
}

} // namespace
