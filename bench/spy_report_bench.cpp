// The spy report over a generated spy project: the page build against the sqlite3 command running the
// very statements our side ran with -html, and the XML re-indent against xsltproc.
//
// report_build: 10 sections of 5,000 rows and 6 columns each. An untimed pass records the statements
// SQLite ran for the build (bound values written in, bench/Comparison.h); the sqlite3 command then runs
// that script on the same file in its -html mode (output to /dev/null), which is the nearest thing it does
// to our page. Ours is timed doing the whole build the user waits for (queries, lines, the joined text);
// the web view's load of that page is printed beside it, not compared.
// xmlclean_100k: an export document of 100,000 result rows; ours parses the file and re-indents it, the
// peer is xsltproc with the same stylesheet file on the same file (output to /dev/null).
// Three rounds in turn, medians compared. Build with -DORVANTA_BENCH=ON; not run by CI.
#include "Comparison.h"

#include <spy/filters/SpyQuery.h>
#include <spy/reports/SpyReport.h>
#include <spy/reportsui/SpyReportView.h>
#include <spy/reportsweb/WebSpyReportView.h>
#include <support/xslt/XSLsamples.h>

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <foundation/TransportManager.h>
#include <platform/FolderItem.h>
#include <platform/MainThread.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRounds = 3;
constexpr int kSections = 10;
constexpr int kRowsPerSection = 5000;
constexpr int kExportRows = 100000;

const QString kColumns = QStringLiteral("url,domain,title,country,pageRank,alexaRank");

void reportBuild(const QTemporaryDir &dir)
{
    DBAnalyze db;
    db.NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(dir.path()));
    db.setInHibitMsgBox(true);
    const QString file = dir.filePath(QStringLiteral("spy.orvp"));
    db.BeginTransaction();
    for (int i = 0; i < kSections * kRowsPerSection; ++i)
        db.SQLExecute(QStringLiteral("INSERT INTO urls (url, domain, title, country, pageRank, alexaRank) VALUES (?,?,?,?,?,?)"),
                      {QStringLiteral("http://site%1.example/page%2").arg(i % 9000).arg(i), QStringLiteral("site%1.example").arg(i % 9000),
                       QStringLiteral("Page %1 about <gardens> & \"beds\"").arg(i % 700), QStringLiteral("Country %1").arg(i % 60),
                       i % kSections, 10000 + (i * 7919) % 900000});
    db.CommitDB();
    QList<SpyReport::Section> sections;
    for (int s = 0; s < kSections; ++s) {
        auto filter = std::make_shared<FilterDetails>(QStringLiteral("Section %1").arg(s), true, kColumns.split(QLatin1Char(',')),
                                                      QStringLiteral("pageRank  = %1").arg(s));
        sections.push_back({filter->Name, filter});
    }
    const QString style = SpyReport::DefaultStyleSheet();
    QString page;
    auto build = [&] { page = SpyReport::BuildPage(&db, sections, style); };

    bench::StatementRecorder::instance().start();
    build();
    bench::StatementRecorder::instance().stop();
    // The sections run in the query process, where the recorder does not reach: their statements are written out
    // here, their bound values in, after what the recorder saw of this process.
    for (const SpyReport::Section &section : sections) {
        const SpyQuery::Statement statement = SpyQuery(section.filter.get()).section(section.filter->myColumns);
        if (!bench::StatementRecorder::instance().addRunElsewhere(file, statement.sql, statement.binds))
            qFatal("a section's statement does not prepare");
    }
    const QString script = dir.filePath(QStringLiteral("report.sql"));
    if (!bench::StatementRecorder::instance().save(script))
        qFatal("could not write the replay");
    std::printf("report_build: %lld statements recorded here, %lld sections in the query process, page %lld bytes\n",
                static_cast<long long>(bench::StatementRecorder::instance().count()),
                static_cast<long long>(bench::StatementRecorder::instance().countElsewhere()),
                static_cast<long long>(page.toUtf8().size()));

    const bench::Medians m = bench::interleaved("report_build", kRounds, [&] { return bench::timeHere(build); }, [&] {
        return bench::timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-html"), file}, script);
    });

    // The view's load of the same page, for the user's whole wait.
    SpyReportPane pane = makeSpyReportPane(nullptr);
    std::unique_ptr<QWidget> owner(pane.widget);
    pane.widget->resize(700, 700);
    pane.widget->show();
    double load = 0;
    if (auto *view = dynamic_cast<HTMLViewer *>(pane.widget)) {
        bool done = false;
        view->onDocumentComplete = [&done](bool) { done = true; };
        QElapsedTimer timer;
        timer.start();
        pane.view->LoadPage(page, platform::FolderItem());
        platform::waitUntil([&] { return done; }, QDeadlineTimer(120000));
        load = double(timer.nsecsElapsed()) / 1e9;
    }
    std::printf("report_build: the view's load of the page %.3f s\n", load);
    bench::printRatio("report_build", m.ours, m.peer);
    std::printf("  (at most 1.5)\n");
}

void xmlclean100k(const QTemporaryDir &dir)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<results><header><column>URL</column><column>Title</column>"
                     "<column>URL PageRank</column></header>";
    for (int i = 0; i < kExportRows; ++i)
        xml += QStringLiteral("<result id=\"%1\"><url>http://site%2.example/page%1</url><title>Gärten &amp; Beete %3</title>"
                              "<pageRank>%4</pageRank></result>")
                   .arg(i)
                   .arg(i % 9000)
                   .arg(i % 700)
                   .arg(i % 10)
                   .toUtf8();
    xml += "</results>";
    const QString input = dir.filePath(QStringLiteral("export.xml"));
    const QString sheet = dir.filePath(QStringLiteral("clean.xsl"));
    QFile in(input), xsl(sheet);
    if (!in.open(QIODevice::WriteOnly) || in.write(xml) != xml.size() || !xsl.open(QIODevice::WriteOnly)
        || xsl.write(XSLsamples::xmlcleanStyleSheet()) <= 0)
        qFatal("could not write the export files");
    in.close();
    xsl.close();
    qsizetype written = 0;
    auto ours = [&] {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        const XmlDocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "export.xml", nullptr, XML_PARSE_NONET));
        written = XSLsamples::xmlcleanUtf8(doc.get()).size();
    };
    ours();
    std::printf("xmlclean_100k: %lld bytes in, %lld bytes out\n", static_cast<long long>(xml.size()), static_cast<long long>(written));
    const bench::Medians m = bench::interleaved("xmlclean_100k", kRounds, [&] { return bench::timeHere(ours); },
                                                [&] { return bench::timeCommand(QStringLiteral("xsltproc"), {sheet, input}); });
    bench::printRatio("xmlclean_100k", m.ours, m.peer);
    std::printf("  (at most 1)\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    mSPY::CreateHeadingMaps();
    installWebSpyReportView();
    bench::StatementRecorder::instance().install();
    QTemporaryDir dir;
    reportBuild(dir);
    xmlclean100k(dir);
    return 0;
}
