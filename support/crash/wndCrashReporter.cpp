/*
 * Shows a crash report next to the user's details and posts it to the server, with the user's mail
 * program as the second way. SetCrashText fills the report page, and the Submit button checks the
 * e-mail field, shows the busy wheel and starts the post. The answer comes later through one of
 * two socket handlers, and each of them can offer mail through the same SendCrashReport. Once the
 * window has been dismissed, m_dismissPressed makes SendCrashReport return without sending.
 */
#include "wndCrashReporter.h"

#include "CrashReport.h"
#include "CrashTexts.h"
#include "TextAreaUndo.h"
#include "TextFieldUndo.h"

#include <foundation/AppIdentity.h>
#include <foundation/HTTPSocketZorp.h>
#include <foundation/Preferences.h>
#include <foundation/VendorSite.h>
#include <foundation/mServer.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/text.h>
#include <platform/ui/Label.h>
#include <platform/ui/ProgressWheel.h>
#include <ui/IconCanvases.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

namespace {

// Takes what follows the last blank: "Name 1.2.3" gives "1.2.3", and a text without a blank comes
// back whole.
QString shortVersion()
{
    QString version = AppIdentity::LongVersion();
    const qsizetype blank = version.lastIndexOf(QLatin1Char(' '));
    return blank >= 0 ? version.mid(blank + 1) : version;
}

// The parent owns the label, so callers keep the pointer only for use and do not delete it.
platform::Label *makeLabel(QWidget *parent, const QRect &bounds, const QString &text, const QFont &font, bool wrap)
{
    auto *label = new platform::Label(parent);
    label->setGeometry(bounds);
    label->setFont(font);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(text);
    return label;
}

} // namespace

