/*
 * Computes the bars' sizes from the height alone and their motion from the animation value alone;
 * no state is kept between calls.
 */
#include "screens/register/input/listening_bars.h"

#include <QtMath>

#include <algorithm>

PosListeningBarsRules *PosListeningBarsRules::instance()
{
    static PosListeningBarsRules rules;
    return &rules;
}

double PosListeningBarsRules::barWidth(double height)
{
    return std::clamp(height * 0.16, 2.0, 3.2);
}

double PosListeningBarsRules::gap(double height)
{
    return 0.85 * barWidth(height);
}

double PosListeningBarsRules::naturalWidth(double height, int bars)
{
    return bars * barWidth(height) + (bars - 1) * gap(height);
}

double PosListeningBarsRules::level(double t, int index)
{
    const double i = index;
    // The weights 0.68 and 0.32 add up to 1, so wave stays within 0 to 1. The envelope is 0.42 for
    // bar 0 and 1.0 for bar 2.
    const double wave = (0.68 * qSin(2 * M_PI * (2 * t + 1.35 * i / 4)) +
                         0.32 * qSin(2 * M_PI * (0.85 * t + 2.1 * i / 4 + 0.6)) + 1) / 2;
    const double envelope = 0.42 + 0.58 * qSin(M_PI * i / 4);
    return std::clamp(0.18 + 0.82 * wave * envelope, 0.16, 1.0);
}

double PosListeningBarsRules::pulse(double t)
{
    return (qSin(2 * M_PI * t) + 1) / 2;
}
