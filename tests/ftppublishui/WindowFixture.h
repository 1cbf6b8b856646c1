/*
 * Drives the publishing window through real mouse and key events while the process-wide services
 * it uses point at test doubles. SetUp installs those doubles and TearDown removes them, so a test
 * may change preferences, secrets and openers without touching the next one. Tests store accounts,
 * open the window, act on it through the free helpers, then read back the rows, the stored
 * accounts or the recorded boxes and beeps.
 */
#pragma once

// The publishing window driven as a user drives it, offscreen: a home of its own, an in-memory credential
// store, dialogs answered (and recorded) in advance, beeps counted.

#include <ftp/publishui/PublishOpeners.h>
#include <ftp/publishui/WNDFTPUpload.h>

#include <ftp/publish/FTPAccounts.h>
#include <ftp/publish/FTPSync.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/SecretStore.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/AddRemoveButtons.h>
#include <ui/MegaListbox.h>

#include <tests/support/TempHome.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QString, which these macros open when Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// What a user does to the window.
inline WNDFTPUpload *openWindow(const platform::FolderItem &site = {})
{
    WNDFTPUpload *window = WNDFTPUpload::Instance();
    window->ShowMe(site);
    window->activateWindow();
    // Typed keys need an active window. EXPECT rather than ASSERT, because this function returns a
    // value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window;
}
inline void closeWindow()
{
    if (WNDFTPUpload::hasInstance()) {
        WNDFTPUpload::Instance()->close();
        // Deferred deletions are not run by ordinary event processing here, so they are flushed by
        // hand; the next openWindow then does not meet a window still waiting to die.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
inline void click(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
inline void click(QWidget *widget) { click(widget, widget->rect().center()); }
// Rows are taken as 20 pixels high, so row 2 is hit 50 pixels below the heading. Scrolling is not
// counted: the list must be at its top.
inline void clickRow(MegaListbox *list, int row) { click(list->viewport(), QPoint(40, platform::Listbox::HeadingHeight + 20 * row + 10)); }
inline void clickAdd(WNDFTPUpload *w) { click(w->AddRemoveButtons1, QPoint(10, 11)); }
inline void clickRemove(WNDFTPUpload *w) { click(w->AddRemoveButtons1, QPoint(34, 11)); }
// Replaces a field's text by typing, as a user does (select all, then the keys).
inline void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // An empty string types no keys and would leave the old text selected but in place.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}
inline QStringList rowNames(const WNDFTPUpload *w)
{
    QStringList names;
    for (int r = 0; r < w->LSTAccounts->ListCount(); ++r)
        names << w->LSTAccounts->Cell(r, 0);
    return names;
}

class PublishWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        Preferences::TestSetup();
        FTPAccounts::RegisterDecoders();
        store = std::make_shared<platform::MemorySecretStore>();
        platform::SecretStore::Install(store);
        platform::Desktop::setBeepHandler([this] { ++beeps; });
        // The box is recorded before onBox runs, so the hook already finds its message in boxes.
        // The answer is Action whatever the hook does.
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            boxes << r.message;
            if (onBox)
                onBox(r);
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }
    void TearDown() override
    {
        // The window goes first, while the store, the preferences and the handlers it may use on
        // closing are still installed.
        closeWindow();
        PublishOpeners::instance() = {};
        platform::Dialogs::setTestResponder({});
        platform::Desktop::setBeepHandler({});
        platform::SecretStore::Install(nullptr);
        Preferences::Reset();
    }

    // Keeps accounts as a closed window would have saved them; the passwords go to the store.
    void storeAccounts(const QList<FTPAccountItem> &accounts)
    {
        QList<FTPAccountItemPtr> items;
        for (const FTPAccountItem &a : accounts) {
            // A copy is stored, so clearing the password below leaves the caller's account intact.
            items << std::make_shared<FTPAccountItem>(a);
            store->Write(a.server, a.login, a.password);
            items.back()->password.clear();
        }
        Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts), std::make_shared<FTPAccounts>(items));
    }
    static std::shared_ptr<FTPAccounts> storedAccounts()
    {
        // Null when nothing is stored under the key or the object has another type.
        return std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts)));
    }

    TempHome home;
    std::shared_ptr<platform::MemorySecretStore> store;
    QStringList boxes;
    std::function<void(const platform::Dialogs::Request &)> onBox;
    int beeps = 0;
};
