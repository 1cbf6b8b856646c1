// The detail panes of the local analysis window over a real project: the loader, the strip, the
// counters, the link lists, the language popup, the source pane, the results picker and the panes'
// memory of their page.
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/RecordSet.h>
#include <platform/ScriptedDialogs.h>
#include <ui/WindowHelpers.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// Stands in for the report view. It keeps the HTML and the scripts it is given in the order they
// arrive, so tests can check what was sent without a browser having to render it.
struct RecordingView final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &html, const platform::FolderItem &) override { pages << html; }
    void ExecuteJavaScript(const QString &script) override { scripts << script; }
    QStringList pages, scripts;
};

// A progress sheet that shows nothing. The maximum is kept because code that drives a sheet may
// read it back, and doCancel answers false so that this sheet never stops a load.
struct QuietSheet final : ProgressSheet
{
    void ShowMe(const QString &, const QString &, const QString &) override {}
    void setMaximum(int m) override { max = m; }
    int maximum() const override { return max; }
    void setValue(int) override {}
    void setItemText(const QString &) override {}
    void setProgressText(const QString &) override {}
    bool doCancel() const override { return false; }
    void Close() override {}
    int max = 100;
};

QByteArray page(const QByteArray &head, const QByteArray &body)
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// A site of three pages (one in a subfolder with its own picture), opened in a window whose report
// view records what it is given.
class PanesTest : public ::testing::Test
{
protected:
    // Builds the site on disk, then a project file pointing at it, then the window, and opens the
    // project through the same message the program sends. A test body starts with the site row
    // selected, its report shown and the "sub" folder expanded.
    void SetUp() override
    {
        Preferences::Reset();
        static std::once_flag once;
        // These tables are static and serve the whole process, so they are loaded for the first
        // test and reused by the later ones.
        std::call_once(once, [] {
            mAnalyze::LoadnonHTMLFileExtensions();
            GLobals::LoadResources();
        });
        // This page feeds most of the loader checks: upper-case robots text, a day count with a
        // unit, uneven blanks between keywords, one link with markup in its text and one around a
        // picture.
        write(QStringLiteral("index.html"),
              page("<title>Home</title><meta name=\"description\" content=\"Welcome home\">"
                   "<meta name=\"robots\" content=\"NOINDEX, FOLLOW\"><meta name=\"revisit-after\" content=\"7 days\">"
                   "<meta name=\"keywords\" content=\"a, b ,c\">",
                   "<h1>Welcome</h1><h2>More</h2><a href=\"about.html\" title=\"t1\">About <b>us</b></a>"
                   "<a href=\"sub/page.html\"><img src=\"x.png\" alt=\"x\"></a>"));
        // The language is stored in lower case here, while the popup's row tags are in upper case,
        // so selecting its row depends on a match that ignores case.
        write(QStringLiteral("about.html"),
              page("<title>About</title><meta name=\"content-language\" content=\"de\">",
                   "<p>About</p><a href=\"index.html\">Home</a>"));
        write(QStringLiteral("sub/page.html"),
              page("<title>Sub</title>", "<img src=\"images/pic.png\" alt=\"pic\"><a href=\"../index.html\">Back</a>"));
        ASSERT_TRUE(QDir().mkpath(site(QStringLiteral("sub/images"))) && QDir().mkpath(site(QStringLiteral("images"))));
        // Two pictures share the name pic.png but differ in size, 3 by 2 in sub/images and 5 by 5
        // in images. The size of a preview therefore tells which file was read.
        ASSERT_TRUE(QImage(3, 2, QImage::Format_RGB32).save(site(QStringLiteral("sub/images/pic.png"))));
        ASSERT_TRUE(QImage(5, 5, QImage::Format_RGB32).save(site(QStringLiteral("images/pic.png"))));
        {
            // The block ends the life of this database object before the window opens the same
            // project file.
            DBAnalyze db;
            db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
            ASSERT_EQ(db.LastErrorCode(), 0);
            db.SetWebsiteFolder(platform::FolderItem(site()));
            db.SaveDB();
        }
        // Has to be set before the window is constructed, so that the window gets a RecordingView.
        // The lambda holds this fixture's pointer, which is why TearDown removes it.
        WNDAnalysisLocal::setReportViewFactory([this](QWidget *parent) {
            view = new RecordingView(parent);
            return view;
        });
        window = std::make_unique<WNDAnalysisLocal>();
        // Set before the project is loaded, so that the load reports to the quiet sheet.
        window->progressSheetFactory = [] { return std::make_unique<QuietSheet>(); };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->SendMessage(QStringLiteral("Load_Local_Project"),
                            QVariant::fromValue(platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp")))));
        // The load goes on after SendMessage has returned; the page list becoming enabled marks
        // its end.
        ASSERT_TRUE(testsupport::waitUntil([this] { return window->LSTWebPages->isEnabled(); }));
        const int sub = row(QStringLiteral("sub"));
        ASSERT_GE(sub, 0);
        // Rows exist just for what the list currently shows, so the folder is opened to let row()
        // find page.html.
        window->LSTWebPages->setExpanded(sub, true);
        ASSERT_GE(row(QStringLiteral("page.html")), 0);
        // The load's own selection of the site row builds its report at once, without the 250 ms wait.
        ASSERT_EQ(window->LSTWebPages->ListIndex(), 0);
        ASSERT_FALSE(window->TMRSelection.isCounting());
        // Exactly one report must have arrived. Tests that compare page counts start from this
        // state.
        ASSERT_EQ(view->pages.size(), 1);
    }

    // The window goes first, while the fixture is still whole. After that the static factory is
    // cleared, since it would otherwise keep a pointer to a fixture that no longer exists.
    void TearDown() override
    {
        window.reset();
        WNDAnalysisLocal::setReportViewFactory({});
        Preferences::Reset();
    }

    // Without an argument this is the site folder itself, with no slash at the end.
    QString site(const QString &relative = {}) const
    {
        return m_dir.filePath(QStringLiteral("site")) + (relative.isEmpty() ? QString() : u'/' + relative);
    }
    void write(const QString &relative, const QByteArray &bytes)
    {
        // Creates the parent folders first; writing sub/page.html is what brings the "sub" folder
        // into being.
        QDir().mkpath(QFileInfo(site(relative)).absolutePath());
        QFile out(site(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Looks through the rows now in the list and returns the first with that name, or -1. Rows
    // shift when folders open or close, so the helpers ask again on each use and do not keep a
    // number.
    int row(const QString &name) const
    {
        for (int r = 0; r < window->LSTWebPages->ListCount(); ++r)
            if (window->LSTWebPages->GetFolderItemForRow(r).Name() == name)
                return r;
        return -1;
    }
    qint64 id(const QString &name) const { return window->LSTWebPages->GetWebPageId(row(name)); }
    // Changes the selection and leaves the loader's timer running, so the panes still show the
    // earlier page afterwards. Use load() when a test needs the panes filled.
    void select(const QString &name) { window->LSTWebPages->setListIndex(row(name)); }
    // The loader's wait cut short through its timer.
    void load(int r)
    {
        // Selecting a row starts the wait and firing the timer ends it. The loader has run when
        // fire() returns, so tests can read the panes straight away.
        window->LSTWebPages->setListIndex(r);
        ASSERT_TRUE(window->TMRSelection.isCounting());
        window->TMRSelection.fire();
    }
    void load(const QString &name) { load(row(name)); }
    // The window's own open database, so what a test reads here is what the panes have stored.
    DBAnalyze &db() { return *window->project().Database(); }
    static QByteArray readFile(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // Reads the title from the database, not from the text box. Comparing the two shows whether an
    // edit has been stored yet.
    QString storedTitle(const QString &name) { return db().GetTitleForURL(id(name)); }
    // Sends real key presses, so the text box's change handling runs as it does for a user. The
    // caret is put at the end first: typing " A" into "About" gives "About A".
    void typeTitle(const QString &text)
    {
        window->txtTitle->setFocus();
        window->txtTitle->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->txtTitle, text);
    }

    TempHome m_home;
    // Declared before the window, so it is destroyed after it: the project and site files outlive
    // the window that uses them.
    QTemporaryDir m_dir;
    std::unique_ptr<WNDAnalysisLocal> window;
    // Filled in by the factory while the window is being built. The widget belongs to its Qt
    // parent, so this pointer must not be deleted and is of no use once the window is gone.
    RecordingView *view = nullptr;
};

TEST_F(PanesTest, LoaderFillsEachPageWithoutMarkingIt)
{
    // The site row (selected by the load) ran the site analysis: its report reached the view.
    ASSERT_FALSE(view->pages.isEmpty());
    EXPECT_FALSE(view->pages.last().isEmpty());
    // The site row has no page of its own to edit, so the panel with the panes is disabled.
    EXPECT_FALSE(window->PagePanel1->isEnabled());

    struct Case
    {
        const char *page, *title, *description;
        bool index, follow, revisit;
        const char *days;
        bool language;
        const char *languageTag;
        QStringList keywords;
    } cases[] = {
        {"index.html", "Home", "Welcome home", false, true, true, "7", false, "EN", {"a", "b", "c"}},
        {"about.html", "About", "", true, true, false, "", true, "DE", {}},
        {"page.html", "Sub", "", true, true, false, "", false, "EN", {}},
    };
    // The pages are loaded one after another in the same window, so values left over from the page
    // before would show: the "7" of index.html must be gone for about.html, and its German for
    // page.html.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        load(QString::fromLatin1(c.page));
        EXPECT_EQ(window->txtTitle->Text(), QString::fromLatin1(c.title));
        EXPECT_EQ(window->txtDescription->Text(), QString::fromLatin1(c.description));
        EXPECT_EQ(window->chkIndex->Value(), c.index);
        EXPECT_EQ(window->chkFollowAllLinks->Value(), c.follow);
        EXPECT_EQ(window->chkrevisit->Value(), c.revisit);
        EXPECT_EQ(window->txtRevisit->Text(), QString::fromLatin1(c.days));
        EXPECT_EQ(window->chkLanguage->Value(), c.language);
        EXPECT_EQ(window->popLanguage->RowTag(window->popLanguage->ListIndex()).toString(), QString::fromLatin1(c.languageTag));
        // The stored text "a, b ,c" arrives as three trimmed rows.
        EXPECT_EQ(window->LStkeywords->GetColumnAsArray(0), c.keywords);
        EXPECT_TRUE(window->PagePanel1->isEnabled());
        // Filling the boxes must not count as an edit. If it did, merely looking at a page would
        // enable Apply and put the page on the unsaved list.
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_FALSE(window->btnApply->isEnabled());
        EXPECT_TRUE(window->project().UnsavedFiles().isEmpty());
        // Each load leaves this timer running; it belongs to applying the report filter once the
        // view is ready.
        EXPECT_TRUE(window->TMRCheckDoneLoading.isCounting());
    }
    // The revisit field, disabled at first, was enabled by the loaded day count.
    EXPECT_TRUE(window->txtRevisit->isEnabled());

    load(QStringLiteral("index.html"));
    EXPECT_EQ(window->LSTHeaders->GetColumnAsArray(0), (QStringList{"Welcome", "More"}));
    EXPECT_EQ(window->LSTHeaders->GetColumnAsArray(1), (QStringList{"h1", "h2"}));
    ASSERT_EQ(window->LSTOutgoinglinks->ListCount(), 2);
    // The cell keeps the markup of the link's text, since that is what gets edited and written
    // back, while the row tag holds the readable form. For a link around a picture that form is
    // "<image>".
    EXPECT_EQ(window->LSTOutgoinglinks->Cell(0, 0), QStringLiteral("About <b>us</b>"));
    EXPECT_EQ(window->LSTOutgoinglinks->RowTag(0).toString(), QStringLiteral("About us"));
    EXPECT_EQ(window->LSTOutgoinglinks->Cell(0, 2), QStringLiteral("t1"));
    EXPECT_EQ(window->LSTOutgoinglinks->RowTag(1).toString(), QStringLiteral("<image>"));
    QStringList linking;
    for (int r = 0; r < window->LSTIncomingLinks->ListCount(); ++r)
        linking << window->LSTIncomingLinks->Cell(r, 1);
    // Sorted because the order in which linking pages are listed is not part of what is checked.
    linking.sort();
    EXPECT_EQ(linking, (QStringList{"about.html", "sub/page.html"}));
    EXPECT_TRUE(window->CEContent->Text().contains(QLatin1String("<h1>Welcome</h1>")));

    // A folder row: the panes are emptied and the panel disabled, the report emptied.
    const int pages = int(view->pages.size());
    load(QStringLiteral("sub"));
    EXPECT_TRUE(window->txtTitle->Text().isEmpty());
    EXPECT_EQ(window->LSTHeaders->ListCount(), 0);
    EXPECT_FALSE(window->PagePanel1->isEnabled());
    EXPECT_FALSE(window->TBSearchEngines->isEnabled());
    ASSERT_EQ(view->pages.size(), pages + 1);
    EXPECT_TRUE(view->pages.last().isEmpty());
}

TEST_F(PanesTest, QuickSelectionsLoadOnceForTheLast)
{
    // Counted relative to this value because SetUp and earlier loads may already have run the
    // loader.
    const int runs = window->loaderRuns();
    select(QStringLiteral("index.html"));
    select(QStringLiteral("about.html"));
    select(QStringLiteral("page.html"));
    // Three selections in a row have started nothing yet: each one puts the load off again.
    EXPECT_EQ(window->loaderRuns(), runs);
    // Here the real timer is left to run out, unlike in load(), because the wait itself is being
    // tested. One run for three selections means that the pages passed over were never loaded.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->loaderRuns() > runs; }));
    EXPECT_EQ(window->loaderRuns(), runs + 1);
    EXPECT_FALSE(window->TMRSelection.isCounting());
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("Sub"));
}

TEST_F(PanesTest, StripShowsThePageAndFiltersTheReport)
{
    load(QStringLiteral("index.html"));
    int metaX = -1;
    // Walks along the strip at y = 10 until button 4 is hit, so the test does not depend on
    // caption widths. Five more points put the click inside the button and not on its edge.
    for (int x = 0; x < window->GBSuggestions->width() && metaX < 0; ++x)
        if (window->GBSuggestions->IsOnButton(x, 10) == 4)
            metaX = x + 5;
    ASSERT_GE(metaX, 0);
    ASSERT_EQ(window->GBSuggestions->Button(4)->GetCaption(), QStringLiteral("Meta Tags"));
    // The load's own filter run is not waited for: only the click's is.
    window->TMRCheckDoneLoading.setMode(platform::Timer::ModeOff);
    window->project().TipsTimer().setMode(platform::Timer::ModeOff);
    // Emptied so that the exact comparison below sees just what the click caused.
    view->scripts.clear();
    QTest::mouseClick(window->GBSuggestions, Qt::LeftButton, {}, QPoint(metaX, 10));
    // The click has three effects: it turns the panel to pane 3, selects the button and releases
    // "Results". The scripts follow later, hence the wait.
    EXPECT_EQ(window->PagePanel1->Value(), 3);
    EXPECT_EQ(window->GBSuggestions->GetSelectedButtonCaption(), QStringLiteral("Meta Tags"));
    EXPECT_FALSE(window->GBSuggestions->Button(1)->Pressed());
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->scripts.size() >= 2; }));
    EXPECT_EQ(view->scripts, (QStringList{"hideAllTables()", "showTable('metatags')"}));

