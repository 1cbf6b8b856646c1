// The page list, driven with the mouse as a user drives it.
#include "LocalFixture.h"

#include <local/ui/ListWebPage.h>
#include <platform/ui/Window.h>

#include <QPainter>
#include <QTest>

namespace {

// Runs a real ListWebPage in a shown window over a small site tree. Callbacks stand in for the
// project: page ids count up from 101 in the order the list enters pages, and selection events are
// kept as text. Folders are read as they are opened, so ids depend on the order of opening.
class PageList : public LocalFixture
{
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        writeFile(QStringLiteral("index.html"), page("Home"));
        // This picture, the two dot names and the alias link below are there to be left out:
        // opening the site may show only docs and index.html.
        writeFile(QStringLiteral("logo.png"), "\x89PNG");
        writeFile(QStringLiteral(".hidden.html"), page("Hidden"));
        writeFile(QStringLiteral("docs/guide.html"), page("Guide"));
        writeFile(QStringLiteral("docs/deep/page.html"), page("Deep"));
        writeFile(QStringLiteral(".drafts/draft.html"), page("Draft"));
        ASSERT_TRUE(QFile::link(sitePath(QStringLiteral("index.html")), sitePath(QStringLiteral("alias.html"))));
        window.resize(300, 400);
        // The window is its parent and deletes it, hence the plain pointer.
        list = new ListWebPage(&window);
        list->setGeometry(0, 0, 300, 400);
        // With no frame, the viewport starts at the list's own corner, so the pixel positions used
        // below hold.
        list->setFrameShape(QFrame::NoFrame);
        list->setColumnWidths(QStringLiteral("300"));
        // A refused page is still noted in entered, but it gets -1 and uses up no id.
        list->onAddPageToDB = [this](const platform::FolderItem &file, bool) -> qint64 {
            entered << file.Name();
            return file.Name() == refused ? -1 : ++nextId;
        };
        list->onSelectPage = [this](const QString &text, qint64 id) { events << QStringLiteral("page %1 %2").arg(text).arg(id); };
        list->onMultipleRowsSelected = [this] { events << QStringLiteral("several"); };
        window.show();
        // Comes after the files and callbacks, so that nothing the list reports is missed.
        list->AddFolder(siteFolder(), 3);
    }
    // The middle of a row in viewport coordinates: with a row height of 20, row 2 gives y = 50.
    QPoint row(int r) const { return QPoint(60, r * list->GetRowHeight() + list->GetRowHeight() / 2); }
    QStringList texts() const
    {
        QStringList t;
        // The row tag is the depth and becomes leading spaces, so "  deep" is a folder at depth 2.
        for (int r = 0; r < list->ListCount(); ++r)
            t << QString(list->RowTag(r).toInt(), u' ') + list->Cell(r, 0);
        return t;
    }

    // Hides LocalFixture::window. The base SetUp and the project still use the fake one.
    platform::Window window;
    ListWebPage *list = nullptr;
    QStringList events, entered;
    QString refused;
    qint64 nextId = 100;
};

TEST_F(PageList, ExpandingListsVisibleFoldersAndPagesOnly)
{
    EXPECT_TRUE(list->isSiteFolder(0));
    EXPECT_EQ(list->RowTag(0).toInt(), 0);
    EXPECT_EQ(list->GetWebPageId(0), 0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row(0));
    EXPECT_EQ(texts(), (QStringList{"site", " docs", " index.html"}));
    // docs is listed but still closed, so guide.html has not been entered yet.
    EXPECT_EQ(entered, QStringList{"index.html"});
    EXPECT_EQ(list->GetWebPageId(2), 101);
    EXPECT_EQ(list->fileType(1), 1);
    EXPECT_EQ(list->GetFolderItemForRow(2), platform::FolderItem(sitePath(QStringLiteral("index.html"))));
    // Three rows are listed, so these are the indexes just outside on either side.
    for (int outside : {-1, 3}) {
        EXPECT_EQ(list->GetWebPageId(outside), -1);
        EXPECT_TRUE(list->GetFolderItemForRow(outside).isNull());
        EXPECT_FALSE(list->isSiteFolder(outside));
    }
}

TEST_F(PageList, SelectionRaisesItsEvents)
{
    list->setExpanded(0, true);
    // Drops whatever opening the folder raised. The rows are now site, docs and index.html.
    events.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row(0)); // the same single row: nothing
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row(2));
    // Extends the selection from row 2 to row 1; two rows raise "several" with no page id.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, row(1));
    EXPECT_EQ(events, (QStringList{"page site 0", "page index.html 101", "several"}));
    events.clear();
    list->setListIndex(-1);
    // An emptied selection is reported with no text and the id -1, hence the two spaces.
    EXPECT_EQ(events, (QStringList{"page  -1"}));
}

