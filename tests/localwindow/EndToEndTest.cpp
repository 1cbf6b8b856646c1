// The user's road through the window, with the real engine: open the project, click a page, wait for the
// loader, type a new title and description, press Apply; only those bytes of the file change.
#include "WindowFixture.h"

#include <acquire/ui/WNDUpdateWebPage.h>
#include <foundation/PreferenceKeys.h>
#include <platform/Desktop.h>
#include <tests/support/KilledWriter.h>
#include <tests/support/Unprivileged.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>

#include <optional>

#include <sys/stat.h>


namespace {

// Clicks the strip's button with the caption as the user does.
bool clickStripButton(GradientCanvas &strip, const QString &caption)
{
    for (int x = 0; x < strip.width(); ++x) {
        const int index = strip.IsOnButton(x, strip.height() / 2);
        if (index > 0 && strip.Button(index)->GetCaption() == caption) {
            QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(x + 4, strip.height() / 2));
            return true;
        }
    }
    return false;
}

// Replaces the field's text by typing: everything selected, then the new text key by key.
void typeInto(SpellCheckEditField &field, const QString &text)
{
    field.setFocus();
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(&field, ch.toLatin1());
        } else {
            // A key the keyboard types as this character (QTest's key table holds ASCII only).
            QTest::sendKeyEvent(QTest::Press, &field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = bytes.indexOf(from);
    return at < 0 ? QByteArray() : bytes.replace(at, from.size(), to);
}

} // namespace

class EndToEnd : public WindowFixture
{
protected:
    // File > Download Selected Web Pages... opens the real "Update Webpage" sheet over the window.
    static void openReDownloadSheets()
    {
        LocalWindowOpeners &open = LocalWindowOpeners::instance();
        open.reDownload = [](const QString &siteURL, const QStringList &urls, const QList<platform::FolderItem> &files,
                             messenger &caller) {
            auto *sheet = new WNDUpdateWebPage(dynamic_cast<QWidget *>(&caller));
            sheet->UpdateURLS(&caller, siteURL, urls, files);
            return true;
        };
        open.closeReDownload = [] { WNDUpdateWebPage::closeCurrent(); };
    }
    // Waits until the "Update Webpage" sheet of the run under way, if one opened, has ended and gone.
    static bool reDownloadEnded()
    {
        const QPointer<WNDUpdateWebPage> sheet = WNDUpdateWebPage::current();
        const bool ended = testsupport::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }, 60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    }
    // Selects the pages' rows as the user does: a click on the first, Ctrl and a click on each other.
    void selectPages(const QStringList &pages)
    {
        ListWebPage &list = *window->LSTWebPages;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const int row = rowOf(pages.at(i));
            const int y = list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2;
            QTest::mouseClick(list.viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, QPoint(60, y));
        }
    }
    // Clicks the page's row and waits until the loader has filled the panes for it.
    bool selectPage(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash > 0 && rowOf(path.left(slash)) >= 0)
            window->LSTWebPages->setExpanded(rowOf(path.left(slash)), true);
        const int row = rowOf(path.mid(slash + 1));
        if (row < 0)
            return false;
        const qint64 id = window->LSTWebPages->GetWebPageId(row);
        const int pagesBefore = int(report().pages.size());
        clickRow(row);
        return testsupport::waitUntil([&] {
            return window->panesPage() == id && int(report().pages.size()) > pagesBefore;
        });
    }
};

