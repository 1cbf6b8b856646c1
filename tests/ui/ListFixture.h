#pragma once

#include <ui/MegaListbox.h>

#include <platform/ui/Window.h>

#include <gtest/gtest.h>

#include <QTest>

// A shown list in its own window: `columns` columns 100 points wide, 20-point rows, a heading.
struct ListFixture : ::testing::Test
{
    platform::Window window;
    MegaListbox *list = nullptr;
    QStringList events;

    void SetUp() override
    {
        window.resize(420, 300);
        list = new MegaListbox(&window);
        list->setGeometry(0, 0, 420, 300);
        list->setFrameShape(QFrame::NoFrame);
    }
    void make(int columns, const QStringList &column0 = {}, bool heading = true)
    {
        list->setColumnCount(columns);
        QStringList widths;
        for (int c = 0; c < columns; ++c) {
            widths << QStringLiteral("100");
            list->setHeading(c, QStringLiteral("Col %1").arg(c));
        }
        list->setColumnWidths(widths.join(QLatin1Char(',')));
        list->setHasHeading(heading);
        list->setDefaultRowHeight(20);
        for (const QString &text : column0)
            list->AddRow(text);
        window.show();
    }
    QImage shot() { return list->viewport()->grab().toImage(); }
    QPoint cell(int row, int column, int dx = 10) const
    {
        return QPoint(list->ColumnLeft(column) + dx, list->HeaderHeight() + row * 20 + 10);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
    }
};
