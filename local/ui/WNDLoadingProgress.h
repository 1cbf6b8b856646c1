#pragma once

#include <local/ProgressSheet.h>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress sheet of a local analysis window: the application icon, a bold message, an
// explanation, a bar, "done/total", the current item and Cancel. A window-modal dialog attached to
// its parent; its owner updates it from a timer, reads doCancel and closes it.
class WNDLoadingProgress final : public QDialog, public ProgressSheet
{
    Q_OBJECT

public:
    explicit WNDLoadingProgress(QWidget *parent = nullptr);
    ~WNDLoadingProgress() override;

    void ShowMe(const QString &title, const QString &message, const QString &explanation) override;
    void setMaximum(int maximum) override;
    int maximum() const override { return m_maximum; }
    void setValue(int value) override;
    void setItemText(const QString &text) override;
    void setProgressText(const QString &text) override;
    bool doCancel() const override { return m_doCancel; }
    void Close() override;

    QLabel *LblMessage() const { return m_message; }
    QLabel *lblExplanation() const { return m_explanation; }
    QProgressBar *ProgressBar1() const { return m_bar; }
    QPushButton *PushButton1() const { return m_cancel; }
    QLabel *lblItem() const { return m_item; }
    QLabel *txtProgress() const { return m_progress; }

    void PushButton1_Action();

protected:
    void reject() override {} // Escape does not close it: only its owner does

private:
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_explanation = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_item = nullptr;
    QLabel *m_progress = nullptr;
    int m_maximum = 100;
    bool m_doCancel = false;
};
