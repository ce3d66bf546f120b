#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace korva::test {

// A real pseudo-terminal: the test holds the device side (master); the code under test opens
// the port side (slave path). The device can be made to talk on its own, as a scale does,
// from a thread of its own so it keeps talking while the code under test waits on the port.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            throw std::runtime_error("pseudo-terminal unavailable");
        m_slave = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~PseudoTerminal()
    {
        calar();
        ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QString porta() const { return m_slave; }

    // The port side's settings as the code under test left them.
    termios atributos() const
    {
        termios t{};
        ::tcgetattr(m_master, &t);
        return t;
    }
    // Puts the port side back to plain 9600 baud, no parity, one stop bit, no flow control.
    void restaurar() const
    {
        termios t = atributos();
        ::cfsetispeed(&t, B9600);
        ::cfsetospeed(&t, B9600);
        t.c_cflag &= ~(PARODD | CMSPAR | CSTOPB | CRTSCTS);
        t.c_iflag &= ~(IXON | IXOFF);
        ::tcsetattr(m_master, TCSANOW, &t);
    }

    bool escrever(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Sends the frame every 2 ms until calar().
    void falar(const QByteArray &quadro)
    {
        calar();
        m_falando = true;
        m_fala = std::thread([this, quadro] {
            while (m_falando) {
                (void)::write(m_master, quadro.constData(), size_t(quadro.size()));   // a full buffer just drops it
                ::usleep(2000);
            }
        });
    }
    void calar()
    {
        m_falando = false;
        if (m_fala.joinable())
            m_fala.join();
    }

private:
    int m_master = -1;
    QString m_slave;
    std::atomic<bool> m_falando{false};
    std::thread m_fala;
};

} // namespace korva::test
