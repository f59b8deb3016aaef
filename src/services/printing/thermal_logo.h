#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Downloads a logo once and turns it into a GS v 0 raster. Successful
// rasters are kept for the whole process; a failing address is not asked
// again for 30 s. Never fails: no logo is the only negative answer.
class ThermalLogo
{
public:
    static constexpr int maxHeightDots = 512;
    static constexpr std::chrono::milliseconds fetchLimit{2000};
    static constexpr std::chrono::milliseconds failurePause{30000};

    static QCoro::Task<std::optional<QByteArray>> rasterBytes(int maxWidthDots, int paperWidthDots, QString url,
                                                              QString align = QStringLiteral("left"));

    // The raster of an already decoded image (the steps after the download).
    static std::optional<QByteArray> rasterFromImage(const QImage &image, int maxWidthDots, int paperWidthDots,
                                                     const QString &align);

    // A monotonic clock in milliseconds for the 30 s pause; none restores the real one.
    static void setClockForTesting(std::function<qint64()> clock);
    static void clearForTesting();
};
