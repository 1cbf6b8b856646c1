/*
 * Draws a strip of equally wide tabs on a canvas and turns mouse moves, presses and drags into tab
 * selection, help tags and callbacks. Each tab caches its own image: RedrawTab marks it stale, and
 * the next paint rebuilds it through TabData::Image. The strip's order is that of TData, while
 * other members hold further references for the hover, press, help tag and drag in progress, so
 * removing a tab must clear those too. Tabs that do not fit are reached through a menu at the
 * right end. MakeTabPictures belongs before AppendTab, which hands the strip's pictures of that
 * moment to the tab.
 */
#include "Tabs.h"

#include <foundation/Resources.h>
#include <foundation/StringFunctions.h>
#include <platform/Dialogs.h>
#include <platform/ui/MenuItem.h>
#include <ui/SystemInfo.h>

#include <QDragMoveEvent>
#include <QFileInfo>

namespace {

std::function<void(const QString &)> &missingPicturesHandler()
{
    // Built on first use, so a handler can be set at any point of startup, and one handler serves
    // all tabs.
    static std::function<void(const QString &)> handler;
    return handler;
}

// The overflow arrow, read once from the resources and shared by every strip.
const platform::Picture &arrowPicture()
{
    static const platform::Picture arrow(Resources::GetPNGPicture(QStringLiteral("arrow.png")));
    return arrow;
}

// text when it fits in room pixels of g's font, else its two ends, as long as fit, joined by "...".
QString middleTruncated(const platform::Graphics &g, const QString &text, int room)
{
    if (g.StringWidth(text) <= room)
        return text;
    // A 10 character text tries 5+5, then 4+4, down to 1+1 characters around the dots. When even
    // that is too wide, or the text has a single character, the caption is empty.
    for (qsizetype keep = text.size() / 2; keep > 0; --keep) {
        const QString shortened = text.left(keep) + QStringLiteral("...") + text.right(keep);
        if (g.StringWidth(shortened) < room)
            return shortened;
    }
    return QString();
}

} // namespace

// ---- TabData ----

void TabData::setMissingPicturesHandler(std::function<void(const QString &)> handler)
{
    // An empty function brings back the message box in DrawTabButton.
    missingPicturesHandler() = std::move(handler);
}

void TabData::SetFile(const QString &path)
{
    // "/site/docs/index.html" gives the label "index.html"; a path ending in "/" leaves the label
    // empty.
    m_file = path;
    Label = QFileInfo(path).fileName();
}

QVariant TabData::GetTabOption(const QString &name) const
{
    // The name is lowered first, so "Label" and "label" ask for the same option. An option that
    // was not set answers -1, a valid QVariant, so isValid() does not tell it apart.
    const auto found = m_options.find(name.toLower());
    return found == m_options.end() ? QVariant(-1) : found->second;
}

void TabData::SetPictures(const platform::Picture &on, const platform::Picture &normal, const platform::Picture &onOver,
                          const platform::Picture &over)
{
    TabPicOn = on;
    TabPicDefault = normal;
    TabPicOnOver = onOver;
    TabPicOver = over;
}

void TabData::AddCustomPicture(const platform::Picture &picture)
{
    CustomPictures.push_back(TabPicture{picture, QString(), picture, picture});
}

void TabData::DrawTabButton(platform::Graphics &g, bool hovered, bool selected)
{
    // TabPicOn alone stands for the whole set: a tab appended before kind 0 was made ends up here
    // when it is painted. Drawing then goes on with whichever state picture there is, and a null
    // one draws nothing.
    if (TabPicOn.isNull()) {
        const QString message = QStringLiteral("Did not specify any Tab Pictures\n\nCall the MakeTabPictures method and pass it "
                                               "three pictures for each tab");
        if (missingPicturesHandler())
            missingPicturesHandler()(message);
        else
            platform::Dialogs::messageBox(message, {}, platform::Dialogs::Icon::Caution);
    }
    const platform::Picture &state = selected && hovered ? TabPicOnOver : selected ? TabPicOn : hovered ? TabPicOver : TabPicDefault;
    if (!state.isNull())
        g.DrawPicture(state, 0, 0, g.Width(), g.Height());
}

