// The search-engine script document reader and the captcha pages' tag scan on arbitrary bytes. With
// no database nothing installs; every item the reader kept passed its checks, the item cap holds, and
// the scan's tags run from a "<" to the first ">" after it, in order and without overlapping.
#include "FuzzCheck.h"

#include <research/scripts/CaptchaForm.h>
#include <research/scripts/SEXMLParser.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    SEXMLParser parser;
    FUZZ_CHECK(!parser.ParseXML(bytes), "nothing installs without a database");
    FUZZ_CHECK(!parser.Success && parser.NewSearchEngines.isEmpty(), "a failed run added nothing");
    FUZZ_CHECK(parser.Items.size() <= SEXMLParser::kMaxItems, "the item cap holds");
    for (const SEItem &item : parser.Items) {
        FUZZ_CHECK(item.Refusal().isEmpty(), "every kept item passed its checks");
        FUZZ_CHECK(item.URL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                       || item.URL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive),
                   "a kept template is an http(s) address");
        FUZZ_CHECK(!item.URL.contains(u'\n') && !item.URL.contains(u'\r'), "a kept template has no line end");
    }

    const QString body = QString::fromUtf8(bytes);
    qsizetype from = 0;
    CaptchaForm::ScanTags(body, [&](const QString &tag) {
        const qsizetype at = body.indexOf(u'<', from);
        FUZZ_CHECK(at >= 0 && body.mid(at, tag.size()) == tag, "tags come in page order without overlapping");
        FUZZ_CHECK(tag.startsWith(u'<') && tag.endsWith(u'>') && tag.indexOf(u'>') == tag.size() - 1,
                   "a tag runs from a < to the first > after it");
        from = at + tag.size();
    });
    return 0;
}
