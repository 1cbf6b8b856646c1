#include "CaptchaWindow.h"

#include <platform/Dialogs.h>
#include <ui/IconCanvases.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

QFont systemFont(int pixels, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

CaptchaWindow::CaptchaWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter Captcha Code"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(556, 252);

    PushButton1 = new QPushButton(QStringLiteral("Skip"), this);
    PushButton1->setGeometry(20, 210, 80, 24);
    CVCaptcha = new platform::Canvas(this);
    CVCaptcha->setGeometry(168, 106, 211, 92);
    CVCaptcha->setFocusPolicy(Qt::NoFocus);
    CVCaptcha->onPaint = [this](platform::Graphics &g) {
        if (!m_picture.isNull())
            g.painter().drawImage(QPoint(0, 0), m_picture);
    };
    TextField1 = new platform::TextField(this);
    TextField1->setGeometry(168, 210, 138, 22);
    PBGo = new QPushButton(QStringLiteral("Go"), this);
    PBGo->setGeometry(318, 209, 61, 24);
    for (QPushButton *button : {PushButton1, PBGo}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFont(systemFont(13));
    }
    TextField1->setFont(systemFont(13));
    cAppIcon1 = new cAppIcon(this);
    cAppIcon1->setGeometry(20, 14, 64, 64);
    Label1 = new platform::Label(this);
    Label1->setGeometry(96, 14, 355, 20);
    Label1->setFont(systemFont(13, true));
    Label1->setText(QStringLiteral("Please enter the code depicted below."));
    Label2 = new platform::Label(this);
    Label2->setGeometry(96, 36, 440, 48);
    Label2->setFont(systemFont(11));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setText(QStringLiteral("When too many queries are sent to search engines they need to determine whether or not you "
                                   "are an actual person. By entering the correct code below, you can tell search engines "
                                   "you are a real person doing a real search."));
    ProgressWheel1 = new platform::ProgressWheel(this);
    ProgressWheel1->setGeometry(388, 213, 16, 16);
    ProgressWheel1->hide();
    TMRCloseWindow.setSingleShot(true);
    TMRCloseWindow.setInterval(500);
    setTabOrder(PushButton1, TextField1);
    setTabOrder(TextField1, PBGo);

    connect(PushButton1, &QPushButton::clicked, this, [this] { Skip(); });
    connect(PBGo, &QPushButton::clicked, this, [this] { Go(); });
    connect(&TMRCloseWindow, &QTimer::timeout, this, [this] { finishShowing(); });
}

CaptchaWindow::~CaptchaWindow() = default;

void CaptchaWindow::setPicture(const QImage &picture)
{
    m_picture = picture;
    CVCaptcha->update();
}

QString CaptchaWindow::IncorrectMessage()
{
    return QStringLiteral("The CAPTCHA code entered was incorrect.\n\nThe code entered did not match the CAPTCHA picture. "
                          "Please enter the correct code and try again.");
}

void CaptchaWindow::showMessage(const QString &text)
{
    const qsizetype split = text.indexOf(QLatin1String("\n\n"));
    platform::Dialogs::messageBox(split < 0 ? text : text.left(split), split < 0 ? QString() : text.mid(split + 2),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
}

void CaptchaWindow::Skip()
{
    finishShowing();
}

void CaptchaWindow::present()
{
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    TextField1->setFocus();
}

void CaptchaWindow::finishShowing()
{
    TMRCloseWindow.stop();
    if (isVisible())
        done(OK ? QDialog::Accepted : QDialog::Rejected);
}
