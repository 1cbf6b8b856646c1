/*
 * Captures raw return addresses when an exception is constructed and turns them into text only
 * when Stack() is called. Both constructors end in recordStack(), which fills a fixed array;
 * Stack() passes each described address through frameText() and drops the leading frames that
 * belong to the exception itself. The message is held twice, as QString and as UTF-8, so what()
 * need not convert.
 */
#include "RuntimeException.h"

#include <QRegularExpression>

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
    // "libfoo.so(_Z3barv+0x1f) [0x7f]" passes and ends as "bar()+0x1f (libfoo.so)";
    // "libfoo.so(+0x1f) [0x7f]" has no name and is returned whole.
    if (open < 0 || close < 0 || plus < 0 || plus > close || plus == open + 1)
        return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    // A plain C name such as main does not demangle, so it is shown unchanged.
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

__attribute__((noinline)) void RuntimeException::recordStack()
{
    m_frameCount = backtrace(m_frames.data(), kMaxFrames);
}

QStringList RuntimeException::Stack() const
{
    QStringList frames;
    if (m_frameCount <= 0)
        return frames;
    // One malloc block holds the array and its strings, so a single free releases both.
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(m_frames.data(), m_frameCount), &std::free);
    if (!symbols)
        return frames;
    // The first frames are recordStack and the constructors of the exception's classes (fewer when the
    // compiler inlined them; under AddressSanitizer its backtrace interceptor comes first): left out, so the
    // thrower comes first.
    static const QRegularExpression own(
        QStringLiteral("(^|::)recordStack\\(|\\b(\\w*Exception)::\\2\\(|libasan\\.so|backtrace"));
    int first = 0;
    // Stops at the first frame that does not match, so an exception constructor deeper in the
    // stack is kept.
    while (first < m_frameCount && own.match(frameText(symbols.get()[first])).hasMatch())
        ++first;
    for (int i = first; i < m_frameCount; ++i)
        frames.append(frameText(symbols.get()[i]));
    return frames;
}

const char *RuntimeException::what() const noexcept
{
    // The message pointer is valid only until setMessage() or destruction.
    return m_what.isEmpty() ? "RuntimeException" : m_what.constData();
}

void RuntimeException::setMessage(const QString &message)
{
    m_message = message;
    m_what = message.toUtf8();
}

} // namespace platform
