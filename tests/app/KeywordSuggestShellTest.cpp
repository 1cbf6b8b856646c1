// The local analysis window's "Suggest Keywords" through the shell: the opener the application fills
// shows the one suggestion window with the page's stored keywords.
#include "ShellFixture.h"

#include <db/DBAnalyze.h>
#include <foundation/messenger.h>
#include <local/window/LocalWindowOpeners.h>
#include <research/suggestui/WNDKeywordSuggest.h>
#include <ui/MegaListbox.h>

#include <QTemporaryDir>

namespace {

// Stands in for the calling window and answers no message, so the opener has to manage without a
// reply.
struct NoMessages final : messenger
{
    bool SendMessage(const QString &, const QVariant &) override { return false; }
};

} // namespace

TEST_F(ShellTest, SuggestKeywordsOpensOneWindowForThePage)
{
    const auto &suggest = LocalWindowOpeners::instance().keywordSuggest;
    ASSERT_TRUE(suggest);
    QTemporaryDir dir;
    DBAnalyze db;
    db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(dir.path()));
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES(?)"), {QStringLiteral("index.html")}));
    // Read directly after the insert, as this row number is what ties the keywords and the window
    // to the page.
    const qint64 page = db.LastRowID();
    ASSERT_TRUE(db.UpdateMetaTagByType(page, QStringLiteral("keywords"), QStringLiteral("bread,rye")));
    NoMessages caller;
    suggest(page, db, caller);
    WNDKeywordSuggest *window = WNDKeywordSuggest::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The stored "bread,rye" is split at the comma into two rows; the second call below must not
    // add them again.
    EXPECT_EQ(window->LStkeywords->ListCount(), 2);
    suggest(page, db, caller);
    EXPECT_EQ(WNDKeywordSuggest::existing(), window) << "no second window";
    EXPECT_EQ(window->LStkeywords->ListCount(), 2);
    window->close();
    // Closing only schedules the deletion; sending the DeferredDelete events runs it at once, so
    // existing() can be checked without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WNDKeywordSuggest::existing(), nullptr);
}
