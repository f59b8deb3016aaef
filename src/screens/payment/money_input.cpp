#include "screens/payment/money_input.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "l10n/pos_translation_store.h"
#include "widgets/pos_toast_host.h"

namespace PosMoneyInput {

QString ceilingMessage()
{
    return PosTranslationStore::text(QStringLiteral("payAmountAboveCeiling"),
                                      QStringLiteral("Amounts above {max} are not accepted."),
                                      {{QStringLiteral("max"), QLocale(QLocale::English).toString(ceiling, 'f', 2)}});
}

QString unreadableMessage(const QString &text)
{
    constexpr int shown = 24;
    QString quoted = text.trimmed();
    if (quoted.size() > shown)
        quoted = quoted.left(shown - 1) + QChar(0x2026);
    return PosTranslationStore::text(
        QStringLiteral("payAmountUnreadable"),
        QStringLiteral("\"{text}\" is not an amount: use digits, commas between thousands and at most two decimals."),
        {{QStringLiteral("text"), quoted}});
}

bool fits(double amount)
{
    if (amount <= ceiling + 0.0001)
        return true;
    showPosSnackBar(ceilingMessage(), PosToastHost::defaultDurationMs, true);
    return false;
}

std::optional<QString> plain(const QString &text)
{
    // Screens write money en_US: commas group thousands (a rupee amount may be
    // pasted grouped in lakhs). A lone trailing comma is one being typed.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d*|\\d{1,3}(?:,\\d{3})+|\\d{1,2}(?:,\\d{2})+,\\d{3}),?(\\.\\d{0,2})?$"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    QString kept = match.captured(1) + match.captured(2);
    kept.remove(u',');
    return kept;
}

QString filter(const QString &typed, const QString &held)
{
    const std::optional<QString> kept = plain(typed);
    if (!kept) {
        showPosSnackBar(unreadableMessage(typed), PosToastHost::defaultDurationMs, true);
        return held;
    }
    bool ok = false;
    const double amount = kept->toDouble(&ok);
    // Digits that do not even read as a number are far above the ceiling.
    const bool hasDigit = std::any_of(kept->cbegin(), kept->cend(), [](QChar c) { return c.isDigit(); });
    if (hasDigit && !fits(ok ? amount : HUGE_VAL))
        return held;
    return *kept;
}

double read(const QString &text)
{
    const std::optional<QString> kept = plain(text);
    bool ok = false;
    const double v = kept ? kept->toDouble(&ok) : 0.0;
    return ok && std::isfinite(v) ? v : 0.0;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace PosMoneyInput
