/*
 * Keeps what was learned about each site in hash tables held in memory, so that later items on the
 * same site need not ask again. The Add functions go through writable(), which creates the tables
 * on demand, while the getters only read and answer with a "nothing stored" value when there are
 * no tables or no entry. Both sides build their keys with the same two helpers, so an entry is
 * found under another spelling of its letter case. The tables are one shared object without a
 * lock.
 */
#include "ParserCache.h"

#include <foundation/mURLs.h>

#include <QHash>

#include <memory>

namespace ParserCache {

namespace {

struct Tables
{
    QHash<QString, int> pageRanks;
    QHash<QString, int> alexaRanks;
    QHash<QString, bool> hasSitemap;
    QHash<QString, double> domainCreation;
    QHash<QString, QString> alexaEmails;
    QHash<QString, qint64> inLinks;
    QHash<QString, bool> dmozListing;
};

// Null until Init, Clear or the first write. The reference to the pointer itself is returned so
// that those can replace the object.
std::unique_ptr<Tables> &tables()
{
    static std::unique_ptr<Tables> t;
    return t;
}

// Writes before Init create the cache: a value handed in is never lost.
Tables &writable()
{
    if (!tables())
        tables() = std::make_unique<Tables>();
    return *tables();
}

// Path and closing slash are part of this key, so "example.com" and "example.com/" are two
// entries; callers must write and read with the same form of the URL.
QString key(const QString &url)
{
    return mURLs::StripURLPrefix(url).toCaseFolded();
}

// Reduced to the host, so any page of a site finds its sitemap flag.
QString hostKey(const QString &url)
{
    return mURLs::GetDomainName(url).toCaseFolded();
}

// The member pointer selects the table, so one function serves tables of different value types;
// the caller supplies the value that means "nothing stored".
template <class T>
T lookup(QHash<QString, T> Tables::*table, const QString &k, T missing)
{
    if (!tables())
        return missing;
    return ((*tables()).*table).value(k, missing);
}

} // namespace

void Init()
{
    if (!tables())
        tables() = std::make_unique<Tables>();
}

void Clear()
{
    // Replaces the whole object, which also creates it when there was none; references obtained
    // from writable() before are dead afterwards.
    tables() = std::make_unique<Tables>();
}

// A second value for the same key replaces the first, here and in the other Add functions.
void AddPageRank(const QString &url, int value) { writable().pageRanks.insert(key(url), value); }
void AddAlexaRank(const QString &url, int value) { writable().alexaRanks.insert(key(url), value); }
void AddSitemap(const QString &url, bool value) { writable().hasSitemap.insert(hostKey(url), value); }
void AddDomainCreation(const QString &url, double seconds) { writable().domainCreation.insert(key(url), seconds); }
void AddAlexaEmail(const QString &url, const QString &email) { writable().alexaEmails.insert(key(url), email); }
void AddInLinks(const QString &url, qint64 value) { writable().inLinks.insert(key(url), value); }
void AddDMOZListing(const QString &url, bool listed) { writable().dmozListing.insert(key(url), listed); }

int GetPageRank(const QString &url) { return lookup(&Tables::pageRanks, key(url), -1); }
int GetAlexaRank(const QString &url) { return lookup(&Tables::alexaRanks, key(url), -1); }
double GetDomainCreation(const QString &url) { return lookup(&Tables::domainCreation, key(url), 0.0); }
qint64 GetInLinks(const QString &url) { return lookup(&Tables::inLinks, key(url), qint64(-1)); }
QString GetAlexaEmail(const QString &url) { return lookup(&Tables::alexaEmails, key(url), QStringLiteral("N/A")); }

int GetSitemap(const QString &url)
{
    if (!tables())
        return -1;
    // The lookup goes by iterator because a bool has no third value: a stored false must come back
    // as 0, not as -1.
    const auto it = tables()->hasSitemap.constFind(hostKey(url));
    return it == tables()->hasSitemap.constEnd() ? -1 : (it.value() ? 1 : 0);
}

int GetDMOZListing(const QString &url)
{
    if (!tables())
        return -1;
    const auto it = tables()->dmozListing.constFind(key(url));
    return it == tables()->dmozListing.constEnd() ? -1 : (it.value() ? 1 : 0);
}

} // namespace ParserCache
