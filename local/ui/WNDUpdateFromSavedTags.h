#pragma once

#include <platform/FolderItem.h>

#include <QDialog>

class DBAnalyze;
class MegaListbox;
class messenger;
class QCheckBox;
class QLabel;
class QPushButton;

// Offers to re-apply the tags the user stored in the application to pages another editor changed.
// One per project window (its parent), working on that window's project database only: a second
// project never replaces its pages or its database.
class WNDUpdateFromSavedTags final : public QDialog
{
    Q_OBJECT

public:
    explicit WNDUpdateFromSavedTags(QWidget *parent = nullptr);
    ~WNDUpdateFromSavedTags() override;

    // Lists the changed pages that carry saved tags, all checked, and shows the dialog.
    void ShowME(DBAnalyze &db, const platform::FolderItem &siteFolder, messenger *receiver);
    // Restores the saved tags of the checked pages; commits, or rolls back on any failure.
    bool UpdateSelectedPages();
    void UpdatedPagesChecked();

    MegaListbox *LSTWebpages() const { return m_list; }
    QCheckBox *ChkSelectAll() const { return m_selectAll; }
    QLabel *lblPagesChecked() const { return m_counter; }
    QPushButton *PushButton1() const { return m_apply; }
    QPushButton *PushButton2() const { return m_cancel; }

    void ChkSelectAll_Action();
    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void reject() override; // Escape is Cancel

private:
    DBAnalyze *siteDB = nullptr;
    messenger *m = nullptr;
    MegaListbox *m_list = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};
