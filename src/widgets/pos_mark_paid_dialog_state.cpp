/*
 * Holds the choice of payment method for an order being marked as paid. The offered codes are
 * filtered once in the constructor and stay fixed, so only the selection changes and emits
 * changed. Texts come from the translation store with English fallbacks.
 */
#include "widgets/pos_mark_paid_dialog_state.h"

#include "l10n/pos_translation_store.h"
#include "utils/order_cancel_reasons.h"

PosMarkPaidDialogState::PosMarkPaidDialogState(const QStringList &offeredCodes, QObject *parent)
    : QObject(parent)
    , m_methods(markPaidPaymentMethods(offeredCodes))
{
}

// Built in the order of m_methods, so a label and its code share an index.
QStringList PosMarkPaidDialogState::labels() const
{
    QStringList out;
    for (const QString &code : m_methods)
        out << manualPaymentMethodLabel(code);
    return out;
}

QString PosMarkPaidDialogState::title() const
{
    return PosTranslationStore::text(QStringLiteral("markPaidMethodTitle"), QStringLiteral("How did they pay?"));
}

QString PosMarkPaidDialogState::subtitle() const
{
    return PosTranslationStore::text(QStringLiteral("markPaidMethodDescription"),
                                     QStringLiteral("Select the payment method used so reports stay accurate."));
}

QString PosMarkPaidDialogState::confirmLabel() const
{
    return PosTranslationStore::text(QStringLiteral("markPaidConfirm"), QStringLiteral("Mark as paid"));
}

void PosMarkPaidDialogState::select(const QString &code)
{
    // Codes not on offer are ignored, and choosing the current one again emits nothing.
    if (!m_methods.contains(code) || code == m_selected)
        return;
    m_selected = code;
    emit changed();
}