    // The text "Show: " is no button; "Results" shows every table again.
    window->GBSuggestions_ButtonAction(*window->GBSuggestions->Button(0), 0);
    EXPECT_EQ(window->PagePanel1->Value(), 3);
    // The handler is called directly, without a mouse press, so the pressed state a click would
    // have left is set by hand.
    window->GBSuggestions->Button(1)->setPressed(true);
    window->GBSuggestions_ButtonAction(*window->GBSuggestions->Button(1), 1);
    EXPECT_EQ(window->PagePanel1->Value(), 0);
    EXPECT_EQ(window->GBSuggestions->GetSelectedButtonCaption(), QStringLiteral("Results"));
    view->scripts.clear();
    // When a report has finished loading, the filter of the selected button is applied to it at
    // once. "Results" is selected here, so a single script shows the tables again.
    window->MBSHTMLViewer_DocumentComplete(QString());
    EXPECT_EQ(view->scripts, QStringList{"showAllMainTables()"});
}

TEST_F(PanesTest, CountersFollowTheTextAndEditsMarkThePage)
{
    load(QStringLiteral("about.html"));
    // "About" has five characters and is one word.
    EXPECT_EQ(window->txtTitleCount->text(), QStringLiteral("Characters: 5    Word Count: 1"));
    // Seven more characters bring the count to 12, and the blanks make it three words.
    typeTitle(QStringLiteral(" us now"));
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("About us now"));
    EXPECT_EQ(window->txtTitleCount->text(), QStringLiteral("Characters: 12    Word Count: 3"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->btnApply->isEnabled());
    // Seven key presses have changed the page, yet it is listed once.
    EXPECT_EQ(window->project().UnsavedFiles(), QList<qint64>{id(QStringLiteral("about.html"))});

    // A pasted CR LF becomes a blank when the title loses the focus.
    window->txtTitle->SetTextNoTextChange(QStringLiteral("Two\r\nlines"));
    window->txtTitle_LostFocus();
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("Two lines"));
    EXPECT_EQ(window->txtTitleCount->text(), QStringLiteral("Characters: 9    Word Count: 2"));

    window->txtDescription->setFocus();
    window->txtDescription->moveCursor(QTextCursor::End);
    // about.html has no description, so the single "x" is the whole text: one character, one word.
    QTest::keyClicks(window->txtDescription, QStringLiteral("x"));
    EXPECT_EQ(window->txtDescriptionCount->text(), QStringLiteral("Characters: 1    Word Count: 1"));
    // The count follows the text even when it is set without a change being reported; a loader
    // that fills the boxes relies on this.
    window->txtTitle->SetTextNoTextChange(QString());
    EXPECT_EQ(window->txtTitleCount->text(), QStringLiteral("Characters: 0    Word Count: 0"));
}

