/*
 * Builds the menu from a snapshot of the control's state and turns a chosen item back into a
 * command. The two halves are tied only by the item texts, so an item added to build needs its
 * entry in commandOf as well.
 */
#include "UndoPopup.h"

#include "CrashTexts.h"
#include "GlobalMethods.h"

#include <foundation/kCommonStrings.h>

namespace UndoPopup {

std::unique_ptr<platform::MenuItem> build(const State &s)
{
    auto root = std::make_unique<platform::MenuItem>();
    const bool selected = s.selectionLength != 0;
    const auto add = [](platform::MenuItem &parent, const QString &text, bool enabled) {
        GlobalMethods::AppendZorp(parent, text, QString(), enabled, nullptr, false, QString(), true);
    };
    if (s.withUndo) {
        add(*root, kMenuStrings::kUndo(), !s.readOnly && s.canUndo);
        GlobalMethods::AddSeparatorZorp(*root);
    }
    add(*root, kCommonStrings::kCut(), !s.readOnly && selected && !s.password);
    // Copy needs no write access, so a read-only control keeps it. Delete stays available for
    // masked input, since it puts nothing on the clipboard.
    add(*root, kCommonStrings::kCopy(), selected && !s.password);
    add(*root, kCommonStrings::kPaste(), !s.readOnly && s.clipboardHasText);
    add(*root, kCommonStrings::KDelete(), !s.readOnly && selected);
    GlobalMethods::AddSeparatorZorp(*root);
    // With 5 characters the item is on when 2 are selected and off when all 5 are; an empty text
    // turns it off too.
    add(*root, kCommonStrings::kSelectAll(), s.selectionLength != s.textLength && s.textLength != 0);
    GlobalMethods::AddSeparatorZorp(*root);
    auto speech = std::make_unique<platform::MenuItem>(kTesselConstants::Speech());
    add(*speech, kCommonStrings::kStartSpeaking(), s.textLength != 0);
    add(*speech, kCommonStrings::kStopSpeaking(), true);
    root->Append(std::move(speech));
    return root;
}

Command commandOf(const QString &text)
{
    const std::pair<QString, Command> order[] = {
        {kMenuStrings::kUndo(), Command::Undo},           {kCommonStrings::kCut(), Command::Cut},
        {kCommonStrings::kCopy(), Command::Copy},         {kCommonStrings::kPaste(), Command::Paste},
        {kCommonStrings::KDelete(), Command::Delete},     {kCommonStrings::kSelectAll(), Command::SelectAll},
        {kCommonStrings::kStartSpeaking(), Command::StartSpeaking},
        {kCommonStrings::kStopSpeaking(), Command::StopSpeaking}};
    // The first match wins, so texts that differ only in letter case would give the earlier
    // command. No match gives None, which runEdit ignores.
    for (const auto &[itemText, command] : order)
        if (text.compare(itemText, Qt::CaseInsensitive) == 0)
            return command;
    return Command::None;
}

} // namespace UndoPopup
