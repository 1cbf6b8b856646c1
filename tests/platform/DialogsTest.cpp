#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Application.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/RealChooser.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Dialogs = platform::Dialogs;

namespace {

TEST(Dialogs, ScriptedAnswersComeInOrderAndRequestsAreRecorded)
{
    platform::ScriptedDialogs user;
    user.answer(Dialogs::Button::Cancel);
    user.answer(platform::FolderItem(QStringLiteral("/tmp/picked.csv")));

    EXPECT_EQ(Dialogs::messageBox(QStringLiteral("Stop the scan?"), QStringLiteral("Results so far are kept."),
                                  Dialogs::Icon::Stop, QStringLiteral("OK"), QStringLiteral("Cancel")),
              Dialogs::Button::Cancel);
    EXPECT_EQ(Dialogs::chooseOpenFile(QStringLiteral("CSV files (*.csv)")).NativePath(), QStringLiteral("/tmp/picked.csv"));
    // With the queue empty: the action button, and a cancelled chooser.
    EXPECT_TRUE(Dialogs::question(QStringLiteral("Delete the template?")));
    EXPECT_TRUE(Dialogs::chooseFolder(QStringLiteral("Pick")).isNull());

    const QList<Dialogs::Request> asked = user.requests();
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].kind, Dialogs::Kind::Message);
    EXPECT_EQ(asked[0].message, QStringLiteral("Stop the scan?"));
    EXPECT_EQ(asked[0].explanation, QStringLiteral("Results so far are kept."));
    EXPECT_EQ(asked[0].icon, Dialogs::Icon::Stop);
    EXPECT_EQ(asked[0].cancelCaption, QStringLiteral("Cancel"));
    EXPECT_EQ(asked[1].kind, Dialogs::Kind::OpenFile);
    EXPECT_EQ(asked[1].filters, QStringLiteral("CSV files (*.csv)"));
    EXPECT_EQ(asked[2].icon, Dialogs::Icon::Question);
    EXPECT_EQ(asked[2].actionCaption, QStringLiteral("Yes"));
    EXPECT_EQ(asked[2].cancelCaption, QStringLiteral("No"));
    EXPECT_EQ(asked[3].kind, Dialogs::Kind::ChooseFolder);
}

TEST(Dialogs, LeavingTheScriptBringsBackRealDialogs)
{
    {
        platform::ScriptedDialogs user;
        EXPECT_TRUE(Dialogs::hasTestResponder());
    }
    EXPECT_FALSE(Dialogs::hasTestResponder());
}

// A real QMessageBox, offscreen: a timer presses a button once the box is up.
TEST(Dialogs, RealMessageBoxReportsThePressedButton)
{
    ASSERT_FALSE(Dialogs::hasTestResponder());
    struct Row
    {
        const char *press;
        Dialogs::Button expected;
    };
    const Row rows[] = {{"Go", Dialogs::Button::Action}, {"Stop", Dialogs::Button::Cancel}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.press);
        QString shownText;
        QString shownExplanation;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            timer.stop();
            shownText = box->text();
            shownExplanation = box->informativeText();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QLatin1String(row.press))
                    button->click();
            }
        });
        timer.start();
        const Dialogs::Button pressed = Dialogs::messageBox(QStringLiteral("Headline"), QStringLiteral("Details"),
                                                            Dialogs::Icon::Stop, QStringLiteral("Go"),
                                                            QStringLiteral("Stop"));
        EXPECT_EQ(pressed, row.expected);
        EXPECT_EQ(shownText, QStringLiteral("Headline"));
        EXPECT_EQ(shownExplanation, QStringLiteral("Details"));
    }
}

// Escape on a real box with an action and a destructive button: nothing, or the action button when the
// request makes it the Escape button (a question whose default is the safe answer).
TEST(Dialogs, EscapeAnswersTheActionButtonOnlyWhenAsked)
{
    ASSERT_FALSE(Dialogs::hasTestResponder());
    for (const bool escapeIsAction : {false, true}) {
        SCOPED_TRACE(escapeIsAction);
        QTimer timer;
        timer.setInterval(10);
        int escapes = 0;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (++escapes == 1) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            timer.stop(); // Escape did not close it: leave by the destructive button
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QLatin1String("Yes"))
                    button->click();
        });
        timer.start();
        Dialogs::Request request;
        request.message = QStringLiteral("Delete it?");
        request.actionCaption = QStringLiteral("No");
        request.alternateCaption = QStringLiteral("Yes");
        request.escapeIsAction = escapeIsAction;
        EXPECT_EQ(Dialogs::ask(request).button, escapeIsAction ? Dialogs::Button::Action : Dialogs::Button::Alternate);
    }
}

