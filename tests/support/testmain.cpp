// Test entry point: the application object (offscreen in ctest) so that widgets, timers and sockets work.
// Test bodies run on the main thread holding the cooperative lock, as the application's own code does.
#include <platform/Dialogs.h>
#include <platform/ui/Application.h>

#include <gtest/gtest.h>

#include <QFont>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ORVANTA_RESOURCES"))
        qputenv("ORVANTA_RESOURCES", ORVANTA_TEST_RESOURCES);
    platform::Application app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // Text measures and pixels in widget tests are pinned to one font (fonts-dejavu-core).
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    // A box asked for during a paint is a fault of the code that paints, whatever the test checks.
    platform::Dialogs::setAskedInPaintHandler([](const platform::Dialogs::Request &request) {
        ADD_FAILURE() << "a dialog was asked for during a paint: "
                      << qUtf8Printable(request.message.isEmpty() ? request.title : request.message);
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
