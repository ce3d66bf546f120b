/*
 * Test doubles and a fixture for label printing. Campo describes one row of a field layout.
 * ImpressoraTcp listens on a kernel-chosen loopback port and answers connections in its own
 * thread, storing each complete job under a mutex; trabalhos() waits briefly for a job still in
 * progress before copying the list. ImpressoraSerial holds the master side of a raw
 * pseudo-terminal whose slave path is the port handed to the code under test. EtiquetaFixture sets
 * up company 1, a customer, a product with its material and a fixed box record, and builds field
 * layouts from Campo rows.
 */
#pragma once

#include "Planta.h"
#include "devices/DevicesFixture.h"
#include "labels/GeradorLayout.h"

#include <QDateTime>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>

namespace korva::test {

// One field row of a layout: its record's order, its own order, TIPO, CONTEUDO, FORMATO, TAMANHO.
struct Campo {
    // Rows sharing this number form one LAYOUT_EXP_REGISTRO, whose ORDEM is this number.
    int registro;
    int ordem;
    // Sent as Latin-1. The tests use "C" for fixed text held in conteudo and "V" for a statement
    // column named in conteudo.
    const char *tipo;
    QVariant conteudo;
    QVariant formato;
    // Width of the printed field; in the customer test a value of 12 cuts the trade name.
    QVariant tamanho;
};

// A printer on a loopback TCP port, in a thread of its own: takes a job and closes (Normal),
// accepts and never reads (Parada), or takes a few bytes and drops the link (Cai).
class ImpressoraTcp {
public:
    enum class Modo { Normal, Parada, Cai };
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. Parada
    // shrinks the receive buffer to 1024 bytes, so a sender fills it with little data. The thread
    // starts last because atende() reads the members set before it.
    explicit ImpressoraTcp(Modo modo) : m_modo(modo)
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (modo == Modo::Parada) {
            const int pequeno = 1024;
            ::setsockopt(m_escuta, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_escuta, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_escuta, 4);
        socklen_t l = sizeof a;
        ::getsockname(m_escuta, reinterpret_cast<sockaddr *>(&a), &l);
        m_porta = ntohs(a.sin_port);
        m_fio = std::thread([this] { atende(); });
    }
    ~ImpressoraTcp()
    {
        // Setting the flag and then shutting down the listening socket makes a blocked accept()
        // fail, so atende() returns. Joining before close keeps the thread from using a closed
        // descriptor.
        m_fim = true;
        ::shutdown(m_escuta, SHUT_RDWR);
        if (m_fio.joinable())
            m_fio.join();
        ::close(m_escuta);
    }
    QString endereco() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_porta); }
    // The jobs taken whole, in order (waits for the one being taken).
    QList<QByteArray> trabalhos()
    {
        // Waits at most 200 × 10 ms = 2 s while a connection is being handled, then copies the
        // list under the lock. A connection not yet accepted is not waited for.
        for (int i = 0; i < 200 && m_emCurso; ++i)
            ::usleep(10000);
        std::lock_guard<std::mutex> g(m_m);
        return m_trabalhos;
    }

    // A port number nothing listens on.
    static QString recusada()
    {
        // The temporary server closes its listener in its destructor before the address is
        // returned, so connections to that port are refused.
        ImpressoraTcp t(Modo::Normal);
        return t.endereco();
    }

private:
    void atende()
    {
        while (!m_fim) {
            const int c = ::accept(m_escuta, nullptr, nullptr);
            // accept() fails after the destructor's shutdown, which ends the thread.
            if (c < 0)
                return;
            m_emCurso = true;
            QByteArray job;
            char b[4096];
            // Keeps the connection open without reading it until the destructor sets m_fim.
            if (m_modo == Modo::Parada) {
                while (!m_fim)
                    ::usleep(10000);
            } else if (m_modo == Modo::Cai) {
                ::recv(c, b, 3, 0);
                // SO_LINGER with a zero timeout makes the close() below send a reset instead of a
                // normal close, after only 3 bytes were read.
                linger l{1, 0};   // a reset, as a printer switched off mid-job
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            } else {
                // Reads until the sender closes (recv returns 0) or fails, so a job is stored
                // whole and only once.
                for (ssize_t n; (n = ::recv(c, b, sizeof b, 0)) > 0;)
                    job.append(b, n);
                std::lock_guard<std::mutex> g(m_m);
                m_trabalhos << job;
            }
            ::close(c);
            // Cleared only after close, so trabalhos() keeps waiting until the job is in the list.
            m_emCurso = false;
        }
    }
    Modo m_modo;
    int m_escuta = -1;
    int m_porta = 0;
    std::thread m_fio;
    // Shared between the test thread and the server thread.
    std::atomic<bool> m_fim{false}, m_emCurso{false};
    // Guards m_trabalhos across both threads.
    std::mutex m_m;
    QList<QByteArray> m_trabalhos;
};

