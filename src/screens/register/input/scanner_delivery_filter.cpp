/*
 * Remembers the last accepted code, its source and its time to recognise an echo from the other
 * source.
 */
#include "screens/register/input/scanner_delivery_filter.h"

#include <utility>

#include "screens/register/input/input_clock.h"

ScannerDeliveryFilter::ScannerDeliveryFilter(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(posInputClockMs))
{
}

bool ScannerDeliveryFilter::accept(const QString &code, bool fromBroadcast)
{
    const qint64 now = m_clock();
    // A dropped echo leaves m_lastAt alone: after a first delivery at 0 ms, the other source is
    // refused at 1500 and accepted at 2000.
    if (m_lastCode && *m_lastCode == code && m_lastFromBroadcast != fromBroadcast && m_lastAt &&
        now - *m_lastAt < echoWindowMs)
        return false;
    m_lastCode = code;
    m_lastFromBroadcast = fromBroadcast;
    m_lastAt = now;
    return true;
}
