#include "WebSpyReportView.h"

#include <spy/reportsui/SpyReportView.h>
#include <ui/htmlviewer/HTMLViewer.h>


void installWebSpyReportView()
{
    setSpyReportPaneFactory([](QWidget *parent) {
        auto *view = new HTMLViewer(parent);
        view->setJavaScriptEnabled(false); // the page holds outside texts: none of it may run
        return SpyReportPane{view, view};
    });
}
