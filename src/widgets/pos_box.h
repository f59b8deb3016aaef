#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include "theme/pos_theme.h"

class QPainterPath;

// A filled rounded box: colour or linear gradient, a radius per corner and an
// inside border. Quick's Rectangle in Qt 6.4 lacks per-corner radii and
// diagonal gradients, which sheets, panels and dialog headers need.
class PosBox : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(PosGradient gradient READ gradient WRITE setGradient NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY appearanceChanged)
    // Which sides carry the border: "all" (default) or "top".
    Q_PROPERTY(QString borderSides READ borderSides WRITE setBorderSides NOTIFY appearanceChanged)

public:
    explicit PosBox(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    PosGradient gradient() const { return m_gradient; }
    void setGradient(const PosGradient &g);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal topLeftRadius() const { return m_corners[0]; }
    void setTopLeftRadius(qreal r) { setCorner(0, r); }
    qreal topRightRadius() const { return m_corners[1]; }
    void setTopRightRadius(qreal r) { setCorner(1, r); }
    qreal bottomRightRadius() const { return m_corners[2]; }
    void setBottomRightRadius(qreal r) { setCorner(2, r); }
    qreal bottomLeftRadius() const { return m_corners[3]; }
    void setBottomLeftRadius(qreal r) { setCorner(3, r); }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);
    QString borderSides() const { return m_borderSides; }
    void setBorderSides(const QString &sides);

signals:
    void appearanceChanged();

private:
    void setCorner(int index, qreal r);
    qreal corner(int index) const;

    QColor m_color = Qt::transparent;
    PosGradient m_gradient;
    qreal m_radius = 0;
    qreal m_corners[4] = {-1, -1, -1, -1}; // tl, tr, br, bl; -1 takes radius
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
    QString m_borderSides = QStringLiteral("all");
};

// Rounded-rectangle path with a radius per corner (tl, tr, br, bl).
QPainterPath posRoundedPath(const QRectF &rect, qreal tl, qreal tr, qreal br, qreal bl);