platform::Picture &TabData::Image(double scale)
{
    // A change to Label, Selected, Rollover or the scale shows only once NeedsUpdate is set. The
    // mark is not cleared here but in DrawTabs, after the image is on the strip.
    if (!NeedsUpdate && !P.isNull())
        return P;
    // The image is made in device pixels: a tab of 100 by 24 at scale 2 becomes 200 by 48, and
    // DrawTabs divides by the same scale to draw it at 100 by 24.
    P = platform::Picture(static_cast<int>(TabWidth * scale), static_cast<int>(Height * scale));
    auto drawing = P.graphics();
    platform::Graphics &g = *drawing;
    g.setTextSize(11 * scale);
    g.setTextFont(QStringLiteral("smallSystem"));
    g.setBold(true);
    DrawTabButton(g, Rollover, Selected);

    int x = 0;
    for (size_t i = 0; i < CustomPictures.size(); ++i) {
        const platform::Picture &picture = CustomPictures[i].Image;
        x = x + 4 + static_cast<int>(i) * picture.Width();
        g.DrawPicture(picture, x, (P.Height() - picture.Height()) / 2);
    }
    if (x > 0)
        x = CustomPictures.back().Image.Width() + 4;

    // Shortened in the middle, measured in the font it is drawn in, so it fits at every scale.
    const QString caption = middleTruncated(g, Label, P.Width() - x);
    // LabelAlign 0 centres the caption in the whole image, so an 80 wide caption in 200 starts at
    // 60. With 1 it starts 4 pixels past the room kept for pictures, and other values leave it at
    // the left edge.
    int captionX = 0;
    if (LabelAlign == 0)
        captionX = (P.Width() - static_cast<int>(g.StringWidth(caption))) / 2;
    else if (LabelAlign == 1)
        captionX = x + 4;
    // DrawString takes the baseline, not the top: height 48, text height 20 and ascent 16 give 14
    // + 16 = 30.
    const int baseline = (P.Height() - g.TextHeight()) / 2 + g.TextAscent();
    // The light copy goes first, one pixel lower, so the dark text drawn over it looks engraved.
    g.setForeColor(QColor(192, 192, 192));
    g.DrawString(caption, captionX, baseline + 1);
    g.setForeColor(QColor(56, 56, 56));
    g.DrawString(caption, captionX, baseline);
    return P;
}

// ---- Tabs ----

Tabs::Tabs(QWidget *parent) : platform::Canvas(parent), m_arrowPic(arrowPicture())
{
    scaleFactor = [] { return static_cast<double>(GeneralAppMethods::ScalingFactor()); };
    setAcceptDrops(true);
    m_helpTagTimer.setMode(platform::Timer::ModeOff);
    m_helpTagTimer.onAction = [this](platform::Timer &) { ShowHelpTag(); };
    m_dragTimer.setMode(platform::Timer::ModeOff);
    m_dragTimer.setPeriod(1000);
    m_dragTimer.setMode(platform::Timer::ModeOff);
    // Selects the tab a drag has rested on, without a click. Dragging sets m_dragTimerTab and
    // starts the count.
    m_dragTimer.onAction = [this](platform::Timer &) {
        if (m_dragTimerTab)
            SelectTab(m_dragTimerTab, true, true);
    };
}

Tabs::~Tabs()
{
    // Both timers' actions capture this, so they are stopped before the members go away.
    m_helpTagTimer.setMode(platform::Timer::ModeOff);
    m_dragTimer.setMode(platform::Timer::ModeOff);
    if (m_helpTabsVisible)
        HelpTags::HideTag();
}

