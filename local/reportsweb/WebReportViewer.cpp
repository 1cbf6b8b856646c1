/*
 * Passes the ReportViewer calls on to an HTMLViewer, and installs the factory through which
 * makeReportViewer then returns this viewer instead of the static one.
 */
#include "WebReportViewer.h"

#include <ui/htmlviewer/HTMLViewer.h>

WebReportViewer::WebReportViewer(QWidget *parent) : m_view(new HTMLViewer(parent)) {}

QWidget *WebReportViewer::widget()
{
    return m_view;
}

void WebReportViewer::LoadPage(const QString &html, const platform::FolderItem &baseFolder)
{
    m_view->LoadPage(html, baseFolder);
}

void installWebReportViewer()
{
    setReportViewerFactory([](QWidget *parent) { return std::make_unique<WebReportViewer>(parent); });
}
