#include "RuntimeException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// "module(mangled+0x1f) [0xaddr]" becomes "demangled+0x1f (module)"; a line without a symbol stays.
QString frameText(const char *symbol)
{
    const QString line = QString::fromLocal8Bit(symbol);
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
    const qsizetype close = line.indexOf(QLatin1Char(')'), open);
    if (open < 0 || close < 0 || plus < 0 || plus > close || plus == open + 1)
        return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    const QString name = status == 0 && demangled ? QString::fromLocal8Bit(demangled.get()) : QString::fromLocal8Bit(mangled);
    return name + line.mid(plus, close - plus) + QStringLiteral(" (") + line.left(open) + QLatin1Char(')');
}

} // namespace

RuntimeException::RuntimeException()
{
    recordStack();
}

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : m_message(message), m_errorNumber(errorNumber), m_what(message.toUtf8())
{
    recordStack();
}

void RuntimeException::recordStack()
{
    m_frameCount = backtrace(m_frames.data(), kMaxFrames);
}

QStringList RuntimeException::Stack() const
{
    QStringList frames;
    if (m_frameCount <= 0)
        return frames;
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(m_frames.data(), m_frameCount), &std::free);
    if (!symbols)
        return frames;
    // Frames 0 and 1 are recordStack and the constructor.
    for (int i = 2; i < m_frameCount; ++i)
        frames.append(frameText(symbols.get()[i]));
    return frames;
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
