// The search-engine scripts against their bounds:
// - "scripts-install": a generated 10,000-item script document installed into a fresh application
//   database (reading, checking every item, compiling every pattern, one transaction), against
//   xmllint --noout of the document plus the sqlite3 command running the same INSERTs in one
//   transaction. Target: at most 3.
// - "captcha-scan-2n": the captcha pages' tag scan over 1 MB and 2 MB of "<" without ">": linear
//   means at most 2.2.
// - a catastrophic parse code, (a|a)+$, over a 100 KB page: it must stop at the match limit within 1 s.
#include "Comparison.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <platform/RuntimeException.h>
#include <research/scripts/CaptchaForm.h>
#include <research/scripts/SEXMLParser.h>
#include <research/scripts/ThreadParseSEResult.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kItems = 10000;

QByteArray document()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchengines version=\"1.1\">\n";
    for (int i = 0; i < kItems; ++i) {
        const QByteArray n = QByteArray::number(i);
        // A pattern of its own per engine: no compile is shared.
        const QByteArray code = ("<h3 class=\"r" + n + "\"><a href=\"([^\"]+)\"[^>]*>(.*?)</a></h3>").toBase64();
        const QByteArray url = ("http://www.engine" + n + ".example/search?q=[^0]&start=[^4]&num=[^2]").toBase64();
        xml += "  <item>\n    <name>Engine " + n + "</name>\n    <url>" + url + "</url>\n    <parsecode>" + code
               + "</parsecode>\n    <country>Country " + QByteArray::number(i % 60) + "</country>\n    <type>"
               + (i % 5 == 0 ? "backlink" : "keyword") + "</type>\n  </item>\n";
    }
    return xml + "</searchengines>\n";
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

int rounds()
{
    return qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 5;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (xmllint.isEmpty() || sqlite3.isEmpty()) {
        std::fprintf(stderr, "xmllint and sqlite3 are needed\n");
        return 1;
    }
    QTemporaryDir work;
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("config")).toUtf8());
    const QByteArray doc = document();
    const QString docFile = work.filePath(QStringLiteral("scripts.xml"));
    write(docFile, doc);
    bench::StatementRecorder::instance().install();

    int round = 0;
    QString replayFile;
    const bench::Medians install = bench::interleaved(
        "scripts-install", rounds(),
        [&] {
            // A fresh database each round.
            QDir(work.filePath(QStringLiteral("data"))).removeRecursively();
            auto db = std::make_unique<DBInternal>();
            db->CreateSupportDB(QStringLiteral("Orvanta"));
            DBGlobals::SetMyDB(db.get());
            SEXMLParser parser;
            bench::StatementRecorder::instance().start();
            const bench::Timing t = bench::timeHere([&] {
                if (!parser.ParseXML(doc) || parser.NewSearchEngines.size() != kItems)
                    std::fprintf(stderr, "the installation failed: %s\n", qPrintable(parser.ErrorMessage));
            });
            bench::StatementRecorder::instance().stop();
            DBGlobals::SetMyDB(nullptr);
            // The peer runs the same INSERTs, with their values, in one transaction.
            QByteArray peer = "CREATE TABLE searchengines (id INTEGER PRIMARY KEY,name varchar,url varchar,country varchar,"
                              "parsecode varchar,type varchar);\nBEGIN;\n";
            for (const QByteArray &line : bench::StatementRecorder::instance().script().split('\n')) {
                if (line.startsWith("INSERT into searchengines"))
                    peer += line + '\n';
            }
            peer += "COMMIT;\n";
            replayFile = work.filePath(QStringLiteral("replay.sql"));
            write(replayFile, peer);
            return t;
        },
        [&] {
            const QString peerDb = work.filePath(QStringLiteral("peer%1.db").arg(++round));
            const bench::Timing lint = bench::timeCommand(xmllint, {QStringLiteral("--noout"), docFile});
            const bench::Timing load = bench::timeCommand(sqlite3, {peerDb}, replayFile);
            return bench::Timing{lint.wall + load.wall, 0};
        });
    bench::printRatio("scripts-install", install.ours, install.peer);

    // The tag scan: best processor time of alternating rounds at n and 2n.
    const QString one(1 << 20, u'<');
    const QString two(2 << 20, u'<');
    double best1 = 1e9, best2 = 1e9;
    for (int i = 0; i < 2 * rounds(); ++i) {
        const QString &body = i % 2 == 0 ? one : two;
        int tags = 0;
        const double start = bench::processCpuSeconds();
        CaptchaForm::ScanTags(body, [&tags](const QString &) { ++tags; });
        const double spent = bench::processCpuSeconds() - start;
        (i % 2 == 0 ? best1 : best2) = std::min(i % 2 == 0 ? best1 : best2, spent);
        if (tags != 0)
            std::fprintf(stderr, "the scan found a tag\n");
    }
    std::printf("captcha-scan 1 MB %.6f s, 2 MB %.6f s\n", best1, best2);
    bench::printRatio("captcha-scan-2n", best2, best1);

    platform::RegEx regex = ThreadParseSEResult::ParseCodeRegEx(QStringLiteral("(a|a)+$"));
    const QString page = QString(100 * 1024, u'a') + u'b';
    bool stopped = false;
    const bench::Timing t = bench::timeHere([&] {
        try {
            regex.Search(page);
        } catch (const platform::RegExException &) {
            stopped = true;
        }
    });
    std::printf("catastrophic parse code: %s after %.3f s (bound 1 s)\n", stopped ? "stopped at the limit" : "NOT stopped", t.wall);
    return stopped && t.wall < 1.0 ? 0 : 1;
}
