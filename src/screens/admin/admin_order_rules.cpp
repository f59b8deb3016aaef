/*
 * Turns raw order data into what the back office shows and permits. One group of functions builds
 * an order card from its summary: channel, logo, facts line and hint, gathered by cardOf. Another
 * reads the detail JSON and derives the workflow, which workflowMap then flattens for the view.
 * The last group decides how the payment status is shown and when checking or marking a payment
 * needs more. No function keeps state between calls apart from constant tables, so they can be
 * called in whatever order suits.
 */
#include "screens/admin/admin_order_rules.h"

#include <QColor>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "l10n/pos_translation_store.h"
#include "models/payment_submission.h"
#include "screens/admin/admin_kit.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/order_cancel_reasons.h"

namespace {

// The English text goes along with each key, so a label has its wording next to the rule that
// picks it.
QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// A missing value and one of blanks both become empty, so callers need a single isEmpty test.
QString lowerTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

// An absent field reads as empty text. Where absent must mean "pending", the callers test the JSON
// value themselves.
QString textOf(const QJsonObject &order, const char *key)
{
    return json::textFormOr(order.value(QLatin1String(key)));
}

} // namespace

// Picks the label, icon and colour by the first rule that fits, so the order of the tests matters.
// The register comes first because it can be recognised by the channel alone: no source with
// channel "captain" gives "POS - Captain", and no source with another channel gives "POS". Both
// inputs are compared trimmed and in lower case.
admin_orders::ChannelInfo admin_orders::channelInfo(const std::optional<QString> &source,
                                                    const std::optional<QString> &posChannel)
{
    const QString s = lowerTrimmed(source);
    const QString c = lowerTrimmed(posChannel);
    // The waiter app's orders may come marked by their source alone, without a channel.
    const bool waiterSource = c.isEmpty() && (s == u"captain" || s == u"waiter");
    if (s == u"pos" || (s.isEmpty() && !c.isEmpty()) || waiterSource) {
        if (c == u"captain" || waiterSource)
            return {t("adminOrdersChannelCaptain", "POS - Captain"), QStringLiteral("point_of_sale"), 0xFF4F46E5, {}};
        return {t("adminOrdersChannelPos", "POS"), QStringLiteral("point_of_sale"), 0xFF4F46E5, {}};
    }
    if (s == u"kiosk")
        return {t("adminOrdersChannelKiosk", "Kiosk"), QStringLiteral("tablet"), 0xFF7C3AED, {}};
    if (s == u"mobile_app")
        return {t("adminOrdersChannelApp", "Mobile app"), QStringLiteral("phone_iphone"), 0xFF059669, {}};
    if (s == u"api")
        return {t("adminOrdersChannelApi", "API"), QStringLiteral("hub"), 0xFF64748B, {}};
    // Three spellings of the web shop share one label, so its orders look alike whichever one they
    // carry.
    if (s == u"online" || s == u"storefront" || s == u"web")
        return {t("adminOrdersChannelOnline", "Online"), QStringLiteral("storefront"), 0xFF2563EB, {}};
    if (s == u"zomato")
        return {t("ordersSourceZomato", "Zomato"), QStringLiteral("delivery_dining"), 0xFFE23744,
                QStringLiteral("assets/images/integrations/zomato.png")};
    if (s == u"swiggy")
        return {t("ordersSourceSwiggy", "Swiggy"), QStringLiteral("delivery_dining"), 0xFFFC8019,
                QStringLiteral("assets/images/integrations/swiggy.png")};
    // A source without a rule of its own is still shown by name, in the neutral grey that is also
    // ChannelInfo's default. Only an order without source and channel reaches the plain "Order"
    // below.
    if (!s.isEmpty())
        return {admin_kit::titleCase(s), QStringLiteral("receipt"), 0xFF64748B, {}};
    return {t("adminOrdersChannelUnknown", "Order"), QStringLiteral("receipt"), 0xFF64748B, {}};
}