TEST_F(PageList, SelectPageByIdFindsAPageUnderFoldersItOpened)
{
    // index.html is 101, docs/guide.html 102 once docs opens, docs/deep/page.html 103.
    list->SelectPageById(103);
    // Nothing was open before the call, so this holds only if the search opened site, docs and
    // deep on its way.
    EXPECT_EQ(list->GetSelectedWebPageId(), 103);
    EXPECT_EQ(list->Cell(list->ListIndex(), 0), QStringLiteral("page.html"));
    EXPECT_EQ(list->RowTag(list->ListIndex()).toInt(), 3);
}

TEST_F(PageList, ARefusedPageEndsTheFoldersListing)
{
    refused = QStringLiteral("guide.html");
    list->setExpanded(0, true);
    list->setExpanded(1, true);
    EXPECT_TRUE(list->LoadingError());
    // deep was listed before the refusal and stays, as does index.html from the earlier opening;
    // guide.html gets no row.
    EXPECT_EQ(texts(), (QStringList{"site", " docs", "  deep", " index.html"}));
}

TEST_F(PageList, PaintsItsLookAtScaleOneAndTwo)
{
    list->setExpanded(0, true);
    list->setListIndex(2);
    window.activateWindow();
    const QImage one = list->viewport()->grab().toImage();
    ASSERT_FALSE(one.isNull());
    // An unselected row's background, and the selected row's bold text over the gradient.
    const QColor background = one.pixelColor(250, row(1).y());
    // Either shade will do, so the check doesn't depend on which one row 1 gets.
    EXPECT_TRUE(background == QColor(0xC8, 0xD1, 0xDC) || background == QColor(0xE8, 0xE8, 0xE8)) << background.name().toStdString();
    EXPECT_NE(one.pixelColor(250, row(2).y()), background);
    // The site icon sits at x = 17 in the first row.
    bool icon = false;
    // Compares with a pixel far to the right in the same row; one differing pixel is enough.
    for (int x = 17; x < 33 && !icon; ++x)
        icon = one.pixelColor(x, row(0).y()) != one.pixelColor(250, row(0).y());
    EXPECT_TRUE(icon);

    // At twice the pixels the double-size icons are drawn at 16 x 16 points.
    list->scaleFactor = 2;
    // Twice the points in each direction; the pixel ratio set next lets the list go on painting in
    // points.
    QImage two(list->viewport()->size() * 2, QImage::Format_ARGB32);
    two.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    two.fill(Qt::transparent);
    {
        // Scoped, so that painting has ended before the image is read.
        QPainter painter(&two);
        list->viewport()->render(&painter);
    }
    EXPECT_FALSE(two.isNull());
    bool wide = false;
    // From here on, positions are device pixels: 40 to 71 are the points 20 to 35.5, and the
    // reference at 500 is point 250.
    const int y = (row(0).y() - 3) * 2;
    for (int x = 40; x < 72 && !wide; ++x)
        wide = two.pixelColor(x, y) != two.pixelColor(500, y);
    EXPECT_TRUE(wide);
    one.save(m_dir.filePath(QStringLiteral("page-list@1x.png")));
    two.save(m_dir.filePath(QStringLiteral("page-list@2x.png")));
}

} // namespace

TEST_F(PageList, LongNamesThatDifferAtTheirEndStayApart)
{
    // Cut at the end, both would read "transaction-isolation-lev...".
    for (const char *name : {"transaction-isolation-levels-read.html", "transaction-isolation-levels-write.html"})
        writeFile(QString::fromLatin1(name), page("Levels"));
    list->setColumnWidths(QStringLiteral("200"));
    list->setExpanded(0, true);
    int first = -1;
    for (int r = 0; r < list->ListCount(); ++r)
        if (list->Cell(r, 0).endsWith(QStringLiteral("read.html")))
            first = r;
    // Guards the next check and both ink() calls, since first stays -1 when no name matches.
    ASSERT_GE(first, 0);
    // Cell gives the full name even when the drawn text is shortened, so only the painted pixels
    // can show whether the two rows differ.
    ASSERT_TRUE(list->Cell(first + 1, 0).endsWith(QStringLiteral("write.html")));
    const QImage shot = list->viewport()->grab().toImage();
    // The text's dark pixels, whatever the row's shade.
    auto ink = [&](int r) {
        // One flag per pixel, in a fixed order, so two rows compare position by position. The
        // shades accepted in the painting test have a lightness of 210 and 232, far above the cut
        // at 110.
        QList<bool> dark;
        const int top = r * list->GetRowHeight();
        for (int y = top; y < top + list->GetRowHeight(); ++y)
            for (int x = 18; x < 200 - 55; ++x)
                dark << (shot.pixelColor(x, y).lightness() < 110);
        return dark;
    };
    EXPECT_NE(ink(first), ink(first + 1));
}
