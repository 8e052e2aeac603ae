/*
 * Keeps the message a second time as UTF-8 bytes, so that what() can return a lasting pointer.
 */
#include "Exception.h"

namespace zettlix {

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString exceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

} // namespace zettlix
