#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace korva::host {

// What the library asks of the workstation goes through these, so tests can set them.
struct Workstation {
    std::function<QDateTime()> now;                         // the local clock
    std::function<QString(const QString &)> environment;  // an environment variable
    std::function<QString()> computerName;
    std::function<QString()> temporaryFolder;
    std::function<QString()> executableFolder;              // the host program's folder

    static Workstation &current();
    static void reset();   // back to the real workstation
};

} // namespace korva::host
