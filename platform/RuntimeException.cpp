#include "RuntimeException.h"

namespace platform {

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : m_message(message), m_errorNumber(errorNumber), m_what(message.toUtf8())
{
}

const char *RuntimeException::what() const noexcept
{
    return m_what.isEmpty() ? "RuntimeException" : m_what.constData();
}

void RuntimeException::setMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

} // namespace platform
