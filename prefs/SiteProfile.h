#pragma once

#include "FileFilter.h"
#include "FileFilterSet.h"

#include <foundation/TransportableItem.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TransportableDictionary;

// The settings value "SiteProfile": it carries nothing and writes no element. Profiles themselves are
// dictionaries under "Site_Profiles"; the name is decoded only so that such an element reads as a value.
class SiteProfile final : public TransportableItem
{
public:
    int Type() const override { return TransportableType::Object; }
    XmlNodePtr AsXMLElement() const override { return nullptr; }
    void Constructor(const xmlNode *) override {}
};

// One site profile as the site download applies it.
struct SiteProfileSettings
{
    QString name;
    std::vector<FileFilterPtr> filters; // the stored rule objects themselves, in list order
    QStringList variables;              // query variables stripped from every URL
    QString defaultFileName = QStringLiteral("index.html"); // as stored (may be empty)
    bool relinkFiles = true;
    bool stored = false;                // false: the profile's settings were never stored

    // The name a page whose URL names a folder is saved under: the stored name when it is one usable file
    // name, else "index.html".
    QString effectiveDefaultFileName() const;
    // Whether any rule excludes the URL.
    bool excludesURL(QStringView url) const;

private:
    mutable FileFilterSet m_set; // made again when the list of rules changed
};

// "Site_Profiles": table[name] -> entry{"SiteFilters": settings}, the settings being a dictionary of
// "SiteFilters" (array of FileFilter), "Variables" (array of string), "defaultFileName" (string) and
// "relinkFiles" (boolean); keys ignore letter case. Files written by earlier versions hold the two-level
// form table[name] -> settings; the reader takes both, and skips values of another type.
namespace SiteProfiles {

inline constexpr char kSiteFilters[] = "SiteFilters";
inline constexpr char kVariables[] = "Variables";
inline constexpr char kDefaultFileName[] = "defaultFileName";
inline constexpr char kRelinkFiles[] = "relinkFiles";
inline constexpr char kIndexHtml[] = "index.html";

// Registers the decoders of "FileFilter" and "SiteProfile" (at start, before the settings are read).
void RegisterDecoders();

// The profiles of a stored "Site_Profiles" value in its own order; empty for a missing or wrongly typed value.
QList<SiteProfileSettings> Read(const TransportableItemPtr &value);
// The settings that a profile entry (either form) stands for; stored false when it holds none.
SiteProfileSettings ReadEntry(const QString &name, const TransportableItemPtr &entry);
// The profile that a settings dictionary describes (stored true; absent keys give the defaults).
SiteProfileSettings ReadSettings(const QString &name, const std::shared_ptr<TransportableDictionary> &settings);
// The settings dictionary of a profile entry: the inner dictionary of the three-level form, the entry itself
// in the two-level form, null when the profile has no stored settings.
std::shared_ptr<TransportableDictionary> SettingsOf(const TransportableItemPtr &entry);
// The profile settings dictionary in the form the editor writes.
std::shared_ptr<TransportableDictionary> MakeSettings(const std::vector<FileFilterPtr> &filters, const QStringList &variables,
                                                      const QString &defaultFileName, bool relinkFiles);
// Reads the settings store's "Site_Profiles".
QList<SiteProfileSettings> Load();

// Whether the text is one file name: not empty, not "." or "..", no "/", "\" or NUL.
bool IsFileName(const QString &name);
// "New Profile N" with the first N from 1 that no name in the list takes (ignoring letter case).
QString FreeProfileName(const QStringList &names);

} // namespace SiteProfiles
