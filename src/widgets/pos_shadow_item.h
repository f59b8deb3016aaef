#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantList>

#include "theme/pos_theme.h"

// Paints the blurred box shadows of a rounded box. The item is larger than
// the box by `spread` on every side, so it is placed with
// anchors.margins: -spread around the box it belongs to.
class PosShadowItem : public QQuickPaintedItem
{
    Q_OBJECT
    // List of PosShadow values (Theme.cardShadows() and friends).
    Q_PROPERTY(QVariantList shadows READ shadows WRITE setShadows NOTIFY shadowsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal topLeftRadius MEMBER m_tl NOTIFY shapeChanged)
    Q_PROPERTY(qreal topRightRadius MEMBER m_tr NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRightRadius MEMBER m_br NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomLeftRadius MEMBER m_bl NOTIFY shapeChanged)
    Q_PROPERTY(qreal spread READ spread NOTIFY shadowsChanged)

public:
    explicit PosShadowItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QVariantList shadows() const { return m_shadows; }
    // The shadows as values, whichever form they were given in.
    QList<PosShadow> shadowValues() const;
    void setShadows(const QVariantList &shadows);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal spread() const { return m_spread; }

signals:
    void shadowsChanged();
    void shapeChanged();

private:
    qreal cornerOr(qreal value) const { return value >= 0 ? value : m_radius; }

    QVariantList m_shadows;
    qreal m_radius = 0;
    qreal m_tl = -1;
    qreal m_tr = -1;
    qreal m_br = -1;
    qreal m_bl = -1;
    qreal m_spread = 0;
    QImage m_cache;
    QSize m_cacheSize;
    bool m_dirty = true;
};

// Blur sigma for a blur radius, as box shadows define it.
double posShadowSigma(double blurRadius);

// Gaussian-like blur (three box passes) of a premultiplied ARGB image, in place.
void posBlurImage(QImage &image, double sigma);
