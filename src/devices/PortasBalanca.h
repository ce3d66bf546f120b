#pragma once

#include "ParametrizacaoPeriferico.h"
#include "PortaSerial.h"
#include "SeparadorPacotes.h"
#include "SocketBalanca.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <vector>

namespace korva::devices {

// One scale of the workstation as the scale combo lists it.
struct BalancaEstacao {
    QString descricaoBalanca;          // DESCRICAO_BALANCA, the combo's text
    qint64 idBalanca = 0;
    qint64 idParametroBalancaItem = 0; // the combo's key
    QString porta;
    qint64 idParametroBalanca = 0;
    int padrao = 0;
    // Position of the scale's port among the workstation's ports: for a serial scale, its
    // place in the list of serial ports (PortasBalanca::BalancaDaLista).
    int indice = 0;
};

// The scales of a workstation for a company (the detail screen's qryBalanca): every scale item
// whose model exists, the default scale first.
class ConsultaBalancas {
public:
    void Open(int empresa, const QString &estacao);
    void Close() { m_linhas.clear(); }

    const QList<BalancaEstacao> &linhas() const { return m_linhas; }
    int RecordCount() const { return int(m_linhas.size()); }
    bool IsEmpty() const { return m_linhas.isEmpty(); }
    // Row of a scale item, -1 when it is not listed.
    int linhaDoItem(qint64 idParametroBalancaItem) const;

private:
    QList<BalancaEstacao> m_linhas;
};

// The workstation's scale ports on the detail screen: the serial ports of its scale items
// (FListaDeBalanca, one per distinct port, built once), the port of the current scale
// (ComPortBalanca) with its packet splitter (ComDataPacketBalanca) and the network scale's
// socket (ssClientBalanca). It owns all of them and only emits what the scale says.
//
// The scale opened stays wanted until another one is opened or FecharBalanca: a network
// scale whose connection drops is reconnected, a serial device that vanishes (a USB adapter
// pulled out) is reopened as soon as it is back, both tried every intervaloReconexaoMs.
class PortasBalanca : public QObject {
    Q_OBJECT
public:
    explicit PortasBalanca(QObject *parent = nullptr);
    ~PortasBalanca() override;

    // Builds the list of serial ports once (later calls do nothing). Each port's scale record
    // is loaded into parametroPeriferico in turn, the last one staying there. A workstation
    // without any scale item and without a row is told to the operator.
    void MontarListaDeBalancas(int empresa, const QString &estacao, TParametrizacaoPeriferico &parametroPeriferico);
    bool listaMontada() const { return m_listaMontada; }
    int quantidadeNaLista() const { return int(m_lista.size()); }
    // The serial port at a 0-based place of the list; nullptr outside it.
    PortaSerial *BalancaDaLista(int indice) const;

    // Opens the scale of a combo row with its record: a serial scale on its list port (then
    // port detection), a network scale on the socket. A network scale whose socket is already
    // active towards the same address and port keeps its connection; any other one
    // reconnects, so the socket always talks to the scale the record describes.
    void AbrirBalanca(TParametrizacaoPeriferico parametro, const BalancaEstacao &linha);

    // Closes the current scale's port or socket and stops reconnecting it.
    void FecharBalanca();
    // Reopens the wanted scale when its port or socket is closed (F6 on).
    void ReabrirBalanca();

    PortaSerial *ComPortBalanca() const { return m_comPortBalanca; }
    SocketBalanca &ssClientBalanca() { return *m_socket; }
    SeparadorPacotes &ComDataPacketBalanca() { return m_separador; }
    // 'S' serial, 'I' network, empty when no scale is open.
    QString comunicacao() const { return m_comunicacao; }
    // The scale's port or socket is open (connected, for a network scale).
    bool conectada() const;

    int intervaloReconexaoMs = 1000;

signals:
    // A serial scale's port became ComPortBalanca: the frame splitter binds to it, framed by
    // these start and stop strings (empty when none).
    void portaBalancaEscolhida(korva::devices::PortaSerial *porta, const QByteArray &inicio, const QByteArray &fim);
    // What the scale said: a complete packet of the serial scale (ComDataPacketBalancaPacket),
    // or whatever one read of the network socket brought (ssClientBalancaRead).
    void quadroBalanca(const QByteArray &recebido);
    // The open scale went away (connection dropped, device vanished).
    void desconectou();
    // The scale's port or socket was (re)opened and is talking again.
    void reabriu();

private:
    void ligaPorta(PortaSerial *porta);
    void lerSerial();
    void lerSocket();
    void perdeuSerial();
    void perdeuSocket();
    void tentaReabrir();

    SeparadorPacotes m_separador;
    QString m_comunicacao;                 // the wanted scale's kind
    TParametrizacaoPeriferico m_parametro; // the wanted scale's record
    QTimer m_reconexao;
    QTimer m_vigia;                        // watches the open serial device's file
    bool m_perdida = false;                // the wanted scale went away and is being reopened
    bool m_fechando = false;               // closing on purpose: no reconnection
    std::vector<PortaSerial *> m_lista;   // children of this object
    bool m_listaMontada = false;
    PortaSerial *m_portaPadrao;            // ComPortBalanca before a scale is chosen
    PortaSerial *m_comPortBalanca;
    SocketBalanca *m_socket;
};

} // namespace korva::devices
