// The screenshot mode's scenes of the preferences window (its three panes, two site profiles on the
// Downloading Websites pane) and of the file filter rule sheet.
#include "SceneFolder.h"
#include "Screenshots.h"

#include <foundation/Preferences.h>
#include <foundation/TransportableDictionary.h>
#include <prefs/SiteProfile.h>
#include <prefs/ui/WNDPreferences.h>

#include <QCoreApplication>
#include <QCursor>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

// The default download folders are made when the window opens: under a folder of the scene's own, not in
// the user's data folder. The labels then show the folders a user would see.
class SceneHome
{
public:
    SceneHome() = default;
    SceneHome(const SceneHome &) = delete;
    SceneHome &operator=(const SceneHome &) = delete;

private:
    QTemporaryDir m_dir;
    SceneFolder m_data{"XDG_DATA_HOME", m_dir.path()};
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Two profiles as a user keeps them: a shop with three rules and two stripped variables, and a blog.
void storeTwoProfiles()
{
    auto table = std::make_shared<TransportableDictionary>();
    const auto add = [&table](const QString &name, std::vector<FileFilterPtr> filters, const QStringList &variables,
                              const QString &defaultName, bool relink) {
        auto entry = std::make_shared<TransportableDictionary>();
        entry->setValue(QString::fromLatin1(SiteProfiles::kSiteFilters), SiteProfiles::MakeSettings(filters, variables, defaultName, relink));
        table->setValue(name, entry);
    };
    add(QStringLiteral("Blue Widgets Shop"),
        {std::make_shared<FileFilter>(1, 0, QStringLiteral("images")), std::make_shared<FileFilter>(2, 1, QStringLiteral("/cart/")),
         std::make_shared<FileFilter>(0, 1, QStringLiteral("print"))},
        {QStringLiteral("sessionid"), QStringLiteral("utm_source")}, QStringLiteral("default.htm"), true);
    add(QStringLiteral("Garden Blog"), {std::make_shared<FileFilter>(2, 1, QStringLiteral("/tag/"))}, {QStringLiteral("replytocom")},
        QStringLiteral("index.html"), false);
    Preferences::setObjectValue(QStringLiteral("Site_Profiles"), table);
}

// The window at a pane, staged with realistic values; the store keeps none of them.
QImage pane(int index)
{
    const std::shared_ptr<TransportableDictionary> before = Preferences::MyDict();
    SceneHome home;
    Preferences::Reset();
    Preferences::TestSetup();
    storeTwoProfiles();
    Preferences::setBooleanValue(QStringLiteral("Get_Full_Page_Size"), true);
    WNDPreferences *window = WNDPreferences::Instance();
    window->Show(index);
    window->lblWebsiteDirLocation->setText(QStringLiteral("/home/jordan/Documents/Orvanta Websites/Downloaded Websites/"));
    window->lblFTPDirLocation->setText(QStringLiteral("/home/jordan/Documents/Orvanta FTP Websites/Downloaded Websites/"));
    if (index == 1) {
        window->LSTProfiles->setListIndex(0);
        window->LSTFileFilters->setListIndex(1);
    }
    showActive(*window);
    // The pointer rests on the pane, not on a toolbar item.
    QCursor::setPos(window->mapToGlobal(QPoint(600, window->height() - 10)));
    settle();
    const QImage shot = window->grab().toImage();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Preferences::Reset();
    if (before)
        for (const QString &key : before->Keys())
            Preferences::setObjectValue(key, before->Value(key));
    return shot;
}

QImage ruleSheet()
{
    WNDFilterRules sheet;
    sheet.popFilter->setListIndex(1);
    sheet.popCondition->setListIndex(1);
    sheet.txtCondition->setText(QStringLiteral("images"));
    showActive(sheet);
    sheet.txtCondition->setFocus();
    settle();
    return sheet.grab().toImage();
}

} // namespace

QList<ScreenshotScene> prefsScenes()
{
    return {
        {QStringLiteral("preferences-general"),
         QStringLiteral("The preferences window's General pane: full page size for competitor pages and the update check on."),
         [] { return pane(0); }, 630},
        {QStringLiteral("preferences-downloading"),
         QStringLiteral("The Downloading Websites pane with two site profiles: the shop selected, its three filter rules (the second "
                        "selected), two stripped variables, its default file name and relinking."),
         [] { return pane(1); }, 630},
        {QStringLiteral("preferences-ftp"),
         QStringLiteral("The FTP Downloads pane: the folder for mirrored sites and the web-page-files-only option."), [] { return pane(2); },
         630},
        {QStringLiteral("preferences-filter-rule"),
         QStringLiteral("The file filter rule sheet editing the rule Parent Folder contains 'images'."), ruleSheet, 508},
    };
}
