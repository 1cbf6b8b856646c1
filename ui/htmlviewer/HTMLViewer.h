#pragma once

#include <ui/htmlviewer/WebViewModule.h>
#include <ui/htmlviewer/seam/ReportView.h>
#include <platform/ui/Control.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

// The report view: a Qt WebEngine view that shows pages built in memory and runs their scripts. It
// loads only from its own scheme: the page handed to LoadPage and the pictures of the base folder's
// "reportimages"; no file:, network, new window or navigation away. Pages of any size (no setHtml
// limit). As root (CI) Chromium's sandbox needs QTWEBENGINE_DISABLE_SANDBOX=1.
// The WebEngine view lives in a module (liborvanta_webview.so) loaded with the first HTMLViewer, so
// the application starts without Chromium's libraries; this widget holds it and fills itself with it.
// Where the module cannot be loaded the widget says so in place of the page, and pages report failure.
// While it has the focus, the Edit menu's Delete, Copy, Cut, Paste and Select All act on the page.
class HTMLViewer final : public QWidget, public ReportView, public platform::Control
{
    Q_OBJECT

public:
    explicit HTMLViewer(QWidget *parent = nullptr);
    ~HTMLViewer() override;

    void LoadPage(const QString &html, const platform::FolderItem &base) override;
    void ExecuteJavaScript(const QString &script) override;
    // The same with the script's result.
    void ExecuteJavaScript(const QString &script, const std::function<void(const QVariant &)> &result);

    // Raised when a page finished loading (the window's DocumentComplete).
    std::function<void(bool ok)> onDocumentComplete;
    // Requests refused since the view was made (anything but its own page and pictures).
    int refusedRequests() const;
    QUrl url() const;
    bool hasSelection() const;
    QString selectedText() const;
    // The page's own scripts (on by default); a page of outside texts is shown with them off.
    void setJavaScriptEnabled(bool on);
    bool javaScriptEnabled() const;
    // The shown page as markup (toHtml) or visible text (toPlainText); done gets an empty text without a view.
    void pageText(bool markup, const std::function<void(const QString &)> &done);
    // Why the WebEngine view is missing; empty while it is there.
    QString loadError() const;

    static const QByteArray &scheme();
    // Where the module is looked for, first to last.
    static QStringList moduleCandidates();

    // Copy and Cut need a selection in the page.
    void EnableMenuItems() override;

signals:
    void documentComplete(bool ok);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void completed(bool ok);

    std::unique_ptr<webview::View> m_view; // a child widget as well: deleted here, before the children
    QString m_loadError;
};

namespace webview {

// Loads the module from the first of candidates that exists and answers its entry point, or nullptr with
// error naming what was tried and why it failed. A loaded module stays for the process's life (Qt
// WebEngine cannot be unloaded).
CreateView loadModule(const QStringList &candidates, QString &error);

} // namespace webview
