#pragma once

#include <platform/Dictionary.h>

// The session state of one control connection, handed to every action with each command and reply.
// A value that is read before it was set is stored with its default first.
class FTPStatus : public platform::Dictionary
{
public:
    QVariant Retrieve(const QString &key, const QVariant &defaultValue);
    void Set(const QString &key, const QVariant &value) { SetValue(key, value); }
    bool HasSetting(const QString &key) const { return HasKey(key); }

    bool LoggedIn() { return Retrieve(QStringLiteral("LoggedIn"), false).toBool(); }
    void SetLoggedIn(bool value) { Set(QStringLiteral("LoggedIn"), value); }
    QString CurrentDirectory() { return Retrieve(QStringLiteral("CurrentDirectory"), QString()).toString(); }
    void SetCurrentDirectory(const QString &value) { Set(QStringLiteral("CurrentDirectory"), value); }
    // The session sends and reads its commands and replies in UTF-8 (negotiated, or chosen by the owner);
    // else in Latin-1, and a command that Latin-1 cannot hold is never sent.
    bool UTF8() { return Retrieve(QStringLiteral("UTF8"), false).toBool(); }
    void SetUTF8(bool value) { Set(QStringLiteral("UTF8"), value); }
    double TransferOffset() { return Retrieve(QStringLiteral("TransferOffset"), 0.0).toDouble(); }
    void SetTransferOffset(double value) { Set(QStringLiteral("TransferOffset"), value); }
    double TransferMax() { return Retrieve(QStringLiteral("TransferMax"), 0.0).toDouble(); }
    void SetTransferMax(double value) { Set(QStringLiteral("TransferMax"), value); }
};
