#pragma once

#include "ZipArchiveBase.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ZipEntry;
class ZipProgressNotifier;

// One zip archive opened for reading, from a file or from bytes in memory. Failures are reported by the result
// and ErrorMessage; calls that break the contract (an index out of range, no archive open, a second Open) raise
// platform exceptions.
class ZipArchive : public ZipArchiveBase
{
public:
    ZipArchive();
    ~ZipArchive() override;

    bool Open(const QString &path, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool Open(std::unique_ptr<platform::BinaryStream> stream, bool scanLocalHeaders = false,
              bool mergeDitto = true);
    bool OpenBytes(const QByteArray &bytes, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool IsOpen() const { return d.zipStream != nullptr; }
    void Close();

    int EntryCount() const;
    ZipEntry *Entry(int index) const;
    void SetProgressNotifier(ZipProgressNotifier *monitor) { d.monitor = monitor; }
};