// Dine-in has no test of its own: an empty or unknown type also gets the restaurant icon.
QString admin_orders::typeIcon(const QString &type)
{
    const QString key = type.toLower();
    if (key == u"delivery")
        return QStringLiteral("delivery_dining");
    if (key == u"takeaway")
        return QStringLiteral("shopping_bag");
    return QStringLiteral("restaurant");
}

QString admin_orders::numberTitle(const QString &orderNumber)
{
    return orderNumber.startsWith(QLatin1Char('#')) ? orderNumber : QStringLiteral("#") + orderNumber;
}

QString admin_orders::partnerLogoPath(const QString &providerKey)
{
    // The key becomes part of a file path, so characters such as "/" and "." are refused before
    // the path is built. The match is case-sensitive: "zomato" passes, "Zomato" does not.
    static const QRegularExpression safe(QStringLiteral("^[a-z0-9_-]+$"));
    if (!safe.match(providerKey).hasMatch())
        return {};
    const QString path = QStringLiteral("assets/images/integrations/") + providerKey + QStringLiteral(".png");
    // Existence is tested in the ":/" form that QFile understands, but the path is returned
    // without a prefix; the caller adds "qrc:/" for the view.
    return QFile::exists(QStringLiteral(":/") + path) ? path : QString();
}

QString admin_orders::shortDateTime(const QDateTime &at)
{
    // With AP in the pattern, "h" counts twelve hours: 14:05 on 3 March reads "Mar 3 · 2:05 PM" in
    // an English locale. The month name follows the default QLocale.
    return QLocale().toString(at.toLocalTime(), QStringLiteral("MMM d · h:mm AP"));
}

QString admin_orders::factsLine(const AdminOrderSummary &summary)
{
    // Only known facts enter the list, so join never leaves a separator with nothing beside it.
    // Table "5" and customer "Guest" alone give "Table 5 · Guest".
    QStringList facts;
    const QString table = summary.tableName.value_or(QString()).trimmed();
    if (!table.isEmpty())
        facts << t("adminOrdersTableMeta", "Table {name}", {{QStringLiteral("name"), table}});
    const QString customer = summary.customerName.value_or(QString()).trimmed();
    if (!customer.isEmpty())
        facts << customer;
    // Named as every screen and slip names it.
    const QString method = formatPaymentMethod(summary.paymentMethod.value_or(QString()).trimmed());
    if (!method.isEmpty())
        facts << method;
    // An optional can hold a QDateTime that is itself invalid, so both are tested before
    // formatting.
    if (summary.createdAt && summary.createdAt->isValid())
        facts << shortDateTime(*summary.createdAt);
    return facts.join(QStringLiteral(" · "));
}

QString admin_orders::visibleHint(const AdminOrderSummary &summary)
{
    const QString hint = summary.paymentHint.value_or(QString()).trimmed();
    if (hint.isEmpty() || summary.paymentStatus.toLower() == u"paid")
        return {};
    return hint;
}

// Flattens a summary into the map one card reads. The keys are the contract with the view, so
// renaming one here means renaming it there too.
QVariantMap admin_orders::cardOf(const AdminOrderSummary &summary, const QString &currency)
{
    const ChannelInfo channel = channelInfo(summary.source, summary.posChannel);
    const QString type = summary.type.value_or(QString());
    // A logo missing from the resources becomes an empty string, so the view can fall back to the
    // icon and not point at a file that cannot load.
    const QString logo = channel.logo.isEmpty() || !QFile::exists(QStringLiteral(":/") + channel.logo)
                             ? QString()
                             : QStringLiteral("qrc:/") + channel.logo;
    return {
        {QStringLiteral("id"), summary.id},
        {QStringLiteral("title"), numberTitle(summary.orderNumber)},
        {QStringLiteral("total"), formatMoney(currency, summary.total)},
        {QStringLiteral("channelLabel"), channel.label},
        {QStringLiteral("channelIcon"), channel.icon},
        {QStringLiteral("channelColour"), QColor::fromRgba(channel.colour)},
        {QStringLiteral("channelLogo"), logo},
        {QStringLiteral("token"), summary.token ? QString::number(*summary.token) : summary.tokenText.value_or(QString())},
        {QStringLiteral("typeLabel"), admin_kit::titleCase(type)},
        {QStringLiteral("typeIcon"), typeIcon(type)},
        {QStringLiteral("status"), summary.status},
        {QStringLiteral("paymentStatus"), summary.paymentStatus},
        {QStringLiteral("facts"), factsLine(summary)},
        {QStringLiteral("hint"), visibleHint(summary)},
    };
}

