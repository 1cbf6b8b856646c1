#pragma once

// Saved FTP accounts: settings values under FTP_Accounts ("Accounts" holding "AccountItem" elements).
// Passwords live in the credential store (platform::SecretStore), keyed by server and login; the settings
// file's "pass" child is written empty, except for a password read from an older file's "pass" that the
// store has not yet confirmed (so a failed store write never loses it).

#include <foundation/TransportableItem.h>

#include <platform/SecretStore.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

class FTPAccountItem : public TransportableItem
{
public:
    QString Name;
    QString server;
    QString password;
    QString login;
    bool secure = false;
    QString directory;

    int Type() const override { return 0; }
    XmlNodePtr AsXMLElement() const override;
    // Reads by position (directory, login, name, pass, secure, server); names are not looked at. An empty
    // "pass" leaves the password to FetchPassword: the settings file is read at start, and the store is
    // asked only when a list of accounts opens (a locked or absent keyring must not hold up the start).
    void Constructor(const xmlNode *node) override;
    // Reads the password from the store when none is held; nothing found leaves it empty.
    void FetchPassword(platform::SecretStore &store);

    // The password came from an older file's "pass" and is not yet in the store.
    bool LegacyPassword() const { return m_legacy; }
    // Puts a non-empty password into the store; on success the legacy "pass" is dropped from the next save.
    platform::SecretStore::Result StorePassword(platform::SecretStore &store);

    // The fields as read or last saved, so that a list applies only its own changes (null: a new account).
    struct Fields {
        QString Name, server, login, directory;
        bool secure = false;
        bool operator==(const Fields &) const = default;
    };
    Fields CurrentFields() const { return {Name, server, login, directory, secure}; }
    const std::optional<Fields> &Origin() const { return m_origin; }
    void SetOrigin(std::optional<Fields> origin) { m_origin = std::move(origin); }

private:
    bool m_legacy = false;
    std::optional<Fields> m_origin;
};

using FTPAccountItemPtr = std::shared_ptr<FTPAccountItem>;

class FTPAccounts : public TransportableItem
{
public:
    FTPAccounts() = default;
    explicit FTPAccounts(QList<FTPAccountItemPtr> items) : AccountItems(std::move(items)) {}

    QList<FTPAccountItemPtr> AccountItems;

    int Type() const override { return 0; }
    XmlNodePtr AsXMLElement() const override;
    void Constructor(const xmlNode *node) override;
    FTPAccountItemPtr Item(int index) const;
    int Count() const { return static_cast<int>(AccountItems.size()); }

    static void RegisterDecoders();
    static QString NewAccountName() { return QStringLiteral("New Account"); }

    // A working copy of the stored list (each account's origin set), for a window to edit.
    static std::shared_ptr<FTPAccounts> LoadCopy();
    // Applies the edits of a list loaded by LoadCopy to the stored list as it is now: accounts removed
    // from the copy are removed, changed ones replaced, new ones appended; accounts another list added
    // stay. Passwords go to the store first; a failed write is told through the dialog service with the
    // store's reason (Tell::Now), or kept for TellUnremembered when the account is used (Tell::Later: a
    // list that saves while the user types must not put a box over the field). A removed account's secret
    // is deleted unless another account keeps that server and login. False when the settings file could
    // not be written.
    enum class Tell { Now, Later };
    static bool SaveEdits(const QList<FTPAccountItemPtr> &loaded, const QList<FTPAccountItemPtr> &edited, Tell tell = Tell::Now);
    // Tells, once a run for each account and password, that the store refused an account's password at
    // its last save; parent: the window in front.
    static void TellUnremembered(const QList<FTPAccountItemPtr> &accounts, QWidget *parent = nullptr);
};