TEST_F(EndToEnd, TypedTitleAndDescriptionAreAllThatApplyWrites)
{
    struct Case
    {
        const char *file;
        const char *oldTitle;         // as in the file
        const char *oldDescription;   // the content attribute's bytes
        QString title;                // typed
        QString description;          // typed
        QByteArray titleBytes;        // written
        QByteArray descriptionBytes;
    };
    const Case cases[] = {
        {"articles/sourdough.html", "How sourdough works – a baker’s notes", "Starter, flour, water and time.",
         QStringLiteral("Sourdough – step by step & für Anfänger"), QStringLiteral("Flour, water, salt: that’s all."),
         "Sourdough – step by step &amp; für Anfänger", "Flour, water, salt: that’s all."},
        // Latin-1 cannot hold the star: it is written as a character reference; ü is one byte.
        {"menu.html", "Men\xfc und Preise", "Br\xf6tchen, Kuchen und Caf\xe9.", QStringLiteral("Menü ★ Preise"),
         QStringLiteral("Kuchen für alle"), "Men\xfc &#9733; Preise", "Kuchen f\xfcr alle"},
        {"contact.html", "Contact the bakery", "Opening hours and how to find us.", QStringLiteral("Contact and hours"),
         QStringLiteral("Find us by the quay."), "Contact and hours", "Find us by the quay."},
    };
    ASSERT_TRUE(openProject());
    // The site row's report came first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !report().pages.isEmpty(); }));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = sitePath(QString::fromLatin1(c.file));
        const QByteArray original = readFile(path);
        ASSERT_TRUE(selectPage(QString::fromLatin1(c.file)));
        const QString report = this->report().pages.last();
        EXPECT_TRUE(report.contains(QStringLiteral("id='title'"))) << report.left(400).toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("id='description'")));
        EXPECT_FALSE(window->isWindowModified());

        ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
        ASSERT_EQ(window->PagePanel1->Value(), 1);
        typeInto(*window->txtTitle, c.title);
        ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Description")));
        typeInto(*window->txtDescription, c.description);
        EXPECT_EQ(window->txtTitle->Text(), c.title);
        EXPECT_EQ(window->txtDescription->Text(), c.description);
        EXPECT_TRUE(window->isWindowModified());
        ASSERT_TRUE(window->btnApply->isEnabled());

        const int pagesBefore = int(this->report().pages.size());
        platform::ScriptedDialogs dialogs;
        QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString() << " / " << dialogs.last().explanation.toStdString();
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_FALSE(window->btnApply->isEnabled());
        EXPECT_GT(int(this->report().pages.size()), pagesBefore); // analysed again

        QByteArray expected = replaced(original, QByteArray("<title>") + c.oldTitle, QByteArray("<title>") + c.titleBytes);
        expected = replaced(expected, QByteArray("content=\"") + c.oldDescription + '"',
                            QByteArray("content=\"") + c.descriptionBytes + '"');
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(readFile(path).toStdString(), expected.toStdString());
    }
}

TEST_F(EndToEnd, ApplyThatCannotWriteTheFileSaysWhyAndKeepsTheEdits)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    const qint64 id = window->SelectedPageId();
    typeInto(*window->txtTitle, QStringLiteral("Contact us"));
    // Meanwhile another editor broke the page: its title element never closes, so no title can be written.
    const QString path = sitePath(QStringLiteral("contact.html"));
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<html><head><title>Contact</head><body><p>Hi</p></body></html>");
    broken.close();

    platform::ScriptedDialogs dialogs;
    QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The web page could not be updated."));
    EXPECT_TRUE(dialogs.last().explanation.startsWith(platform::FolderItem(path).NativePath() + QStringLiteral("\n\n")));
    EXPECT_GT(dialogs.last().explanation.size(), platform::FolderItem(path).NativePath().size() + 2); // the reason
    EXPECT_EQ(readFile(path), QByteArray("<html><head><title>Contact</head><body><p>Hi</p></body></html>"));
    EXPECT_EQ(window->project().Database()->GetTitleForURL(id), QStringLiteral("Contact us"));
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->btnApply->isEnabled());
    EXPECT_TRUE(window->project().UnsavedFiles().contains(id));
}

TEST_F(EndToEnd, ApplyToAPageTheUserMayNotWriteIsRefusedAndNamed)
{
    if (!runHereUnprivileged())
        return;
    const QString path = sitePath(QStringLiteral("contact.html"));
    const QByteArray before = readFile(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    const qint64 id = window->SelectedPageId();
    typeInto(*window->txtTitle, QStringLiteral("Contact us"));

    platform::ScriptedDialogs dialogs;
    QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The web page could not be updated."));
    const QString named = platform::FolderItem(path).NativePath();
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("Could not write ") + named + QStringLiteral(": permission denied"))
        << "the file named once";
    EXPECT_EQ(readFile(path), before);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_TRUE(window->btnApply->isEnabled());
    EXPECT_TRUE(window->project().UnsavedFiles().contains(id));
}

