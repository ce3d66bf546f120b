/*
 * Applies a workstation's device record to a serial port or a network-scale socket, saves and
 * restores serial settings in an ini file, and finds which serial name a scale answers on. Opening
 * always closes first, so an open serial port writes its current settings to PORT.INI before new
 * ones are applied. The record's values win when it is parametrized; otherwise PORT.INI's are
 * used. Names go through the workstation's port map and are probed with a plain open before Qt
 * opens them. Failures reach the operator as warnings through the installed Operator; the socket
 * path only starts a connection, and VerificarConexaoSocket checks it later.
 */
#include "Rotinas.h"

#include "ResolvedorPortas.h"
#include "db/Query.h"
#include "forms/Operator.h"
#include "host/DataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace korva::devices {

namespace {

const QString tituloAdvertencia = QStringLiteral(".:: Advertência ::.");

void advertencia(const QString &texto)
{
    forms::Operator::current().message(forms::Operator::Icon::Warning, tituloAdvertencia, texto);
}

// Ports with different object names keep separate sections in one file; every unnamed port shares
// the section [ComPort].
QString secaoDaPorta(const PortaSerial &porta)
{
    return porta.objectName().isEmpty() ? QStringLiteral("ComPort") : porta.objectName();
}

// A folder of only blanks counts as blank. A missing trailing slash is added: ("/srv/x",
// "PORT.INI") gives "/srv/x/PORT.INI".
QString arquivoDe(const QString &pasta, const QString &arquivo)
{
    QString base = pasta.trimmed().isEmpty() ? PastaTrabalho() : pasta;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + arquivo;
}

// TwoStop and any other value are written as "2".
QString textoParada(QSerialPort::StopBits s)
{
    switch (s) {
    case QSerialPort::OneStop: return QStringLiteral("1");
    case QSerialPort::OneAndHalfStop: return QStringLiteral("1.5");
    default: return QStringLiteral("2");
    }
}

// Index i holds the text of the QSerialPort::Parity whose value is i; that enum has no value 1, so
// slot 1 is empty.
const QStringList textosParidade = {QStringLiteral("None"), QString(), QStringLiteral("Even"), QStringLiteral("Odd"),
                                    QStringLiteral("Space"), QStringLiteral("Mark")};   // by QSerialPort::Parity
// Indexed by QSerialPort::FlowControl value: NoFlowControl 0, HardwareControl 1, SoftwareControl
// 2.
const QStringList textosFluxo = {QStringLiteral("None"), QStringLiteral("Hardware"), QStringLiteral("Software")};

} // namespace

void GravarConfiguracaoPorta(PortaSerial &porta, const QString &pasta, const QString &arquivo)
{
    // Whatever ArquivoIni or the writes throw is caught below, so closing goes on.
    try {
        ArquivoIni ini(arquivoDe(pasta, arquivo));
        const QString s = secaoDaPorta(porta);
        ini.escrever(s, QStringLiteral("Port"), porta.porta());
        ini.escrever(s, QStringLiteral("BaudRate"), QString::number(porta.baudRate()));
        ini.escrever(s, QStringLiteral("DataBits"), QString::number(int(porta.dataBits())));
        ini.escrever(s, QStringLiteral("StopBits"), textoParada(porta.stopBits()));
        // value() gives an empty text for an index outside the list, such as UnknownParity (-1).
        ini.escrever(s, QStringLiteral("Parity"), textosParidade.value(int(porta.parity())));
        ini.escrever(s, QStringLiteral("FlowControl"), textosFluxo.value(int(porta.flowControl())));
        ini.gravar();
    } catch (...) {
        // Saving the settings is a convenience; a port is never kept from closing by it.
    }
}

