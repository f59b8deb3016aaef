/*
 * Keeps a row's scroll offset, extent and hover flag, signals real changes only, and works out
 * where a chevron press lands.
 */
#include "screens/kitchen/kitchen_filter_carousel_state.h"

#include <algorithm>

void KitchenFilterCarouselState::setOffset(qreal offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    emit changed();
}

void KitchenFilterCarouselState::setMaxExtent(qreal extent)
{
    // Never negative, since std::clamp in nudgeTarget needs its upper bound to be at least 0.
    extent = std::max<qreal>(0, extent);
    if (extent == m_maxExtent)
        return;
    m_maxExtent = extent;
    emit changed();
}

void KitchenFilterCarouselState::setHovering(bool on)
{
    if (on == m_hovering)
        return;
    m_hovering = on;
    emit changed();
}

qreal KitchenFilterCarouselState::nudgeTarget(bool forward) const
{
    // At offset 100 with extent 180, forward gives 180 instead of 240 and back gives 0 instead of
    // -40.
    return std::clamp(m_offset + (forward ? nudgeStep : -nudgeStep), qreal(0), m_maxExtent);
}
