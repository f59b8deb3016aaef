#include "widgets/pos_mark_paid_dialog_state.h"

#include "l10n/pos_translation_store.h"

PosMarkPaidDialogState::PosMarkPaidDialogState(const QStringList &offeredCodes, QObject *parent)
    : QObject(parent)
    , m_methods(methodsFor(offeredCodes))
{
}

QStringList PosMarkPaidDialogState::methodsFor(const QStringList &offeredCodes)
{
    QStringList methods{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet"),
                        QStringLiteral("other")};
    QStringList offered;
    for (const QString &code : offeredCodes)
        offered << code.trimmed().toLower();
    for (const QLatin1String extra : {QLatin1String("phonepe"), QLatin1String("paytm")}) {
        if (offered.contains(extra))
            methods << QString(extra);
    }
    return methods;
}

QString PosMarkPaidDialogState::methodLabel(const QString &code)
{
    struct Row
    {
        const char *code;
        const char *key;
        const char *english;
    };
    static constexpr Row rows[] = {
        {"cash", "methodCash", "Cash"},
        {"card", "methodCard", "Card"},
        {"wallet", "methodWallet", "Wallet"},
        {"other", "methodOther", "Other"},
        {"phonepe", "methodPhonepe", "UPI Payment"},
        {"paytm", "methodPaytm", "UPI Payment"},
    };
    for (const Row &row : rows) {
        if (code == QLatin1String(row.code))
            return PosTranslationStore::text(QLatin1String(row.key), QLatin1String(row.english));
    }
    return code;
}

QStringList PosMarkPaidDialogState::labels() const
{
    QStringList out;
    for (const QString &code : m_methods)
        out << methodLabel(code);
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
    if (!m_methods.contains(code) || code == m_selected)
        return;
    m_selected = code;
    emit changed();
}
