/*
 * Keeps a workstation's scale connection on the detail screen. It reads the workstation's scale
 * items from the database and makes one serial port object per distinct port. The chosen scale is
 * then opened either on one of those ports or on a network socket. Serial bytes pass through the
 * packet splitter and leave as quadroBalanca packets, while socket reads are emitted as they come.
 * The flags m_comunicacao, m_perdida and m_fechando decide which handlers react, and two timers
 * retry a lost scale and watch the serial device file. MontarListaDeBalancas must run before
 * AbrirBalanca, because a serial scale is found in its list by index.
 */
#include "PortasBalanca.h"

#include "Rotinas.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"

#include <QFile>

#include <stdexcept>

namespace korva::devices {

namespace {

// The port text of an item: its serial port, else its network address. Ports are numbered in
// the order of the serial port names, items without one last, so the number of a serial
// scale is its place in the list of serial ports built below (same order, same null rule).
const char *const sqlBalancas = R"(
SELECT /*PRG #7843*/ X.DESCRICAO_BALANCA, X.ID_BALANCA, X.ID_PARAMETRO_BALANCA_ITEM, X.PORTA,
       X.ID_PARAMETRO_BALANCA, X.PADRAO, X.INDICE
  FROM (SELECT PBI.DESCRICAO_BALANCA, PBI.ID_BALANCA, PBI.ID_PARAMETRO_BALANCA_ITEM, PBI.PORTA,
               PBI.ID_PARAMETRO_BALANCA, PBI.PADRAO,
               DENSE_RANK() OVER (ORDER BY PBI.PORTA NULLS LAST,
                                           CASE WHEN PBI.PORTA IS NOT NULL THEN PBI.PORTA
                                                WHEN PBI.IP_PORTA IS NULL THEN PBI.IP
                                                ELSE PBI.IP || ':' || PBI.IP_PORTA END NULLS FIRST) - 1 AS INDICE
          FROM KORVA_PCP.PARAMETRO_BALANCA P
          JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA
         WHERE P.CODIGO_EMPRESA = :EMPRESA
           AND P.ESTACAO = :ESTACAO) X
  JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = X.ID_BALANCA
 ORDER BY X.PADRAO DESC, X.ID_PARAMETRO_BALANCA_ITEM
)";

// One row per distinct PORTA, nulls last, numbered from 0 in the same order that sqlBalancas ranks
// serial items. For example, ports COM1, COM3 and null get 0, 1 and 2, so a COM3 item's INDICE of
// 1 picks the second port object.
const char *const sqlPortas = R"(
SELECT /*PRG #7843*/ ROW_NUMBER() OVER (ORDER BY X.PORTA NULLS LAST) - 1 AS INDICE,
       X.PORTA, X.TERMINAL_SEM_PORTA_SERIAL, X.ID_PARAMETRO_BALANCA_ITEM
  FROM (SELECT PBI.PORTA, P.TERMINAL_SEM_PORTA_SERIAL, MIN(PBI.ID_PARAMETRO_BALANCA_ITEM) AS ID_PARAMETRO_BALANCA_ITEM
          FROM KORVA_PCP.PARAMETRO_BALANCA P
          JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA
         WHERE P.CODIGO_EMPRESA = :EMPRESA
           AND P.ESTACAO = :ESTACAO
         GROUP BY PBI.PORTA, P.TERMINAL_SEM_PORTA_SERIAL) X
 ORDER BY X.PORTA NULLS LAST
)";

// Only checks that the workstation has a parameter row, so the warning in MontarListaDeBalancas
// tells "no row" apart from "no items".
const char *const sqlEstacao = R"(
SELECT /*PRG #7843*/ P.ID_PARAMETRO_BALANCA
  FROM KORVA_PCP.PARAMETRO_BALANCA P
 WHERE P.CODIGO_EMPRESA = :EMPRESA
   AND P.ESTACAO = :ESTACAO
)";

// Code 0 means the record sets no marker, so it gives an empty array rather than a NUL byte; code
// 2 gives the one byte 0x02.
QByteArray caracter(int codigo)
{
    return codigo == 0 ? QByteArray() : QByteArray(1, char(codigo));
}

} // namespace