// The real open-file chooser of a window: a sheet of it (modal to it alone) with the prompt above the files;
// the file the user picks is the answer.
TEST(Dialogs, RealOpenFileChooserIsASheetWithItsPrompt)
{
    ASSERT_FALSE(Dialogs::hasTestResponder());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile picture(folder.filePath(QStringLiteral("logo.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();
    QWidget window;
    window.show();
    QString prompt;
    Qt::WindowModality modality = Qt::NonModal;
    const testsupport::RealChooserAnswer answer(folder.filePath(QStringLiteral("logo.png")), [&](QFileDialog &dialog) {
        modality = dialog.windowModality();
        if (auto *label = dialog.findChild<QLabel *>(QStringLiteral("prompt")))
            prompt = label->text();
        // Active, as the window system makes it sooner or later: its name box has the focus, and the answer
        // must come through all the same.
        QApplication::setActiveWindow(&dialog);
    });
    const platform::FolderItem chosen = Dialogs::chooseOpenFile(QStringLiteral("image (*.png)"), QStringLiteral("Select Favicon"),
                                                      platform::FolderItem(folder.path()), &window,
                                                      QStringLiteral("Select an image for your favicon..."));
    EXPECT_FALSE(answer.cancelled()) << "the chooser refused the answer";
    EXPECT_EQ(chosen.Name(), QStringLiteral("logo.png"));
    EXPECT_EQ(prompt, QStringLiteral("Select an image for your favicon..."));
    EXPECT_EQ(modality, Qt::WindowModal);
}

// A window closed while a dialog of it waits (here: of its child window, as a sheet is) is not deleted under
// the dialog, nor the dialog with it: both stand until the dialog returns, and the window goes after that.
// A window deleted outright takes its dialog along, which then answers nothing.
TEST(Dialogs, AWindowClosedUnderItsDialogGoesOnlyAfterTheDialog)
{
    ASSERT_FALSE(Dialogs::hasTestResponder());
    for (const bool outright : {false, true}) {
        for (const Dialogs::Kind kind : {Dialogs::Kind::Message, Dialogs::Kind::OpenFile, Dialogs::Kind::SaveFile,
                                         Dialogs::Kind::ChooseFolder}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << (outright ? ", deleted" : ", closed"));
            auto owned = std::make_unique<QWidget>();
            owned->setAttribute(Qt::WA_DeleteOnClose, !outright);
            const QPointer<QWidget> window = outright ? owned.get() : owned.release();
            auto *sheet = new QWidget(window, Qt::Window);
            window->show();
            sheet->show();
            bool bothStood = false;
            QTimer timer;
            timer.setInterval(10);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                const QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                timer.stop();
                if (outright)
                    owned.reset();
                else
                    window->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the dialog's loop does
                bothStood = window && dialog;
                if (dialog)
                    QMetaObject::invokeMethod(dialog, "reject");
            });
            timer.start();
            Dialogs::Request request;
            request.kind = kind;
            request.message = QStringLiteral("Go on?");
            request.parent = sheet;
            const Dialogs::Response response = Dialogs::ask(request);
            EXPECT_EQ(response.button, Dialogs::Button::None);
            EXPECT_TRUE(response.item.isNull());
            if (outright) {
                EXPECT_FALSE(bothStood);
                continue;
            }
            EXPECT_TRUE(bothStood);
            ASSERT_FALSE(window.isNull()) << "not before the code after the dialog is done";
            EXPECT_FALSE(window->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull());
        }
    }
}

// A window closed under its dialog and shown again before its held deletion came (its opener brought back the
// one that stood) is the user's again; its next close deletes it, though Qt no longer does for it: the first
// close cleared WA_DeleteOnClose, and a second deleteLater of it is dropped. A next close under another
// dialog deletes it after that one.
TEST(Dialogs, AWindowShownAgainAfterItsCloseUnderADialogGoesAtItsNextClose)
{
    enum class Shown { UnderTheDialog, AfterIt };
    for (const Shown shown : {Shown::UnderTheDialog, Shown::AfterIt}) {
        for (const bool nextCloseUnderADialog : {false, true}) {
            SCOPED_TRACE(testing::Message() << (shown == Shown::UnderTheDialog ? "shown under the dialog" : "shown after it")
                                            << (nextCloseUnderADialog ? ", closed again under a dialog" : ""));
            auto owned = std::make_unique<QWidget>();
            owned->setAttribute(Qt::WA_DeleteOnClose);
            new QLabel(QStringLiteral("Site Settings"), owned.get()); // a window has children
            const QPointer<QWidget> window = owned.release();
            window->show();
            auto closeUnder = [&](bool showAgain) {
                Dialogs::setTestResponder([&](const Dialogs::Request &) {
                    window->close();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // as the dialog's loop does
                    if (showAgain)
                        window->show();
                    return Dialogs::Response{};
                });
                Dialogs::Request request;
                request.message = QStringLiteral("Save the changes?");
                request.parent = window;
                Dialogs::ask(request);
                Dialogs::setTestResponder({});
            };
            closeUnder(shown == Shown::UnderTheDialog);
            ASSERT_FALSE(window.isNull());
            if (shown == Shown::AfterIt)
                window->show(); // before the held deletion came
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(window.isNull()) << "shown again: the user's";
            EXPECT_TRUE(window->isVisible());

            if (nextCloseUnderADialog) {
                closeUnder(false);
                // Not under the dialog: after it.
                EXPECT_FALSE(window.isNull());
            } else {
                window->close();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull()) << "kept after its next close";
            const std::unique_ptr<QWidget> leftover(window.data());
        }
    }
}