// A printer on a pseudo-terminal: the test holds the device side, raw, and reads what arrives.
class ImpressoraSerial {
public:
    ImpressoraSerial()
    {
        // The slave is granted and unlocked so the code under test can open the path from ptsname.
        // Raw mode on the master passes bytes through without line editing or newline translation.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(m_master);
        ::unlockpt(m_master);
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        m_porta = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~ImpressoraSerial() { ::close(m_master); }
    QString porta() const { return m_porta; }
    // `n` bytes, or what came within a second.
    QByteArray ler(qsizetype n) const
    {
        QByteArray out;
        char b[512];
        while (out.size() < n) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1)
                break;
            const ssize_t r = ::read(m_master, b, sizeof b);
            if (r <= 0)
                break;
            out.append(b, r);
        }
        return out;
    }

private:
    int m_master = -1;
    QString m_porta;
};

// A company, a customer, a product with its material and the label data of a box, on the
// library's session; layouts made from field rows.
class EtiquetaFixture : public DevicesFixture {
protected:
    // Sets KORVA_LIMITE_IMPRESSORA to "1" and fills company 1's name and address. ON CONFLICT DO
    // NOTHING keeps an existing label-number row for the company. The product's code comes back
    // through the pointer passed to novoProduto.
    void SetUp() override
    {
        DevicesFixture::SetUp();
        ambiente.insert(QStringLiteral("KORVA_LIMITE_IMPRESSORA"), QStringLiteral("1"));
        sql(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET RAZAO_SOCIAL = 'FRIGORÍFICO TESTE', ENDERECO = 'RUA A', "
                           "NUMERO = '10', CIDADE = 'CAPIVARI', UF = 'SP', CGC = '12.345.678/0001-90' WHERE CODIGO_EMPRESA = 1"));
        sql(QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, IMPRIME_EMPRESA) VALUES (1, 1) "
                           "ON CONFLICT DO NOTHING"));
        cliente = planta.cliente();
        int codigo = 0;
        sequencialProduto = planta.novoProduto(&codigo);
        codigoProduto = codigo;
        material = planta.proximo();
        sql(QStringLiteral("INSERT INTO KORVA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES ($1, 'MATERIAL')"), {material});
        sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET CODIGO_BARRA = '789', DESCRICAO = 'PICANHA BOVINA', "
                           "CODIGO_MATERIAL = $2, DIAS_VALIDADE = 30 WHERE SEQUENCIAL_PRODUTO = $1"),
            {sequencialProduto, material});
    }

    // A field layout (active) of the rows; returns its id.
    double layout(const std::vector<Campo> &campos, const QString &descricao = QStringLiteral("CAIXA"))
    {
        // Groups rows into records the same way the customer test's campos() does, but sets only
        // DESCRICAO on the layout.
        const double id = sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (DESCRICAO) VALUES ($1) RETURNING ID_LAYOUT_EXP"),
                              {descricao})
                              .toDouble();
        QHash<int, double> registros;
        for (const Campo &c : campos) {
            if (!registros.contains(c.registro))
                registros[c.registro] =
                    sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP, ORDEM) VALUES ($1, $2) "
                                       "RETURNING ID_LAYOUT_EXP_REGISTRO"),
                        {id, c.registro})
                        .toDouble();
            sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, FORMATO, "
                               "TAMANHO) VALUES ($1, $2, $3, $4, $5, $6)"),
                {registros[c.registro], c.ordem, QString::fromLatin1(c.tipo), c.conteudo, c.formato, c.tamanho});
        }
        return id;
    }

    // The label data of one box through the built-in statement (open).
    QVariantMap dadosCaixa() const
    {
        return {{QStringLiteral("NUMERO_CAIXA"), QStringLiteral("12345678001")},
                {QStringLiteral("CODIGO_EMPRESA"), 1},
                {QStringLiteral("DATA_PRODUCAO"), QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
                {QStringLiteral("DATA_VALIDADE"), QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
                {QStringLiteral("PESO"), 12.345},
                {QStringLiteral("NUMERO_LOTE"), 77.0},
                {QStringLiteral("QUANTIDADE"), 2.0},
                {QStringLiteral("CODIGO_PRODUTO"), codigoProduto},
                {QStringLiteral("TARA_EMBALAGEM"), 0.2},
                {QStringLiteral("TARA_CAIXA"), 0.9},
                {QStringLiteral("PESO_BRUTO"), 13.479},
                {QStringLiteral("PESO_LIQUIDO"), 12.345},
                {QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto},
                {QStringLiteral("CLIENTE"), QString::number(cliente)},
                {QStringLiteral("CODIGO_FABRICA"), QStringLiteral("1")},
                {QStringLiteral("PRODUTO_SIMILAR"), 0},
                {QStringLiteral("SEQUENCIAL_PRODUTO_SIMILAR"), sequencialProduto}};
    }

    static QByteArray ler(const QString &arquivo)
    {
        QFile f(arquivo);
        // A file that cannot be opened reads as "<ausente>", so a comparison fails on a visible
        // text instead of matching empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }

    Planta planta;
    int cliente = 0;
    double sequencialProduto = 0;
    // The product code returned by novoProduto, held as a double for binding and formatting.
    double codigoProduto = 0;
    int material = 0;
};

} // namespace korva::test
