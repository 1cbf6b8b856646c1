// The image preview: its paint geometry, the spinner and fetches from a loopback server.
#include "LocalFixture.h"

#include <local/cSockGetRemoteImage.h>
#include <local/ui/cPreviewCanvas.h>
#include <platform/ui/Window.h>

#include <QBuffer>

namespace {

// Encodes a one-colour picture in memory. The buffer writes straight into bytes, so the data is
// complete once save returns.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x7D, 0xD2));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(Preview, PicturesAreFittedWithoutEnlargingAndCentred)
{
    struct Case
    {
        QSize picture, canvas;
        QRect drawn;
    };
    // 638 x 300 is halved to fit the width, giving 319 x 150 with (294 - 150) / 2 = 72 above it.
    // 200 x 100 fits as it is and is only centred, 119 / 2 rounding down to 59. 300 x 900 is bound
    // by its height: 294 / 900 makes it 98 wide, with 110 to its left.
    const Case cases[] = {
        {{638, 300}, {319, 294}, {0, 72, 319, 150}},
        {{200, 100}, {319, 294}, {59, 97, 200, 100}},
        {{300, 900}, {319, 294}, {110, 0, 98, 294}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cPreviewCanvas::PictureRect(c.picture, c.canvas), c.drawn);
}

TEST(Preview, SpinnerWrapsAfter24FramesAndMessagesAnswerFalse)
{
    cPreviewCanvas canvas;
    for (int tick = 1; tick <= 25; ++tick) {
        EXPECT_FALSE(canvas.SendMessage(QStringLiteral("update-state"), 0));
        // Frames run from 1 to 24 and wrap to 1, not to 0, which is the state without a spinner.
        EXPECT_EQ(canvas.State(), tick == 25 ? 1 : tick);
    }
    EXPECT_FALSE(canvas.SendMessage(QStringLiteral("got-image"), QImage(4, 4, QImage::Format_RGB32)));
    // An arriving picture also stops the spinner.
    EXPECT_EQ(canvas.State(), 0);
    EXPECT_FALSE(canvas.thePicture().isNull());
    // An unknown message must leave the picture alone.
    EXPECT_FALSE(canvas.SendMessage(QStringLiteral("something else"), 1));
    EXPECT_FALSE(canvas.thePicture().isNull());
    EXPECT_FALSE(canvas.SendMessage(QStringLiteral("error"), 404));
    EXPECT_TRUE(canvas.thePicture().isNull());
}

TEST(Preview, ItPaintsThePictureOrNoPicture)
{
    platform::Window window;
    // Deleted by the window, its parent.
    auto *canvas = new cPreviewCanvas(&window);
    canvas->setGeometry(0, 0, 319, 294);
    window.resize(319, 294);
    window.show();
    // The first case of the geometry test, so the picture should cover rows 72 to 221.
    QImage red(638, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    canvas->SetPicture(red);
    QImage shot = canvas->grab().toImage();
    // Row 71 is the last one above the picture and shows the window colour.
    EXPECT_EQ(shot.pixelColor(5, 71 + 0), canvas->palette().color(QPalette::Window));
    EXPECT_EQ(shot.pixelColor(5, 80), QColor(Qt::red));
    // The picture's bottom right pixel: 319 - 1 and 72 + 150 - 1.
    EXPECT_EQ(shot.pixelColor(318, 221), QColor(Qt::red));
    canvas->SetPicture(QImage());
    shot = canvas->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::white));
}

// One fetch against the loopback server: what reached the receiver.
struct Outcome final : messenger
{
    // Keeps only the latest message. A name that is no longer empty is the sign that the fetch has
    // reported.
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        this->name = name;
        this->value = value;
        return false;
    }
    QString name;
    QVariant value;
};

