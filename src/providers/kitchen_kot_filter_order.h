#pragma once

#include <QObject>
#include <QStringList>

// The user's order of the kitchen channel filter chips.
class KitchenKotFilterOrder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList order READ order NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    static inline const QString preferenceKey = QStringLiteral("kot_channel_filters_order");

    // "all", "online", "pos", "kiosk", "dine_in", "pickup", "delivery".
    static const QStringList &defaultOrder();

    explicit KitchenKotFilterOrder(QObject *parent = nullptr);

    QStringList order() const { return m_order; }
    bool loaded() const { return m_loaded; }

    // Reads the stored order once (known chips, each once, missing ones
    // appended in the default order); later calls do nothing.
    void load();

signals:
    void changed();

private:
    QStringList m_order;
    bool m_loaded = false;
};