wndCrashReporter::wndCrashReporter() : WindowMenuWindow(MovableModal)
{
    // Qt deletes the window once a close is accepted, so it has to be created with new, and the
    // creator must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTesselConstants::Crash_Reporter());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(458, 472);
    setFont(platform::Font(QStringLiteral("System"))); // every control the system font unless it says otherwise
    const QFont system = platform::Font(QStringLiteral("System"));
    const QFont bold = platform::Font(QStringLiteral("System"), 0, true);
    const QFont small = platform::Font(QStringLiteral("SmallSystem"));
    const QFont smallBold = platform::Font(QStringLiteral("SmallSystem"), 0, true);

    cvsAppIcon = new cAppIconAnySize(this);
    cvsAppIcon->setGeometry(20, 14, 64, 64);
    cvsAppIcon->setFocusPolicy(Qt::NoFocus);

    sktReport = new HTTPSocketZorp(this);
    sktReport->SetIdleTimeout(kIdleTimeoutMs);
    // Passing the window as context ends the connection with the window, so the lambda cannot run
    // on a deleted one.
    connect(sktReport, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &, int status, const platform::InternetHeaders &, const QByteArray &content) {
                sktReport_PageReceived(status, content);
            });
    connect(sktReport, &HTTPSocketZorp::errorOccurred, this, [this](int code) { sktReport_Error(code); });

    lblBigBoldInfo = makeLabel(this, {96, 14, 342, 38}, kTesselConstants::This_application_has_enc(), bold, true);
    lblSmallInfo = makeLabel(this, {96, 54, 342, 35}, kTesselConstants::Submitting_crash_reports(), small, true);

    tabCrashReporter = new QTabWidget(this);
    tabCrashReporter->setGeometry(96, 92, 342, 328);
    tabCrashReporter->setFont(system);
    auto *details = new QWidget;
    auto *report = new QWidget;
    // The pages are made without a parent; addTab hands them to the tab widget, which deletes them
    // together with their controls.
    tabCrashReporter->addTab(details, QStringLiteral("Your Details"));
    tabCrashReporter->addTab(report, QStringLiteral("Crash Report"));
    // The design places the pages' controls in window points; the page starts below the tab bar.
    const int pageTop = 92 + tabCrashReporter->tabBar()->sizeHint().height() + 2;
    // With a tab bar 28 high, pageTop is 92 + 28 + 2 = 122, so onPage(108, 133, ...) gives left
    // 108 - 96 - 1 = 11 and top 133 - 122 + 8 = 19.
    const auto onPage = [pageTop](int left, int top, int width, int height) {
        return QRect(left - 96 - 1, top - pageTop + 8, width, height);
    };

    lblSmallBoldInfo.append(makeLabel(details, onPage(108, 133, 318, 15), kTesselConstants::Name_2(), smallBold, false));
    txtName = new TextFieldUndo(details);
    txtName->setGeometry(onPage(108, 150, 318, 22));
    lblSmallBoldInfo.append(makeLabel(details, onPage(108, 176, 318, 15), kTesselConstants::E_Mail_Address(), smallBold, false));
    txtEMail = new TextFieldUndo(details);
    txtEMail->setGeometry(onPage(108, 193, 318, 22));
    lblSmallBoldInfo.append(
        makeLabel(details, onPage(108, 219, 318, 15), kTesselConstants::What_were_you_doing_when(), smallBold, false));
    txtActivity = new TextAreaUndo(details);
    txtActivity->setGeometry(onPage(108, 236, 318, 123));
    lblSmallBlueInfo1 = makeLabel(details, onPage(108, 371, 318, 49), kTesselConstants::Without_your_name_e_mai(), small, true);
    lblSmallBlueInfo1->setTextColor(QColor(0xFF, 0, 0));

    txtCrashReport = new TextAreaUndo(report);
    txtCrashReport->setGeometry(onPage(108, 133, 318, 277));
    txtCrashReport->setReadOnly(true);
    txtCrashReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This has to follow setReadOnly, which sets interaction flags of its own; in the other order,
    // selecting by keyboard could be lost.
    txtCrashReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    btnQuit = new QPushButton(kTesselConstants::Dismiss(), this);
    btnQuit->setGeometry(96, 432, 84, 20);
    btnQuit->setAutoDefault(false);
    // A hidden button gets no key presses, so keyPressEvent calls its action directly.
    btnQuit->setVisible(false);
    connect(btnQuit, &QPushButton::clicked, this, [this] { btnQuit_Action(); });

    arwBusy = new platform::ProgressWheel(this);
    arwBusy->setGeometry(291, 434, 16, 16);
    arwBusy->setVisible(false);

    btnSubmitReport = new QPushButton(kTesselConstants::Submit_Report(), this);
    btnSubmitReport->setGeometry(315, 432, 123, 20);
    btnSubmitReport->setAutoDefault(false);
    connect(btnSubmitReport, &QPushButton::clicked, this, [this] { btnSubmitReport_Action(); });

    // Each call puts its second control right after its first, so the calls must stay in this
    // order to form one chain.
    setTabOrder(tabCrashReporter, txtName);
    setTabOrder(txtName, txtEMail);
    setTabOrder(txtEMail, txtActivity);
    setTabOrder(txtActivity, btnSubmitReport);
    // The name and e-mail come from the settings as the window is made (Open repeats it, as designed).
    txtName->setText(Preferences::StringValue(QString::fromLatin1(kNameKey), QString()));
    txtEMail->setText(Preferences::StringValue(QString::fromLatin1(kEmailKey), QString()));
}

wndCrashReporter::~wndCrashReporter() = default;

// A stored address wins and is used as it stands, scheme included. It is trimmed first, so a
// setting of blanks only counts as not set.
QString wndCrashReporter::ServerAddress()
{
    const QString stored = Preferences::StringValue(QString::fromLatin1(kServerKey), QString()).trimmed();
    if (!stored.isEmpty())
        return stored;
    QUrl site(VendorSite::WebSite());
    // The report carries the user's name, e-mail and what they were doing: by default it goes over HTTPS.
    site.setScheme(QStringLiteral("https"));
    // The path is dropped, so a web site address that points to a page still gives the base from
    // which submissionURL makes the full address.
    return site.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
}