TEST_F(EndToEnd, DontApplyKeepsTheSelectedPagesEditsInTheProject)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("menu.html")));
    const qint64 id = window->SelectedPageId();
    const QByteArray before = readFile(sitePath(QStringLiteral("menu.html")));
    typeInto(*window->txtTitle, QStringLiteral("Speisekarte"));
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Alternate);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(readFile(sitePath(QStringLiteral("menu.html"))), before);
    DBAnalyze db;
    db.NewDB(projectFile());
    EXPECT_EQ(db.GetTitleForURL(id), QStringLiteral("Speisekarte"));
}

TEST_F(EndToEnd, CtrlEqualsAddsAKeywordWhileTheKeywordListHasTheFocus)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("about.html")));
    QApplication::setActiveWindow(window.get());
    window->txtTitle->setFocus();
    QTest::keyClick(window->txtTitle, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->LStkeywords->ListCount(), 0);
    window->LStkeywords->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->LStkeywords->hasFocus(); }, 5000));
    QTest::keyClick(window->LStkeywords, Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(window->LStkeywords->ListCount(), 1);
    EXPECT_EQ(window->LStkeywords->Cell(0, 0), QStringLiteral("New Keyword"));
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(EndToEnd, ApplyWithoutAPageOrWithPanesOfAnotherPageWritesNothing)
{
    int beeps = 0;
    platform::Desktop::setBeepHandler([&] { ++beeps; });
    ASSERT_TRUE(openProject());
    platform::ScriptedDialogs dialogs;
    // The site row, a folder row, no row: nothing at all, not even a beep.
    for (int row : {0, rowOf(QStringLiteral("articles")), -1}) {
        window->LSTWebPages->setListIndex(row);
        window->btnApply_Action();
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(dialogs.count(), 0);

    // Edited on one page, Apply pressed on the next before the loader filled the panes for it: the
    // panes are not that page's, so nothing is stored or written, and a beep says so.
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    typeInto(*window->txtTitle, QStringLiteral("Edited on contact"));
    const QByteArray menu = readFile(sitePath(QStringLiteral("menu.html")));
    const qint64 menuId = window->LSTWebPages->GetWebPageId(rowOf(QStringLiteral("menu.html")));
    const QString menuTitle = window->project().Database()->GetTitleForURL(menuId);
    clickRow(rowOf(QStringLiteral("menu.html")));
    window->btnApply_Action();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(readFile(sitePath(QStringLiteral("menu.html"))), menu);
    EXPECT_EQ(window->project().Database()->GetTitleForURL(menuId), menuTitle);
    platform::Desktop::setBeepHandler({});
}

TEST_F(EndToEnd, TheSharedInstanceIsMadeOnceAndGoesWhenClosed)
{
    WNDAnalysisLocal *shared = WNDAnalysisLocal::Instance();
    EXPECT_TRUE(WNDAnalysisLocal::hasInstance());
    EXPECT_EQ(WNDAnalysisLocal::Instance(), shared);
    EXPECT_TRUE(shared->isVisible());
    EXPECT_EQ(shared->project().Database(), nullptr);
    shared->close(); // holds no project: closes without asking
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDAnalysisLocal::hasInstance());
}

// Apply writes only what the user changed in the panes, into the file as it is now.
class ApplyChangedOnly : public EndToEnd
{
protected:
    static constexpr const char *kPostgresPage = "/usr/share/doc/postgresql-doc-15/html/tutorial-start.html";

    // Puts the cursor at the end of the field's text and types there, as a user adds to a text.
    static void typeAtEnd(SpellCheckEditField &field, const QString &text)
    {
        field.setFocus();
        QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(&field, Qt::Key_End, Qt::ControlModifier);
        for (const QChar ch : text)
            QTest::keyClick(&field, ch.toLatin1());
    }
    // Another editor's change of the file (its date moves on, as an editor's save does).
    void changeFile(const QString &relative, const QByteArray &from, const QByteArray &to)
    {
        QByteArray bytes = readFile(sitePath(relative));
        ASSERT_TRUE(bytes.contains(from));
        bytes.replace(from, to);
        QFile out(sitePath(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    void pressApply() { QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10)); }
};

// A page of the PostgreSQL manual, as installed and with its no-break spaces written as "&nbsp;": a few
// words added to the title change the title's bytes and nothing else; the no-break spaces stay as the
// page wrote them, and the page, which has no robots tag, gets none.
TEST_F(ApplyChangedOnly, AnEditedTitleIsTheOnlyChangeAndKeepsItsNoBreakSpaces)
{
    const QByteArray manual = readFile(QString::fromLatin1(kPostgresPage));
    ASSERT_FALSE(manual.isEmpty()) << "postgresql-doc-15 is not installed (scripts/packages.txt)";
    const QByteArray title = "<title>Chapter\xc2\xa0" "1.\xc2\xa0Getting Started</title>";
    ASSERT_TRUE(manual.contains(title));
    QByteArray entities = manual;
    entities.replace(title, "<title>Chapter&nbsp;1.&nbsp;Getting Started</title>");
    const std::pair<const char *, QByteArray> pages[] = {{"pg-raw.html", manual}, {"pg-entities.html", entities}};
    for (const auto &[name, bytes] : pages) {
        QFile out(sitePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    ASSERT_TRUE(openProject());
    for (const auto &[name, original] : pages) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(selectPage(QString::fromLatin1(name)));
        ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
        typeAtEnd(*window->txtTitle, QStringLiteral(" with psql"));
        ASSERT_TRUE(window->btnApply->isEnabled());
        platform::ScriptedDialogs dialogs;
        pressApply();
        EXPECT_EQ(dialogs.count(), 0) << dialogs.last().explanation.toStdString();
        const qsizetype end = original.indexOf("</title>");
        QByteArray expected = original;
        expected.insert(end, " with psql");
        const QByteArray written = readFile(sitePath(QString::fromLatin1(name)));
        EXPECT_EQ(written.toStdString(), expected.toStdString());
        EXPECT_FALSE(written.contains("robots"));
        EXPECT_FALSE(window->isWindowModified());
    }
}

// Another editor changed the description after the project was loaded; the user edits the title only:
// Apply writes the title into the file as it is now, and the other editor's description stays.
TEST_F(ApplyChangedOnly, ADescriptionChangedOutsideSinceTheLoadStays)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
    typeInto(*window->txtTitle, QStringLiteral("Contact and hours"));
    changeFile(QStringLiteral("contact.html"), "content=\"Opening hours and how to find us.\"",
               "content=\"Open daily from seven; find us by the quay.\"");
    const QByteArray outside = readFile(sitePath(QStringLiteral("contact.html")));
    platform::ScriptedDialogs dialogs;
    pressApply();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.last().explanation.toStdString();
    EXPECT_EQ(readFile(sitePath(QStringLiteral("contact.html"))).toStdString(),
              replaced(outside, "<title>Contact the bakery", "<title>Contact and hours").toStdString());
    EXPECT_FALSE(window->isWindowModified());
}

// The title was changed outside too: Apply asks, naming the file and the title. Cancel writes nothing and
// keeps the edit; asked again, Overwrite writes the user's title and keeps the rest of the other change.
TEST_F(ApplyChangedOnly, ATitleChangedOutsideAndInThePanesIsOverwrittenOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    const qint64 id = window->SelectedPageId();
    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
    typeInto(*window->txtTitle, QStringLiteral("Contact and hours"));
    changeFile(QStringLiteral("contact.html"), "<title>Contact the bakery</title>",
               "<title>Contact the bakery by the quay</title>");
    const QByteArray outside = readFile(sitePath(QStringLiteral("contact.html")));
    const QString path = platform::FolderItem(sitePath(QStringLiteral("contact.html"))).NativePath();
    {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(platform::Dialogs::Button::Cancel);
        pressApply();
        ASSERT_EQ(dialogs.count(), 1); // the question only, no error after it
        EXPECT_EQ(dialogs.last().message, QStringLiteral("The web page was changed outside Orvanta."));
        EXPECT_TRUE(dialogs.last().explanation.contains(path)) << dialogs.last().explanation.toStdString();
        EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("title")));
        EXPECT_EQ(dialogs.last().actionCaption, QStringLiteral("Overwrite"));
        EXPECT_EQ(readFile(sitePath(QStringLiteral("contact.html"))), outside);
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_TRUE(window->btnApply->isEnabled());
        EXPECT_TRUE(window->project().UnsavedFiles().contains(id));
    }
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Action);
    pressApply();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(readFile(sitePath(QStringLiteral("contact.html"))).toStdString(),
              replaced(outside, "<title>Contact the bakery by the quay", "<title>Contact and hours").toStdString());
    EXPECT_FALSE(window->isWindowModified());
}

