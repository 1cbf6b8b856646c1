#pragma once

#include <research/topresults/TopResultsCheck.h>

#include <QDialog>
#include <QStringList>

class DBAnalyze;
class MegaListbox;
class QProgressBar;
class QPushButton;
class Splitter;
class cAppIcon;
class cLSTgroups;
class messenger;
namespace platform {
class Label;
}

// "Update Search Engine Results": the sheet in which the user ticks keywords of the project and search
// engines by country and presses Get Results; the check (TopResultsCheck) fetches and parses each
// engine's first result page and answers the opener with "SR_Done". One at a time (Instance); the
// opener closes it through Close. Closing aborts the check: no message and no query after it.
class WNDUpdateSEResults final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 463;
    static constexpr int kSplitterMargin = 120;

    // The open window, or a new one (unshown until ShowMe).
    static WNDUpdateSEResults *Instance();
    // The open window or null.
    static WNDUpdateSEResults *Current();
    // Closes the open window, if any.
    static void CloseCurrent();

    ~WNDUpdateSEResults() override;

    // Lists the project's keywords (the page's own ticked) and the engines by country and shows the
    // sheet on parent. The keyword text is accepted and not used.
    void ShowMe(messenger &feedback, qint64 pageId, DBAnalyze &db, const QString &keyword, QWidget *parent);

    // Controls, by their design names.
    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *Label1 = nullptr;
    platform::Label *StaticText1 = nullptr;
    MegaListbox *LSTKeywords = nullptr;
    Splitter *Splitter1 = nullptr;
    cLSTgroups *LSTSearchEngines = nullptr;
    QProgressBar *PBStatus = nullptr;
    QPushButton *PBCancel = nullptr;
    QPushButton *PBCheckNow = nullptr;

    TopResultsCheck &Check() { return *m_check; }

    void PBCheckNow_Action();
    void PBCancel_Action();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override { PBCancel_Action(); } // Escape

private:
    explicit WNDUpdateSEResults(QWidget *parent = nullptr);
    void EnableCheckButton();
    void LSTKeywords_DoubleClick();
    void LSTSearchEngines_ExpandRow(int row);
    void showProgress();
    void layoutControls();

    std::unique_ptr<TopResultsCheck> m_check;
    bool m_laidOut = false;
};
