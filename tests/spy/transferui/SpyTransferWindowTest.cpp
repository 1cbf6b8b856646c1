/*
 * Drives the window WNDSEOSpy as a user would, over a database of 300 generated URLs, and checks
 * analysis picks, search, exports and imports. The fixture scripts what would normally need a
 * person: a responder answers every dialog and logs it in m_asked, a modal runner operates the
 * mapping sheet, and menu items are chosen through the shared menu bar. Each test calls open(),
 * sets m_file or a modal runner if its action needs one, triggers the action and waits for reading
 * to end. Only then does it compare the lists, the chart, the database or the written files with
 * what the generated rows imply.
 */
#include "../SpyProject.h"

#include <spy/openers/SpyWindowOpeners.h>
#include <spy/transfer/ResultsExport.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <spy/filtersui/cLSTAnalyze.h>
#include <support/csvui/ImportCSVWindow.h>
#include <tests/support/LocalHttpServer.h>

#include <platform/ui/MenuItem.h>
#include <ui/TBCocoaSearchField.h>

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <set>

namespace {

// The menus the window's transfers and analysis are reached by, as the application fills them.
void installMenus()
{
    auto root = std::make_unique<platform::MenuItem>();
    platform::MenuItem &file = root->Append(QStringLiteral("File"));
    file.setName(QStringLiteral("FileMenu"));
    platform::MenuItem &import = file.Append(QStringLiteral("Import..."));
    import.setName(QStringLiteral("FileImport"));
    import.Append(QStringLiteral("CSV...")).setName(QStringLiteral("ImportCSV"));
    import.Append(QStringLiteral("Text File...")).setName(QStringLiteral("ImportTextFile"));
    platform::MenuItem &exports = file.Append(QStringLiteral("Export"));
    exports.setName(QStringLiteral("FileExport"));
    exports.Append(QStringLiteral("As XML...")).setName(QStringLiteral("ExportXML"));
    exports.Append(QStringLiteral("As CSV...")).setName(QStringLiteral("ExportCSV"));
    exports.Append(QStringLiteral("As TSV...")).setName(QStringLiteral("ExportTSV"));
    platform::MenuItem &view = root->Append(QStringLiteral("View"));
    view.setName(QStringLiteral("ViewMenu"));
    platform::MenuItem &analyze = view.Append(QStringLiteral("Analyze"));
    analyze.setName(QStringLiteral("ViewAnalyze"));
    // The order is part of the contract, because a name's position becomes its menu index.
    // Counting from 0, Domain is 1 and Country is 8, the numbers the tests pass to analyse().
    // Inserting a name in the middle shifts every later index.
    const QStringList analyses = QStringLiteral("IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,"
                                                "Top Level Domain,Country,DMOZ Listing,Social Tags,FaceBook Likes,"
                                                "Facebook Shares,XML Sitemap,Search Engine,Status")
                                     .split(QLatin1Char(','));
    for (int i = 0; i < analyses.size(); ++i) {
        platform::MenuItem &item = analyze.Append(analyses[i]);
        // All the analysis items share one name, so the index alone tells them apart; a lookup
        // needs both, as in member("AnalyzeAnalyze", 8).
        item.setName(QStringLiteral("AnalyzeAnalyze"));
        item.setIndex(i);
    }
    // The bar is a single shared instance, so SetUp hands it a freshly built tree for every test.
    // Ownership moves with the call and root is empty afterwards.
    platform::MenuBar::instance().install(std::move(root));
}

const QStringList kCountries{QStringLiteral("Germany"), QStringLiteral("France"), QStringLiteral("Spain")};

// A project of 300 URLs, a third each in Germany, France and Spain; choosers answer with m_file.
class SpyTransferWindow : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        installMenus();
        // The request is logged before it is answered, so m_asked.back() is the latest dialog.
        // Messages are just confirmed; every other kind is answered with m_file as it stands at
        // that moment, so a test must set m_file before it triggers the action.
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            if (request.kind == platform::Dialogs::Kind::Message)
                return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, platform::FolderItem(m_file)};
        });
        m_db->BeginTransaction();
        // Everything about a row follows from its index: URL 4 has 1004 incoming links and lies in
        // France, since 4 % 3 is 1. The link counts have four digits, so a thousands separator
        // slipping into an export would be noticed.
        for (int i = 0; i < 300; ++i)
            addUrl({{QStringLiteral("url"), QStringLiteral("http://site%1.example/page").arg(i)},
                    {QStringLiteral("incomingLinks"), 1000 + i},
                    {QStringLiteral("title"), i == 7 ? QStringLiteral("say \"hi\", caf\u00e9 <b>") : QStringLiteral("Title %1").arg(i)},
                    {QStringLiteral("country"), kCountries[i % 3]}});
        m_db->CommitDB();
        // After this move m_db is empty, so tests must reach the database through m_shared, which
        // they share with the window.
        m_shared = std::shared_ptr<DBAnalyze>(std::move(m_db));
        // Link gathering is replaced by a function that does nothing, so the rows stay exactly
        // those inserted above. TearDown puts the default openers back, as the instance outlives
        // the test.
        SpyWindowOpeners::instance().gatherLinks = [](std::shared_ptr<DBAnalyze>, QWidget *,
                                                      std::optional<QList<URLListItem>>, messenger &) {};
    }
    void TearDown() override
    {
        // The runner goes first because some tests install lambdas that refer to their own local
        // variables, which no longer exist here. The window is destroyed before the fixture lets
        // go of the database it works on.
        platform::Window::setModalRunner({});
        m_window.reset();
        SpyWindowOpeners::instance() = SpyWindowOpeners();
        m_shared.reset();
        SpyProject::TearDown();
    }

    // A failed ASSERT in this helper, as in the others below, returns from the helper only; the
    // calling test carries on with the failure recorded.
    void open()
    {
        m_window = std::make_unique<WNDSEOSpy>(m_shared);
        m_window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        // Rows in the list do not prove that reading has ended, so listed() is still needed after
        // this wait.
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_window->LSTResults->ListCount() > 0; }, 5000));
        ASSERT_TRUE(listed());
    }
    // Waits until the lists are read (off the main thread) after what changed them.
    bool listed()
    {
        return testsupport::waitUntil([this] { return !m_window->isReading(); }, 20000);
    }
    void choose(const QString &item)
    {
        // Items are found by their name, such as "ExportCSV", not by the caption the user sees.
        // Since the wait for reading is included, a test may inspect lists and m_asked as soon as
        // this returns.
        platform::MenuItem *menu = platform::MenuBar::instance().item(item);
        ASSERT_NE(menu, nullptr);
        platform::MenuBar::instance().choose(*menu);
        ASSERT_TRUE(listed());
    }
    // Picks a column through the "criteria" popup of the bar over the count list.
    void analyse(int index)
    {
        GradientCanvas *bar = m_window->GradientCanvas1;
        ASSERT_GE(bar->Count(), 2);
        // Aims at the middle of the second button. With buttons 80 and 100 wide, x is 80 + 5 + 50
        // = 135.
        const QPoint at(bar->Button(0)->ButtonWidth + 5 + bar->Button(1)->ButtonWidth / 2, bar->height() / 2);
        // The scripted answer must be in place before the click, because the click is what opens
        // the popup. A shown() count of 1 then proves that the click hit the button and opened one
        // menu.
        platform::ScriptedMenus menus;
        menus.choose(index);
        QTest::mouseClick(bar, Qt::LeftButton, {}, at);
        ASSERT_EQ(menus.shown(), 1);
        ASSERT_TRUE(listed());
    }
    // Looks the row up by its text in column 0, so tests need not know how the count list is
    // sorted.
    int countRow(const QString &value) const { return m_window->LSTAnalyze->IndexOf(value, 0, 0); }
    void ctrlClickCount(int row)
    {
        cLSTAnalyze *list = m_window->LSTAnalyze;
        // Turns a row number into a point inside the visible area: with rows 20 high and nothing
        // scrolled, row 2 gives y = 45. The Control key adds the row to the selection instead of
        // replacing it, which is how two calls end with two selected rows.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          QPoint(30, (row - list->ScrollPosition()) * list->GetRowHeight() + 5));
        ASSERT_TRUE(listed());
    }
    QStringList resultColumn(const QString &heading) const
    {
        QStringList out;
        const int c = m_window->LSTResults->GetColumnFromHeader(heading);
        // If the heading is not found, c is negative and the loop never starts, so the result is
        // an empty list rather than a read from an invalid column.
        for (int r = 0; c >= 0 && r < m_window->LSTResults->ListCount(); ++r)
            out << m_window->LSTResults->Cell(r, c);
        return out;
    }
    spytransfer::ExportTable shownTable() const
    {
        // Copies the list through Cell(), which gives raw values, in the order of columns and rows
        // on screen. The export test uses this table as its expected content.
        spytransfer::ExportTable table;
        ResultsList *list = m_window->LSTResults;
        for (int c = 0; c < list->ColumnCount(); ++c)
            table.headings << list->Heading(c);
        for (int r = 0; r < list->ListCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->ColumnCount(); ++c)
                cells << list->Cell(r, c);
            table.rows << cells;
        }
        return table;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty bytes, so the caller's comparison fails
        // instead of the helper.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // EXPECT is required here, since ASSERT can only be used in functions returning void. The
        // file is closed when the local object goes out of scope, so the content is complete
        // before the window reads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    qint64 urlCount()
    {
        // Asks the database rather than the list, so an import is checked independently of what is
        // displayed. Fields count from 1, and -1 marks a failed query because no real count can be
        // negative.
        auto rs = m_shared->SQLSelect(QStringLiteral("SELECT count(*) FROM urls"));
        return rs && !rs->Eof() ? rs->IdxField(1).Int64Value() : -1;
    }

    std::shared_ptr<DBAnalyze> m_shared;
    std::unique_ptr<WNDSEOSpy> m_window;
    QString m_file;
};

} // namespace

