// The XML sitemap reader on arbitrary bytes: it answers true or false and never crashes; what it read
// is consistent (every entry found again by its own loc), it holds nothing after a false answer, and
// the gzip form of a document reads exactly as the document does.
#include "FuzzCheck.h"

#include <spy/details/SitemapParser.h>

#include <zlib.h>

namespace {

QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    SitemapParser parser;
    parser.MaximumBytes = 1 << 20;
    const bool read = parser.LoadString(text);
    if (!read) {
        FUZZ_CHECK(parser.Count() == 0, "a refused document adds no entry");
        FUZZ_CHECK(!parser.FailureReason().isEmpty(), "a refusal says why");
        return 0;
    }
    FUZZ_CHECK(parser.FailureReason().isEmpty(), "a read document has no failure");
    for (int i = 0; i < parser.Count(); ++i) {
        const SitemapURLItem *found = parser.HasURL(parser.GetURL(i));
        FUZZ_CHECK(found != nullptr, "every entry is found by its own loc");
        FUZZ_CHECK(found->GetURL().compare(parser.GetURL(i), Qt::CaseInsensitive) == 0, "the entry found has that loc");
    }
    const bool plainText = size < 2 || data[0] != 0x1F || data[1] != 0x8B;
    if (plainText) {
        SitemapParser packed;
        packed.MaximumBytes = parser.MaximumBytes;
        FUZZ_CHECK(packed.LoadString(gzipped(text)), "the gzip form of a read document reads too");
        FUZZ_CHECK(packed.Count() == parser.Count() && packed.IsIndex() == parser.IsIndex(), "gzip reads the same entries");
        for (int i = 0; i < parser.Count(); ++i) {
            FUZZ_CHECK(packed.GetURL(i) == parser.GetURL(i), "gzip reads the same locs");
            FUZZ_CHECK(packed.GetPriority(i) == parser.GetPriority(i), "gzip reads the same priorities");
        }
    }
    return 0;
}
