/*
 * Measures text contrast by matching the live item tree against a picture of the same window. Walk
 * goes down from the content item carrying opacity and clip, and sends each enabled text to check,
 * and input fields to checkSelection too. Both use placed to find the item's pixels and the
 * background around them, blend the item's declared colours over that background and compare the
 * ratio with the limit. Shortfalls go to report, whose count is the result. The picture must show
 * the window as it stands now, since items and pixels are matched by position alone.
 */
#include "contrast_audit.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <optional>

#include "theme/pos_theme.h"

namespace {

// Blends each channel by the alpha passed in, not by top's own, and returns an opaque colour:
// black over white at 0.5 gives mid grey.
QColor over(const QColor &top, double alpha, const QColor &below)
{
    return QColor::fromRgbF(float(top.redF() * alpha + below.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

// Compared by class name because these Qt Quick classes have no public headers; inherits also
// accepts types derived from them.
bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// Holds references to the picture and the stream, so it must not outlive either. The prefix starts
// every line it writes.
struct Walk
{
    const QImage &image;
    QString prefix;
    QTextStream &out;
    int failures = 0;

    // Depth first. Opacity and clip are passed by value, so what one branch narrows does not
    // affect its siblings.
    void visit(QQuickItem *item, double opacity, const QRectF &clip)
    {
        if (!item->isVisible())
            return;
        // Opacity multiplies down the tree: a child at 0.5 inside a parent at 0.5 is seen at 0.25.
        // Under 0.05 the whole branch counts as invisible.
        opacity *= item->opacity();
        if (opacity < 0.05)
            return;
        QRectF inside = clip;
        // Only items that clip narrow the area; the children of any other item may show outside
        // its box and are still checked there.
        if (item->clip())
            inside = inside.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        if (inside.isEmpty())
            return;
        // isEnabled also reflects disabled parents, so a label inside a disabled control is left
        // out.
        if (isText(item) && item->isEnabled()) {
            check(item, opacity, inside);
            if (!item->inherits("QQuickText"))
                checkSelection(item, opacity, inside);
        }
        for (QQuickItem *child : item->childItems())
            visit(child, opacity, inside);
    }

    // What the text sits on: the commonest colour on the rim of its box,
    // which glyphs seldom touch; colours are pooled coarsely so that a
    // gradient counts as one. None when the box is too small to tell.
    std::optional<QColor> backgroundOf(const QRect &area) const
    {
        // The rim lies two pixels outside the box, but is cut at the picture's edge, where it can
        // run along the box itself.
        const QRect rim = area.adjusted(-2, -2, 2, 2).intersected(image.rect());
        QHash<QRgb, QList<QRgb>> pools;
        auto take = [&](int x, int y) {
            const QRgb p = image.pixel(x, y);
            // The key keeps the top four bits of each channel, so 245 and 250 share step 15 while
            // 239 falls in step 14. The full pixel is stored, which keeps the average below exact.
            pools[qRgb(qRed(p) >> 4, qGreen(p) >> 4, qBlue(p) >> 4)].append(p);
        };
        for (int x = rim.left(); x <= rim.right(); ++x) {
            take(x, rim.top());
            take(x, rim.bottom());
        }
        // Starts one row down and stops one short, because the horizontal pass has already counted
        // the corners.
        for (int y = rim.top() + 1; y < rim.bottom(); ++y) {
            take(rim.left(), y);
            take(rim.right(), y);
        }
        // On a tie the pool met first wins, and QHash promises no order of iteration.
        const QList<QRgb> *pool = nullptr;
        for (auto it = pools.cbegin(); it != pools.cend(); ++it)
            if (!pool || it.value().size() > pool->size())
                pool = &it.value();
        if (!pool)
            return std::nullopt;
        // Averages the winning pool with whole-number division: 245 and 250 give 247.
        long r = 0, g = 0, b = 0;
        for (QRgb p : *pool) {
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        const qsizetype n = pool->size();
        return QColor::fromRgb(qRgb(int(r / n), int(g / n), int(b / n)));
    }

    struct Placed
    {
        QRect area; // in the picture's pixels
        QColor background;
    };

    // Where the item shows in the picture and what it sits on; none when it
    // is too small to tell.
    std::optional<Placed> placed(QQuickItem *item, const QRectF &clip) const
    {
        // Items are measured in logical units and the picture in device pixels; at a ratio of 2, a
        // 10 by 20 box covers 20 by 40 pixels.
        const qreal ratio = image.devicePixelRatio();
        const QRectF shown = item->mapRectToScene(item->boundingRect()).intersected(clip);
        const QRect area =
            QRectF(shown.topLeft() * ratio, shown.size() * ratio).toAlignedRect().intersected(image.rect());
        if (area.width() < 4 || area.height() < 4)
            return std::nullopt;
        const std::optional<QColor> below = backgroundOf(area);
        if (!below)
            return std::nullopt;
        return Placed{area, *below};
    }

    // Writes one row and counts it. The text comes last, cut to 60 characters; callers pass it
    // simplified, so it holds no tab or line break that would split the row.
    void report(QQuickItem *item, const QString &kind, double got, double need, const QColor &fg, const QColor &bg,
                double px, const QRect &area, const QString &text)
    {
        ++failures;
        const QFont font = item->property("font").value<QFont>();
        out << prefix << '\t' << QString::number(got, 'f', 2) << '\t' << need << '\t' << fg.name() << '\t'
            << bg.name() << '\t' << px << '/' << font.weight() << '\t' << area.x() << ',' << area.y() << '\t'
            << item->metaObject()->className() << ':' << item->objectName() << kind << '\t' << text.left(60) << '\n';
    }

    static double pixelSize(const QQuickItem *item)
    {
        const QFont font = item->property("font").value<QFont>();
        // Qt reports a pixel size of -1 for a font set in points, so points are converted at 96
        // dpi: 12 pt becomes 16 px.
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
    }

    // A field's selected text, on its selection laid over what the field
    // sits on; checked whether or not anything is selected in the picture.
    void checkSelection(QQuickItem *item, double opacity, const QRectF &clip)
    {
        if (item->property("readOnly").toBool())
            return;
        const QColor ink = item->property("selectedTextColor").value<QColor>();
        const QColor mark = item->property("selectionColor").value<QColor>();
        if (!ink.isValid() || !mark.isValid() || opacity < 0.05)
            return;
        const std::optional<Placed> at = placed(item, clip);
        if (!at)
            return;
        // Layers go from the bottom up: the selection over the background, then the text over that
        // result.
        const QColor bg = over(mark, mark.alphaF(), at->background);
        const QColor fg = over(ink, ink.alphaF(), bg);
        const double got = posContrast(fg, bg);
        // The 0.005 allowance matches the two decimals in the report, so 4.496, which would print
        // as 4.50, passes. Selected text is held to 4.5 at any size.
        if (got + 0.005 >= 4.5)
            return;
        report(item, QStringLiteral(" (selected)"), got, 4.5, fg, bg, pixelSize(item), at->area,
               item->property("text").toString().simplified());
    }

    void check(QQuickItem *item, double opacity, const QRectF &clip)
    {
        const QString text = item->property("text").toString().simplified();
        const QColor colour = item->property("color").value<QColor>();
        if (text.isEmpty() || !colour.isValid() || colour.alphaF() * opacity < 0.05)
            return;
        const std::optional<Placed> at = placed(item, clip);
        if (!at)
            return;
        const QRect area = at->area;
        const QRgb background = at->background.rgb();
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y) | 0xFF000000u];
        const QColor bg = QColor::fromRgb(background);
        // The colour's own alpha and the inherited opacity multiply: 0.8 at an opacity of 0.5 is
        // blended at 0.4.
        const QColor fg = over(colour, colour.alphaF() * opacity, bg);
        // A text whose colour shows nowhere in its box is under something else
        // (a dimmed backdrop, a sheet): its own contrast is not what is seen.
        bool seen = false;
        for (auto it = counts.cbegin(); it != counts.cend() && !seen; ++it) {
            const QRgb p = it.key();
            // Each channel may differ by up to 40, so an expected value of 100 accepts 60 to 140;
            // one matching pixel colour is enough.
            seen = std::abs(qRed(p) - fg.red()) <= 40 && std::abs(qGreen(p) - fg.green()) <= 40
                && std::abs(qBlue(p) - fg.blue()) <= 40;
        }
        if (!seen)
            return;
        const QFont font = item->property("font").value<QFont>();
        const double px = pixelSize(item);
        // 24 px is 18 pt and 18.66 px is about 14 pt, the sizes at which WCAG counts plain and
        // bold text as large.
        const bool large = px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
        const double need = large ? 3.0 : 4.5;
        const double got = posContrast(fg, bg);
        if (got + 0.005 >= need)
            return;
        report(item, QString(), got, need, fg, bg, px, area, text);
    }
};

} // namespace

// Returns the number of rows written. The first clip is the window's own area, so text scrolled or
// placed outside it is not judged; dark only labels the rows.
int auditGalleryContrast(QQuickWindow &window, const QImage &image, const QString &scene, bool dark,
                         QTextStream &out)
{
    Walk walk{image, scene + (dark ? QStringLiteral("\tdark") : QStringLiteral("\tlight")), out};
    walk.visit(window.contentItem(), 1.0, QRectF(QPointF(0, 0), QSizeF(window.size())));
    out.flush();
    return walk.failures;
}