// ---------------------------------------------------------------- workflow

const QStringList &admin_orders::statusPath()
{
    // The order is the rule here: currentIndex and the stepper take a step's position in this list
    // as its progress. Inserting a step also means extending forwardMove and backwardMove, which
    // name their targets one by one.
    static const QStringList path{QStringLiteral("pending"), QStringLiteral("confirmed"), QStringLiteral("preparing"),
                                  QStringLiteral("ready"), QStringLiteral("delivered")};
    return path;
}

// Covers more than the path, as draft, cancelled and abandoned have labels too. An unknown status
// is returned as it came, so the view still has something to show.
QString admin_orders::statusLabel(const QString &status)
{
    if (status == u"draft")
        return t("adminStatusDraftHeld", "Draft (held)");
    if (status == u"pending")
        return t("adminStatusPending", "Pending");
    if (status == u"confirmed")
        return t("adminStatusConfirmed", "Confirmed");
    if (status == u"preparing")
        return t("adminStatusPreparing", "Preparing");
    if (status == u"ready")
        return t("adminStatusReady", "Ready");
    if (status == u"delivered")
        return t("adminStatusDelivered", "Delivered");
    if (status == u"cancelled")
        return t("adminStatusCancelled", "Cancelled");
    if (status == u"abandoned")
        return t("adminStatusAbandoned", "Abandoned");
    return status;
}

int admin_orders::currentIndex(const QString &status)
{
    if (status == u"cancelled" || status == u"abandoned")
        return -1;
    // indexOf gives -1 for a status off the path, and max lifts that to 0, so an unknown status
    // draws as the first step. -1 stays reserved for the two closed states. The explicit int is
    // needed because indexOf returns qsizetype in Qt 6.
    return std::max<int>(0, statusPath().indexOf(status));
}

// Offers one step ahead at most. Delivered, closed and unknown statuses have no next step and give
// none.
std::optional<admin_orders::Move> admin_orders::forwardMove(const QString &status)
{
    const auto move = [](const char *target, const char *english) {
        const QString to = QString::fromLatin1(target);
        // The translation key is built from the target, not from the present status: a pending
        // order uses "adminStatusAction_confirmed" with the text "Accept order".
        return Move{to, PosTranslationStore::text(QStringLiteral("adminStatusAction_") + to, QString::fromUtf8(english))};
    };
    if (status == u"pending")
        return move("confirmed", "Accept order");
    if (status == u"confirmed")
        return move("preparing", "Send to kitchen");
    if (status == u"preparing")
        return move("ready", "Mark ready for pickup");
    if (status == u"ready")
        return move("delivered", "Mark as served / picked up");
    return std::nullopt;
}

// Steps back by one, and only between pending and ready; a delivered order has no way back here.
// The label is just the step's name, which workflowMap sets into its sentence: confirmed gives "Go
// back to Pending".
std::optional<admin_orders::Move> admin_orders::backwardMove(const QString &status)
{
    if (status == u"confirmed")
        return Move{QStringLiteral("pending"), QStringLiteral("Pending")};
    if (status == u"preparing")
        return Move{QStringLiteral("confirmed"), QStringLiteral("Confirmed")};
    if (status == u"ready")
        return Move{QStringLiteral("preparing"), QStringLiteral("Preparing")};
    return std::nullopt;
}

