#pragma once

#include <QString>
#include <QVariant>

#include <memory>

// One command line for the control connection: a verb (which may hold a blank, "SITE CHMOD"), an
// optional parameter and the flag of the commands the connection issues on its own behalf (TYPE, SIZE,
// PASV, PORT, the PWD after a change of directory), whose replies never reach the action.
// A value: it changes only through Create, Parse and SetInternal. The data-moving commands are objects
// of the subclass FTPTransfer, hence the virtual destructor and the shared handle.
class FTPCommand
{
public:
    FTPCommand() = default;
    FTPCommand(const QString &verb, const QString &parameter, bool internal = false);
    // Offsets (REST) are 64-bit: a resume past 4 GiB must send the whole number.
    FTPCommand(const QString &verb, qint64 value, bool internal = false);
    FTPCommand(const QString &verb, int value, bool internal = false) : FTPCommand(verb, qint64(value), internal) {}
    FTPCommand(const QString &verb, bool internal);
    virtual ~FTPCommand() = default;

    // Sets the verb and empties the parameter; a whole number (32 or 64 bit) or a double becomes its
    // decimal digits, a text stays as it is, any other kind of value leaves no parameter.
    void Create(const QString &verb, const QVariant &value);
    // The verb is the text before the first blank, the parameter everything after it (blanks kept).
    void Parse(const QString &line);

    QString Command() const { return m_command; }
    QString Parameter() const { return m_parameter; }
    bool HasParameter() const { return !m_parameter.isEmpty(); }
    // The parameter as a decimal number (REST's offset); 0 when it is none.
    qint64 Numeric() const;
    bool Internal() const { return m_internal; }
    void SetInternal(bool internal) { m_internal = internal; }

    // The wire text, without the line end.
    QString Text() const;
    // The text for logs and progress: a password never shows ("PASS ****").
    QString LogText() const;
    // False when the verb or parameter holds CR, LF or NUL: such a line would smuggle a second command
    // to the server, so it is never sent and the action fails.
    bool IsSafe() const;

private:
    QString m_command;
    QString m_parameter;
    bool m_internal = false;
};

using FTPCommandPtr = std::shared_ptr<FTPCommand>;
