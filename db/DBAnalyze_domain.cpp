// The off-page details of the user's own domain, one project option each (written with the other
// options by WriteOptionsToDB), and the site's totals of per-page social counts.
#include "DBAnalyze.h"

#include <platform/RecordSet.h>
#include <platform/numbertext.h>

namespace {

// Each setter and getter pair shares one of these keys. Changing a text here leaves the value
// already stored under the old key unread.
const QString kIP = QStringLiteral("ip");
const QString kCountry = QStringLiteral("country");
const QString kAlexaRank = QStringLiteral("alexaRank");
const QString kPageRank = QStringLiteral("pageRank");
const QString kDomainAge = QStringLiteral("domainAge");
const QString kDmozListed = QStringLiteral("dmozListed");
const QString kDeliciousTags = QStringLiteral("deliciousTags");
const QString kFacebookLikes = QStringLiteral("facebookLikes");
const QString kHasSitemap = QStringLiteral("hasSitemap");

// The flag getters compare the stored number with 1, so both texts must stay numeric.
QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

qint32 DBAnalyze::integerOption(const QString &key) const
{
    // The framework's integer conversion of the number the text begins with; out of range clamps.
    const double value = platform::Val(GetOption(key));
    // Both limits are tested before the cast, because converting a double outside the qint32 range
    // is undefined in C++. A stored 3000000000 comes back as 2147483647.
    if (value >= 2147483647.0)
        return 2147483647;
    // The lowest value is written as a subtraction because 2147483648 does not fit an int literal.
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    // The cast drops the fraction toward zero, so 3.9 gives 3.
    return qint32(value);
}

void DBAnalyze::ourDomainSetIP(const QString &ip)
{
    AddOption(kIP, ip);
}

QString DBAnalyze::ourDomainGetIP() const
{
    return GetOption(kIP);
}

void DBAnalyze::ourDomainSetCountry(const QString &country)
{
    AddOption(kCountry, country);
}

QString DBAnalyze::ourDomainGetCountry() const
{
    return GetOption(kCountry);
}

void DBAnalyze::ourDomainSetAlexaRank(qint32 rank)
{
    AddOption(kAlexaRank, QString::number(rank));
}

qint32 DBAnalyze::ourDomainGetAlexaRank() const
{
    return integerOption(kAlexaRank);
}

void DBAnalyze::ourDomainSetPageRank(qint32 pageRank)
{
    AddOption(kPageRank, QString::number(pageRank));
}

qint32 DBAnalyze::ourDomainGetPageRank() const
{
    return integerOption(kPageRank);
}

// The age is kept as a count of seconds in text form, not as a date.
void DBAnalyze::ourDomainSetDomainAge(double totalSeconds)
{
    AddOption(kDomainAge, platform::Str(totalSeconds));
}

double DBAnalyze::ourDomainGetDomainAge() const
{
    // Read without integerOption, which would drop fractions and cap the age at 2147483647
    // seconds, about 68 years.
    return platform::Val(GetOption(kDomainAge));
}

void DBAnalyze::ourDomainDMOZListed(bool listed)
{
    AddOption(kDmozListed, flagText(listed));
}

bool DBAnalyze::ourDomainDMOZListed() const
{
    // Any number other than 1 after the integer conversion reads as not listed.
    return integerOption(kDmozListed) == 1;
}

void DBAnalyze::ourDomainSetDeliciousTags(qint32 tags)
{
    AddOption(kDeliciousTags, QString::number(tags));
}

qint32 DBAnalyze::ourDomainGetDeliciousTags() const
{
    return integerOption(kDeliciousTags);
}

void DBAnalyze::ourDomainSetFacebookLikes(qint32 likes)
{
    AddOption(kFacebookLikes, QString::number(likes));
}

qint32 DBAnalyze::ourDomainGetFacebookLikes() const
{
    return integerOption(kFacebookLikes);
}

void DBAnalyze::ourDomainHasSitemap(bool hasSitemap)
{
    AddOption(kHasSitemap, flagText(hasSitemap));
}

bool DBAnalyze::ourDomainHasSitemap() const
{
    return integerOption(kHasSitemap) == 1;
}

qint32 DBAnalyze::ourWebsiteGetTotalFacebookShares()
{
    // SQLite adds up the column over every page row, and the sum is the single result column, read
    // by index 1.
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT SUM(facebookShares) FROM ourWebsite"));
    // No rows or only NULLs sum to NULL, which reads as 0.
    if (!rs || rs->Eof())
        return 0;
    return rs->IdxField(1).IntegerValue();
}

qint32 DBAnalyze::ourWebsiteGetTotalDeliciousTags()
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT SUM(deliciousTags) FROM ourWebsite"));
    // SUM without GROUP BY gives one row even for an empty table, so this exit serves a query that
    // yielded no record set or no row. The caller sees 0 in that case too.
    if (!rs || rs->Eof())
        return 0;
    return rs->IdxField(1).IntegerValue();
}
