#pragma once

#include <research/scripts/SESocket.h>

// The captcha prompt of the application: a WNDCaptcha or WNDYandexCaptcha, modal to the front window,
// per captcha page; when it hides itself its OK goes to the socket and the window is discarded.
namespace CaptchaWindows {

SECaptchaPrompt Prompt();

} // namespace CaptchaWindows
