// Pictures decoded ahead on other threads are the pictures Named reads itself, and a file that is missing
// or unreadable is told of and stood in for just as without the head start.
#include <foundation/Resources.h>
#include <platform/ScriptedDialogs.h>
#include <ui/DrawnPictures.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DrawnPictures, PrefetchedPicturesAreThoseReadWithoutIt)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("ORVANTA_RESOURCES");
    qputenv("ORVANTA_RESOURCES", dir.path().toUtf8());
    // One with alpha, one opaque (the start window's background is RGB), one broken, one missing.
    QImage alpha(40, 30, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 200, 30, 90));
    QPainter(&alpha).fillRect(5, 5, 10, 10, QColor(250, 0, 0, 255));
    ASSERT_TRUE(alpha.save(dir.filePath(QStringLiteral("alpha.png"))));
    QImage opaque(60, 20, QImage::Format_RGB888);
    opaque.fill(QColor(90, 100, 110));
    ASSERT_TRUE(opaque.save(dir.filePath(QStringLiteral("opaque.png"))));
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not a picture");
    broken.close();

    const QStringList names{QStringLiteral("alpha.png"), QStringLiteral("opaque.pct"), QStringLiteral("broken.png"),
                            QStringLiteral("missing.png")};
    platform::ScriptedDialogs user;
    DrawnPictures::Prefetch(names);
    EXPECT_EQ(user.count(), 0) << "a head start tells of nothing";

    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = name.endsWith(QLatin1String(".pct")) ? QStringLiteral("opaque.png") : name;
        const platform::Picture direct(Resources::GetPNGPicture(file));
        const int told = user.count();
        const std::shared_ptr<platform::Picture> named = DrawnPictures::Named(name);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->image(), direct.image());
        EXPECT_EQ(named->image().format(), direct.image().format());
        // The missing one is told of by Named, once, as it is by a plain read.
        EXPECT_EQ(user.count() - told, name == QLatin1String("missing.png") ? 1 : 0);
        EXPECT_EQ(DrawnPictures::Named(name), named) << "kept after the first use";
    }
    EXPECT_EQ(DrawnPictures::Named(QStringLiteral("alpha.png"))->Width(), 40);
    qputenv("ORVANTA_RESOURCES", saved);
}

} // namespace
