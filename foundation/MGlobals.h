#pragma once

#include <QString>

class QWidget;

// Flag conversions for database columns and settings, and the confirmation box asked before a
// running scan is stopped or a report template is deleted.
namespace MGlobals {

// Results of MsgBox.
constexpr int kMsgBoxAction = 6; // the OK (default) button
constexpr int kMsgBoxCancel = 7;
constexpr int kMsgBoxNone = 0;   // closed another way

int BoolToInt(bool value);
// Only exactly 1 is true.
bool IntToBool(int value);
// 1 for "true" or "yes" in any letter case, else 0; digits are not read ("1" gives 0).
int StringToInt(const QString &value);

// Shows `text` with the stop icon and OK and Cancel buttons, modal to `parent` (nil: the application),
// and returns kMsgBoxAction, kMsgBoxCancel or kMsgBoxNone. The text is a headline and an explanation
// joined by a carriage return: the first line is the message and the last the explanation; a text
// without one shows in both places. `code` is accepted for the callers' sake and has no effect.
// Goes through the dialog service, so tests answer it with its responder.
int MsgBox(const QString &text, int code, QWidget *parent = nullptr);

} // namespace MGlobals
