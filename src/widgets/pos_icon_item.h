#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// One icon of the kit's set (qrc:/widgets/icons/<name>.svg), drawn in a colour.
class PosIconItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY iconChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY iconChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY iconChanged)

public:
    explicit PosIconItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isValid() const;

    // The SVG text of an icon with its colour filled in; empty when unknown.
    static QByteArray svgFor(const QString &name, const QColor &color);

signals:
    void iconChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
};
