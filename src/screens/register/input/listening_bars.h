#pragma once

#include <QObject>

// The listening bars' geometry and motion: bar width, gap, and the level of
// bar i (0 to 4) at the animation value t in [0, 1).
class PosListeningBarsRules : public QObject
{
    Q_OBJECT

public:
    static PosListeningBarsRules *instance();

    Q_INVOKABLE static double barWidth(double height);
    Q_INVOKABLE static double gap(double height);
    Q_INVOKABLE static double naturalWidth(double height, int bars = 5);
    Q_INVOKABLE static double level(double t, int index);
    Q_INVOKABLE static double pulse(double t);
};
