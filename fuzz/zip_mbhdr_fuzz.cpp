// The MacBinary header on extraction on arbitrary bytes, as an AppleDouble companion's first 256 bytes
// and as an entry's own first 128: a fault always has a text, and a header is always 128 bytes.
#include "FuzzCheck.h"

#include <support/zip/ZipEntry.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ZipEntry e(nullptr, QByteArray(46, '\0'), "x", nullptr, {});
    for (const bool appleDouble : {true, false}) {
        std::optional<QByteArray> header;
        int64_t forkOffset = 0;
        const bool ok = e.z_unzipMBHdr(appleDouble, bytes.left(appleDouble ? 256 : 128), header, forkOffset);
        if (!ok)
            FUZZ_CHECK(appleDouble && !e.ErrorMessage().isEmpty(), "only an AppleDouble header fails, with a text");
        if (header)
            FUZZ_CHECK(header->size() == 128, "a header is 128 bytes");
        if (!appleDouble && header)
            FUZZ_CHECK(forkOffset >= 128 && forkOffset % 128 == 0, "a MacBinary fork starts on a 128-byte boundary");
    }
    return 0;
}
