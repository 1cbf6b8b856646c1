#include "MenuBar1.h"

#include <ui/WindowMenuWindow.h>


namespace {

using platform::MenuItem;
using Role = MenuItem::Role;

enum class Kind { Plain, Quit, Prefs, Apple, About, CheckForUpdate, WindowEntry };

struct Row
{
    const char *parent; // a submenu parent's name, or nullptr for the menu itself
    const char *name;
    const char *caption;
    const char *shortcut;
    Kind kind = Kind::Plain;
};

// Quits through its own action: every window is asked before any closes.
class QuitMenuItem final : public MenuItem
{
public:
    using MenuItem::MenuItem;
    bool ActsByItself() const override { return true; }

protected:
    bool Action() override
    {
        platform::Window::quitApplication();
        return true;
    }
};

std::unique_ptr<MenuItem> makeItem(Kind kind)
{
    switch (kind) {
    case Kind::Quit:
        return std::make_unique<QuitMenuItem>();
    case Kind::WindowEntry:
        return std::make_unique<WindowMenuItem>(nullptr); // stands for no window: leaves at the first update
    default:
        return std::make_unique<MenuItem>();
    }
}

Role roleOf(Kind kind)
{
    switch (kind) {
    case Kind::Quit:
        return Role::Quit;
    case Kind::Prefs:
        return Role::Preferences;
    case Kind::About:
        return Role::About;
    case Kind::Apple:
    case Kind::CheckForUpdate:
        return Role::ApplicationSpecific;
    default:
        return Role::None;
    }
}

void buildMenu(MenuItem &bar, const char *name, const char *caption, std::initializer_list<Row> rows)
{
    auto title = std::make_unique<MenuItem>();
    title->setName(QString::fromLatin1(name));
    title->setAutoEnable(true);
    title->setText(QString::fromUtf8(caption));
    MenuItem &menu = bar.Append(std::move(title));
    for (const Row &row : rows) {
        auto item = makeItem(row.kind);
        item->setName(QString::fromLatin1(row.name));
        item->setAutoEnable(true);
        const QString itemName = item->Name();
        if (itemName == QLatin1String("AnalyzeAnalyze") || itemName == QLatin1String("ColumnsColumns"))
            item->setIndex(0);
        item->setText(QString::fromUtf8(row.caption));
        item->setKeyboardShortcut(QString::fromLatin1(row.shortcut));
        item->setRole(roleOf(row.kind));
        MenuItem *parent = row.parent ? menu.Child(QString::fromLatin1(row.parent)) : &menu;
        if (parent != nullptr)
            parent->Append(std::move(item));
    }
}

} // namespace

