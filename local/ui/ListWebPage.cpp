/*
 * Shows a site's folders and web pages as a tree that is read from disk one level at a time. The
 * site row arrives through a callback of m_load; ExpandRow then lists one folder and adds its
 * children through AddFolder and AddFile, which store a cPageItem in the cell tag and the depth in
 * the row tag. Row queries, painting and selection read those tags back, so a row needs its tags
 * before it is used. Selection changes and new pages are passed to the owner's handlers, which may
 * be unset.
 */
#include "ListWebPage.h"
#include "WNDLoadingProgress.h"

#include <analysis/mAnalyze.h>
#include <foundation/Resources.h>
#include <platform/Thread.h>
#include <platform/ui/Graphics.h>

#include <QFontMetrics>
#include <QPainter>

ListWebPage::ListWebPage(QWidget *parent) : MegaListbox(parent)
{
    setHierarchical(true);
    setColumnCount(1);
    setHasHeading(false);
    setSelectionType(1); // several pages can be reloaded or re-downloaded at once
    // The callbacks look up the owner's handlers when they run, not here, so the owner can assign
    // or replace them after construction.
    m_load.sheetFactory = [this]() -> std::unique_ptr<ProgressSheet> {
        if (sheetFactory)
            return sheetFactory();
        return std::make_unique<WNDLoadingProgress>(QWidget::window());
    };
    m_load.onAddSiteRow = [this](const platform::FolderItem &folder) { AddFolder(folder, 0); };
    m_load.onAddPageToDB = [this](const platform::FolderItem &file, bool flag) -> qint64 {
        return onAddPageToDB ? onAddPageToDB(file, flag) : 0;
    };
    m_load.onDoneLoadingFilesStillInThread = [this] {
        if (onDoneLoadingFilesStillInThread)
            onDoneLoadingFilesStillInThread();
    };
    m_load.onLoadingWebsiteComplete = [this] {
        if (onLoadingWebsiteComplete)
            onLoadingWebsiteComplete();
    };
    m_load.onCloseWindow = [this] { QWidget::window()->close(); };
}

ListWebPage::~ListWebPage() = default;

void ListWebPage::Open()
{
    AutoHideScrollBarLion = true;
    drawRowBorders = false;
    setColumnAlignmentOffset(0, 18);
    loadIcons();
    MegaListbox::Open();
    if (onOpenList)
        onOpenList();
}

void ListWebPage::loadIcons()
{
    scaleFactor = static_cast<float>(devicePixelRatioF());
    // The double-size pictures are the ones drawn for high-density screens; the small ones otherwise.
    const bool large = scaleFactor > 1;
    auto picture = [large](const char *small, const char *big) {
        QImage image = large ? QImage(Resources::GetResourceFolder().Child(QString::fromLatin1(big)).NativePath()) : QImage();
        // Reached on a normal screen, and on a dense one when the big file cannot be read.
        if (image.isNull())
            image = Resources::GetTiffPicture(QString::fromLatin1(small));
        return platform::Picture(image);
    };
    iconSite = picture("small_globe.tif", "globe32.png");
    iconFile = picture("small_document.tif", "fileicon2x.png");
    iconFolder = picture("small_folder.tif", "folder32x2x.png");
    m_iconsLoaded = true;
}

qint64 ListWebPage::GetWebPageId(int row) const
{
    if (row < 0 || row >= ListCount())
        return -1;
    return CellTag(row, 0).value<cPageItem>().id;
}

qint64 ListWebPage::GetSelectedWebPageId() const
{
    return GetWebPageId(ListIndex());
}

platform::FolderItem ListWebPage::GetFolderItemForRow(int row) const
{
    if (row < 0 || row >= ListCount())
        return {};
    return CellTag(row, 0).value<cPageItem>().GetFolderitem();
}

bool ListWebPage::isSiteFolder(int row) const
{
    if (row < 0 || row >= ListCount())
        return false;
    return CellTag(row, 0).value<cPageItem>().isSiteFolder;
}