// Replaces all rows. The rows keep the query order: highest PADRAO first, then by item id.
void ConsultaBalancas::Open(int empresa, const QString &estacao)
{
    m_linhas.clear();
    db::Query q(host::Database1(), QString::fromUtf8(sqlBalancas));
    q.bind(QStringLiteral("EMPRESA"), empresa);
    q.bind(QStringLiteral("ESTACAO"), estacao.toUpper());
    for (q.open(); !q.eof(); q.next()) {
        BalancaEstacao b;
        b.descricaoBalanca = q.text(QStringLiteral("DESCRICAO_BALANCA"));
        b.idBalanca = qint64(q.number(QStringLiteral("ID_BALANCA")));
        b.idParametroBalancaItem = qint64(q.number(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")));
        b.porta = q.text(QStringLiteral("PORTA"));
        b.idParametroBalanca = qint64(q.number(QStringLiteral("ID_PARAMETRO_BALANCA")));
        b.padrao = int(q.number(QStringLiteral("PADRAO")));
        b.indice = int(q.number(QStringLiteral("INDICE")));
        m_linhas.append(b);
    }
}

// Linear search that returns the first row with that item.
int ConsultaBalancas::linhaDoItem(qint64 idParametroBalancaItem) const
{
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].idParametroBalancaItem == idParametroBalancaItem)
            return i;
    return -1;
}

// m_comPortBalanca starts on m_portaPadrao, so it is never null before a scale is chosen.
PortasBalanca::PortasBalanca(QObject *parent)
    : QObject(parent), m_portaPadrao(new PortaSerial(this)), m_socket(new SocketBalanca(this))
{
    // The screen's own scale port until a scale of the list is chosen.
    m_portaPadrao->setObjectName(QStringLiteral("ComPortBalanca"));
    m_portaPadrao->setPorta(QStringLiteral("COM2"));
    m_portaPadrao->setBaudRate(9600);
    m_portaPadrao->setParity(QSerialPort::NoParity);
    m_portaPadrao->setStopBits(QSerialPort::OneStop);
    m_portaPadrao->setDataBits(QSerialPort::Data8);
    m_portaPadrao->setFlowControl(QSerialPort::HardwareControl);
    m_comPortBalanca = m_portaPadrao;
    m_socket->setObjectName(QStringLiteral("ssClientBalanca"));
    // The default port gets the same read and error handling as the list ports.
    ligaPorta(m_portaPadrao);
    connect(m_socket, &QIODevice::readyRead, this, &PortasBalanca::lerSocket);
    connect(m_socket, &QAbstractSocket::disconnected, this, &PortasBalanca::perdeuSocket);
    // Socket errors raise nothing: a refused or dropped connection is retried.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        // Only an unconnected socket counts as lost; errors in other states leave the decision to
        // the disconnected signal.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            perdeuSocket();
    });
    connect(m_socket, &QAbstractSocket::connected, this, [this] {
        // Only a reconnection after a loss is reported; the first connection made by AbrirBalanca
        // emits nothing here.
        if (!m_perdida)
            return;
        m_perdida = false;
        m_reconexao.stop();
        emit reabriu();
    });
    // Repeats until a reopen succeeds and stops it.
    m_reconexao.setSingleShot(false);
    connect(&m_reconexao, &QTimer::timeout, this, &PortasBalanca::tentaReabrir);
    // A serial device that vanishes does not always say so on its port (a pseudo-terminal or a
    // USB adapter just stops): its device file going away is the sign.
    connect(&m_vigia, &QTimer::timeout, this, [this] {
        // Watches only an open serial scale that is not already being reopened.
        if (m_comunicacao != QLatin1String("S") || m_perdida || !m_comPortBalanca->isOpen())
            return;
        QString caminho = m_comPortBalanca->dispositivo();
        // A bare name such as ttyUSB0 is looked up under /dev; absolute paths are kept.
        if (!caminho.startsWith(u'/'))
            caminho.prepend(QStringLiteral("/dev/"));
        if (!QFile::exists(caminho))
            perdeuSerial();
    });
}

void PortasBalanca::ligaPorta(PortaSerial *porta)
{
    connect(porta, &QIODevice::readyRead, this, [this, porta] {
        // While a scale is being opened the port detection listens on it itself.
        if (m_fechando)
            return;
        // Only the current scale's port feeds the splitter; the others are drained so unread bytes
        // do not pile up.
        if (porta == m_comPortBalanca)
            lerSerial();
        else
            porta->readAll();   // a port of another scale: nobody listens to it
    });
    connect(porta, &QSerialPort::errorOccurred, this, [this, porta](QSerialPort::SerialPortError erro) {
        // Closed from the event loop: the port's own notifier is still reporting the error.
        if (porta == m_comPortBalanca && erro == QSerialPort::ResourceError)
            QTimer::singleShot(0, this, [this, porta] {
                if (porta == m_comPortBalanca)
                    perdeuSerial();
            });
    });
}

