#pragma once

#include <QString>

// What the details sockets found per domain, for the rest of the application's run: site PageRank,
// traffic rank, creation date, contact address, in-link count, directory listing and sitemap flag.
// Written by the windows that handle the sockets' events; read by the sockets when they build an
// item's requests. Keys ignore letter case: mURLs::StripURLPrefix of the text (path and trailing "/"
// kept), for the sitemap flag mURLs::GetDomainName (the bare host). Main thread only.
namespace ParserCache {

// Creates the cache when there is none; keeps what it holds.
void Init();
// Empties everything.
void Clear();

void AddPageRank(const QString &url, int value);
void AddAlexaRank(const QString &url, int value);
void AddSitemap(const QString &url, bool value);
void AddDomainCreation(const QString &url, double seconds);
void AddAlexaEmail(const QString &url, const QString &email);
void AddInLinks(const QString &url, qint64 value);
void AddDMOZListing(const QString &url, bool listed);

// -1 when nothing is stored (also before the cache exists, for every getter below).
int GetPageRank(const QString &url);
int GetAlexaRank(const QString &url);
// 1 true, 0 false, -1 nothing stored.
int GetSitemap(const QString &url);
// 0 when nothing is stored.
double GetDomainCreation(const QString &url);
qint64 GetInLinks(const QString &url);
// "N/A" when nothing is stored.
QString GetAlexaEmail(const QString &url);
// -1 nothing stored, else 1 or 0 (no caller reads it back yet; tests do).
int GetDMOZListing(const QString &url);

} // namespace ParserCache
