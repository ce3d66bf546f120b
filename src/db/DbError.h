#pragma once

#include <QString>
#include <stdexcept>

namespace korva::db {

// A failed statement or connection: the server's SQLSTATE and message travel with it.
class DbError : public std::runtime_error {
public:
    DbError(const QString &message, const QString &sqlState = {}, const QString &detail = {});

    // The session's link to the server broke (the server went away, was restarted, or ended the
    // session). The message is ours, in Portuguese: the server cannot translate it, and libpq's
    // own text is English; libpq's text stays in detail() for support staff.
    static DbError conexaoPerdida(const QString &textoTecnico);
    bool perdaConexao() const { return m_perdaConexao; }

    QString message() const { return m_message; }     // the server's primary message (or ours)
    QString sqlState() const { return m_sqlState; }   // five characters, empty when not from the server
    QString detail() const { return m_detail; }
    // The full text an Oracle-era screen would have shown: "ERROR: <message>" plus detail lines.
    // A lost connection gives only our message.
    QString rawText() const;

private:
    QString m_message, m_sqlState, m_detail;
    bool m_perdaConexao = false;
};

// What the operator reads when the connection is lost.
extern const QString textoConexaoPerdida;

// Whether a server error means the session is gone: SQLSTATE class 08 (connection exception),
// 57P01/57P02/57P03 (the server is shutting down, crashed or still starting), or libpq's own
// connection failures, which come without a SQLSTATE.
bool indicaPerdaConexao(const QString &sqlState, const QString &message);

} // namespace korva::db
