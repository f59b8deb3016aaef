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

// sum / window for every sum a window of bytes can reach: a table lookup in
// place of a division per channel and pixel.
std::vector<uchar> quotients(int window)
{
    std::vector<uchar> table(static_cast<size_t>(255 * window + 1));
    for (size_t sum = 0; sum < table.size(); ++sum)
        table[sum] = static_cast<uchar>(sum / static_cast<size_t>(window));
    return table;
}

// One box pass along each row: running sums per channel over a window of
// 2r+1 pixels, edges counted as 0. The row is read from a copy with r zero
// pixels on each side, so the sums need no edge tests.
void boxBlurRows(uchar *bits, qsizetype bytesPerLine, int w, int h, int r, const std::vector<uchar> &quotient)
{
    std::vector<uchar> padded(static_cast<size_t>(w + 2 * r + 1) * 4, 0);
    for (int y = 0; y < h; ++y) {
        uchar *row = bits + y * bytesPerLine;
        std::copy(row, row + w * 4, padded.begin() + r * 4);
        const uchar *at = padded.data(); // at[(i + r) * 4 + c] is pixel i, channel c
        int sum[4] = {0, 0, 0, 0};
        for (int i = 0; i <= 2 * r; ++i)
            for (int c = 0; c < 4; ++c)
                sum[c] += at[i * 4 + c];
        for (int i = 0; i < w; ++i) {
            const uchar *enter = at + (i + 2 * r + 1) * 4;
            const uchar *leave = at + i * 4;
            for (int c = 0; c < 4; ++c) {
                row[i * 4 + c] = quotient[static_cast<size_t>(sum[c])];
                sum[c] += enter[c] - leave[c];
            }
        }
    }
}

// The same pass down the columns, all columns at once row by row, reading
// from a copy of the image.
void boxBlurColumns(uchar *bits, qsizetype bytesPerLine, int w, int h, int r, const std::vector<uchar> &quotient)
{
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<uchar> source(rowBytes * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(bits + y * bytesPerLine, rowBytes, source.begin() + y * rowBytes);
    auto sourceRow = [&](int y) { return source.data() + static_cast<size_t>(y) * rowBytes; };
    std::vector<int> sum(rowBytes, 0);
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const uchar *row = sourceRow(y);
        for (size_t k = 0; k < rowBytes; ++k)
            sum[k] += row[k];
    }
    for (int y = 0; y < h; ++y) {
        uchar *out = bits + y * bytesPerLine;
        for (size_t k = 0; k < rowBytes; ++k)
            out[k] = quotient[static_cast<size_t>(sum[k])];
        if (y + r + 1 < h) {
            const uchar *enter = sourceRow(y + r + 1);
            for (size_t k = 0; k < rowBytes; ++k)
                sum[k] += enter[k];
        }
        if (y - r >= 0) {
            const uchar *leave = sourceRow(y - r);
            for (size_t k = 0; k < rowBytes; ++k)
                sum[k] -= leave[k];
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
    uchar *bits = image.bits(); // detaches once, not per line
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        if (r <= 0)
            continue;
        const std::vector<uchar> quotient = quotients(2 * r + 1);
        boxBlurRows(bits, bytesPerLine, w, h, r, quotient);
        boxBlurColumns(bits, bytesPerLine, w, h, r, quotient);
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

QList<PosShadow> PosShadowItem::shadowValues() const
{
    QList<PosShadow> out;
    for (const QVariant &v : m_shadows)
        out << shadowOf(v);
    return out;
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
