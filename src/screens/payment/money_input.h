#pragma once

#include <QString>

// Money entry fields keep only the leading match of digits, at most one point
// and at most two decimals; what cannot be read counts as 0.
namespace PosMoneyInput {
QString filter(const QString &text);
double read(const QString &text);
// Two decimals from the value as it is held, with no rounding of our own.
QString twoDecimals(double value);
} // namespace PosMoneyInput
