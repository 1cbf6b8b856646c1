#pragma once

#include <editor/control/CustomEditField.h>
#include <editor/model/HighlightDefinition.h>

#include <platform/Desktop.h>
#include <platform/Ticks.h>
#include <platform/ui/Window.h>
#include <ui/SystemInfo.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// The editor as a user meets it: in an active window, DejaVu Sans Mono, driven ticks, a counted beep.
struct EditorFixture : ::testing::Test
{
    platform::DrivenTicks ticks;
    platform::Window window;
    CustomEditField *edit = nullptr;
    int beeps = 0;
    QStringList events;

    void SetUp() override
    {
        platform::Desktop::setBeepHandler([this] { ++beeps; });
        window.resize(500, 300);
        edit = new CustomEditField(&window);
        edit->setGeometry(0, 0, 500, 300);
        edit->setTextFont(QStringLiteral("DejaVu Sans Mono"));
        edit->setTextSize(12);
    }
    void TearDown() override { platform::Desktop::setBeepHandler({}); }
    void show()
    {
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!window.isActiveWindow() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(window.isActiveWindow());
        edit->setFocus();
        QCoreApplication::processEvents();
    }
    int s() const { return int(GeneralAppMethods::ScalingFactor(&window)); }
    // Runs the background highlighter to its end (its steps are driven, not waited for).
    void highlightAll()
    {
        if (auto *h = edit->currentHighlighter())
            while (h->step()) {
            }
    }
    void type(const QString &text)
    {
        for (QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClicks(edit, QString(c));
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(edit, k, m); }
    // The point (in widget points) of an offset's row middle, just right of the character's left edge.
    QPoint pointAt(int offset)
    {
        int x = 0, y = 0;
        edit->XYAtCharPos(offset, x, y);
        return QPoint(x / s() + 1, (y - edit->TextHeight() / 2) / s());
    }
};

inline HighlightDefinitionPtr loadDefinition(const QString &name)
{
    QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/resources/syntax/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto def = std::make_shared<HighlightDefinition>();
    return def->loadFromXml(QString::fromUtf8(file.readAll())) ? def : nullptr;
}
