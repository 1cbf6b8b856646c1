#pragma once

#include <research/suggest/KeywordSuggest.h>

#include <ui/WindowMenuWindow.h>

class DBAnalyze;
class MegaListbox;
class QPushButton;
class TigerButton;
class messenger;

namespace platform {
class FolderItem;
class Label;
class PopupMenu;
}

// The window in which the user lists, extends, checks and saves the keywords of one page: the stored
// keywords (checked), phrases suggested from the page's text and keywords imported from a text or CSV
// file (unchecked). Update stores the checked ones as the page's "keywords" and tells the opener with
// "New_Keywords". One at a time (Instance); closing keeps the frame in the settings and ends it.
class WNDKeywordSuggest final : public WindowMenuWindow
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 400;

    // The open window, or a new one (shown).
    static WNDKeywordSuggest *Instance();
    static WNDKeywordSuggest *existing();
    ~WNDKeywordSuggest() override;

    // Lists the page's stored keywords, checked, in place of whatever the window showed.
    void ShowMe(qint64 pageId, DBAnalyze &db, messenger &owner);

    MegaListbox *LStkeywords = nullptr;
    QPushButton *PushButton1 = nullptr;     // "Suggest Keywords"
    platform::PopupMenu *popMinWords = nullptr;
    platform::PopupMenu *popMaxWords = nullptr;
    platform::Label *Label1 = nullptr;
    platform::Label *Label2 = nullptr;
    TigerButton *TigerButton1 = nullptr;    // "Update"
    QPushButton *PushButton2 = nullptr;     // "Import..."

    void PushButton1_Action();
    void TigerButton1_Action();
    void PushButton2_Action();
    void LStkeywords_DoubleClick(int row);

    const KeywordSuggest &Engine() const { return m_engine; }

    bool MenuAction(const QString &name) override;

protected:
    void OpenEvent() override;
    void Close() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit WNDKeywordSuggest(QWidget *parent = nullptr);
    void ImportKeywords();
    void ImportCSV(const platform::FolderItem &file);
    void LoadFile(const platform::FolderItem &file);
    void addUnchecked(const QString &keyword);
    void layoutControls();
    void restoreFrame();

    KeywordSuggest m_engine;
};
