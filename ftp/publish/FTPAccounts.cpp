/*
 * Keeps the list of saved FTP accounts, converts it to and from XML, and moves passwords between
 * memory and the credential store. Text fields travel as Base64 and are read back by child
 * position, so writer and reader must agree on the order. A window edits the list from LoadCopy
 * and hands it to SaveEdits, which merges the changes into the stored list by each account's
 * origin, writes the passwords, and saves the preferences last. Passwords the store refuses are
 * noted in a table that lasts as long as the process, and TellUnremembered reports from it.
 */
#include "FTPAccounts.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>

#include <platform/Dialogs.h>

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

// Wraps the Base64 at 76 characters with no trailing break: 60 bytes of UTF-8 give 80 characters,
// so one line of 76 and one of 4. Empty text stays empty.
QString encode(const QString &text)
{
    const QByteArray b64 = text.toUtf8().toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        if (i)
            lines += '\n';
        lines += b64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

QString decode(const QString &text)
{
    QByteArray compact = text.toLatin1();
    // Line breaks and blanks go before decoding, so text wrapped by encode or indented in the file
    // reads the same.
    compact.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
    return QString::fromUtf8(QByteArray::fromBase64(compact));
}

QString accountsKey()
{
    return QString::fromLatin1(PreferenceKeys::kFTPAccounts);
}

bool sameLogin(const FTPAccountItem &a, const FTPAccountItem &b)
{
    return a.server == b.server && a.login == b.login;
}

} // namespace

XmlNodePtr FTPAccountItem::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("AccountItem"));
    const QString pass = m_legacy ? encode(password) : QString();
    // The order of these children is the format itself. Constructor takes the child at index 4 as
    // secure and at index 5 as server, so moving or leaving out one would put later values into
    // the wrong fields.
    const std::array<std::pair<const char *, QString>, 6> children{{
        {"directory", encode(directory)},
        {"login", encode(login)},
        {"name", encode(Name)},
        {"pass", pass},
        {"secure", secure ? QStringLiteral("1") : QStringLiteral("0")},
        {"server", encode(server)},
    }};
    for (const auto &[name, text] : children) {
        // An empty field is an element with no content at all, not one holding an empty text node.
        const QString childName = QString::fromLatin1(name);
        TransportManager::AppendChild(element.get(), text.isEmpty() ? TransportManager::NewXMLElement(childName)
                                                                    : TransportManager::NewTextElement(childName, text));
    }
    return element;
}

void FTPAccountItem::Constructor(const xmlNode *node)
{
    // Reset first, so an object used again keeps none of these values when the node is null or has
    // fewer than six children.
    Name.clear();
    server.clear();
    password.clear();
    login.clear();
    secure = false;
    directory.clear();
    m_legacy = false;
    if (!node)
        return;
    std::array<QString, 6> texts;
    int position = 0;
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child && position < 6;
         child = TransportManager::NextElement(child), ++position)
        texts[static_cast<size_t>(position)] = TransportManager::NodeText(child);
    directory = decode(texts[0]);
    login = decode(texts[1]);
    Name = decode(texts[2]);
    // Compared as a number: "1" and "1.0" are true, while "0", "true" and an empty child are
    // false.
    secure = texts[4].trimmed().toDouble() == 1.0;
    server = decode(texts[5]);
    if (!texts[3].trimmed().isEmpty()) {
        password = decode(texts[3]);
        m_legacy = true;
    }
}

void FTPAccountItem::FetchPassword(platform::SecretStore &store)
{
    if (!password.isEmpty())
        return;
    const auto found = store.Read(server, login);
    if (found.ok())
        password = found.secret;
}

platform::SecretStore::Result FTPAccountItem::StorePassword(platform::SecretStore &store)
{
    // An empty password counts as success and leaves the store untouched, so saving an account
    // whose password could not be read does not overwrite its secret.
    if (password.isEmpty()) {
        platform::SecretStore::Result nothing;
        nothing.status = platform::SecretStore::Status::Ok;
        return nothing;
    }
    auto result = store.Write(server, login, password);
    if (result.ok())
        m_legacy = false;
    return result;
}

XmlNodePtr FTPAccounts::AsXMLElement() const
{
    XmlNodePtr element = TransportManager::NewXMLElement(QStringLiteral("Accounts"));
    for (const FTPAccountItemPtr &item : AccountItems)
        if (item)
            TransportManager::AppendChild(element.get(), item->AsXMLElement());
    return element;
}

void FTPAccounts::Constructor(const xmlNode *node)
{
    AccountItems.clear();
    if (!node)
        return;
    for (const xmlNode *child = TransportManager::FirstChildElement(node); child; child = TransportManager::NextElement(child)) {
        auto item = std::make_shared<FTPAccountItem>();
        item->Constructor(child);
        AccountItems.append(std::move(item));
    }
}

FTPAccountItemPtr FTPAccounts::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return AccountItems.at(index);
}

void FTPAccounts::RegisterDecoders()
{
    TransportManager::registerDecoder(QStringLiteral("Accounts"), [] { return std::make_shared<FTPAccounts>(); });
    TransportManager::registerDecoder(QStringLiteral("AccountItem"), [] { return std::make_shared<FTPAccountItem>(); });
}

