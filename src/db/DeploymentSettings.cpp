/*
 * Loads deployment settings into one key-value table. The file named by the argument, by
 * KORVA_CONFIG or by the per-user default is parsed first, then the listed environment variables
 * overwrite its entries, and value and seconds read only that table afterwards. A refused or
 * unreadable file leaves error() set and adds no values, but the environment values still apply.
 */
#include "DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace korva::db {

DeploymentSettings DeploymentSettings::load(const QString &explicitPath)
{
    DeploymentSettings s;
    s.m_path = explicitPath;
    if (s.m_path.isEmpty())
        s.m_path = qEnvironmentVariable("KORVA_CONFIG");
    if (s.m_path.isEmpty())
        s.m_path = QDir::homePath() + QStringLiteral("/.config/korva/korva.conf");

    QFile file(s.m_path);
    if (file.exists()) {
        const QFileDevice::Permissions p = file.permissions();
        // Any group or other read or write bit refuses the file before it is opened: mode 640 is
        // refused, 600 passes.
        if (p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
            s.m_error = QStringLiteral("O arquivo de configuração %1 pode ser lido por outros usuários; "
                                       "restrinja-o ao dono (chmod 600).").arg(s.m_path);
        } else if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                // eq > 0 skips lines without '=' and lines whose key would be empty. Only the
                // first '=' splits, so a value may hold '='. A later duplicate key replaces the
                // earlier one.
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0)
                    s.m_values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            }
            // A NUL would cut a password short wherever it goes; such a file is refused whole.
            for (auto it = s.m_values.cbegin(); it != s.m_values.cend(); ++it) {
                if (it.value().contains(QChar(0)) || it.key().contains(QChar(0))) {
                    s.m_error = QStringLiteral("O arquivo de configuração %1 tem um caractere nulo no valor de %2; "
                                               "corrija o arquivo.").arg(s.m_path, it.key());
                    // The table is emptied whole, so no key from this file is used, not even those
                    // read before the bad one.
                    s.m_values.clear();
                    break;
                }
            }
        } else {
            s.m_error = QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(s.m_path);
        }
    }
    // The environment wins over the file.
    for (const char *key : {"KORVA_DB_SERVER", "KORVA_DB_USER", "KORVA_DB_PASSWORD", "KORVA_ROLE_PASSWORD",
                            "KORVA_DEFAULT_COMPANY", "KORVA_DB_SSLROOTCERT", "KORVA_DB_CONNECT_TIMEOUT",
                            "KORVA_LOCK_TIMEOUT", "KORVA_STATEMENT_TIMEOUT",
                            "KORVA_TLS_CA", "KORVA_WEBHOOK_TIMEOUT"}) {
        if (qEnvironmentVariableIsSet(key))
            s.m_values.insert(QString::fromLatin1(key), qEnvironmentVariable(key));
    }
    return s;
}

QString DeploymentSettings::value(const QString &key) const
{
    return m_values.value(key);
}

double DeploymentSettings::seconds(const QString &key, double fallback) const
{
    bool ok = false;
    // A decimal comma is accepted (" 1,5 " reads as 1.5). A missing key reads as an empty text,
    // which is not a number, so it gives the fallback, and so does a negative value.
    const double v = m_values.value(key).trimmed().replace(u',', u'.').toDouble(&ok);
    return ok && v >= 0 ? v : fallback;
}

} // namespace korva::db
