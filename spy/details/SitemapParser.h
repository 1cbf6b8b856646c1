#pragma once

#include <platform/FolderItem.h>

#include <QByteArray>
#include <QString>

#include <vector>

// One entry of an XML sitemap (a <url> of a urlset, or a <sitemap> of an index): its loc, priority,
// changefreq and lastmod, texts exactly as written (a padded loc keeps its blanks). Priority 0 when
// absent or not a number; there is no other default.
class SitemapURLItem
{
public:
    SitemapURLItem() = default;
    SitemapURLItem(QString url, float priority, QString modified, QString frequency)
        : m_url(std::move(url)), m_priority(priority), m_modified(std::move(modified)), m_frequency(std::move(frequency))
    {
    }
    QString GetURL() const { return m_url; }
    QString GetFrequency() const { return m_frequency; }
    QString GetModificationDate() const { return m_modified; }
    float GetPriority() const { return m_priority; }

private:
    QString m_url;
    float m_priority = 0;
    QString m_modified;
    QString m_frequency;
};

// Reads one sitemap document (a urlset or a sitemap index; plain or gzip) into its entries, one per
// element child of the root, in document order. A streaming libxml2 reader with no network, no DTD
// and no entity expansion: a document with a DOCTYPE (an inside or outside DTD, entity declarations)
// is refused before any entry is read. Text past MaximumBytes (after inflating) is refused at the
// cap. One parser per document; main thread or any one thread.
class SitemapParser
{
public:
    static constexpr qint64 kDefaultMaximumBytes = qint64(50) << 20;

    // Why LoadFile read nothing: -1 missing or unusable file, -2 not readable; other loads keep it.
    int LastError = 0;
    // The largest document accepted, in bytes after inflating.
    qint64 MaximumBytes = kDefaultMaximumBytes;
    // Entries kept at most (0: no limit); later ones are read over and dropped.
    int MaximumEntries = 0;

    void LoadFile(const platform::FolderItem &file);
    // True when the bytes were read as a well-formed, acceptable document (its entries are added);
    // false for empty, refused or malformed input, which adds nothing.
    bool LoadString(const QByteArray &text);

    int Count() const { return static_cast<int>(m_items.size()); }
    QString GetURL(int index) const { return m_items[static_cast<size_t>(index)].GetURL(); }
    float GetPriority(int index) const { return m_items[static_cast<size_t>(index)].GetPriority(); }
    // The first entry whose loc equals url, letter case ignored and nothing else; null when none.
    const SitemapURLItem *HasURL(const QString &url) const;
    const std::vector<SitemapURLItem> &Items() const { return m_items; }

    // Whether the document read was a sitemap index (root element "sitemapindex").
    bool IsIndex() const { return m_isIndex; }
    // Why the last load failed ("" after a success): for logs and tests.
    QString FailureReason() const { return m_failure; }

private:
    std::vector<SitemapURLItem> m_items;
    bool m_isIndex = false;
    QString m_failure;
};
