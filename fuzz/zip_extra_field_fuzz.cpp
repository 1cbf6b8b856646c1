// Zip extra fields on arbitrary bytes: the bytes come back unchanged, a Mac block is read only from
// inside the field, and a Mac block we build reads back as built.
#include "FuzzCheck.h"

#include <support/zip/ZipExtraField.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ZipExtraField field(bytes);
    FUZZ_CHECK(field.AsData() == bytes, "AsData equals the input");
    QByteArray type, creator, name;
    if (field.GetTypeCreatorName(type, creator, name)) {
        FUZZ_CHECK(type.size() == 4 && creator.size() == 4, "type and creator are four bytes");
        FUZZ_CHECK(name.size() <= 255, "a Mac name is at most 255 bytes");
    }
    int32_t accessTime = 0, modTime = 0;
    if (field.GetUnixTimes(accessTime, modTime))
        FUZZ_CHECK(field.IsUnixType1Only() && bytes.size() == 12, "Unix times only from a Unix-only field");

    const QByteArray code = bytes.left(8).leftJustified(8, 'x');
    const QByteArray block = ZipExtraField::MacBlock(code.left(4), code.mid(4, 4), bytes.mid(8));
    const ZipExtraField built(block);
    FUZZ_CHECK(built.GetTypeCreatorName(type, creator, name), "a built Mac block is read");
    FUZZ_CHECK(type == code.left(4) && creator == code.mid(4, 4), "its codes read back");
    FUZZ_CHECK(bytes.mid(8).startsWith(name) && name.size() <= 255, "its name reads back, cut at 255 bytes");
    return 0;
}