// Applied once (a longer title moves every element after it), the page takes a second Apply of a heading:
// the project follows the file it wrote.
TEST_F(ApplyChangedOnly, ASecondApplyAfterTheFirstMovedTheElementsWritesToo)
{
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(selectPage(QStringLiteral("contact.html")));
    const QString path = sitePath(QStringLiteral("contact.html"));
    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
    typeAtEnd(*window->txtTitle, QStringLiteral(" in the old harbour"));
    platform::ScriptedDialogs dialogs;
    pressApply();
    ASSERT_EQ(dialogs.count(), 0) << dialogs.last().explanation.toStdString();
    const QByteArray first = readFile(path);
    ASSERT_TRUE(first.contains("<title>Contact the bakery in the old harbour</title>"));

    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Headers")));
    MegaListbox &headings = *window->LSTHeaders;
    ASSERT_EQ(headings.ListCount(), 1);
    headings.EditCell(0, 0);
    ASSERT_NE(headings.ActiveCell(), nullptr);
    headings.ActiveCell()->setText(QStringLiteral("Find us"));
    QTest::keyClick(headings.ActiveCell(), Qt::Key_Return);
    ASSERT_TRUE(window->btnApply->isEnabled());
    pressApply();
    EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString() << dialogs.last().explanation.toStdString();
    EXPECT_EQ(readFile(path).toStdString(), replaced(first, "<h1>Contact</h1>", "<h1>Find us</h1>").toStdString());
}

