#include "WNDUpdateSearchEngines.h"

#include <research/scripts/SEConfig.h>
#include <research/scripts/XMLUpdaterStrings.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TimeOutSocket.h>
#include <foundation/kCommonStrings.h>
#include <foundation/mLocalization.h>
#include <foundation/mServer.h>
#include <platform/Date.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/ui/MenuItem.h>
#include <ui/IconCanvases.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <climits>

namespace {

QPointer<WNDUpdateSearchEngines> s_window;

QFont systemFont(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    return font;
}

} // namespace

WNDUpdateSearchEngines *WNDUpdateSearchEngines::Instance()
{
    if (!s_window)
        s_window = new WNDUpdateSearchEngines();
    return s_window;
}

WNDUpdateSearchEngines *WNDUpdateSearchEngines::existing()
{
    return s_window;
}

WNDUpdateSearchEngines::WNDUpdateSearchEngines(QWidget *parent)
    : QDialog(parent), Parser(std::make_unique<SEXMLParser>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(XMLUpdaterStrings::kXMLDialogTitle());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(442, 229);

    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(20, 14, 64, 64);
    StaticText1 = new platform::Label(this);
    StaticText1->setGeometry(96, 14, 326, 74);
    StaticText1->setFont(systemFont(11));
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setText(XMLUpdaterStrings::kXMLDialogMsg());
    PushButton2 = new QPushButton(kCommonStrings::kCancel(), this);
    PushButton2->setGeometry(96, 98, 80, 24);
    PushButton2->setAutoDefault(false);
    PBUpdate = new QPushButton(XMLUpdaterStrings::kXMLDialogDefaultButton(), this);
    PBUpdate->setGeometry(245, 98, 177, 24);
    PBUpdate->setDefault(true);
    for (QPushButton *button : {PushButton2, PBUpdate})
        button->setFont(systemFont(13));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(96, 132, 326, 20);
    ProgressBar1->setTextVisible(false);
    setBar(100, 0);
    LBLStatus = new platform::Label(this);
    LBLStatus->setGeometry(96, 164, 326, 45);
    LBLStatus->setFont(systemFont(11));
    LBLStatus->setWordWrap(true);
    LBLStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LBLStatus->setText(XMLUpdaterStrings::kXMLDialogStatusDefaultText());
    setTabOrder(PushButton2, PBUpdate);

    HTTPSocket1 = new TimeOutSocket(this);
    HTTPSocket1->SetReceiveProgressData(false); // the bar needs the counts; the list comes whole
    Parser->SetPriority(5);
    Timer1.setInterval(kPollPeriod);

    connect(PBUpdate, &QPushButton::clicked, this, [this] { PBUpdate_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    connect(HTTPSocket1, &HTTPSocketZorp::connected, this, [this] { LBLStatus->setText(mLocalization::kConnecting()); });
    connect(HTTPSocket1, &HTTPSocketZorp::progressReceived, this,
            [this](qint64 received, qint64 total, const QByteArray &) {
                setBar(total < 0 ? -1 : int(qMin<qint64>(total, INT_MAX)), int(qMin<qint64>(received, INT_MAX)));
            });
    connect(HTTPSocket1, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &, int status, const platform::InternetHeaders &, const QByteArray &content) {
                pageReceived(status, content);
            });
    connect(HTTPSocket1, &HTTPSocketZorp::errorOccurred, this, [this](int code) {
        LBLStatus->setText(XMLUpdaterStrings::kXMLDialogConnectionError() + mServer::ReturnSocketError(code));
        setBar(0, 0);
        PBUpdate->setEnabled(true);
    });
    connect(HTTPSocket1, &TimeOutSocket::timedOut, this, [this] {
        LBLStatus->setText(mLocalization::kConnectionTimedOut());
        setBar(0, 0);
        PBUpdate->setEnabled(true);
    });
    // The installer's run: the parser reads only MyContent, which stays unchanged while it runs.
    Parser->onRun = [this](SEXMLParser &parser) { parser.ParseXML(MyContent); };
    Parser->onGetSEType = [] { return QString(); };

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // A QDialog is no platform::Window, which would do this itself: without its own Close the front
    // platform window would take Ctrl+W.
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });
    platform::MenuBar::instance().attach(this, false);
}

