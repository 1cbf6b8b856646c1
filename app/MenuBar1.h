#pragma once

#include <platform/ui/MenuItem.h>

#include <memory>

// The application's one menu bar: File, Edit, View, Window and Help, built once in code and installed
// in the UI layer's menu bar (platform::MenuBar), which shows it in every window that attaches.
// "Cmd" in a shortcut is Ctrl and "Option" Alt; the application-menu kinds keep their place and carry
// menu roles.
namespace MenuBar1 {

// The bar, made and installed on first use.
platform::MenuBar &instance();
// Builds a fresh tree: Untitled0 to Untitled4 in order.
std::unique_ptr<platform::MenuItem> Constructor();
void Untitled0(platform::MenuItem &bar); // File
void Untitled1(platform::MenuItem &bar); // Edit
void Untitled2(platform::MenuItem &bar); // View
void Untitled3(platform::MenuItem &bar); // Window
void Untitled4(platform::MenuItem &bar); // Help

// A further member of an item array ("AnalyzeAnalyze", "ColumnsColumns"), appended after the last
// one in the array's submenu with the next free index; nil for another name.
platform::MenuItem *AddArrayMember(const QString &arrayName);

} // namespace MenuBar1

// Item accessors of the installed bar, by name (case ignored); nil when the bar holds no such item.
platform::MenuItem *FileNewGroup();
platform::MenuItem *FileClose();
platform::MenuItem *EditUndo();
platform::MenuItem *EditCut();
platform::MenuItem *EditCopy();
platform::MenuItem *EditPaste();
platform::MenuItem *EditClear();
platform::MenuItem *EditSelectAll();
platform::MenuItem *WindowMenu();
platform::MenuItem *WindowMinimize();
platform::MenuItem *WindowZoom();
platform::MenuItem *AnalyzeAnalyze(int index);
platform::MenuItem *ColumnsColumns(int index);
