#pragma once

#include <QString>

#include <optional>

// Money entry fields read digits, commas grouping thousands (or lakhs), at
// most one point and at most two decimals. A typed text stays as typed, its
// commas included, while it can still become an amount; an edit that never
// can (a letter, a second point, a third decimal) is refused whole with a
// word under the field. A grouping left unfinished ("1,25", "12,5") reads as
// no amount at all, never as 125: many people type a decimal comma. A typed
// sign stays too and makes no amount, with a word, rather than being dropped
// into 5 for "-5". The ceiling stands where no restaurant in any currency
// could mean the amount (a day of cash in dong or rupiah runs to many
// millions), yet well below where a double loses its cents, and a scanned
// 13-digit article code is still refused.
namespace PosMoneyInput {
inline constexpr double ceiling = 99'999'999'999.99;
// Whether an amount the app would put in a field fits.
bool fits(double amount);
// The amount without its grouping commas; nothing when it is not a whole amount.
std::optional<QString> plain(const QString &text);
// The amount as written: what the app or the server filled in is never cut.
double read(const QString &text);
// Two decimals from the value as it is held, with no rounding of our own.
QString twoDecimals(double value);
QString ceilingMessage();
QString unreadableMessage(const QString &text);
QString negativeMessage(const QString &text);
QString unfinishedMessage(const QString &text);
// Why a field may not take this text as it is typed; empty when it may.
QString refusal(const QString &typed);
} // namespace PosMoneyInput

// One money field: the text as the person typed it, and what the field says
// under itself when it takes no amount from it.
class PosMoneyText
{
public:
    const QString &text() const { return m_text; }
    // A person's edit; refused, the text stays and the note says why.
    void edit(const QString &typed);
    // What the app fills in itself.
    void set(const QString &text);
    // An amount the app would put in; above the ceiling the text stays and the note says why.
    bool setAmount(double amount);
    void clear() { set(QString()); }
    // Why the last edit was refused, else why the text is no amount yet.
    QString note() const;
    // Nothing while the text is not an amount; an empty field holds 0.
    std::optional<double> amount() const;
    double value() const { return amount().value_or(0.0); }

private:
    QString m_text;
    QString m_refusal;
};
