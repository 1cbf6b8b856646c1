#pragma once

#include <foundation/messenger.h>
#include <platform/Timer.h>

#include <QLineEdit>

// The search box: a line edit with a search icon and a clear button. Its action fires on Return, when
// it is cleared and half a second after typing stops, and each time sends "SearchField" with the text
// to w.
class TBCocoaSearchField : public QLineEdit
{
    Q_OBJECT

public:
    TBCocoaSearchField(double left, double top, double width, double height, QWidget *parent = nullptr);

    messenger *w = nullptr;
    QString stringValue() const { return text(); }
    // The pause after the last key before the action (tests fire it).
    platform::Timer &typingPause() { return m_pause; }

protected:
    virtual void Action();

private:
    platform::Timer m_pause;
};
