#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// What the USB customer displays (DQ11, DQR-222) answer about themselves.
struct CustomerDisplayStatus
{
    bool connected = false;
    std::optional<QString> device; // "dq11", "dqr222" or "dq11+dqr222"
    QString message;
    std::optional<QString> port; // two ports joined by ", "
};

// Asks the USB displays for their status. This build has no USB display
// transport, so none is ever connected.
QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus();
