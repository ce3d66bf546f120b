#pragma once

#include "forms/ErrorHandler.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace korva::test {

// Collects what reaches the error handler while it lives.
class RecordingErrorHandler : public forms::ErrorHandler {
public:
    RecordingErrorHandler() : m_previous(&forms::ErrorHandler::current()) { forms::ErrorHandler::install(this); }
    ~RecordingErrorHandler() override { forms::ErrorHandler::install(m_previous); }
    RecordingErrorHandler(const RecordingErrorHandler &) = delete;
    RecordingErrorHandler &operator=(const RecordingErrorHandler &) = delete;

    void handle(const QString &rawMessage) override { messages.push_back(rawMessage); }

    std::vector<QString> messages;

private:
    forms::ErrorHandler *m_previous;
};

// The page objects of a PDF file, not its page tree ("/Type /Pages").
inline int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int count = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace korva::test