bool PortasBalanca::conectada() const
{
    if (m_comunicacao == QLatin1String("S"))
        return m_comPortBalanca->isOpen();
    if (m_comunicacao == QLatin1String("I"))
        return m_socket->state() == QAbstractSocket::ConnectedState;
    return false;
}

// The splitter keeps a partial packet for the next read, so one read may emit zero, one or several
// packets.
void PortasBalanca::lerSerial()
{
    const QByteArray bytes = m_comPortBalanca->readAll();
    for (const QByteArray &pacote : m_separador.alimenta(bytes))
        emit quadroBalanca(pacote);
}

void PortasBalanca::lerSocket()
{
    const QByteArray bytes = m_socket->readAll();
    // The socket is always emptied, but its bytes are emitted only while a network scale is
    // wanted.
    if (!bytes.isEmpty() && m_comunicacao == QLatin1String("I"))
        emit quadroBalanca(bytes);
}

void PortasBalanca::perdeuSerial()
{
    // Guards make this run once per loss and not while closing on purpose.
    if (m_fechando || m_comunicacao != QLatin1String("S") || m_perdida)
        return;
    m_perdida = true;
    m_vigia.stop();
    m_comPortBalanca->close();
    // Clears the splitter so that a packet cut by the loss is not joined to bytes from the
    // reopened device.
    m_separador.limpa();
    emit desconectou();
    m_reconexao.start(intervaloReconexaoMs);
}

void PortasBalanca::perdeuSocket()
{
    if (m_fechando || m_comunicacao != QLatin1String("I"))
        return;
    // Both errorOccurred and disconnected can call this for one drop; desconectou is emitted and
    // the timer started only once.
    if (!m_perdida) {
        m_perdida = true;
        emit desconectou();
    }
    if (!m_reconexao.isActive())
        m_reconexao.start(intervaloReconexaoMs);
}

void PortasBalanca::tentaReabrir()
{
    if (m_comunicacao == QLatin1String("S")) {
        PortaSerial *porta = m_comPortBalanca;
        // A serial reopen waits until the device exists again and opens; failing either simply
        // waits for the next tick.
        if (porta->isOpen() || !PortaSerialExiste(porta->porta()) || !porta->open(QIODevice::ReadWrite))
            return;
        porta->clear(QSerialPort::AllDirections);
        m_separador.limpa();
        m_perdida = false;
        m_reconexao.stop();
        m_vigia.start(intervaloReconexaoMs);
        emit reabriu();
    } else if (m_comunicacao == QLatin1String("I")) {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            m_socket->conectar();
    } else {
        // Nothing is wanted, so there is nothing to retry.
        m_reconexao.stop();
    }
}

void PortasBalanca::FecharBalanca()
{
    // Raised around the closes so the errors and disconnections they cause do not start a
    // reconnection.
    m_fechando = true;
    m_reconexao.stop();
    m_vigia.stop();
    m_perdida = false;
    FecharPortaPeriferico(*m_comPortBalanca);
    FecharPortaPeriferico(*m_socket);
    // Cleared so that later handlers see no wanted scale.
    m_comunicacao.clear();
    m_fechando = false;
}

void PortasBalanca::ReabrirBalanca()
{
    if (m_comunicacao == QLatin1String("S") && !m_comPortBalanca->isOpen()) {
        // Reuses the record stored by AbrirBalanca.
        if (AbrirPortaPeriferico(*m_comPortBalanca, m_parametro)) {
            m_separador.limpa();
            emit reabriu();
        }
    } else if (m_comunicacao == QLatin1String("I") && !m_socket->ativo()) {
        // Raised while opening so that a refused connection does not go through perdeuSocket.
        m_fechando = true;
        AbrirPortaPeriferico(*m_socket, m_parametro);
        m_fechando = false;
    }
}

PortasBalanca::~PortasBalanca()
{
    // Set first so the port closes below trigger no loss handling.
    m_fechando = true;
    m_reconexao.stop();
    // Closing saves the open ports' settings, as closing the screen always did.
    for (PortaSerial *p : m_lista)
        FecharPortaPeriferico(*p);
    FecharPortaPeriferico(*m_portaPadrao);
    FecharPortaPeriferico(*m_socket);
}

