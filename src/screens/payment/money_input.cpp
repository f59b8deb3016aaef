#include "screens/payment/money_input.h"

#include <QRegularExpression>

#include <cmath>

namespace PosMoneyInput {

QString filter(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    return pattern.match(text).captured(0);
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