TEST(Preview, FetchesReportWhatTheServerAnswered)
{
    const QByteArray picture = png(40, 30);
    // Counts the requests that end in the redirect loop.
    int hops = 0;
    testsupport::LocalHttpServer server([&](const testsupport::HttpRequest &request) {
        const QByteArray target = request.target;
        if (target == "/pic.png")
            return testsupport::HttpResponse::ok(picture);
        if (target == "/missing.png")
            return testsupport::HttpResponse::withStatus(404);
        // A relative target: seen from /images/moved.png it means /pic.png, so it works only when
        // resolved against the address just asked.
        if (target == "/images/moved.png")
            return testsupport::HttpResponse::redirect(302, "../pic.png");
        if (target == "/page.html")
            return testsupport::HttpResponse::ok("<html><body>no picture</body></html>");
        ++hops;
        return testsupport::HttpResponse::redirect(301, "/loop");
    });
    struct Case
    {
        const char *path;
        const char *name;
        int code; // for "error"
    };
    // /page.html arrives with a good status but can't be decoded, which is reported as -3. The
    // loop ends with the status of its last redirect.
    const Case cases[] = {
        {"/pic.png", "got-image", 0},
        {"/missing.png", "error", 404},
        {"/images/moved.png", "got-image", 0},
        {"/page.html", "error", -3},
        {"/loop", "error", 301},
    };
    for (const Case &c : cases) {
        // Declared before the socket and so destroyed after it, which keeps the receiver alive as
        // long as the socket.
        Outcome outcome;
        cSockGetRemoteImage socket;
        socket.GetImage(server.url(QString::fromLatin1(c.path)), &outcome);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !outcome.name.isEmpty(); })) << c.path;
        EXPECT_EQ(outcome.name, QString::fromLatin1(c.name)) << c.path;
        if (outcome.name == QLatin1String("got-image"))
            EXPECT_EQ(outcome.value.value<QImage>().size(), QSize(40, 30));
        else
            EXPECT_EQ(outcome.value.toInt(), c.code) << c.path;
    }
    // The first request plus one for each redirect followed.
    EXPECT_EQ(hops, cSockGetRemoteImage::kMaximumRedirects + 1);
}

TEST(Preview, ASilentServerEndsAsNoPicture)
{
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &) {
        testsupport::HttpResponse r;
        r.mode = testsupport::HttpResponse::Mode::Silent;
        return r;
    });
    cPreviewCanvas canvas;
    canvas.GetRemoteImage(server.url(QStringLiteral("/slow.png")));
    // The fetch counts as running as soon as the call returns.
    EXPECT_TRUE(canvas.fetching());
    // No answer comes, so the fetch has to end by itself; the longer wait leaves it time for that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !canvas.fetching(); }, 30000));
    EXPECT_TRUE(canvas.thePicture().isNull());
    EXPECT_EQ(canvas.State(), 0);
}

TEST(Preview, ASupersededFetchIsDropped)
{
    const QByteArray small = png(10, 10);
    const QByteArray big = png(50, 20);
    testsupport::LocalHttpServer server([&](const testsupport::HttpRequest &request) {
        if (request.target == "/first.png") {
            testsupport::HttpResponse r = testsupport::HttpResponse::ok(small);
            return r;
        }
        return testsupport::HttpResponse::ok(big);
    });
    cPreviewCanvas canvas;
    canvas.GetRemoteImage(server.url(QStringLiteral("/first.png")));
    // Asked for before the test waits for the first answer, so it takes the first one's place.
    canvas.GetRemoteImage(server.url(QStringLiteral("/second.png")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !canvas.fetching(); }));
    // Goes on waiting after the second picture is in, so that a late answer to the first could
    // still show up as 10 x 10.
    ASSERT_TRUE(testsupport::outlast(200));
    EXPECT_EQ(canvas.thePicture().size(), QSize(50, 20));
}

TEST(Preview, PicturesBeyondTheAllocationLimitAreRefused)
{
    // A PNG header announcing 60000 x 60000 pixels: decoding would need far more than the limit.
    QByteArray header = png(1, 1);
    // In a PNG, bytes 16 to 19 hold the width and 20 to 23 the height, highest byte first: 0xEA60
    // is 60000. At four bytes a pixel that would be 14.4 GB.
    header[16] = 0; header[17] = 0; header[18] = char(0xEA); header[19] = 0x60;
    header[20] = 0; header[21] = 0; header[22] = char(0xEA); header[23] = 0x60;
    EXPECT_TRUE(cSockGetRemoteImage::decode(header).isNull());
    // The counterpart: an ordinary small picture still decodes.
    EXPECT_FALSE(cSockGetRemoteImage::decode(png(3, 3)).isNull());
}

} // namespace
