#pragma once

#include <QObject>
#include <QStringList>

// Order and visibility of the cart's quick-pay buttons. At least one of cash,
// UPI and card always stays visible.
class CartQuickPaySettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList orderedKeys READ orderedKeys NOTIFY changed)
    Q_PROPERTY(QStringList visibleKeys READ visibleKeys NOTIFY changed)
    Q_PROPERTY(QStringList hiddenKeys READ hiddenKeys NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    static inline const QString orderKey = QStringLiteral("pos_cart_quick_pay_order");
    static inline const QString hiddenKey = QStringLiteral("pos_cart_quick_pay_hidden");

    // "cash", "upi", "card", "more".
    static const QStringList &defaultOrder();

    explicit CartQuickPaySettings(QObject *parent = nullptr);

    QStringList orderedKeys() const { return order; }
    QStringList visibleKeys() const;
    // In the order they were hidden.
    QStringList hiddenKeys() const { return hidden; }
    bool loaded() const { return isLoaded; }

    // Reads and repairs both stored lists once; later calls do nothing.
    void load();

    Q_INVOKABLE bool isVisible(const QString &key) const;
    // False for the last visible one of cash, UPI and card.
    Q_INVOKABLE bool canHide(const QString &key) const;
    // Does nothing when nothing would change or hiding is not allowed.
    Q_INVOKABLE void setVisible(const QString &key, bool visible);
    // newIndex is the drop position counted before the removal, as list
    // views report it. Indexes outside the list are ignored.
    Q_INVOKABLE void reorder(int oldIndex, int newIndex);
    Q_INVOKABLE void resetToDefault();

    // "Cash", "UPI", "Card", "More"; an unlisted key is returned unchanged.
    static QString labelFor(const QString &key);
    Q_INVOKABLE QString label(const QString &key) const { return labelFor(key); }

signals:
    void changed();

private:
    void store() const;

    QStringList order;
    QStringList hidden;
    bool isLoaded = false;
};
