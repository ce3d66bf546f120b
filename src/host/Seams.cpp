/*
 * Supplies the shared Workstation that Workstation::current returns, built on first use from the
 * Qt clock, environment, host name and folders; tests may overwrite its functions, and reset()
 * puts the real ones back.
 */
#include "Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace korva::host {

namespace {
Workstation real()
{
    Workstation w;
    w.now = [] { return QDateTime::currentDateTime(); };
    w.environment = [](const QString &name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); };
    w.computerName = [] { return QSysInfo::machineHostName(); };
    w.temporaryFolder = [] { return QDir::tempPath(); };
    w.executableFolder = [] { return QCoreApplication::applicationDirPath(); };
    return w;
}
} // namespace

Workstation &Workstation::current()
{
    static Workstation w = real();
    return w;
}

void Workstation::reset()
{
    current() = real();
}

} // namespace korva::host
