#include <research/suggestui/WNDKeywordSuggest.h>

#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <foundation/messenger.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/PopupMenu.h>
#include <support/csvui/ImportCSVWindow.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Whether the closed window has gone (its deferred delete done).
bool windowGone()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return WNDKeywordSuggest::existing() == nullptr;
}

struct Receiver final : messenger
{
    QStringList names;
    QList<qint64> pages;
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        names << name;
        pages << value.toLongLong();
        return true;
    }
};

class KeywordSuggestWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_db.LastErrorCode(), 0);
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES(?)"), {QStringLiteral("index.html")}));
        m_page = m_db.LastRowID();
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO body (urlid, content) VALUES(?, ?)"),
                                    {m_page, QStringLiteral("<html><title>Kenya</title><body><p>Best coffee beans. Coffee "
                                                            "beans from Kenya: best coffee in town, coffee lovers say.</p>"
                                                            "</body></html>")}));
        ASSERT_TRUE(m_db.UpdateMetaTagByType(m_page, QStringLiteral("keywords"), QStringLiteral("coffee, beans")));
        m_window = WNDKeywordSuggest::Instance();
        m_window->ShowMe(m_page, m_db, m_receiver);
    }
    void TearDown() override
    {
        if (WNDKeywordSuggest::existing())
            WNDKeywordSuggest::existing()->close();
        EXPECT_TRUE(windowGone());
        platform::Window::setModalRunner({});
    }

    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < list()->ListCount(); ++r)
            out << (list()->CellCheck(r, 0) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + list()->Cell(r, 1);
        return out;
    }
    MegaListbox *list() const { return m_window->LStkeywords; }
    void clickUpdate() { QTest::mouseClick(m_window->TigerButton1, Qt::LeftButton, {}, m_window->TigerButton1->rect().center()); }
    QString storedKeywords() { return m_db.GetKeywordsForURL(m_page); }
    platform::FolderItem file(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return platform::FolderItem(f.fileName());
    }

    QTemporaryDir m_dir;
    DBAnalyze m_db;
    qint64 m_page = -1;
    Receiver m_receiver;
    WNDKeywordSuggest *m_window = nullptr;
};

TEST_F(KeywordSuggestWindowTest, SuggestAddsNewPhrasesUncheckedAndUpdateStoresTheCheckedOnes)
{
    // Stored keywords come checked, in stored order, pieces as they stand.
    EXPECT_EQ(rows(), (QStringList{"[x] coffee", "[x]  beans"}));
    m_window->popMaxWords->setListIndex(1); // up to 2 words
    QTest::mouseClick(m_window->PushButton1, Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{"[x] coffee", "[x]  beans", "[ ] coffee beans ", "[ ] coffee in ", "[ ] coffee lovers "}));
    QTest::mouseClick(m_window->PushButton1, Qt::LeftButton);
    EXPECT_EQ(list()->ListCount(), 5) << "a second Suggest adds nothing";

    // A double-click toggles the selected row's check box.
    list()->setListIndex(3);
    m_window->LStkeywords_DoubleClick(list()->ListIndex());
    list()->setCellCheck(1, 0, false);
    clickUpdate();
    EXPECT_EQ(storedKeywords(), QStringLiteral("coffee,coffee in"));
    EXPECT_EQ(m_receiver.names, QStringList{"New_Keywords"});
    EXPECT_EQ(m_receiver.pages, QList<qint64>{m_page});
    EXPECT_TRUE(windowGone());
}

TEST_F(KeywordSuggestWindowTest, AFailedStoreBeepsAndKeepsTheWindowOpen)
{
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("DROP TABLE meta")));
    platform::ScriptedDialogs dialogs; // the database tells of its own failure
    clickUpdate();
    EXPECT_TRUE(m_receiver.names.isEmpty());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(rows(), (QStringList{"[x] coffee", "[x]  beans"}));
}

TEST_F(KeywordSuggestWindowTest, APageWithoutTextSaysNoKeywordsCouldBeGenerated)
{
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("DELETE FROM body")));
    platform::ScriptedDialogs dialogs;
    QTest::mouseClick(m_window->PushButton1, Qt::LeftButton);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("No keywords could be generated."));
    EXPECT_EQ(list()->ListCount(), 2);
}

