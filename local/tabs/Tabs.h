#pragma once

#include <platform/Timer.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Picture.h>

#include <QPoint>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class Tabs;

// A small picture on a tab; with Data set it acts as a button.
class TabPicture
{
public:
    platform::Picture Image;
    QString Data;
    platform::Picture ImageDown;
    platform::Picture ImageOver;
};

// One tab of the strip: caption, options, pictures and its cached image.
class TabData
{
public:
    TabData() = default;
    explicit TabData(const QString &label) : Label(label) {}
    virtual ~TabData() = default;

    QString Label;
    std::vector<TabPicture> CustomPictures;
    int TabIndex = 0;
    int TabWidth = 0;
    int Height = 0;
    int Top = 0;
    bool Selected = false;
    bool Rollover = false;
    bool NeedsUpdate = false;
    platform::Picture P; // the cached image; null until built
    platform::Picture TabPicOnOver;
    int LabelAlign = 0; // 0 centred, 1 after the custom pictures, else at the left edge

    int left() const { return m_left; }
    void setLeft(int value) { m_left = std::max(1, value); }

    virtual void SetFile(const QString &path);
    virtual QString GetFile() const { return m_file; }
    virtual void AddTabOption(const QString &name, const QVariant &value) { m_options[name.toLower()] = value; }
    // The stored value, or the integer -1 for a name never stored.
    virtual QVariant GetTabOption(const QString &name) const;
    // The cached image, rebuilt when marked or missing, at scale factor scale.
    virtual platform::Picture &Image(double scale);
    virtual void SetPictures(const platform::Picture &on, const platform::Picture &normal, const platform::Picture &onOver,
                             const platform::Picture &over);
    virtual void AddCustomPicture(const platform::Picture &picture);

    // The message shown when a tab image is built before the strip's pictures exist; tests replace it.
    static void setMissingPicturesHandler(std::function<void(const QString &)> handler);

protected:
    virtual void DrawTabButton(platform::Graphics &g, bool hovered, bool selected);

private:
    friend class Tabs;
    QString m_file;
    std::map<QString, QVariant> m_options;
    int m_left = 1;
    platform::Picture TabPicDefault;
    platform::Picture TabPicOver;
    platform::Picture TabPicOn;
};

using TabPtr = std::shared_ptr<TabData>;

// An owner-drawn strip of tabs of one width: one selected, a hover look, a help tag after a second's rest,
// an overflow menu for the tabs that do not fit, and drag-hover selection.
class Tabs : public platform::Canvas
{
    Q_OBJECT

public:
    explicit Tabs(QWidget *parent = nullptr);
    ~Tabs() override;

    std::vector<TabPtr> TData;
    int LastLeft = 0;
    int TabWidth = 0;
    TabPtr LastSelectedTab;
    TabPtr LastMouseOverTab;
    bool NoUpdate = false;
    platform::Picture TabBack;
    platform::Picture TabPicOnOver;
    bool DontShowArrow = false;
    bool showHelpTags = false;
    int MinTabWidth = 10;
    bool HideCMM = false;

    // The display's scale factor, read at each use (tests set their own).
    std::function<double()> scaleFactor;

    // Events for the owner.
    std::function<void(TabData &)> onTabAction;
    std::function<void(TabData &, int x, int y)> onMouseOverTab;
    std::function<void(TabPicture &, int index)> onMouseOverTabPicture;
    std::function<void(TabPicture &, int index)> onMouseDownOnTabPicture;
    std::function<void(int tabIndex, TabPicture &)> onPictureAction;
    std::function<void()> onCreateNewTab;

    void AppendTab();
    virtual void AppendTab(const TabPtr &tab);
    virtual void RemoveTab(int index);
    virtual void InsertTab(int) {}
    virtual void RemoveAllTabs();
    virtual void RemoveTabSelection() {}
    int TabCount() const { return static_cast<int>(TData.size()); }
    TabPtr GetTab(int index) const { return TData.at(static_cast<size_t>(index)); }
    int GetTabIndex(const TabData *tab) const;
    TabPtr ActiveTab() const;
    int ActiveTabIndex() const;
    virtual void SelectTab(const TabPtr &tab, bool raise, bool selected);
    virtual void SelectTab(int index, bool selected);
    TabPtr IsOverTab(int x) const;
    virtual void RedrawTab(const TabPtr &tab);
    virtual void ResizeTabs() { update(); }
    virtual void SetTop(int y);
    virtual void mCreateNewTab();
    virtual void HideHelpTags();
    virtual void CallMouseOverTab(const TabPtr &tab, int x, int y);
    virtual void ShowHelpTag();
    // Composes one picture of the set from three slices: 0 selected, 1 normal, 2 hovered, 3 selected and hovered.
    virtual void MakeTabPictures(int kind, const platform::Picture &left, const platform::Picture &middle,
                                 const platform::Picture &right);
    virtual void DrawTabs(platform::Graphics &g);
    // The filler for the part right of the tabs; null without a background strip.
    virtual platform::Picture DrawTabButton(int width, bool flag);

    // The tracker's message for a drag over the window (3: moving inside it) at a screen point.
    bool Dragging(int message, QPoint globalMouse);
    int VisibleCount() const;
    int ViewWidth() const { return width() - m_menuArrowWidth; }
    bool helpTagShowing() const { return m_helpTabsVisible; }
    platform::Timer &helpTagTimer() { return m_helpTagTimer; }
    platform::Timer &dragTimer() { return m_dragTimer; }

protected:
    void Open() override;
    void Close() override;
    void Paint(platform::Graphics &g) override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;
    void MouseMove(int x, int y) override;
    void MouseExit() override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void ExtendedMenuPressed();
    double scale() const;
    void forgetTab(const TabData *tab);

    int m_menuArrowWidth = 20;
    bool m_menuButtonSelected = false;
    int m_mouseOnPicture = -1;
    TabPtr m_tabHolder;
    platform::Picture m_arrowPic;
    platform::Picture m_tabPicDefault;
    platform::Picture m_tabPicOn;
    platform::Picture m_tabPicOver;
    platform::Timer m_helpTagTimer;
    TabPtr m_helpTagTab;
    bool m_helpTabsVisible = false;
    // Drag hover: the tab under the drag and the one before it; the timer selects after a second.
    platform::Timer m_dragTimer;
    TabPtr m_dragCurrentTab;
    TabPtr m_dragLastTab;
    TabPtr m_dragTimerTab;
};
