#pragma once

#include <ui/WindowMenuWindow.h>

class AddRemoveButtons;
class AddRemoveExtension;
class AquaButton;
class ProjectsList;
namespace platform {
class Label;
}

// "Off Page Optimization Projects": the one spy project chooser. The user makes, renames, reorders and
// removes spy projects and opens one in its spy window (SpyWindowOpeners' spyWindow, which brings an
// open one to the front); the chooser stays open. Reached through instance(); closing destroys it, so
// the next one loads the projects afresh. Controls are public pointers named as in the design, and
// handlers are public so that tests can raise them as the controls do.
class WNDSpyProjects final : public WindowMenuWindow
{
    Q_OBJECT

public:
    // The designed width; wider when the title would not fit in the title bar beside its buttons.
    static constexpr int kContentWidth = 295;
    static constexpr int kContentHeight = 400;
    // What a title bar takes beside the title: its buttons and margins.
    static constexpr int kTitleBarButtons = 100;
    // The width that shows the whole title as the title bar draws it (bold in the title font), at least the
    // designed one.
    static int widthFor(const QString &title);

    // The chooser, made (its list filled, hidden) when none exists; callers show it.
    static WNDSpyProjects *instance();
    // The chooser while it exists; null when none.
    static WNDSpyProjects *existing();

    ~WNDSpyProjects() override;

    int contentTop() const { return m_contentTop; }

    // ----- controls -----
    platform::Label *Label1 = nullptr;
    ProjectsList *LSTProjects = nullptr;
    AddRemoveButtons *AddRemoveButtons1 = nullptr;
    AddRemoveExtension *btnEditName = nullptr;
    AquaButton *btnAnalyze = nullptr;

    // ----- handlers -----
    void LSTProjects_Change();
    bool LSTProjects_KeyDown(const QString &key);
    void LSTProjects_DoubleClick();
    void AddRemoveButtons1_Open();
    void AddRemoveButtons1_Add();
    void AddRemoveButtons1_Remove();
    void btnEditName_Open();
    void btnEditName_Action();
    void btnAnalyze_Action();
    bool _FileClose_Action();

    // Localised texts of the window.
    static QString kRemoveQuestion();
    static QString kRemoveExplanation();

private:
    WNDSpyProjects();
    void CreateControls();
    // Starts editing the selected row's name with the whole name selected.
    void editSelectedName();
    void OpenProject();

    int m_contentTop = 0;
};
