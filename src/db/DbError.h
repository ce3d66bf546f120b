#pragma once

#include <QString>
#include <stdexcept>

namespace korva::db {

// A failed statement or connection: the server's SQLSTATE and message travel with it.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &sqlState = {}, const QString &detail = {});

    QString message() const { return m_message; }     // the server's primary message (or ours)
    QString sqlState() const { return m_sqlState; }   // five characters, empty when not from the server
    QString detail() const { return m_detail; }
    // The full text an Oracle-era screen would have shown: "ERROR: <message>" plus detail lines.
    QString rawText() const;

private:
    QString m_message, m_sqlState, m_detail;
};

} // namespace korva::db
