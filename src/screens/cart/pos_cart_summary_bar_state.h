#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class PosController;

// The phone summary bar: item count and the cart total, redrawn only when
// one of them (or the currency) changes.
class PosCartSummaryBarState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit PosCartSummaryBarState(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    QString countText() const;
    QString totalText() const;
    // The register shows the bar only with at least one item.
    bool shown() const { return m_count >= 1; }

    static QString countTextFor(qint64 count);

signals:
    void changed();

private:
    void refresh();

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    qint64 m_count = 0;
    double m_total = 0;
    QString m_currency = QStringLiteral("USD");
};
