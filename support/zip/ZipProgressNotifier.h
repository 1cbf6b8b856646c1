#pragma once

#include <platform/FolderItem.h>

#include <QString>

#include <cstdint>

class ZipEntry;

// How the zip classes report progress and learn that they should stop: a notifier sets cancel to true. One
// flag, starting false, is handed to every call of one run, so once set it stays set.
class ZipProgressNotifier
{
public:
    virtual ~ZipProgressNotifier() = default;
    // Storing item failed with this code and text; cancel stops the whole run, else the item is passed over.
    virtual void ZipFileError(const platform::FolderItem & /*item*/, int32_t /*code*/, const QString & /*message*/,
                              bool & /*cancel*/)
    {
    }
    // item is about to be stored.
    virtual void ZipFileStarting(const platform::FolderItem & /*item*/, bool & /*cancel*/) {}
    // Progress of the current step; entry is null while the archive as a whole is read.
    virtual void ZipProgress(ZipEntry *entry, int64_t total, int64_t done, bool &cancel) = 0;
};