double Tabs::scale() const
{
    // A factor below 1 counts as 1, so DrawTabs can divide by the result without meeting zero.
    return scaleFactor ? std::max(1.0, scaleFactor()) : 1.0;
}

void Tabs::Open()
{
    // Qt no longer clears the background before a paint, so DrawTabs has to fill the whole canvas
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_helpTagTimer.setMode(platform::Timer::ModeOff);
    platform::Canvas::Open();
    m_mouseOnPicture = -1;
    m_dragTimer.setMode(platform::Timer::ModeOff);
}

void Tabs::Close()
{
    // Turned off first, so a later mouse move cannot start the help tag timer again.
    showHelpTags = false;
    HideHelpTags();
    m_helpTagTimer.setMode(platform::Timer::ModeOff);
    platform::Canvas::Close();
}

void Tabs::AppendTab()
{
    AppendTab(std::make_shared<TabData>());
}

void Tabs::AppendTab(const TabPtr &tab)
{
    if (!tab)
        return;
    // Taken before the push, so it is the tab's own position. LastLeft is the left edge of the
    // next tab: with three tabs of 100 it is 300, and the fourth gets index 3.
    tab->TabIndex = TabCount();
    tab->setLeft(LastLeft);
    tab->Top = y();
    tab->Height = height();
    tab->TabWidth = TabWidth;
    tab->SetPictures(m_tabPicOn, m_tabPicDefault, TabPicOnOver, m_tabPicOver);
    TData.push_back(tab);
    if (TData.size() == 1) {
        // The first tab is selected directly, not through SelectTab, so onTabAction is not raised
        // for it.
        tab->Selected = true;
        LastSelectedTab = tab;
    }
    LastLeft += TabWidth;
    update();
}

void Tabs::forgetTab(const TabData *tab)
{
    // Each member that can hold a tab has to be in this list, or the removed tab lives on through
    // it and may still be selected or drawn as hovered.
    for (TabPtr *reference : {&LastSelectedTab, &LastMouseOverTab, &m_tabHolder, &m_helpTagTab, &m_dragCurrentTab,
                              &m_dragLastTab, &m_dragTimerTab})
        if (reference->get() == tab)
            reference->reset();
    if (!m_tabHolder)
        m_mouseOnPicture = -1;
}

void Tabs::RemoveTab(int index)
{
    if (index < 0 || index >= TabCount())
        return;
    // Holds back painting while indexes, left edges and TData do not agree; RedrawTab and DrawTabs
    // both return early on it.
    NoUpdate = true;
    // Removing index 1 of four tabs 100 wide moves the last two from 200 and 300 to 100 and 200,
    // with indexes 1 and 2.
    for (int i = index; i < TabCount(); ++i) {
        TabData &tab = *TData[static_cast<size_t>(i)];
        tab.TabIndex -= 1;
        tab.Rollover = false;
        tab.setLeft(tab.left() - TabWidth);
    }
    LastMouseOverTab.reset();
    // Keeps the tab alive past the erase, since forgetTab still needs its address to find the
    // other references.
    const TabPtr removed = TData[static_cast<size_t>(index)];
    if (removed->Selected) {
        // The right neighbour takes over, or the left one when the last tab goes. Its onTabAction
        // runs while TData still holds the removed tab, so TabCount() is one higher there than
        // after the removal.
        SelectTab(removed, true, false);
        if (index != TabCount() - 1)
            SelectTab(TData[static_cast<size_t>(index) + 1], true, true);
        else if (TabCount() > 1)
            SelectTab(TData[static_cast<size_t>(index) - 1], true, true);
    }
    SelectTab(removed, true, false);
    TData.erase(TData.begin() + index);
    forgetTab(removed.get()); // no reference outlives the strip's own list
    LastLeft -= TabWidth;
    NoUpdate = false;
    update();
}

