// The zip reader on arbitrary bytes: opened from memory with the local-header scan off and on, then
// listed, verified, and extracted into memory and into a temporary folder, entry by entry and by the folder
// nodes of its tree. Every false result carries
// a text, and nothing appears outside the folder the archive is extracted into. An input that opens
// writable from a file is changed there (its first entry removed, then Compact and Close): the file then
// opens again with every other entry that verified before still verifying, or it is unchanged.
#include "FuzzCheck.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipFolderItem.h>

#include <platform/BinaryStream.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

constexpr int kMaxEntries = 64;

// A failed tree extraction leaves its reason on the item that failed.
bool saysWhy(const ZipFolderItem &item)
{
    if (!item.LastErrorMessage().isEmpty())
        return true;
    for (const auto &child : item.Children())
        if (saysWhy(*child))
            return true;
    return false;
}

void exercise(const QByteArray &bytes, bool scan, const QString &dest)
{
    const auto shared = std::make_shared<ZipArchive>();
    ZipArchive &z = *shared;
    if (!z.Open(std::make_unique<platform::BinaryStream>(bytes), false, nullptr, scan, true)) {
        FUZZ_CHECK(!z.ErrorMessage().isEmpty(), "a failed open says why");
        FUZZ_CHECK(!z.IsOpen(), "a failed open leaves the archive closed");
        return;
    }
    const QStringList paths = z.AllEntriesAsRawPaths();
    FUZZ_CHECK(paths.size() == z.EntryCount(), "one raw path per entry");
    const int count = std::min(z.EntryCount(), kMaxEntries);
    for (int i = 1; i <= count; ++i) {
        ZipEntry *e = z.Entry(i);
        // A name stored as UTF-8 without a leading "/" is found again by its raw path (others are stored in a
        // form that text does not give back, such as CP437 read under the UTF-8 default).
        const QByteArray stored = e->z_origEncodedName();
        const int found = z.EntryIdxByRawPath(e->RawPath(), 1);
        if (!stored.isEmpty() && !stored.startsWith('/') && stored.toStdString() == e->RawPath().toStdString())
            FUZZ_CHECK(found >= 1 && found <= i, "an entry is found by its own raw path");
        if (!e->Verify())
            FUZZ_CHECK(!e->ErrorMessage().isEmpty(), "a failed verify says why");
        const std::optional<QByteArray> data = e->Extract(true);
        if (!data)
            FUZZ_CHECK(!e->ErrorMessage().isEmpty(), "a failed extraction into memory says why");
        else
            FUZZ_CHECK(data->size() <= e->Size(), "no more bytes than the entry's size");
    }
    // Files first, then folders from the last, as the zip thread extracts.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 1; n <= count; ++n) {
            ZipEntry *e = z.Entry(pass == 0 ? n : count + 1 - n);
            if (e->IsFolder() != (pass == 1))
                continue;
            const platform::FolderItem item = e->MakeDestination(platform::FolderItem(dest), false);
            if (!e->Extract(item, true, true, false, false))
                FUZZ_CHECK(!e->ErrorMessage().isEmpty(), "a failed extraction says why");
        }
    }
    // A folder node below the root bounds its extraction like the root, links planted by the entries above
    // included.
    if (z.EntryCount() > kMaxEntries)
        return;
    for (const auto &node : z.Tree()->Children()) {
        if (node->Directory() && !node->ExtractInto(dest + "/nodes"))
            FUZZ_CHECK(saysWhy(*node), "a failed node extraction says why");
    }
}

// Raw paths of the entries from `from` on that pass Verify, with their counts.
QHash<QString, int> verifying(ZipArchive &z, int from)
{
    QHash<QString, int> out;
    for (int i = from; i <= std::min(z.EntryCount(), kMaxEntries); ++i) {
        if (z.Entry(i)->Verify())
            ++out[z.Entry(i)->RawPath()];
    }
    return out;
}

void change(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.zip";
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), "the copy is written");
    }
    QHash<QString, int> before;
    bool changed = false;
    {
        ZipArchive z;
        if (!z.OpenWritable(path) || !z.IsWritable() || z.EntryCount() < 1 || z.EntryCount() > kMaxEntries)
            return;
        before = verifying(z, 2);
        z.RemoveEntry(1);
        const bool compacted = z.Compact();
        if (compacted)
            FUZZ_CHECK(z.IsWritable(), "a compacted archive stays open for writing");
        else
            FUZZ_CHECK(!z.ErrorMessage().isEmpty(), "a failed compaction says why");
        changed = z.Close() && compacted;
    }
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly), "the archive is still there");
    const QByteArray after = f.readAll();
    FUZZ_CHECK(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ==
                   QStringList({"a.zip"}),
               "no working copy is left");
    if (!changed) {
        if (after == bytes)
            return;
    }
    ZipArchive back;
    // Opened as the change saw it: AppleDouble companions as entries of their own.
    FUZZ_CHECK(back.Open(path, false, false), "the changed archive opens again");
    const QHash<QString, int> now = verifying(back, 1);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        FUZZ_CHECK(now.value(it.key()) >= std::min(it.value(), 1), "an entry that verified still does");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ZipEntry::s_memoryLimit = 16 * 1024 * 1024;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid(), "a temporary folder");
    for (const bool scan : {false, true}) {
        const QString dest = dir.path() + (scan ? "/scanned" : "/read");
        QDir().mkpath(dest);
        exercise(bytes, scan, dest);
    }
    FUZZ_CHECK(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ==
                   QStringList({"read", "scanned"}),
               "nothing outside the destination");
    change(bytes);
    return 0;
}
