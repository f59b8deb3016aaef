#pragma once

#include <QDateTime>
#include <QString>

// Money, labels and receipt times for screens and thermal slips. Numbers and
// dates always follow en_US, whatever language the screens are in; only the
// order-type and payment-status labels are translated.

// Trimmed, upper case; empty gives "USD".
QString normalizeCurrencyCode(const QString &code);

// The screen symbol of a code; an unknown code gives the code and a blank.
QString currencySymbol(const QString &code);

// Money for screens: "$1,234.50", "-₹3.00", "¥1,234" (no decimals for JPY
// and KRW).
QString formatMoney(const QString &currencyCode, double amount);

// Money for thermal printers, ASCII prefixes only: "1,234.50", "$-12.00",
// "EUR 5.00", "^5.00" (the encoder prints "^" as the rupee sign).
QString formatMoneyThermal(const QString &currencyCode, bool showSymbol, double amount);

// An empty value gives the empty text.
QString formatOrderType(const QString &orderType);
QString formatPaymentMethod(const QString &method);
QString formatPaymentStatus(const QString &status);

// A message for a wrapping label with every path in it ("/dev/pts/3") kept
// on one line: a word joiner follows each "/" inside a word, so the label
// wraps before or after the path, never at one of its slashes.
QString keepPathsWhole(const QString &text);

// Local time as "05 Mar 2025 02:07 PM".
QString formatReceiptDatetime(const QDateTime &dateTime);
// An ISO 8601 text as formatReceiptDatetime; blank gives the empty text and
// any other text is returned as it is.
QString formatReceiptDatetimeRaw(const QString &text);