TEST_F(KeywordSuggestWindowTest, ShowMeForAnotherPageReplacesTheRows)
{
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES(?)"), {QStringLiteral("b.html")}));
    const qint64 other = m_db.LastRowID();
    ASSERT_TRUE(m_db.UpdateMetaTagByType(other, QStringLiteral("keywords"), QStringLiteral("tea")));
    EXPECT_EQ(WNDKeywordSuggest::Instance(), m_window);
    m_window->ShowMe(other, m_db, m_receiver);
    EXPECT_EQ(rows(), QStringList{"[x] tea"});
    clickUpdate();
    EXPECT_EQ(storedKeywords(), QStringLiteral("coffee, beans")) << "the first page is left alone";
    EXPECT_EQ(m_receiver.pages, QList<qint64>{other});
}

TEST_F(KeywordSuggestWindowTest, ImportsAddUncheckedRowsFromTextAndCSVFiles)
{
    platform::ScriptedDialogs dialogs;
    dialogs.answer(file(QStringLiteral("list.txt"), "espresso\r\nlatte\r\n"));
    QTest::mouseClick(m_window->PushButton2, Qt::LeftButton);
    EXPECT_EQ(dialogs.last().prompt, QStringLiteral("Select a list of keywords to import..."));
    EXPECT_EQ(rows(), (QStringList{"[x] coffee", "[x]  beans", "[ ] espresso", "[ ] latte"}));

    // "CSV" in capitals goes to the mapping sheet, which offers the first column alone.
    QStringList offered;
    platform::Window::setModalRunner([&offered](platform::Window &window) {
        auto &sheet = dynamic_cast<ImportCSVWindow &>(window);
        for (int r = 0; r < sheet.LBFieldMapping->ListCount(); ++r)
            offered << sheet.LBFieldMapping->Cell(r, 0) + u'=' + sheet.LBFieldMapping->Cell(r, 1);
        sheet.BtnUseFirstLine->setChecked(true);
        sheet.LBFieldMapping->setCell(0, 1, QStringLiteral("Keyword"));
        QTest::mouseClick(sheet.BtnOK, Qt::LeftButton);
    });
    dialogs.answer(file(QStringLiteral("LIST.CSV"), "Keywords,Volume\n mocha ,3\n,1\nlatte,2\n"));
    QTest::mouseClick(m_window->PushButton2, Qt::LeftButton);
    EXPECT_EQ(offered, QStringList{"field1=Keyword"});
    EXPECT_EQ(rows(), (QStringList{"[x] coffee", "[x]  beans", "[ ] espresso", "[ ] latte", "[ ] mocha", "[ ] latte"}));

    // An empty CSV file: beep and the error, nothing added.
    dialogs.answer(file(QStringLiteral("empty.csv"), ""));
    QTest::mouseClick(m_window->PushButton2, Qt::LeftButton);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Error importing CSV File "));
    EXPECT_EQ(list()->ListCount(), 6);
}

TEST_F(KeywordSuggestWindowTest, ClosingTheWindowUnderTheCSVSheetTakesTheSheetAlong)
{
    platform::ScriptedDialogs dialogs;
    dialogs.answer(file(QStringLiteral("list.csv"), "Keywords\nmocha\n"));
    // The window closes (its opener went) while the mapping sheet waits for the user.
    QPointer<ImportCSVWindow> sheet;
    QTimer::singleShot(0, m_window, [&sheet] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<ImportCSVWindow *>(top); shown != nullptr && shown->isVisible())
                sheet = shown;
        if (WNDKeywordSuggest *window = WNDKeywordSuggest::existing())
            window->close();
    });
    QTest::mouseClick(m_window->PushButton2, Qt::LeftButton);
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(sheet.isNull()) << "the sheet went with its window";
}

TEST_F(KeywordSuggestWindowTest, TheFrameIsKeptAndAFrameOffEveryScreenComesBack)
{
    m_window->setGeometry(40, 50, 700, 450);
    m_window->close();
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("Keyword_Suggest_left"), 0), 40);
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("Keyword_Suggest_Width"), 0), 700);
    EXPECT_TRUE(windowGone());
    WNDKeywordSuggest *again = WNDKeywordSuggest::Instance();
    EXPECT_EQ(again->size(), QSize(700, 450));
    again->close();
    EXPECT_TRUE(windowGone());

    Preferences::setIntegerValue(QStringLiteral("Keyword_Suggest_left"), 50000);
    Preferences::setIntegerValue(QStringLiteral("Keyword_Suggest_Top"), 50000);
    WNDKeywordSuggest *moved = WNDKeywordSuggest::Instance();
    bool seen = false;
    for (QScreen *screen : QGuiApplication::screens())
        seen = seen || screen->availableGeometry().intersects(moved->geometry());
    EXPECT_TRUE(seen);
    m_window = moved;
}

} // namespace
