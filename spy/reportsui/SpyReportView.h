#pragma once

#include <ui/htmlviewer/seam/ReportView.h>

#include <functional>

class QWidget;

// The report window's page view: a widget to place and the view it drives. The page is loaded as
// source with no base location.
struct SpyReportPane
{
    QWidget *widget = nullptr; // owned by its parent
    ReportView *view = nullptr;
};

using SpyReportPaneFactory = std::function<SpyReportPane(QWidget *parent)>;

// The view every report window makes from now on; until one is installed (and in sanitized builds,
// which have no web engine) a static text view that runs no script and loads nothing.
void setSpyReportPaneFactory(SpyReportPaneFactory factory);
SpyReportPane makeSpyReportPane(QWidget *parent);