TEST_F(PanesTest, AnchorEditsKeepTheShownTextOnlyForImgTags)
{
    load(QStringLiteral("index.html"));
    MegaListbox &links = *window->LSTOutgoinglinks;
    struct Case
    {
        const char *typed, *shown;
    } cases[] = {
        {"Home", "Home"},
        {"<img > logo", "Home"}, // the exact "<img >" keeps what column 0 showed
        {"<img src=\"a.png\">", "<img src=\"a.png\">"},
    };
    // The cases build on each other in one row. The second keeps "Home", which the first left as
    // the tag, and not the "About us" the page was loaded with.
    for (const Case &c : cases) {
        links.EditCell(0, 0);
        ASSERT_NE(links.ActiveCell(), nullptr);
        links.ActiveCell()->setText(QString::fromLatin1(c.typed));
        // Return commits the in-place editor; setText alone would leave the cell as it was.
        QTest::keyClick(links.ActiveCell(), Qt::Key_Return);
        // The cell takes whatever was typed. The rule about "<img >" concerns the tag alone, that
        // is, the text kept for display.
        EXPECT_EQ(links.Cell(0, 0), QString::fromLatin1(c.typed));
        EXPECT_EQ(links.RowTag(0).toString(), QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_TRUE(window->isWindowModified());
    // What Apply stores is the cell text.
    EXPECT_EQ(window->Panes().linkAnchors.first(), QStringLiteral("<img src=\"a.png\">"));
}

TEST_F(PanesTest, GoToArrowJumpsToTheLinkingPage)
{
    load(QStringLiteral("index.html"));
    // Brings the pane with the link lists into view, so that the columns have their real sizes and
    // the list receives the mouse.
    window->PagePanel1->setValue(5);
    MegaListbox &incoming = *window->LSTIncomingLinks;
    ASSERT_EQ(incoming.ListCount(), 2);
    // The arrow strip is the last 22 points before this edge. Below, 40 to the left of it misses
    // the strip and 10 to the left hits it.
    const int right = incoming.ColumnLeft(1) + incoming.ColumnWidthActual(1);
    // The middle of a row, counted down from below the header.
    auto rowY = [&](int r) { return incoming.HeaderHeight() + r * incoming.RowHeight() + incoming.RowHeight() / 2; };
    // The tag of a row's first cell carries the id of the linking page. It is read before the
    // clicks, because a jump changes the selected page and may reload this list.
    const qint64 second = incoming.CellTag(1, 0).toLongLong();

    // Left of the arrow strip: an ordinary press that selects its row and jumps nowhere.
    QTest::mouseClick(incoming.viewport(), Qt::LeftButton, {}, QPoint(right - 40, rowY(0)));
    EXPECT_EQ(incoming.ListIndex(), 0);
    EXPECT_EQ(window->LSTWebPages->GetSelectedWebPageId(), id(QStringLiteral("index.html")));

    // Pressed on row 0's arrow, released over row 1: row 1's page is selected, the list's selection kept.
    QTest::mousePress(incoming.viewport(), Qt::LeftButton, {}, QPoint(right - 10, rowY(0)));
    // A press on the arrow does not select through the list; row 0 is still selected from the
    // click before.
    EXPECT_EQ(incoming.ListIndex(), 0);
    // The row under the mouse at release decides where the jump goes, not the row that was
    // pressed.
    QTest::mouseRelease(incoming.viewport(), Qt::LeftButton, {}, QPoint(right - 10, rowY(1)));
    EXPECT_EQ(window->LSTWebPages->GetSelectedWebPageId(), second);
}

TEST_F(PanesTest, LanguagePopupRows)
{
    EnhancedPopup &popup = *window->popLanguage;
    // The prompt at row 0 and the separator at row 1 come before 136 languages, so English is row
    // 2 and Zulu row 137.
    ASSERT_EQ(popup.ListCount(), 138);
    EXPECT_EQ(popup.List(0), QStringLiteral("Select Language"));
    EXPECT_EQ(popup.List(2), QStringLiteral("English"));
    EXPECT_EQ(popup.RowTag(2).toString(), QStringLiteral("EN"));
    EXPECT_EQ(popup.List(136), QStringLiteral("Chinese"));
    EXPECT_EQ(popup.List(137), QStringLiteral("Zulu"));
    EXPECT_EQ(popup.RowTag(137).toString(), QStringLiteral("ZU"));

    load(QStringLiteral("page.html"));
    // The tag is found without regard to case, and selecting a row from code does not mark the
    // page. That is what lets the loader set the popup.
    popup.SelectRowTag(QStringLiteral("de"));
    EXPECT_EQ(popup.List(popup.ListIndex()), QStringLiteral("German"));
    EXPECT_FALSE(window->isWindowModified());
    // The box is switched on without its action, so the mark checked below can come just from the
    // popup's own handler.
    window->chkLanguage->SetValueNoAction(true);
    window->popLanguage_UserSelected(); // the user's choice
    EXPECT_TRUE(window->isWindowModified());
    // The panes hand out the row's tag in its upper-case form, not the "de" it was looked up with.
    EXPECT_EQ(window->Panes().languageTag, QStringLiteral("DE"));
}

TEST_F(PanesTest, SourcePaneIsReadOnlyHtmlWithTheCaretLineTinted)
{
    load(QStringLiteral("index.html"));
    CustomEditField &source = *window->CEContent;
    ASSERT_TRUE(source.SyntaxDefinition());
    EXPECT_EQ(source.SyntaxDefinition()->Name(), QStringLiteral("HTML"));
    EXPECT_TRUE(source.ReadOnly());
    // Taken before the keys are sent, so the comparison shows that a read-only editor with the
    // focus ignores them.
    const QString before = source.Text();
    source.setFocus();
    QTest::keyClicks(&source, QStringLiteral("typed"));
    EXPECT_EQ(source.Text(), before);
    EXPECT_FALSE(window->isWindowModified());

    QColor colour(Qt::white);
    // The handler answers whether the line gets a colour of its own and, if so, writes it into the
    // argument.
    EXPECT_TRUE(window->CEContent_UseBackgroundColorForLine(source.CaretLine(), colour));
    EXPECT_EQ(colour, QColor(0xFF, 0xFE, 0xE4));
    // Reset so that an unwanted write for the other line would show: for a line without the caret
    // the argument must stay untouched.
    colour = Qt::white;
    EXPECT_FALSE(window->CEContent_UseBackgroundColorForLine(source.CaretLine() + 1, colour));
    EXPECT_EQ(colour, QColor(Qt::white));
}

TEST_F(PanesTest, ResultsPickerStates)
{
    // Two databases work together here. The engine names come from this one, the stored results
    // from the project's, and the engine id joins them.
    DBInternal app;
    QDir().mkpath(m_dir.filePath(QStringLiteral("app")));
    app.NewDB(QStringLiteral("Orvanta"), platform::FolderItem(m_dir.filePath(QStringLiteral("app"))));
    ASSERT_TRUE(app.SQLExecute(QStringLiteral("INSERT INTO searchengines (id,name,type) VALUES (4,'Four','keyword'),"
                                              "(7,'Seven','keyword')")));
    // The global now points at a local object, so it has to be set back to null at the end, before
    // app is destroyed.
    DBGlobals::SetMyDB(&app);
    // The sizes are in bytes, 20480 for engine 4 and 3145728 for engine 7, to give one figure in K
    // and one in MB. Just the keyword "a" has results; "b" is left without any for the last state.
    ASSERT_TRUE(db().SQLExecute(QStringLiteral("INSERT INTO seResults (seId,keyword,url,title,rank,pageSize) VALUES "
                                               "(4,'a','http://four.example/','Four one',1,20480),"
                                               "(7,'a','http://seven.example/','Seven one',1,3145728),"
                                               "(7,'a','http://seven.example/2','',2,0)")));
    load(QStringLiteral("index.html"));
    window->LStkeywords->setListIndex(-1);
    // Called directly because setting -1 changes nothing, and so may report nothing, when no row
    // was selected.
    window->LStkeywords_Change();
    TigerButton &picker = *window->TBSearchEngines;
    EXPECT_EQ(picker.text, QStringLiteral("Select Keyword"));
    // The picker's single row is a hint, not an engine, and no results are listed.
    ASSERT_EQ(picker.ListCount(), 1);
    EXPECT_EQ(picker.List(0), QStringLiteral("Select a keyword to see competitors"));
    EXPECT_EQ(window->LSTSEResults->ListCount(), 0);

    window->LStkeywords->setListIndex(0); // "a"
    // One row for each engine with results for "a", with the first one chosen without a click.
    ASSERT_EQ(picker.ListCount(), 2);
    EXPECT_EQ(picker.List(0), QStringLiteral("Four"));
    EXPECT_EQ(picker.text, QStringLiteral("Four"));
    EXPECT_EQ(window->SelectedEngineId(), 4);
    ListSEResults &results = *window->LSTSEResults;
    // One heading row and one result. The heading row takes index 0, so results begin at row 1.
    ASSERT_EQ(results.ListCount(), 2);
    EXPECT_TRUE(results.isHeadingRow(0));
    EXPECT_EQ(results.Cell(0, 0), QStringLiteral("a"));
    EXPECT_EQ(results.Heading(0), QStringLiteral("URL"));
    // The column is looked up by its heading so that the test does not depend on the column order.
    const int size = results.GetColumnFromHeader(QStringLiteral("Page Size"));
    ASSERT_GE(size, 0);
    EXPECT_EQ(results.Cell(1, 0), QStringLiteral("http://four.example/"));
    EXPECT_EQ(results.Cell(1, size), QStringLiteral("20 K"));

    picker.setListIndex(1);
    // Engine 7 has two results, which with the heading makes three rows.
    ASSERT_EQ(results.ListCount(), 3);
    EXPECT_EQ(results.Cell(1, size), QStringLiteral("3 MB"));

    // Another page loaded: its keyword list has no selection, and the picker says so.
    load(QStringLiteral("about.html"));
    EXPECT_EQ(picker.text, QStringLiteral("Select Keyword"));
    EXPECT_EQ(results.ListCount(), 0);
    load(QStringLiteral("index.html"));

    // A keyword without results is a state of its own: the picker's caption and its single row
    // differ from those shown when no keyword is selected.
    window->LStkeywords->setListIndex(1); // "b": nothing stored
    EXPECT_EQ(picker.text, QStringLiteral("No Competitors"));
    ASSERT_EQ(picker.ListCount(), 1);
    EXPECT_EQ(picker.List(0), QStringLiteral("No competitors found for keyword"));
    EXPECT_EQ(results.ListCount(), 0);
    EXPECT_EQ(WNDAnalysisLocal::FormatFileSize(20480), QStringLiteral("20 K"));
    // app goes out of scope after this line, and later tests must not reach it through the global.
    DBGlobals::SetMyDB(nullptr);
}

TEST_F(PanesTest, KeywordEditsStoreTheListForThePage)
{
    load(QStringLiteral("index.html"));
    window->LStkeywords->setCell(1, 0, QStringLiteral("b2"));
    // setCell changes the cell without running the edit handler, so the handler is called as a
    // finished edit would call it.
    window->LStkeywords_CellAction(1, 0);
    // The whole list is joined again with bare commas and stored at once for the loaded page,
    // before Apply is used.
    EXPECT_EQ(db().GetKeywordsForURL(id(QStringLiteral("index.html"))), QStringLiteral("a,b2,c"));
    EXPECT_TRUE(window->btnApply->isEnabled());

    window->LStkeywords->setListIndex(2);
    window->LStkeywords->setFocus();
    // Backspace removes the selected row, here "c" at index 2. No row moves up into its place, so
    // the selection goes to index 1.
    QTest::keyClick(window->LStkeywords, Qt::Key_Backspace);
    EXPECT_EQ(window->LStkeywords->GetColumnAsArray(0), (QStringList{"a", "b2"}));
    EXPECT_EQ(window->LStkeywords->ListIndex(), 1); // the last row went: the one above is selected
}

TEST_F(PanesTest, ImageOfAPageInASubfolderComesFromItsFolder)
{
    load(QStringLiteral("page.html"));
    ASSERT_EQ(window->LSTImages->ListCount(), 1);
    window->LSTImages->setListIndex(0);
    // "images/pic.png" is found beside sub/page.html, which gives the 3 by 2 picture. Resolved
    // from the site folder it would have been the 5 by 5 one.
    EXPECT_EQ(window->CVPicturePreview->thePicture().size(), QSize(3, 2));
    // Column 1 holds the picture's source. The row stays selected, so the change handler is called
    // by hand to read the new value; a leading slash now leads to the site's own images folder.
    window->LSTImages->setCell(0, 1, QStringLiteral("/images/pic.png"));
    window->LSTImages_Change();
    EXPECT_EQ(window->CVPicturePreview->thePicture().size(), QSize(5, 5));
    window->LSTImages->setCell(0, 1, QStringLiteral("images/missing.png"));
    window->LSTImages_Change();
    // A file that does not exist empties the preview; leaving the earlier picture there would show
    // the wrong image for the row.
    EXPECT_TRUE(window->CVPicturePreview->thePicture().isNull());
    window->LSTImages->setListIndex(-1);
    EXPECT_TRUE(window->CVPicturePreview->thePicture().isNull());
}

// The panes belong to the page they were loaded for: an edit made before the loader has run for a
// new selection marks nothing, and leaving a row stores only into that page.
TEST_F(PanesTest, PanesNeverCarryOnePagesValuesIntoAnother)
{
    const QString about = QStringLiteral("about.html"), index = QStringLiteral("index.html");

    // An edit of about.html, then index.html selected and typed into before its panes are loaded.
    load(about);
    typeTitle(QStringLiteral(" A"));
    select(index);
    EXPECT_EQ(storedTitle(about), QStringLiteral("About A")); // stored on leaving
    // Between a new selection and the loader's run the panes still show the old page, so they take
    // no edits for either page.
    EXPECT_FALSE(window->panesTakeEdits());
    typeTitle(QStringLiteral(" B"));
    // The typed " B" changed the box but marked nothing: just the earlier edit of about.html
    // counts.
    EXPECT_EQ(window->project().UnsavedFiles(), QList<qint64>{id(about)});
    // The loader replaces the box's text, so " B" is lost and neither page has it stored.
    window->TMRSelection.fire();
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("Home"));
    EXPECT_EQ(storedTitle(index), QStringLiteral("Home"));

    // index.html edited and left (stored), then passed over on the way to page.html: the panes, which
    // still show about.html when it is left, are not stored into it.
    typeTitle(QStringLiteral(" edited"));
    load(about);
    EXPECT_EQ(storedTitle(index), QStringLiteral("Home edited"));
    // Selected but not loaded: the panes still hold about.html's values when page.html is selected
    // next.
    select(index);
    select(QStringLiteral("page.html"));
    EXPECT_EQ(storedTitle(index), QStringLiteral("Home edited"));
    EXPECT_EQ(storedTitle(QStringLiteral("page.html")), QStringLiteral("Sub"));
    window->TMRSelection.fire();
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("Sub"));
    // The panes now show page.html, so storing them for index.html is refused with false, and its
    // title stays "Home edited".
    EXPECT_FALSE(window->StorePanes(id(index)));
    EXPECT_FALSE(window->btnApply->isEnabled());
    load(index); // an unsaved page: Apply is offered again
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("Home edited"));
    EXPECT_TRUE(window->btnApply->isEnabled());
}


