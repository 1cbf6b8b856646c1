#pragma once

#include <platform/FolderItem.h>

#include <QString>

#include <utility>

// The report view as an engine drives it: the HTMLViewer (ui/htmlviewer, Qt WebEngine) in a window, a
// recording stand-in in tests. LoadPage replaces the page; relative addresses resolve
// against base. ExecuteJavaScript runs a script in the loaded page.
class ReportView
{
public:
    virtual ~ReportView() = default;
    virtual void LoadPage(const QString &html, const platform::FolderItem &base) = 0;
    virtual void ExecuteJavaScript(const QString &script) = 0;
};

// A failure of the viewer's own (a page it cannot take); the report writer absorbs it.
class HTMLViewerException
{
public:
    explicit HTMLViewerException(QString message) : m_message(std::move(message)) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};
