// Orvanta entry point. For now the application opens an empty main window; the application shell
// (start window, menus, settings and database start-up) grows here.
#include "Screenshots.h"

#include <platform/ui/Application.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption quitOption(QStringLiteral("quit-after-start"),
                                        QStringLiteral("Quit as soon as the main window is shown (smoke test)."));
    parser.addOption(quitOption);
    const QCommandLineOption screenshotsOption(QStringLiteral("screenshots"),
                                               QStringLiteral("Render every control into PNGs and an index.html in <dir>."),
                                               QStringLiteral("dir"));
    const QCommandLineOption withoutIndexOption(QStringLiteral("screenshots-without-index"),
                                                QStringLiteral("With --screenshots: only this scale's PNGs."));
    const QCommandLineOption checkOption(QStringLiteral("check-screenshots"),
                                         QStringLiteral("Check that the screenshots in <dir> decode and are not blank."),
                                         QStringLiteral("dir"));
    parser.addOption(screenshotsOption);
    parser.addOption(withoutIndexOption);
    parser.addOption(checkOption);
    parser.process(app);
    if (parser.isSet(screenshotsOption) || parser.isSet(checkOption)) {
        // Screenshots are pinned to one font (fonts-dejavu-core), whatever the desktop's is.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        if (parser.isSet(checkOption))
            return checkScreenshots(parser.value(checkOption));
        return renderScreenshots(parser.value(screenshotsOption), !parser.isSet(withoutIndexOption));
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(900, 600);
    window.show();

    if (parser.isSet(quitOption))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return platform::Application::exec();
}
