#pragma once

#include <QString>

#include <functional>
#include <optional>

// Drops a code that the other scanner source delivers again within 2 s of
// the first; the same source is always let through, so an item scanned
// twice is added twice.
class ScannerDeliveryFilter
{
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;
    static constexpr qint64 echoWindowMs = 2000;

    explicit ScannerDeliveryFilter(Clock clock = {});

    bool accept(const QString &code, bool fromBroadcast);

private:
    Clock m_clock;
    std::optional<QString> m_lastCode;
    bool m_lastFromBroadcast = false;
    std::optional<qint64> m_lastAt;
};
