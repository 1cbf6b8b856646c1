/*
 * Screens what enters a one-line value field: KeyDown checks typed characters and
 * insertFromMimeData pasted text, both against the same DigitPlaces limit, which 0 switches off.
 */
#include "FocusField.h"

#include <platform/ui/Keys.h>

#include <QMimeData>

FocusField::FocusField(QWidget *parent) : SpellCheckEditField(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
}

void FocusField::GotFocus()
{
    HasFocus = true;
    SpellCheckEditField::GotFocus();
}

void FocusField::LostFocus()
{
    HasFocus = false;
    SpellCheckEditField::LostFocus();
}

bool FocusField::KeyDown(const QString &key)
{
    if (key.size() == 1) {
        const QChar c = key.at(0);
        if (c == QChar(9))
            return onTab ? onTab(platform::shiftKey()) : false;
        if (c == QChar(13) || c == QChar(3))
            return true; // one line
        if (DigitPlaces > 0 && c.unicode() >= 32 && c.unicode() != 127) {
            // isDigit also accepts the digits of other scripts, hence the second test.
            if (!c.isDigit() || c.unicode() > '9')
                return true;
            // The key will replace the selection, so that does not count: with 11 places, 11
            // digits and 3 of them selected, 8 remain and the key passes.
            if (Text().size() - SelLength() >= DigitPlaces)
                return true;
        }
    }
    return SpellCheckEditField::KeyDown(key);
}

void FocusField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    if (DigitPlaces > 0) {
        text.removeIf([](QChar c) { return c.unicode() < '0' || c.unicode() > '9'; });
        // The floor of 0 matters: left with a negative count returns the whole text.
        text = text.left(qMax(0, DigitPlaces - (Text().size() - SelLength())));
    }
    textCursor().insertText(text);
}