// File > Download Selected Web Pages... replaces local pages with the server's copies. A page whose file holds an
// edit applied in Orvanta is named in a question first, a box of this window: Cancel keeps the file's bytes,
// Replace fetches it. A page Orvanta did not change is replaced without a question.
TEST_F(EndToEnd, DownloadSelectedAsksBeforeReplacingAnAppliedEdit)
{
    using platform::Dialogs::Button;
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &r) {
        return testsupport::HttpResponse::ok("<html><head><title>Served</title></head><body>" + r.target + "</body></html>");
    });
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    openReDownloadSheets();
    ASSERT_TRUE(openProject());
    window->project().Database()->SetDomainName(server.url().mid(7));
    const QString index = sitePath(QStringLiteral("index.html"));
    const QString contact = sitePath(QStringLiteral("contact.html"));

    ASSERT_TRUE(selectPage(QStringLiteral("index.html")));
    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
    typeInto(*window->txtTitle, QStringLiteral("Edited in Orvanta"));
    QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
    const QByteArray applied = readFile(index);
    ASSERT_TRUE(applied.contains("Edited in Orvanta"));

    auto downloadSelected = [&](const QString &page, Button answer) {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(answer);
        window->LSTWebPages->setListIndex(rowOf(page));
        window->_FileDownloadSelectedWebPages_Action();
        if (QPointer<WNDUpdateWebPage> sheet = WNDUpdateWebPage::current()) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }, 30000));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(window->LSTWebPages->isEnabled());
        return dialogs.count() == 0 ? std::optional<platform::Dialogs::Request>() : dialogs.last();
    };
    const std::optional<platform::Dialogs::Request> cancelled = downloadSelected(QStringLiteral("index.html"), Button::Cancel);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(cancelled->message, QStringLiteral("Replace pages you changed in Orvanta?"));
    EXPECT_TRUE(cancelled->explanation.contains(QStringLiteral("\n\nindex.html\n\n"))) << cancelled->explanation.toStdString();
    EXPECT_EQ(cancelled->parent, window.get());
    EXPECT_EQ(cancelled->actionCaption, QStringLiteral("Replace"));
    EXPECT_TRUE(cancelled->alternateCaption.isEmpty()) << "no other page to fetch";
    EXPECT_EQ(readFile(index), applied);

    // A link's text typed in the Links pane is an edit of the page too, though the project keeps no saved copy of it.
    const QString about = sitePath(QStringLiteral("about.html"));
    ASSERT_TRUE(selectPage(QStringLiteral("about.html")));
    ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Links")));
    MegaListbox &links = *window->LSTOutgoinglinks;
    links.EditCell(0, 0);
    ASSERT_NE(links.ActiveCell(), nullptr);
    links.ActiveCell()->setText(QStringLiteral("our home page"));
    QTest::keyClick(links.ActiveCell(), Qt::Key_Return);
    QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
    const QByteArray linkApplied = readFile(about);
    ASSERT_TRUE(linkApplied.contains(">our home page</a>")) << linkApplied.toStdString();
    const std::optional<platform::Dialogs::Request> linkAsked = downloadSelected(QStringLiteral("about.html"), Button::Cancel);
    ASSERT_TRUE(linkAsked.has_value());
    EXPECT_TRUE(linkAsked->explanation.contains(QStringLiteral("\n\nabout.html\n\n"))) << linkAsked->explanation.toStdString();
    EXPECT_EQ(readFile(about), linkApplied);

    EXPECT_TRUE(downloadSelected(QStringLiteral("index.html"), Button::Action).has_value());
    EXPECT_EQ(readFile(index), QByteArray("<html><head><title>Served</title></head><body>/index.html</body></html>"));

    EXPECT_FALSE(downloadSelected(QStringLiteral("contact.html"), Button::Cancel).has_value());
    EXPECT_EQ(readFile(contact), QByteArray("<html><head><title>Served</title></head><body>/contact.html</body></html>"));
    // Read anew from the server's copy, the page holds the edit no more: fetched again without a question.
    EXPECT_FALSE(downloadSelected(QStringLiteral("index.html"), Button::Cancel).has_value());
}