TEST_F(SpyTransferWindow, CountriesAreCountedAndTwoPicksNarrowAndExplode)
{
    open();
    analyse(8); // Country
    EXPECT_EQ(m_window->SelectedColumnNameToAnalyze, QStringLiteral("Country"));
    EXPECT_EQ(m_window->GradientCanvas1->GetButtonByTag(QStringLiteral("criteria"))->GetCaption(), QStringLiteral("Country"));
    // Called by hand to bring the check marks up to date before one is read.
    m_window->EnableMenuItems();
    EXPECT_TRUE(platform::MenuBar::instance().member(QStringLiteral("AnalyzeAnalyze"), 8)->Checked());
    ASSERT_EQ(m_window->LSTAnalyze->ListCount(), 3);
    for (const QString &country : kCountries)
        EXPECT_EQ(m_window->LSTAnalyze->Cell(countRow(country), 1), QStringLiteral("100")) << country.toStdString();
    ASSERT_EQ(m_window->GraphCan->slices().size(), 3);
    for (const cGraphCanvas::Slice &slice : m_window->GraphCan->slices())
        EXPECT_EQ(slice.center, m_window->GraphCan->center()) << "nothing pulled out yet";

    const int spain = countRow(QStringLiteral("Spain"));
    const int germany = countRow(QStringLiteral("Germany"));
    ctrlClickCount(spain);
    ctrlClickCount(germany);
    ASSERT_EQ(m_window->LSTAnalyze->SelCount(), 2);
    EXPECT_EQ(m_window->LSTResults->ListCount(), 200);
    const QStringList countries = resultColumn(QStringLiteral("Country"));
    // The 200 rows repeat their countries, so a set reduces them to the distinct values and shows
    // that no French row is left.
    EXPECT_EQ(std::set<QString>(countries.begin(), countries.end()),
              (std::set<QString>{QStringLiteral("Germany"), QStringLiteral("Spain")}));
    // The first selected row in list order is pulled out.
    const int first = qMin(spain, germany);
    EXPECT_EQ(m_window->GraphCan->mExplode, m_window->LSTAnalyze->Cell(first, 0));
    const QList<cGraphCanvas::Slice> &slices = m_window->GraphCan->slices();
    // A slice counts as pulled out when its center differs from the chart's center. The loop
    // checks both directions: the slice at index first has moved, and each other one has not.
    for (int i = 0; i < slices.size(); ++i)
        EXPECT_EQ(slices[i].center != m_window->GraphCan->center(), i == first) << i;

    // The third pick selects every row: the whole group again.
    ctrlClickCount(countRow(QStringLiteral("France")));
    EXPECT_EQ(m_window->LSTResults->ListCount(), 300);
}

