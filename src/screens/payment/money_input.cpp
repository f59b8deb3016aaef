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

bool fits(double amount)
{
    if (amount <= ceiling + 0.0001)
        return true;
    showPosSnackBar(ceilingMessage(), PosToastHost::defaultDurationMs, true);
    return false;
}

QString filter(const QString &typed, const QString &held)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    const QString kept = pattern.match(typed).captured(0);
    bool ok = false;
    const double amount = kept.toDouble(&ok);
    // Digits that do not even read as a number are far above the ceiling.
    const bool hasDigit = std::any_of(kept.cbegin(), kept.cend(), [](QChar c) { return c.isDigit(); });
    if (hasDigit && !fits(ok ? amount : HUGE_VAL))
        return held;
    return kept;
}

double read(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace PosMoneyInput
