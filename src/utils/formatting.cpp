/*
 * Turns raw values into the text shown on screens and slips: money, order and payment labels,
 * receipt times and messages holding paths. Both money formatters normalize the currency code
 * first, because the symbol tables and the decimals rule know upper-case codes only, then share
 * one step that settles digits and sign together. The label functions give known values fixed or
 * translated words and fall back to capitalizing the raw value. The locale and the tables are
 * built on first use and only read afterwards.
 */
#include "utils/formatting.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "l10n/pos_translation_store.h"

namespace {

const QLocale &usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

const QHash<QString, QString> &screenSymbols()
{
    static const QHash<QString, QString> table{
        {"USD", "$"},     {"EUR", "€"},     {"GBP", "£"},     {"INR", "₹"},
        {"JPY", "¥"},     {"CNY", "¥"},     {"AUD", "A$"},    {"CAD", "C$"},
        {"SGD", "S$"},    {"HKD", "HK$"},   {"NZD", "NZ$"},   {"CHF", "CHF "},
        {"AED", "AED "},  {"SAR", "SAR "},  {"QAR", "QAR "},  {"KWD", "KWD "},
        {"BHD", "BHD "},  {"OMR", "OMR "},  {"MYR", "RM "},   {"THB", "฿"},
        {"PHP", "₱"},     {"IDR", "Rp "},   {"VND", "₫"},     {"KRW", "₩"},
        {"ZAR", "R "},    {"NGN", "₦"},     {"BRL", "R$"},    {"MXN", "MX$"},
        {"SEK", "kr "},   {"NOK", "kr "},   {"DKK", "kr "},   {"PLN", "zł "},
        {"TRY", "₺"},     {"RUB", "₽"},
    };
    return table;
}

// Thermal printers take ASCII only; KWD is left out on purpose and falls
// back to "KWD " like any unknown code.
const QHash<QString, QString> &thermalPrefixes()
{
    static const QHash<QString, QString> table{
        {"USD", "$"},     {"EUR", "EUR "},  {"GBP", "GBP "},  {"INR", "^"},
        {"JPY", "JPY "},  {"CNY", "CNY "},  {"AUD", "A$"},    {"CAD", "C$"},
        {"SGD", "S$"},    {"HKD", "HK$"},   {"NZD", "NZ$"},   {"CHF", "CHF "},
        {"AED", "AED "},  {"SAR", "SAR "},  {"QAR", "QAR "},  {"BHD", "BHD "},
        {"OMR", "OMR "},  {"MYR", "RM "},   {"THB", "THB "},  {"PHP", "PHP "},
        {"IDR", "IDR "},  {"VND", "VND "},  {"KRW", "KRW "},  {"ZAR", "ZAR "},
        {"NGN", "NGN "},  {"BRL", "R$"},    {"MXN", "MX$"},   {"SEK", "SEK "},
        {"NOK", "NOK "},  {"DKK", "DKK "},  {"PLN", "PLN "},  {"TRY", "TRY "},
        {"RUB", "RUB "},
    };
    return table;
}

// Matches upper case only: "jpy" would get two decimals, so callers pass a code from
// normalizeCurrencyCode.
int decimalsFor(const QString &normalizedCode)
{
    return normalizedCode == u"JPY" || normalizedCode == u"KRW" ? 0 : 2;
}

struct Amount
{
    QString digits;        // grouped, without sign
    bool negative = false; // only when the shown value is not zero
};

// The sign follows the value as shown: an amount that rounds to zero is
// written without "-" (a receipt never says "-0.00").
Amount groupedAmount(double amount, int decimals)
{
    // Without decimals, halves are rounded away from zero here, before formatting: 1234.5 becomes
    // 1235 and is written "1,235". With two decimals the locale's toString does the rounding.
    const double magnitude = decimals == 0 ? std::round(std::abs(amount)) : std::abs(amount);
    Amount out;
    out.digits = usLocale().toString(magnitude, 'f', decimals);
    // Looks at the finished text, not the number, so rounding is already counted: -0.004 is
    // written "0.00" and loses its sign, -0.006 is written "0.01" and keeps it.
    const bool shownZero = !std::any_of(out.digits.begin(), out.digits.end(), [](QChar c) {
        return c >= u'1' && c <= u'9';
    });
    out.negative = amount < 0 && !shownZero;
    return out;
}

// "room_service" -> "Room Service": first character of each part upper-cased,
// the rest left as it is.
QString capitalizedWords(const QString &value)
{
    // Empty parts are kept, so a doubled underscore gives two blanks; the check below only spares
    // them the upper-casing.
    QStringList parts = value.split(u'_');
    for (QString &part : parts) {
        if (!part.isEmpty())
            part = part.left(1).toUpper() + part.mid(1);
    }
    return parts.join(u' ');
}

} // namespace

