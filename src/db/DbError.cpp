/*
 * Builds the error thrown for failed statements and connections, and decides from SQLSTATE and
 * message text whether a failure means the session is gone. checkResult uses indicaPerdaConexao to
 * choose between a plain DbError and conexaoPerdida.
 */
#include "DbError.h"

namespace korva::db {

const QString textoConexaoPerdida = QStringLiteral("Conexão com o banco de dados perdida. Tentando reconectar…");

DbError::DbError(const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_detail(detail)
{
}

DbError DbError::conexaoPerdida(const QString &textoTecnico)
{
    // 08006 is SQLSTATE connection_failure, so code that tests sqlState() by class sees class 08
    // here too.
    DbError e(QStringLiteral("Conexão com o banco de dados perdida."), QStringLiteral("08006"), textoTecnico);
    e.m_perdaConexao = true;
    return e;
}

QString DbError::rawText() const
{
    // An error without a SQLSTATE gets no prefix: DbError("x").rawText() is just "x".
    if (m_perdaConexao || m_sqlState.isEmpty())
        return m_message;
    QString text = QStringLiteral("ERROR: %1").arg(m_message);
    if (!m_detail.isEmpty())
        text += QStringLiteral("\nDETAIL: %1").arg(m_detail);
    return text;
}

bool indicaPerdaConexao(const QString &sqlState, const QString &message)
{
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01")
        || sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03"))
        return true;
    // A SQLSTATE outside those codes wins over the message text, so a message that only mentions a
    // connection does not count.
    if (!sqlState.isEmpty())
        return false;
    for (const char *marca : {"no connection to the server", "server closed the connection", "terminating connection",
                              "could not receive data from server", "could not send data to server",
                              "connection to server was lost", "SSL connection has been closed", "SSL SYSCALL error"}) {
        if (message.contains(QLatin1String(marca), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace korva::db
