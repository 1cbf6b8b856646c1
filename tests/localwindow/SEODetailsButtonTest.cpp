// The "SEO Details" button: shown once the application has the off-page details window to open, and
// pressing it hands that opener the project's database and the window.
#include "WindowFixture.h"

#include <QPushButton>
#include <QTest>

namespace {

TEST_F(WindowFixture, SEODetailsButtonOpensWhatTheApplicationRegistered)
{
    QList<std::pair<DBAnalyze *, messenger *>> calls;
    LocalWindowOpeners::instance().offPageDetails = [&](DBAnalyze &db, messenger &m) { calls.append({&db, &m}); };
    window = std::make_unique<WNDAnalysisLocal>();
    ASSERT_TRUE(openProject());
    EXPECT_TRUE(window->PushButton2->isVisible());
    QTest::mouseClick(window->PushButton2, Qt::LeftButton);
    LocalWindowOpeners::instance().offPageDetails = {};
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.at(0).first, window->project().Database());
    EXPECT_EQ(calls.at(0).second, static_cast<messenger *>(window.get()));
}

} // namespace
