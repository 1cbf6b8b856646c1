#pragma once

#include <QString>

#include <cstdint>

class ZipEntry;
class ZipStoreItem;

// How the zip classes report progress and learn that they should stop: a notifier sets cancel to true.
class ZipProgressNotifier
{
public:
    virtual ~ZipProgressNotifier() = default;
    virtual void ZipProgress(ZipEntry *entry, int64_t total, int64_t done, bool &cancel) = 0;
    // While a folder is stored: a file is about to be stored; setting abort ends the walk.
    virtual void ZipFileStarting(const ZipStoreItem *item, bool &abort)
    {
        (void)item;
        (void)abort;
    }
    // While a folder is stored: an item failed; setting stop ends the walk, else the item is passed over.
    virtual void ZipFileError(const ZipStoreItem *item, int32_t code, const QString &message, bool &stop)
    {
        (void)item;
        (void)code;
        (void)message;
        (void)stop;
    }
};