TEST_F(PanesTest, ApplyAllStoresThePanesIntoThePageTheyShow)
{
    const QString about = QStringLiteral("about.html"), index = QStringLiteral("index.html");
    // Both pages edited; index.html selected again while the panes still show about.html.
    load(index);
    typeTitle(QStringLiteral(" B"));
    load(about);
    typeTitle(QStringLiteral(" A"));
    // The panes show about.html while index.html is the selected row, so taking the selected row
    // for the page in the panes would write "About A" into index.html.
    select(index);
    // Both pages are still waiting to be written, although their titles are already in the
    // database.
    ASSERT_EQ(window->project().UnsavedFiles().size(), 2);
    // Called on the project directly. It must not store the panes under the selected page, so both
    // titles come out as they were typed.
    window->project().ApplyAllChanges(false);
    EXPECT_EQ(storedTitle(index), QStringLiteral("Home B"));
    EXPECT_EQ(storedTitle(about), QStringLiteral("About A"));
}

TEST_F(PanesTest, ApplyAllKeepsTheSelectedPageAndItsPanes)
{
    const QString about = QStringLiteral("about.html");
    load(about);
    typeTitle(QStringLiteral(" A"));
    ASSERT_TRUE(window->btnApplyAll->isEnabled());
    // Answers the message boxes for as long as it lives and keeps their texts, so the run does not
    // wait for a user.
    platform::ScriptedDialogs dialogs;
    QTest::mouseClick(window->btnApplyAll, Qt::LeftButton, {}, QPoint(10, 10));
    // The run advances on its own timer. Firing that timer on each poll moves it on without the
    // real delay; the pointer is checked because there may be no timer at that moment.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        if (auto *timer = window->project().applyAllTimer())
            timer->fire();
        return !window->project().ApplyAllRunning();
    }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
    // Read from the page's file, which shows that the edit went further than the database.
    EXPECT_TRUE(readFile(site(about)).contains("<title>About A</title>"));
    // The row is selected again and, once the loader has run, its panes show the page as written.
    EXPECT_EQ(window->LSTWebPages->ListIndex(), row(about));
    // Selecting the row again has queued the loader once more, so the panes are checked after that
    // run.
    ASSERT_TRUE(window->TMRSelection.isCounting());
    window->TMRSelection.fire();
    EXPECT_EQ(window->txtTitle->Text(), QStringLiteral("About A"));
    EXPECT_FALSE(window->btnApply->isEnabled());
    EXPECT_FALSE(window->isWindowModified());
}

