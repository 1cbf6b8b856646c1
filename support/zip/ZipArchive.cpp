/*
 * Opens, closes and searches a zip archive, and builds entry paths and Mac extra fields. The Open
 * forms lead to two that check their input; openStream then has z_readDirectory fill the entry
 * list, while an empty source starts a new archive. entriesRead marks the archive as open: while
 * it is set another Open is refused, and lookups by number or path raise without it. Changes to an
 * existing file reach it at Close only after the directory was written.
 */
#include "ZipArchive.h"

#include "RsrcForkStreams.h"
#include "VimtFolderItem.h"
#include "ZipEntry.h"
#include "ZipExtraField.h"
#include "ZipFolderItem.h"
#include "ZipSeqOutputStream.h"

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>

#include <QFile>

#include <exception>

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    // An exception leaving a destructor would end the program, so a failure is dropped here; call
    // Close first to learn whether writing worked.
    try {
        // A new archive lives under a temporary name until Close succeeds; a failed Close removes it.
        Close();
    } catch (const std::exception &) {
    }
}

bool ZipArchive::Open(const QString &path, bool scanLocalHeaders, bool mergeDitto)
{
    if (path.isEmpty()) {
        if (entriesRead) {
            errmsg = QStringLiteral("Unexpected error (exception)");
            return false;
        }
        errmsg = QStringLiteral("No file specified");
        return false;
    }
    return Open(platform::FolderItem(path), false, nullptr, scanLocalHeaders, mergeDitto);
}

bool ZipArchive::Open(const platform::FolderItem &file, bool writable)
{
    return Open(file, writable, nullptr, false, true);
}

bool ZipArchive::OpenBytes(const QByteArray &bytes, bool scanLocalHeaders, bool mergeDitto)
{
    return Open(std::make_unique<platform::BinaryStream>(bytes), scanLocalHeaders, mergeDitto);
}

bool ZipArchive::Open(std::unique_ptr<platform::BinaryStream> stream, bool scanLocalHeaders, bool mergeDitto)
{
    return Open(std::move(stream), false, nullptr, scanLocalHeaders, mergeDitto);
}

bool ZipArchive::Open(std::unique_ptr<platform::BinaryStream> stream, bool writable,
                      const platform::TextEncoding *nameEncoding, bool scanLocalHeaders, bool mergeDitto)
{
    errmsg.clear();
    if (entriesRead) {
        errmsg = QStringLiteral("Unexpected error (exception)"); // the open archive is left as it is
        return false;
    }
    if (!stream) {
        errmsg = QStringLiteral("No stream specified");
        return false;
    }
    d.theFile = platform::FolderItem();
    d.setArchiveEncoding(nameEncoding);
    if (stream->Length() == 0) {
        d.zipStream = std::move(stream);
        d.zipStream->SetLittleEndian(true);
        // Slot 0 is a null filler, so that entry numbers start at 1.
        d.entries_1.assign(1, nullptr);
        centralDirCorrupted = false;
        comment_.clear();
        entriesRead = true;
        justCreated = true;
        writeMode = writable;
        d.dirty = writable;
        return true;
    }
    return openStream(std::move(stream), writable, scanLocalHeaders, mergeDitto);
}

bool ZipArchive::Open(const platform::FolderItem &file, bool writable, const platform::TextEncoding *nameEncoding,
                      bool scanLocalHeaders, bool mergeDitto)
{
    errmsg.clear();
    if (entriesRead) {
        errmsg = QStringLiteral("Unexpected error (exception)");
        return false;
    }
    if (file.isNull()) {
        errmsg = QStringLiteral("No file specified");
        return false;
    }
    d.setArchiveEncoding(nameEncoding);
    if (writable) {
        // Never in place: a new archive gets a temporary name, a change works on a copy (writing side).
        if (!file.Exists() || (!file.IsFolder() && file.Length() == 0)) {
            // A missing file and one of length 0 both become a new archive; theFile then names the
            // wanted file, not the temporary one.
            if (!Create(file.NativePath()))
                return false;
            d.theFile = file;
            return true;
        }
        auto stream = platform::BinaryStream::Open(file.NativePath(), false);
        if (!stream) {
            errmsg = QStringLiteral("Opening the archive file failed");
            return false;
        }
        if (!openStream(std::move(stream), true, scanLocalHeaders, mergeDitto))
            return false;
        d.theFile = file;
        archivePath = file.NativePath();
        workPath.clear();
        committed = true;
        // Follows writeMode, not writable, because openStream turns writing off for a corrupted
        // directory and then nothing will be changed.
        needCopy = writeMode;
        return true;
    }
    if (writable && !file.Exists()) {
        auto stream = platform::BinaryStream::Create(file.NativePath());
        if (!stream) {
            errmsg = QStringLiteral("Creating the archive file failed");
            return false;
        }
        d.theFile = file;
        d.zipStream = std::move(stream);
        d.zipStream->SetLittleEndian(true);
        d.entries_1.assign(1, nullptr);
        centralDirCorrupted = false;
        comment_.clear();
        entriesRead = true;
        justCreated = true;
        writeMode = true;
        d.dirty = true;
        return true;
    }
    auto stream = platform::BinaryStream::Open(file.NativePath(), writable);
    if (!stream) {
        errmsg = QStringLiteral("Opening the archive file failed");
        return false;
    }
    const bool ok = openStream(std::move(stream), writable, scanLocalHeaders, mergeDitto);
    if (ok)
        d.theFile = file;
    return ok;
}

