/*
 * Splits one reply line into code, continuation mark and text, and joins them again in Text().
 */
#include "FTPResponse.h"

#include "FTPModule.h"

namespace {

// isDigit() also accepts digits of other scripts, hence the extra test for ASCII.
bool isCode(const QString &text)
{
    return text.size() == 3 && text[0].isDigit() && text[1].isDigit() && text[2].isDigit()
        && text[0].unicode() < 128 && text[1].unicode() < 128 && text[2].unicode() < 128;
}

} // namespace

void FTPResponse::Parse(const QString &line)
{
    const QString code = line.left(3);
    if (!isCode(code)) {
        m_partial = true;
        m_message = line;
        return;
    }
    m_code = code.toInt();
    if (line.size() == 3) {
        // "220" alone is a complete reply with an empty text.
        m_partial = false;
        m_message.clear();
        return;
    }
    const QString separator = line.mid(3, 1);
    // Anything but a blank counts as partial, so "123x" does too; FTPReplyReader looks at the
    // fourth character itself.
    m_partial = separator != QStringLiteral(" ");
    m_message = FTPModule::GetAfter(line, separator);
}

void FTPResponse::Create(int code, const QString &message, bool partial)
{
    m_code = code;
    m_message = message;
    m_partial = partial;
}

QString FTPResponse::Text() const
{
    if (m_code == 0)
        return m_message;
    return QString::number(m_code) + (m_partial ? u'-' : u' ') + m_message;
}
