/*
 * Supplies a player that plays nothing and answers false, whatever path it gets.
 */
#include "services/sound/pos_os_sound_player.h"

std::shared_ptr<PosOsSoundPlayer> PosOsSoundPlayer::platformDefault()
{
    return std::make_shared<UnavailableOsSoundPlayer>();
}

QCoro::Task<bool> UnavailableOsSoundPlayer::playSync(QString)
{
    co_return false;
}
