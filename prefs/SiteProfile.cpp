/*
 * Turns stored profile dictionaries into SiteProfileSettings, builds settings dictionaries for
 * storing, and answers a profile's questions about URLs and file names. Load passes the preference
 * value to Read, which calls ReadEntry for each key; ReadEntry finds the settings through
 * SettingsOf, and ReadSettings fills the fields. A value of an unexpected type fails its cast and
 * leaves the default in place, so reading reports no errors.
 */
#include "SiteProfile.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TransportManager.h>
#include <foundation/TransportableArray.h>
#include <foundation/TransportableBoolean.h>
#include <foundation/TransportableDictionary.h>
#include <foundation/TransportableString.h>

QString SiteProfileSettings::effectiveDefaultFileName() const
{
    // Trimming affects only the result; defaultFileName stays as stored. A stored name of
    // home.html with spaces around it gives home.html, while a/b gives index.html.
    const QString trimmed = defaultFileName.trimmed();
    return SiteProfiles::IsFileName(trimmed) ? trimmed : QString::fromLatin1(SiteProfiles::kIndexHtml);
}

bool SiteProfileSettings::excludesURL(QStringView url) const
{
    // The vectors compare by pointer, so this notices rules added, removed or reordered; a change
    // inside a rule is found by the set itself. A new set starts without tables and builds them at
    // its first question.
    if (m_set.rules() != filters)
        m_set = FileFilterSet(filters);
    return m_set.ExcludesURL(url);
}

namespace SiteProfiles {

void RegisterDecoders()
{
    TransportManager::registerDecoder(QStringLiteral("FileFilter"), [] { return std::make_shared<FileFilter>(); });
    TransportManager::registerDecoder(QStringLiteral("SiteProfile"), [] { return std::make_shared<SiteProfile>(); });
}

std::shared_ptr<TransportableDictionary> SettingsOf(const TransportableItemPtr &entry)
{
    auto dict = std::dynamic_pointer_cast<TransportableDictionary>(entry);
    if (!dict)
        return nullptr;
    // The inner dictionary is tried first, so it wins even when the entry also has a key such as
    // Variables at its own level.
    const TransportableItemPtr inner = dict->Value(QString::fromLatin1(kSiteFilters));
    if (auto settings = std::dynamic_pointer_cast<TransportableDictionary>(inner))
        return settings;
    // The two-level form: the entry holds the settings keys itself, its "SiteFilters" being the rule array.
    if (std::dynamic_pointer_cast<TransportableArray>(inner))
        return dict;
    // Settings without a usable SiteFilters are still known by one of their other keys; an empty
    // dictionary has none and counts as not stored.
    for (const char *key : {kVariables, kDefaultFileName, kRelinkFiles})
        if (dict->HasKey(QString::fromLatin1(key)))
            return dict;
    return nullptr;
}

SiteProfileSettings ReadEntry(const QString &name, const TransportableItemPtr &entry)
{
    if (const auto settings = SettingsOf(entry))
        return ReadSettings(name, settings);
    // stored keeps its default of false here, which tells this profile apart from one stored with
    // default values.
    SiteProfileSettings profile;
    profile.name = name;
    return profile;
}

SiteProfileSettings ReadSettings(const QString &name, const std::shared_ptr<TransportableDictionary> &settings)
{
    SiteProfileSettings profile;
    profile.name = name;
    if (!settings)
        return profile;
    // Set before any key is looked at, so even an empty dictionary passed here counts as stored.
    profile.stored = true;
    if (auto filters = std::dynamic_pointer_cast<TransportableArray>(settings->Value(QString::fromLatin1(kSiteFilters))))
        for (int i = 0; i < filters->Count(); ++i)
            if (auto filter = std::dynamic_pointer_cast<FileFilter>(filters->Item(i)))
                profile.filters.push_back(std::move(filter));
    if (auto variables = std::dynamic_pointer_cast<TransportableArray>(settings->Value(QString::fromLatin1(kVariables))))
        for (int i = 0; i < variables->Count(); ++i)
            if (auto variable = std::dynamic_pointer_cast<TransportableString>(variables->Item(i)))
                profile.variables << variable->Value();
    // A stored empty name replaces the default here; effectiveDefaultFileName makes up for it when
    // the name is used.
    if (auto text = std::dynamic_pointer_cast<TransportableString>(settings->Value(QString::fromLatin1(kDefaultFileName))))
        profile.defaultFileName = text->Value();
    if (auto relink = std::dynamic_pointer_cast<TransportableBoolean>(settings->Value(QString::fromLatin1(kRelinkFiles))))
        profile.relinkFiles = relink->Value();
    return profile;
}

QList<SiteProfileSettings> Read(const TransportableItemPtr &value)
{
    QList<SiteProfileSettings> result;
    const auto table = std::dynamic_pointer_cast<TransportableDictionary>(value);
    if (!table)
        return result;
    // A key whose entry holds no settings still gets a profile, so the result has one item per
    // table entry.
    for (int i = 0; i < table->Count(); ++i) {
        const QString key = table->Key(i);
        result.append(ReadEntry(key, table->Value(key)));
    }
    return result;
}

std::shared_ptr<TransportableDictionary> MakeSettings(const std::vector<FileFilterPtr> &filters, const QStringList &variables,
                                                      const QString &defaultFileName, bool relinkFiles)
{
    auto settings = std::make_shared<TransportableDictionary>();
    auto filterArray = std::make_shared<TransportableArray>();
    for (const FileFilterPtr &filter : filters)
        if (filter)
            filterArray->Append(filter);
    auto variableArray = std::make_shared<TransportableArray>();
    for (const QString &variable : variables)
        variableArray->Append(std::make_shared<TransportableString>(variable));
    // SiteFilters is the rule array at this level, so SettingsOf would accept this dictionary as a
    // two-level entry.
    settings->setValue(QString::fromLatin1(kSiteFilters), filterArray);
    settings->setValue(QString::fromLatin1(kVariables), variableArray);
    settings->setValue(QString::fromLatin1(kDefaultFileName), std::make_shared<TransportableString>(defaultFileName));
    settings->setValue(QString::fromLatin1(kRelinkFiles), std::make_shared<TransportableBoolean>(relinkFiles));
    return settings;
}

QList<SiteProfileSettings> Load()
{
    return Read(Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kSiteProfiles)));
}

bool IsFileName(const QString &name)
{
    // Only the exact names . and .. are barred, so a name such as .hidden passes; both kinds of
    // slash are refused on every platform.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString FreeProfileName(const QStringList &names)
{
    // The loop ends at names.size() + 1 at the latest, since the list cannot take more numbers
    // than it has names. With new profile 1 and New Profile 3 taken, the result is New Profile 2.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("New Profile %1").arg(n);
        if (!names.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

} // namespace SiteProfiles