std::shared_ptr<FTPAccounts> FTPAccounts::LoadCopy()
{
    // With nothing stored the caller gets an empty list, not null.
    auto copy = std::make_shared<FTPAccounts>();
    const auto stored = std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(accountsKey()));
    if (!stored)
        return copy;
    // Through the XML form, so the copy shares nothing with the stored value.
    XmlNodePtr element = stored->AsXMLElement();
    copy->Constructor(element.get());
    for (int i = 0; i < copy->Count(); ++i) {
        copy->AccountItems[i]->SetOrigin(copy->AccountItems[i]->CurrentFields());
        // The stored object may hold a password typed in this session; otherwise the store has it.
        if (const auto original = stored->Item(i))
            copy->AccountItems[i]->password = original->password;
        // Must follow the assignment above: FetchPassword returns at once when a password is held,
        // so one typed in this session wins over the store's.
        copy->AccountItems[i]->FetchPassword(platform::SecretStore::Current());
    }
    return copy;
}

namespace {

// The passwords the store refused, by account and password, with the store's reason.
QHash<QString, QString> &unremembered()
{
    static QHash<QString, QString> refused;
    return refused;
}

// Keyed by the account too, so two accounts with one login are each told.
QString unrememberedKey(const FTPAccountItem &item)
{
    // The password is part of the key, so a different password that is refused in turn counts as
    // new and is told again.
    return item.Name + u'\n' + platform::SecretStore::KeyFor(item.server, item.login) + u'\n' + item.password;
}

} // namespace

void FTPAccounts::TellUnremembered(const QList<FTPAccountItemPtr> &accounts, QWidget *parent)
{
    // Told once a run for each account's password: a list that saves on every change would otherwise repeat it.
    static QSet<QString> told;
    for (const FTPAccountItemPtr &item : accounts) {
        if (!item)
            continue;
        const QString key = unrememberedKey(*item);
        const auto refused = unremembered().constFind(key);
        if (refused == unremembered().cend() || told.contains(key))
            continue;
        told.insert(key);
        const QString reason = refused.value();
        platform::Dialogs::messageBox(QStringLiteral("The password of \"%1\" cannot be remembered.").arg(item->Name),
                                      QStringLiteral("The desktop's credential store did not take it (%1). The server, user name, "
                                                     "folder and secure setting are saved; type the password again when you "
                                                     "next use the account.")
                                          .arg(reason),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, parent);
    }
}

bool FTPAccounts::SaveEdits(const QList<FTPAccountItemPtr> &loaded, const QList<FTPAccountItemPtr> &edited, Tell tell)
{
    auto stored = std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(accountsKey()));
    // The merge starts from the list as stored now, not as loaded, which is how accounts saved by
    // another window in the meantime survive.
    QList<FTPAccountItemPtr> result = stored ? stored->AccountItems : QList<FTPAccountItemPtr>();
    result.removeAll(nullptr);

    // Fields leaves the password out, so an account whose password alone changed still finds its
    // stored entry.
    auto findOrigin = [&](const FTPAccountItem::Fields &origin) -> qsizetype {
        for (qsizetype i = 0; i < result.size(); ++i)
            if (result[i]->CurrentFields() == origin)
                return i;
        return -1;
    };

    QList<FTPAccountItemPtr> removed;
    for (const FTPAccountItemPtr &item : loaded) {
        // The lists are compared by pointer: edited must hold the very objects of loaded, as an
        // equal copy would count the original as removed.
        if (!item || edited.contains(item) || !item->Origin())
            continue;
        const qsizetype at = findOrigin(*item->Origin());
        if (at >= 0) {
            removed.append(result.takeAt(at));
        }
    }
    for (const FTPAccountItemPtr &item : edited) {
        if (!item)
            continue;
        // An account loaded as "A" and renamed "B" still has "A" in its origin, so it replaces the
        // stored "A" in place. Without an origin, or when the stored entry has changed since, it
        // is appended.
        const qsizetype at = item->Origin() ? findOrigin(*item->Origin()) : -1;
        if (at >= 0)
            result[at] = item;
        else
            result.append(item);
        // Moves the origin on to what is being saved, so a second save from the same open list
        // finds this entry instead of appending it again.
        item->SetOrigin(item->CurrentFields());
    }

    platform::SecretStore &store = platform::SecretStore::Current();
    // Runs over the whole merged list, not just the edits, so a password refused earlier gets
    // another try at each save. It comes before the preferences are saved because success clears
    // the mark that makes AsXMLElement write "pass".
    for (const FTPAccountItemPtr &item : result) {
        const auto written = item->StorePassword(store);
        if (written.ok())
            unremembered().remove(unrememberedKey(*item));
        else
            unremembered().insert(unrememberedKey(*item), written.error);
    }
    if (tell == Tell::Now)
        TellUnremembered(result);
    for (const FTPAccountItemPtr &gone : removed) {
        // Two accounts may share one secret: with "Site" and "Blog" on the same server and login,
        // removing "Blog" must leave the password for "Site".
        const bool shared = std::any_of(result.cbegin(), result.cend(), [&](const FTPAccountItemPtr &kept) { return sameLogin(*kept, *gone); });
        if (!shared)
            store.Remove(gone->server, gone->login);
    }

    Preferences::setObjectValue(accountsKey(), std::make_shared<FTPAccounts>(result));
    return Preferences::Save();
}
