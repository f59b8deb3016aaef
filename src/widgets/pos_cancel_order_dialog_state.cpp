/*
 * Keeps what the user enters while cancelling an order and packs it into a result. The message is
 * settled in the constructor, and the reason and note change while the dialog is open. The choice
 * between cancelling and refunding arrives only with the closing call, when resultFor() joins it
 * to the other two. The result travels as a map with string keys, which fromVariant() checks and
 * turns back into the typed form.
 */
#include "widgets/pos_cancel_order_dialog_state.h"

#include "l10n/pos_translation_store.h"
#include "utils/order_cancel_reasons.h"

namespace {

// These names are also compared in fromVariant() and result(), so all three places must change
// together.
QString choiceName(PosCancelOrderChoice choice)
{
    return choice == PosCancelOrderChoice::cancelAndRefund ? QStringLiteral("cancelAndRefund")
                                                            : QStringLiteral("cancel");
}

} // namespace

// All three keys are present in the map; an unset reason or note is a null value, which
// fromVariant() reads back as unset.
QVariantMap PosCancelOrderResult::toVariant() const
{
    return {{QStringLiteral("choice"), choiceName(choice)},
            {QStringLiteral("reason"), reasonCode ? QVariant(*reasonCode) : QVariant::fromValue(nullptr)},
            {QStringLiteral("note"), note ? QVariant(*note) : QVariant::fromValue(nullptr)}};
}

std::optional<PosCancelOrderResult> PosCancelOrderResult::fromVariant(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    const QString choice = map.value(QStringLiteral("choice")).toString();
    // A missing or unknown choice gives no result rather than a plain cancel, so a value that is
    // no map cannot cancel an order.
    if (choice != QLatin1String("cancel") && choice != QLatin1String("cancelAndRefund"))
        return std::nullopt;
    PosCancelOrderResult r;
    r.choice = choice == QLatin1String("cancel") ? PosCancelOrderChoice::cancel
                                                 : PosCancelOrderChoice::cancelAndRefund;
    const QVariant reason = map.value(QStringLiteral("reason"));
    // The type is checked because toString() would also turn a number into text: a reason of 5 is
    // ignored, not read as "5".
    if (reason.typeId() == QMetaType::QString && !reason.toString().isEmpty())
        r.reasonCode = reason.toString();
    const QVariant note = map.value(QStringLiteral("note"));
    if (note.typeId() == QMetaType::QString && !note.toString().isEmpty())
        r.note = note.toString();
    return r;
}

PosCancelOrderDialogState::PosCancelOrderDialogState(bool paid, const std::optional<QString> &amountLabel,
                                                     QObject *parent, bool reopenable)
    : QObject(parent)
    , m_paid(paid)
{
    const QString amount = amountLabel.value_or(QString()).trimmed();
    // The paid message comes first and wins over reopenable, but it needs an amount to show. A
    // paid order whose label is missing or blank gets one of the two messages below.
    if (paid && !amount.isEmpty()) {
        m_message = PosTranslationStore::text(
            QStringLiteral("ordersCancelPaidMessage"),
            QStringLiteral("This order is marked paid ({amount}). Cancel only keeps the payment on record, or "
                           "cancel and refund to mark it refunded (return cash/card manually)."),
            {{QStringLiteral("amount"), amount}});
    } else if (reopenable) {
        m_message = PosTranslationStore::text(
            QStringLiteral("ordersCancelReopenableMessage"),
            QStringLiteral("This removes the order from the kitchen flow. A manager can reopen it from the back office."));
    } else {
        m_message = PosTranslationStore::text(
            QStringLiteral("ordersCancelMessage"),
            QStringLiteral("This removes the order from the kitchen flow. You can\u2019t undo this."));
    }
}

// Labels follow the order of reasonCodes(), so the same index in both lists means the same reason.
QStringList PosCancelOrderDialogState::reasonLabels() const
{
    QStringList labels;
    for (const QString &code : orderCancelReasonCodes())
        labels << orderCancelReasonLabel(code);
    return labels;
}

QString PosCancelOrderDialogState::reasonHeading() const
{
    return PosTranslationStore::text(QStringLiteral("cancelReasonLabel"), QStringLiteral("Cancel reason (optional)"));
}

QString PosCancelOrderDialogState::notePlaceholder() const
{
    return PosTranslationStore::text(QStringLiteral("cancelNotePlaceholder"),
                                     QStringLiteral("Add any extra detail for the audit trail\u2026"));
}

void PosCancelOrderDialogState::setNote(const QString &note)
{
    // The cap is applied before the comparison, so a text that differs only beyond it counts as
    // unchanged and emits nothing.
    const QString capped = note.left(noteMaxLength);
    if (capped == m_note)
        return;
    m_note = capped;
    emit changed();
}

void PosCancelOrderDialogState::toggleReason(const QString &code)
{
    if (!orderCancelReasonCodes().contains(code))
        return;
    // Choosing the selected reason again clears it, which is how the user returns to giving none.
    if (m_reason == code)
        m_reason.reset();
    else
        m_reason = code;
    emit changed();
}

PosCancelOrderResult PosCancelOrderDialogState::resultFor(PosCancelOrderChoice choice) const
{
    PosCancelOrderResult r;
    r.choice = choice;
    r.reasonCode = m_reason;
    // Trimmed here and not in setNote(), so spaces stay in place while the user types. A note of
    // only spaces is left unset.
    const QString trimmed = m_note.trimmed();
    if (!trimmed.isEmpty())
        r.note = trimmed;
    return r;
}

QVariantMap PosCancelOrderDialogState::result(const QString &choice) const
{
    // Any name other than "cancelAndRefund" counts as a plain cancel, so a refund has to be asked
    // for exactly.
    return resultFor(choice == QLatin1String("cancelAndRefund") ? PosCancelOrderChoice::cancelAndRefund
                                                                 : PosCancelOrderChoice::cancel)
        .toVariant();
}

QStringList PosCancelOrderDialogState::reasonCodes() const
{
    return orderCancelReasonCodes();
}