WNDUpdateSearchEngines::~WNDUpdateSearchEngines()
{
    stopEverything();
}

void WNDUpdateSearchEngines::stopEverything()
{
    Timer1.stop();
    HTTPSocket1->CloseZorp();
    // A killed installation rolls its transaction back before the thread ends.
    Parser->KillAndWait();
}

void WNDUpdateSearchEngines::Show()
{
    show();
    raise();
    activateWindow();
}

void WNDUpdateSearchEngines::ShowAndUpdate()
{
    Show();
    if (PBUpdate->isEnabled())
        PBUpdate_Action();
}

void WNDUpdateSearchEngines::setBar(int maximum, int value)
{
    if (maximum < 0) {
        ProgressBar1->setRange(0, 0); // no total: the busy bar
        return;
    }
    ProgressBar1->setRange(0, qMax(1, maximum));
    ProgressBar1->setValue(qBound(0, value, qMax(1, maximum)));
}

void WNDUpdateSearchEngines::PBUpdate_Action()
{
    PBUpdate->setEnabled(false);
    MyContent.clear();
    setBar(-1, 0);
    HTTPSocket1->SetRequestHeader(QStringLiteral("user-agent"), SEConfig::ScriptUserAgent());
    HTTPSocket1->Get(SEConfig::ScriptDocumentURL(), kConnectTimeout);
}

void WNDUpdateSearchEngines::pageReceived(int httpStatus, const QByteArray &content)
{
    if (httpStatus != 200) {
        LBLStatus->setText(XMLUpdaterStrings::kXMLDialogErrorDownloadingScripts() + mServer::ReturnSocketError(httpStatus));
        setBar(0, 0); // the busy bar of the download ends with it
        return;
    }
    LBLStatus->setText(mLocalization::kDownloaded());
    MyContent = content;
    Parser->Start();
    Timer1.start();
}

void WNDUpdateSearchEngines::Timer1_Action()
{
    if (Parser->State() != platform::Thread::ThreadState::NotRunning) {
        setBar(Parser->Maximum < 0 ? -1 : Parser->Maximum, Parser->progress);
        return;
    }
    Timer1.stop();
    if (!Parser->Success) {
        platform::Desktop::Beep();
        LBLStatus->setText(XMLUpdaterStrings::kXMLDialogErrorUpdatingScripts() + Parser->ErrorMessage);
        setBar(0, 0);
        if (Parser->DocumentDamaged)
            platform::Dialogs::messageBox(QStringLiteral("The search engine scripts could not be read."),
                                          Parser->ErrorMessage, platform::Dialogs::Icon::Stop, QStringLiteral("OK"), {}, this);
        return;
    }
    setBar(Parser->Maximum, Parser->Maximum);
    const QString text = XMLUpdaterStrings::SuccessText(Parser->NewSearchEngines);
    const qsizetype split = text.indexOf(QLatin1String("\r\r"));
    platform::Dialogs::messageBox(text.left(split), text.mid(split + 2), platform::Dialogs::Icon::Note, QStringLiteral("OK"), {}, this);
    LBLStatus->setText(mLocalization::kDone());
    Preferences::setDoubleValue(QString::fromLatin1(PreferenceKeys::kSearchEnginesUpdated), platform::Date::now().TotalSeconds());
    close();
}

void WNDUpdateSearchEngines::PushButton2_Action()
{
    close();
}

void WNDUpdateSearchEngines::closeEvent(QCloseEvent *event)
{
    stopEverything();
    // The next opener gets a new window, with a new installer.
    if (s_window == this)
        s_window = nullptr;
    // Not QDialog's: it would reject, which is Cancel, which closes.
    event->accept();
}
