/*
 * Runs the completion popup: the list passes its keys, clicks and loss of focus to the window,
 * which turns them into messages and reads the options back from the reply. A typed key goes out
 * first, then the options are asked for again and the list is refilled, so it can follow the
 * typing. submit and cancel both end the exchange by setting m_optionSubmitted; nothing resets it,
 * so a window serves for one answer. The receiver must answer before sendMessage returns, since
 * askOptions reads the reply at once.
 */
#include "SuggestionWindow.h"

#include <editor/model/MessageCenter.h>

#include <platform/ui/Keys.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

class SuggestionList final : public QListWidget
{
public:
    explicit SuggestionList(SuggestionWindow &window) : m_window(window) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const platform::EventModifiers held(event->modifiers());
        if (!m_window.optionListKeyDown(platform::keyText(*event)))
            QListWidget::keyPressEvent(event);
    }
    // Focus lost to a popup does not count as leaving. Any other loss cancels without asking for
    // the focus back, as it has already gone elsewhere.
    void focusOutEvent(QFocusEvent *event) override
    {
        QListWidget::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason)
            m_window.cancel(false);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        QListWidget::mousePressEvent(event);
        if (QListWidgetItem *item = itemAt(event->position().toPoint()))
            m_window.submit(item->text());
    }

private:
    SuggestionWindow &m_window;
};

SuggestionWindow::SuggestionWindow() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    m_list = std::make_unique<SuggestionList>(*this);
    m_list->setParent(this);
    resize(120, 40);
    // A result is given from inside the list's own event handlers, so hiding the window is left to
    // the timer.
    m_closeTimer.setMode(platform::Timer::ModeOff);
    m_closeTimer.setPeriod(10);
    m_closeTimer.onAction = [this](platform::Timer &) { hide(); };
}

SuggestionWindow::~SuggestionWindow()
{
    m_list.reset(); // before QWidget would delete it as a child
}

QListWidget &SuggestionWindow::optionList()
{
    return *m_list;
}

void SuggestionWindow::send(int kind, const QVariant &info2)
{
    auto message = std::make_shared<Message>(this, this);
    message->addInfo(1, kind);
    if (info2.isValid())
        message->addInfo(2, info2);
    MessageCenter::sendMessage(message);
    m_lastReply = message;
}

AutocompleteOptionsPtr SuggestionWindow::askOptions()
{
    send(KindOptionsWanted);
    return m_lastReply ? m_lastReply->Info(3).value<AutocompleteOptionsPtr>() : nullptr;
}

void SuggestionWindow::show(int x, int y)
{
    const AutocompleteOptionsPtr options = askOptions();
    if (!options)
        return;
    // Filled first, since this sets the height used to keep the window on the screen: at y = 1000
    // with height 200 on a screen 1080 high, top becomes 880.
    loadSuggestions(options->Options);
    int top = y;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        if (screen->geometry().height() < top + height())
            top = screen->geometry().height() - height();
    move(x, top);
    QWidget::show();
    activateWindow();
    m_list->setFocus(Qt::PopupFocusReason);
}

void SuggestionWindow::loadSuggestions(const QStringList &options)
{
    m_list->clear();
    const QFontMetrics metrics(m_list->font());
    // Starting from the present width means the window does not get narrower when a refill brings
    // shorter options.
    int w = std::max(width(), 120);
    for (const QString &option : options) {
        m_list->addItem(option);
        w = std::max(w, metrics.horizontalAdvance(option) + 10);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    int screenHeight = 800;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenHeight = screen->geometry().height();
    const int row = m_list->count() > 0 ? m_list->sizeHintForRow(0) : metrics.height();
    resize(w, std::min(m_list->count() * row + 4, screenHeight / 2));
    m_list->setGeometry(rect());
}

bool SuggestionWindow::optionListKeyDown(const QString &key)
{
    if (key.isEmpty())
        return false;
    const char16_t code = key[0].unicode();
    switch (code) {
    case platform::Key::Escape:
    case platform::Key::Backspace:
    case platform::Key::Delete:
        cancel(true);
        return true;
    case platform::Key::Tab:
    case platform::Key::Return:
    case platform::Key::Enter:
    case u' ':
        submit(QString());
        return true;
    case platform::Key::Left:
    case platform::Key::Right:
    case platform::Key::Up:
    case platform::Key::Down:
        return false;
    default:
        break;
    }
    send(KindTypedKey, key);
    // The receiver may have brought about a submit or cancel while handling the key; no more
    // options are asked for then.
    if (m_optionSubmitted)
        return true;
    const AutocompleteOptionsPtr options = askOptions();
    if (!options) {
        cancel(true);
        return true;
    }
    loadSuggestions(options->Options);
    if (m_list->count() == 0)
        cancel(true);
    return true;
}

void SuggestionWindow::submit(const QString &text)
{
    if (m_optionSubmitted)
        return;
    // Set before sending, so that a loss of focus caused by the receiver cannot send a second
    // result through cancel.
    m_optionSubmitted = true;
    QString chosen = text;
    // An empty text, as passed for the Return, Tab and space keys, stands for the current row.
    if (chosen.isEmpty() && m_list->currentItem())
        chosen = m_list->currentItem()->text();
    send(KindChosen, chosen);
    m_closeTimer.setMode(platform::Timer::ModeSingle);
}

void SuggestionWindow::cancel(bool refocus)
{
    if (m_optionSubmitted)
        return;
    m_optionSubmitted = true;
    send(KindCancelled, refocus);
    m_closeTimer.setMode(platform::Timer::ModeSingle);
}
