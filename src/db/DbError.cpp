#include "DbError.h"

namespace korva::db {

DbError::DbError(const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_detail(detail)
{
}

QString DbError::rawText() const
{
    if (m_sqlState.isEmpty())
        return m_message;
    QString text = QStringLiteral("ERROR: %1").arg(m_message);
    if (!m_detail.isEmpty())
        text += QStringLiteral("\nDETAIL: %1").arg(m_detail);
    return text;
}

} // namespace korva::db