cPageItem ListWebPage::GetPageItem(int row) const
{
    return CellTag(row, 0).value<cPageItem>();
}

qint32 ListWebPage::fileType(int row) const
{
    return GetPageItem(row).fileType;
}

void ListWebPage::AddFolder(const platform::FolderItem &folder, int depth)
{
    MegaListbox::AddFolder(QStringList{folder.Name()});
    const int row = LastIndex();
    cPageItem item;
    // The new row is already counted here, so a count of 1 means it is the first: that makes it
    // the site folder and forces its depth to 0 whatever was passed.
    if (ListCount() == 1) {
        item.isSiteFolder = true;
        depth = 0;
    }
    // drawIcon tells folders from pages by this value; AddFile stores 0.
    item.fileType = 1;
    item.SetFolderItem(folder);
    setRowTag(row, depth);
    setCellTag(row, 0, QVariant::fromValue(item));
}

// Returns false only when the page could not be recorded, that is, when onAddPageToDB gives a
// negative id. A file that is not HTML is skipped and still returns true, so that ExpandRow goes
// on to the next item.
bool ListWebPage::AddFile(const platform::FolderItem &file, int depth)
{
    if (!mAnalyze::IsHTMLFile(file))
        return true;
    const qint64 id = onAddPageToDB ? onAddPageToDB(file, !m_load.isOpening) : 0;
    // Tested before the row is added, so a failure leaves no row behind.
    if (id < 0)
        return false;
    AddRow(file.Name());
    const int row = LastIndex();
    cPageItem item;
    item.SetFolderItem(file);
    item.id = id;
    item.fileType = 0;
    setRowTag(row, depth);
    setCellTag(row, 0, QVariant::fromValue(item));
    return true;
}

// Searches from the top and opens folders as it meets them, since pages get rows only once their
// folder is expanded. If no row has the id, nothing is selected here, but the folders opened on
// the way stay open.
void ListWebPage::SelectPageById(qint64 id)
{
    // Up to the current count: a page under a folder that an expansion on the way opened is found too.
    for (int row = 0; row < ListCount(); ++row) {
        const qint64 rowId = GetWebPageId(row);
        if (rowId == id) {
            setListIndex(row);
            return;
        }
        if (rowId == 0 && RowIsFolder(row))
            setExpanded(row, true);
        platform::Thread::YieldToNext();
    }
}

void ListWebPage::AddSiteFolder(const platform::FolderItem &folder)
{
    m_load.AddSiteFolder(folder);
}

// Two or more selected rows give onMultipleRowsSelected only; a single row with an id of 0 or more
// gives its text and id; everything else gives an empty text and -1. A row of -1 ends there too,
// as GetWebPageId returns -1 for it.
void ListWebPage::SelectionChanged(int row)
{
    MegaListbox::SelectionChanged(row);
    if (SelCount() >= 2) {
        if (onMultipleRowsSelected)
            onMultipleRowsSelected();
        return;
    }
    const qint64 id = GetWebPageId(row);
    if (row >= 0 && SelCount() == 1 && id >= 0) {
        if (onSelectPage)
            onSelectPage(Cell(row, 0), id);
        return;
    }
    if (onSelectPage)
        onSelectPage(QString(), -1);
}

void ListWebPage::PreBackGroundPaint(platform::Graphics &g, int row, int column)
{
    MegaListbox::PreBackGroundPaint(g, row, column);
    // The fill below also covers rows past the end of the list, for which Selected is not asked.
    if (row < ListCount() && Selected(row))
        return;
    g.setForeColor(QWidget::window()->isActiveWindow() ? QColor(0xC8, 0xD1, 0xDC) : QColor(0xE8, 0xE8, 0xE8));
    g.FillRect(0, 0, g.Width(), g.Height());
}

bool ListWebPage::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    return MegaListbox::CellBackgroundPaint(g, row, column);
}