// Apply All after Apply All: the edit is in the file already, so there is nothing to apply, also once an
// untouched page is selected; nothing is written.
TEST_F(PanesTest, ApplyAllWithEverythingWrittenSaysThereIsNothingToApply)
{
    const QString about = QStringLiteral("about.html"), index = QStringLiteral("index.html");
    platform::ScriptedDialogs dialogs;
    const auto applyAll = [&] {
        EXPECT_TRUE(window->btnApplyAll->isEnabled());
        // The number of boxes so far. Waiting for one more makes sure the returned message belongs
        // to this run and is not the one before.
        const int asked = dialogs.count();
        QTest::mouseClick(window->btnApplyAll, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            if (auto *timer = window->project().applyAllTimer())
                timer->fire();
            return !window->project().ApplyAllRunning() && dialogs.count() > asked;
        }));
        return dialogs.last().message;
    };
    load(about);
    typeTitle(QStringLiteral(" A"));
    EXPECT_EQ(applyAll(), QStringLiteral("All of your web pages have been updated."));
    // Both files are kept byte for byte: about.html as the first run wrote it, index.html as it
    // was before the runs with nothing to do.
    const QByteArray aboutWritten = readFile(site(about)), indexBefore = readFile(site(index));
    ASSERT_TRUE(aboutWritten.contains("<title>About A</title>"));
    EXPECT_EQ(applyAll(), QStringLiteral("There are no changes to apply."));
    // Selecting an untouched page must not make it count as changed.
    load(index);
    EXPECT_EQ(applyAll(), QStringLiteral("There are no changes to apply."));
    EXPECT_EQ(readFile(site(about)), aboutWritten);
    EXPECT_EQ(readFile(site(index)), indexBefore);
}

