/*
 * Builds the sheet at a fixed size and copies what its owner passes to the setters into the
 * widgets. Cancelling only leaves a flag for the owner to read and turns the bar busy; it neither
 * stops the work nor hides the sheet. Because reject is empty, the sheet goes away through Close.
 */
#include "WNDLoadingProgress.h"

#include <foundation/Resources.h>
#include <platform/Fonts.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QFont systemFont(double size, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(size));
    font.setBold(bold);
    return font;
}
}

WNDLoadingProgress::WNDLoadingProgress(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Loading..."));
    setFixedSize(425, 192);
    // Without a parent there is no window to block, so the whole application is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // CustomizeWindowHint drops the default title bar buttons, leaving a title without a close
    // box.
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_icon = new QLabel(this);
    m_icon->setGeometry(20, 14, 64, 64);
    QImage icon = QApplication::windowIcon().pixmap(64, 64).toImage();
    if (icon.isNull())
        icon = QImage(Resources::GetResourceFolder().Child(QStringLiteral("websitelocal.png")).NativePath());
    m_icon->setPixmap(QPixmap::fromImage(icon).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_icon->setFocusPolicy(Qt::NoFocus);

    m_message = new QLabel(QStringLiteral("Your website files are loading..."), this);
    m_message->setGeometry(96, 14, 309, 20);
    m_message->setFont(systemFont(13, true));

    m_explanation = new QLabel(
        QStringLiteral("Your website files are loading and being analyzed. This may take a few minutes."), this);
    m_explanation->setGeometry(96, 36, 309, 42);
    m_explanation->setFont(systemFont(11, false));
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_bar = new QProgressBar(this);
    m_bar->setGeometry(96, 80, 309, 16);
    // Matches the initial m_maximum of 100, which setValue clamps against.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(325, 152, 80, 20);
    // Buttons in a QDialog are auto-default unless told otherwise; this keeps Return from
    // cancelling the load.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    m_item = new QLabel(this);
    m_item->setGeometry(96, 101, 309, 43);
    m_item->setFont(systemFont(11, false));
    m_item->setWordWrap(true);
    m_item->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_progress = new QLabel(QStringLiteral("0/0"), this);
    m_progress->setGeometry(308, 59, 100, 20);
    m_progress->setFont(systemFont(11, false));
    m_progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progress->setStyleSheet(QStringLiteral("color: #C0C0C0"));
}

WNDLoadingProgress::~WNDLoadingProgress() = default;

void WNDLoadingProgress::ShowMe(const QString &title, const QString &message, const QString &explanation)
{
    setWindowTitle(title);
    m_message->setText(message);
    m_explanation->setText(explanation);
    show();
}

void WNDLoadingProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    // A maximum of -1 (counting, or cancelled) is drawn as a busy bar.
    if (maximum < 0)
        m_bar->setRange(0, 0);
    else
        m_bar->setRange(0, qMax(maximum, 0));
}

void WNDLoadingProgress::setValue(int value)
{
    // Clamped because QProgressBar ignores values outside its range: with a maximum of 50, 60
    // shows as 50. While the maximum is negative the value is dropped, as a busy bar has no
    // position.
    if (m_maximum >= 0)
        m_bar->setValue(qBound(0, value, qMax(m_maximum, 0)));
}

void WNDLoadingProgress::setItemText(const QString &text)
{
    m_item->setText(text);
}

void WNDLoadingProgress::setProgressText(const QString &text)
{
    m_progress->setText(text);
}

void WNDLoadingProgress::Close()
{
    // Hidden first: QDialog answers the closing of a visible dialog by calling reject, and since
    // that does nothing here, the close would be refused.
    hide();
    close();
}

void WNDLoadingProgress::PushButton1_Action()
{
    // Later setValue calls have no effect until the owner sets a maximum of 0 or more. The flag is
    // not cleared again, so a cancelled sheet stays cancelled.
    setMaximum(-1);
    m_doCancel = true;
}