void Tabs::RemoveAllTabs()
{
    TData.clear();
    // Only schedules a paint, so the fields below are reset before it runs. No onTabAction is
    // raised for the tabs dropped.
    update();
    LastLeft = 0;
    LastSelectedTab.reset();
    LastMouseOverTab.reset();
    m_tabHolder.reset();
    m_mouseOnPicture = -1;
    m_helpTagTab.reset();
    m_dragCurrentTab.reset();
    m_dragLastTab.reset();
    m_dragTimerTab.reset();
    m_dragTimer.setMode(platform::Timer::ModeOff);
}

int Tabs::GetTabIndex(const TabData *tab) const
{
    // A tab that is not in the strip answers 0, the same as the first tab.
    for (int i = 0; i < TabCount(); ++i)
        if (TData[static_cast<size_t>(i)].get() == tab)
            return i;
    return 0;
}

TabPtr Tabs::ActiveTab() const
{
    for (const TabPtr &tab : TData)
        if (tab->Selected)
            return tab;
    return nullptr;
}

int Tabs::ActiveTabIndex() const
{
    // No selected tab also answers 0; ActiveTab answers null then and tells the two cases apart.
    for (int i = 0; i < TabCount(); ++i)
        if (TData[static_cast<size_t>(i)]->Selected)
            return i;
    return 0;
}

void Tabs::SelectTab(const TabPtr &tab, bool raise, bool selected)
{
    if (!tab)
        return;
    if (selected) {
        // The old tab is unselected by a nested call, which gets a copy so that its parameter does
        // not refer to the member. Selecting the tab already selected takes the same path, so
        // onTabAction is raised again.
        if (LastSelectedTab)
            SelectTab(TabPtr(LastSelectedTab), true, false);
        tab->Selected = true;
        // The handler runs with Selected already set but LastSelectedTab still naming the previous
        // tab.
        if (raise && onTabAction)
            onTabAction(*tab);
        LastSelectedTab = tab;
    } else {
        // LastSelectedTab is left as it is, and raise has no effect here.
        tab->Selected = false;
    }
    if (!NoUpdate) {
        if (tab->TabIndex * TabWidth < ViewWidth())
            RedrawTab(tab);
        if (LastSelectedTab && LastSelectedTab->TabIndex * TabWidth < ViewWidth())
            RedrawTab(LastSelectedTab);
    }
}

void Tabs::SelectTab(int index, bool selected)
{
    if (index < 0 || index >= TabCount())
        return;
    SelectTab(TData[static_cast<size_t>(index)], true, selected);
    update();
}

int Tabs::VisibleCount() const
{
    const int count = TabCount();
    // Tabs are shown whole or not at all: with a view of 350 and tabs of 100, four need 400, so
    // three are shown and the fourth goes to the menu.
    if (count * TabWidth <= ViewWidth())
        return count;
    return TabWidth == 0 ? 0 : std::max(0, ViewWidth() / TabWidth);
}

TabPtr Tabs::IsOverTab(int x) const
{
    const int visible = VisibleCount();
    // Finds the first tab whose right edge lies beyond x: with tabs of 100, 99 is tab 0 and 100 is
    // tab 1. A negative x would also give tab 0, so callers check the bounds first.
    for (int i = 0; i < visible; ++i)
        if (x < (i + 1) * TabWidth)
            return TData[static_cast<size_t>(i)];
    return nullptr;
}

void Tabs::RedrawTab(const TabPtr &tab)
{
    if (NoUpdate || !tab)
        return;
    if (tab->left() < width() - TabWidth) {
        // The paint rebuilds the marked image and clears the mark; a strip not on screen keeps it for later.
        tab->NeedsUpdate = true;
        // Paints at once instead of on a later turn of the event loop, so NoUpdate has to be set
        // around changes that leave the strip half done.
        repaint();
    }
}

void Tabs::SetTop(int y)
{
    move(x(), y);
    for (const TabPtr &tab : TData)
        tab->Top = y;
}

void Tabs::mCreateNewTab()
{
    if (onCreateNewTab)
        onCreateNewTab();
}

