#pragma once

#include <QString>

// Money entry fields keep only the leading match of digits, at most one point
// and at most two decimals; what cannot be read counts as 0. No field takes an
// amount above the ceiling: such an edit is refused whole, with a toast.
namespace PosMoneyInput {
inline constexpr double ceiling = 9'999'999.99;
// The typed text as the field keeps it; above the ceiling, the held text stays.
QString filter(const QString &typed, const QString &held = QString());
// Whether an amount the field would be set to fits; tells the cashier when not.
bool fits(double amount);
double read(const QString &text);
// Two decimals from the value as it is held, with no rounding of our own.
QString twoDecimals(double value);
QString ceilingMessage();
} // namespace PosMoneyInput
