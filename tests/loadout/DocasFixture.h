#pragma once

// Docks in processes of their own on the test database (leitor_concorrente, estornador_concorrente):
// started on the fixture's load with their codes in a file, watched while the test waits, killed
// if still running when the test ends. `admin` is the test's own session (locks, counts).
#include "LeituraFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace korva::test {

class DocasFixture : public LeituraFixture {
protected:
    // `prefixo` tells this program's docks apart in pg_stat_activity ("<prefixo>_<terminal>_<pid>").
    explicit DocasFixture(const char *prefixo) : m_prefixo(QString::fromLatin1(prefixo)) {}

    void SetUp() override
    {
        LeituraFixture::SetUp();
        admin = std::make_unique<PgHandle>(TestDatabase::instance().connectAdmin());
        ASSERT_TRUE(pasta.isValid());
    }

    void TearDown() override
    {
        for (QProcess *p : processos) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(-1);
            }
            delete p;
        }
        admin.reset();
        LeituraFixture::TearDown();
    }

    QString arquivo(const QString &nome, const QStringList &codigos)
    {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&f) << codigos.join(u'\n') << u'\n';
        return caminho;
    }

    QString aplicacao(const QString &terminal) const { return QStringLiteral("%1_%2_%3").arg(m_prefixo, terminal).arg(getpid()); }

    // Starts `programa` as workstation `terminal` on the fixture's company and load, with `extra`
    // arguments after the common ones.
    QProcess *iniciaDoca(const char *programa, const QString &terminal, const QStringList &extra)
    {
        const TestDatabase &db = TestDatabase::instance();
        auto *p = new QProcess;
        processos.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        QStringList args{QStringLiteral("--conexao"),
                         QStringLiteral("host='%1' dbname='%2' user=postgres application_name='%3'")
                             .arg(db.socketDir(), db.name(), aplicacao(terminal)),
                         QStringLiteral("--empresa"), QString::number(empresa),
                         QStringLiteral("--romaneio"), QString::number(romaneio, 'f', 0),
                         QStringLiteral("--terminal"), terminal};
        p->start(QString::fromLocal8Bit(programa), args + extra);
        EXPECT_TRUE(p->waitForStarted(-1)) << p->errorString().toStdString();
        return p;
    }

    // Polls until `condicao` holds; false when, with `vigiaDocas`, a dock ended first (or after a
    // long guard).
    bool espera(const std::function<bool()> &condicao, bool vigiaDocas = true)
    {
        QElapsedTimer guarda;
        guarda.start();
        while (!condicao()) {
            for (QProcess *p : processos)
                if (vigiaDocas && (p->state() == QProcess::NotRunning || p->waitForFinished(0)))
                    return condicao();
            if (guarda.elapsed() > 180000)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    std::unique_ptr<PgHandle> admin;
    QTemporaryDir pasta;
    std::vector<QProcess *> processos;

private:
    QString m_prefixo;
};

} // namespace korva::test
