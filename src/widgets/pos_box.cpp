/*
 * Draws a rounded box into the scene and repaints it when its look changes. A setter that sees a
 * real change stores it and emits appearanceChanged(), which the constructor ties to update(), so
 * paint() runs later and reads the members afresh. The fill goes down before the border, and both
 * take their outline from posRoundedPath().
 */
#include "widgets/pos_box.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QPainterPath posRoundedPath(const QRectF &r, qreal tl, qreal tr, qreal br, qreal bl)
{
    // A radius stops at half the shorter side, so neighbouring arcs never overlap: in a 100 by 40
    // box a radius of 30 becomes 20. The rectangle must not have a negative side, as std::clamp
    // needs its upper bound at 0 or more.
    const qreal limit = std::min(r.width(), r.height()) / 2;
    tl = std::clamp(tl, 0.0, limit);
    tr = std::clamp(tr, 0.0, limit);
    br = std::clamp(br, 0.0, limit);
    bl = std::clamp(bl, 0.0, limit);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts angles counter-clockwise, so the sweep of -90 runs clockwise like the lines: here
    // from 90 (top) to 0 (right).
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

PosBox::PosBox(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &PosBox::appearanceChanged, this, [this] { update(); });
}

qreal PosBox::corner(int index) const
{
    // A corner explicitly set to 0 stays square; only a negative value falls back to the common
    // radius.
    return m_corners[index] >= 0 ? m_corners[index] : m_radius;
}

void PosBox::paint(QPainter *painter)
{
    const QRectF outer(0, 0, width(), height());
    if (outer.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = posRoundedPath(outer, corner(0), corner(1), corner(2), corner(3));

    if (m_gradient.colors.size() >= 2) {
        QLinearGradient g(outer.topLeft(), m_gradient.diagonal ? outer.bottomRight() : outer.bottomLeft());
        const QVariantList stops = m_gradient.stopList();
        // A colour without a stop of its own lands at 0, as value() then gives an empty variant.
        // The clamp is needed because QGradient refuses positions outside 0 to 1.
        for (qsizetype i = 0; i < m_gradient.colors.size(); ++i)
            g.setColorAt(std::clamp(stops.value(i).toReal(), 0.0, 1.0), m_gradient.colors.at(i));
        painter->fillPath(shape, g);
    } else if (m_gradient.colors.size() == 1) {
        painter->fillPath(shape, m_gradient.colors.first());
    } else if (m_color.alpha() > 0) {
        painter->fillPath(shape, m_color);
    }

    if (m_borderWidth <= 0 || m_borderColor.alpha() == 0)
        return;
    if (m_borderSides == QLatin1String("top")) {
        painter->fillRect(QRectF(0, 0, width(), m_borderWidth), m_borderColor);
        return;
    }
    // The border lies inside the edge: the ring between the shape and its inset.
    const qreal w = m_borderWidth;
    const QRectF inner = outer.adjusted(w, w, -w, -w);
    QPainterPath ring = shape;
    if (!inner.isEmpty()) {
        // The inner radii shrink by the border width to keep the ring even round the bends: radius
        // 12 with border 2 leaves 10. When the border uses up the box, the whole shape is filled
        // with its colour.
        ring = shape.subtracted(posRoundedPath(inner, std::max(0.0, corner(0) - w), std::max(0.0, corner(1) - w),
                                               std::max(0.0, corner(2) - w), std::max(0.0, corner(3) - w)));
    }
    painter->fillPath(ring, m_borderColor);
}

void PosBox::setColor(const QColor &c)
{
    if (c == m_color)
        return;
    m_color = c;
    emit appearanceChanged();
}

void PosBox::setGradient(const PosGradient &g)
{
    if (g == m_gradient)
        return;
    m_gradient = g;
    emit appearanceChanged();
}

void PosBox::setRadius(qreal r)
{
    if (qFuzzyCompare(r + 1, m_radius + 1))
        return;
    m_radius = r;
    emit appearanceChanged();
}

void PosBox::setCorner(int index, qreal r)
{
    // qFuzzyCompare is relative and unreliable near 0. The offset is 2 here because an unset
    // corner is -1, which an offset of 1 would move exactly to 0.
    if (qFuzzyCompare(r + 2, m_corners[index] + 2))
        return;
    m_corners[index] = r;
    emit appearanceChanged();
}

void PosBox::setBorderColor(const QColor &c)
{
    if (c == m_borderColor)
        return;
    m_borderColor = c;
    emit appearanceChanged();
}

void PosBox::setBorderWidth(qreal w)
{
    if (qFuzzyCompare(w + 1, m_borderWidth + 1))
        return;
    m_borderWidth = w;
    emit appearanceChanged();
}

void PosBox::setBorderSides(const QString &sides)
{
    if (sides == m_borderSides)
        return;
    m_borderSides = sides;
    emit appearanceChanged();
}
