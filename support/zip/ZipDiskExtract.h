#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

class ZipEntry;

// Puts one entry onto the disk at dest (the file, link or folder itself): the data through the in-memory
// extraction with its checks, then the Unix mode and the modification time. An existing file at dest is
// replaced; a folder is never replaced by a file nor a file by a folder. False with the entry's reason.
namespace zipdisk {

bool ExtractEntry(ZipEntry &entry, const QString &dest, QString &error);
// The entry's DOS date and time as local time; invalid for 0/0.
QDateTime EntryTime(const ZipEntry &entry);
// The Unix mode from the upper 16 bits of the external attributes when the host is Unix; 0 otherwise.
uint32_t EntryUnixMode(const ZipEntry &entry);

} // namespace zipdisk
