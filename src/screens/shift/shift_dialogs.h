#pragma once

#include <QCoroTask>

class PosController;

// The shift dialogs, over a 50 % barrier that a tap does not close. Each
// answers true only when it closed itself after its request succeeded.
class PosOpenShiftDialog
{
public:
    static QCoro::Task<bool> show(PosController *controller);
};

class PosCloseShiftDialog
{
public:
    static QCoro::Task<bool> show(PosController *controller);
};

void registerShiftAndReportsQmlTypes();
