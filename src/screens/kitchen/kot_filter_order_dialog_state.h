#pragma once

#include <QObject>
#include <QCoroTask>
#include <QPointer>
#include <QVariantList>

class KitchenKotFilterOrder;

// The KOT filter order dialog: every chip key in the stored order (delivery
// too, also where the register hides its chip), reordered by dragging rows
// by their handles and reset to the default; every change is stored at once.
class KotFilterOrderDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *filterOrder READ filterOrderObject WRITE setFilterOrderObject NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit KotFilterOrderDialogState(QObject *parent = nullptr);

    void setFilterOrder(KitchenKotFilterOrder *order);
    QObject *filterOrderObject() const;
    void setFilterOrderObject(QObject *object);

    QVariantList rows() const;

    // newIndex counts positions before the row is taken out (a drop below
    // row k reports k + 1).
    Q_INVOKABLE void move(int oldIndex, int newIndex);
    // The drop slot for a row dragged by dy pixels over rows of rowStep.
    Q_INVOKABLE int dropIndex(int oldIndex, qreal dy, qreal rowStep) const;
    Q_INVOKABLE void reset();

signals:
    void changed();

private:
    void runDetached(QCoro::Task<void> task);

    QPointer<KitchenKotFilterOrder> m_order;
    QMetaObject::Connection m_connection;
};
