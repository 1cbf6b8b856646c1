// The listing parser on any bytes: every entry it keeps is valid, named and under the listed folder
// (or absolute), a Unix entry has its permission column, the visible and hidden entries split the
// whole, and parsing never fails.
#include "FuzzCheck.h"

#include <ftp/FTPListing.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const FTPListing listing(QStringLiteral("/base"), text);
    FUZZ_CHECK(listing.Count() <= text.count(u'\n') + text.count(u'\r') + 1, "at most one entry per line (CR, LF or CR LF)");
    for (int i = 0; i < listing.Count(); ++i) {
        const auto item = listing.Item(i);
        FUZZ_CHECK(item->IsValid() && !item->Name().isEmpty(), "only valid, named entries are kept");
        FUZZ_CHECK(item->Path().endsWith(item->Name()), "the path ends with the name");
        FUZZ_CHECK(item->Name().startsWith(u'/') || item->Path().startsWith(QStringLiteral("/base/")),
                   "a relative name is placed under the listed folder");
        if (!QStringLiteral("0123456789").contains(item->Text().front())) {
            // A Unix line: ten letters (an eleventh mark of ls allowed), or NetWare's one letter.
            const qsizetype letters = item->Permissions().size();
            FUZZ_CHECK(letters == 10 || letters == 11 || letters == 1, "a Unix entry has its permission column");
        }
        if (item->IsSafeName())
            FUZZ_CHECK(!item->Name().contains(u'/') && item->Name() != QStringLiteral(".."), "a safe name stays in its folder");
    }
    FUZZ_CHECK(listing.VisibleFiles().Count() + listing.InvisibleFiles().Count() == listing.Count(),
               "visible and hidden entries split the listing");
    return 0;
}
