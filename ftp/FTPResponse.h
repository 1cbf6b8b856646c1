#pragma once

#include <QByteArray>
#include <QString>

// One reply of the server: its code (0 for a line without one), whether more lines follow, the text
// after the code, and the data that arrived on the data connection for the command it completes.
class FTPResponse
{
public:
    FTPResponse() = default;
    explicit FTPResponse(const QString &line) { Parse(line); }
    FTPResponse(int code, const QString &message, bool partial) { Create(code, message, partial); }

    // One line, without its CR LF. "123-" starts or continues a reply, "123 " ends it, and a line of the
    // three digits alone is a whole reply. A line without a code is a continuation line (message: the
    // whole line; the code is kept).
    void Parse(const QString &line);
    void Create(int code, const QString &message, bool partial);
    // The reply as one line: the message alone for code 0, else the code, "-" or " ", the message.
    QString Text() const;

    int Code() const { return m_code; }
    void SetCode(int code) { m_code = code; }
    bool Partial() const { return m_partial; }
    void SetPartial(bool partial) { m_partial = partial; }
    QString Message() const { return m_message; }
    void SetMessage(const QString &message) { m_message = message; }
    QString Data() const { return m_data; }
    void SetData(const QString &data) { m_data = data; }
    // The same data as the bytes that arrived (a download into memory).
    QByteArray Bytes() const { return m_bytes; }
    void SetBytes(const QByteArray &bytes) { m_bytes = bytes; }

private:
    int m_code = 0;
    bool m_partial = false;
    QString m_message;
    QString m_data;
    QByteArray m_bytes;
};
