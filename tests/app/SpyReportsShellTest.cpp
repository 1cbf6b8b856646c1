// The spy report window through the shell: the opener the application fills shows the one window, and
// templates in the settings file are read back as templates.
#include "ShellFixture.h"

#include <db/DBAnalyze.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <ui/TigerButton.h>

#include <foundation/TransportManager.h>

#include <QTemporaryDir>

TEST_F(ShellTest, ReportsOpenerShowsTheOneReportWindowWithTheStoredTemplates)
{
    auto stored = std::make_shared<ReportTemplate>();
    stored->ReportName = QStringLiteral("Links");
    ReportTemplates::Save({stored});
    // Through the settings file's text, as a start of the application reads it.
    const QByteArray text = TransportManager::SaveUtf8(*Preferences::ObjectValue(QStringLiteral("ReportTemplates")));
    Preferences::setObjectValue(QStringLiteral("ReportTemplates"),
                                TransportManager::DecodeTransportableItem(TransportManager::ParseXML(text).get()));

    QTemporaryDir dir;
    auto db = std::make_shared<DBAnalyze>();
    db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(dir.path()));
    const auto &reports = SpyWindowOpeners::instance().reports;
    ASSERT_TRUE(reports);
    reports(db, nullptr);
    ASSERT_TRUE(WNDSpyReports::hasInstance());
    WNDSpyReports *window = WNDSpyReports::Instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->database(), db);
    EXPECT_EQ(window->popTemplates->List(2), QStringLiteral("Links"));
    reports(db, nullptr);
    EXPECT_EQ(WNDSpyReports::Instance(), window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
