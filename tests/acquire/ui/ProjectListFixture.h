/*
 * Gives each project list test its own home, projects folder and site copy, along with the
 * gestures that drive the list. SetUp installs process-wide hooks that TearDown takes out again,
 * so one test's handlers and windows don't reach the next. Tests usually make their projects on
 * disk before calling showList, because a new list reads the folder and a living one isn't
 * refreshed by being asked for again. Clicks are sent to the list's viewport at points worked out
 * from its scroll position, and closed windows are gone only after settle has run.
 */
#pragma once

#include <tests/support/TempHome.h>

#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDLocalDocuments.h>
#include <analysis/mAnalyze.h>
#include <foundation/Preferences.h>
#include <foundation/myResources.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/Desktop.h>
#include <platform/ScriptedDialogs.h>
#include <ui/MegaListbox.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <mutex>

// The report view's stand-in in the analysis windows the list opens.
struct RecordingReportView final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &html, const platform::FolderItem &) override { pages << html; }
    void ExecuteJavaScript(const QString &) override {}
    QStringList pages;
};

// A temporary home with its projects folder, a copy of tests/fixtures/localsite as a site folder, beeps
// counted, and every window the test opened gone afterwards.
class ProjectListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        static std::once_flag extensions;
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
        WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new RecordingReportView(parent); });
        // The handler holds this fixture's address, so TearDown has to clear it before the fixture
        // dies.
        platform::Desktop::setBeepHandler([this] { ++beeps; });
        projects = myResources::GetAppSupportFolder();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(projects.isNull());
        copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), sitePath());
    }
    void TearDown() override
    {
        delete WNDLocalDocuments::existing();
        // Deleting a window takes its own top-level dialogs with it: hold guarded pointers.
        QList<QPointer<WNDAnalysisLocal>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget))
                windows << local;
        // A pointer whose window died along with an earlier one is null by now, and deleting null
        // does nothing.
        for (const QPointer<WNDAnalysisLocal> &window : windows)
            delete window.data();
        // Pending deletions run while the factories and the beep handler are still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WNDLocalDocuments::setPaneFactories({}, {});
        WNDAnalysisLocal::setReportViewFactory({});
        platform::Desktop::setBeepHandler({});
        Preferences::Reset();
    }

    static void copyTree(const QString &from, const QString &to)
    {
        // Only files are visited, hidden ones included, so an empty folder in the source isn't
        // recreated.
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The part after the source root is kept: with from "/f/localsite", the file
            // "/f/localsite/a/b.html" goes to "/a/b.html" below the target.
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
            // QFile::copy carries the source's permissions over, so a read-only fixture tree would
            // otherwise give a site the test can't write to.
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    QString sitePath() const { return home.path() + QStringLiteral("/site"); }
    platform::FolderItem site() const { return platform::FolderItem(sitePath()); }
    QString projectPath(const QString &name) const { return projects.NativePath() + u'/' + name; }

    // A project file made as the wizard makes one.
    platform::FolderItem makeProject(const QString &domain, const platform::FolderItem &siteFolder)
    {
        platform::FolderItem file;
        EXPECT_EQ(ProjectFiles::Create(projects, domain, siteFolder, file), ProjectFiles::CreateResult::Created);
        return file;
    }

    // The list window as the shell shows it, exposed.
    WNDLocalDocuments &showList()
    {
        WNDLocalDocuments *window = WNDLocalDocuments::instance();
        window->ShowME(nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }
    QStringList rows(const WNDLocalDocuments &window) const
    {
        QStringList texts;
        for (int row = 0; row < window.LSTProjects->ListCount(); ++row)
            texts << window.LSTProjects->Cell(row, 0);
        return texts;
    }
    // Where a row's middle is, in the list's viewport.
    static QPoint rowPoint(const MegaListbox &list, int row, int x = 60)
    {
        // With a 20-point header, 22-point rows and the list scrolled to row 1, row 3 lies at 20 +
        // 2 * 22 + 11 = 75.
        return QPoint(x, list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2);
    }
    static void clickRow(MegaListbox &list, int row)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, row));
    }
    static void doubleClickRow(MegaListbox &list, int row)
    {
        clickRow(list, row);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, row));
    }
    static QList<WNDAnalysisLocal *> analysisWindows()
    {
        QList<WNDAnalysisLocal *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget); local != nullptr && local->isVisible())
                windows << local;
        return windows;
    }
    // A deleteLater object waits for an event loop, which a test body doesn't return to, so its
    // deletion is forced here.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared first, so it is destroyed after the members below.
    TempHome home;
    platform::FolderItem projects;
    int beeps = 0;
};
