// Test entry point: the application object (offscreen in ctest) so that widgets, timers and sockets work.
// Test bodies run on the main thread holding the cooperative lock, as the application's own code does.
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