// The panes and the advice under the box show the page in view as the run left it.
TEST_F(PanesTest, ThePanesStayInViewWhileApplyAllTellsItsResult)
{
    const QString about = QStringLiteral("about.html");
    struct Case
    {
        QString typed;
        QString told;
        QString shown;
        QString advice; // the Title advice under the box, of the title as written
    } cases[] = {
        {QString(), QStringLiteral("There are no changes to apply."), QStringLiteral("About"),
         QStringLiteral("Your title tag contains 5 characters")}, // no page edited yet
        {QStringLiteral(" A"), QStringLiteral("All of your web pages have been updated."), QStringLiteral("About A"),
         QStringLiteral("Your title tag contains 7 characters")},
    };
    // The order matters: the first case needs a window in which no page has been edited yet, and
    // the second edits the page the first left alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        load(about);
        if (!c.typed.isEmpty())
            typeTitle(c.typed);
        // What the window shows while the box is up.
        QString message, title, report;
        int selected = -1;
        bool blanking = true; // the loader about to clear the panes
        // Runs at the moment the box would be on screen. The values are copied here because the
        // window may change again once the box is closed.
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
            message = request.message;
            title = window->txtTitle->Text();
            // value() gives an empty string when no report has arrived, where a plain index would
            // be out of range.
            report = view->pages.value(view->pages.size() - 1);
            selected = window->LSTWebPages->ListIndex();
            // A counting timer would mean that the loader is still to run and that the panes are
            // about to be cleared behind the box.
            blanking = window->TMRSelection.isCounting();
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        QTest::mouseClick(window->btnApplyAll, Qt::LeftButton, {}, QPoint(10, 10));
        const bool ended = testsupport::waitUntil([&] {
            if (auto *timer = window->project().applyAllTimer())
                timer->fire();
            return !window->project().ApplyAllRunning();
        });
        // The responder refers to locals of this loop, so it is removed before the assertion,
        // which leaves the test at once if it fails.
        platform::Dialogs::setTestResponder({});
        ASSERT_TRUE(ended);
        EXPECT_EQ(message, c.told);
        EXPECT_EQ(title, c.shown);
        // The advice has to count the title as written: 5 characters for "About", 7 for "About A".
        EXPECT_TRUE(report.contains(c.advice)) << report.toStdString();
        EXPECT_EQ(selected, row(about));
        EXPECT_FALSE(blanking);
    }
}

