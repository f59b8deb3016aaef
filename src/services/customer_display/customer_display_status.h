#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// What one USB customer display (DQ11 or DQR-222) answers about itself.
struct UsbDisplayStatus
{
    bool connected = false;
    QString message;
    std::optional<QString> port;
};

// What the USB customer displays (DQ11, DQR-222) answer together.
struct CustomerDisplayStatus
{
    bool connected = false;
    std::optional<QString> device; // "dq11", "dqr222" or "dq11+dqr222"
    QString message;
    std::optional<QString> port; // two ports joined by ", "
};

// The combined status of the process's USB displays (UsbDisplayDispatcher).
QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus();
