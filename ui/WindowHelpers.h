#pragma once

#include <platform/Date.h>
#include <platform/ui/Control.h>
#include <platform/ui/DragItem.h>
#include <platform/ui/Picture.h>
#include <platform/ui/Toolbar.h>

#include <QColor>
#include <QLabel>

#include <functional>
#include <optional>

// The shared pictures and colour of owner-drawn list cells, loaded once at start-up.
namespace GLobals {

inline platform::Picture GoToSelected;
inline platform::Picture GoToNormal;
inline QColor DarkHighLightColor = Qt::black;

void LoadResources();

} // namespace GLobals

class TBCocoaSearchField;

// The competitor spy window's toolbar: its seven items, made in the constructor.
class TBMain : public platform::Toolbar
{
    Q_OBJECT

public:
    explicit TBMain(QWidget *parent = nullptr);
    ~TBMain() override;

    platform::ToolButton *TLScan = nullptr;
    platform::ToolButton *ToolItem10 = nullptr;
    platform::ToolButton *TIUpdate = nullptr;
    platform::ToolButton *ToolItem3 = nullptr;
    platform::ToolButton *ToolItem4 = nullptr;
    platform::ToolButton *ToolItem6 = nullptr;
    platform::ToolButton *Search = nullptr;
    // What the Search item holds: the window's search field.
    TBCocoaSearchField *SearchField = nullptr;
};

// Gives a drag the picture shown under the pointer while rows are dragged, the pointer holding the
// picture's point (x, y).
void DragImage(platform::DragItem &item, int x, int y, const platform::Picture &picture);

// A label showing a time span as minutes and seconds: the time since StartTime, or with CountDown the
// time left until it. It has no timer: owners call UpdateTime from theirs. Done comes whenever it
// shows "0:00".
class LBLTimer : public QLabel, public platform::Control
{
    Q_OBJECT

public:
    explicit LBLTimer(QWidget *parent = nullptr);
    ~LBLTimer() override;

    std::optional<platform::Date> StartTime() const { return mStarttime; }
    void setStartTime(const platform::Date &start);
    bool CountDown = false;
    std::optional<platform::Date> CountDownTo;
    QString Label;

    void SetStartTimeToNow();
    void SetStartTime(const std::optional<platform::Date> &date);
    void UpdateTime();
    QString Text() const { return text(); }

    std::function<void()> onDone;

    // The clock the label reads (tests drive it); an empty function restores the system's.
    static void setClock(std::function<platform::Date()> clock);

protected:
    virtual void Done();
    void showEvent(QShowEvent *event) override;

private:
    std::optional<platform::Date> mStarttime;
};