TEST_F(SpyTransferWindow, SearchTextNarrowsTheCountsOfTheSameColumn)
{
    open();
    analyse(8);
    TBCocoaSearchField *field = m_window->searchField();
    QTest::keyClicks(field, QStringLiteral("site1"));
    // Ends the typing pause by hand, so the search starts without the test having to sit it out.
    field->typingPause().fire();
    ASSERT_TRUE(listed());
    // site1, site10..19, site100..199: 111 URLs.
    ASSERT_EQ(m_window->LSTResults->ListCount(), 111);
    EXPECT_EQ(m_window->LSTAnalyze->Heading(0), QStringLiteral("Country"));
    // The counts must add up to the narrowed list, not to the 300 rows of the project, while the
    // chosen column stays Country.
    EXPECT_EQ(m_window->LSTAnalyze->Total(), 111);
}

TEST_F(SpyTransferWindow, ExportsFromTheMenuWriteTheShownRows)
{
    open();
    analyse(8);
    ctrlClickCount(countRow(QStringLiteral("Germany")));
    ASSERT_EQ(m_window->LSTResults->ListCount(), 100);
    // Taken once, before the first export, and used for all three formats; nothing in between
    // changes the selection.
    const spytransfer::ExportTable table = shownTable();

    m_file = m_dir.filePath(QStringLiteral("out.xml"));
    choose(QStringLiteral("ExportXML"));
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked.back().kind, platform::Dialogs::Kind::SaveFile);
    EXPECT_EQ(m_asked.back().suggestedName, QStringLiteral("Website Backlinks.xml"));
    EXPECT_EQ(readAll(m_file), spytransfer::toXML(table)) << "the list's rows, written by the row handler";
    QProcess xmllint;
    // The comparison above would also pass if toXML() itself produced malformed output, so a
    // separate parser judges the file. The xmllint program, and python3 further down, must be
    // installed, or the waits fail.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), m_file});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    // The value comes from URL 0, which has 1000 + 0 links and is one of the German rows.
    EXPECT_TRUE(readAll(m_file).contains("<incominglinks>1000</incominglinks>")) << "raw cells, no thousands separators";

    m_file = m_dir.filePath(QStringLiteral("out.csv"));
    choose(QStringLiteral("ExportCSV"));
    EXPECT_EQ(m_asked.back().suggestedName, QStringLiteral("Website Backlinks.csv"));
    QProcess python;
    // An independent CSV reader parses the file and hands the cells back as JSON, so values are
    // compared rather than quoting style. The empty newline argument leaves line ends to the csv
    // module, and json.dump escapes non-ASCII characters, so the encoding of the output stream
    // does not matter.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys; json.dump(list(csv.reader(open(sys.argv[1], newline='', "
                                 "encoding='utf-8'))), sys.stdout)"),
                  m_file});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One heading line plus 100 German rows; this is why table row r is compared with parsed row r
    // + 1.
    ASSERT_EQ(rows.size(), 101);
    for (int r = 0; r < table.rows.size(); ++r) {
        QStringList cells;
        for (const QJsonValue &cell : rows.at(r + 1).toArray())
            cells << cell.toString();
        ASSERT_EQ(cells, table.rows.at(r)) << r;
    }

    m_file = m_dir.filePath(QStringLiteral("out.tsv"));
    choose(QStringLiteral("ExportTSV"));
    EXPECT_EQ(readAll(m_file), spytransfer::toTSV(table));

    // A file that cannot be written: the message names it and the reason; nothing else changes.
    const size_t asked = m_asked.size();
    m_file = m_dir.filePath(QStringLiteral("missing/out.csv"));
    choose(QStringLiteral("ExportCSV"));
    // Two more dialogs are expected: the save chooser, then the message about the failure.
    ASSERT_EQ(m_asked.size(), asked + 2);
    EXPECT_EQ(m_asked.back().kind, platform::Dialogs::Kind::Message);
    EXPECT_TRUE(m_asked.back().message.contains(QStringLiteral("\"out.csv\""))) << m_asked.back().message.toStdString();
    EXPECT_FALSE(m_asked.back().explanation.isEmpty());
}

