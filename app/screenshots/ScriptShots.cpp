// The screenshot mode's scenes of the search-engine scripts: both captcha windows with a drawn code,
// the script update window installing, its success box and a failure, and the engine selection list.
#include "Screenshots.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/MainThread.h>
#include <research/scripts/XMLUpdaterStrings.h>
#include <research/scriptsui/WNDCaptcha.h>
#include <research/scriptsui/WNDUpdateSearchEngines.h>
#include <research/scriptsui/WNDYandexCaptcha.h>
#include <research/scriptsui/cLSTgroups.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

// Builds the pictures of the captcha windows, the script update window and the engine list, each
// from a function that returns a QImage. Most states are set straight into the widgets, while the
// failed download is really run against a local address. The update scenes open their window
// through updateWindow() and must close it again before they return, because Instance() hands out
// the window they all work on. Every scene follows the same order: fill the widgets, show, settle,
// grab, and only then close or destroy.
void settle()
{
    // Handling one event can post others, such as a layout that asks for a repaint, so a single
    // round could leave the window half drawn.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A captcha as the services draw one: warped letters over noise lines.
QImage captchaPicture(const QString &code, const QColor &ink, qreal scale)
{
    // The image holds 200 x 70 logical points times scale in pixels. The ratio is set before the
    // painter opens, so all coordinates below stay logical: at scale 2 the image is 400 x 140
    // pixels, yet x still runs from 0 to 200.
    QImage image(QSize(200, 70) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(7); // the same picture every run
    p.setPen(QPen(QColor(0xB8, 0xB0, 0xA0), 1.2));
    for (int i = 0; i < 9; ++i)
        p.drawLine(QPointF(random.bounded(200), random.bounded(70)), QPointF(random.bounded(200), random.bounded(70)));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    // Letters start 34 points apart: five of them stand at 18, 52, 86, 120 and 154. A sixth would
    // start at 188 and run over the right edge at 200, so codes should stay at five characters.
    for (int i = 0; i < code.size(); ++i) {
        // save() and restore() keep each letter's shift, tilt and shear from adding to the next
        // one's. Tilts alternate between -12 and 10 degrees, and the shear cycles through -0.15, 0
        // and 0.15.
        p.save();
        p.translate(18 + i * 34, 50);
        p.rotate(i % 2 == 0 ? -12 : 10);
        p.shear(0.15 * (i % 3 - 1), 0);
        p.drawText(0, 0, code.mid(i, 1));
        p.restore();
    }
    p.setPen(QPen(ink, 2));
    QPainterPath wave;
    wave.moveTo(8, 38);
    wave.cubicTo(60, 10, 120, 66, 192, 30);
    p.drawPath(wave);
    return image;
}

QImage captcha(bool yandex)
{
    // Held through the common base class, so one path fills both kinds of window. The window is
    // destroyed on return, after its picture has been copied into the image.
    std::unique_ptr<CaptchaWindow> window;
    if (yandex)
        window = std::make_unique<WNDYandexCaptcha>();
    else
        window = std::make_unique<WNDCaptcha>();
    const qreal scale = qApp->devicePixelRatio();
    window->setPicture(captchaPicture(yandex ? QStringLiteral("ж4k9z") : QStringLiteral("q7mx2"),
                                      yandex ? QColor(0x8A, 0x1C, 0x1C) : QColor(0x1A, 0x3D, 0x7A), scale));
    window->TextField1->setText(yandex ? QStringLiteral("ж4k") : QStringLiteral("q7m"));
    showActive(*window);
    // Focus is requested after the window has been shown and made active, and before the events
    // are processed.
    window->TextField1->setFocus();
    settle();
    return window->grab().toImage();
}

WNDUpdateSearchEngines *updateWindow()
{
    WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::Instance();
    window->Show();
    return window;
}

// Ends an update scene: the picture is taken first, since the window pointer must not be used
// after the close.
QImage finishShot(WNDUpdateSearchEngines *window)
{
    showActive(*window);
    settle();
    const QImage shot = window->grab().toImage();
    window->close();
    // Deferred deletions are delivered here explicitly, because processEvents() does not normally
    // carry them out. A window that deletes itself on close is then gone before the next scene
    // asks for Instance().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shot;
}

QImage installing()
{
    WNDUpdateSearchEngines *window = updateWindow();
    window->PBUpdate->setEnabled(false);
    // No installer runs; the bar is simply set to 87 of 214, about 41 percent.
    window->ProgressBar1->setRange(0, 214);
    window->ProgressBar1->setValue(87);
    window->LBLStatus->setText(QStringLiteral("Downloaded"));
    return finishShot(window);
}

QImage failure()
{
    WNDUpdateSearchEngines *window = updateWindow();
    window->PBUpdate->setEnabled(false);
    // A range of 0 to 1 with value 0 draws an empty bar. A range of 0 to 0 would make Qt show its
    // busy indicator instead.
    window->ProgressBar1->setRange(0, 1);
    window->ProgressBar1->setValue(0);
    window->LBLStatus->setText(XMLUpdaterStrings::kXMLDialogErrorUpdatingScripts()
                               + QStringLiteral("Item 12 (\"Bing Türkiye\"), line 58: the address is no http:// or "
                                                "https:// address with a host."));
    return finishShot(window);
}

// A real download that finds no server (nothing listens on the discard port): the status names the
// error, the bar is empty again and Update can be pressed again.
QImage downloadFailed()
{
    // The user's setting is kept and written back once the wait is over, so the local address
    // stays in force for the whole attempt.
    const QString key = QString::fromLatin1(PreferenceKeys::kScriptServer);
    const QString before = Preferences::StringValue(key, QString());
    Preferences::setStringValue(key, QStringLiteral("http://127.0.0.1:9"));
    WNDUpdateSearchEngines *window = updateWindow();
    window->PBUpdate->click();
    // The button being enabled again is the sign that the attempt has ended; the wait is limited
    // to ten seconds.
    platform::waitUntil([window] { return window->PBUpdate->isEnabled(); }, QDeadlineTimer(10000));
    Preferences::setStringValue(key, before);
    return finishShot(window);
}

// The box over the window that asked, as the user sees it when the update has committed.
QImage successBox()
{
    WNDUpdateSearchEngines *window = updateWindow();
    window->PBUpdate->setEnabled(false);
    window->ProgressBar1->setRange(0, 7);
    window->ProgressBar1->setValue(7);
    window->LBLStatus->setText(QStringLiteral("Downloaded"));
    showActive(*window);
    const QString text = XMLUpdaterStrings::SuccessText({"Google Österreich", "Google Schweiz", "Bing Deutschland", "Yandex Türkiye",
                                                         "Seznam CZ", "Naver KR", "Baidu CN", "Yahoo Japan"});
    // The text must contain a double carriage return: the part before it becomes the message, the
    // part after it the smaller informative text. The + 2 below skips both characters.
    const qsizetype split = text.indexOf(QLatin1String("\r\r"));
    QImage question;
    {
        QMessageBox box(window); // gone before the window closes and deletes its children
        box.setIcon(QMessageBox::Information);
        box.setText(text.left(split));
        box.setInformativeText(text.mid(split + 2));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.show();
        settle();
        question = box.grab().toImage();
        box.hide();
    }
    // The box is a window of its own and not part of window->grab(), so both are put together on a
    // 560 x 420 canvas. A window 442 wide starts at (560 - 442) / 2 = 59.
    const qreal scale = qApp->devicePixelRatio();
    QImage shot(QSize(560, 420) * scale, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(scale);
    shot.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&shot);
    painter.drawImage(QPoint((560 - window->width()) / 2, 0), window->grab().toImage());
    // The veil goes on after the window and before the box, so only what lies behind the box is
    // dimmed.
    painter.fillRect(QRect(0, 0, 560, 420), QColor(0, 0, 0, 40));
    const QSize size = question.size() / question.devicePixelRatio();
    // qMax keeps the top of a box taller than 420 points inside the picture.
    const QPoint at((560 - size.width()) / 2, qMax(0, (420 - size.height()) / 2));
    painter.drawImage(at, question);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(QRect(at - QPoint(1, 1), size + QSize(1, 1)));
    painter.end();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shot;
}

QImage selectionList()
{
    QWidget frame;
    frame.setFixedSize(280, 430);
    frame.setAutoFillBackground(true);
    auto *list = new cLSTgroups(&frame);
    list->setGeometry(10, 10, 260, 410);
    list->setHeading(0, QStringLiteral("Search Engines"));
    list->setHasHeading(true);
    const QList<std::pair<QString, QStringList>> countries = {
        {QStringLiteral("United States"), {"Google US", "Bing US", "Yahoo US"}},
        {QStringLiteral("United Kingdom"), {"Google UK", "Bing UK", "Yahoo UK"}},
        {QStringLiteral("Germany"), {"Google DE", "Bing DE"}},
        {QStringLiteral("France"), {"Google FR", "Bing FR"}},
        {QStringLiteral("Canada"), {"Google CA"}},
        {QStringLiteral("Australia"), {"Google AU", "Bing AU"}},
    };
    // Ids run on across the countries: United States 1 to 3, United Kingdom 4 to 6, Germany 7 and
    // 8, and so on up to 13.
    qint64 next = 1;
    QHash<QString, QList<qint64>> ids;
    for (const auto &[country, engines] : countries) {
        list->AddGroup(country);
        for (int i = 0; i < engines.size(); ++i)
            ids[country] << next++;
    }
    // Fills a country when its row is expanded. The captured countries and ids are locals of this
    // function, so rows may be expanded only while it runs.
    list->onExpandRow = [list, &countries, &ids](int row, bool) {
        for (const auto &[country, engines] : countries) {
            if (country != list->Cell(row, 0))
                continue;
            for (int i = 0; i < engines.size(); ++i) {
                list->AddRow(engines.at(i));
                // LastIndex() means the row just added, so the tag has to be set before the next
                // AddRow().
                list->setCellTag(list->LastIndex(), 0, QString::number(ids[country].at(i)));
            }
        }
    };
    // Goes from the bottom up, because expanding a row adds rows below it: the indexes still to be
    // visited stay valid, and new engine rows are not visited.
    for (int r = list->ListCount() - 1; r >= 0; --r) {
        const QString country = list->Cell(r, 0);
        if (country != QLatin1String("Germany") && country != QLatin1String("Canada"))
            list->setExpanded(r, true);
    }
    // Selects ids 1, 2, 3, 4 and 6. Id 5, Bing UK, is left out, which gives the United Kingdom its
    // mixed state.
    list->SelectRows(ids[QStringLiteral("United States")] + QList<qint64>{ids[QStringLiteral("United Kingdom")].at(0),
                                                                         ids[QStringLiteral("United Kingdom")].at(2)});
    list->setListIndex(list->getRowByText(QStringLiteral("Bing UK"), 0));
    showActive(frame);
    settle();
    return frame.grab().toImage();
}

} // namespace

// Entries hold functions, so building the list opens no window.
QList<ScreenshotScene> scriptScenes()
{
    return {
        {QStringLiteral("captcha-google"),
         QStringLiteral("The Google captcha window with a drawn code and the first three characters typed."),
         [] { return captcha(false); }, 556},
        {QStringLiteral("captcha-yandex"),
         QStringLiteral("The Yandex captcha window with a drawn code (Cyrillic included) and part of it typed."),
         [] { return captcha(true); }, 556},
        {QStringLiteral("scripts-update-installing"),
         QStringLiteral("The script update window while the installer writes the downloaded scripts: 87 of 214 items."),
         installing, 442},
        {QStringLiteral("scripts-update-success"),
         QStringLiteral("The success box after an update that added eight engines: six named, \"2 more\"."), successBox, 560},
        {QStringLiteral("scripts-update-failure"),
         QStringLiteral("The script update window after a refused document: the bad item is named with its line and reason."),
         failure, 442},
        {QStringLiteral("scripts-update-download-failed"),
         QStringLiteral("The script update window after the script server could not be reached: the connection error in the "
                        "status line, the bar stopped and empty, Update enabled again."),
         downloadFailed, 442},
        {QStringLiteral("scripts-engine-list"),
         QStringLiteral("The engine selection list: six countries, the United States checked, the United Kingdom mixed, Germany "
                        "and Canada collapsed."),
         selectionList, 280},
    };
}