void Tabs::HideHelpTags()
{
    HelpTags::HideTag();
    m_helpTabsVisible = false;
}

void Tabs::CallMouseOverTab(const TabPtr &tab, int x, int y)
{
    if (showHelpTags) {
        if (tab) {
            m_helpTagTab = tab;
            // Once a tag is up, moving to another tab shows its tag without delay. Otherwise each
            // move resets the timer, so the first tag waits for the mouse to rest.
            if (m_helpTabsVisible) {
                ShowHelpTag();
            } else {
                m_helpTagTimer.setPeriod(1000);
                m_helpTagTimer.Reset();
                m_helpTagTimer.setMode(platform::Timer::ModeSingle);
            }
        } else {
            HideHelpTags();
        }
    }
    if (tab && onMouseOverTab)
        onMouseOverTab(*tab, x, y);
}

void Tabs::ShowHelpTag()
{
    // The tab can be removed while the timer is counting; forgetTab has then cleared the
    // reference.
    if (!m_helpTagTab || !QWidget::window())
        return;
    m_helpTabsVisible = true;
    const QString text = m_helpTagTab->GetTabOption(QStringLiteral("label")).toString();
    const double textWidth = StringFunctions::GetStringWidth(text, QStringLiteral("smallsystem"), 0, false, false);
    // Centred on the tab's left edge, just below the strip.
    const QPoint below = mapToGlobal(QPoint(m_helpTagTab->left(), height()));
    HelpTags::ShowTag(static_cast<int>(below.x() - textWidth / 2), below.y(), text);
}

void Tabs::MakeTabPictures(int kind, const platform::Picture &left, const platform::Picture &middle,
                           const platform::Picture &right)
{
    // Kind 0 is the selected look, 1 the plain one, 2 hovered, 3 selected and hovered; other kinds
    // are ignored. TabWidth and the strip's height must be final by now, as they size the picture.
    platform::Picture *target = kind == 0 ? &m_tabPicOn : kind == 1 ? &m_tabPicDefault : kind == 2 ? &m_tabPicOver
                              : kind == 3 ? &TabPicOnOver : nullptr;
    if (!target)
        return;
    *target = platform::Picture(TabWidth, height());
    auto drawing = target->graphics();
    drawing->DrawPicture(left, 0, 0);
    int x = left.Width();
    // A middle picture without width would never move x on, hence the second test. With a left and
    // right end of 10, a middle of 1 and TabWidth 100, x stops at 99 and the right end fills 90 to
    // 99.
    while (x < TabWidth - 1 && middle.Width() > 0) {
        drawing->DrawPicture(middle, x, 0);
        x += middle.Width();
    }
    drawing->DrawPicture(right, x - right.Width() + 1, 0);
}

void Tabs::Paint(platform::Graphics &g)
{
    DrawTabs(g);
}

void Tabs::DrawTabs(platform::Graphics &g)
{
    if (NoUpdate)
        return;
    const int visible = VisibleCount();
    const double s = scale();
    g.painter().fillRect(0, 0, g.Width(), g.Height(), palette().window());
    for (int i = 0; i < visible; ++i) {
        TabData &tab = *TData[static_cast<size_t>(i)];
        const platform::Picture &image = tab.Image(s);
        g.DrawPicture(image, i * TabWidth, 0, static_cast<int>(image.Width() / s), static_cast<int>(image.Height() / s));
        tab.NeedsUpdate = false;
    }
    const int filled = visible * TabWidth;
    // The rest of the view is filled from TabBack: three tabs of 100 in a view of 350 leave a
    // filler 50 wide.
    if (filled < ViewWidth() || visible == 0) {
        const platform::Picture filler = DrawTabButton(ViewWidth() - filled, false);
        if (!filler.isNull())
            g.DrawPicture(filler, filled, 0, static_cast<int>(filler.Width() / s), static_cast<int>(filler.Height() / s));
    }
    if (!DontShowArrow && !m_arrowPic.isNull())
        g.DrawPicture(m_arrowPic, g.Width() - m_menuArrowWidth + 5, (g.Height() - m_arrowPic.Height()) / 2);
}

