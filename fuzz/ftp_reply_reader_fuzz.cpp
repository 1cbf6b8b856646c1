// The socket-free reply reader: however the bytes are split into reads, it gives the same replies and
// the same failure, and no reply or line exceeds the caps.
#include "FuzzCheck.h"

#include <ftp/FTPReplyReader.h>

namespace {

QList<FTPResponse> readAll(const QByteArray &bytes, const QList<qsizetype> &cuts, bool *failed)
{
    FTPReplyReader reader;
    QList<FTPResponse> replies;
    qsizetype at = 0;
    for (qsizetype cut : cuts) {
        replies += reader.Feed(bytes.mid(at, cut - at));
        at = cut;
    }
    replies += reader.Feed(bytes.mid(at));
    *failed = reader.Failed();
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the cut points; the rest is the server's output.
    const unsigned seed = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QList<qsizetype> cuts;
    for (qsizetype at = 1 + qsizetype(seed % 7); at < bytes.size(); at += 1 + qsizetype((seed * at) % 13))
        cuts << at;
    bool wholeFailed = false, splitFailed = false;
    const QList<FTPResponse> whole = readAll(bytes, {}, &wholeFailed);
    const QList<FTPResponse> split = readAll(bytes, cuts, &splitFailed);
    FUZZ_CHECK(wholeFailed == splitFailed, "the failure does not depend on the reads");
    FUZZ_CHECK(whole.size() == split.size(), "the same number of replies");
    for (qsizetype i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(whole[i].Code() == split[i].Code() && whole[i].Message() == split[i].Message(), "the same replies");
        FUZZ_CHECK(whole[i].Message().size() <= FTPReplyReader::kMaxReply, "a reply stays within its cap");
        FUZZ_CHECK(!whole[i].Partial(), "only whole replies come out");
    }
    return 0;
}
