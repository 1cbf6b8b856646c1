/*
 * Builds a command from verb and parameter, or splits a line into them, and renders it for the
 * wire or for logs. An empty parameter counts as none throughout.
 */
#include "FTPCommand.h"

#include "FTPModule.h"

FTPCommand::FTPCommand(const QString &verb, const QString &parameter, bool internal)
{
    // Create leaves the internal flag alone, so it is set separately.
    Create(verb, parameter);
    m_internal = internal;
}

FTPCommand::FTPCommand(const QString &verb, qint64 value, bool internal)
    : FTPCommand(verb, QString::number(value), internal)
{
}

FTPCommand::FTPCommand(const QString &verb, bool internal) : FTPCommand(verb, QString(), internal) {}

void FTPCommand::Create(const QString &verb, const QVariant &value)
{
    m_command = verb;
    m_parameter.clear();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        m_parameter = QString::number(value.toLongLong());
        break;
    case QMetaType::Double:
        // Format 'f' avoids an exponent, which a large double could otherwise get; no decimals are
        // kept, so 2.6 becomes "3".
        m_parameter = QString::number(value.toDouble(), 'f', 0);
        break;
    case QMetaType::QString:
        m_parameter = value.toString();
        break;
    default:
        break;
    }
}

void FTPCommand::Parse(const QString &line)
{
    // Only the first blank splits: "SITE CHMOD 644 a" gives the verb "SITE" and the parameter
    // "CHMOD 644 a".
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) {
        m_command = line;
        m_parameter.clear();
    } else {
        m_command = line.left(blank);
        m_parameter = FTPModule::GetAfter(line, QStringLiteral(" "));
    }
}

qint64 FTPCommand::Numeric() const
{
    bool ok = false;
    const qint64 n = m_parameter.toLongLong(&ok);
    // A number too large for 64 bits also gives 0.
    return ok ? n : 0;
}

QString FTPCommand::Text() const
{
    return m_parameter.isEmpty() ? m_command : m_command + u' ' + m_parameter;
}

QString FTPCommand::LogText() const
{
    // Parse keeps the verb's case, so "pass" must be masked as well.
    if (m_command.compare(QStringLiteral("PASS"), Qt::CaseInsensitive) == 0)
        return m_parameter.isEmpty() ? m_command : m_command + QStringLiteral(" ****");
    return Text();
}

bool FTPCommand::IsSafe() const
{
    auto clean = [](const QString &s) {
        for (QChar c : s) {
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                return false;
        }
        return true;
    };
    // Text joins both parts into one line, so both are checked.
    return clean(m_command) && clean(m_parameter);
}
