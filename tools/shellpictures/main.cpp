// Draws the application shell's pictures with QPainter (lettering needs a font, which the picture script
// has not): the start window's background, the logo at 1x and 2x, the three tile icons at double
// resolution and the desktop icon sizes made from AppIcon.png.
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// A new QImage has undefined contents, so it must be cleared before shapes with soft edges are
// blended onto it.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Opaque (RGB, no alpha): it decodes in a fraction of the time at start-up.
QImage background(int scale)
{
    // The drawing coordinates are those of the double-size picture. Scale 2 gives 1404 x 894
    // pixels, scale 1 gives 702 x 447.
    const int w = 1404, h = 894;
    QImage image(w / 2 * scale, h / 2 * scale, QImage::Format_RGB32);
    QPainter p(&image);
    prepare(p);
    // The divisor is a double because 1 / 2 in integers would be 0 and nothing would be drawn at
    // scale 1.
    p.scale(scale / 2.0, scale / 2.0);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, QColor(0x5B, 0x64, 0x72));
    fill.setColorAt(1, QColor(0x26, 0x2B, 0x33));
    p.fillRect(QRect(0, 0, w, h), fill);
    QRadialGradient glow(w / 2.0, h * 0.18, w * 0.55);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    // The glow fades to full transparency, so it lightens the gradient below it instead of
    // replacing it.
    p.fillRect(QRect(0, 0, w, h), glow);
    // Faint rising lines: a chart of rankings behind the tiles.
    p.setPen(QPen(QColor(255, 255, 255, 18), 3));
    for (int k = 0; k < 5; ++k) {
        QPainterPath path;
        path.moveTo(0, h * (0.95 - 0.05 * k));
        // 1404 is 78 steps of 18, so the last point falls exactly on the right edge.
        for (int x = 0; x <= w; x += 18)
            path.lineTo(x, h * (0.95 - 0.05 * k) - x * (0.22 + 0.05 * k) - 22 * std::sin(x / (70.0 + 13 * k)));
        p.drawPath(path);
    }
    p.end();
    return image;
}

// Draws the handle first, so that the ring covers its inner end. The factor 0.72 is slightly more
// than the cosine of 45 degrees, which puts the start of the handle just outside the circle's
// centre line.
void magnifier(QPainter &p, QPointF centre, double radius, QColor ring, QColor glass)
{
    // Added to both x and y, so the handle is about 1.34 radii long. In the logo, with radius 30,
    // it runs from (73.6, 75.6) to (102.1, 104.1) and stays clear of the text at x 122.
    const double handle = radius * 0.95;
    p.setPen(QPen(ring, radius * 0.38, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(radius * 0.72, radius * 0.72), centre + QPointF(radius * 0.72 + handle, radius * 0.72 + handle));
    p.setPen(QPen(ring, radius * 0.24));
    p.setBrush(glass);
    p.drawEllipse(centre, radius, radius);
}

QImage logo(int scale)
{
    QImage image = blank(449 * scale, 127 * scale);
    QPainter p(&image);
    prepare(p);
    // All coordinates below are in units of the 449 x 127 logo; the scale alone decides the
    // pixels.
    p.scale(scale, scale);
    magnifier(p, {52, 54}, 30, QColor(0xFF, 0xFF, 0xFF), QColor(0x5A, 0x9B, 0xE6, 200));
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setBold(true);
    name.setPixelSize(64);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    // As a path, the same letters can be filled twice, first as a shadow and then with a gradient.
    QPainterPath text;
    text.addText(122, 78, name, QStringLiteral("Orvanta"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    // The shadow lies 2 units lower and has to be drawn before the letters, or it would darken
    // them.
    p.drawPath(text.translated(0, 2));
    QLinearGradient letters(0, 24, 0, 80);
    letters.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    letters.setColorAt(1, QColor(0xD8, 0xE4, 0xF2));
    p.setBrush(letters);
    p.drawPath(text);
    QFont tagline(QStringLiteral("DejaVu Sans"));
    tagline.setPixelSize(15);
    p.setFont(tagline);
    // Text is drawn with the pen, which was switched off for the letters above.
    p.setPen(QColor(0xE2, 0xE8, 0xF0));
    p.drawText(QRectF(124, 90, 322, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Search engine optimization made clear"));
    return image;
}

QImage websiteIcon()
{
    QImage image = blank(128, 128);
    QPainter p(&image);
    prepare(p);
    p.setPen(QPen(QColor(0xE8, 0xEE, 0xF6), 4));
    p.setBrush(QColor(0xF7, 0xF9, 0xFC));
    p.drawRoundedRect(QRectF(10, 18, 96, 84), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3F, 0x7F, 0xD8));
    p.drawRoundedRect(QRectF(12, 20, 92, 16), 6, 6);
    p.setBrush(QColor(0xB8, 0xC6, 0xDA));
    // Four text lines at y 46, 59, 72 and 85, alternately 70 and 52 wide; the last ends at 91,
    // above the page's lower edge at 102.
    for (int row = 0; row < 4; ++row)
        p.drawRoundedRect(QRectF(22, 46 + row * 13, row % 2 ? 52 : 70, 6), 3, 3);
    // A rising arrow: better rankings.
    p.setPen(QPen(QColor(0x3C, 0xB0, 0x4A), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{58, 110}, {80, 88}, {94, 98}, {118, 70}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xB0, 0x4A));
    // The head is a separate triangle over the line's last point (118, 70), which hides the round
    // cap there.
    p.drawPolygon(QPolygonF{{106, 64}, {124, 60}, {122, 80}});
    return image;
}

QImage globeCheckIcon()
{
    QImage image = blank(128, 128);
    QPainter p(&image);
    prepare(p);
    // The light centre lies up and to the left of the disc's centre (60, 62), which makes the disc
    // look like a ball.
    QRadialGradient sea(52, 48, 64);
    sea.setColorAt(0, QColor(0x7F, 0xC0, 0xF5));
    sea.setColorAt(1, QColor(0x1F, 0x5F, 0xB8));
    p.setPen(QPen(QColor(0xE8, 0xF1, 0xFB), 3));
    p.setBrush(sea);
    p.drawEllipse(QPointF(60, 62), 50, 50);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(60, 62), 22, 50);
    p.drawLine(QPointF(10, 62), QPointF(110, 62));
    // At 24 units from the centre the disc reaches from about x 16 to 104, so both parallels end
    // just inside its edge.
    p.drawLine(QPointF(18, 38), QPointF(102, 38));
    p.drawLine(QPointF(18, 86), QPointF(102, 86));
    // The check badge: links found and verified.
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 4));
    p.setBrush(QColor(0x3C, 0xB0, 0x4A));
    // Drawn after the globe to cover it. With half its outline the badge reaches 96 + 24 + 2 =
    // 122, inside the 128 pixels.
    p.drawEllipse(QPointF(96, 96), 24, 24);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{84, 96}, {93, 105}, {108, 87}});
    return image;
}

