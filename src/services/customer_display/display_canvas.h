#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Drawing helpers shared by the USB displays' pictures: the bundled sans face
// (the same on every machine) and one-line texts.
namespace display_canvas {

constexpr int width = 320;
constexpr int height = 480;

// The bundled face at a pixel size; bold is weight 700.
QFont font(int pixelSize, bool bold = false);

// A new 320 x 480 RGB canvas filled with `background`.
QImage canvas(const QColor &background);

// One line in `box` (top-left corner, width), cut with "…" when wider.
void drawBoxText(QPainter &painter, const QString &text, const QRect &box, const QFont &font, const QColor &color,
                 Qt::Alignment alignment = Qt::AlignLeft);

// One line centred on the canvas: its left edge is 160 minus half its
// advance, both rounded; `top` is the top of the line.
void drawCentredText(QPainter &painter, const QString &text, int top, const QFont &font, const QColor &color);

} // namespace display_canvas