void PortasBalanca::MontarListaDeBalancas(int empresa, const QString &estacao,
                                            TParametrizacaoPeriferico &parametroPeriferico)
{
    // The list is built once; later calls keep the same port objects and leave parametroPeriferico
    // untouched.
    if (m_listaMontada)
        return;
    m_listaMontada = true;

    db::Query q(host::Database1(), QString::fromUtf8(sqlPortas));
    q.bind(QStringLiteral("EMPRESA"), empresa);
    q.bind(QStringLiteral("ESTACAO"), estacao.toUpper());
    q.open();
    for (; !q.eof(); q.next()) {
        // Each port is a child of this object and is wired like the default port; its settings
        // come later from AbrirPortaPeriferico.
        m_lista.push_back(new PortaSerial(this));
        ligaPorta(m_lista.back());
        // The record loaded is that of the port's lowest item id.
        parametroPeriferico = CarregarParametrosPeriferico(
            empresa, estacao, qint64(q.number(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"))));
    }
    // The workstation has ports, so there is nothing to warn about.
    if (!q.isEmpty())
        return;

    db::Query estacaoQ(host::Database1(), QString::fromUtf8(sqlEstacao));
    estacaoQ.bind(QStringLiteral("EMPRESA"), empresa);
    estacaoQ.bind(QStringLiteral("ESTACAO"), estacao.toUpper());
    // Warns only when the workstation has no parameter row at all; a row without items stays
    // silent.
    if (estacaoQ.open().isEmpty())
        forms::Operator::current().message(forms::Operator::Icon::Warning, QStringLiteral("Aviso"),
                                           QStringLiteral("ATENÇÃO! Estação de Trabalho ") + estacao
                                               + QStringLiteral(" não parametrizada. Verifique nos Parâmetros de Produção."));
}

PortaSerial *PortasBalanca::BalancaDaLista(int indice) const
{
    if (indice < 0 || indice >= int(m_lista.size()))
        return nullptr;
    return m_lista[size_t(indice)];
}

// Any retry or loss from the previous scale is dropped first.
void PortasBalanca::AbrirBalanca(TParametrizacaoPeriferico parametro, const BalancaEstacao &linha)
{
    m_reconexao.stop();
    m_vigia.stop();
    m_perdida = false;
    m_fechando = true;
    // Fim resets m_fechando when the function leaves, whether it returns early, ends normally or
    // throws.
    struct Fim {
        bool &f;
        ~Fim() { f = false; }
    } fim{m_fechando};
    if (parametro.balancaComunicacao == QLatin1String("S")) {
        m_comunicacao = QStringLiteral("S");
        m_parametro = parametro;
        FecharPortaPeriferico(*m_socket);
        // linha.indice is the port's place in m_lista, so a serial scale needs
        // MontarListaDeBalancas to have run.
        PortaSerial *porta = BalancaDaLista(linha.indice);
        if (!porta)
            throw std::runtime_error(QStringLiteral("A porta %1 da balança \"%2\" não está na lista de portas da estação.")
                                         .arg(linha.indice)
                                         .arg(linha.descricaoBalanca)
                                         .toStdString());
        m_comPortBalanca = porta;
        m_separador.setInicio(caracter(parametro.CaracterInicio));
        m_separador.setFim(caracter(parametro.CaracterFim));
        // Emitted before the port opens, so the frame splitter is bound before data arrives.
        emit portaBalancaEscolhida(porta, caracter(parametro.CaracterInicio), caracter(parametro.CaracterFim));
        AbrirPortaPeriferico(*porta, parametro);
        // The item id is set only on this copy, for port detection.
        parametro.id_parametro_balanca_item = linha.idParametroBalancaItem;
        DetectarPortaSerialBalanca(parametro, *porta);
        m_vigia.start(intervaloReconexaoMs);
    } else if (parametro.balancaComunicacao == QLatin1String("I")) {
        m_comunicacao = QStringLiteral("I");
        m_parametro = parametro;
        const bool mesmoDestino = m_socket->ativo()
            && m_socket->host().compare(parametro.balancaIP.trimmed(), Qt::CaseInsensitive) == 0
            && m_socket->porta() == parametro.balancaIpPorta;
        // The connection is kept, but m_parametro has already taken the new record.
        if (mesmoDestino)
            return;
        FecharPortaPeriferico(*m_comPortBalanca);
        AbrirPortaPeriferico(*m_socket, parametro);
        VerificarConexaoSocket(*m_socket);
        // Not there yet: keep trying in the background, as after a drop.
        if (!m_socket->ativo()) {
            // Marking the scale as lost lets the connected handler emit reabriu once the socket
            // gets through.
            m_perdida = true;
            m_reconexao.start(intervaloReconexaoMs);
        }
    }
}

} // namespace korva::devices
