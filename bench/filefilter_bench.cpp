// A site download asks every file filter rule of its profile about every URL it finds. Twenty "Full URL
// contains" rules over 1,000,000 URLs, against grep -F -i -c -f with the same texts over the same lines;
// both count the URLs that some rule excludes, and the counts must agree. Ours works on the URLs in memory,
// as the download holds them; grep reads them from a file in the page cache.
#include "Comparison.h"

#include <prefs/SiteProfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

int rounds()
{
    const int asked = qEnvironmentVariableIntValue("ORVANTA_BENCH_ROUNDS");
    return asked > 0 ? asked : 5;
}

QStringList makeUrls(int count)
{
    const char *hosts[] = {"https://www.bluewidgets.example", "http://shop.bluewidgets.example", "https://blog.garden-tools.example",
                           "https://docs.example.org"};
    const char *folders[] = {"products", "blog/2024", "Blog/2025/spring", "docs/current", "images/gallery", "about",
                             "category/rakes", "support/faq", "news", "static/css"};
    const char *names[] = {"index.html", "spades.html", "Compost-In-Ten-Minutes.html", "sql-select.html", "logo.png",
                           "contact.php", "search", "feed.xml", "page-2.html", "Print-View.html"};
    const char *queries[] = {"", "", "", "?page=3", "?utm_source=news&utm_medium=mail", "?sessionid=8f3a2c", "?replytocom=12", "?lang=de"};
    std::mt19937 random(20261219);
    QStringList urls;
    urls.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString url = QString::fromLatin1(hosts[random() % 4]) + QLatin1Char('/') + QString::fromLatin1(folders[random() % 10]) +
                      QLatin1Char('/');
        if (random() % 5 == 0)
            url += QStringLiteral("%1/").arg(random() % 1000);
        url += QString::fromLatin1(names[random() % 10]) + QString::fromLatin1(queries[random() % 8]);
        urls << url;
    }
    return urls;
}

const char *const kRules[] = {"/cart/",    "/checkout/", "/wp-admin/", "/tag/",       "/print/",   "sessionid=", "replytocom=",
                              "/feed",     "/trackback", "/login",     "/account/",   "/private/", "?share=",    "/amp/",
                              "/comments", "/search",    "/drafts/",   "print-view", "/Archive/", "utm_medium=mail"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    if (grep.isEmpty()) {
        std::fprintf(stderr, "grep is missing\n");
        return 1;
    }
    QTemporaryDir work;
    const QStringList urls = makeUrls(1000000);
    SiteProfileSettings profile;
    QByteArray patterns;
    for (const char *text : kRules) {
        profile.filters.push_back(std::make_shared<FileFilter>(FileFilter::FilterFullURL, FileFilter::ConditionContains, QString::fromLatin1(text)));
        patterns += text;
        patterns += '\n';
    }
    const QString patternFile = work.filePath(QStringLiteral("rules.txt"));
    const QString urlFile = work.filePath(QStringLiteral("urls.txt"));
    QFile p(patternFile), u(urlFile);
    if (!p.open(QIODevice::WriteOnly) || p.write(patterns) != patterns.size() || !u.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(work.path()));
        return 1;
    }
    p.close();
    u.write(urls.join(QLatin1Char('\n')).toUtf8() + '\n');
    u.close();

    const QStringList grepArguments = {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("-f"), patternFile, urlFile};
    qint64 ours = -1;
    QByteArray theirs;
    const bench::Medians m = bench::interleaved(
        "DoExcludeURL", rounds(),
        [&] {
            return bench::timeHere([&] {
                qint64 excluded = 0;
                for (const QString &url : urls)
                    excluded += profile.excludesURL(url) ? 1 : 0;
                ours = excluded;
            });
        },
        [&] {
            // grep stops at the first match when its output is the null device: the count goes to a file.
            QProcess run;
            run.setStandardOutputFile(work.filePath(QStringLiteral("count.txt")));
            QElapsedTimer timer;
            timer.start();
            run.start(grep, grepArguments);
            run.waitForFinished(-1);
            return bench::Timing{double(timer.nsecsElapsed()) / 1e9, 0};
        });
    QProcess check;
    check.start(grep, grepArguments);
    check.waitForFinished(-1);
    theirs = check.readAllStandardOutput().trimmed();
    std::printf("excluded: ours %lld, grep %s\n", static_cast<long long>(ours), theirs.constData());
    if (QByteArray::number(ours) != theirs) {
        std::fprintf(stderr, "the counts differ\n");
        return 1;
    }
    bench::printRatio("DoExcludeURL with 20 Full URL contains rules over 1,000,000 URLs vs grep -F -i -c -f", m.ours, m.peer);
    return 0;
}