TEST_F(PanesTest, EditableColumnsAndTheLinksBar)
{
    load(QStringLiteral("index.html"));
    window->PagePanel1->setValue(5);
    MegaListbox &links = *window->LSTOutgoinglinks;
    // The middle of the first row, below the header.
    const int y = links.HeaderHeight() + links.RowHeight() / 2;
    struct Case
    {
        int column;
        bool edits;
    } cases[] = {{1, false}, {0, true}, {2, true}};
    for (const Case &c : cases) {
        const int x = links.ColumnLeft(c.column) + 10;
        QTest::mouseDClick(links.viewport(), Qt::LeftButton, {}, QPoint(x, y));
        // Columns 0 and 2, the link's text and its title, open an editor on a double click; column
        // 1 does not.
        EXPECT_EQ(links.ActiveCell() != nullptr, c.edits) << c.column;
        // Escape closes the editor, so the next column starts without an active cell.
        if (links.ActiveCell())
            QTest::keyClick(links.ActiveCell(), Qt::Key_Escape);
    }

    EXPECT_EQ(window->splitLinks->Minimum, 475);
    EXPECT_TRUE(window->splitLinks->AvoidControls.contains(window->StaticText5));
    EXPECT_TRUE(window->splitLinks->AvoidControls.contains(window->txtOutgoingLinks));
    const QPoint outgoing = window->txtOutgoingLinks->pos();
    // Moving the bar from code does not run its handler, so that is called next, as a drag would.
    window->splitLinks->move(window->splitLinks->x() + 30, window->splitLinks->y());
    window->splitLinks_Split();
    // The label of the right-hand list follows the bar at a distance of 11, while the text on the
    // left keeps its place.
    EXPECT_EQ(window->StaticText5->x(), window->splitLinks->x() + 11);
    EXPECT_EQ(window->txtOutgoingLinks->pos(), outgoing);
}