// The icon goes where the tree puts the row's text (after its depth's indentation and disclosure
// triangle); the text follows at the column's alignment offset (18 points: the icon and a gap).
void ListWebPage::drawIcon(platform::Graphics &g, int row, int x)
{
    if (!m_iconsLoaded)
        loadIcons();
    const platform::Picture &icon = row == 0 ? iconSite : (fileType(row) == 0 ? iconFile : iconFolder);
    if (icon.isNull())
        return;
    // Centres a 16-point icon: a row height of 22 gives (22 - 16) / 2 = 3.
    const int y = (GetRowHeight() - 16) / 2;
    // Picture sizes are in pixels and are divided back to points: 32 pixels at a factor of 2 are
    // drawn 16 wide.
    if (scaleFactor > 1) {
        const int w = static_cast<int>(icon.Width() / scaleFactor);
        const int h = static_cast<int>(icon.Height() / scaleFactor);
        g.DrawPicture(icon, x, y, w, h);
    } else {
        g.DrawPicture(icon, x, y);
    }
}

bool ListWebPage::CellTextPaint(platform::Graphics &g, int row, int column, int x, int)
{
    g.setTextSize(0);
    g.setTextFont(QStringLiteral("smallSystem"));
    if (row >= ListCount())
        return true;
    drawIcon(g, row, x);
    const int offset = x + ColumnAlignmentOffset(0);
    // Room for the text: a column 300 wide leaves 300 - 55 - 18 = 227. A very narrow column makes
    // this negative, hence the qMax below.
    const int limit = ColumnWidthActual(0) - 55 - ColumnAlignmentOffset(0);
    const bool selected = Selected(row);
    // Set before measuring, as bold text is usually wider and would otherwise be cut too late.
    g.setBold(selected);
    // Cut in the middle: the end of a name (a number, the extension) tells similar pages apart.
    const QString text = QFontMetrics(g.font()).elidedText(Cell(row, column), Qt::ElideMiddle, qMax(0, limit));
    // The baseline, not the top edge: with a row height of 22, a text height of 14 and an ascent
    // of 11 it is 4 + 11 = 15.
    const int top = (GetRowHeight() - g.TextHeight()) / 2 + g.TextAscent();
    if (!selected) {
        g.setForeColor(Qt::black);
        g.DrawString(text, offset, top);
        return true;
    }
    // Black one point lower, then white over it, gives selected text a shadow; in the reverse
    // order the black would cover the white.
    g.setForeColor(Qt::black);
    g.DrawString(text, offset, top + 1);
    g.setForeColor(Qt::white);
    g.DrawString(text, offset, top);
    return true;
}

// Lists a single folder level; a subfolder's contents are not read until its own row is expanded.
// A row without a folder item gets only the base class's part.
void ListWebPage::ExpandRow(int row)
{
    MegaListbox::ExpandRow(row);
    const platform::FolderItem folder = GetFolderItemForRow(row);
    if (folder.isNull())
        return;
    // Children sit one level deeper: under the site row, tagged 0, they get 1.
    const int depth = RowTag(row).toInt() + 1;
    const int count = folder.Count();
    for (int i = 1; i <= count; ++i) {
        const QString name = folder.ItemName(i);
        const auto kind = folder.ItemKind(i);
        // Hidden items and symbolic links get no row, as the walk reports neither.
        if (name.startsWith(u'.') || kind == platform::FolderItem::Kind::Alias || kind == platform::FolderItem::Kind::None)
            continue;
        const platform::FolderItem item = folder.Child(name);
        if (kind == platform::FolderItem::Kind::Folder) {
            AddFolder(item, depth);
        } else if (!AddFile(item, depth)) {
            // A page that cannot be recorded stops the listing. Rows already added stay, and
            // LoadingError() lets the owner find out.
            m_load.LoadingError = true;
            break;
        }
        platform::Thread::YieldToNext();
    }
}