QString wndCrashReporter::SupportAddress()
{
    const QString stored = Preferences::StringValue(QString::fromLatin1(kSupportEmailKey), QString()).trimmed();
    // Only the host of the web site address is used, so its scheme and path do not get into the
    // mail address.
    return stored.isEmpty() ? QStringLiteral("support@") + QUrl(VendorSite::WebSite()).host() : stored;
}

void wndCrashReporter::OpenEvent()
{
    // Whatever was put into the two fields between construction and opening is replaced by the
    // saved settings.
    txtName->setText(Preferences::StringValue(QString::fromLatin1(kNameKey), QString()));
    txtEMail->setText(Preferences::StringValue(QString::fromLatin1(kEmailKey), QString()));
}

void wndCrashReporter::Close()
{
    // The socket is closed while the window still exists, because its handlers put up dialogs with
    // this window as their parent.
    sktReport->CloseZorp();
    WindowMenuWindow::Close();
}

void wndCrashReporter::keyPressEvent(QKeyEvent *event)
{
    // The hidden Dismiss button is the cancel button: Escape and Ctrl+period press it.
    if (event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Period && (event->modifiers() & Qt::ControlModifier))) {
        btnQuit_Action();
        return;
    }
    WindowMenuWindow::keyPressEvent(event);
}

// Disabling Submit keeps a second post from starting while one is under way. Each handler
// therefore has to call this with false wherever the window stays open, or the user could not try
// again.
void wndCrashReporter::setBusy(bool busy)
{
    arwBusy->setVisible(busy);
    btnSubmitReport->setEnabled(!busy);
}

void wndCrashReporter::btnQuit_Action()
{
    // Dismissed: the report stays on this machine.
    m_dismissPressed = true;
    close();
}

void wndCrashReporter::btnSubmitReport_Action()
{
    const QString le = platform::EndOfLine();
    // Only an empty field is asked about; the form of the address is not checked. Answering Yes
    // sends the report without an address and leaves the stored name and e-mail as they were,
    // since they are saved only in the other branch.
    if (txtEMail->Text().isEmpty()) {
        platform::Dialogs::Request request;
        request.message = wndCrashReporterTexts::kYouHaveNotSpecifiedAnEmail();
        request.explanation = wndCrashReporterTexts::kYouHaveNotSpecifiedAnEmailMsg();
        request.icon = platform::Dialogs::Icon::Stop;
        request.actionCaption = QStringLiteral("Yes");
        request.cancelCaption = QStringLiteral("No");
        request.parent = this;
        if (platform::Dialogs::ask(request).button != platform::Dialogs::Button::Action)
            return;
    } else {
        Preferences::setStringValue(QString::fromLatin1(kEmailKey), txtEMail->Text());
        Preferences::setStringValue(QString::fromLatin1(kNameKey), txtName->Text());
    }
    // The wheel goes on before the post starts, so the handler that ends the request is also the
    // one that turns it off.
    setBusy(true);
    SendCrashReport(false);
}

// The memory use and window count are those at the time of this call. It has to come before a
// submission, because SendCrashReport reads the report back from the text area.
void wndCrashReporter::SetCrashText(const QString &crashText)
{
    CrashReport::Circumstances c;
    c.buildDate = CrashReport::buildDate();
    c.memoryBytes = CrashReport::residentBytes();
    c.windowCount = int(platform::Window::frontToBack().size());
    txtCrashReport->setText(CrashReport::reportText(crashText, c));
}

