/*
 * Builds a new App for each test over cleared preferences and shell windows, clears both again
 * afterwards, and looks up menu items by name.
 */
#pragma once

#include "../support/TempHome.h"

#include <app/AboutWindow.h>
#include <app/App.h>
#include <app/ShellWindows.h>
#include <app/WNDBegin.h>
#include <foundation/Preferences.h>
#include <platform/RuntimeException.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/MenuItem.h>
#include <ui/BorderWindow.h>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

// A shell under a temporary home: the application object made and initialised (menu bar, handlers),
// its windows and settings gone again afterwards.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        ShellWindows::Clear();
        app = std::make_unique<App>();
        app->Initialize();
    }
    void TearDown() override
    {
        delete WNDBegin::existing();
        delete AboutWindow::existing();
        // Carries out deletions queued by deleteLater while the App still exists; left queued,
        // they would run after app.reset().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        App::setClockForTests({});
        ShellWindows::Clear();
        Preferences::Reset();
    }

    platform::MenuBar &bar() { return platform::MenuBar::instance(); }
    platform::MenuItem &item(const char *name)
    {
        platform::MenuItem *found = bar().item(QString::fromLatin1(name));
        // ASSERT_NE can't be used in a function that returns a value, so an unknown name records a
        // failure and the shared blank item below is returned instead of dereferencing null.
        EXPECT_NE(found, nullptr) << name;
        static platform::MenuItem none;
        return found ? *found : none;
    }

    // Constructed before SetUp runs, and declared ahead of app so it is destroyed after it.
    TempHome home;
    std::unique_ptr<App> app;
};