platform::Picture Tabs::DrawTabButton(int width, bool)
{
    // With an empty result DrawTabs leaves the window colour it painted there. The width test also
    // keeps the tiling loop below from running without end.
    if (TabBack.isNull() || TabBack.Width() <= 0 || width <= 0)
        return {};
    const double s = scale();
    const int w = static_cast<int>(width * s);
    const int h = static_cast<int>(height() * s);
    platform::Picture filler(w, h);
    filler.image().fill(Qt::transparent);
    auto drawing = filler.graphics();
    for (int x = 0; x < width; x += TabBack.Width())
        drawing->DrawPicture(TabBack, x, 0, w, h);
    return filler;
}

bool Tabs::MouseDown(int x, int y)
{
    if (!(x > 0 && x < width() && y > 0 && y < height()))
        return true;
    const TabPtr tab = IsOverTab(x);
    if (tab) {
        if (isContextualClick())
            return true;
        for (size_t i = 0; i < tab->CustomPictures.size(); ++i) {
            const int at = tab->left() + 4 + 16 * static_cast<int>(i);
            // A picture with empty Data takes no press of its own, and the press goes on to select
            // the tab.
            if (!tab->CustomPictures[i].Data.isEmpty() && at < x && x < at + 13) {
                if (onMouseDownOnTabPicture)
                    onMouseDownOnTabPicture(tab->CustomPictures[i], static_cast<int>(i));
                // Remembered for MouseUp, which raises onPictureAction only when the release is on
                // the same picture. The tab itself is not selected by such a press.
                m_tabHolder = tab;
                m_mouseOnPicture = static_cast<int>(i);
                return true;
            }
        }
        SelectTab(tab, true, true);
    } else if (!isContextualClick() && x > ViewWidth() && x < width()) {
        m_menuButtonSelected = true;
        ExtendedMenuPressed();
        // The menu took the release: the press ends with it.
        m_menuButtonSelected = false;
        update();
    }
    return true;
}

void Tabs::MouseUp(int x, int)
{
    if (m_menuButtonSelected) {
        m_menuButtonSelected = false;
        update();
    } else if (m_mouseOnPicture >= 0 && m_tabHolder) {
        const int at = m_tabHolder->left() + 16 * m_mouseOnPicture + 4;
        // The index is checked again because the tab's pictures may have changed since the press.
        if (at < x && x < at + 13 && m_mouseOnPicture < static_cast<int>(m_tabHolder->CustomPictures.size()) && onPictureAction)
            onPictureAction(m_tabHolder->TabIndex, m_tabHolder->CustomPictures[static_cast<size_t>(m_mouseOnPicture)]);
    }
    m_tabHolder.reset();
    m_mouseOnPicture = -1;
}

void Tabs::MouseMove(int x, int y)
{
    if (!(x > 0 && x < width() && y > 0 && y < height()))
        return;
    const TabPtr tab = IsOverTab(x);
    if (tab) {
        for (size_t i = 0; i < tab->CustomPictures.size(); ++i) {
            const int at = tab->left() + TabWidth - 16 * (static_cast<int>(i) + 1);
            if (at < x && x < at + 13 && onMouseOverTabPicture)
                onMouseOverTabPicture(tab->CustomPictures[i], static_cast<int>(i));
        }
        // Moving within one tab redraws nothing, though onMouseOverTab is still raised; crossing
        // to another tab redraws both.
        const TabPtr previous = LastMouseOverTab;
        if (previous && previous != tab) {
            previous->Rollover = false;
            RedrawTab(previous);
        }
        tab->Rollover = true;
        CallMouseOverTab(tab, x, y);
        if (previous != tab)
            RedrawTab(tab);
        LastMouseOverTab = tab;
    } else {
        HideHelpTags();
        if (LastMouseOverTab) {
            LastMouseOverTab->Rollover = false;
            RedrawTab(LastMouseOverTab);
            LastMouseOverTab.reset();
        }
    }
}

