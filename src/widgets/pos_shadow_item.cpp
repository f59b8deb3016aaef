#include "widgets/pos_shadow_item.h"

#include "theme/pos_theme.h"
#include "widgets/pos_box.h"

#include <QPainter>
#include <QPainterPath>

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shadows arrive as PosShadow values (from Theme) or as plain JS objects
// {dx, dy, blur, color}.
PosShadow shadowOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<PosShadow>())
        return v.value<PosShadow>();
    const QVariantMap m = v.toMap();
    PosShadow s;
    s.dx = m.value(QStringLiteral("dx")).toReal();
    s.dy = m.value(QStringLiteral("dy")).toReal();
    s.blur = m.value(QStringLiteral("blur")).toReal();
    s.color = m.value(QStringLiteral("color")).value<QColor>();
    return s;
}

// Box sizes whose three passes approximate a gaussian of the given sigma.
std::vector<int> boxesForGauss(double sigma)
{
    const int n = 3;
    const double wIdeal = std::sqrt((12 * sigma * sigma / n) + 1);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4.0 * wl - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? wl : wu);
    return sizes;
}

void boxBlurLine(const uchar *src, uchar *dst, int count, int stride, int r)
{
    // Running sums per channel over a window of 2r+1 samples, edges clamped to 0.
    const int window = 2 * r + 1;
    int sum[4] = {0, 0, 0, 0};
    auto at = [&](int i, int c) -> int { return (i < 0 || i >= count) ? 0 : src[i * stride + c]; };
    for (int i = -r; i <= r; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += at(i, c);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            dst[i * stride + c] = static_cast<uchar>(sum[c] / window);
            sum[c] += at(i + r + 1, c) - at(i - r, c);
        }
    }
}

} // namespace

double posShadowSigma(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

void posBlurImage(QImage &image, double sigma)
{
    if (sigma <= 0.5 || image.isNull())
        return;
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<uchar> line(static_cast<size_t>(std::max(w, h)) * 4);
    std::vector<uchar> out(static_cast<size_t>(h) * 4);
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        for (int y = 0; y < h; ++y) {
            uchar *row = image.scanLine(y);
            std::copy(row, row + w * 4, line.begin());
            boxBlurLine(line.data(), row, w, 4, r);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                std::copy_n(image.constScanLine(y) + x * 4, 4, line.begin() + y * 4);
            boxBlurLine(line.data(), out.data(), h, 4, r);
            for (int y = 0; y < h; ++y)
                std::copy_n(out.begin() + y * 4, 4, image.scanLine(y) + x * 4);
        }
    }
}

PosShadowItem::PosShadowItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    auto dirty = [this] {
        m_dirty = true;
        update();
    };
    connect(this, &PosShadowItem::shadowsChanged, this, dirty);
    connect(this, &PosShadowItem::shapeChanged, this, dirty);
    connect(this, &QQuickItem::widthChanged, this, dirty);
    connect(this, &QQuickItem::heightChanged, this, dirty);
}

void PosShadowItem::setShadows(const QVariantList &shadows)
{
    m_shadows = shadows;
    qreal spread = 0;
    for (const QVariant &v : shadows) {
        const PosShadow s = shadowOf(v);
        spread = std::max(spread, std::ceil(3 * posShadowSigma(s.blur) + std::max(std::abs(s.dx), std::abs(s.dy))));
    }
    m_spread = spread;
    emit shadowsChanged();
}

void PosShadowItem::setRadius(qreal r)
{
    if (qFuzzyCompare(r + 1, m_radius + 1))
        return;
    m_radius = r;
    emit shapeChanged();
}

void PosShadowItem::paint(QPainter *painter)
{
    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    if (size.isEmpty() || m_shadows.isEmpty())
        return;
    if (m_dirty || size != m_cacheSize) {
        m_cacheSize = size;
        m_dirty = false;
        m_cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_cache.fill(Qt::transparent);
        const QRectF box = QRectF(0, 0, width(), height()).adjusted(m_spread, m_spread, -m_spread, -m_spread);
        if (!box.isEmpty()) {
            QPainter out(&m_cache);
            // Later shadows lie on top of earlier ones, as in a box decoration.
            for (const QVariant &v : m_shadows) {
                const PosShadow s = shadowOf(v);
                if (s.color.alpha() == 0)
                    continue;
                QImage layer(size, QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                {
                    QPainter p(&layer);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.fillPath(posRoundedPath(box.translated(s.dx, s.dy), cornerOr(m_tl), cornerOr(m_tr),
                                              cornerOr(m_br), cornerOr(m_bl)),
                               s.color);
                }
                posBlurImage(layer, posShadowSigma(s.blur));
                out.drawImage(0, 0, layer);
            }
        }
    }
    painter->drawImage(QPointF(0, 0), m_cache);
}
