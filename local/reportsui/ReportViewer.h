#pragma once

#include <platform/FolderItem.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// What the Reports window needs of an HTML viewer: a widget to place and loading a page from text with
// a base folder for its relative addresses. The application's web view comes in through the factory.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    virtual QWidget *widget() = 0;
    virtual void LoadPage(const QString &html, const platform::FolderItem &baseFolder) = 0;
};

using ReportViewerFactory = std::function<std::unique_ptr<ReportViewer>(QWidget *parent)>;

// The viewer the Reports window makes; until one is installed, a static text browser that runs no script
// and fetches nothing but files under the base folder.
void setReportViewerFactory(ReportViewerFactory factory);
std::unique_ptr<ReportViewer> makeReportViewer(QWidget *parent);