// A write killed between a page's copy and its rename leaves the copy beside the page; the next opening of the
// project takes it away at once, in whichever folder of the site it is, and the page stays as it was.
TEST_F(EndToEnd, OpeningTheProjectSweepsTheCopyAWriteKilledAMomentAgoLeft)
{
    const QString page = sitePath(QStringLiteral("articles/sourdough.html"));
    const QByteArray before = readFile(page);
    ASSERT_FALSE(before.isEmpty());
    const QString copy = testsupport::killedWritersCopy(sitePath(QStringLiteral("articles")), QStringLiteral("sourdough.html"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral(".sourdough.html.orvanta-"))) << copy.toStdString();

    ASSERT_TRUE(openProject());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(readFile(page), before);
}

// A page the re-download did not replace, skipped by "Skip Changed Pages" or not served, keeps its file as Apply
// wrote it: it is not marked as changed outside Orvanta, so the next opening asks nothing about it.
TEST_F(EndToEnd, APageDownloadSelectedDidNotReplaceIsNotMarkedChangedOutside)
{
    using platform::Dialogs::Button;
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &r) {
        if (r.target == "/about.html")
            return testsupport::HttpResponse::withStatus(404);
        return testsupport::HttpResponse::ok("<html><head><title>Served</title></head><body>" + r.target + "</body></html>");
    });
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    openReDownloadSheets();
    ASSERT_TRUE(openProject());
    window->project().Database()->SetDomainName(server.url().mid(7));
    struct Case
    {
        const char *applied; // its title applied, then selected with contact.html
        Button answer;       // to "Replace pages you changed in Orvanta?"
    };
    const Case cases[] = {{"index.html", Button::Alternate}, {"about.html", Button::Action}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.applied);
        const QString page = QString::fromLatin1(c.applied);
        ASSERT_TRUE(selectPage(page));
        ASSERT_TRUE(clickStripButton(*window->GBSuggestions, QStringLiteral("Title")));
        typeInto(*window->txtTitle, QStringLiteral("Applied in Orvanta"));
        QTest::mouseClick(window->btnApply, Qt::LeftButton, {}, QPoint(10, 10));
        const QByteArray applied = readFile(sitePath(page));
        ASSERT_TRUE(applied.contains("Applied in Orvanta"));
        DBAnalyze &db = *window->project().Database();
        ASSERT_FALSE(db.ourWebsiteHasOutSideModifiedFiles());

        platform::ScriptedDialogs dialogs;
        dialogs.answer(c.answer);
        selectPages({page, QStringLiteral("contact.html")});
        ASSERT_EQ(window->SelectedRows().size(), 2);
        window->_FileDownloadSelectedWebPages_Action();
        ASSERT_NE(WNDUpdateWebPage::current(), nullptr);
        EXPECT_TRUE(reDownloadEnded());
        ASSERT_TRUE(window->LSTWebPages->isEnabled());
        ASSERT_GE(dialogs.count(), 1);
        EXPECT_EQ(dialogs.requests().first().message, QStringLiteral("Replace pages you changed in Orvanta?"));
        EXPECT_EQ(readFile(sitePath(QStringLiteral("contact.html"))),
                  QByteArray("<html><head><title>Served</title></head><body>/contact.html</body></html>"));
        EXPECT_EQ(readFile(sitePath(page)), applied);
        EXPECT_FALSE(db.ourWebsiteHasOutSideModifiedFiles());
    }
    // Opened again, the project asks nothing about pages changed outside Orvanta.
    window->project().Database()->CommitDB();
    window.reset();
    window = std::make_unique<WNDAnalysisLocal>();
    ASSERT_TRUE(openProject());
    EXPECT_EQ(window->savedTagsDialog(), nullptr);
}

