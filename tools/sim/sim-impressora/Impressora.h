#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace korva::sim {

// What the simulated printer does with a job that comes in.
enum class Modo {
    Online,       // reads and keeps every job
    Offline,      // refuses TCP connections; the pseudo-terminal and the folder are not read
    Travada,      // accepts connections and never reads them (nor the terminal, nor the folder)
    Interrompe,   // drops a TCP connection after a number of bytes of its job
};
QString nomeModo(Modo m);
bool modoDoNome(const QString &nome, Modo *modo);

struct Recebido {
    int sequencia = 0;
    QString arquivo;     // the job's bytes, in the jobs folder
    QString origem;      // "tcp", "pty", "pasta"
    QString de;          // peer address, terminal path or spool file name
    QDateTime hora;      // UTC
    QByteArray bytes;
    bool completo = true;   // false: the connection was dropped mid-job
};

struct ConfigImpressora {
    bool tcp = true;
    QHostAddress host = QHostAddress::LocalHost;
    quint16 porta = 9101;
    bool pty = true;
    QString ptyLink;        // a symbolic link kept pointing at the terminal
    QString spool;          // folder whose new files are jobs ("" = none)
    QString trabalhos;      // where jobs and the index are kept
    Modo modo = Modo::Online;
    int interrompeApos = 16;   // bytes of a job read before dropping the connection
};

// A raw label printer: jobs over TCP (one connection, one job, 9100 style), from a
// pseudo-terminal (cut after each ^XZ) and from a spool folder (each new file a job). Every job
// is kept byte for byte in the jobs folder with an index line (indice.jsonl).
class Impressora : public QObject {
    Q_OBJECT
public:
    explicit Impressora(ConfigImpressora config, QObject *parent = nullptr);
    ~Impressora() override;

    bool iniciar(QString *erro);
    quint16 portaTcp() const;
    QString caminhoPty() const { return m_caminhoPty; }
    Modo modo() const { return m_config.modo; }
    int interrompeApos() const { return m_config.interrompeApos; }
    int recebidos() const { return m_sequencia; }
    const ConfigImpressora &config() const { return m_config; }

    void defineModo(Modo modo, int interrompeApos = -1);

signals:
    void trabalhoRecebido(const korva::sim::Recebido &trabalho);
    void modoMudou(korva::sim::Modo modo);

private:
    bool escutaTcp(QString *erro);
    void novaConexao();
    void leConexao(QTcpSocket *s);
    void conexaoFechada(QTcpSocket *s);
    bool abrePty(QString *erro);
    void lePty();
    void cortaPty();
    void varreSpool();
    void registra(const QByteArray &bytes, const QString &origem, const QString &de, bool completo);

    ConfigImpressora m_config;
    QTcpServer *m_servidor = nullptr;
    QHash<QTcpSocket *, QByteArray> m_conexoes;
    int m_mestre = -1, m_escravo = -1;
    QString m_caminhoPty;
    QSocketNotifier *m_notificador = nullptr;
    QByteArray m_bufferPty;
    QFileSystemWatcher *m_observador = nullptr;
    int m_sequencia = 0;
};

} // namespace korva::sim
