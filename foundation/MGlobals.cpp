#include "MGlobals.h"

#include "kCommonStrings.h"

#include <platform/Dialogs.h>
#include <platform/text.h>

namespace MGlobals {

int BoolToInt(bool value)
{
    return value ? 1 : 0;
}

bool IntToBool(int value)
{
    return value == 1;
}

int StringToInt(const QString &value)
{
    return value.compare(u"true", Qt::CaseInsensitive) == 0 || value.compare(u"yes", Qt::CaseInsensitive) == 0
               ? 1
               : 0;
}

int MsgBox(const QString &text, int code, QWidget *parent)
{
    Q_UNUSED(code);
    // Lines between the first and the last (the empty one of a double line break) are not shown.
    // Message texts part headline and explanation with carriage returns, as the localisation
    // tables hold them, whatever the platform line end.
    const QStringList lines = text.split(QLatin1Char('\r'));
    const platform::Dialogs::Button pressed =
        platform::Dialogs::messageBox(lines.first(), lines.last(), platform::Dialogs::Icon::Stop,
                                      kCommonStrings::kOK(), kCommonStrings::kCancel(), parent);
    switch (pressed) {
    case platform::Dialogs::Button::Action: return kMsgBoxAction;
    case platform::Dialogs::Button::Cancel: return kMsgBoxCancel;
    default: return kMsgBoxNone;
    }
}

} // namespace MGlobals
