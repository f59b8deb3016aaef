/*
 * Decides which texts a money field may hold and what number each stands for. An edit goes through
 * refusal, which asks whether the text can still grow into an amount and whether it stays under
 * the ceiling; an accepted text replaces the old one. Reading is stricter: plain demands a
 * finished amount, and read, amount and note build on it.
 */
#include "screens/payment/money_input.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include "l10n/pos_translation_store.h"

namespace PosMoneyInput {

namespace {

QString quoted(const QString &text)
{
    // A text over 24 characters is cut to 23 plus the ellipsis, so a long paste cannot swell the
    // message.
    constexpr int shown = 24;
    QString out = text.trimmed();
    if (out.size() > shown)
        out = out.left(shown - 1) + QChar(0x2026);
    return out;
}

// Screens write money en_US: commas group thousands (a rupee amount may be
// grouped in lakhs).
const QRegularExpression &wholePattern()
{
    // Three forms before the point: bare digits (or none), groups of three as in 1,250,000, and
    // lakhs as in 12,34,567. Empty text and a lone "." match too, so a field can be emptied or
    // begun with its point.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d*|\\d{1,3}(?:,\\d{3})+|\\d{1,2}(?:,\\d{2})+,\\d{3})(\\.\\d{0,2})?$"));
    return pattern;
}

// A text that more keys at its end can still make an amount: at most the
// last group is short of its three digits.
bool mayBecomeAmount(const QString &text)
{
    // "1," passes with "000" added and "1,25" with "0"; "1,2345" passes with none of them and is
    // refused.
    for (const QString &rest : {QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("000")})
        if (wholePattern().match(text + rest).hasMatch())
            return true;
    return false;
}

// What a text's digits come to, its commas taken out.
double digitsValue(const QString &text)
{
    QString digits = text;
    digits.remove(u',');
    bool ok = false;
    const double v = QLocale::c().toDouble(digits, &ok);
    // Digits that do not even read as a number are far above the ceiling.
    return ok ? v : (digits.contains(QRegularExpression(QStringLiteral("\\d"))) ? HUGE_VAL : 0.0);
}

} // namespace

QString ceilingMessage()
{
    return PosTranslationStore::text(QStringLiteral("payAmountAboveCeiling"),
                                      QStringLiteral("Amounts above {max} are not accepted."),
                                      {{QStringLiteral("max"), QLocale(QLocale::English).toString(ceiling, 'f', 2)}});
}

QString unreadableMessage(const QString &text)
{
    return PosTranslationStore::text(
        QStringLiteral("payAmountUnreadable"),
        QStringLiteral("\"{text}\" is not an amount: use digits, commas between thousands and at most two decimals."),
        {{QStringLiteral("text"), quoted(text)}});
}

QString negativeMessage(const QString &text)
{
    return PosTranslationStore::text(QStringLiteral("payAmountNegative"),
                                      QStringLiteral("\"{text}\" is below zero: this amount cannot be negative."),
                                      {{QStringLiteral("text"), quoted(text)}});
}

QString unfinishedMessage(const QString &text)
{
    return PosTranslationStore::text(
        QStringLiteral("payAmountUnfinished"),
        QStringLiteral("\"{text}\" is not an amount yet: a comma groups thousands (1,250); for cents type a point (1.25)."),
        {{QStringLiteral("text"), quoted(text)}});
}

bool fits(double amount)
{
    // The small slack absorbs floating-point error at the ceiling itself; one cent more is still
    // too much. There is no lower bound here, so a negative amount fits.
    return amount <= ceiling + 0.0001;
}

std::optional<QString> plain(const QString &text)
{
    const QRegularExpressionMatch match = wholePattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString kept = match.captured(0);
    kept.remove(u',');
    return kept;
}

QString refusal(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    // A sign stays on screen, so the field never shows 5 for "-5"; the note refuses it.
    const QString body = trimmed.startsWith(u'-') ? trimmed.mid(1) : trimmed;
    // "-5" is tested as "5" and "-" as empty text, so both stay; "--5" still has a sign after the
    // first is taken off and is refused. Form comes before size, because a value is only worth
    // comparing once the text can be an amount.
    if (!mayBecomeAmount(body))
        return unreadableMessage(trimmed);
    if (!fits(digitsValue(body)))
        return ceilingMessage();
    return QString();
}

double read(const QString &text)
{
    const std::optional<QString> kept = plain(text);
    bool ok = false;
    // Gives 0 for an unfinished text as well as for a real zero; PosMoneyText::amount is what
    // tells them apart.
    const double v = kept ? QLocale::c().toDouble(*kept, &ok) : 0.0;
    return ok && std::isfinite(v) ? v : 0.0;
}

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace PosMoneyInput

void PosMoneyText::edit(const QString &typed)
{
    const QString why = PosMoneyInput::refusal(typed);
    if (!why.isEmpty()) {
        // m_text is left alone, so the field keeps its last accepted text beside the reason.
        m_refusal = why;
        return;
    }
    m_text = typed.trimmed();
    m_refusal.clear();
}

void PosMoneyText::set(const QString &text)
{
    // Takes the text unchecked and drops an older refusal, which spoke of another edit.
    m_text = text;
    m_refusal.clear();
}

bool PosMoneyText::setAmount(double amount)
{
    if (!PosMoneyInput::fits(amount)) {
        m_refusal = PosMoneyInput::ceilingMessage();
        return false;
    }
    set(PosMoneyInput::twoDecimals(amount));
    return true;
}

QString PosMoneyText::note() const
{
    // A refusal speaks of the latest edit and goes first. The sign is tested before the general
    // case, since "-5" is no amount either and would otherwise be called unfinished.
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_text.startsWith(u'-'))
        return PosMoneyInput::negativeMessage(m_text);
    return amount() ? QString() : PosMoneyInput::unfinishedMessage(m_text);
}

std::optional<double> PosMoneyText::amount() const
{
    if (!PosMoneyInput::plain(m_text))
        return std::nullopt;
    return PosMoneyInput::read(m_text);
}
