#pragma once

#include <research/scripts/SEXMLParser.h>

#include <platform/ui/Control.h>
#include <platform/ui/Label.h>

#include <QByteArray>
#include <QDialog>
#include <QTimer>

#include <memory>

class TimeOutSocket;
class cAppIcon;
class QProgressBar;
class QPushButton;

// The script update window: downloads the search-engine script document, has SEXMLParser install it
// on its thread and polls it every 500 ms; on success it lists the new engines in a box, stores
// "ses_updated" and closes. One at a time (Instance). The installer touches no widget: the poll
// reports its outcome (beep, status line, bar) on the main thread. Cancel or closing during an
// install kills the installer and waits for it, which rolls the installation back. Not modal: it
// answers the application's keys as every other window without a bar does (Ctrl+W closes it, Ctrl+Q
// quits, Ctrl+, opens Preferences); Escape is Cancel.
class WNDUpdateSearchEngines final : public QDialog, public platform::MenuTarget
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeout = 5000; // ms
    static constexpr int kPollPeriod = 500;      // ms

    // The open window, or a new one.
    static WNDUpdateSearchEngines *Instance();
    static WNDUpdateSearchEngines *existing();
    ~WNDUpdateSearchEngines() override;

    cAppIcon *cAppIcon1 = nullptr;
    platform::Label *StaticText1 = nullptr;
    QPushButton *PushButton2 = nullptr; // Cancel
    QPushButton *PBUpdate = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    platform::Label *LBLStatus = nullptr;
    TimeOutSocket *HTTPSocket1 = nullptr;
    std::unique_ptr<SEXMLParser> const Parser;
    QTimer Timer1;

    // Shows the window and presses Update.
    void ShowAndUpdate();
    void Show();
    void PBUpdate_Action();
    void PushButton2_Action();
    void Timer1_Action();

protected:
    void reject() override { PushButton2_Action(); } // Escape
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WNDUpdateSearchEngines(QWidget *parent = nullptr);
    void pageReceived(int httpStatus, const QByteArray &content);
    void setBar(int maximum, int value);
    void stopEverything();

    QByteArray MyContent;
};
