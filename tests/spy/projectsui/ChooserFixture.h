#pragma once

#include <tests/support/TempHome.h>

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <platform/ScriptedDialogs.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <spy/projectsui/ProjectsList.h>
#include <spy/projectsui/WNDSpyProjects.h>
#include <ui/AddRemoveButtons.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

// A temporary home with its application database as the run's, every dialog answered by the script, and
// a spy-window opener that records what it is given: a window per database file, brought to the front
// when one of that file is open (as the spy window's own opener does).
class ChooserTest : public ::testing::Test
{
protected:
    struct FakeSpyWindow
    {
        std::shared_ptr<DBAnalyze> db;
        int shown = 0;
    };

    void SetUp() override
    {
        Preferences::Reset();
        registry = std::make_unique<DBInternal>();
        registry->CreateSupportDB(QStringLiteral("Orvanta"));
        ASSERT_EQ(registry->LastErrorCode(), 0);
        DBGlobals::SetMyDB(registry.get());
        SpyWindowOpeners::instance().spyWindow = [this](std::shared_ptr<DBAnalyze> db) {
            ++openerCalls;
            for (FakeSpyWindow &window : spyWindows)
                if (window.db->DataBaseFile() == db->DataBaseFile()) {
                    ++window.shown;
                    return;
                }
            spyWindows.push_back({std::move(db), 1});
        };
    }
    void TearDown() override
    {
        delete WNDSpyProjects::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SpyWindowOpeners::instance().spyWindow = {};
        spyWindows.clear();
        DBGlobals::SetMyDB(nullptr);
        registry.reset();
        Preferences::Reset();
    }

    // The chooser as the shell shows it, exposed.
    WNDSpyProjects &showChooser()
    {
        WNDSpyProjects *window = WNDSpyProjects::instance();
        window->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    void closeChooser()
    {
        if (WNDSpyProjects *window = WNDSpyProjects::existing())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(WNDSpyProjects::existing(), nullptr);
    }
    static QStringList names(const WNDSpyProjects &window)
    {
        QStringList texts;
        for (int row = 0; row < window.LSTProjects->ListCount(); ++row)
            texts << window.LSTProjects->Cell(row, 1);
        return texts;
    }
    // Presses the add half of the pair, as a click does.
    static void clickAdd(WNDSpyProjects &window) { QTest::mouseClick(window.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 10)); }
    static void clickRemove(WNDSpyProjects &window) { QTest::mouseClick(window.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(33, 10)); }
    // Makes a project with the chooser's add button and gives it a name as the user types one.
    void addNamed(WNDSpyProjects &window, const QString &name)
    {
        clickAdd(window);
        platform::TextField *cell = window.LSTProjects->ActiveCell();
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, name);
        QTest::keyClick(cell, Qt::Key_Return);
    }
    static QPoint rowPoint(const ProjectsList &list, int row)
    {
        return QPoint(80, list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2);
    }
    static void clickRow(ProjectsList &list, int row) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, row)); }
    static void doubleClickRow(ProjectsList &list, int row)
    {
        clickRow(list, row);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, row));
    }
    QString projectPath(const QString &file) const
    {
        return home.dataPath() + QStringLiteral("/Orvanta/Off Page Optimization Projects/") + file;
    }

    TempHome home;
    platform::ScriptedDialogs user;
    std::unique_ptr<DBInternal> registry;
    std::vector<FakeSpyWindow> spyWindows;
    int openerCalls = 0;
};