// Sorts the order into one of four kinds, leaving early for the closed and finished ones, so moves
// and the cancel button can appear only in "progress". The view's rights come in through manage;
// busy affects nothing but the reopen button.
admin_orders::Workflow admin_orders::workflowOf(const QJsonObject &order, bool manage, bool busy)
{
    const QJsonValue statusValue = order.value(QStringLiteral("status"));
    // An absent status is drawn as pending, while the moves below use the raw text. Such an order
    // therefore shows the first step but offers no forward or backward button.
    QString status = json::isAbsent(statusValue) ? QStringLiteral("pending") : json::textFormOr(statusValue);
    // The waiter's "served" is the path's last step, not its first.
    if (status == u"served")
        status = QStringLiteral("delivered");
    const QString lookup = textOf(order, "status"); // the moves see an absent status as empty
    Workflow w;
    w.index = currentIndex(status);
    if (status == u"abandoned") {
        w.kind = QStringLiteral("abandoned");
        w.title = statusLabel(status);
        w.message = t("adminOrderAbandonedMessage", "This checkout was abandoned before it was completed.");
        return w;
    }
    if (status == u"cancelled") {
        // Reopening needs both the right to manage and the order's own can_reopen flag.
        const bool canReopen = manage && json::exactlyTrue(order.value(QStringLiteral("can_reopen")));
        w.kind = QStringLiteral("cancelled");
        w.title = statusLabel(status);
        // The refund is tested before the plain case because it has its own wording, whether or
        // not reopening is possible.
        if (textOf(order, "payment_status").toLower() == u"refunded")
            w.message = canReopen ? t("adminOrderCancelledRefundedMessage", "This order was cancelled and marked refunded.")
                                  : t("adminOrderCancelledRefundedClosedMessage",
                                      "This order was cancelled and refunded. A refunded order cannot be reopened.");
        else if (canReopen)
            w.message = t("adminOrderCancelledMessage",
                          "This order was cancelled. You can reopen it if that was a mistake.");
        else
            w.message = t("adminOrderCancelledClosedMessage", "This order is closed. No further updates can be made.");
        // The ready-made label is preferred, and the code is turned into a label only when that is
        // blank. With neither, detail stays empty and no "Reason:" line is left without a reason.
        QString reason = textOf(order, "cancel_reason_label").trimmed();
        if (reason.isEmpty()) {
            const QString code = textOf(order, "cancel_reason").trimmed();
            if (!code.isEmpty())
                reason = orderCancelReasonLabel(code);
        }
        if (!reason.isEmpty())
            w.detail = t("cancelReasonBanner", "Reason: {reason}", {{QStringLiteral("reason"), reason}});
        w.note = textOf(order, "cancel_note").trimmed();
        // The message above depends on canReopen alone, so while an action runs the button goes
        // away but the text does not change.
        w.showReopen = canReopen && !busy;
        return w;
    }
    if (status == u"delivered") {
        w.kind = QStringLiteral("delivered");
        w.title = t("adminOrderCompleteTitle", "Order complete");
        w.message = t("adminOrderCompleteMessage", "This order has been served or picked up.");
        return w;
    }
    w.kind = QStringLiteral("progress");
    if (manage) {
        // An order with a status off the path, such as "held", gets neither move yet can still be
        // cancelled by someone who may manage it.
        w.forward = forwardMove(lookup);
        w.backward = backwardMove(lookup);
        w.showCancel = true;
    }
    return w;
}

QVariantMap admin_orders::workflowMap(const Workflow &w)
{
    QVariantList steps;
    // Steps before the index are done and the one at it is current. Preparing has index 2, so
    // pending and confirmed are done; with -1 no step is either.
    for (qsizetype i = 0; i < statusPath().size(); ++i)
        steps.append(QVariantMap{{QStringLiteral("label"), statusLabel(statusPath().at(i))},
                                 {QStringLiteral("done"), i < w.index},
                                 {QStringLiteral("current"), i == w.index}});
    return {
        {QStringLiteral("kind"), w.kind},
        {QStringLiteral("index"), w.index},
        {QStringLiteral("steps"), steps},
        {QStringLiteral("title"), w.title},
        {QStringLiteral("message"), w.message},
        {QStringLiteral("detail"), w.detail},
        {QStringLiteral("note"), w.note},
        {QStringLiteral("showReopen"), w.showReopen},
        {QStringLiteral("forwardTarget"), w.forward ? w.forward->target : QString()},
        {QStringLiteral("forwardLabel"), w.forward ? w.forward->label : QString()},
        {QStringLiteral("backwardTarget"), w.backward ? w.backward->target : QString()},
        {QStringLiteral("backwardLabel"),
         w.backward ? t("adminStatusGoBack", "Go back to {step}", {{QStringLiteral("step"), w.backward->label}})
                    : QString()},
        {QStringLiteral("showCancel"), w.showCancel},
    };
}

