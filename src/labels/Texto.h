#pragma once

#include <QByteArray>
#include <QString>

namespace korva::labels {

// The dock's printers and print files speak the Windows code page of the plants (1252): Latin-1
// plus the typographic marks in 0x80-0x9F. A character outside it becomes '?'.
QByteArray ParaCp1252(const QString &texto);
QString DeCp1252(const QByteArray &bytes);

// Trimmed of leading and trailing blanks and control characters (everything up to ' ').
QString TrimControle(const QString &texto);
QByteArray TrimControle(const QByteArray &bytes);

} // namespace korva::labels
