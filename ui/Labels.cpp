/*
 * Three text controls: a link, a counter and a shortened line. The link's mouse handlers do
 * nothing without a URL and otherwise step the colour from hover to pressed and back. The
 * counter's setters all end in its own update(), which rebuilds the text.
 */
#include "Labels.h"

#include <foundation/StringFunctions.h>
#include <platform/Desktop.h>

LinkText::LinkText(QWidget *parent) : platform::Label(parent) {}

void LinkText::setSURL(const QString &url)
{
    msURL = url;
    setTextColor(hasURL() ? QColor(0, 0, 0xFF) : QColor(0, 0, 0));
    setUnderline(hasURL());
}

void LinkText::Open()
{
    setTextColor(QColor(0, 0, 0xFF));
    setUnderline(true);
    platform::Label::Open();
}

void LinkText::MouseEnter()
{
    if (!hasURL())
        return;
    setMouseCursor(Qt::PointingHandCursor);
    setTextColor(QColor(0, 0x66, 0x99));
}

void LinkText::MouseExit()
{
    if (hasURL())
        setTextColor(QColor(0, 0, 0xFF));
}

bool LinkText::MouseDown(int, int)
{
    if (!hasURL())
        return false;
    setTextColor(QColor(0x33, 0x66, 0xFF));
    Refresh();
    return true;
}

void LinkText::MouseUp(int x, int y)
{
    if (!hasURL())
        return;
    setTextColor(QColor(0, 0x66, 0x99));
    Refresh();
    // A release at x = 0 or x = width() does not open the URL.
    if (x > 0 && x < width() && y > 0 && y < height())
        platform::Desktop::OpenURL(msURL);
}

cLabelCounter::cLabelCounter(QWidget *parent) : platform::Label(parent) {}

void cLabelCounter::setCurrentCount(int count)
{
    mcurrentCount = count;
    update();
}

void cLabelCounter::setMax(int max)
{
    mMax = max;
    update();
}

void cLabelCounter::Add(int)
{
    setCurrentCount(mcurrentCount + 1);
}

void cLabelCounter::update()
{
    // Count 3 of 10 reads "3/10"; a changed seperatorMark shows from the next update().
    setText(QString::number(mcurrentCount) + seperatorMark + QString::number(mMax));
}

cCondensesLabel::cCondensesLabel(QWidget *parent) : platform::Canvas(parent) {}

void cCondensesLabel::setText(const QString &text)
{
    setToolTip(text);
    mText = text;
    platform::Canvas::update();
}

void cCondensesLabel::Paint(platform::Graphics &g)
{
    g.setTextFont(textFont);
    g.setTextSize(textSize);
    // Shortening runs again only when width, font, size or text differs. The text is appended
    // after arg(), so a "%1" inside it stays literal.
    const QString key = QStringLiteral("%1\n%2\n%3\n").arg(g.Width()).arg(textFont).arg(textSize) + mText;
    if (key != m_shownFor) {
        m_shown = StringFunctions::TruncString(mText, g.Width(), true, textFont, textSize);
        m_shownFor = key;
    }
    const QString &shown = m_shown;
    // Centres the line: height 20, text height 14 and ascent 11 put the baseline at 14.
    g.DrawString(shown, 0, (g.Height() - g.TextHeight()) / 2 + g.TextAscent());
}
