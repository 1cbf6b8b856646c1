// Orvanta entry point. For now the application opens an empty main window; the application shell
// (start window, menus, settings and database start-up) grows here.
#include <platform/ui/Application.h>

#include <QApplication>
#include <QCommandLineParser>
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
    parser.process(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.resize(900, 600);
    window.show();

    if (parser.isSet(quitOption))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return platform::Application::exec();
}
