#include "WebSpyReportView.h"

#include <spy/reportsui/SpyReportView.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QWebEnginePage>
#include <QWebEngineSettings>

void installWebSpyReportView()
{
    setSpyReportPaneFactory([](QWidget *parent) {
        auto *view = new HTMLViewer(parent);
        view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        return SpyReportPane{view, view};
    });
}
