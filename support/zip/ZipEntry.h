#pragma once

#include "ZipEntryBase.h"

#include <cstdint>

// One entry of an open archive, numbered from 1 in directory order.
class ZipEntry : public ZipEntryBase
{
public:
    using ZipEntryBase::ZipEntryBase;

    int64_t Size() const;
    int64_t CompressedSize() const;
    uint32_t CRC() const;
    int32_t Method() const;
    bool IsEncrypted() const;

    // Extracts the data into memory, checking the local header, the length and the CRC-32. False with
    // ErrorMessage set on failure; out then holds what was read.
    bool ExtractToMemory(QByteArray &out);
    bool Verify();

    // Extraction into memory refuses entries above this size (bytes).
    static inline int64_t s_memoryLimit = 256LL * 1024 * 1024;

private:
    bool unzip(QByteArray *out, bool &aborted);
};
