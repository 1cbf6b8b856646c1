/*
 * Loads the shared cell pictures, builds a toolbar from a table, sets drag pictures and runs a
 * label that shows a time span. The label's start setters all end in UpdateTime, which works out
 * the text and calls Done at zero. Time is read through now(), so one replaced clock drives every
 * label.
 */
#include "WindowHelpers.h"

#include "SystemInfo.h"
#include "TBCocoaSearchField.h"

#include <foundation/Resources.h>
#include <platform/ui/Events.h>

#include <cmath>

namespace GLobals {

// Until this has run, the pictures are default-made and the colour is black.
void LoadResources()
{
    GoToSelected = platform::Picture(Resources::GetPNGPicture(QStringLiteral("goto-selected.png")));
    GoToNormal = platform::Picture(Resources::GetPNGPicture(QStringLiteral("goto-normal.png")));
    DarkHighLightColor = CarbonDeclares::SelectedBkgColor();
}

} // namespace GLobals

TBMain::TBMain(QWidget *parent) : platform::Toolbar(parent)
{
    struct Item
    {
        platform::ToolButton *TBMain::*member;
        const char *name;
        int style;
        const char *caption;
        const char *icon;
    } const items[] = {
        {&TBMain::TLScan, "TLScan", platform::ToolButton::StylePushButton, "Get Links", "play.png"},
        {&TBMain::ToolItem10, "ToolItem10", platform::ToolButton::StyleFlexibleSpace, "Untitled", nullptr},
        {&TBMain::TIUpdate, "TIUpdate", platform::ToolButton::StylePushButton, "Update Links", "reloadnew.png"},
        {&TBMain::ToolItem3, "ToolItem3", platform::ToolButton::StyleFixedSpace, "Untitled", nullptr},
        {&TBMain::ToolItem4, "ToolItem4", platform::ToolButton::StyleFixedSpace, "Untitled", nullptr},
        {&TBMain::ToolItem6, "ToolItem6", platform::ToolButton::StyleFlexibleSpace, "Untitled", nullptr},
        {&TBMain::Search, "Search", platform::ToolButton::StylePushButton, "Search", nullptr},
    };
    // Items are appended in table order, and each is also stored in the member its row points to.
    for (const Item &item : items) {
        auto button = std::make_unique<platform::ToolButton>();
        button->Name = QString::fromLatin1(item.name);
        button->Style = item.style;
        button->Caption = QString::fromLatin1(item.caption);
        button->Enabled = true;
        if (item.icon != nullptr)
            button->Icon = Resources::GetPNGPicture(QString::fromLatin1(item.icon));
        if (item.member == &TBMain::Search) {
            SearchField = new TBCocoaSearchField(0, 0, 150, 22, this);
            button->View = SearchField;
        }
        // The raw pointer is stored before the move, which leaves button null; from then on the
        // member only refers to the item.
        this->*item.member = button.get();
        Append(std::move(button));
    }
}

TBMain::~TBMain() = default;

void DragImage(platform::DragItem &item, int x, int y, const platform::Picture &picture)
{
    item.setDragPicture(picture.composed(), QPoint(x, y));
}

namespace {

std::function<platform::Date()> s_clock; // main thread only

platform::Date now()
{
    return s_clock ? s_clock() : platform::Date::now();
}

} // namespace

LBLTimer::LBLTimer(QWidget *parent) : QLabel(parent), platform::Control(this) {}

LBLTimer::~LBLTimer() = default;

void LBLTimer::setClock(std::function<platform::Date()> clock)
{
    s_clock = std::move(clock);
}

void LBLTimer::setStartTime(const platform::Date &start)
{
    mStarttime = start;
    UpdateTime();
}

void LBLTimer::SetStartTimeToNow()
{
    SetStartTime(std::nullopt);
}

// No date means the current time of the label's clock.
void LBLTimer::SetStartTime(const std::optional<platform::Date> &date)
{
    setStartTime(date ? *date : now());
}

void LBLTimer::UpdateTime()
{
    // setStartTime stores the date before it calls UpdateTime again, so this nests once and does
    // not recurse endlessly.
    if (!mStarttime)
        SetStartTimeToNow();
    const platform::Date current = now();
    // The framework's dates hold whole seconds: the difference is one of whole seconds, so that the
    // seconds never read "60".
    double difference;
    // Counting down, the start time is the target and CountDownTo receives the time of this
    // update.
    if (CountDown) {
        CountDownTo = current;
        difference = std::floor(mStarttime->TotalSeconds()) - std::floor(CountDownTo->TotalSeconds());
    } else {
        difference = std::floor(current.TotalSeconds()) - std::floor(mStarttime->TotalSeconds());
    }
    // The cast cuts toward zero, so 125 gives 2 and 5, shown as "2:05" after Label. A negative
    // span leaves neither part above zero: -65 gives -1 and -5, which the test below treats as
    // finished.
    const long long minutes = static_cast<long long>(difference / 60);
    const long long seconds = static_cast<long long>(difference - minutes * 60.0);
    // Here the text leaves out Label, and each further update at or past zero calls Done again.
    if (minutes <= 0 && seconds <= 0) {
        setText(QStringLiteral("0:00"));
        Done();
        return;
    }
    setText(Label + QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0')));
}

void LBLTimer::Done()
{
    platform::fire(onDone);
}

void LBLTimer::showEvent(QShowEvent *event)
{
    runOpen();
    QLabel::showEvent(event);
}
