// The spy window's menu commands, its enabling step and the toolbar.
#include "WNDSEOSpy.h"

#include <foundation/Resources.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Toolbar.h>
#include <spy/openers/SpyWindowOpeners.h>
#include <ui/SystemInfo.h>

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Binds menu item names to this window's methods. The two handlers that take an index each serve a
// whole set of members sharing one name, and the index tells which was chosen.
void WNDSEOSpy::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("ExportCSV"), [this] { ExportAs(1); return true; });
    AddMenuHandler(QStringLiteral("ExportTSV"), [this] { ExportAs(2); return true; });
    AddMenuHandler(QStringLiteral("ExportXML"), [this] { ExportAs(0); return true; });
    AddMenuHandler(QStringLiteral("AnalyzeAnalyze"), [this](int index) { return AnalyzeAnalyze_Action(index); });
    AddMenuHandler(QStringLiteral("ColumnsColumns"), [this](int index) { return ColumnsColumns_Action(index); });
    AddMenuHandler(QStringLiteral("ImportCSV"), [this] { return _ImportCSV_Action(); });
    AddMenuHandler(QStringLiteral("ImportTextFile"), [this] { return _ImportTextFile_Action(); });
    AddMenuHandler(QStringLiteral("FileNewGroup"), [this] { CreateGroup(false); return true; });
    AddMenuHandler(QStringLiteral("FileNewSmartGroup"), [this] { CreateGroup(true); return true; });
    AddMenuHandler(QStringLiteral("FileUpdateBacklinks"), [this] { ScanSelectedURLS(); return true; });
    AddMenuHandler(QStringLiteral("FileScanforbacklinks"), [this] { ScanLinks(); return true; });
    // FileClose, WindowMinimize and WindowZoom are the bases' own.
}

// Reached from the menu bar and from the criteria popup alike. The chosen name is kept for the
// check marks and the popup's caption, then its column is counted. An index without a member
// changes nothing.
bool WNDSEOSpy::AnalyzeAnalyze_Action(int index)
{
    platform::MenuItem *member = platform::MenuBar::instance().member(QStringLiteral("AnalyzeAnalyze"), index);
    if (member == nullptr)
        return true;
    SelectedColumnNameToAnalyze = member->Text();
    if (GradientButton *button = GradientCanvas1->GetButtonByTag(QStringLiteral("criteria")))
        button->SetCaption(SelectedColumnNameToAnalyze);
    GradientCanvas1->Invalidate();
    AnalyzeLinks(SelectedColumnNameToAnalyze);
    return true;
}

// Besides the usual enabling before a menu shows, the popups and ColumnsColumns_Action call this
// to bring the check marks up to date. The base runs first, so the states set here are the ones
// that stay.
void WNDSEOSpy::EnableMenuItemsEvent()
{
    BorderWindow::EnableMenuItemsEvent();
    platform::MenuBar &bar = platform::MenuBar::instance();
    // The loop ends at the first index without a member, so the indexes must run from 0 without a
    // gap: with 0, 1 and 3, the last would not be reached.
    for (int i = 0;; ++i) {
        platform::MenuItem *member = bar.member(QStringLiteral("AnalyzeAnalyze"), i);
        if (member == nullptr)
            break;
        member->setEnabled(true);
        member->setChecked(sameText(member->Text(), SelectedColumnNameToAnalyze));
    }
    for (int i = 0;; ++i) {
        platform::MenuItem *member = bar.member(QStringLiteral("ColumnsColumns"), i);
        if (member == nullptr)
            break;
        member->setEnabled(true);
        // A column counts as checked when the list has its heading. ColumnsColumns_Action builds
        // the saved columns from these marks.
        member->setChecked(LSTResults->GetColumnFromHeader(member->Text()) >= 0);
    }
    // The list is empty while the selection is read: an export would write that.
    for (const char *name : {"ExportCSV", "ExportTSV", "ExportXML"})
        if (platform::MenuItem *item = bar.item(QString::fromLatin1(name)))
            item->setEnabled(!isReading());
}

// Swaps in the double-size icons on a screen scaled above 1; at 1 or below the toolbar keeps its
// own.
void WNDSEOSpy::TBMain1_Open()
{
    if (GeneralAppMethods::ScalingFactor(this) <= 1.0f)
        return;
    // The pointers are copied here, so the toolbar's items must exist by now; one that is still
    // null is passed over.
    const std::pair<platform::ToolButton *, const char *> sharp[] = {
        {TBMain1->Item(0), "play2x.png"}, {TBMain1->TIUpdate, "reload2x.png"}, {tlreports, "reports-toolbar@2x.png"}};
    for (const auto &[item, file] : sharp) {
        if (item == nullptr)
            continue;
        const QImage picture = Resources::GetPNGPicture(QString::fromLatin1(file));
        // A picture that cannot be loaded leaves the present icon in place.
        if (picture.isNull())
            continue;
        item->Icon = picture;
        item->refresh();
    }
}

// Routes a click by the item's name, ignoring case. A name not listed here does nothing.
void WNDSEOSpy::TBMain1_Action(platform::ToolButton &item)
{
    if (sameText(item.Name, QStringLiteral("TIUpdate"))) {
        ScanSelectedURLS();
    } else if (sameText(item.Name, QStringLiteral("TLScan"))) {
        ScanLinks();
    } else if (sameText(item.Name, QStringLiteral("tlreports"))) {
        SpyWindowOpeners &open = SpyWindowOpeners::instance();
        // The opener is a hook that may be unset, in which case the click has no effect. The
        // shared project is handed over, not a bare pointer.
        if (open.reports && cDB)
            open.reports(cDB, this);
    }
}

void WNDSEOSpy::Event_Activate()
{
    if (platform::MenuItem *item = platform::MenuBar::instance().item(QStringLiteral("FileNewGroup"))) {
        item->setText(QStringLiteral("New Group"));
        // The new text is passed on to the menu bar's actions, and only when the item exists.
        platform::MenuBar::instance().syncActions();
    }
}
