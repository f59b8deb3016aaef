#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>

// A QR code of a text (the UPI link), drawn with libqrencode, with a quiet
// margin around it.
class PosQrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool valid READ valid NOTIFY changed)

public:
    explicit PosQrCodeItem(QQuickItem *parent = nullptr);

    // The modules of the text's QR code, row by row (true: dark); empty when
    // the text is empty or cannot be encoded.
    struct Matrix
    {
        int size = 0;
        QVector<bool> modules;
        bool dark(int x, int y) const { return modules.at(y * size + x); }
    };
    static Matrix encode(const QString &text);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool valid() const { return m_matrix.size > 0; }

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QString m_text;
    qreal m_margin = 8;
    QColor m_color = Qt::black;
    Matrix m_matrix;
};