void CarregarConfiguracaoPorta(PortaSerial &porta, const QString &pasta, const QString &arquivo)
{
    const ArquivoIni ini(arquivoDe(pasta, arquivo));
    const QString s = secaoDaPorta(porta);
    // Port is set only when the key is present, so a file without it does not blank the current
    // name.
    if (ini.temChave(s, QStringLiteral("Port")))
        porta.setPorta(ini.ler(s, QStringLiteral("Port")));
    bool ok = false;
    // The baud rate must parse and be positive: "abc" or "0" keeps the current rate.
    if (const int v = ini.ler(s, QStringLiteral("BaudRate")).toInt(&ok); ok && v > 0)
        porta.setBaudRate(v);
    if (const auto d = bitsDadosSerial(ini.ler(s, QStringLiteral("DataBits")).toInt()))
        porta.setDataBits(*d);
    const QString parada = ini.ler(s, QStringLiteral("StopBits"));
    if (parada == QLatin1String("1"))
        porta.setStopBits(QSerialPort::OneStop);
    else if (parada == QLatin1String("1.5") || parada == QLatin1String("2"))
        porta.setStopBits(QSerialPort::TwoStop);   // 1.5 as the UART gives it (see AplicarConfiguracaoSerial)
    // A missing key reads as empty text, which would match the empty slot 1; excluding that index
    // leaves the parity unchanged.
    if (const int i = textosParidade.indexOf(ini.ler(s, QStringLiteral("Parity"))); i >= 0 && i != 1)
        porta.setParity(QSerialPort::Parity(i));
    // Only "None", "Hardware" or "Software" change the flow control; any other text is ignored.
    if (const int i = textosFluxo.indexOf(ini.ler(s, QStringLiteral("FlowControl"))); i >= 0)
        porta.setFlowControl(QSerialPort::FlowControl(i));
}

