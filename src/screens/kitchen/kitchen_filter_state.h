#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

class KitchenController;
class KitchenKotFilterOrder;
class PosController;

// The kitchen's filter controls: the KOT filter chips in the user's order
// with their counts, the ticket sort chip and menu, and the station chip and
// menu. Shared by the kitchen shell's filter row and the docked panel.
class KitchenFilterState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *filterOrder READ filterOrderObject WRITE setFilterOrderObject NOTIFY changed)
    Q_PROPERTY(QObject *posController READ posControllerObject WRITE setPosControllerObject NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantMap sortChip READ sortChip NOTIFY changed)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY changed)
    Q_PROPERTY(bool showStations READ showStations NOTIFY changed)
    Q_PROPERTY(QVariantMap stationChip READ stationChip NOTIFY changed)
    Q_PROPERTY(QVariantList stationOptions READ stationOptions NOTIFY changed)
    Q_PROPERTY(QString tuneTooltip READ tuneTooltip NOTIFY changed)

public:
    static inline const QString allStationsValue = QStringLiteral("__all__");

    explicit KitchenFilterState(QObject *parent = nullptr);

    void setController(KitchenController *controller);
    void setFilterOrder(KitchenKotFilterOrder *order);
    void setPosController(PosController *controller);
    QObject *controllerObject() const;
    void setControllerObject(QObject *object);
    QObject *filterOrderObject() const;
    void setFilterOrderObject(QObject *object);
    QObject *posControllerObject() const;
    void setPosControllerObject(QObject *object);

    // True while no register bootstrap is loaded.
    bool deliveryAllowed() const;
    QStringList visibleKeys() const;

    QVariantList chips() const;
    QVariantMap sortChip() const;
    QVariantList sortOptions() const;
    bool showStations() const;
    QVariantMap stationChip() const;
    QVariantList stationOptions() const;
    QString tuneTooltip() const;

    // "all" clears the filter; any other key selects it.
    Q_INVOKABLE void selectChip(const QString &key);
    Q_INVOKABLE void selectSort(const QString &sortName);
    // "__all__" or a station id in decimal; anything else is all stations.
    Q_INVOKABLE void selectStation(const QString &value);
    // The KOT filter order dialog over the screen.
    Q_INVOKABLE void openFilterOrder();

signals:
    void changed();

private:
    void onChanged();

    QPointer<KitchenController> m_controller;
    QPointer<KitchenKotFilterOrder> m_order;
    QPointer<PosController> m_pos;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_orderConnection;
    QMetaObject::Connection m_posConnection;
    bool m_clearPending = false;
};
