/*
 * Lets the user choose which pages changed outside the application are updated with their saved
 * tags. ShowME must come first: it stores the database and the receiver and fills the list, one
 * row per page with its id in the tag of column 1. Row checks, the counter and the select-all box
 * are kept in step by UpdatedPagesChecked and ChkSelectAll_Action. Applying updates the checked
 * pages and ends in a commit or a rollback; cancelling writes to the database too.
 */
#include "WNDUpdateFromSavedTags.h"

#include <db/DBAnalyze.h>
#include <foundation/RelativePath.h>
#include <foundation/Resources.h>
#include <foundation/kCommonStrings.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>
#include <platform/SQLiteDatabase.h>
#include <ui/MegaListbox.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
QFont sized(int pixels, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}
}

WNDUpdateFromSavedTags::WNDUpdateFromSavedTags(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Update Website"));
    setFixedSize(600, 400);
    setWindowFlags(Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    auto *icon = new QLabel(this);
    icon->setGeometry(20, 14, 64, 64);
    QImage picture = QApplication::windowIcon().pixmap(64, 64).toImage();
    if (picture.isNull())
        picture = QImage(Resources::GetResourceFolder().Child(QStringLiteral("websitelocal.png")).NativePath());
    icon->setPixmap(QPixmap::fromImage(picture).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto *label1 = new QLabel(QStringLiteral("The following pages have been modified, would you like to apply the "
                                             "updates you made in Orvanta to these pages?"),
                              this);
    label1->setGeometry(96, 14, 484, 36);
    label1->setFont(sized(13, true));
    label1->setWordWrap(true);
    auto *label2 = new QLabel(QStringLiteral("If you choose to Apply Saved Tags, the selected documents will use the "
                                             "tags added in Orvanta. Otherwise any tags added outside of Orvanta will be used."),
                              this);
    label2->setGeometry(96, 50, 484, 42);
    label2->setFont(sized(11, false));
    label2->setWordWrap(true);

    m_selectAll = new QCheckBox(QStringLiteral("Select all pages"), this);
    m_selectAll->setGeometry(96, 97, 297, 20);
    m_selectAll->setFont(sized(11, false));
    // Any change of its state, the user's or ShowMe's; the counter's own updates are silent.
    connect(m_selectAll, &QCheckBox::stateChanged, this, [this] { ChkSelectAll_Action(); });

    m_counter = new QLabel(QStringLiteral("0 of 0"), this);
    m_counter->setGeometry(480, 97, 100, 20);
    m_counter->setFont(sized(11, false));
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->setStyleSheet(QStringLiteral("color: #676767"));

    m_list = new MegaListbox(this);
    m_list->setGeometry(96, 129, 484, 219);
    m_list->setColumnCount(2);
    m_list->setColumnWidths(QStringLiteral("25,*"));
    m_list->setHasHeading(true);
    m_list->setHeading(0, QStringLiteral(" "));
    m_list->setHeading(1, QStringLiteral("Web page"));
    m_list->setTextFont(QStringLiteral("SmallSystem"));
    m_list->setDefaultRowHeight(22);
    m_list->UseAlternateRows = true;
    m_list->EvenColor = QColor(0xED, 0xF3, 0xFE);
    m_list->OddColor = QColor(0xFF, 0xFF, 0xFF);
    m_list->drawRowBorders = true;
    m_list->AutoHideScrollBarLion = true;
    m_list->setScrollBarHorizontal(false);
    m_list->setColumnType(0, platform::Listbox::TypeCheckbox);
    m_list->onCellAction = [this](int, int column) {
        if (column == 0)
            UpdatedPagesChecked();
    };
    m_list->onDoubleClickRow = [this](int row) {
        if (row < 0 || row >= m_list->ListCount())
            return;
        m_list->setCellCheck(row, 0, !m_list->CellCheck(row, 0));
        UpdatedPagesChecked();
    };

    m_apply = new QPushButton(QStringLiteral("Apply Saved Tags"), this);
    m_apply->setGeometry(449, 360, 131, 20);
    // Return applies. Cancel gives up auto-default below, so that Return does not trigger it even
    // when it has the focus.
    m_apply->setDefault(true);
    m_apply->setFont(sized(12, false));
    connect(m_apply, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    m_cancel = new QPushButton(kCommonStrings::kCancel(), this);
    m_cancel->setGeometry(357, 360, 80, 20);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(sized(12, false));
    connect(m_cancel, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
}

WNDUpdateFromSavedTags::~WNDUpdateFromSavedTags() = default;

// Keeps plain pointers to db and receiver, so both must outlive the sheet's use of them. The
// receiver may be null, as PushButton1_Action tests it.
void WNDUpdateFromSavedTags::ShowME(DBAnalyze &db, const platform::FolderItem &siteFolder, messenger *receiver)
{
    siteDB = &db;
    m = receiver;
    m_list->DeleteAllRows();
    QList<qint64> ids;
    QStringList paths;
    // Fills two parallel lists: paths[i] belongs to ids[i], and the loop runs by the length of
    // ids.
    db.ourWebsiteGetFilesModifiedOutsideofOrvanta(ids, paths);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        m_list->AddRow(QStringList{QString(), RelativePath::CreateRelativePath(siteFolder, paths[i], false)});
        m_list->setCellTag(m_list->LastIndex(), 1, ids[i]);
    }
    // Setting an already checked box emits no stateChanged, so the handler is called directly in
    // that case. On a new sheet the box starts unchecked and setChecked runs the handler through
    // the signal: with three pages, all three get checked and the counter reads "3 of 3".
    if (m_selectAll->isChecked())
        ChkSelectAll_Action();
    else
        m_selectAll->setChecked(true);
    show();
}

// Works out the counter and the box from the rows alone, with no running count to maintain; call
// it after any change of a row's check.
void WNDUpdateFromSavedTags::UpdatedPagesChecked()
{
    int checked = 0;
    for (int row = 0; row < m_list->ListCount(); ++row)
        checked += m_list->CellCheck(row, 0) ? 1 : 0;
    m_counter->setText(QStringLiteral("%1 of %2").arg(checked).arg(m_list->ListCount()));
    // The box shows all, none or some; from some, a click checks all (the partial state is never clicked to).
    const QSignalBlocker quiet(m_selectAll);
    // With 2 of 5 rows checked the box turns partial. Signals are blocked meanwhile, because
    // ChkSelectAll_Action would take a partial box as not checked and clear those 2 rows.
    if (checked > 0 && checked < m_list->ListCount()) {
        m_selectAll->setCheckState(Qt::PartiallyChecked);
    } else {
        // Setting the partial state switches tristate on in Qt, so it is switched off here;
        // otherwise clicks would cycle through the partial state as well. An empty list counts 0
        // and leaves the box unchecked.
        m_selectAll->setTristate(false);
        m_selectAll->setChecked(checked > 0);
    }
}

// Copies the box's state to the rows, then recounts. The recount has the last word on the box:
// with no rows it goes back to unchecked.
void WNDUpdateFromSavedTags::ChkSelectAll_Action()
{
    for (int row = 0; row < m_list->ListCount(); ++row)
        m_list->setCellCheck(row, 0, m_selectAll->checkState() == Qt::Checked);
    UpdatedPagesChecked();
}

// Updates the checked pages one by one and stops at the first that fails, after telling the user.
// False means this call committed nothing; true is also the result when no row is checked and the
// database reports no error.
bool WNDUpdateFromSavedTags::UpdateSelectedPages()
{
    if (!siteDB)
        return false;
    for (int row = 0; row < m_list->ListCount(); ++row) {
        if (!m_list->CellCheck(row, 0))
            continue;
        if (!siteDB->UpdateUrlWithSavedTags(m_list->CellTag(row, 1).toLongLong())) {
            platform::Dialogs::messageBox(QStringLiteral("Unable to update all web pages."), {},
                                          platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, this);
            break;
        }
    }
    // The database's last error code decides between the two endings. After an error, the pages
    // updated before the failing one are not committed either.
    if (siteDB->LastErrorCode() != 0) {
        siteDB->RollBackDB();
        return false;
    }
    siteDB->CommitDB();
    return true;
}

void WNDUpdateFromSavedTags::PushButton1_Action()
{
    // Success is passed on as a message if there is a receiver; the sheet is not closed here.
    if (UpdateSelectedPages()) {
        if (m)
            m->SendMessage(QString(MessageNames::kApplyToEntireSite), QString());
        return;
    }
    // Also reached when ShowME has not set a database, hence the null tests.
    const QString error = siteDB && siteDB->LinksDb() ? siteDB->LinksDb()->ErrorMessage() : QString();
    platform::Dialogs::messageBox(QStringLiteral("Unable to update your tags."),
                                  QStringLiteral("Your tags could not be updated.\n\n") + error + QStringLiteral("\n\n")
                                      + (siteDB ? siteDB->currentSQL() : QString()),
                                  platform::Dialogs::Icon::Stop, QStringLiteral("OK"), {}, this);
}

// Cancelling is a decision, not just a way out: it calls SetAllModifiedToNotModified without
// regard to the checked rows and commits the result. The sheet closes only if that succeeds; on an
// error it stays open after the rollback.
void WNDUpdateFromSavedTags::PushButton2_Action()
{
    if (!siteDB)
        return;
    if (siteDB->SetAllModifiedToNotModified()) {
        siteDB->CommitDB();
        // The qualifier matters: this class's own reject calls this method, so a plain reject()
        // would recurse.
        QDialog::reject();
        return;
    }
    siteDB->DisplayError(QString());
    siteDB->RollBackDB();
}

// Qt calls this for Escape and when a visible dialog is closed, so both take the same path as the
// Cancel button and cannot skip the database update.
void WNDUpdateFromSavedTags::reject()
{
    PushButton2_Action();
}
