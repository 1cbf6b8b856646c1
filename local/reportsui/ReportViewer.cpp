#include "ReportViewer.h"

#include <QTextBrowser>

namespace {

ReportViewerFactory &factory()
{
    static ReportViewerFactory installed;
    return installed;
}

// Shows the page's markup and pictures; no script runs and no link is followed.
class StaticReportViewer final : public ReportViewer
{
public:
    explicit StaticReportViewer(QWidget *parent) : m_view(new QTextBrowser(parent))
    {
        m_view->setOpenLinks(false);
        m_view->setOpenExternalLinks(false);
    }
    QWidget *widget() override { return m_view; }
    void LoadPage(const QString &html, const platform::FolderItem &baseFolder) override
    {
        m_view->setSearchPaths(baseFolder.isNull() ? QStringList() : QStringList{baseFolder.NativePath()});
        m_view->setHtml(html);
    }

private:
    QTextBrowser *m_view; // owned by its parent widget
};

} // namespace

void setReportViewerFactory(ReportViewerFactory made)
{
    factory() = std::move(made);
}

std::unique_ptr<ReportViewer> makeReportViewer(QWidget *parent)
{
    if (factory())
        return factory()(parent);
    return std::make_unique<StaticReportViewer>(parent);
}
