#pragma once

// The spy window's screenshot scenes share this: the application's menu bar with View > Analyze and
// View > Columns filled as at start, and a spy window over a generated project of 2,000 URLs (dates around
// the run, countries from iso-codes, previous values so arrows show), shown and settled.
#include "../MenuBar1.h"
#include "Screenshots.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <platform/FolderItem.h>
#include <platform/MainThread.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>
#include <spy/window/SpySampleProject.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <ui/WindowHelpers.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace spyscenes {

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The application's menu bar with View > Analyze and View > Columns filled as at start.
inline void installMenus()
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

struct SpyScene
{
    // projectName: registered for the project's file in the application database (if any) before the
    // window opens, so the window names it.
    // beforeOpen: changes the project (a group added) before the window reads it.
    explicit SpyScene(unsigned seed, const QString &projectName = {},
                      const std::function<void(DBAnalyze &)> &beforeOpen = {})
    {
        if (mSPY::DBColumns().isEmpty()) {
            mSPY::CreateHeadingMaps();
            mSPY::CreateListBoxChangeArrows();
        }
        GLobals::LoadResources();
        installMenus();
        db = std::make_shared<DBAnalyze>();
        db->NewDB(QStringLiteral("competitors.orvp"), platform::FolderItem(dir.path()));
        SpySampleProject::fill(*db, 2000, seed, QDateTime::currentDateTime(), SpySampleProject::isoCountries());
        if (DBInternal *registry = DBGlobals::MyDB(); registry != nullptr && !projectName.isEmpty())
            registry->ProjectsAddNew(projectName, db->DataBaseFile(), 0);
        if (beforeOpen)
            beforeOpen(*db);
        window = std::make_unique<WNDSEOSpy>(db);
        window->resize(1100, 680);
        showActive(*window);
        // The groups' badges, counted off the main thread.
        platform::waitUntil([this] { return !window->LSTGroups->CountsPending(); }, QDeadlineTimer(30000));
        read();
    }
    // Waits until the lists are read (off the main thread) after what changed them.
    void read()
    {
        platform::waitUntil([this] { return !window->isReading(); }, QDeadlineTimer(30000));
        settle();
    }
    ~SpyScene()
    {
        platform::Window::setModalRunner({});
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
        read();
        return window->grab().toImage();
    }
    // As it shows now, while its lists may still be read.
    QImage grabWhileReading()
    {
        settle();
        return window->grab().toImage();
    }

    QTemporaryDir dir;
    std::shared_ptr<DBAnalyze> db;
    std::unique_ptr<WNDSEOSpy> window;
};


} // namespace spyscenes