TEST_F(SpyTransferWindow, CsvImportGoesThroughTheMappingSheet)
{
    open();
    m_file = write(QStringLiteral("links.csv"), "Title,URL\nFirst,http://new1.example/\nSecond,bare.example\nThird,https://new2.example/\n");
    QStringList shownTargets;
    // The runner is called from inside choose(), at the moment the sheet would be shown, so it has
    // to be installed first.
    platform::Window::setModalRunner([&](platform::Window &window) {
        auto *sheet = qobject_cast<ImportCSVWindow *>(&window);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->LBFieldMapping->ListCount(), 2);
        // Read before the next click, because using the first line as headings changes the
        // proposed targets.
        shownTargets = {sheet->LBFieldMapping->Cell(0, 1), sheet->LBFieldMapping->Cell(1, 1)};
        sheet->BtnUseFirstLine->click(); // the heading line proposes "URL" for field 2
        QTest::mouseClick(sheet->BtnOK, Qt::LeftButton);
    });
    choose(QStringLiteral("ImportCSV"));
    ASSERT_GE(m_asked.size(), 2u);
    EXPECT_EQ(m_asked.front().kind, platform::Dialogs::Kind::OpenFile);
    EXPECT_EQ(m_asked.front().prompt, QStringLiteral("Select a CSV file to import urls"));
    EXPECT_EQ(shownTargets.at(0), QStringLiteral("URL")) << "field 1 presets the first catalogued column";
    EXPECT_EQ(m_asked.back().message, QStringLiteral("2 URLs imported"));
    EXPECT_TRUE(m_asked.back().explanation.contains(QStringLiteral("Line 3: not a full address")))
        << m_asked.back().explanation.toStdString();
    EXPECT_EQ(urlCount(), 302);
    // The list shows the new rows at once, with the mapped titles.
    const QStringList shown = resultColumn(QStringLiteral("URL"));
    EXPECT_TRUE(shown.contains(QStringLiteral("http://new1.example/"))) << shown.size();
    EXPECT_TRUE(shown.contains(QStringLiteral("https://new2.example/")));
    const int row = int(shown.indexOf(QStringLiteral("http://new1.example/")));
    const int title = m_window->LSTResults->GetColumnFromHeader(QStringLiteral("Title"));
    // indexOf() yields -1 for an address that is not shown, so both positions are checked before
    // they are used to read a cell.
    ASSERT_GE(row, 0);
    ASSERT_GE(title, 0);
    EXPECT_EQ(m_window->LSTResults->Cell(row, title), QStringLiteral("First"));

    // Cancelling the sheet imports nothing; a mapping without URL says so before reading.
    platform::Window::setModalRunner([](platform::Window &window) {
        QTest::mouseClick(qobject_cast<ImportCSVWindow *>(&window)->BtnCancel, Qt::LeftButton);
    });
    // Emptying the log makes the count below cover this run alone.
    m_asked.clear();
    choose(QStringLiteral("ImportCSV"));
    EXPECT_EQ(m_asked.size(), 1u) << "the chooser only";
    platform::Window::setModalRunner([](platform::Window &window) {
        auto *sheet = qobject_cast<ImportCSVWindow *>(&window);
        // With every field set to "do not import", none is left to supply the address, so the
        // import must stop with a message. The unchanged count of 302 below covers both this run
        // and the cancelled one.
        for (int r = 0; r < sheet->LBFieldMapping->ListCount(); ++r)
            sheet->LBFieldMapping->setCell(r, 1, ImportCSVWindow::doNotImport());
        QTest::mouseClick(sheet->BtnOK, Qt::LeftButton);
    });
    choose(QStringLiteral("ImportCSV"));
    EXPECT_EQ(m_asked.back().message, QStringLiteral("No field is imported as URL"));
    EXPECT_EQ(urlCount(), 302);

    // An empty file: the error, and no sheet.
    bool sheetShown = false;
    platform::Window::setModalRunner([&](platform::Window &) { sheetShown = true; });
    m_file = write(QStringLiteral("empty.csv"), "");
    choose(QStringLiteral("ImportCSV"));
    EXPECT_FALSE(sheetShown);
    // The expected text ends with a space, and the comparison is exact.
    EXPECT_EQ(m_asked.back().message, QStringLiteral("Error importing CSV File "));
}

