#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>

namespace platform {

// The framework's exception family. Message, error number and the trace text travel inside the
// object, so a handler far from the throw (the crash report, a Cascade that appends context) has them.
// The call stack is recorded when the exception is made, which is where it is thrown: only the return
// addresses, named when Stack() is asked (the crash report), so a throw that is caught stays cheap.
class RuntimeException : public std::exception
{
public:
    RuntimeException();
    explicit RuntimeException(const QString &message, int errorNumber = 0);
    ~RuntimeException() override = default;

    virtual QString className() const { return QStringLiteral("RuntimeException"); }

    const char *what() const noexcept override;

    QString message() const { return m_message; }
    void setMessage(const QString &message);
    int errorNumber() const { return m_errorNumber; }
    void setErrorNumber(int errorNumber) { m_errorNumber = errorNumber; }
    QString trace() const { return m_trace; }
    void setTrace(const QString &trace) { m_trace = trace; }
    // One text per frame of the call stack where the exception was made, innermost first (the
    // exception's own constructor left out): "function+offset (module)" as far as the symbols tell.
    QStringList Stack() const;

private:
    void recordStack();

    static constexpr int kMaxFrames = 48;
    std::array<void *, kMaxFrames> m_frames{};
    int m_frameCount = 0;
    QString m_message;
    int m_errorNumber = 0;
    QString m_trace;
    QByteArray m_what; // UTF-8 copy of the message kept alive for what()
};

// The subclasses differ only in their name, which handlers and the crash report show.
class NilObjectException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("NilObjectException"); }
};

class KeyNotFoundException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("KeyNotFoundException"); }
};

class OutOfBoundsException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("OutOfBoundsException"); }
};

class UnsupportedFormatException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("UnsupportedFormatException"); }
};

class IOException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("IOException"); }
};

class InvalidArgumentException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("InvalidArgumentException"); }
};

class XmlException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("XmlException"); }
};

class RegExException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("RegExException"); }
};

} // namespace platform
