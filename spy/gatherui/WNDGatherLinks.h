#pragma once

#include <db/records/URLListItem.h>
#include <platform/ui/Control.h>
#include <spy/gather/GatherLinksRun.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class DBAnalyze;
class LBLTimer;
class MegaListbox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class SpellCheckEditField;
class TigerButton;
class cAppIcon;
class cLSTgroups;
class cLabelCounter;
class messenger;

// The sheet through which a spy project collects data from the web. Backlink mode: the user enters the
// URL (or sees the one fixed for the project), chooses how many links and presses OK; the backlink scan
// stores the pages that link to it, then their link details are fetched. Link-details mode: the given
// URLs' details are fetched at once. The run ends by sending "check-done" to the caller and closing.
// One shared instance, released when it closes; closing stops every socket and timer, and nothing
// reaches the window afterwards.
class WNDGatherLinks final : public QDialog, public platform::MenuTarget, private GatherLinksView
{
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 519;
    static constexpr int kDesignHeight = 310;
    static constexpr int kScanHeight = 470;

    // The open instance, or a new one.
    static WNDGatherLinks *Instance();
    // The open instance or null.
    static WNDGatherLinks *Current();
    // What the script-update button and the "update your scripts" path open; the application's
    // script updater unless a test sets another (an empty function restores it).
    static void setScriptUpdater(std::function<void()> updater);

    explicit WNDGatherLinks(QWidget *parent = nullptr);
    ~WNDGatherLinks() override;

    // Prepares the sheet on the project and shows it on parent: no list is backlink mode, a list (even
    // an empty one) link-details mode, which starts at once. A request while a run is going brings the
    // open sheet forward and changes nothing.
    void ShowMe(std::shared_ptr<DBAnalyze> db, QWidget *parent, std::optional<QList<URLListItem>> urls, messenger &m);

    // Controls, by their design names.
    SpellCheckEditField *txtUrl() const { return m_url; }
    QLabel *lblURL() const { return m_fixedURL; }
    QStackedWidget *PagePanel1() const { return m_pages; }
    QSlider *Slider1() const { return m_slider; }
    QLabel *txtNumResults() const { return m_numResults; }
    QPushButton *PBOk() const { return m_ok; }
    QPushButton *PushButton2() const { return m_cancel; }
    TigerButton *TigerButton1() const { return m_stop; }
    TigerButton *TigerButton2() const { return m_updateScripts; }
    QProgressBar *PbStatus() const { return m_progress; }
    QLabel *txtStatus() const { return m_status; }
    cLabelCounter *txtNumLinks() const { return m_numLinks; }
    LBLTimer *txtElapsedTime() const { return m_elapsed; }
    LBLTimer *txtRemaingTime() const { return m_remaining; }
    MegaListbox *LSTProgress() const { return m_list; }
    cLSTgroups *LStSearchEngines() const { return m_engines; }
    cLabelCounter *txtSearchEnginesSelected() const { return m_enginesSelected; }
    QTimer &TMRTimer() { return m_elapsedTimer; }
    QTimer &TMRDownTimer() { return m_downTimer; }
    GatherLinksRun &Run() { return m_run; }

    bool isClosing() const { return m_isClosing; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override; // Escape is Cancel

private:
    // GatherLinksView.
    QString AnalysedSite() const override;
    int ListRowCount() const override;
    int AddListRow(URLListItem &item) override;
    void SetRowStatus(int row, const QString &text) override;
    void SetLinksMaximum(int maximum) override;
    void CountFinishedLink() override;
    void SetProgressMaximum(int maximum) override;
    void AdvanceProgress(int by) override;
    void SetEstimatedEnd(const platform::Date &end) override;
    void SetStatus(const QString &text) override;
    void ShowPatternError(const QString &message) override;
    void RunEnded() override;

    void PBOk_Action();
    void PagePanel1_Change(int page);
    void txtUrl_TextChange();
    void txtUrl_LostFocus();
    void TigerButton1_Action();
    void TigerButton2_Action();
    void Slider1_ValueChanged(int value);
    void LStSearchEngines_ExpandRow(int row, bool groupTicked);
    void LStSearchEngines_CellAction(int row, int column);
    void showOn(QWidget *parent);
    void openScriptUpdater();

    bool m_isClosing = false;
    bool m_shown = false;
    GatherLinksRun m_run;
    std::shared_ptr<DBAnalyze> m_db;

    cAppIcon *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_explanation = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_ok = nullptr;
    // The set-up page.
    QLabel *m_urlLabel = nullptr;
    SpellCheckEditField *m_url = nullptr;
    QLabel *m_help = nullptr;
    QLabel *m_linksLabel = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_numResults = nullptr;
    QLabel *m_fixedURL = nullptr;
    TigerButton *m_updateScripts = nullptr;
    // The progress page.
    QLabel *m_elapsedLabel = nullptr;
    LBLTimer *m_elapsed = nullptr;
    QLabel *m_remainingLabel = nullptr;
    LBLTimer *m_remaining = nullptr;
    QProgressBar *m_progress = nullptr;
    TigerButton *m_stop = nullptr;
    QLabel *m_status = nullptr;
    cLabelCounter *m_numLinks = nullptr;
    MegaListbox *m_list = nullptr;
    // Never seen: the engines by country and the count of the ticked ones.
    cLSTgroups *m_engines = nullptr;
    cLabelCounter *m_enginesSelected = nullptr;

    QTimer m_elapsedTimer;
    QTimer m_downTimer;
};
