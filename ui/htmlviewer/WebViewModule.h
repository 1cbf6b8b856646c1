#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

// Between HTMLViewer and the module that holds the Qt WebEngine view (liborvanta_webview.so, loaded on
// the first view, so that a process that shows no report never maps Chromium's libraries). Only Qt types
// cross: the module links Qt and nothing of the application's own.
namespace webview {

// The module's entry point. The number goes up whenever this interface changes, so a module of another
// build is refused by name instead of being called with the wrong layout.
inline constexpr char kEntryPoint[] = "orvanta_webview_create_2";
// The module's file name, next to the executable, under ../lib/orvanta or in the build tree.
inline constexpr char kModuleName[] = "liborvanta_webview.so";
inline constexpr char kScheme[] = "orvanta-report";

enum class EditCommand { Copy, Cut, Paste, SelectAll, Delete };

class View
{
public:
    virtual ~View() = default;
    // The view's widget, a child of the parent handed to the entry point.
    virtual QWidget *widget() = 0;
    // Shows a page; pictures is the folder that serves "reportimages/<name>" (empty: none).
    virtual void load(const QByteArray &html, const QString &pictures) = 0;
    // Runs a script in the page; result, when set, gets its value.
    virtual void run(const QString &script, const std::function<void(const QVariant &)> &result) = 0;
    virtual void edit(EditCommand command) = 0;
    virtual bool hasSelection() const = 0;
    virtual QString selectedText() const = 0;
    virtual QUrl url() const = 0;
    // Requests and navigations refused since the view was made.
    virtual int refusedRequests() const = 0;
    // Whether the page's own scripts run (run() works either way); on until switched off.
    virtual void setScriptsEnabled(bool on) = 0;
    virtual bool scriptsEnabled() const = 0;
    // The shown page as markup or as its visible text, handed to done when the page has it.
    virtual void pageText(bool markup, const std::function<void(const QString &)> &done) = 0;

    // Set by the caller: a page finished loading.
    std::function<void(bool ok)> loaded;
};

using CreateView = View *(*)(QWidget *parent);

} // namespace webview
