#pragma once

#include <QString>

#include <functional>

// The windows of other subsystems that the shell opens (preferences, script updater, local project
// list, spy project chooser), keyed by their accessor's name ("WNDPreferences", "WNDUpdateSearchEngines",
// "WNDLocalDocuments", "WNDSpyProjects"). A subsystem registers how its window is shown when the
// application starts; until it does, the shell's items for it are disabled and its tile opens nothing.
namespace ShellWindows {

inline constexpr char kPreferences[] = "WNDPreferences";
inline constexpr char kUpdateSearchEngines[] = "WNDUpdateSearchEngines";
inline constexpr char kLocalDocuments[] = "WNDLocalDocuments";
inline constexpr char kSpyProjects[] = "WNDSpyProjects";

using Opener = std::function<void()>;

// Replaces the opener of that accessor; an empty function removes it.
void Register(const QString &accessor, Opener opener);
bool Has(const QString &accessor);
// Shows the window; false when nothing is registered under the name.
bool Open(const QString &accessor);
// Forgets every opener (tests).
void Clear();

} // namespace ShellWindows
