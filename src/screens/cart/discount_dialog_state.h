/*
 * Declares the state behind a dialog for one cart discount, the result it hands back and the call
 * that opens it. The numbers form a chain: value() feeds preview(), which in turn feeds
 * remaining(), canApply() and the highlight. None of these is stored, so a single changed() signal
 * is enough to refresh them. Currency, subtotal and edit mode are fixed when the dialog opens.
 */
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "models/cart.h"
#include "screens/payment/money_input.h"

// Carries either a discount with removed false, or no discount with removed true. A cancelled
// dialog is told apart by the absence of the whole struct.
struct DiscountDialogResult
{
    std::optional<CartDiscount> discount;
    bool removed = false;
};

// Sets, changes or removes the whole-cart discount, previewing its effect on
// the subtotal before it is applied.
class DiscountDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool editMode READ editMode CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText WRITE setValueText NOTIFY changed)
    Q_PROPERTY(QString valueNote READ valueNote NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
    Q_PROPERTY(QString subtotalText READ subtotalText CONSTANT)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool previewHighlighted READ previewHighlighted NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString valueHint READ valueHint NOTIFY changed)
    Q_PROPERTY(QString valueSuffix READ valueSuffix NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString applyLabel READ applyLabel CONSTANT)

public:
    // Counted in QString's UTF-16 units, so an emoji can take two or more.
    static constexpr int reasonMaxLength = 255;

    DiscountDialogState(const QString &currency, const std::optional<CartDiscount> &current, double subtotal,
                        QObject *parent = nullptr);

    // The shortest plain form with at least one decimal (10 -> "10.0").
    static QString initialValueText(double value);
    // Returns money, not a rate: percent 10 on a subtotal of 80 gives 8. A type other than percent
    // is treated as an amount, and a value or subtotal of zero or less gives 0.
    static double previewAmount(const QString &type, double value, double subtotal);

    // Depends on the discount the dialog opened with, which edits leave alone, so the answer holds
    // for the dialog's whole life.
    bool editMode() const { return m_current.has_value(); }
    QString title() const;
    QString subtitle() const;
    QString type() const { return m_type; }
    Q_INVOKABLE void setType(const QString &type);
    QString valueText() const { return m_value.text(); }
    QString valueNote() const { return m_value.note(); }
    void setValueText(const QString &text);
    QString reasonText() const { return m_reasonText; }
    void setReasonText(const QString &text);

    double value() const { return m_value.value(); }
    double preview() const { return previewAmount(m_type, value(), m_subtotal); }
    // The floor of zero covers a preview that rounding has taken past the subtotal.
    double remaining() const { return qMax(0.0, m_subtotal - preview()); }
    // A positive value is not enough: one so small that its preview rounds to zero cannot be
    // applied either.
    bool canApply() const { return value() > 0 && preview() > 0 && m_subtotal > 0; }
    QString subtotalText() const;
    QString discountText() const;
    QString remainingText() const;
    bool previewHighlighted() const { return preview() > 0; }
    QString valueHint() const;
    QString valueSuffix() const;
    QString typeLabel() const;
    QString applyLabel() const;
    Q_INVOKABLE void setQuickPercent(int percent);
    Q_INVOKABLE bool quickPercentSelected(int percent) const;

    // None while it cannot apply.
    std::optional<DiscountDialogResult> applyResult() const;
    static DiscountDialogResult removedResult() { return DiscountDialogResult{std::nullopt, true}; }

signals:
    void changed();

private:
    QString m_currency;
    std::optional<CartDiscount> m_current;
    double m_subtotal = 0;
    // Either percent or amount; the constructor and setType() let nothing else in.
    QString m_type = QStringLiteral("percent");
    PosMoneyText m_value;
    // Kept as typed, spaces included; applyResult() trims it. An edit cuts it to reasonMaxLength.
    QString m_reasonText;
};

// Entry point without state of its own; the outcome arrives through done, not as a return value.
class DiscountDialog
{
public:
    // done runs once: a result, or nothing when cancelled or dismissed.
    static void show(const QString &currency, const std::optional<CartDiscount> &current, double subtotal,
                     std::function<void(std::optional<DiscountDialogResult>)> done);
};