QImage movieIcon()
{
    QImage image = blank(128, 128);
    QPainter p(&image);
    prepare(p);
    p.setPen(QPen(QColor(0xE8, 0xEE, 0xF6), 4));
    p.setBrush(QColor(0x2B, 0x30, 0x38));
    p.drawRoundedRect(QRectF(8, 22, 112, 84), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF4, 0xF7));
    // The holes run from x 16 to 114 within a body from 8 to 120. Both rows keep 6 units from the
    // body's edge: 28 - 22 at the top and 106 - 100 at the bottom.
    for (int k = 0; k < 7; ++k) {
        p.drawRoundedRect(QRectF(16 + k * 15, 28, 8, 7), 2, 2);
        p.drawRoundedRect(QRectF(16 + k * 15, 93, 8, 7), 2, 2);
    }
    p.setBrush(QColor(0xE0, 0x4E, 0x3C));
    p.drawEllipse(QPointF(64, 64), 22, 22);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // The corners average x 63.7, so the triangle looks centred in the circle although its box
    // lies to the right.
    p.drawPolygon(QPolygonF{{57, 52}, {57, 76}, {77, 64}});
    return image;
}

bool save(const QImage &image, const QString &path)
{
    // The desktop icons go into nested folders, which are created here; QImage does not create
    // them when saving.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's font handling needs the application object, so it comes before any drawing.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta_shell_pictures <resources folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = save(background(2), out.filePath(QStringLiteral("Splash Window-grey- @2x.png")));
    // save stands before ok, so one failed picture does not keep the later ones from being
    // written, while the failure is still remembered.
    ok = save(background(1), out.filePath(QStringLiteral("Splash Window-grey-.png"))) && ok;
    ok = save(logo(1), out.filePath(QStringLiteral("splash-text-source@1x.png"))) && ok;
    ok = save(logo(2), out.filePath(QStringLiteral("splash-text-source@2x.png"))) && ok;
    ok = save(websiteIcon(), out.filePath(QStringLiteral("website.png"))) && ok;
    ok = save(globeCheckIcon(), out.filePath(QStringLiteral("globe check.png"))) && ok;
    ok = save(movieIcon(), out.filePath(QStringLiteral("movie.png"))) && ok;
    // This picture is read from the resources folder, not drawn here, so it must already be there.
    const QImage icon(out.filePath(QStringLiteral("AppIcon.png")));
    // 16 pixels and the scalable icon are drawn by scripts/make_resource_pictures.py for their size.
    for (int size : {22, 24, 32, 48, 64, 128, 256}) {
        // arg replaces every %1, so size 48 gives the folder 48x48.
        const QString path = out.filePath(QStringLiteral("desktop/icons/hicolor/%1x%1/apps/orvanta.png").arg(size));
        // A missing or unreadable AppIcon.png skips the scaling and makes the exit status 1,
        // without a message. A source that is not square keeps its proportions and fills only one
        // side of the size.
        ok = !icon.isNull() && save(icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation), path) && ok;
    }
    return ok ? 0 : 1;
}
