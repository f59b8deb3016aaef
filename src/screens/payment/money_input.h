#pragma once

#include <QString>

#include <optional>

// Money entry fields read digits, commas grouping thousands (dropped from what
// is kept), at most one point and at most two decimals, typed or pasted alike.
// Anything else is refused whole with a toast, never read as a shorter amount;
// an amount above the ceiling is refused whole too. The ceiling stands where
// no restaurant in any currency could mean the amount (a day of cash in dong
// or rupiah runs to many millions), yet well below where a double loses its
// cents, and a scanned 13-digit article code is still refused.
namespace PosMoneyInput {
inline constexpr double ceiling = 99'999'999'999.99;
// The typed text as the field keeps it; refused, the held text stays.
QString filter(const QString &typed, const QString &held = QString());
// Whether an amount the field would be set to fits; tells the cashier when not.
bool fits(double amount);
// The amount without its grouping commas; nothing when it is not an amount.
std::optional<QString> plain(const QString &text);
// The amount as written: what the app or the server filled in is never cut.
double read(const QString &text);
// Two decimals from the value as it is held, with no rounding of our own.
QString twoDecimals(double value);
QString ceilingMessage();
QString unreadableMessage(const QString &text);
} // namespace PosMoneyInput
