#pragma once

#include <QString>

#include <exception>

namespace zettlix {

// Base of every error the program raises itself; carries a user-facing message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message of any exception, whether ours or the standard library's.
QString exceptionMessage(const std::exception& e);

} // namespace zettlix
