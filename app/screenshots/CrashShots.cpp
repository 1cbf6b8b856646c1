// The screenshot mode's scenes of the crash reporter (both tabs, the submit question, the quit dialog) and of
// the updater's windows (the new-version dialog plain and forced, the download under way, ready to install).
#include "Screenshots.h"

#include <foundation/Preferences.h>
#include <foundation/TransportableDictionary.h>
#include <platform/Dialogs.h>
#include <support/crash/CrashReport.h>
#include <support/crash/TextAreaUndo.h>
#include <support/crash/TextFieldUndo.h>
#include <support/crash/wndCrashQuit.h>
#include <support/crash/wndCrashReporter.h>
#include <support/updater/UpdaterTexts.h>
#include <support/updater/ui/WNDCheckNew.h>
#include <support/updater/ui/WNDDownloadUpdate.h>
#include <platform/ui/Label.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

// Each pass can post further events, as a show leads to layout and then to painting, so one pass
// may leave a half-drawn window. Three passes are a fixed bound, not a wait: work that depends on
// a timer or the network may still be outstanding on return.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Shows the window, lets it paint and keeps a copy of its pixels before closing it. A window that
// deletes itself on close is gone when this returns, so the caller must not touch its reference
// again.
QImage grabAndClose(QWidget &window)
{
    showActive(window);
    settle();
    const QImage shot = window.grab().toImage();
    window.close();
    // Deletion on close is only a posted event, and processEvents does not always deliver that
    // kind. Sending it here destroys the window now instead of letting it linger into the next
    // scene.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shot;
}

// Fills in fixed facts and lets CrashReport::crashText lay them out, so the shot follows the
// reporter's own format and its content is the same on every run. The context and the debug log
// hold two lines each, split by the newline.
QString sampleCrashText()
{
    CrashReport::Facts facts;
    facts.className = QStringLiteral("NilObjectException");
    facts.context = QStringLiteral("WNDLocalAnalysis.ApplyEdits: page 12 of 40\nLocalProject.SavePage: /about/team.html");
    facts.stack = {QStringLiteral("LocalProject::SavePage(PageRecord const&)+0x1c4 (orvanta)"),
                   QStringLiteral("WNDLocalAnalysis::ApplyEdits()+0x2f0 (orvanta)"),
                   QStringLiteral("platform::Timer::Action()+0x31 (orvanta)"),
                   QStringLiteral("QObject::event(QEvent*)+0x1b2 (libQt6Core.so.6)")};
    facts.message = QStringLiteral("The page record has no folder item.");
    facts.debugLog = QStringLiteral("Applying 3 edits to /about/team.html\nLoaded project garden-tools.example.orvp (40 pages)");
    return CrashReport::crashText(facts);
}

// The name and e-mail the reporter reads when it opens, for one scene; the store is given back afterwards.
class StoredReporterFields
{
public:
    // The old dictionary is taken in the initializer, before Reset runs, because afterwards MyDict
    // would no longer lead to it. Create this object before the reporter, which reads both keys as
    // it opens. With withEmail false the e-mail key is never written, which is what makes Submit
    // Report ask its question.
    explicit StoredReporterFields(bool withEmail) : m_before(Preferences::MyDict())
    {
        Preferences::Reset();
        Preferences::TestSetup();
        Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kNameKey), QStringLiteral("Jordan Lee"));
        if (withEmail)
            Preferences::setStringValue(QString::fromLatin1(wndCrashReporter::kEmailKey),
                                        QStringLiteral("jordan@garden-tools.example"));
    }
    // Clears the scene's values first, then writes the earlier entries back key by key. If there
    // was no dictionary before, the store is simply left reset.
    ~StoredReporterFields()
    {
        Preferences::Reset();
        if (m_before)
            for (const QString &key : m_before->Keys())
                Preferences::setObjectValue(key, m_before->Value(key));
    }
    // A copy would run the restore a second time and could wipe values set in between, so copying
    // is ruled out.
    StoredReporterFields(const StoredReporterFields &) = delete;
    StoredReporterFields &operator=(const StoredReporterFields &) = delete;

private:
    // Shared ownership keeps the earlier dictionary alive while the scene's own values are in use.
    std::shared_ptr<TransportableDictionary> m_before;
};

// A reporter as a user fills it in; it deletes itself when closed.
wndCrashReporter *reporter()
{
    // The window has no parent, so whoever calls this must close it. The stored fields must
    // already be in place at this point, since the constructor is where they are read.
    auto *window = new wndCrashReporter;
    window->txtActivity->setText(QStringLiteral("I pressed Apply All after editing the titles of three pages in the "
                                                "local analysis window."));
    window->txtCrashReport->setText(sampleCrashText());
    return window;
}

// Tab 0 holds the user's details and tab 1 the crash text. The fields object is declared first and
// so outlives the window, which is closed inside grabAndClose.
QImage reporterTab(int tab)
{
    StoredReporterFields fields(true);
    wndCrashReporter *window = reporter();
    window->tabCrashReporter->setCurrentIndex(tab);
    return grabAndClose(*window);
}

