#pragma once

#include <platform/Dialogs.h>

namespace platform {

// Plugs the widget halves of the core services in: real dialogs, the beep, help tags as tooltips.
// The application object calls it when it is made.
void installWidgetServices();

namespace Dialogs {
Response showReal(const Request &request);
}

} // namespace platform
