#pragma once

#include <local/reportsui/ReportViewer.h>

class HTMLViewer;

// The Reports window's preview as the application shows it: the HTMLViewer, which runs the report's
// scripts and loads nothing but the page and its pictures.
class WebReportViewer final : public ReportViewer
{
public:
    explicit WebReportViewer(QWidget *parent);
    QWidget *widget() override;
    void LoadPage(const QString &html, const platform::FolderItem &baseFolder) override;
    HTMLViewer *view() const { return m_view; }

private:
    HTMLViewer *m_view; // owned by its parent widget
};

// Makes every Reports window from now on use the WebEngine viewer.
void installWebReportViewer();