// The question Submit Report asks without an e-mail address, drawn over the reporter.
QImage submitQuestion()
{
    StoredReporterFields fields(false);
    wndCrashReporter *window = reporter();
    showActive(*window);
    QImage question;
    // Stands in for the real message box: it builds one from the request's own texts, photographs
    // it and answers at once, so the scene never waits for a click. The lambda holds references to
    // locals of this function, so it has to be removed before they go out of scope.
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        QMessageBox box(window);
        box.setIcon(QMessageBox::Critical);
        box.setText(request.message);
        box.setInformativeText(request.explanation);
        box.addButton(request.cancelCaption, QMessageBox::RejectRole);
        box.setDefaultButton(box.addButton(request.actionCaption, QMessageBox::AcceptRole));
        box.show();
        settle();
        question = box.grab().toImage();
        box.hide();
        // Cancel declines the question, and the reporter must still be open afterwards because it
        // is grabbed below.
        return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
    });
    // The question has to be asked during this call, since the responder is taken away on the next
    // line.
    window->btnSubmitReport_Action();
    platform::Dialogs::setTestResponder({});
    settle();
    QImage shot = window->grab().toImage();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPainter painter(&shot);
    const qreal scale = shot.devicePixelRatio();
    // Sizes are brought from device pixels to logical units, because a painter on an image with a
    // pixel ratio draws in logical units. At ratio 2 a question of 600 by 300 pixels counts as 300
    // by 150.
    const QSize size = question.size() / question.devicePixelRatio();
    const QSize area = (QSizeF(shot.size()) / scale).toSize();
    // Centres the question, and qMax keeps its left edge in the picture if it is wider than the
    // reporter. An area 458 wide and a question 300 wide give (458 - 300) / 2 = 79.
    const int left = qMax(0, (area.width() - size.width()) / 2);
    // Alpha 40 of 255 dims the reporter by about 16 percent. It must come before the question is
    // drawn, or the question would be dimmed too.
    painter.fillRect(QRect(QPoint(0, 0), area), QColor(0, 0, 0, 40));
    painter.drawImage(QPoint(left, 0), question);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The outline runs just outside the question. With left 79 and width 300 it goes from x 78 to
    // x 379, while the question covers 79 to 378. Its top edge falls at y -1, off the image, so
    // the box seems to hang from the top.
    painter.drawRect(QRect(QPoint(left - 1, -1), size + QSize(1, 1)));
    return shot;
}

QImage quitDialog()
{
    wndCrashQuit dialog;
    return grabAndClose(dialog);
}

// Both scenes pass the same version details, so force alone accounts for the difference between
// the two pictures.
QImage newVersion(bool force)
{
    WNDCheckNew *dialog = WNDCheckNew::instance();
    dialog->NewVersion({QStringLiteral("1.2"),
                        QStringLiteral("What's new in Orvanta 1.2:\n\n- Crash reports can be sent from inside the application.\n"
                                       "- Updates are verified before they are installed.\n- The keyword list sorts by density.\n"
                                       "- Faster loading of large sites."),
                        QStringLiteral("https://www.orvanta.example/"), QStringLiteral("https://www.orvanta.example/Orvanta-1.2.zip"),
                        QString(), QString()},
                       force);
    return grabAndClose(*dialog);
}

// Sets the window's state by hand, with no transfer behind it. The two branches touch different
// controls, and each call ends by closing the window.
QImage download(bool ready)
{
    WNDDownloadUpdate *window = WNDDownloadUpdate::instance();
    window->setWindowTitle(QStringLiteral("Updating Orvanta"));
    if (!ready) {
        // The byte counts must agree with the text set below, as nothing here derives one from the
        // other. 12.5 * 1048576 is 13107200 bytes, and 48.2 * 1048576 is cut to 50541363, so the
        // bar stands at about 26 percent.
        window->setProgress(qint64(12.5 * 1048576), qint64(48.2 * 1048576));
        window->txtTransfer->setText(QStringLiteral("12.5 MB Of 48.2 MB"));
    } else {
        // The window as the swap leaves it.
        window->setProgress(1, 1);
        window->TXTLabel->setText(CheckVersionStrings::kReadytoInstall());
        window->PBMainButton->setGeometry(195, 71, 165, 22);
        window->PBMainButton->setText(CheckVersionStrings::kinstallandRelaunch());
        window->PBMainButton->setDefault(true);
        window->txtTransfer->hide();
    }
    return grabAndClose(*window);
}

} // namespace

// The list holds functions, so no window opens until a scene is run. The small lambdas fix the tab
// or flag that their scene needs.
QList<ScreenshotScene> crashScenes()
{
    return {
        {QStringLiteral("crash-reporter-details"),
         QStringLiteral("The crash reporter on Your Details: name, e-mail and what the user was doing, filled in."),
         [] { return reporterTab(0); }, 458},
        {QStringLiteral("crash-reporter-report"),
         QStringLiteral("The crash reporter on Crash Report: the read-only crash text with its context, frames and debug log."),
         [] { return reporterTab(1); }, 458},
        {QStringLiteral("crash-submit-question"),
         QStringLiteral("Submit Report without an e-mail address asks whether to send all the same."), submitQuestion, 458},
        {QStringLiteral("crash-quit"), QStringLiteral("The quit dialog after a crash report: Keep Open or Force Quit."),
         quitDialog, 475},
        {QStringLiteral("update-new-version"),
         QStringLiteral("The new-version dialog for 1.2 with its release notes and three buttons."), [] { return newVersion(false); },
         563},
        {QStringLiteral("update-new-version-forced"),
         QStringLiteral("The new-version dialog of a forced update: only Install Update."), [] { return newVersion(true); }, 563},
        {QStringLiteral("update-downloading"), QStringLiteral("The update window downloading: 12.5 MB Of 48.2 MB."),
         [] { return download(false); }, 379},
        {QStringLiteral("update-ready"),
         QStringLiteral("The update window once the new version is in place: Ready to Install, Install and Relaunch."),
         [] { return download(true); }, 379},
    };
}