// Download Selected Web Pages ends with a box naming each page the server's copy did not replace and why (the
// server's status, the lookup's or the connection's error) beside the count replaced; such a page keeps its bytes.
// A run that replaced nothing says so in its headline.
TEST_F(EndToEnd, DownloadSelectedNamesEveryPageNotReplacedWithItsCause)
{
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &r) {
        if (r.target == "/contact.html")
            return testsupport::HttpResponse::withStatus(404);
        return testsupport::HttpResponse::ok("<html><head><title>Served</title></head><body>" + r.target + "</body></html>");
    });
    int closedPort = 0;
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        closedPort = listener.serverPort();
    }
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    openReDownloadSheets();
    ASSERT_TRUE(openProject());

    struct Case
    {
        const char *name;
        QString domain;
        QString headline;
        QString count;
        QStringList lines;  // "page: cause", each in the box
        bool indexReplaced; // contact.html is never replaced
    };
    QString live = server.url().mid(7);
    if (live.endsWith(u'/'))
        live.chop(1);
    const QString down = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    const QString lookup = QStringLiteral("Domain for address not found.");
    const QString refused = QStringLiteral("Could not connect to server. Check server address and try again.");
    const Case cases[] = {
        {"one page 404", live, QStringLiteral("Not all of the web pages were replaced."),
         QStringLiteral("1 of 2 web pages were replaced"),
         {QStringLiteral("http://%1/contact.html: the server answered HTTP 404 (Not Found)").arg(live)}, true},
        {"domain not found", QStringLiteral("orvanta-nowhere.invalid"), QStringLiteral("No web page was replaced."),
         QStringLiteral("0 of 2 web pages were replaced"),
         {QStringLiteral("http://orvanta-nowhere.invalid/index.html: ") + lookup,
          QStringLiteral("http://orvanta-nowhere.invalid/contact.html: ") + lookup},
         false},
        {"server down", down, QStringLiteral("No web page was replaced."), QStringLiteral("0 of 2 web pages were replaced"),
         {QStringLiteral("http://%1/index.html: %2").arg(down, refused), QStringLiteral("http://%1/contact.html: %2").arg(down, refused)},
         false},
    };
    const QString index = sitePath(QStringLiteral("index.html"));
    const QString contact = sitePath(QStringLiteral("contact.html"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->project().Database()->SetDomainName(c.domain);
        const QByteArray indexBefore = readFile(index);
        const QByteArray contactBefore = readFile(contact);
        platform::ScriptedDialogs dialogs;
        selectPages({QStringLiteral("index.html"), QStringLiteral("contact.html")});
        ASSERT_EQ(window->SelectedRows().size(), 2);
        window->_FileDownloadSelectedWebPages_Action();
        EXPECT_TRUE(reDownloadEnded());
        EXPECT_TRUE(window->LSTWebPages->isEnabled());
        ASSERT_EQ(dialogs.count(), 1);
        const platform::Dialogs::Request told = dialogs.last();
        EXPECT_EQ(told.message, c.headline);
        EXPECT_TRUE(told.explanation.startsWith(c.count)) << told.explanation.toStdString();
        for (const QString &line : c.lines)
            EXPECT_TRUE(told.explanation.contains(u'\n' + line)) << line.toStdString() << "\n" << told.explanation.toStdString();
        EXPECT_EQ(told.explanation.count(QStringLiteral("http://")), c.lines.size()) << told.explanation.toStdString();
        EXPECT_EQ(readFile(contact), contactBefore);
        EXPECT_EQ(readFile(index), c.indexReplaced ? QByteArray("<html><head><title>Served</title></head><body>/index.html</body></html>")
                                                   : indexBefore);
    }
}