// Takes over the stream and reads the directory. entriesRead must be false on entry, as the
// calling Open forms check, since after z_readDirectory that flag tells success. On failure the
// stream is released and the list emptied, so another Open can follow.
bool ZipArchive::openStream(std::unique_ptr<platform::BinaryStream> stream, bool writable, bool scanLocalHeaders,
                            bool mergeDitto)
{
    d.zipStream = std::move(stream);
    d.zipStream->SetLittleEndian(true);
    centralDirCorrupted = false;
    comment_.clear();
    justCreated = false;
    bool aborted = false;
    try {
        z_readDirectory(scanLocalHeaders, mergeDitto, aborted);
    } catch (const std::exception &) {
        errmsg = QStringLiteral("Unexpected error (exception)");
        entriesRead = false;
    }
    // An aborted read fails even with the flag set, so that a list that may be partial is not
    // taken for the whole archive.
    if (entriesRead && aborted) {
        errmsg = QStringLiteral("Aborted");
        entriesRead = false;
    }
    if (!entriesRead) {
        d.zipStream.reset();
        d.entries_1.assign(1, nullptr);
        return false;
    }
    // An archive with a corrupted central directory still opens, but for reading only: the result
    // is true while writeMode stays false.
    writeMode = writable && !centralDirCorrupted;
    if (writeMode)
        d.dirty = true;
    return true;
}

// The order matters: the directory is written first, and only its success lets the working copy
// replace the archive. The clean-up below runs whether or not writing succeeded, so the object can
// be opened again. Without writeMode nothing is written and the result is true.
bool ZipArchive::Close()
{
    bool ok = true;
    if (writeMode && (d.zipStream || seqOut)) {
        ok = z_writeDirectory();
        if (ok && !workPath.isEmpty())
            ok = commitWorkingCopy();
    }
    // A copy that did not take the archive's place goes: the archive stays as its last Flush or Close left it.
    discardWorkingCopy();
    if (d.zipStream)
        d.zipStream->Close();
    d.zipStream.reset();
    if (seqOut) {
        seqOut->Close();
        seqOut.reset();
    }
    // Entry hands out plain pointers to the items of this list, so do not use them after Close.
    d.entries_1.assign(1, nullptr);
    d.dirty = false;
    d.knownFolders.clear();
    entriesRead = false;
    justCreated = false;
    marked = false;
    writeMode = false;
    writeSequentially = false;
    seqFailed = false;
    needCopy = false;
    tree.reset();
    return ok;
}

int64_t ZipArchive::ArchiveSize() const
{
    // Depends on the file, not on entriesRead: an archive opened from a stream or bytes has no
    // file and raises.
    if (d.theFile.isNull())
        throw platform::NilObjectException();
    return d.theFile.Length();
}

int ZipArchive::EntryCount() const
{
    if (!entriesRead)
        throw platform::RuntimeException();
    return d.EntryUBound();
}

ZipEntry *ZipArchive::Entry(int index) const
{
    if (!entriesRead)
        throw platform::RuntimeException();
    if (index < 1 || index > d.EntryUBound())
        throw platform::OutOfBoundsException();
    return d.entries_1[index].get();
}

int ZipArchive::IndexOfEntry(const ZipEntry *entry) const
{
    if (!entry)
        return 0;
    // Compares addresses, not contents; 0 is never a valid number and so can stand for not found.
    for (int i = 1; i <= d.EntryUBound(); ++i)
        if (d.entries_1[i].get() == entry)
            return i;
    return 0;
}

int ZipArchive::EntryIdxByRawPath(const QString &path, int startIndex) const
{
    if (!entriesRead)
        throw platform::RuntimeException();
    // One past the last number is accepted, so a search can go on after a match on the last entry:
    // with 3 entries, 4 is allowed and 5 raises. It also lets an empty archive be searched from 1.
    if (startIndex < 1 || startIndex > d.EntryUBound() + 1)
        throw platform::OutOfBoundsException();
    return d.lookup(z_pathToEncName(path), startIndex);
}

