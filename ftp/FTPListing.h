#pragma once

#include "FTPListItem.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

// One directory listing: the remote directory that was listed, the text as it arrived and one entry
// per valid line. Filtered and copied listings share their entries with the source.
class FTPListing
{
public:
    // Invalid lines are logged at most this often per listing; the rest are counted.
    static constexpr int kMaxLoggedLines = 20;
    static constexpr int kMaxLoggedData = 1000;

    FTPListing() = default;
    explicit FTPListing(const QString &path) : m_path(path) {}
    // maxEntries above 0: parsing stops at the first valid entry beyond it, and Overflow() says so.
    FTPListing(const QString &path, const QString &text, qsizetype maxEntries = 0);
    // The entries whose Visible() equals `visible`.
    FTPListing(const FTPListing &source, bool visible);

    QString Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }
    void Parse(const QString &text);
    void Parse(const QString &text, qsizetype maxEntries);
    // The text held more valid entries than the cap of the last Parse; the entries are the first ones.
    bool Overflow() const { return m_overflow; }
    QString Text() const { return m_text; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Throws OutOfBoundsException outside 0 .. Count() - 1.
    std::shared_ptr<FTPListItem> Item(int index) const;
    FTPListing VisibleFiles() const { return FTPListing(*this, true); }
    FTPListing InvisibleFiles() const { return FTPListing(*this, false); }
    bool IsValid() const { return m_valid; }
    operator QString() const { return m_path; }

private:
    QList<std::shared_ptr<FTPListItem>> m_items;
    QString m_path;
    QString m_text;
    bool m_valid = false;
    bool m_overflow = false;
};
Q_DECLARE_METATYPE(std::shared_ptr<FTPListing>)