TEST_F(SpyTransferWindow, TextImportCountsAndNamesRefusedLines)
{
    open();
    m_file = write(QStringLiteral("list.txt"), "http://site1.example/page\r\nhttp://brand-new.example/\rnot an address\n");
    choose(QStringLiteral("ImportTextFile"));
    EXPECT_EQ(m_asked.back().message, QStringLiteral("2 URLs imported"));
    EXPECT_TRUE(m_asked.back().explanation.contains(QStringLiteral("Line 3: not a full address")));
    EXPECT_EQ(urlCount(), 301) << "the known URL is marked Existing, not added";
    EXPECT_TRUE(resultColumn(QStringLiteral("URL")).contains(QStringLiteral("http://brand-new.example/")))
        << "the list shows the imported row at once";

    // This path is never written, so the chooser returns a file that does not exist.
    m_file = m_dir.filePath(QStringLiteral("missing.txt"));
    choose(QStringLiteral("ImportTextFile"));
    EXPECT_EQ(m_asked.back().message, QStringLiteral("Can not read file"));
}

TEST_F(SpyTransferWindow, ImportedRowsShowTheirDomainAndReadableTitlesAtOnce)
{
    open();
    m_file = write(QStringLiteral("titles.csv"), "Title,URL\n"
                                                 "Part&#160;I.&#160;Tutorial,http://www.example.test:8080/a\n"
                                                 "Alpha &amp; Omega Guide,https://example.test/b\n");
    platform::Window::setModalRunner([](platform::Window &window) {
        auto *sheet = qobject_cast<ImportCSVWindow *>(&window);
        sheet->BtnUseFirstLine->click();
        QTest::mouseClick(sheet->BtnOK, Qt::LeftButton);
    });
    choose(QStringLiteral("ImportCSV"));
    m_file = write(QStringLiteral("list.txt"), "http://plain.example:81/page\n");
    choose(QStringLiteral("ImportTextFile"));
    EXPECT_EQ(m_asked.back().message, QStringLiteral("1 URL imported"));
    // Addresses given by their IP have no top-level domain.
    for (const char *address : {"http://127.0.0.1:8081/local", "http://[::1]:8080/six"}) {
        // Each pass reuses the same file name; opening for writing only truncates the file, so the
        // previous address is gone.
        m_file = write(QStringLiteral("ip.txt"), QByteArray(address) + '\n');
        choose(QStringLiteral("ImportTextFile"));
    }

    // The rows as the list shows them, without a reopen.
    QHash<QString, QStringList> shown;
    ResultsList *list = m_window->LSTResults;
    const int url = list->GetColumnFromHeader(QStringLiteral("URL"));
    // Collects the title, domain and top-level domain for each address, in that order, so index 2
    // is the top-level domain. It uses displayText() instead of Cell() because the test is about
    // what the user sees.
    for (int r = 0; r < list->ListCount(); ++r)
        for (const char *heading : {"Title", "Domain", "Top Level Domain"})
            shown[list->Cell(r, url)] << list->displayText(r, list->GetColumnFromHeader(QString::fromLatin1(heading)));
    EXPECT_EQ(shown.value(QStringLiteral("http://www.example.test:8080/a")),
              (QStringList{QStringLiteral("Part\u00a0I.\u00a0Tutorial"), QStringLiteral("example.test"), QStringLiteral("test")}));
    EXPECT_EQ(shown.value(QStringLiteral("https://example.test/b")),
              (QStringList{QStringLiteral("Alpha & Omega Guide"), QStringLiteral("example.test"), QStringLiteral("test")}));
    // A text import supplies only the address, so the title is empty, while domain and top-level
    // domain are still derived from it without the port.
    EXPECT_EQ(shown.value(QStringLiteral("http://plain.example:81/page")),
              (QStringList{QString(), QStringLiteral("plain.example"), QStringLiteral("example")}));
    EXPECT_EQ(shown.value(QStringLiteral("http://127.0.0.1:8081/local")),
              (QStringList{QString(), QStringLiteral("127.0.0.1"), QString()}));
    // The fallback text keeps a missing row from passing as an empty top-level domain.
    EXPECT_EQ(shown.value(QStringLiteral("http://[::1]:8080/six")).value(2, QStringLiteral("<no row>")), QString());

    // The Domain analysis counts them at once.
    analyse(1);
    ASSERT_EQ(m_window->SelectedColumnNameToAnalyze, QStringLiteral("Domain"));
    ASSERT_GE(countRow(QStringLiteral("example.test")), 0);
    EXPECT_EQ(m_window->LSTAnalyze->Cell(countRow(QStringLiteral("example.test")), 1), QStringLiteral("2"));
    EXPECT_EQ(m_window->LSTAnalyze->Cell(countRow(QStringLiteral("plain.example")), 1), QStringLiteral("1"));
}

