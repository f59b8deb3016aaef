#pragma once

#include <QObject>
#include <QStringList>

#include <QCoroTask>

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
    // Known chips in the stored order, each once, missing ones appended in the
    // default order; nothing stored gives the default order.
    static QStringList normalize(const QStringList &stored);

    explicit KitchenKotFilterOrder(QObject *parent = nullptr);

    QStringList order() const { return m_order; }
    QStringList orderedKeys() const { return m_order; }
    bool loaded() const { return m_loaded; }

    // The chips to show: without "delivery" when the branch does not deliver.
    Q_INVOKABLE QStringList visibleKeys(bool deliveryAllowed) const;

    // Reads the stored order once; later calls do nothing.
    void load();
    // newIndex counts positions before the removal, as drag-reorder lists report them.
    QCoro::Task<void> reorder(int oldIndex, int newIndex);
    QCoro::Task<void> resetToDefault();

signals:
    void changed();

private:
    QCoro::Task<void> persist();

    QStringList m_order;
    bool m_loaded = false;
};