void Tabs::MouseExit()
{
    // The tabs are only marked here, so one scheduled paint covers them, where RedrawTab would
    // paint for each.
    for (const TabPtr &tab : TData)
        if (tab->Rollover) {
            tab->Rollover = false;
            tab->NeedsUpdate = true;
        }
    update();
    LastMouseOverTab.reset();
    if (showHelpTags) {
        m_helpTagTimer.setMode(platform::Timer::ModeOff);
        HideHelpTags();
    }
    platform::Canvas::MouseExit();
}

void Tabs::changeEvent(QEvent *event)
{
    // The event comes when the window gains activation as well; only losing it hides the tag.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        HideHelpTags();
    platform::Canvas::changeEvent(event);
}

void Tabs::ExtendedMenuPressed()
{
    if (TabCount() * TabWidth <= ViewWidth())
        return;
    update();
    const int visible = VisibleCount();
    platform::MenuItem menu;
    for (int i = visible; i < TabCount(); ++i) {
        // The tag counts from the first tab not shown: with three shown, the tab at index 4 gets
        // tag 1, and 3 is added back after the choice.
        platform::MenuItem &item = menu.Append(TData[static_cast<size_t>(i)]->Label, i - visible);
        item.setChecked(TData[static_cast<size_t>(i)]->Selected);
    }
    if (platform::MenuItem *chosen = menu.PopUp())
        SelectTab(TData[static_cast<size_t>(chosen->Tag().toInt() + visible)], true, true);
}

bool Tabs::Dragging(int message, QPoint globalMouse)
{
    if (!isVisible() || message != 3)
        return false;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    if (!(origin.x() < globalMouse.x() && globalMouse.x() < origin.x() + width() && origin.y() < globalMouse.y() &&
          globalMouse.y() < origin.y() + height()))
        return false;
    m_dragCurrentTab = IsOverTab(globalMouse.x() - origin.x());
    if (m_dragCurrentTab && m_dragCurrentTab == m_dragLastTab) {
        // Counted from the second message over the tab; later messages over it do not restart the count.
        if (!m_dragTimer.isCounting())
            m_dragTimer.setMode(platform::Timer::ModeSingle);
        m_dragTimerTab = m_dragCurrentTab;
    } else if (m_dragCurrentTab) {
        // Entering a tab stops the count, and the next message over it starts a new one, so a drag
        // that sweeps across several tabs selects none of them.
        m_dragTimer.setMode(platform::Timer::ModeOff);
        m_dragLastTab = m_dragCurrentTab;
    } else {
        m_dragTimer.setMode(platform::Timer::ModeOff);
        m_dragLastTab.reset();
    }
    return true;
}

void Tabs::dragEnterEvent(QDragEnterEvent *event)
{
    // Without accepting, Qt would send no move events, and resting on a tab could not be noticed.
    event->acceptProposedAction();
    Dragging(3, mapToGlobal(event->position().toPoint()));
}

void Tabs::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
    Dragging(3, mapToGlobal(event->position().toPoint()));
}

void Tabs::dragLeaveEvent(QDragLeaveEvent *)
{
    // m_dragTimerTab keeps its tab, so stopping the timer is what prevents a selection after the
    // drag has left.
    m_dragTimer.setMode(platform::Timer::ModeOff);
    m_dragLastTab.reset();
}

void Tabs::dropEvent(QDropEvent *event)
{
    event->ignore(); // dropping on the strip does nothing
    // Qt sends no leave event after a drop, so the count is ended here too.
    m_dragTimer.setMode(platform::Timer::ModeOff);
    m_dragLastTab.reset();
}
