#pragma once

#include <platform/FolderItem.h>
#include <platform/Date.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The whole text of one page file in memory, as the file's bytes and the charset the page declares
// (a byte-order mark, else its Content-Type or charset meta tag, else UTF-8). Bytes outside an edit
// are never touched, so a load and save is byte-identical (invalid UTF-8 included), and a page whose
// bytes did not change is not written at all. Base class of HTMLFileParser; one object per page and
// task, used by one thread.
//
// Positions: byte offsets counted from 0 wherever a name says Byte or the argument is a QByteArray
// offset (what the page indexer stores); character positions counted from 1 elsewhere (a UTF-8
// page counts the bytes that begin a character, so a stray lead byte counts as one and a stray
// continuation byte as none; a UTF-16 or UTF-32 page counts its code units, a surrogate pair as one
// and a lone surrogate as one, so every position falls on a code-unit boundary; other charsets count
// the decoded text's code points).
class fileParser
{
public:
    virtual ~fileParser() = default;

    // Sets the file (also when the load fails). False for a nil or missing file or a read error; a
    // file of 0 bytes answers true and leaves Content as it was. Only a regular file is read, opened so that
    // it cannot block, and one over the page limit (platform::kMaxSiteFileBytes) is refused unread: a named
    // pipe, a device or a huge file gives false, LastError() saying why.
    bool LoadFile(const platform::FolderItem &file);
    // Writes Content over the loaded file through a temporary file in the same folder that is
    // renamed over it (the page keeps its permissions; a symbolic link keeps pointing at it). A page
    // whose bytes equal those loaded is not written and answers true. False, with LastError() set and
    // the file as it was, when there is no file, it is gone, or the write fails; never creates a file.
    bool SaveFile();
    // The site folder the page lies in. Once set, LoadFile and SaveFile reach the page from the folder's
    // descriptor (platform::SiteFolder): a folder on the way or the page itself that is a link is followed
    // only when it stays inside, else the page is refused, LastError() says "<page> is a link to a file
    // outside the site folder" and RefusedOutside() is true; a page not below it by its name is refused too.
    // A site folder replaced since it was pinned (platform::SiteFolderPin) refuses every page:
    // RefusedReplaced() is true and LastError() (and LastErrorCause()) names the folder.
    void SetSiteFolder(const platform::FolderItem &folder) { m_siteFolder = folder; }
    bool RefusedOutside() const { return m_refusedOutside; }
    bool RefusedReplaced() const { return m_refusedReplaced; }
    QString LastError() const { return m_lastError; }
    // A failed write's cause alone ("the disk is full"), for a list that names the page itself;
    // LastError() for any other failure.
    QString LastErrorCause() const { return m_lastCause.isEmpty() ? m_lastError : m_lastCause; }

    // The loaded file's size and modification date as its open handle saw them when it was read, so
    // that indexing need not look the file up by name again; none when the page came from
    // LoadContent, the last load failed, or SaveFile has written the file since.
    struct FileFacts
    {
        QString path; // the file's NativePath
        platform::Date modified;
        qint64 size = 0;
    };
    const std::optional<FileFacts> &LoadedFileFacts() const { return m_fileFacts; }

    // Sets Content (and the charset and XHTML flag from it) without a file; always true.
    bool LoadContent(const QByteArray &bytes);

    const QByteArray &Content() const { return m_content; }
    // Replaces the bytes; the charset stays the one found at load.
    void SetContent(const QByteArray &bytes) { m_content = bytes; }
    // Content decoded with the page's charset.
    QString ContentText() const { return m_encoding.Decode(m_content); }
    const platform::TextEncoding &Encoding() const { return m_encoding; }
    // Text in and out of the page's charset; characters the charset cannot hold become "&#N;".
    QString DecodeText(const QByteArray &bytes) const { return m_encoding.Decode(bytes); }
    QByteArray EncodeText(const QString &text) const { return m_encoding.Encode(text); }
    // Whether Content differs from the bytes last loaded.
    bool IsModified() const { return m_content != m_loaded; }

    // Whether the page's charset is UTF-16 or UTF-32: ASCII tag searches cannot read text encoded in it.
    bool HasWideCharset() const;

    // Whether Content, as last loaded, declares an XHTML document type.
    bool isXHTML() const { return m_isXHTML; }

    // Replaces the first occurrence of find (letter case ignored) by replacement.
    void ReplaceSimpleText(const QString &find, const QString &replacement);

    // Characters (see above) in the first byteOffset bytes of Content.
    int CharacterCount(int byteOffset) const;
    // The byte offset of the 1-based character position (past the end: Content's size).
    int ByteOffsetOfCharacter(int position) const;

protected:
    // 1-based character positions: with length > 0 the characters start .. start+length-1 are
    // replaced; with length 0 the text is inserted after the first start characters.
    void ReplaceAt(int start, int length, const QString &text);
    // length characters from the 1-based start (fewer at the end, "" past it).
    QString GetText(int start, int length) const;
    // Whether the pattern matches Content; the replacements are not applied. A pattern the engine
    // rejects is shown to the user and answers false.
    bool Replace(const QString &pattern, const QStringList &replacements);
    // Empty in the design too; nothing calls them.
    void InsertAt(int /*position*/, const QString & /*text*/) {}
    void ReplaceOrInsertAt() {}
    // Splices bytes over a 0-based byte range of Content.
    void ReplaceBytes(int offset, int length, const QByteArray &bytes);

    static bool IsXHTMLFile(const QByteArray &bytes);
    // 0-based offset of needle in haystack at or after from, ASCII letter case ignored; -1 when absent.
    static int FindBytes(const QByteArray &haystack, const QByteArray &needle, int from = 0);
    void setLastError(const QString &text)
    {
        m_lastError = text;
        m_lastCause.clear();
        m_refusedOutside = false;
        m_refusedReplaced = false;
    }

    platform::FolderItem myFile; // the file last given to LoadFile; nil before

private:
    void takeBytes(const QByteArray &bytes);
    bool loadFromSiteFolder(const platform::FolderItem &file);
    bool saveIntoSiteFolder();
    void refuseOutside(const QString &path);
    void refuseReplaced(const QString &folder);

    QByteArray m_content;
    QByteArray m_loaded; // the bytes as read, to tell whether the page changed
    platform::TextEncoding m_encoding = platform::TextEncoding::UTF8();
    bool m_isXHTML = false;
    QString m_lastError;
    QString m_lastCause;
    std::optional<FileFacts> m_fileFacts;
    platform::FolderItem m_siteFolder; // nil: the page is read and written by its path
    bool m_refusedOutside = false;
    bool m_refusedReplaced = false;
};
