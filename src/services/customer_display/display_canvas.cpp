/*
 * Supplies the font, blank canvas and one-line text drawing used for display pictures. The font
 * family is resolved once and then shared by later calls.
 */
#include "services/customer_display/display_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMutex>
#include <QPainter>

#include <cmath>

namespace display_canvas {

namespace {

QString bundledFamily()
{
    static QMutex mutex;
    static QString family;
    // Guards the cached family, so concurrent callers do not register the fonts twice.
    QMutexLocker lock(&mutex);
    if (!family.isEmpty())
        return family;
    // Both files are registered so that regular and bold faces exist; the family name comes from
    // the first that loads.
    for (const char *file : {":/customer_display/fonts/Inter-Regular.otf", ":/customer_display/fonts/Inter-Bold.otf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0 && family.isEmpty()) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                family = families.first();
        }
    }
    // The fallback is cached too, so a failed load is not retried.
    if (family.isEmpty())
        family = QStringLiteral("sans-serif");
    return family;
}

} // namespace

QFont font(int pixelSize, bool bold)
{
    QFont f(bundledFamily());
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QImage canvas(const QColor &background)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(background);
    return image;
}

void drawBoxText(QPainter &painter, const QString &text, const QRect &box, const QFont &font, const QColor &color,
                 Qt::Alignment alignment)
{
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.setFont(font);
    painter.setPen(color);
    // The line takes its height from the font; the box's own height is not used.
    const QRect line(box.x(), box.y(), box.width(), metrics.height());
    painter.drawText(line, int(alignment | Qt::AlignTop) | Qt::TextSingleLine, shown);
}

void drawCentredText(QPainter &painter, const QString &text, int top, const QFont &font, const QColor &color)
{
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    // For an advance of 101, half is 50.5, rounded to 51, so the text starts at 160 - 51 = 109.
    const int left = int(std::lround(160.0 - std::lround(advance / 2.0)));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
}

} // namespace display_canvas
