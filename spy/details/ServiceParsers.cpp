#include "ServiceParsers.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <QDate>
#include <QTime>

#include <algorithm>
#include <limits>

namespace ServiceParsers {

namespace {

using Kind = DetailFinding::Kind;

DetailFinding finding(Kind kind, const QString &domain = {})
{
    DetailFinding f;
    f.kind = kind;
    f.domain = domain;
    return f;
}

DetailFinding status(const QString &text)
{
    DetailFinding f = finding(Kind::Status);
    f.text = text;
    return f;
}

// One compiled pattern per thread and text; the system's defaults (case ignored, greedy).
platform::RegEx &pattern(const QString &text, bool greedy = true)
{
    thread_local std::vector<std::pair<QString, std::unique_ptr<platform::RegEx>>> cache;
    for (auto &entry : cache) {
        if (entry.first == text && entry.second->Options().Greedy == greedy)
            return *entry.second;
    }
    auto re = std::make_unique<platform::RegEx>(text);
    re->Options().Greedy = greedy;
    cache.emplace_back(text, std::move(re));
    return *cache.back().second;
}

void logFailure(const char *parser, const platform::RuntimeException &e)
{
    RuntimeExceptionPlus::DebugLog(QString::fromLatin1(parser) + QStringLiteral(": pattern failed: ") + e.message());
}

int toInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

qint64 LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        const int d = text.at(i).unicode() - '0';
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

DetailFindings ParseAlexaPage(const QString &content, const QString &domain)
{
    DetailFindings out;
    out.push_back(status(QStringLiteral("AlexaRank")));
    bool rankReported = false;
    try {
        if (const platform::RegExMatch m = pattern(QStringLiteral("<POPULARITY URL=\"[^\"]*\" TEXT=\"(\\d*)\"")).Search(content)) {
            DetailFinding f = finding(Kind::AlexaRank, domain);
            f.number = toInt(LeadingNumber(m.SubExpressionString(1)));
            out.push_back(f);
            rankReported = true;
        }
        DetailFinding created = finding(Kind::DomainCreation, domain);
        if (const platform::RegExMatch m = pattern(QStringLiteral(
                    "<CREATED DATE=\"([^\"]*)\" DAY=\"([\\s\\d]*)\" MONTH=\"([\\s\\d]*)\" YEAR=\"([\\s\\d]*)\"/>"))
                                               .Search(content)) {
            // Year, month and day together: a day the month lacks is no date, not a day of the next month.
            const QDate day(toInt(LeadingNumber(m.SubExpressionString(4).trimmed())),
                            toInt(LeadingNumber(m.SubExpressionString(3).trimmed())),
                            toInt(LeadingNumber(m.SubExpressionString(2).trimmed())));
            if (day.isValid()) {
                const QTime now = QTime::currentTime();
                created.date = platform::Date(day.year(), day.month(), day.day(), now.hour(), now.minute(), now.second());
            }
        }
        out.push_back(created);
        if (const platform::RegExMatch m = pattern(QStringLiteral("<LINKSIN NUM=\"(\\d*)\"/>")).Search(content)) {
            DetailFinding f = finding(Kind::GoogleBacklinks, domain);
            f.number = LeadingNumber(m.SubExpressionString(1));
            out.push_back(f);
        }
        if (const platform::RegExMatch m = pattern(QStringLiteral("<EMAIL ADDR=\"(.*?)\"/>")).Search(content)) {
            DetailFinding f = finding(Kind::EmailAddress, domain);
            f.text = m.SubExpressionString(1);
            out.push_back(f);
        }
    } catch (const platform::RuntimeException &e) {
        logFailure("ParseAlexaPage", e);
        return out;
    }
    if (!rankReported)
        out.push_back(finding(Kind::AlexaRank, domain));
    return out;
}

DetailFindings ParsePageRank(const QString &content, bool isDomain, const QString &domain)
{
    DetailFindings out;
    out.push_back(status(QStringLiteral("PageRank")));
    qint64 rank = 0;
    const qsizetype at = content.indexOf(QLatin1String(":1:"));
    if (at >= 0) {
        // Every digit that follows: a rank of 10 is 10, not 1.
        qsizetype end = at + 3;
        while (end < content.size() && content.at(end).unicode() >= '0' && content.at(end).unicode() <= '9')
            ++end;
        rank = LeadingNumber(content.mid(at + 3, end - at - 3));
    }
    DetailFinding f = finding(isDomain ? Kind::PageRankDomain : Kind::PageRankURL, isDomain ? domain : QString());
    f.number = toInt(rank);
    out.push_back(f);
    return out;
}

DetailFindings ParseDeliciousTags(const QString &content)
{
    DetailFindings out;
    out.push_back(status(QStringLiteral("Delicious Tags")));
    DetailFinding f = finding(Kind::DeliciousTags);
    if (content.toUtf8().size() <= 4) {
        out.push_back(f);
        return out;
    }
    qint64 sum = 0;
    try {
        platform::RegEx &re = pattern(QStringLiteral("\"total_posts\":\\s*(\\d+)[},]"), false);
        int start = 0;
        while (const platform::RegExMatch m = re.Search(content, start)) {
            sum += LeadingNumber(m.SubExpressionString(1));
            // From inside the match, after its opening quote: each occurrence counts once.
            start = m.SubExpressionStartB(0) + m.SubExpressionLength(1);
        }
    } catch (const platform::RuntimeException &e) {
        logFailure("ParseDeliciousTags", e);
        return out;
    }
    f.number = toInt(sum);
    out.push_back(f);
    return out;
}

DetailFindings ParseDMOZListing(const QString &content, const QString &domain)
{
    DetailFindings out;
    out.push_back(status(QStringLiteral("DMOZ Listing")));
    DetailFinding f = finding(Kind::DMOZListing, domain);
    f.flag = content.contains(QLatin1String("<b>Open Directory Sites</b>"), Qt::CaseInsensitive);
    out.push_back(f);
    return out;
}

DetailFindings ParseFacebook(const QString &content, const QString &domain)
{
    DetailFindings out;
    DetailFinding f = finding(Kind::FacebookInfo, domain);
    try {
        // The count may be the object's last member, followed by "}".
        if (const platform::RegExMatch m = pattern(QStringLiteral("\"likes\":\\s*(\\d+)[,}]")).Search(content))
            f.number = toInt(LeadingNumber(m.SubExpressionString(1)));
        if (const platform::RegExMatch m = pattern(QStringLiteral("\"shares\":\\s*(\\d+)")).Search(content))
            f.second = toInt(LeadingNumber(m.SubExpressionString(1)));
    } catch (const platform::RuntimeException &e) {
        logFailure("ParseFacebook", e);
    }
    out.push_back(f);
    return out;
}

DetailFindings ParseGooglePlusOnes(const QString &content)
{
    DetailFindings out;
    try {
        if (const platform::RegExMatch m = pattern(QStringLiteral("window\\.__SSR\\s*=\\s*\\{c:\\s*(\\d+)\\.\\d*\\s*,")).Search(content)) {
            DetailFinding f = finding(Kind::GooglePlus1);
            f.number = toInt(LeadingNumber(m.SubExpressionString(1)));
            out.push_back(f);
        }
    } catch (const platform::RuntimeException &e) {
        logFailure("ParseGooglePlusOnes", e);
    }
    return out;
}

} // namespace ServiceParsers