bool PortaSerialExiste(const QString &porta)
{
    // An empty result means the resolver refused the name, so nothing is probed.
    QString caminho = ResolverPorta(porta);
    if (caminho.isEmpty())
        return false;
    // A bare name such as "ttyUSB0", kept as it stands by the resolver, is probed as
    // "/dev/ttyUSB0".
    if (!caminho.startsWith(u'/'))
        caminho = QStringLiteral("/dev/") + caminho;   // as the serial port itself would look for it
    // O_NONBLOCK keeps the open from waiting on modem lines and O_NOCTTY keeps the device from
    // becoming the controlling terminal; the descriptor is closed at once.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool AbrirPortaPeriferico(PortaSerial &porta, const TParametrizacaoPeriferico &parametro)
{
    PastaTrabalho();
    // Closing first saves the old settings, so when the record is not parametrized the reload
    // below reads what was just in use.
    FecharPortaPeriferico(porta);
    if (parametro.Parametrizado)
        AplicarConfiguracaoSerial(porta, configuracaoBalanca(parametro));
    else
        CarregarConfiguracaoPorta(porta, {}, QStringLiteral("PORT.INI"));

    const QString nome = porta.porta();
    // A port with no name fails quietly, without a warning.
    if (nome.isEmpty())
        return false;
    if (!PortaSerialExiste(nome)) {
        advertencia(QStringLiteral("Porta de Comunicação parametrizada \"") + nome
                    + QStringLiteral("\" não existe ou está indisponível."));
        return false;
    }
    // A port that fails to open here is left closed without a word, as a busy one would be.
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    // Discards bytes left over from before the open.
    porta.clear(QSerialPort::AllDirections);
    return true;
}

bool AbrirPortaPeriferico(SocketBalanca &socket, const TParametrizacaoPeriferico &parametro)
{
    PastaTrabalho();
    FecharPortaPeriferico(socket);
    // abort() also drops a connection still under way, which FecharPortaPeriferico handles only
    // when the socket is active.
    socket.abort();
    // The destination is stored before the checks below, so the socket names the refused scale
    // too.
    socket.setDestino(parametro.balancaIP.trimmed(), parametro.balancaIpPorta);
    const QString alvo = parametro.balancaIP + u':' + QString::number(parametro.balancaIpPorta);
    QString erro;
    // The TCP port is checked first, so when both values are wrong only the port error is shown.
    if (parametro.balancaIpPorta < 1 || parametro.balancaIpPorta > 65535)
        erro = QStringLiteral("Porta TCP %1 inválida: informe um número de 1 a 65535.").arg(parametro.balancaIpPorta);
    else if (parametro.balancaIP.trimmed().isEmpty())
        erro = QStringLiteral("Endereço IP da balança não informado.");
    if (!erro.isEmpty()) {
        // '\r' starts a new line in the operator's message.
        advertencia(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + alvo + u'\r' + erro);
        return false;
    }
    // Give the scale a moment to let the previous connection go.
    QThread::msleep(250);
    socket.conectar();
    // The result tells nothing about the connection; VerificarConexaoSocket reports on it later.
    return false;
}

// qobject_cast gives nullptr for a null component or another class, so both end in the warning
// below.
bool AbrirPortaPeriferico(QObject *componente, const TParametrizacaoPeriferico &parametro)
{
    if (auto *porta = qobject_cast<PortaSerial *>(componente))
        return AbrirPortaPeriferico(*porta, parametro);
    if (auto *socket = qobject_cast<SocketBalanca *>(componente))
        return AbrirPortaPeriferico(*socket, parametro);
    advertencia(QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    return false;
}

void FecharPortaPeriferico(PortaSerial &porta)
{
    if (!porta.isOpen())
        return;
    // Saved while the port is still open, so the values written are those of the session.
    GravarConfiguracaoPorta(porta, {}, QStringLiteral("PORT.INI"));
    porta.clear(QSerialPort::AllDirections);
    porta.close();
}

void FecharPortaPeriferico(SocketBalanca &socket)
{
    if (!socket.ativo())
        return;
    socket.disconnectFromHost();
    // disconnectFromHost can leave the socket closing while it writes what is pending; abort()
    // forces it unconnected before close().
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.abort();
    socket.close();
}

void FecharPortaPeriferico(QObject *componente)
{
    if (auto *porta = qobject_cast<PortaSerial *>(componente))
        FecharPortaPeriferico(*porta);
    else if (auto *socket = qobject_cast<SocketBalanca *>(componente))
        FecharPortaPeriferico(*socket);
}

bool VerificarConexaoSocket(SocketBalanca &socket)
{
    // Two rounds of 300 ms, about 600 ms. processEvents lets the socket's state changes be
    // delivered in between, so ativo() sees the outcome.
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(300);
        QCoreApplication::processEvents();
    }
    if (socket.ativo())
        return true;
    advertencia(QStringLiteral("Porta de Comunicação parametrizada \"") + socket.host() + u':'
                + QString::number(socket.porta()) + QStringLiteral("\" não existe ou está indisponível."));
    return false;
}

QString LerPortaSerial(PortaSerial &porta, const QString &nome)
{
    // Whatever name was open is closed, so the new name is opened fresh.
    porta.close();
    porta.setPorta(nome);
    if (!porta.open(QIODevice::ReadWrite))
        return {};
    // Thirty-one waits of 4 ms, about 124 ms at most. The first non-empty read, up to 1024 bytes,
    // is returned as Latin-1 text.
    for (int i = 0; i < 31; ++i) {
        porta.waitForReadyRead(4);
        const QByteArray lido = porta.read(1024);
        if (!lido.isEmpty())
            return QString::fromLatin1(lido);
    }
    return {};
}

void GravarPortaSerialBalanca(const TParametrizacaoPeriferico &parametro, const QString &porta)
{
    // A blank name is never written to the database.
    if (porta.trimmed().isEmpty())
        return;
    // The stored function receives the scale item id and the port name as bound values.
    db::Query q(host::Database1(),
                QStringLiteral("SELECT /*ROTINASBALANCA*/ KORVA_PCP.PKG_PARAMETRO_BALANCA_ITEM_SETAR_PORTA_SERIAL_BALANCA("
                               ":P_ID_PARAMETRO_BALANCA_ITEM, :P_PORTA)"));
    q.bind(QStringLiteral("P_ID_PARAMETRO_BALANCA_ITEM"), parametro.id_parametro_balanca_item);
    q.bind(QStringLiteral("P_PORTA"), porta);
    q.exec();
}

void DetectarPortaSerialBalanca(const TParametrizacaoPeriferico &parametro, PortaSerial &porta)
{
    // Detection runs only when the flag is exactly 1.
    if (parametro.detectar_porta_serial != 1)
        return;
    QString achada;
    // The configured name is tried first, so a scale already on it needs no scan.
    if (!LerPortaSerial(porta, porta.porta()).isEmpty()) {
        achada = porta.porta();
    } else {
        // Stops at the first name that answers. When none does, the port stays set to COM20, the
        // last name tried.
        for (int n = 1; n <= 20 && achada.isEmpty(); ++n) {
            const QString nome = QStringLiteral("COM%1").arg(n);
            if (!LerPortaSerial(porta, nome).isEmpty())
                achada = nome;
        }
    }
    if (achada.isEmpty()) {
        forms::Operator::current().message(
            forms::Operator::Icon::Warning, QStringLiteral("Aviso"),
            QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!"));
        return;
    }
    // The database is written only when the found name differs from the record's port.
    if (achada != parametro.PortaComunicacao)
        GravarPortaSerialBalanca(parametro, achada);
}

} // namespace korva::devices
