// URL resolution (mURLs) on arbitrary link and base texts (split at the first NUL): no crash, a full
// link comes back as it is, a relative link ends with its own query and fragment, and one that does
// not begin "//" keeps the base's root and, for a plain web base, the host a browser reads.
#include "FuzzCheck.h"

#include <foundation/mURLs.h>

#include <QRegularExpression>
#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [linkBytes, baseBytes] = fuzz::splitAtNul(data, size);
    const QString link = QString::fromUtf8(linkBytes);
    const QString base = QString::fromUtf8(baseBytes);
    const QString resolved = mURLs::ResolveRelativeURL(link, base);

    if (mURLs::isFullURL(link)) {
        FUZZ_CHECK(resolved == link, "a full link comes back unchanged");
        return 0;
    }
    // The link's query and fragment are data: they end the result as written, whatever "../" they hold.
    qsizetype suffixAt = 0;
    while (suffixAt < link.size() && link.at(suffixAt) != u'?' && link.at(suffixAt) != u'#')
        ++suffixAt;
    FUZZ_CHECK(resolved.endsWith(QStringView(link).mid(suffixAt)), "the query and fragment come back unchanged");
    if (link.startsWith(QLatin1String("//")))
        return 0; // scheme-relative: another host by design
    // A base with a scheme by the URL grammar and a host: the result keeps both.
    static const QRegularExpression schemeAndHost(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://[^/?]+"));
    const QRegularExpressionMatch origin = schemeAndHost.match(base);
    if (origin.hasMatch() && mURLs::IsRemoteAddress(base)) {
        const QString prefix = origin.captured(0);
        FUZZ_CHECK(resolved.startsWith(prefix) && (resolved.size() == prefix.size() || resolved.at(prefix.size()) == u'/'),
                   "a relative link keeps the base's scheme and host");
    }

    // The host as a browser reads it, for a plain web base.
    static const QRegularExpression plainBase(QStringLiteral("^https?://[a-z0-9.-]+(/[a-z0-9./_-]*)?$"));
    if (plainBase.match(base).hasMatch()) {
        const QUrl before(base);
        const QUrl after(resolved);
        if (before.isValid() && after.isValid())
            FUZZ_CHECK(after.host() == before.host(), "a relative link keeps the base's host");
    }
    return 0;
}
