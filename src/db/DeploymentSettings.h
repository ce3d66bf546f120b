#pragma once

#include <QHash>
#include <QString>

namespace korva::db {

// Deployment settings: where and as whom to connect, and the password that enables the
// KORVA_USER role. Read from the environment first, then from a settings file (KORVA_CONFIG,
// else ~/.config/korva/korva.conf) that must be readable by its owner only. Lines KEY=VALUE,
// '#' comments. Keys: KORVA_DB_SERVER, KORVA_DB_USER, KORVA_DB_PASSWORD, KORVA_ROLE_PASSWORD,
// KORVA_DEFAULT_COMPANY, KORVA_DB_SSLROOTCERT (CA file that verifies a server on the network),
// KORVA_DB_CONNECT_TIMEOUT, KORVA_LOCK_TIMEOUT, KORVA_STATEMENT_TIMEOUT (seconds), KORVA_TLS_CA (CA
// file that verifies outside HTTPS services, besides the system's store), KORVA_WEBHOOK_TIMEOUT
// (seconds a webhook request may take). Values are never logged.
class DeploymentSettings {
public:
    // Loads the environment and the file (explicitPath overrides KORVA_CONFIG). A file that
    // others can read, or that holds a NUL character, is refused: error() says why and its
    // values are not used.
    static DeploymentSettings load(const QString &explicitPath = {});

    QString value(const QString &key) const;
    // A number of seconds (fractions allowed; 0 turns the limit off); fallback when the key is
    // missing or not a number.
    double seconds(const QString &key, double fallback) const;
    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    QHash<QString, QString> m_values;
    QString m_error, m_path;
};

} // namespace korva::db
