#include "ZipArchive.h"

#include "ZipEntry.h"
#include "ZipFolderItem.h"
#include "ZipSeqOutputStream.h"

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>

#include <exception>

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() { Close(); }

bool ZipArchive::Open(const QString &path, bool scanLocalHeaders, bool mergeDitto)
{
    errmsg.clear();
    if (entriesRead) {
        errmsg = QStringLiteral("Unexpected error (exception)");
        return false;
    }
    if (path.isEmpty()) {
        errmsg = QStringLiteral("No file specified");
        return false;
    }
    auto stream = platform::BinaryStream::Open(path);
    if (!stream) {
        errmsg = QStringLiteral("Opening the archive file failed");
        return false;
    }
    return Open(std::move(stream), scanLocalHeaders, mergeDitto);
}

bool ZipArchive::OpenBytes(const QByteArray &bytes, bool scanLocalHeaders, bool mergeDitto)
{
    return Open(std::make_unique<platform::BinaryStream>(bytes), scanLocalHeaders, mergeDitto);
}

bool ZipArchive::Open(std::unique_ptr<platform::BinaryStream> stream, bool scanLocalHeaders, bool mergeDitto)
{
    errmsg.clear();
    if (entriesRead) {
        // The open archive is left as it is.
        errmsg = QStringLiteral("Unexpected error (exception)");
        return false;
    }
    if (!stream) {
        errmsg = QStringLiteral("No stream specified");
        return false;
    }
    d.zipStream = std::move(stream);
    d.zipStream->SetLittleEndian(true);
    centralDirCorrupted = false;
    comment_.clear();
    bool aborted = false;
    try {
        z_readDirectory(scanLocalHeaders, mergeDitto, aborted);
    } catch (const std::exception &) {
        errmsg = QStringLiteral("Unexpected error (exception)");
        entriesRead = false;
    }
    if (entriesRead && aborted) {
        errmsg = QStringLiteral("Aborted");
        entriesRead = false;
    }
    if (!entriesRead) {
        Close();
        return false;
    }
    return true;
}

bool ZipArchive::Close()
{
    bool ok = true;
    if (writeMode && (d.zipStream || seqOut)) {
        ok = z_writeDirectory();
        if (ok && !workPath.isEmpty())
            ok = commitWorkingCopy();
    }
    discardWorkingCopy();
    d.zipStream.reset();
    if (seqOut) {
        seqOut->Close();
        seqOut.reset();
    }
    d.entries_1.assign(1, nullptr);
    d.dirty = false;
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
