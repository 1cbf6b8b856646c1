// The WebEngine view comes as a module with the first report view: a process that makes none maps no
// Chromium, and a module that is missing or of another build is refused with a reason, not called.
#include <ui/htmlviewer/HTMLViewer.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Before main, so before any test could have made a view.
const bool mappedAtStart = webEngineMapped();

TEST(WebViewModule, WebEngineIsMappedOnlyOnceTheFirstViewIsMade)
{
    EXPECT_FALSE(mappedAtStart) << "linked into the program: a start would map it without a view";
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (webEngineMapped())
        GTEST_SKIP() << "a view was made earlier in this process (ctest runs each test on its own)";
    HTMLViewer view;
    EXPECT_TRUE(view.loadError().isEmpty()) << view.loadError().toStdString();
    EXPECT_TRUE(webEngineMapped());
}

TEST(WebViewModule, AMissingOrForeignModuleIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("liborvanta_webview.so"));
    const QString notALibrary = dir.filePath(QStringLiteral("text.so"));
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library");
    text.close();
    // A real shared library without the entry point.
    const QString foreign = QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1");
    ASSERT_TRUE(QFile::exists(foreign));

    QString error;
    EXPECT_EQ(webview::loadModule({missing, notALibrary, foreign}, error), nullptr);
    EXPECT_TRUE(error.contains(missing + QStringLiteral(" (missing)"))) << error.toStdString();
    EXPECT_TRUE(error.contains(notALibrary)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("a module of another build"))) << error.toStdString();
    // The next candidate that holds the module is taken.
    EXPECT_NE(webview::loadModule({missing, HTMLViewer::moduleCandidates().constLast()}, error), nullptr);
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
