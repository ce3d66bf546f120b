/*
 * Maps the Windows-style device and path names of scale records onto Linux paths. A name is first
 * looked up exactly in a map built from portas.ini and the KORVA_PORTAS environment variable. Next
 * comes the longest mapped folder or drive prefix, then COMn, LPTn and PRN become /dev names, and
 * an unmapped drive path goes under the work folder. Keys are upper-cased, so lookups ignore case,
 * while values are kept as written. ResolverPorta builds a new resolver from the workstation's
 * settings on each call.
 */
#include "ResolvedorPortas.h"

#include "PastaTrabalho.h"
#include "host/Seams.h"

#include <QDebug>
#include <QRegularExpression>

namespace korva::devices {

namespace {

QString juntar(QString base, QString resto)
{
    // For example, juntar("/mnt/d/", "\\x\\y") gives "/mnt/d/x/y"; a base of "/" keeps its single
    // slash.
    resto.replace(u'\\', u'/');
    while (resto.startsWith(u'/'))
        resto.remove(0, 1);
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return resto.isEmpty() ? base : base + u'/' + resto;
}

// `resto` below the mapped folder `base`: "." and ".." are resolved here, and a name whose ".."
// would leave the folder (or a drive's folder in the work folder) is refused: empty, with the
// reason in the log, so nothing outside the map is ever opened or written.
QString dentroDe(const QString &base, const QString &resto, const QString &nome)
{
    QStringList partes;
    for (const QString &parte : QString(resto).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        if (parte == QLatin1String("."))
            continue;
        // "a/../b" gives "b", but "../b" has nothing to pop and is refused.
        if (parte == QLatin1String("..")) {
            if (partes.isEmpty()) {
                qWarning().noquote() << QStringLiteral("Caminho recusado: \"%1\" sai da pasta mapeada \"%2\" com \"..\".")
                                            .arg(nome, base);
                return {};
            }
            partes.removeLast();
            continue;
        }
        partes.append(parte);
    }
    return juntar(base, partes.join(u'/'));
}

} // namespace

ResolvedorPortas::ResolvedorPortas(const QHash<QString, QString> &mapa, const QString &pastaTrabalho)
    : m_pastaTrabalho(pastaTrabalho)
{
    // Keys are trimmed and upper-cased here, so every lookup can use an upper-cased name.
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
        m_mapa.insert(it.key().trimmed().toUpper(), it.value().trimmed());
}

QHash<QString, QString> ResolvedorPortas::lerMapa(const QString &texto)
{
    QHash<QString, QString> mapa;
    for (const QString &par : texto.split(u';', Qt::SkipEmptyParts)) {
        // Pairs without "=" or with an empty key are skipped. For example,
        // "COM1=/dev/ttyUSB0;D:\\=/mnt/d" gives two entries, and a repeated key keeps its last
        // value.
        const int igual = par.indexOf(u'=');
        if (igual <= 0)
            continue;
        mapa.insert(par.left(igual).trimmed().toUpper(), par.mid(igual + 1).trimmed());
    }
    return mapa;
}

ResolvedorPortas ResolvedorPortas::daEstacao()
{
    const QString pasta = PastaTrabalho();
    QHash<QString, QString> mapa;
    for (const auto &[chave, valor] : ArquivoIni(pasta + QStringLiteral("portas.ini")).secao(QStringLiteral("Portas")))
        mapa.insert(chave.toUpper(), valor);
    const QHash<QString, QString> ambiente =
        lerMapa(host::Workstation::current().environment(QStringLiteral("KORVA_PORTAS")));
    // Environment entries replace ini entries with the same key.
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        mapa.insert(it.key(), it.value());
    return ResolvedorPortas(mapa, pasta);
}

QString ResolvedorPortas::resolver(const QString &nome) const
{
    const QString n = nome.trimmed();
    // Empty and absolute names are returned trimmed and unmapped.
    if (n.isEmpty() || n.startsWith(u'/'))
        return n;

    const QString chave = n.toUpper();
    if (const auto it = m_mapa.constFind(chave); it != m_mapa.cend())
        return it.value();

    // The longest mapped folder or drive the name lies in.
    QString melhor;
    for (auto it = m_mapa.cbegin(); it != m_mapa.cend(); ++it) {
        const QString &k = it.key();
        // Only keys ending in a backslash or colon count as folders or drives. With "D:" and
        // "D:\\DADOS\\" mapped, "D:\\DADOS\\x.txt" uses the longer key and leaves "x.txt".
        if ((k.endsWith(u'\\') || k.endsWith(u':')) && chave.startsWith(k) && k.size() > melhor.size())
            melhor = k;
    }
    if (!melhor.isEmpty())
        return dentroDe(m_mapa.value(melhor), n.mid(melhor.size()), n);

    // COM0 does not match; COM3 becomes /dev/ttyS2.
    static const QRegularExpression dispositivo(QStringLiteral("^(COM|LPT)([1-9][0-9]*)$"));
    if (const auto m = dispositivo.match(chave); m.hasMatch()) {
        const int numero = m.captured(2).toInt();
        // Windows counts ports from 1, Linux from 0: COM1 is ttyS0, LPT1 is lp0.
        return (m.captured(1) == QLatin1String("COM") ? QStringLiteral("/dev/ttyS%1") : QStringLiteral("/dev/lp%1"))
            .arg(numero - 1);
    }
    if (chave == QLatin1String("PRN"))
        return QStringLiteral("/dev/lp0");

    static const QRegularExpression unidade(QStringLiteral("^([A-Za-z]):[\\\\/]?(.*)$"));
    if (const auto m = unidade.match(n); m.hasMatch()) {
        const QString pasta = m_pastaTrabalho.isEmpty() ? PastaTrabalho() : m_pastaTrabalho;
        // An unmapped drive goes below the work folder under its lower-case letter, so
        // "C:\\dados\\f.txt" becomes <work folder>/c/dados/f.txt.
        return dentroDe(juntar(pasta, m.captured(1).toLower()), m.captured(2), n);
    }
    return n;
}

QString ResolverPorta(const QString &nome)
{
    return ResolvedorPortas::daEstacao().resolver(nome);
}

} // namespace korva::devices
