#pragma once

#include <QSize>

class QWidget;

// The frame of the designed document windows (the local analysis window, the spy window): the application's
// menu bar shown in the window, the toolbar under it, and the design's content area below both.
namespace WindowFrame {

// Puts the menu bar into the window and makes the content area, the design's size, named "content".
QWidget *makeContent(QWidget *window, QSize design);
// The height that the menu bar and the toolbar (may be null) take above the content area.
int contentTop(const QWidget *window, const QWidget *toolbar);
// Lays the menu bar, the toolbar and the content area out over the window's width, top to bottom, and
// answers the content area's new size.
QSize place(QWidget *window, QWidget *toolbar, QWidget *content);

} // namespace WindowFrame
