#pragma once

#include <QHash>
#include <QString>

namespace korva::devices {

// Turns the device and file names the database stores for a workstation (Windows names such
// as "COM3", "LPT1", "c:\work\Erro.wav") into paths of this machine, through the workstation's
// own map:
//   - the file "portas.ini" of the work folder, section [Portas], e.g. COM3=/dev/ttyUSB0;
//   - over it, the environment variable KORVA_PORTAS, e.g. "COM3=/dev/pts/5;COM4=/dev/pts/6"
//     (the demo and the tests point the dock's names at simulator pseudo-terminals with it).
// A key ending in '\' or ':' maps a whole folder or drive: "C:\WORK\=/srv/doca" sends
// "c:\work\Erro.wav" to "/srv/doca/Erro.wav".
class ResolvedorPortas {
public:
    // Keys are compared without regard to case, as Windows does.
    explicit ResolvedorPortas(const QHash<QString, QString> &mapa = {}, const QString &pastaTrabalho = {});

    // The map of this workstation (read on every call, so edits apply at the next open).
    static ResolvedorPortas daEstacao();
    // "A=B;C=D" into a map; entries without '=' are skipped.
    static QHash<QString, QString> lerMapa(const QString &texto);

    // Rules, in order:
    //   1. an absolute Linux path is used as it stands (case kept);
    //   2. a mapped name (whole name first, then the longest mapped folder or drive);
    //   3. "COMn" not mapped: /dev/ttyS(n-1), the first serial port of a PC being ttyS0 here
    //      as COM1 is there; "LPTn": /dev/lp(n-1); "PRN" is LPT1;
    //   4. a drive path not mapped ("c:\work\Erro.wav"): below the work folder, drive letter as
    //      a folder ("<work folder>/c/work/Erro.wav"), so files the dock writes stay private;
    //   5. anything else (relative names, network shares) as it stands.
    // A name mapped by rules 2 or 4 never leaves its folder: one whose ".." would climb out of
    // it is refused (empty result, the reason logged), so the caller opens nothing.
    QString resolver(const QString &nome) const;

private:
    QHash<QString, QString> m_mapa;   // upper-cased keys
    QString m_pastaTrabalho;
};

// The workstation's resolver applied to one name.
QString ResolverPorta(const QString &nome);

} // namespace korva::devices
