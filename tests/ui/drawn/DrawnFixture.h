#pragma once

#include <ui/SystemInfo.h>

#include <platform/ui/Window.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A white, active window for one control; s is its scale (1, or 2 in the ".scale2" run).
struct DrawnFixture : ::testing::Test
{
    platform::Window window;
    QStringList events;

    void SetUp() override
    {
        window.resize(420, 200);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
    }
    void show()
    {
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!window.isActiveWindow() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(window.isActiveWindow());
    }
    int s() const { return int(GeneralAppMethods::ScalingFactor(&window)); }
    // What the window shows over the control, in device pixels.
    QImage shot(QWidget *control)
    {
        QCoreApplication::processEvents();
        return window.grab(control->geometry()).toImage();
    }
    // The pixel under a point of the control (in points).
    QColor at(const QImage &image, int x, int y) const { return image.pixelColor(x * s(), y * s()); }
    auto recorder(const QString &name)
    {
        return [this, name] { events << name; };
    }
};

// Channels within one step of each other (painting rounds).
inline bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

#define EXPECT_COLOR(actual, expected) EXPECT_TRUE(near(actual, expected)) << qPrintable((actual).name()) << " vs " << qPrintable(QColor(expected).name())
