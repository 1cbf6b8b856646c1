#pragma once

#include <cstdint>

class ZipEntry;

// How the zip classes report progress and learn that they should stop: a notifier sets cancel to true.
class ZipProgressNotifier
{
public:
    virtual ~ZipProgressNotifier() = default;
    virtual void ZipProgress(ZipEntry *entry, int64_t total, int64_t done, bool &cancel) = 0;
};
