#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "services/customer_display/serial_port_rule.h"

// Finds the DQR-222 among the listed serial ports.
namespace dqr222_port_discovery {

inline const QString preferredPortVariable = QStringLiteral("KOVRA_DQR222_PORT");

// 100 for its own USB id, 90 for a DQR-222 name, 80 for its maker, 70 for a
// CH340 bridge, else 0. The DQ11's ids never score.
int score(const SerialPortRecord &record);

// The preferred port when it is allowed and listed (a pseudo-terminal counts
// as listed when it exists), else the best score of 80 or more, else the one
// and only CH340 bridge.
std::optional<QString> choosePort(const QList<SerialPortRecord> &records, const QString &preferred);

// The real discovery: the system's ports and "KOVRA_DQR222_PORT".
std::optional<QString> discover();

} // namespace dqr222_port_discovery
