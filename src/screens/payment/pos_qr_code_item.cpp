/*
 * Draws a text as a QR code inside a Qt Quick item. Setting a new text encodes it at once into a
 * grid of dark and light modules, and painting only reads that grid, so resizing, recolouring or
 * changing the margin never encodes again. Each setter ignores an unchanged value and otherwise
 * signals the change and asks for a repaint.
 */
#include "screens/payment/pos_qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

PosQrCodeItem::PosQrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

PosQrCodeItem::Matrix PosQrCodeItem::encode(const QString &text)
{
    Matrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits, and the last argument keeps
    // upper and lower case apart. A null result leaves the matrix empty, which valid() reports as
    // false.
    QRcode *code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.resize(code->width * code->width);
    // libqrencode keeps the module's colour in the lowest bit of each byte; the other bits
    // describe its role and are masked off.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.modules[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

void PosQrCodeItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_matrix = encode(text);
    emit changed();
    update();
}

void PosQrCodeItem::setMargin(qreal margin)
{
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    emit changed();
    update();
}

void PosQrCodeItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit changed();
    update();
}

void PosQrCodeItem::paint(QPainter *painter)
{
    // The white ground is painted even without a code, and it also forms the quiet margin.
    painter->fillRect(boundingRect(), Qt::white);
    if (m_matrix.size == 0)
        return;
    const qreal side = qMin(width(), height()) - 2 * m_margin;
    if (side <= 0)
        return;
    // An item 216 wide and high with margin 8 leaves a side of 200, so a code of 25 modules gets 8
    // units per module. The extra 0.5 on each rectangle overlaps its neighbours, so fractional
    // sizes show no hairlines.
    const qreal module = side / m_matrix.size;
    const qreal left = (width() - side) / 2;
    const qreal top = (height() - side) / 2;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (int y = 0; y < m_matrix.size; ++y)
        for (int x = 0; x < m_matrix.size; ++x)
            if (m_matrix.dark(x, y))
                painter->drawRect(QRectF(left + x * module, top + y * module, module + 0.5, module + 0.5));
}
