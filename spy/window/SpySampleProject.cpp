// A generated spy project for the screenshot mode and the benchmark.
#include "SpySampleProject.h"

#include <db/DBAnalyze.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace SpySampleProject {

// Fills a project database with invented links, groups and group members. isoCountries reads
// country names from the system's ISO list, and fill takes such a list or falls back to a single
// country. fill writes the urls rows first, then six groups, then memberships that refer to both
// by computed ids, so this order must hold. Every random value comes from one seeded generator, so
// the same arguments in the same time zone repeat the same rows.
QStringList isoCountries()
{
    QFile file(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // Unreadable JSON or a missing key ends as an empty array here, so the caller gets an empty
    // list, just as when the file cannot be opened.
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("3166-1")).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject country = entry.toObject();
        const QString common = country.value(QStringLiteral("common_name")).toString();
        names << (common.isEmpty() ? country.value(QStringLiteral("name")).toString() : common);
    }
    return names;
}

// With urls at 0 the groups are still created, but they get no members.
void fill(DBAnalyze &db, int urls, quint32 seed, const QDateTime &now, const QStringList &countryNames)
{
    QRandomGenerator random(seed);
    // The fallback keeps the list non-empty, which the random index into it below depends on.
    const QStringList countries = countryNames.isEmpty() ? QStringList{QStringLiteral("Germany")} : countryNames;
    // A few large countries and a long tail, as backlinks spread.
    QStringList favourites;
    // Names must match the country list exactly; one that is absent is skipped, so the fallback
    // list leaves Germany alone.
    for (const char *name : {"United States", "Germany", "United Kingdom", "France", "Netherlands", "Canada", "Japan"})
        if (countries.contains(QString::fromLatin1(name)))
            favourites << QString::fromLatin1(name);
    auto country = [&]() {
        // The smaller of two draws favours the front of the list: with all seven names present,
        // the first comes up in 13 of 49 cases and the last in 1 of 49. The other 30 percent of
        // calls pick evenly from the full list.
        if (!favourites.isEmpty() && random.bounded(100) < 70)
            return favourites.at(qMin(random.bounded(favourites.size()), random.bounded(favourites.size())));
        return countries.at(random.bounded(countries.size()));
    };
    const QStringList hosts = {QStringLiteral("gardenforum"), QStringLiteral("seedswap"), QStringLiteral("urbanroots"),
                               QStringLiteral("plantdoctor"), QStringLiteral("compostclub"), QStringLiteral("greenthumb"),
                               QStringLiteral("bloomdaily"), QStringLiteral("allotment-life"), QStringLiteral("veggiepatch")};
    const QStringList tlds = {QStringLiteral("com"), QStringLiteral("de"), QStringLiteral("co.uk"), QStringLiteral("fr"),
                              QStringLiteral("org"), QStringLiteral("nl"), QStringLiteral("net")};
    const QStringList anchors = {QStringLiteral("tomato seeds"), QStringLiteral("heirloom tomatoes"),
                                 QStringLiteral("organic compost"), QStringLiteral("raised beds"), QStringLiteral("click here"),
                                 QStringLiteral("garden tools"), QStringLiteral("www.greenleaf-supply.com")};
    const QStringList engines = {QStringLiteral("Google US"), QStringLiteral("Bing"), QStringLiteral("Google UK")};
    // "Existing" stands twice so that it is drawn two times out of three.
    const QStringList statuses = {QStringLiteral("New"), QStringLiteral("Existing"), QStringLiteral("Existing")};
    const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0));
    // Columns and the values bound in the loop pair up by position, 36 of each; a new column needs
    // its value at the same place.
    const QString sql = QStringLiteral(
        "INSERT INTO urls (url,pageRank,pre_pageRank,domainPageRank,pre_domainPageRank,alexaRank,pre_alexaRank,"
        "domainAge,incomingLinks,pre_incomingLinks,title,outboundLinks,internalLinks,linksToOriginalSite,linkNoFollow,"
        "socialTags,pre_socialTags,facebookLikes,pre_facebookLikes,facebookShares,pre_facebookShares,googlePlus1,"
        "pre_googlePlus1,linkToOriginalSite,anchorToOriginalSite,hasXMLSitemap,dmoz,dateChecked,ip,domain,tld,"
        "linkLastFound,country,seName,emailAddress,status) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // A previous value near the current one: the same, a little less or a little more, sometimes none (-1).
    auto previous = [&](int current) {
        const int pick = random.bounded(10);
        if (pick < 3)
            return current;
        if (pick == 9)
            return -1;
        // Picks 3 to 5 go down and 6 to 8 go up, by 1 to current / 5 + 1. For 100 that gives 79 to
        // 99 or 101 to 121. The floor at 0 keeps a small value from falling to -1, which stands
        // for no previous value.
        return qMax(0, current + (pick < 6 ? -1 : 1) * (1 + random.bounded(qMax(1, current / 5 + 1))));
    };
    // One transaction around the loop spares a commit for each row.
    db.BeginTransaction();
    for (int i = 0; i < urls; ++i) {
        // Host numbers repeat after 97 rows, so domains can recur, while the row number in the
        // path keeps each url different.
        const QString host = hosts.at(random.bounded(hosts.size())) + QString::number(i % 97);
        const QString tld = tlds.at(random.bounded(tlds.size()));
        const QString domain = QStringLiteral("www.") + host + QLatin1Char('.') + tld;
        const QString url = QStringLiteral("http://") + domain + QStringLiteral("/posts/") + QString::number(i);
        const int pageRank = random.bounded(10);
        const int domainRank = random.bounded(10);
        const int alexa = 1000 + random.bounded(2000000);
        const int incoming = random.bounded(50000);
        const int social = random.bounded(300);
        const int likes = random.bounded(20000);
        const int shares = random.bounded(5000);
        const int plus = random.bounded(900);
        // A quarter checked within the last two days, the rest within a month.
        const int hoursAgo = random.bounded(4) == 0 ? random.bounded(40) : random.bounded(30 * 24);
        const QDateTime checked = now.addSecs(-qint64(hoursAgo) * 3600 - random.bounded(3600));
        const QDateTime found = now.addSecs(-qint64(random.bounded(400 * 24)) * 3600);
        // The domainAge column gets a creation moment, not an age: seconds since 1904, 1 to 6000
        // days back, the form SpyResults::domainAge reads.
        const double created = double(epoch.secsTo(now)) - double(1 + random.bounded(6000)) * 86400.0;
        // Values in a braced list are evaluated from left to right, so the draws happen in the
        // written order. Adding or moving one changes the data that follows for the same seed.
        db.SQLExecute(sql, {url, pageRank, previous(pageRank), domainRank, previous(domainRank), alexa, previous(alexa),
                            qint64(created), incoming, previous(incoming),
                            QStringLiteral("Growing tomatoes, part %1").arg(i % 40), random.bounded(200), random.bounded(400),
                            random.bounded(4) != 0 ? 1 : 0, random.bounded(5) == 0 ? 1 : 0, social, previous(social), likes,
                            previous(likes), shares, previous(shares), plus, previous(plus),
                            QStringLiteral("http://www.greenleaf-supply.com/") + (i % 3 ? QStringLiteral("seeds") : QString()),
                            anchors.at(random.bounded(anchors.size())), random.bounded(2), random.bounded(6) == 0 ? 1 : 0,
                            checked.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            QStringLiteral("192.0.2.%1").arg(1 + random.bounded(254)), domain, tld,
                            found.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), country(),
                            engines.at(random.bounded(engines.size())),
                            i % 9 == 0 ? QStringLiteral("editor@") + host + QStringLiteral(".example") : QString(),
                            statuses.at(random.bounded(statuses.size()))});
    }
    db.CommitDB();
    const struct
    {
        const char *name;
        // A group's condition. Of the three groups without one, the first and fourth get members
        // below and the last stays empty.
        const char *sql;
        const char *columns;
    } groups[] = {
        {"Outreach targets", "", "url,title,pageRank,alexaRank,country"},
        {"Strong pages", "pageRank  > 6", "url,pageRank,alexaRank,incomingLinks,facebookLikes,dateChecked"},
        {"German links", "country  = 'Germany'", "url,domain,country,linkLastFound"},
        {"Competitor partners", "", "url,domain,anchorToOriginalSite"},
        {"Tomato anchors", "anchorToOriginalSite  LIKE '%tomato%'", "url,anchorToOriginalSite,domainAge,dateChecked"},
        {"Follow-up", "", ""},
    };
    for (const auto &g : groups)
        db.GroupInsert(QString::fromUtf8(g.name), QString::fromUtf8(g.sql), QString::fromUtf8(g.columns));
    // Counts back from the last of six inserts, which relies on consecutive ids: a last id of 6
    // gives 1 here, and firstGroup + 3 is then 4, "Competitor partners". Adding, removing or
    // moving a group means adjusting both offsets.
    const qint64 firstGroup = db.LastRowID() - 5;
    db.BeginTransaction();
    // Every seventh url joins, up to 120 of them. This takes urlids as counting from 1: with 100
    // urls the members are 7 to 98, 14 in all.
    for (qint64 url = 1; url * 7 <= urls && url <= 120; ++url)
        db.SQLExecute(QStringLiteral("INSERT INTO groupRelations (groupId,urlid) VALUES (?,?)"), {firstGroup, url * 7});
    // Every eleventh url, at most 37. Multiples of 77 can land in both groups, so some urls have
    // two memberships.
    for (qint64 url = 1; url * 11 <= urls && url <= 37; ++url)
        db.SQLExecute(QStringLiteral("INSERT INTO groupRelations (groupId,urlid) VALUES (?,?)"), {firstGroup + 3, url * 11});
    db.CommitDB();
}

} // namespace SpySampleProject
