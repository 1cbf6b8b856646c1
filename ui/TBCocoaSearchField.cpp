/*
 * Sends the box's text to w at three moments, with one timer deciding when typing has paused. User
 * edits that leave text arm the timer, while Return and an emptied box switch it off and act at
 * once.
 */
#include "TBCocoaSearchField.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QIcon searchIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(5, 5, 15, 15));
    painter.drawLine(QPointF(18.5, 18.5), QPointF(27, 27));
    return QIcon(pixmap);
}

} // namespace

TBCocoaSearchField::TBCocoaSearchField(double left, double top, double width, double height, QWidget *parent)
    : QLineEdit(parent)
{
    setGeometry(int(left), int(top), int(width), int(height));
    setClearButtonEnabled(true);
    setPlaceholderText(QStringLiteral("Search"));
    addAction(searchIcon(), QLineEdit::LeadingPosition);
    m_pause.setMode(platform::Timer::ModeOff);
    m_pause.setPeriod(500);
    m_pause.onAction = [this](platform::Timer &) { Action(); };
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Stopped first, so that a pending pause does not send the same text a second time.
        m_pause.setMode(platform::Timer::ModeOff);
        Action();
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) {
            m_pause.setMode(platform::Timer::ModeOff);
            Action();
        }
    });
    // textEdited is emitted for the user's edits only, so text set by code starts no pause;
    // emptying the box by code still acts, through textChanged.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_pause.setMode(platform::Timer::ModeSingle);
    });
}

void TBCocoaSearchField::Action()
{
    // Without a receiver the action does nothing.
    if (w != nullptr)
        w->SendMessage(QStringLiteral("SearchField"), QVariant(stringValue()));
}
