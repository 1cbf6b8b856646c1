#pragma once

#include <platform/FolderItem.h>

#include <QString>

// The program's own block in a site folder's ".htaccess": the lines between the start and end
// marker lines set the preferred host form by a permanent redirect, the 404 page, whether directory
// listings are hidden, and forbid access to the file itself. Every other line is the user's: it is
// kept in OtherContent and written back, byte for byte, before the new block. Made fresh for each
// load, save or analysis, on the main thread.
class chtaccessReader final
{
public:
    static constexpr int domainNoPreference = 0;
    static constexpr int domainWWW = 1;        // "www." + domain is the site's host
    static constexpr int domainNonWWW = 2;

    static const QString kStartMarker;         // "####--- Orvatna ---####"
    static const QString kEndMarker;           // "####--- /Orvatna ---####"

    // Reads ".htaccess" of the folder when both exist, from the site folder with its checks
    // (platform::SiteFolder::read; a link that leads out is read through). False when the file exists but
    // was not read (a named pipe, a device, a file over the limit, a read error, a replaced folder): the model
    // then holds nothing of it, a caller must not write the block over it, and ReadRefusal() says why.
    bool ParseFromFile(const platform::FolderItem &folder);
    // "<path> was not read: <why>" when the last ParseFromFile found .htaccess and did not read it; empty otherwise.
    QString ReadRefusal() const { return m_readRefusal; }
    // When the last ParseFromFile read nothing because the site folder was replaced since it was pinned: the
    // text that names that folder, as a write there is refused with (platform::siteFolderReplacedText); empty
    // otherwise.
    QString FolderReplaced() const { return m_folderReplaced; }
    // Takes the first block's settings into the fields; the text outside every block becomes
    // OtherContent (markers compared without regard to letter case). A block is a start marker
    // followed by an end marker with no marker between: the last such pair, and earlier ones that
    // hold only the program's own lines. A lone marker, and the text between two of them, stays the
    // user's text, so a save never makes a block of it.
    void ParseContent(const QString &text);
    // Writes OtherContent and a new block as ".htaccess" into the folder, replacing the file by way
    // of a temporary file. Reduces domain to its bare host first. False, writing nothing, when the
    // folder is missing, when the file (or a link on its path) resolves outside the folder, or when the
    // file cannot be written; error then says why.
    bool WriteContent(const platform::FolderItem &folder, QString *error = nullptr);
    // The text WriteContent writes (after reducing domain).
    QString BuildContent();
    // Writes OtherContent alone as ".htaccess": the program's block goes, the user's text stays as
    // read. The same failures as WriteContent.
    bool RemoveContent(const platform::FolderItem &folder, QString *error = nullptr);

    int preferredDomain = domainNoPreference;
    QString ErrorDocument404;                  // URL path of the 404 page ("/missing.html"); empty: none
    QString domain;                            // set by the caller, never read from the file
    bool doHideDirectoryListings = false;
    QString OtherContent;                      // the user's text outside the block

private:
    bool save(const platform::FolderItem &folder, const QString &text, QString *error) const;

    bool m_unreadable = false;                 // the last ParseFromFile found a file it could not read
    QString m_readRefusal;
    QString m_folderReplaced;
    bool m_singleByte = false;                 // the file read was not UTF-8: written back the same way
};
