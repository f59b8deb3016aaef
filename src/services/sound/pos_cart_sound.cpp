#include "services/sound/pos_cart_sound.h"

// Placeholder until the player lands: every cue is silent.
PosCartSound &PosCartSound::instance()
{
    static PosCartSound sound;
    return sound;
}

QCoro::Task<void> PosCartSound::loadSettings() { co_return; }
QCoro::Task<void> PosCartSound::warmUp() { co_return; }
QCoro::Task<void> PosCartSound::playAddToCart() { co_return; }
QCoro::Task<void> PosCartSound::playNewOrderAlert() { co_return; }
QCoro::Task<void> PosCartSound::playMarketplaceOrderAlert() { co_return; }
QCoro::Task<void> PosCartSound::playKitchenNewOrder() { co_return; }
QCoro::Task<void> PosCartSound::playPreview(QString) { co_return; }
