/*
 * Gives each test a temporary project on disk and a window whose report view records what it is
 * handed. SetUp writes the site copy and the project file before it creates the window, and
 * openProject later sends that file to the window and waits for its list. Preferences, the openers
 * and the report view factory are shared by the whole process, so SetUp and TearDown both put them
 * into a known state. Tests then read the list through rows and rowOf, and the recorded pages
 * through report.
 */
#pragma once

#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <local/window/LocalWindowOpeners.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/RecordSet.h>
#include <platform/ScriptedDialogs.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

// The report view's stand-in: records the pages and scripts the window hands it.
struct RecordingReportView final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &html, const platform::FolderItem &) override { pages << html; }
    void ExecuteJavaScript(const QString &script) override { scripts << script; }
    QStringList pages, scripts;
};

// A copy of tests/fixtures/localsite with a project file naming it, and a window (recording report view)
// that has not been sent the project yet.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Preferences::Reset();
        static std::once_flag extensions;
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
        copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), sitePath());
        {
            // The block ends the database object's life after saving, before a window opens the
            // same project file.
            DBAnalyze db;
            db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
            ASSERT_EQ(db.LastErrorCode(), 0);
            db.SetWebsiteFolder(platform::FolderItem(sitePath()));
            db.SaveDB();
        }
        LocalWindowOpeners::instance() = LocalWindowOpeners();
        // Must come before the window is constructed, because report() casts its widget to
        // RecordingReportView without a check.
        WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new RecordingReportView(parent); });
        window = std::make_unique<WNDAnalysisLocal>();
    }

    void TearDown() override
    {
        window.reset();
        WNDAnalysisLocal::setReportViewFactory({});
        LocalWindowOpeners::instance() = LocalWindowOpeners();
        Preferences::Reset();
    }

    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The part after the source root keeps its leading slash: from "x/localsite",
            // "x/localsite/a/b.html" gives to + "/a/b.html".
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
            // QFile::copy carries the source's permissions over, so a read-only fixture would
            // otherwise yield a copy that tests can't modify.
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }

    QString sitePath(const QString &relative = {}) const
    {
        return m_dir.filePath(QStringLiteral("site")) + (relative.isEmpty() ? QString() : u'/' + relative);
    }
    platform::FolderItem projectFile() const { return platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp"))); }
    static QByteArray readFile(const QString &path)
    {
        QFile in(path);
        // A file that can't be opened reads as empty, the same as an empty file.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static QByteArray fixture(const QString &relative)
    {
        return readFile(QStringLiteral(ORVANTA_FIXTURES "/localsite/") + relative);
    }

    // Shows the window, sends it the project and waits until the list is loaded and enabled.
    bool openProject()
    {
        window->show();
        // The spy is attached before the message is sent, so a load finishing inside SendMessage
        // is counted; wait() alone would miss it and time out after 30 seconds.
        QSignalSpy loaded(window.get(), &WNDAnalysisLocal::siteLoaded);
        window->SendMessage(QStringLiteral("Load_Local_Project"), QVariant::fromValue(projectFile()));
        return (loaded.count() > 0 || loaded.wait(30000)) && window->LSTWebPages->isEnabled();
    }

    // The list's rows as "depth:text".
    QStringList rows() const
    {
        QStringList lines;
        for (int row = 0; row < window->LSTWebPages->ListCount(); ++row)
            lines << QString::number(window->LSTWebPages->RowTag(row).toInt()) + u':' + window->LSTWebPages->Cell(row, 0);
        return lines;
    }
    // Returns the first row with exactly this text in column 0, or -1 if there is none.
    int rowOf(const QString &text) const
    {
        for (int row = 0; row < window->LSTWebPages->ListCount(); ++row)
            if (window->LSTWebPages->Cell(row, 0) == text)
                return row;
        return -1;
    }
    // Clicks a row of the page list as the user does.
    void clickRow(int row)
    {
        ListWebPage &list = *window->LSTWebPages;
        // Aims at the row's middle: with a header of 20, rows of 18 and scroll position 1, row 3
        // gives 20 + 2 * 18 + 9 = 65. The row must be scrolled into view.
        const int y = list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(60, y));
    }

    RecordingReportView &report() const { return *static_cast<RecordingReportView *>(window->reportWidget()); }

    // Members are destroyed in reverse order, so the window goes before the directory holding its
    // project.
    TempHome m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<WNDAnalysisLocal> window;
};
