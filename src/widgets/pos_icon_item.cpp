/*
 * Draws a named SVG icon from the Qt resources in a chosen colour. The raw text is read once per
 * name and cached, then svgFor puts the colour into a copy for each paint. Both setters emit
 * iconChanged, which also schedules the repaint.
 */
#include "widgets/pos_icon_item.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

QByteArray rawSvg(const QString &name)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QByteArray data;
    // Names come from our own QML; still, keep them to one plain file name.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9_]+$"));
    if (valid.match(name).hasMatch()) {
        QFile file(QStringLiteral(":/widgets/icons/%1.svg").arg(name));
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    }
    // Failures are cached as empty data too, so an unknown name is not looked up again.
    cache.insert(name, data);
    return data;
}

} // namespace

PosIconItem::PosIconItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
    connect(this, &PosIconItem::iconChanged, this, [this] { update(); });
}

QByteArray PosIconItem::svgFor(const QString &name, const QColor &color)
{
    QByteArray svg = rawSvg(name);
    if (svg.isEmpty())
        return svg;
    // HexRgb leaves out alpha, so it travels separately as fill-opacity. Red with alpha 128
    // becomes fill="#ff0000" fill-opacity="0.502".
    const QByteArray fill = color.name(QColor::HexRgb).toLatin1();
    const QByteArray opacity = QByteArray::number(color.alphaF(), 'f', 3);
    // Only this exact attribute text is replaced; other fills keep their own colour. The cached
    // bytes stay unchanged because the copy detaches on write.
    svg.replace("fill=\"currentColor\"", "fill=\"" + fill + "\" fill-opacity=\"" + opacity + "\"");
    return svg;
}

bool PosIconItem::isValid() const { return !rawSvg(m_name).isEmpty(); }

void PosIconItem::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit iconChanged();
}

void PosIconItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit iconChanged();
}

void PosIconItem::paint(QPainter *painter)
{
    const QByteArray svg = svgFor(m_name, m_color);
    if (svg.isEmpty())
        return;
    QSvgRenderer renderer(svg);
    painter->setRenderHint(QPainter::Antialiasing);
    renderer.render(painter, QRectF(0, 0, width(), height()));
}
