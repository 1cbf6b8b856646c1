// The local analysis window's keyword tool through the shell: the opener the application fills shows the
// one top results sheet, and the receiver's close closes it.
#include "ShellFixture.h"

#include <db/DBAnalyze.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <local/window/LocalWindowOpeners.h>
#include <research/topresultsui/WNDUpdateSEResults.h>

#include <QPointer>
#include <QTemporaryDir>

namespace {

struct Recorder final : messenger
{
    bool SendMessage(const QString &name, const QVariant &) override
    {
        names << name;
        return true;
    }
    QStringList names;
};

} // namespace

TEST_F(ShellTest, TheKeywordToolOpensOneTopResultsSheetAndItsReceiverClosesIt)
{
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    ASSERT_TRUE(open.topResults && open.closeTopResults);
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(dir.path()));
    ASSERT_EQ(db.LastErrorCode(), 0);
    Recorder window;
    open.topResults(1, QStringLiteral("shoes"), db, window);
    QPointer<WNDUpdateSEResults> sheet = WNDUpdateSEResults::Current();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    // No engine script of the keyword kind here: the receiver is asked to have them updated.
    EXPECT_EQ(window.names, QStringList{QString(MessageNames::kUpdateSearchEngineScripts)});
    EXPECT_EQ(WNDUpdateSEResults::Instance(), sheet.data()) << "no second sheet";
    open.closeTopResults();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(WNDUpdateSEResults::Current(), nullptr);
    open.closeTopResults(); // nothing open: nothing happens
}
