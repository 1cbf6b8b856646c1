#pragma once

#include <ui/htmlviewer/seam/ReportView.h>
#include <platform/ui/Control.h>

#include <QByteArray>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QWebEngineProfile;

// The report view: a Qt WebEngine view that shows pages built in memory and runs their scripts. It
// loads only from its own scheme: the page handed to LoadPage and the pictures of the base folder's
// "reportimages"; no file:, network, new window or navigation away. Pages of any size (no setHtml
// limit). As root (CI) Chromium's sandbox needs QTWEBENGINE_DISABLE_SANDBOX=1.
// While it has the focus, the Edit menu's Delete, Copy, Cut, Paste and Select All act on the page.
class HTMLViewer final : public QWebEngineView, public ReportView, public platform::Control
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

    static const QByteArray &scheme();

    // Copy and Cut need a selection in the page.
    void EnableMenuItems() override;

signals:
    void documentComplete(bool ok);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
