#include "captchawindows.h"

#include "WNDCaptcha.h"
#include "WNDYandexCaptcha.h"

#include <QApplication>

namespace CaptchaWindows {

SECaptchaPrompt Prompt()
{
    return [](const SECaptchaRequest &request, std::function<void(bool ok)> finished) {
        QWidget *parent = QApplication::activeWindow();
        CaptchaWindow *window = nullptr;
        if (request.kind == SECaptchaRequest::Kind::Google) {
            auto *google = new WNDCaptcha(parent);
            window = google;
            QObject::connect(window, &QDialog::finished, window, [window, finished](int) {
                window->deleteLater();
                finished(window->OK);
            });
            google->ShowMe(request.url, request.body, request.headers);
        } else {
            auto *yandex = new WNDYandexCaptcha(parent);
            window = yandex;
            QObject::connect(window, &QDialog::finished, window, [window, finished](int) {
                window->deleteLater();
                finished(window->OK);
            });
            yandex->ShowMe(request.url, request.body, request.headers, request.cookie);
        }
    };
}

} // namespace CaptchaWindows