TEST_F(PanesTest, RevisitBoxSwitchesItsField)
{
    load(QStringLiteral("about.html"));
    window->PagePanel1->setValue(3);
    EnhancedCheckbox &box = *window->chkrevisit;
    ASSERT_FALSE(box.Value());
    // x = 5 lands on the box itself, at half its height. A real click is used so that the action
    // runs and marks the page.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_TRUE(box.Value());
    EXPECT_TRUE(window->txtRevisit->isEnabled());
    EXPECT_TRUE(window->isWindowModified());
    window->txtRevisit->setFocus();
    // The "x" is refused as it is no digit, "1" and "4" are taken, and "2" comes after the field
    // is full.
    QTest::keyClicks(window->txtRevisit, QStringLiteral("1x42"));
    EXPECT_EQ(window->txtRevisit->Text(), QStringLiteral("14")); // two digits at most
    // Switching the box off disables the field again.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_FALSE(window->txtRevisit->isEnabled());
}

TEST_F(PanesTest, SourceScrollBarsMoveTheEditor)
{
    load(QStringLiteral("index.html"));
    window->PagePanel1->setValue(7);
    QString text;
    // 200 lines of more than 300 characters are too much for the editor in both directions, so
    // both scroll bars get a range.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("<p>line %1 %2</p>\r").arg(i).arg(QString(300, u'x'));
    window->CEContent->setText(text);
    // A scroll bar cuts a value down to its maximum. The test therefore waits until 10 and 40 lie
    // within the ranges before setting them.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return window->verticalSB->maximum() >= 10 && window->horizontalSB->maximum() >= 40; }));
    window->verticalSB->setValue(10);
    // The bar's value is the editor's scroll position one to one, and the same holds for the
    // horizontal bar.
    EXPECT_EQ(window->CEContent->ScrollPosition(), 10);
    window->horizontalSB->setValue(40);
    EXPECT_EQ(window->CEContent->ScrollPositionX(), 40);
}

} // namespace
