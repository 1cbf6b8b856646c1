/*
 * Shows the local analysis window with a report view that ignores its calls, then counts the
 * toolbar items.
 */
#include <local/window/WNDAnalysisLocal.h>

#include <gtest/gtest.h>

namespace {
struct RecordingView final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &, const platform::FolderItem &) override {}
    void ExecuteJavaScript(const QString &) override {}
};
} // namespace

TEST(WindowSkeleton, Builds)
{
    // Installed before construction, so a view created there already uses it.
    WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new RecordingView(parent); });
    WNDAnalysisLocal window;
    window.show();
    EXPECT_EQ(window.TBLocalAnalysis1->Count(), 8);
}