namespace MenuBar1 {

platform::MenuBar &instance()
{
    platform::MenuBar &bar = platform::MenuBar::instance();
    if (bar.root().Child(QStringLiteral("FileMenu")) == nullptr)
        bar.install(Constructor());
    return bar;
}

std::unique_ptr<platform::MenuItem> Constructor()
{
    auto bar = std::make_unique<MenuItem>();
    Untitled0(*bar);
    Untitled1(*bar);
    Untitled2(*bar);
    Untitled3(*bar);
    Untitled4(*bar);
    return bar;
}

void Untitled0(MenuItem &bar)
{
    buildMenu(bar, "FileMenu", "&File",
              {{nullptr, "FileNewGroup", "New Group", "Cmd+N"},
               {nullptr, "FileNewSmartGroup", "New Smart Group", "Cmd+Shift+N"},
               {nullptr, "UntitledSeparator2", "-", ""},
               {nullptr, "FileScanforbacklinks", "Check for Backlinks...", ""},
               {nullptr, "FileUpdateBacklinks", "Update Backlinks...", ""},
               {nullptr, "UntitledSeparator11", "-", ""},
               {nullptr, "FileDownloadSelectedWebPages", "Download Selected Web Pages...", ""},
               {nullptr, "UntitledSeparator9", "-", ""},
               {nullptr, "FileImport", "Import...", ""},
               {"FileImport", "ImportCSV", "CSV...", ""},
               {"FileImport", "ImportTextFile", "Text File...", ""},
               {nullptr, "UntitledSeparator", "-", ""},
               {nullptr, "FileExport", "Export", ""},
               {"FileExport", "ExportXML", "As XML...", "Cmd+E"},
               {"FileExport", "ExportCSV", "As CSV...", "Cmd+Shift+E"},
               {"FileExport", "ExportTSV", "As TSV...", "Cmd+Option+E"},
               {nullptr, "UntitledSeparator0", "-", ""},
               {nullptr, "FilePageSetup", "Page Setup", "Cmd+Shift+P"},
               {nullptr, "FilePrint", "Print", "Cmd+P"},
               {nullptr, "UntitledSeparator1", "-", ""},
               {nullptr, "FileClose", "Close", "Cmd+W"},
               {nullptr, "FileQuit", "&Quit", "Cmd+Q", Kind::Quit}});
}

void Untitled1(MenuItem &bar)
{
    buildMenu(bar, "EditMenu", "&Edit",
              {{nullptr, "EditUndo", "&Undo", "Cmd+Z"},
               {nullptr, "EditRedo", "Redo", "Cmd+Shift+Z"},
               {nullptr, "UntitledMenu1", "-", ""},
               {nullptr, "EditCut", "Cu&t", "Cmd+X"},
               {nullptr, "EditCopy", "&Copy", "Cmd+C"},
               {nullptr, "EditPaste", "&Paste", "Cmd+V"},
               {nullptr, "EditClear", "&Delete", ""},
               {nullptr, "EditSelectAll", "Select &All", "Cmd+A"},
               {nullptr, "UntitledMenu0", "-", ""},
               {nullptr, "EditFind", "Find", ""},
               {"EditFind", "FindFind", "Find...", "Cmd+F"},
               {"EditFind", "FindFindAgain", "Find Again...", "Cmd+G"},
               {"EditFind", "FindFindPrevious", "Find Previous...", "Cmd+D"},
               // Cmd+Shift+E is Export > As CSV's: a shortcut held by two items fires neither.
               {"EditFind", "FindUseSelectionForFind", "Use Selection For Find", ""},
               {"EditFind", "FindScrollToSelection", "Scroll To Selection", "Cmd+J"},
               {nullptr, "EditSpelling", "Spelling...", ""},
               {"EditSpelling", "SpellingSpelling", "Spelling...", "Cmd+:"},
               {"EditSpelling", "SpellingCheckSpelling", "Check Spelling", "Cmd+;"},
               {"EditSpelling", "SpellingCheckSpellingasYouType", "Check Spelling as You Type", ""},
               {nullptr, "EditSpeech", "Speech", ""},
               {"EditSpeech", "SpeechStartSpeaking", "Start Speaking", ""},
               {"EditSpeech", "SpeechStopSpeaking", "Stop Speaking", ""},
               {nullptr, "UntitledSeparator3", "-", ""},
               {nullptr, "EditPreferences", "Preferences...", "Cmd+,", Kind::Prefs},
               {nullptr, "EditSpecialCharacters", "Special Characters...", "Cmd+Shift+T"}});
}

void Untitled2(MenuItem &bar)
{
    buildMenu(bar, "ViewMenu", "View",
              {{nullptr, "ViewAnalyze", "Analyze", ""},
               {"ViewAnalyze", "AnalyzeAnalyze", "Analyze", ""},
               {nullptr, "ViewColumns", "Columns", ""},
               {"ViewColumns", "ColumnsColumns", "Columns", ""}});
}

void Untitled3(MenuItem &bar)
{
    buildMenu(bar, "WindowMenu", "Window",
              {{nullptr, "WindowMinimize", "Minimize", ""},
               {nullptr, "WindowZoom", "Zoom", ""},
               {nullptr, "UntitledSeparator7", "-", ""},
               {nullptr, "WindowManager", "Manager", "Cmd+0"},
               {nullptr, "WindowAnalyseWebsite", "Analyze Website", "Cmd+1"},
               {nullptr, "WindowCompetitorAnalysis", "Competitor Analysis", "Cmd+2"},
               {nullptr, "WindowVideoTutorials", "Video Tutorials", "Cmd+3"},
               {nullptr, "UntitledSeparator10", "-", ""},
               {nullptr, "WindowGatherWindows", "Gather Windows", ""},
               {nullptr, "WindowBringAllToFront", "Bring All To Front", ""},
               {nullptr, "UntitledSeparator8", "-", ""},
               {nullptr, "UntitledItem", "Untitled", "", Kind::WindowEntry}});
}

void Untitled4(MenuItem &bar)
{
    buildMenu(bar, "HelpMenu", "Help",
              {{nullptr, "HelpAboutOrvanta", "About Orvanta", "", Kind::About},
               {nullptr, "UntitledSeparator5", "-", "", Kind::Apple},
               {nullptr, "HelpUpdateSearchEngineScripts", "Update Search Engine Scripts...", "", Kind::Apple},
               {nullptr, "HelpCheckForUpdate", "Check For Update...", "", Kind::CheckForUpdate},
               {nullptr, "UntitledSeparator4", "-", "", Kind::Apple}});
}

platform::MenuItem *AddArrayMember(const QString &arrayName)
{
    const bool analyze = arrayName.compare(QLatin1String("AnalyzeAnalyze"), Qt::CaseInsensitive) == 0;
    if (!analyze && arrayName.compare(QLatin1String("ColumnsColumns"), Qt::CaseInsensitive) != 0)
        return nullptr;
    MenuItem *first = instance().member(arrayName, 0);
    MenuItem *submenu = first ? first->Parent() : nullptr;
    if (submenu == nullptr)
        return nullptr;
    int next = 0;
    for (int i = 0; i < submenu->Count(); ++i)
        if (submenu->Item(i)->Name().compare(arrayName, Qt::CaseInsensitive) == 0)
            next = std::max(next, submenu->Item(i)->Index() + 1);
    auto item = std::make_unique<MenuItem>();
    item->setName(analyze ? QStringLiteral("AnalyzeAnalyze") : QStringLiteral("ColumnsColumns"));
    item->setAutoEnable(true);
    item->setIndex(next);
    item->setText(analyze ? QStringLiteral("Analyze") : QStringLiteral("Columns"));
    return &submenu->Append(std::move(item));
}

} // namespace MenuBar1

namespace {
platform::MenuItem *named(const char *name)
{
    return MenuBar1::instance().item(QString::fromLatin1(name));
}
} // namespace

platform::MenuItem *FileNewGroup() { return named("FileNewGroup"); }
platform::MenuItem *FileClose() { return named("FileClose"); }
platform::MenuItem *EditUndo() { return named("EditUndo"); }
platform::MenuItem *EditCut() { return named("EditCut"); }
platform::MenuItem *EditCopy() { return named("EditCopy"); }
platform::MenuItem *EditPaste() { return named("EditPaste"); }
platform::MenuItem *EditClear() { return named("EditClear"); }
platform::MenuItem *EditSelectAll() { return named("EditSelectAll"); }
platform::MenuItem *WindowMenu() { return named("WindowMenu"); }
platform::MenuItem *WindowMinimize() { return named("WindowMinimize"); }
platform::MenuItem *WindowZoom() { return named("WindowZoom"); }

platform::MenuItem *AnalyzeAnalyze(int index)
{
    return MenuBar1::instance().member(QStringLiteral("AnalyzeAnalyze"), index);
}

platform::MenuItem *ColumnsColumns(int index)
{
    return MenuBar1::instance().member(QStringLiteral("ColumnsColumns"), index);
}