bool admin_orders::takesHeldTicketMoney(const QJsonObject &order, const QString &chosen)
{
    return (chosen == u"paid" || chosen == u"partial") && textOf(order, "status").toLower() == u"held";
}

bool admin_orders::compactStepper(qreal width)
{
    // 420 itself still gets the full stepper; only a narrower width is compact.
    return width < 420;
}

// ---------------------------------------------------------------- payment status

const QStringList &admin_orders::paymentStatusOptions()
{
    static const QStringList options{QStringLiteral("pending"), QStringLiteral("paid"),     QStringLiteral("partial"),
                                     QStringLiteral("failed"),  QStringLiteral("timed_out"), QStringLiteral("refunded")};
    return options;
}

QString admin_orders::paymentStatusLabel(const QString &status)
{
    static const QHash<QString, QString> english{{QStringLiteral("pending"), QStringLiteral("Payment pending")},
                                                 {QStringLiteral("paid"), QStringLiteral("Paid")},
                                                 {QStringLiteral("partial"), QStringLiteral("Partial")},
                                                 {QStringLiteral("failed"), QStringLiteral("Payment failed")},
                                                 {QStringLiteral("timed_out"), QStringLiteral("Payment timed out")},
                                                 {QStringLiteral("refunded"), QStringLiteral("Refunded")}};
    QString fallback = english.value(status, status);
    // Only a status outside the table can carry an underscore here, as the English values have
    // none: "on_hold" falls back to "on hold". The key below keeps the raw status, underscore
    // included.
    fallback.replace(QLatin1Char('_'), QLatin1Char(' '));
    return PosTranslationStore::text(QStringLiteral("adminPayment_") + status, fallback);
}

QString admin_orders::paymentDropDownValue(const QJsonObject &order)
{
    const QJsonValue value = order.value(QStringLiteral("payment_status"));
    const QString status = json::isAbsent(value) ? QStringLiteral("pending") : json::textFormOr(value);
    // A drop-down can show only one of its own options, so a status it does not know appears as
    // "pending". This changes the display value, not the order.
    return paymentStatusOptions().contains(status) ? status : QStringLiteral("pending");
}

// Says whether asking about a payment makes sense: the order is not cancelled, its payment is
// still open, and a UPI app was involved. An empty payment status is not among the open ones and
// gives false.
bool admin_orders::canCheckPayment(const QJsonObject &order)
{
    const QString payment = textOf(order, "payment_status").toLower();
    const QString status = textOf(order, "status").toLower();
    if (payment == u"paid" || status == u"cancelled")
        return false;
    if (payment != u"pending" && payment != u"partial" && payment != u"timed_out")
        return false;
    const auto gateway = [](const QString &method) { return PaymentSubmission::isUpiApp(method); };
    if (gateway(textOf(order, "payment_method").toLower()))
        return true;
    // The order's present method may differ from one tried before. An order now marked "cash" with
    // an earlier UPI app attempt can therefore still be checked.
    for (const QJsonObject &attempt : json::objectElements(order.value(QStringLiteral("payment_attempts")))) {
        if (gateway(textOf(attempt, "method").toLower()))
            return true;
    }
    return false;
}

bool admin_orders::asksForMethod(const QJsonObject &order, const QString &chosen)
{
    const QString method = textOf(order, "payment_method").toLower();
    // The question is needed only on a change to paid, and only when the order does not already
    // name a method that counts as manual.
    return chosen == u"paid" && textOf(order, "payment_status") != u"paid" && !isManualPaymentMethod(method);
}
