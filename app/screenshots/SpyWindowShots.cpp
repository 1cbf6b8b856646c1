// The screenshot mode's scenes of the competitor spy window over a generated 2,000-URL project: the
// Library analysed by Country, a smart group narrowed by a search text, and a heading being dragged.
#include "../MenuBar1.h"
#include "Screenshots.h"

#include <db/DBAnalyze.h>
#include <db/records/mSPY.h>
#include <platform/FolderItem.h>
#include <platform/ui/MenuItem.h>
#include <spy/window/SpySampleProject.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/WindowHelpers.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The application's menu bar with View > Analyze and View > Columns filled as at start.
void installMenus()
{
    platform::MenuBar::instance().install(MenuBar1::Constructor());
    const QStringList analyses = QStringLiteral("IP,Domain,URL PageRank,Domain PageRank,Links Back,Anchor Link,Anchor Text,"
                                                "Top Level Domain,Country,DMOZ Listing,Social Tags,FaceBook Likes,"
                                                "Facebook Shares,XML Sitemap,Search Engine,Status")
                                     .split(QLatin1Char(','));
    for (int i = 0; i < analyses.size(); ++i) {
        platform::MenuItem *item = AnalyzeAnalyze(i);
        if (item == nullptr)
            item = MenuBar1::AddArrayMember(QStringLiteral("AnalyzeAnalyze"));
        if (item != nullptr)
            item->setText(analyses.at(i));
    }
    for (int i = 0; i < mSPY::HeaderNames().size(); ++i) {
        platform::MenuItem *item = ColumnsColumns(i);
        if (item == nullptr)
            item = MenuBar1::AddArrayMember(QStringLiteral("ColumnsColumns"));
        if (item != nullptr) {
            item->setTag(mSPY::DBColumns().at(i));
            item->setText(mSPY::HeaderNames().at(i));
        }
    }
    platform::MenuBar::instance().syncActions();
}

// A project of 2,000 URLs (seed 14), dates around the run, countries from iso-codes.
struct SpyScene
{
    SpyScene()
    {
        if (mSPY::DBColumns().isEmpty()) {
            mSPY::CreateHeadingMaps();
            mSPY::CreateListBoxChangeArrows();
        }
        GLobals::LoadResources();
        installMenus();
        db = std::make_shared<DBAnalyze>();
        db->NewDB(QStringLiteral("competitors.orvp"), platform::FolderItem(dir.path()));
        SpySampleProject::fill(*db, 2000, 14, QDateTime::currentDateTime(), SpySampleProject::isoCountries());
        window = std::make_unique<WNDSEOSpy>(db);
        window->resize(1100, 680);
        showActive(*window);
        settle();
    }
    ~SpyScene()
    {
        window.reset();
        db.reset();
        platform::MenuBar::instance().install(std::make_unique<platform::MenuItem>());
    }
    int groupRow(const QString &name) const
    {
        for (int r = 0; r < window->LSTGroups->ListCount(); ++r)
            if (window->LSTGroups->GetGroup(r) && window->LSTGroups->GetGroup(r)->Name == name)
                return r;
        return 0;
    }
    QImage grab()
    {
        settle();
        return window->grab().toImage();
    }

    QTemporaryDir dir;
    std::shared_ptr<DBAnalyze> db;
    std::unique_ptr<WNDSEOSpy> window;
};

QImage libraryScene()
{
    SpyScene scene;
    // View > Analyze > Country.
    scene.window->AnalyzeAnalyze_Action(8);
    scene.window->LSTResults->setSelected(2, true);
    scene.window->LSTResults->setSelected(4, true);
    scene.window->LSTResults->setFocus();
    return scene.grab();
}

QImage smartSearchScene()
{
    SpyScene scene;
    scene.window->LSTGroups->setListIndex(scene.groupRow(QStringLiteral("Strong pages")));
    TBCocoaSearchField *field = scene.window->searchField();
    field->setText(QStringLiteral("greenthumb"));
    scene.window->FilterFieldAction(); // as the field's action after typing
    scene.window->LSTResults->setListIndex(1);
    return scene.grab();
}

QImage headerDragScene()
{
    SpyScene scene;
    WNDSEOSpy &w = *scene.window;
    const int title = w.LSTResults->GetColumnFromHeader(QStringLiteral("Title"));
    const int left = w.LSTResults->ColumnLeft(title) - w.LSTResults->ScrollPositionX();
    w.LSTResults->setScrollPositionX(w.LSTResults->ColumnLeft(title) - 300);
    const int start = w.LSTResults->ColumnLeft(title) - w.LSTResults->ScrollPositionX();
    Q_UNUSED(left);
    w.cListHeaders1_ColumnStartDrag(title);
    w.cListHeaders1_ColumnDragging(start + 40, start - 60, title, start);
    return scene.grab();
}

} // namespace

QList<ScreenshotScene> spyWindowScenes()
{
    return {
        {QStringLiteral("spy-window-library"),
         QStringLiteral("The spy window of a 2,000-URL project: the Library selected, analysed by Country (count list and pie), "
                        "the results with change arrows, thousands separators, relative dates and domain ages; two rows selected."),
         libraryScene, 1100},
        {QStringLiteral("spy-window-smart-search"),
         QStringLiteral("The smart group \"Strong pages\" narrowed by the search text \"greenthumb\": its own columns, the count "
                        "list and pie over the same URLs."),
         smartSearchScene, 1100},
        {QStringLiteral("spy-window-header-drag"),
         QStringLiteral("The Title heading dragged sideways: its column a grey gap in the list, its semi-transparent ghost following "
                        "the pointer."),
         headerDragScene, 1100},
    };
}
