#pragma once

#include "FTPResponse.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Turns the bytes of the control connection into whole replies, however the reads are split or joined.
// Lines end at LF (a CR before it is dropped) and are decoded as Latin-1 unless UTF-8 is chosen.
// A reply opened by "123-" ends only at a line of the same code followed by a blank (or that code
// alone); lines between are its text, joined by CR. A line without a code outside a reply is kept as
// text of the reply that follows. A line longer than kMaxLine or a reply longer than kMaxReply is a
// protocol failure: the reader stops, and the session must be closed.
class FTPReplyReader
{
public:
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr qsizetype kMaxReply = 1024 * 1024;

    void SetUTF8(bool utf8) { m_utf8 = utf8; }
    // Adds bytes; returns the replies they complete, in order. Nothing after a failure.
    QList<FTPResponse> Feed(const QByteArray &bytes);
    bool Failed() const { return !m_error.isEmpty(); }
    QString ErrorText() const { return m_error; }
    // Forgets a half-read reply and any failure (a new session).
    void Reset();

private:
    bool takeLine(const QString &line, QList<FTPResponse> &out);
    void fail(const QString &text);

    QByteArray m_buffer;
    QString m_collected;
    bool m_haveCollected = false;
    int m_openCode = 0;          // the code of the multi-line reply under way, 0 when none
    qsizetype m_replySize = 0;
    bool m_utf8 = false;
    QString m_error;
};
