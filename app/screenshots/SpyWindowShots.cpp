// The screenshot mode's scenes of the competitor spy window over a generated 2,000-URL project: the
// Library analysed by Country, a smart group narrowed by a search text, and a heading being dragged.
#include "../MenuBar1.h"
#include "SceneFolder.h"
#include "SceneRegistry.h"
#include "Screenshots.h"
#include "SpyScene.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/ui/MenuItem.h>
#include <spy/window/SpySampleProject.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/WindowHelpers.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

using spyscenes::SpyScene;
using spyscenes::settle;

QImage libraryScene()
{
    SpyScene scene(14);
    // View > Analyze > Country.
    scene.window->AnalyzeAnalyze_Action(8);
    scene.read();
    scene.window->LSTResults->setSelected(2, true);
    scene.window->LSTResults->setSelected(4, true);
    scene.window->LSTResults->setFocus();
    return scene.grab();
}

QImage smartSearchScene()
{
    SpyScene scene(14);
    scene.window->LSTGroups->setListIndex(scene.groupRow(QStringLiteral("Strong pages")));
    TBCocoaSearchField *field = scene.window->searchField();
    field->setText(QStringLiteral("greenthumb"));
    scene.window->FilterFieldAction(); // as the field's action after typing
    scene.read();
    scene.window->LSTResults->setListIndex(1);
    return scene.grab();
}

// A smart group whose condition SQLite cannot read, selected: its badge reads "?", the list says it could not be
// run (the boxes in words, at the open and after the click, are answered unseen).
QImage failingGroupScene()
{
    platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) { return platform::Dialogs::Response{}; });
    QImage shot;
    {
        SpyScene scene(14, {}, [](DBAnalyze &db) {
            db.GroupInsert(QStringLiteral("Ranked pages"), QStringLiteral("pageRank <<< 3"),
                           QStringLiteral("url,pageRank,alexaRank,incomingLinks"));
            db.CommitDB();
        });
        scene.window->LSTGroups->setListIndex(scene.groupRow(QStringLiteral("Ranked pages")));
        shot = scene.grab();
    }
    platform::Dialogs::setTestResponder({});
    return shot;
}

// A smart group whose condition takes minutes, just selected: its rows are read off the main thread and the result
// list says so; its badge waits for its count.
QImage readingScene()
{
    SpyScene scene(14);
    auto slow = std::make_shared<FilterDetails>(
        QStringLiteral("Deep links"), true, QStringList{QStringLiteral("url"), QStringLiteral("incomingLinks"), QStringLiteral("pageRank")},
        QStringLiteral("(SELECT count(*) FROM urls AS a WHERE a.urlid >= urls.urlid AND "
                       "length(printf('%.*c', 4000000 + (a.incomingLinks % 2), 'x')) > 0) > 0"));
    scene.window->LSTGroups->AddGroup(slow, true);
    scene.window->LSTGroups->setListIndex(scene.groupRow(QStringLiteral("Deep links")));
    return scene.grabWhileReading();
}

QImage headerDragScene()
{
    SpyScene scene(14);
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

// A registered project under the window's title bar, its anchors counted: a long anchor text stands from the
// left of its cell and ends in an ellipsis.
QImage projectTitleScene()
{
    const SceneRegistry registry;
    QImage shot;
    {
        SpyScene scene(14, QStringLiteral("Garden Tools Direct"));
        scene.db->SQLExecute(QStringLiteral("UPDATE urls SET anchorToOriginalSite = ? WHERE urlid % 7 = 0"),
                             {QStringLiteral("the complete guide to growing heirloom tomatoes from seed in containers on a sunny balcony")});
        scene.db->CommitDB(); // the lists are read from the file
        // View > Analyze > Anchor Text.
        scene.window->AnalyzeAnalyze_Action(6);
        shot = withTitleBar(scene.grab(), scene.window->Title());
    }
    return shot;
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
        {QStringLiteral("spy-window-project-title"),
         QStringLiteral("The spy window of the registered project \"Garden Tools Direct\" under its title bar, which names the "
                        "project; the count list over Anchor Text, a long anchor standing from the left and ending in an ellipsis."),
         projectTitleScene, 1100},
        {QStringLiteral("spy-window-failing-group"),
         QStringLiteral("A smart group whose stored condition SQLite cannot read, selected: its badge reads \"?\" and the "
                        "result list says that the group could not be run."),
         failingGroupScene, 1100},
        {QStringLiteral("spy-window-reading"),
         QStringLiteral("A smart group whose condition takes minutes, just selected: the result list says \"Reading\u2026\" "
                        "while its rows are read off the main thread, and the group's badge waits for its count."),
         readingScene, 1100},
        {QStringLiteral("spy-window-header-drag"),
         QStringLiteral("The Title heading dragged sideways: its column a grey gap in the list, its semi-transparent ghost following "
                        "the pointer."),
         headerDragScene, 1100},
    };
}