TEST_F(SpyTransferWindow, CountedTextsStandFromTheLeftAndLongOnesEndInAnEllipsis)
{
    // Three short anchors and one longer than its column.
    const QString longText = QStringLiteral("The complete beginner's guide to growing heirloom tomatoes in raised beds");
    // Must run before open(), so that the first reading already finds these anchors. The rows not
    // covered by the condition get the long text through the bound parameter.
    m_shared->SQLExecute(QStringLiteral("UPDATE urls SET anchorToOriginalSite=CASE WHEN urlid<=3 THEN 'Guide' ELSE ? END"), {longText});
    m_shared->CommitDB();
    open();
    cLSTAnalyze *list = m_window->LSTAnalyze;
    // No analysis has been picked here, so this also checks that the window starts with Anchor
    // Text.
    ASSERT_EQ(list->Heading(0), QStringLiteral("Anchor Text"));
    const int width = list->ColumnWidthActual(0);
    const int rowHeight = list->GetRowHeight();
    // The scan below uses widget coordinates as pixel positions, which agree at a device pixel
    // ratio of 1.
    const QImage shown = list->viewport()->grab().toImage();
    // The first and last column of dark (text) pixels in a row's first cell.
    auto ink = [&](int row) {
        // Both ends stay at -1 if the row has no dark pixel. The scan moves from left to right, so
        // first is set once and last ends at the rightmost hit. Two pixels are left out at the top
        // and bottom of the row: with rows 20 high, row 2 covers y from 42 to 57. This assumes an
        // unscrolled list.
        int first = -1;
        int last = -1;
        for (int x = 0; x < width - 1; ++x)
            for (int y = row * rowHeight + 2; y < (row + 1) * rowHeight - 2; ++y)
                if (qGray(shown.pixel(x, y)) < 110) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::pair{first, last};
    };
    const int shortRow = list->IndexOf(QStringLiteral("Guide"), 0, 0);
    const int longRow = list->IndexOf(longText, 0, 0);
    ASSERT_GE(shortRow, 0);
    ASSERT_GE(longRow, 0);
    const auto [shortFirst, shortLast] = ink(shortRow);
    // Needed beside the next check, because -1 for an empty cell would also be less than 10.
    EXPECT_GE(shortFirst, 0);
    EXPECT_LT(shortFirst, 10) << "from the left";
    EXPECT_LT(shortLast, width / 2);
    const auto [longFirst, longLast] = ink(longRow);
    EXPECT_LT(longFirst, 10) << "its beginning shows";
    EXPECT_LT(longLast, width - 5) << "cut before the edge, with an ellipsis";
    // Calculated from the font, not read from the picture. elidedText() returns a fitting text
    // unchanged, so an ending of U+2026 confirms that the long anchor really is wider than the
    // space given.
    const QString ellipsis = QFontMetricsF(list->font()).elidedText(longText, Qt::ElideRight, width - 9);
    EXPECT_TRUE(ellipsis.endsWith(QChar(0x2026)));
}
