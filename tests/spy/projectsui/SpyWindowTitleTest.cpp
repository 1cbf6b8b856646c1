// The spy window opened from the chooser names its project in its title and its Window-menu entry.
#include "ChooserFixture.h"

#include <db/records/mSPY.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/TextField.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <ui/WindowMenuWindow.h>

namespace {

class SpyWindowTitle : public ChooserTest
{
protected:
    void SetUp() override
    {
        ChooserTest::SetUp();
        if (mSPY::DBColumns().isEmpty()) {
            mSPY::CreateHeadingMaps();
            mSPY::CreateListBoxChangeArrows();
        }
        if (platform::MenuBar::instance().item(QStringLiteral("WindowMenu")) == nullptr)
            WindowMenuManager::AppendWindowMenu(platform::MenuBar::instance().root());
        SpyWindowOpeners::instance().spyWindow = [](std::shared_ptr<DBAnalyze> db) { WNDSEOSpy::OpenProject(std::move(db)); };
    }
    void TearDown() override
    {
        for (WNDSEOSpy *window : WNDSEOSpy::openWindows())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::MenuBar::instance().enableItems(); // the closed windows' items leave
        ChooserTest::TearDown();
    }

    // The Window menu's window entries after a menu update.
    static QStringList windowMenuEntries()
    {
        platform::MenuBar::instance().enableItems();
        const platform::MenuItem &menu = *platform::MenuBar::instance().item(QStringLiteral("WindowMenu"));
        QStringList texts;
        for (int i = 0; i < menu.Count(); ++i)
            if (dynamic_cast<WindowMenuItem *>(menu.Item(i)) != nullptr)
                texts << menu.Item(i)->Text();
        return texts;
    }
};

TEST_F(SpyWindowTitle, TheWindowAndItsWindowMenuEntryNameTheProject)
{
    WNDSpyProjects &chooser = showChooser();
    addNamed(chooser, QStringLiteral("Garden Tools Direct"));
    // A project whose name was erased is called by its file.
    clickAdd(chooser);
    platform::TextField *cell = chooser.LSTProjects->ActiveCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_EQ(names(chooser), (QStringList{"Garden Tools Direct", ""}));

    const struct
    {
        int row;
        QString title;
    } cases[] = {{0, QStringLiteral("Off Page Optimizations: Garden Tools Direct")},
                 {1, QStringLiteral("Off Page Optimizations: New Project 1")}};
    QStringList titles;
    for (const auto &c : cases) {
        doubleClickRow(*chooser.LSTProjects, c.row);
        ASSERT_FALSE(WNDSEOSpy::openWindows().isEmpty());
        EXPECT_EQ(WNDSEOSpy::openWindows().front()->windowTitle().toStdString(), c.title.toStdString());
        titles << c.title;
    }
    const QStringList entries = windowMenuEntries();
    for (const QString &title : titles)
        EXPECT_TRUE(entries.contains(title)) << entries.join(QLatin1String(" | ")).toStdString();
}

} // namespace