// A chooser the caller starts nowhere starts in the folder the last chooser ended in (a chosen file's folder,
// a chosen folder), else in the home folder; never in the working folder. A folder the caller gives is kept,
// and a cancelled chooser changes nothing. The real chooser opens there.
TEST(Dialogs, AChooserStartsWhereTheLastOneEndedElseAtHome)
{
    QTemporaryDir work, first, second;
    ASSERT_TRUE(work.isValid() && first.isValid() && second.isValid());
    struct WorkingFolder
    {
        QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    {
        platform::ScriptedDialogs user;
        auto gone = std::make_unique<QTemporaryDir>();
        user.answer(platform::FolderItem(gone->path()));
        Dialogs::chooseFolder();
        gone.reset(); // the last folder went: home
        Dialogs::chooseOpenFile();
        user.answer(platform::FolderItem(first.filePath(QStringLiteral("report.csv"))));
        Dialogs::chooseSaveFile(QStringLiteral("report.csv"));
        Dialogs::chooseOpenFile(); // cancelled
        user.answer(platform::FolderItem(second.path()));
        Dialogs::chooseFolder(QStringLiteral("Site folder"), platform::FolderItem(work.path()));
        Dialogs::chooseSaveFile(QStringLiteral("favicon.ico"));
        Dialogs::messageBox(QStringLiteral("Done"));

        const QList<Dialogs::Request> asked = user.requests();
        ASSERT_EQ(asked.size(), 7);
        const QString expected[] = {QDir::homePath(), QDir::homePath(), first.path(), work.path(), second.path()};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i + 1);
            const platform::FolderItem &start = asked[i + 1].startFolder;
            EXPECT_EQ(start.isNull() ? QStringLiteral("<none>") : start.NativePath(), expected[i]);
        }
        EXPECT_TRUE(asked[6].startFolder.isNull()) << "a box has no folder";
    }

    QString opened;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        timer.stop();
        opened = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    timer.start();
    EXPECT_TRUE(Dialogs::chooseOpenFile(QStringLiteral("image (*.png)"), QStringLiteral("Select Favicon")).isNull());
    EXPECT_EQ(opened, second.path());
}

// A box asked for while a widget paints is not shown inside the paint, where its loop would run other events
// under the painter: the caller has no answer, the box comes once the loop is back, and the test is told.
TEST(Dialogs, ABoxAskedForDuringAPaintComesAfterIt)
{
    class Painting final : public QWidget
    {
    public:
        bool ask = false;
        std::vector<Dialogs::Button> answers;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            if (std::exchange(ask, false))
                answers.push_back(Dialogs::messageBox(QStringLiteral("Painted")));
        }
    };
    std::vector<QString> told;
    struct Restore
    {
        Dialogs::PaintHandler handler;
        ~Restore() { Dialogs::setAskedInPaintHandler(std::move(handler)); }
    } restore{Dialogs::setAskedInPaintHandler([&](const Dialogs::Request &request) { told.push_back(request.message); })};

    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "real");
        told.clear();
        std::optional<platform::ScriptedDialogs> user;
        if (scripted)
            user.emplace();
        bool shownInPaint = true;
        bool shown = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            timer.stop();
            shown = true;
            shownInPaint = platform::Application::isPainting();
            box->buttons().constFirst()->click();
        });
        if (!scripted)
            timer.start();
        Painting window;
        window.resize(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.ask = true;
        window.repaint();
        EXPECT_EQ(window.answers, (std::vector<Dialogs::Button>{Dialogs::Button::None}));
        EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("Painted")}));
        if (scripted) {
            EXPECT_EQ(user->count(), 0) << "not inside the paint";
            ASSERT_TRUE(testsupport::deliverQueued());
            ASSERT_EQ(user->count(), 1);
            EXPECT_EQ(user->last().message, QStringLiteral("Painted"));
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return shown; }));
            EXPECT_FALSE(shownInPaint);
        }
    }
}

} // namespace
