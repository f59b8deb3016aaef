/*
 * Holds two fixed vocabularies, cancel reasons and payment methods, as tables of code, translation
 * key and English text. The codes are what callers pass around; labels are looked up from them on
 * demand through one shared search. Table order is the order of the lists handed out.
 */
#include "utils/order_cancel_reasons.h"

#include "l10n/pos_translation_store.h"

#include <span>

namespace {

struct VocabularyRow
{
    const char *code;
    const char *key;
    const char *english;
};

constexpr VocabularyRow cancelReasons[] = {
    {"customer_request", "cancelReasonCustomerRequest", "Customer request"},
    {"duplicate_order", "cancelReasonDuplicateOrder", "Duplicate order"},
    {"item_unavailable", "cancelReasonItemUnavailable", "Item unavailable"},
    {"wrong_order", "cancelReasonWrongOrder", "Wrong order / mistake"},
    {"payment_issue", "cancelReasonPaymentIssue", "Payment issue"},
    {"kitchen_issue", "cancelReasonKitchenIssue", "Kitchen issue"},
    {"test_order", "cancelReasonTestOrder", "Test / training order"},
    {"other", "cancelReasonOther", "Other"},
};

// The first four are always offered; the UPI methods only when enabled.
constexpr VocabularyRow paymentMethods[] = {
    {"cash", "methodCash", "Cash"},
    {"card", "methodCard", "Card"},
    {"wallet", "methodWallet", "Wallet"},
    {"other", "methodOther", "Other"},
    {"phonepe", "methodPhonepe", "UPI Payment"},
    {"paytm", "methodPaytm", "UPI Payment"},
};
// Counts the rows ahead of "phonepe". A row added among them must raise it too, or "other" would
// slip behind the enabled check.
constexpr int baseMethodCount = 4;

// The span carries each table's length, so rows can be added without touching the search. The
// translation is asked for at each call, not stored.
QString labelIn(std::span<const VocabularyRow> rows, const QString &code)
{
    for (const VocabularyRow &row : rows) {
        if (code == QLatin1String(row.code))
            return PosTranslationStore::text(QLatin1String(row.key), QLatin1String(row.english));
    }
    return code;
}

} // namespace

QStringList orderCancelReasonCodes()
{
    QStringList codes;
    for (const VocabularyRow &row : cancelReasons)
        codes << QLatin1String(row.code);
    return codes;
}

QString orderCancelReasonLabel(const QString &code)
{
    return labelIn(cancelReasons, code);
}

bool isManualPaymentMethod(const QString &method)
{
    // Evened out here, whereas manualPaymentMethodLabel compares its argument as given: " Cash "
    // counts as manual but comes back unchanged as a label.
    const QString key = method.trimmed().toLower();
    for (const VocabularyRow &row : paymentMethods) {
        if (key == QLatin1String(row.code))
            return true;
    }
    return false;
}

QString manualPaymentMethodLabel(const QString &method)
{
    return labelIn(paymentMethods, method);
}

QStringList markPaidPaymentMethods(const QStringList &enabledMethods)
{
    QStringList enabled;
    for (const QString &method : enabledMethods)
        enabled << method.trimmed().toLower();
    QStringList methods;
    int index = 0;
    for (const VocabularyRow &row : paymentMethods) {
        const QString code = QLatin1String(row.code);
        // The count stands left of the "or" so that it advances on every row. Enabled " Paytm "
        // and "card" give cash, card, wallet, other, paytm: table order, with nothing twice.
        if (index++ < baseMethodCount || enabled.contains(code))
            methods << code;
    }
    return methods;
}
