/*
 * Gives the report window its page view: an installed factory makes it, and until there is one a
 * read-only text browser stands in and renders the HTML as rich text.
 */
#include "SpyReportView.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

namespace {

// Shows the page as Qt's rich text: no scripts exist there, and resources resolve to nothing.
class StaticReportView final : public QTextBrowser, public ReportView
{
public:
    explicit StaticReportView(QWidget *parent) : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }
    void LoadPage(const QString &html, const platform::FolderItem &) override { setHtml(html); }
    void ExecuteJavaScript(const QString &) override {}
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

SpyReportPaneFactory &factory()
{
    // Built on first call, so it exists no matter how early a factory is installed.
    static SpyReportPaneFactory installed;
    return installed;
}

} // namespace

void setSpyReportPaneFactory(SpyReportPaneFactory made)
{
    factory() = std::move(made);
}

SpyReportPane makeSpyReportPane(QWidget *parent)
{
    if (factory())
        return factory()(parent);
    auto *view = new StaticReportView(parent);
    // One object is both widget and view, and its parent deletes it.
    return {view, view};
}
