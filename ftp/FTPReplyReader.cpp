/*
 * Cuts the control connection's byte stream into lines and joins the lines into replies. Feed
 * keeps an unfinished line in m_buffer for the next call, while takeLine keeps an unfinished reply
 * in m_collected and m_openCode. After a failure Feed returns nothing until Reset is called.
 */
#include "FTPReplyReader.h"

// Leaves m_utf8 alone, so a new session must set the encoding itself.
void FTPReplyReader::Reset()
{
    m_buffer.clear();
    m_collected.clear();
    m_haveCollected = false;
    m_openCode = 0;
    m_replySize = 0;
    m_error.clear();
}

void FTPReplyReader::fail(const QString &text)
{
    m_error = text;
    m_buffer.clear();
    m_collected.clear();
}

QList<FTPResponse> FTPReplyReader::Feed(const QByteArray &bytes)
{
    QList<FTPResponse> out;
    if (Failed())
        return out;
    m_buffer += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', start);
        if (end < 0)
            break;
        qsizetype length = end - start;
        // The extra 1 leaves room for a CR, which is still counted here.
        if (length > kMaxLine + 1) {
            fail(QStringLiteral("the server sent a reply line longer than %1 bytes").arg(kMaxLine));
            return out;
        }
        if (length > 0 && m_buffer[end - 1] == '\r')
            --length;
        const QByteArray raw = m_buffer.mid(start, length);
        start = end + 1;
        const QString line = m_utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
        if (!takeLine(line, out))
            return out;
    }
    // What is left has no LF yet and is bounded too, else a line that never ends would fill the
    // memory.
    m_buffer.remove(0, start);
    if (m_buffer.size() > kMaxLine + 1)
        fail(QStringLiteral("the server sent a reply line longer than %1 bytes").arg(kMaxLine));
    return out;
}

bool FTPReplyReader::takeLine(const QString &line, QList<FTPResponse> &out)
{
    m_replySize += line.size() + 2;
    if (m_replySize > kMaxReply) {
        fail(QStringLiteral("the server sent a reply longer than %1 bytes").arg(kMaxReply));
        return false;
    }
    FTPResponse response(line);
    QString piece = response.Message();
    bool ends = false;
    if (m_openCode != 0) {
        // Inside a multi-line reply only its own code with a blank (or alone) ends it; any other line,
        // "226 ..." included, is text.
        const bool sameCode = response.Code() == m_openCode; // a line without a code reads as code 0
        if (sameCode && !response.Partial())
            ends = true;
        else if (!(sameCode && line.size() > 3 && line[3] == u'-'))
            piece = line;
    } else if (response.Code() != 0) {
        if (response.Partial() && line.size() > 3 && line[3] == u'-')
            m_openCode = response.Code();
        else if (!response.Partial())
            ends = true;
        else
            piece = line; // "123x...": neither opens nor ends a reply
    }
    // Trace: "220-Hi", "226 x", "220 Bye" give one reply with code 220 and the text "Hi", "226 x",
    // "Bye" joined by CR.
    if (!ends) {
        // The flag, not the text, tells whether a line came before: an empty first line still
        // needs its CR.
        m_collected = m_haveCollected ? m_collected + u'\r' + piece : piece;
        m_haveCollected = true;
        return true;
    }
    if (m_haveCollected)
        response.SetMessage(m_collected + u'\r' + response.Message());
    response.SetCode(m_openCode != 0 ? m_openCode : response.Code());
    response.SetPartial(false);
    out.append(response);
    m_collected.clear();
    m_haveCollected = false;
    m_openCode = 0;
    m_replySize = 0;
    return true;
}