QStringList ZipArchive::AllEntriesAsRawPaths() const
{
    QStringList paths;
    // A closed archive gives an empty list here, where EntryCount and Entry raise.
    if (!entriesRead)
        return paths;
    paths.reserve(d.EntryUBound());
    for (int i = 1; i <= d.EntryUBound(); ++i) {
        paths.append(d.entries_1[i]->RawPath());
        platform::Thread::YieldToNext();
    }
    return paths;
}

QString ZipArchive::RawPath(const QStringList &components)
{
    QString text;
    for (const QString &c : components) {
        text += QLatin1Char('/') + CleanName(c);
        platform::Thread::YieldToNext();
    }
    // Each name was put behind a slash, so the first slash is cut: /a/b becomes a/b. No components
    // give an empty path.
    return text.mid(1);
}

// Climbs from the item to the base folder, gathering names from the bottom up, then reverses them.
// For base /x and item /x/a/b the chain is b, a and the path a/b. An item outside the base gives
// an empty path, and so does the base itself.
QString ZipArchive::RawPath(const platform::FolderItem &baseFolder, const platform::FolderItem &item)
{
    if (baseFolder.isNull() || !baseFolder.IsFolder())
        return {};
    QStringList chain;
    platform::FolderItem current = item;
    for (;;) {
        if (VimtFolderItem::SameFolderItem(&current, &baseFolder)) {
            std::reverse(chain.begin(), chain.end());
            return RawPath(chain);
        }
        if (current.isNull())
            return {};
        const platform::FolderItem parent = current.Parent();
        // Ends the climb at the top; an item that is its own parent would otherwise keep the loop
        // going for ever.
        if (parent.isNull() || VimtFolderItem::SameFolderItem(&parent, &current))
            return {};
        chain.append(current.Name());
        current = parent;
        platform::Thread::YieldToNext();
    }
}

QString ZipArchive::CleanName(const QString &name) { return ZipArchiveData::cleanName(name); }

bool ZipArchive::IsValidName(const QString &name)
{
    return CleanName(name) == name; // cleaning changes no letter's case, so this is the case-blind test too
}

platform::TextEncoding ZipArchive::EncodedAsDOSLatinUS() { return platform::TextEncoding(QStringLiteral("CP437")); }
platform::TextEncoding ZipArchive::EncodedAsWinLatin1()
{
    return platform::TextEncoding(QStringLiteral("windows-1252"));
}
platform::TextEncoding ZipArchive::EncodedAsUnicode() { return platform::TextEncoding::UTF8(); }
platform::TextEncoding ZipArchive::EncodedAsMacDefault()
{
    static const platform::TextEncoding macRoman(QStringLiteral("macintosh"));
    return macRoman;
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const platform::FolderItem &item)
{
    return MakeZipExtraField(item, item.Name());
}

// Takes type and creator from the first 8 bytes of the Finder information, 4 each. Contents starts
// with 32 zero bytes, so a folder, whose sidecar is not read, has zeros for both.
std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const platform::FolderItem &item, const QString &name)
{
    MacSidecar::Contents sidecar;
    const bool folder = VimtFolderItem(item).IsFolder();
    if (!folder)
        MacSidecar::Read(item.NativePath(), sidecar);
    const QByteArray type = sidecar.finderInfo.left(4);
    const QByteArray creator = sidecar.finderInfo.mid(4, 4);
    static const QByteArray zero(4, '\0');
    // With no name and no type or creator there is nothing to store, so callers must be ready for
    // a null result.
    if (name.isEmpty() && (folder || (type == zero && creator == zero)))
        return nullptr;
    return MakeZipExtraField(type, creator, name);
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const QByteArray &raw)
{
    return std::make_shared<ZipExtraField>(raw);
}

std::shared_ptr<ZipExtraField> ZipArchive::MakeZipExtraField(const QByteArray &type, const QByteArray &creator,
                                                             const QString &name)
{
    // The length is one byte: a longer name is cut at 255 bytes, whole characters only.
    QByteArray stored;
    for (const char32_t c : name.toUcs4()) {
        const QByteArray one = d.encodeForZip(QString::fromUcs4(&c, 1));
        // Stops at the first character that does not fit, so the result is a true beginning of the
        // name. With 254 bytes stored, a 2-byte character would make 256 and ends the loop, while
        // a 1-byte one still fits.
        if (stored.size() + one.size() > 255)
            break;
        stored += one;
    }
    return MakeZipExtraField(ZipExtraField::MacBlock(type, creator, stored));
}
