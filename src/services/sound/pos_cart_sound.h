#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

// The process's one sound-cue player. Cues never fail to their callers.
class PosCartSound : public QObject
{
    Q_OBJECT

public:
    static PosCartSound &instance();

    QCoro::Task<void> loadSettings();
    // Renders every catalogue tone; the only operation that passes a failure on.
    QCoro::Task<void> warmUp();
    QCoro::Task<void> playAddToCart();
    QCoro::Task<void> playNewOrderAlert();
    QCoro::Task<void> playMarketplaceOrderAlert();
    QCoro::Task<void> playKitchenNewOrder();
    QCoro::Task<void> playPreview(QString toneKey);

private:
    PosCartSound() = default;
};