QString normalizeCurrencyCode(const QString &code)
{
    const QString normalized = code.trimmed().toUpper();
    return normalized.isEmpty() ? QStringLiteral("USD") : normalized;
}

QString currencySymbol(const QString &code)
{
    const QString normalized = normalizeCurrencyCode(code);
    // Codes are not checked against a list: "xyz" passes through as "XYZ ", with the blank that
    // keeps it apart from the digits.
    return screenSymbols().value(normalized, normalized + u' ');
}

QString formatMoney(const QString &currencyCode, double amount)
{
    const QString code = normalizeCurrencyCode(currencyCode);
    const Amount shown = groupedAmount(amount, decimalsFor(code));
    // The sign goes before the symbol, so -12 in USD reads "-$12.00".
    return (shown.negative ? QStringLiteral("-") : QString()) + currencySymbol(code) + shown.digits;
}

QString formatMoneyThermal(const QString &currencyCode, bool showSymbol, double amount)
{
    const QString code = normalizeCurrencyCode(currencyCode);
    const Amount shown = groupedAmount(amount, decimalsFor(code));
    // On slips the sign stays with the number, behind the prefix: -12 in USD reads "$-12.00",
    // unlike formatMoney. With showSymbol off the signed number is the whole result.
    const QString number = (shown.negative ? QStringLiteral("-") : QString()) + shown.digits;
    if (!showSymbol)
        return number;
    const QString prefix = thermalPrefixes().value(code, code + u' ');
    if (prefix.endsWith(u' '))
        return prefix.trimmed() + u' ' + number;
    return prefix + number;
}

QString formatOrderType(const QString &orderType)
{
    if (orderType.isEmpty())
        return QString();
    // Order types are compared case by case: "Delivery" misses the translated label and comes out
    // of the fallback as it went in.
    if (orderType == u"dine_in")
        return PosTranslationStore::text(QStringLiteral("orderTypeDineIn"), QStringLiteral("Dine in"));
    if (orderType == u"takeaway" || orderType == u"pickup")
        return PosTranslationStore::text(QStringLiteral("orderTypeTakeaway"), QStringLiteral("Takeaway"));
    if (orderType == u"delivery")
        return PosTranslationStore::text(QStringLiteral("orderTypeDelivery"), QStringLiteral("Delivery"));
    return capitalizedWords(orderType);
}

QString formatPaymentMethod(const QString &method)
{
    if (method.isEmpty())
        return QString();
    // Methods match in any case, so "CASH" and "cash" share one label.
    const QString lower = method.toLower();
    if (lower == u"cash")
        return QStringLiteral("Cash");
    if (lower == u"card")
        return QStringLiteral("Card");
    // The card gateway's QR is a method of its own: named as its sheet and
    // slip name it, so it is never counted as a second "Card".
    if (lower == u"stripe")
        return QStringLiteral("Card by QR");
    if (lower == u"counter")
        return QStringLiteral("Pay at counter");
    if (lower == u"phonepe" || lower == u"paytm")
        return QStringLiteral("UPI Payment");
    // Works on the text as given, not on the lower-cased copy, so capitals survive: "bank_UPI"
    // gives "Bank UPI".
    return capitalizedWords(method);
}

QString formatPaymentStatus(const QString &status)
{
    if (status == u"paid")
        return PosTranslationStore::text(QStringLiteral("commonPaid"), QStringLiteral("Paid"));
    if (status == u"partial")
        return PosTranslationStore::text(QStringLiteral("payStatusPartial"), QStringLiteral("Partially paid"));
    if (status == u"refunded")
        return PosTranslationStore::text(QStringLiteral("payStatusRefunded"), QStringLiteral("Refunded"));
    // A missing status counts as pending, whereas an empty order type or method gives empty text.
    if (status.isEmpty() || status == u"pending")
        return PosTranslationStore::text(QStringLiteral("payStatusPending"), QStringLiteral("Payment pending"));
    return capitalizedWords(status);
}

QString formatReceiptDatetime(const QDateTime &dateTime)
{
    return usLocale().toString(dateTime.toLocalTime(), QStringLiteral("dd MMM yyyy hh:mm AP"));
}

QString formatReceiptDatetimeRaw(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QString();
    // A text with "Z" or an offset is converted to local time by formatReceiptDatetime; one
    // without either is taken as local already and keeps its hour.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? formatReceiptDatetime(parsed) : text;
}

QString keepPathsWhole(const QString &text)
{
    QString kept;
    // Room for eight joiners without growing; a text with more slashes only costs another
    // allocation.
    kept.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        kept.append(text.at(i));
        // A slash at the end or before a blank gets no joiner, and one that already has a joiner
        // gets no second, so a repeated call changes nothing. "/dev/pts/3" grows from 10 to 13
        // characters.
        if (text.at(i) == u'/' && i + 1 < text.size() && !text.at(i + 1).isSpace() && text.at(i + 1) != QChar(0x2060))
            kept.append(QChar(0x2060));
    }
    return kept;
}