void wndCrashReporter::SendCrashReport(bool byMail)
{
    if (m_dismissPressed)
        return;
    // The texts are read at the time of sending, so the mail offered after a failed post includes
    // what the user has typed into the activity field since then.
    const QString report = txtCrashReport->Text();
    if (byMail) {
        // This only opens a prepared message in the mail program, and the user still has to send
        // it. The name and e-mail fields are not passed on, unlike in the post below.
        platform::Desktop::OpenURL(
            CrashReport::mailtoLink(SupportAddress(), shortVersion(), txtActivity->Text(), report));
        return;
    }
    CrashReport::Fields fields;
    fields.appVersion = shortVersion();
    fields.systemVersion = CrashReport::systemVersion();
    fields.name = txtName->Text();
    fields.email = txtEMail->Text();
    fields.message = txtActivity->Text();
    fields.report = report;
    // The result is not known when this returns; it arrives through pageReceived or errorOccurred,
    // which the constructor connected.
    sktReport->Post(CrashReport::submissionURL(ServerAddress()), CrashReport::submissionBody(fields),
                    QString::fromLatin1(CrashReport::kSubmissionType));
}

namespace {
bool askYesNo(const QString &message, const QString &explanation, QWidget *parent)
{
    platform::Dialogs::Request request;
    request.message = message;
    request.explanation = explanation;
    request.icon = platform::Dialogs::Icon::Question;
    request.actionCaption = QStringLiteral("Yes");
    request.cancelCaption = QStringLiteral("No");
    request.parent = parent;
    // Anything but the Yes button counts as No, including a dialog closed in some other way.
    return platform::Dialogs::ask(request).button == platform::Dialogs::Button::Action;
}
} // namespace

void wndCrashReporter::sktReport_PageReceived(int status, const QByteArray &content)
{
    const QString le = platform::EndOfLine();
    // Status 200 alone is no success: the body must also pass isAcceptedReply, as a server can
    // answer 200 with some other page. In that case the window stays open and the user is offered
    // mail.
    if (status == 200) {
        setBusy(false);
        if (CrashReport::isAcceptedReply(content)) {
            platform::Dialogs::messageBox(
                wndCrashReporterTexts::kReportSubmittedSuccessfully(),
                wndCrashReporterTexts::kYourBugReportHasBeenSuccessfullySentIfYouEnteredYourEmailAddressWeWillGetBackToYouIfNeeded(),
                platform::Dialogs::Icon::Note, QStringLiteral("OK"), QString(), this);
            close();
            // The window is due for deletion after the close, so nothing more may be done with it
            // here.
            return;
        }
        // At most 768 characters of the reply are shown, so a whole web page cannot flood the
        // dialog. The dots follow even when nothing was cut off.
        const QString explanation = kTesselConstants::Would_you_like_to_submit() + le + le + kTesselConstants::Error_Code()
                                    + QLatin1Char(' ') + QString::number(status) + le + kTesselConstants::Result()
                                    + QLatin1Char(' ') + QString::fromUtf8(content).left(768) + QStringLiteral("...");
        if (askYesNo(kTesselConstants::Report_failed_to_be_subm(), explanation, this))
            SendCrashReport(true);
        return;
    }
    const QString explanation = mServer::ReturnSocketError(status) + le + le
                                + wndCrashReporterTexts::kWouldYouLikeToSubmitThroughYourEmailClient();
    if (askYesNo(wndCrashReporterTexts::kTheReportCouldNotBeSubmittedAndReportedThieFollowingError()
                     + QString::number(status),
                 explanation, this))
        SendCrashReport(true);
    // Submit is released only after the question has been answered, so no new post can start while
    // it is open. The window stays open after either answer.
    setBusy(false);
}

// Handles a request that ended with a socket error and so has no page to show. The user sees the
// code and gets the same offer of mail, and can submit again afterwards.
void wndCrashReporter::sktReport_Error(int code)
{
    const QString le = platform::EndOfLine();
    if (askYesNo(wndCrashReporterTexts::kReportFailedToBeSubmitted(),
                 wndCrashReporterTexts::kErrorCode() + QString::number(code) + le + le
                     + wndCrashReporterTexts::kWouldYouLikeToSubmitThroughYourEmailClient(),
                 this))
        SendCrashReport(true);
    setBusy(false);
}
