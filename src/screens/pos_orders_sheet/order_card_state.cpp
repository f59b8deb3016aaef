/*
 * Turns one order map and the list's inputs into what an order card shows, and the card's taps
 * into signals. A setter stores its input and calls recompute, which rebuilds the derived flags
 * through OrderCardFacts::of and emits changed; the getters then combine those flags with texts
 * read again from the order map. The free functions choose titles, icons and colours from a status
 * and a few flags. Handlers of conditional actions test the same flags that offer them, and they
 * only emit: the card changes when new inputs arrive.
 */
#include "screens/pos_orders_sheet/order_card_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"
#include "theme/pos_theme.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/order_cancel_reasons.h"
#include "utils/staff_age_text.h"
#include "widgets/pos_toast_host.h"

namespace {

constexpr QRgb heldAmber = 0xFFD97706;
constexpr QRgb paidGreen = 0xFF388E3C;

// fromRgba keeps the alpha byte, so a constant needs its leading 0xFF; a six-digit value would
// come out fully transparent.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

QString posText(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

QJsonObject jsonOf(const QVariantMap &map)
{
    return QJsonObject::fromVariantMap(map);
}

QString textOf(const QJsonObject &o, const char *key)
{
    return json::textFormOr(o.value(QLatin1String(key)));
}

// A value with no text form becomes the empty string, so callers need only isEmpty() to cover
// missing and blank alike.
QString trimmedOf(const QJsonObject &o, const char *key)
{
    return json::trimmedTextForm(o.value(QLatin1String(key))).value_or(QString());
}

bool flagOf(const QJsonObject &o, const char *key)
{
    return parseJsonBool(o.value(QLatin1String(key)));
}

// Nothing left to collect: the server says paid, or its amounts leave nothing
// due. A bill paid by card and cash together may keep an older status.
bool nothingDueOf(const QJsonObject &o)
{
    if (textOf(o, "payment_status") == u"paid")
        return true;
    // The OrNull readers keep a missing amount apart from 0. If amount_due is missing and so is
    // total or amount_paid, due stays empty and the order is not taken as settled.
    std::optional<double> due = parseJsonDoubleOrNull(o.value(QLatin1String("amount_due")));
    if (!due) {
        const std::optional<double> total = parseJsonDoubleOrNull(o.value(QLatin1String("total")));
        const std::optional<double> paid = parseJsonDoubleOrNull(o.value(QLatin1String("amount_paid")));
        if (total && paid)
            due = *total - *paid;
    }
    // The margin absorbs floating-point residue from the subtraction: 0.0005 left counts as
    // nothing due, 0.01 does not. An overpaid, negative amount counts as nothing due too.
    return due && *due <= 0.001;
}

// A missing key or a value that is not an array reads as "not listed", so an order without
// next_statuses is offered neither cancel nor the ready and done shortcuts.
bool listHas(const QJsonObject &o, const char *key, const QString &wanted)
{
    const QJsonValue value = o.value(QLatin1String(key));
    if (!value.isArray())
        return false;
    for (const QJsonValue &entry : value.toArray()) {
        if (json::textFormOr(entry) == wanted)
            return true;
    }
    return false;
}

QVariantMap colorsMap(const QColor &bg, const QColor &border, const QColor &fg)
{
    return {{QStringLiteral("bg"), bg}, {QStringLiteral("border"), border}, {QStringLiteral("fg"), fg}};
}

QVariantMap chip(const QString &label, const QColor &color, const QString &icon)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("color"), color}, {QStringLiteral("icon"), icon}};
}

QString orderTypeIcon(const QString &type)
{
    if (type == u"dine_in")
        return QStringLiteral("table_restaurant");
    if (type == u"delivery")
        return QStringLiteral("delivery_dining");
    if (type == u"takeaway" || type == u"pickup")
        return QStringLiteral("shopping_bag");
    return QStringLiteral("receipt");
}

// The held list also carries the branch's other open orders: only a ticket
// parked at a register (local, a payment draft, or held before the kitchen)
// is a held ticket.
bool isParkedTicket(const QJsonObject &o, const QString &statusLower)
{
    // Any of these marks settles it before status and source are looked at, so a local ticket
    // counts as parked whatever its status says.
    if (flagOf(o, "is_local") || !trimmedOf(o, "local_uuid").isEmpty() || flagOf(o, "is_payment_draft"))
        return true;
    if (statusLower == u"held" || statusLower == u"draft" || statusLower == u"parked" || statusLower == u"on_hold")
        return true;
    // A missing source is treated like the register's own. A "pending" order from "kiosk" is
    // therefore not parked, while the same order from "pos" or without a source is.
    const QString source = trimmedOf(o, "source").toLower();
    if (!source.isEmpty() && source != u"pos")
        return false;
    // Past this point only an order that has not moved on counts: "pending" or no status is
    // parked, "preparing" is not.
    return statusLower.isEmpty() || statusLower == u"pending";
}

// A modifier of an order line, a name or a map of the option (and its group).
QString modifierText(const QJsonValue &modifier)
{
    if (!modifier.isObject())
        return json::trimmedTextForm(modifier).value_or(QString());
    const QJsonObject m = modifier.toObject();
    // The keys are tried in this order and the first non-blank text wins, so a map with both
    // option_name and name shows option_name.
    for (const char *key : {"option_name", "name", "modifier_option_name", "modifier_name"}) {
        const QString text = trimmedOf(m, key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// The size, then the options, of an order line.
QString lineOptionsText(const QJsonObject &item)
{
    QStringList parts;
    // The flat variant_name takes precedence; the nested variant map is read only when that is
    // blank.
    QString size = trimmedOf(item, "variant_name");
    if (size.isEmpty() && item.value(QLatin1String("variant")).isObject())
        size = trimmedOf(item.value(QLatin1String("variant")).toObject(), "name");
    if (!size.isEmpty())
        parts << size;
    const QJsonValue mods = item.value(QLatin1String("modifiers"));
    if (mods.isArray()) {
        for (const QJsonValue &m : mods.toArray()) {
            const QString text = modifierText(m);
            if (!text.isEmpty())
                parts << text;
        }
    }
    // Blank parts were left out above, so the separator never doubles: size "Large" and option
    // "Extra cheese" give "Large · Extra cheese".
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// --- vocabulary -------------------------------------------------------------

QString orderLaneKey(const QString &status)
{
    const QString s = status.toLower();
    if (s == u"pending" || s == u"draft")
        return QStringLiteral("new");
    if (s == u"confirmed" || s == u"preparing" || s == u"ready")
        return s;
    // Empty tells the callers that no kitchen lane applies, and they go on to their own handling
    // of delivered, cancelled and unknown statuses.
    return {};
}

QColor orderStatusColor(const QString &status)
{
    const QString s = status.toLower();
    if (s == u"pending" || s == u"draft")
        return rgb(0xFFFFA000);
    if (s == u"confirmed")
        return rgb(0xFF0288D1);
    if (s == u"preparing")
        return rgb(0xFF673AB7);
    if (s == u"ready")
        return rgb(0xFF43A047);
    if (s == u"delivered")
        return rgb(0xFF00796B);
    if (s == u"cancelled")
        return rgb(0xFFBE123C);
    return rgb(PosTheme::isDark() ? 0xFF94A3B8 : 0xFF64748B);
}

QString orderStatusTitle(const QString &status, bool held)
{
    const QString s = status.toLower();
    // Tested before held and before the lane: a draft would otherwise be titled as a plain held
    // ticket, or as a new order, since orderLaneKey maps draft to "new".
    if (s == u"draft")
        return posText("adminStatusDraftHeld", "Draft (held)");
    if (held)
        return AppLocalizations::instance()->ordersHeldTicket();
    const QString lane = orderLaneKey(s);
    if (!lane.isEmpty())
        return kitchenLaneTitleForKey(lane);
    if (s == u"delivered")
        return posText("ordersFilterDelivered", "Delivered");
    if (s == u"cancelled")
        return posText("ordersFilterCancelled", "Cancelled");
    // An unknown status is shown as it came, with spaces for underscores: "out_for_delivery"
    // becomes "out for delivery".
    return QString(status).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString orderStatusIcon(const QString &status, bool held)
{
    const QString s = status.toLower();
    // Unlike in orderStatusTitle, held comes first here, so a held draft gets the pause icon under
    // its own title.
    if (held)
        return QStringLiteral("pause");
    const QString lane = orderLaneKey(s);
    if (!lane.isEmpty())
        return kitchenLaneStyle(lane).icon;
    if (s == u"delivered")
        return QStringLiteral("check_circle_outline");
    if (s == u"cancelled")
        return QStringLiteral("highlight_off");
    return QStringLiteral("receipt");
}

QColor orderCardBackground(const QString &status, bool held, bool highlight)
{
    // Held and highlighted cards borrow the "new" lane's colours whatever their status.
    // orderCardBorderColor tests in the same order, and the two must stay in step or a card gets a
    // border from another state.
    if (held || highlight)
        return kitchenLaneCardBackground(QStringLiteral("new"));
    const QString lane = orderLaneKey(status);
    if (!lane.isEmpty())
        return kitchenLaneCardBackground(lane);
    const bool dark = PosTheme::isDark();
    const QColor base = dark ? rgb(0xFF111827) : QColor(Qt::white);
    const QString s = status.toLower();
    // The dark base gets a larger blend factor than the white one, 0.22 against 0.08.
    if (s == u"delivered")
        return posBlend(base, rgb(0xFF009688), dark ? 0.22 : 0.08);
    if (s == u"cancelled")
        return posBlend(base, rgb(0xFFBE123C), dark ? 0.22 : 0.08);
    return base;
}

QColor orderCardBorderColor(const QString &status, bool held, bool highlight)
{
    if (held || highlight)
        return kitchenLaneCardBorder(QStringLiteral("new"), false);
    const QString lane = orderLaneKey(status);
    if (!lane.isEmpty())
        return kitchenLaneCardBorder(lane, false);
    const bool dark = PosTheme::isDark();
    const QString s = status.toLower();
    if (s == u"delivered")
        return dark ? posWithAlpha(rgb(0xFF26A69A), 0.5) : rgb(0xFF80CBC4);
    if (s == u"cancelled")
        return dark ? posWithAlpha(rgb(0xFFFDA4AF), 0.5) : rgb(0xFFFECACA);
    return dark ? rgb(0xFF334155) : rgb(0xFFE2E8F0);
}

QString orderChannelIcon(const QString &source)
{
    if (source == u"pos")
        return QStringLiteral("point_of_sale");
    if (source == u"kiosk")
        return QStringLiteral("tablet");
    if (source == u"online")
        return QStringLiteral("language");
    if (source == u"zomato" || source == u"swiggy")
        return QStringLiteral("delivery_dining");
    return QStringLiteral("storefront");
}

QString orderRelativeTime(const QString &isoText, const QDateTime &now)
{
    if (isoText.trimmed().isEmpty())
        return {};
    // The text may come with or without milliseconds, so both ISO forms are tried. If both fail,
    // at stays invalid and is passed on that way; the empty text promised for unparsable input
    // then comes from staffAgeText.
    QDateTime at = QDateTime::fromString(isoText.trimmed(), Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(isoText.trimmed(), Qt::ISODate);
    return staffAgeText(at, now, StaffAgeForm::daysThenDateAndClock);
}

QString orderMoneyText(const QVariant &value, const QString &currency)
{
    return formatMoney(currency, parseJsonDouble(QJsonValue::fromVariant(value)));
}

// --- facts ------------------------------------------------------------------

OrderCardFacts OrderCardFacts::of(const OrderCardFacts &inputs)
{
    // recompute passes the previous facts back in, so this copy starts with the last order's
    // derived values. Each derived field has to be assigned below; a new one that is left out
    // would carry over from the order shown before.
    OrderCardFacts f = inputs;
    const QJsonObject o = jsonOf(f.order);
    // The order of the assignments matters from here on: held needs statusLower, canCancel needs
    // held and allowsCancel, and the primary button needs canCollect and advanceStatus.
    f.statusText = textOf(o, "status");
    f.statusLower = f.statusText.toLower();
    f.isCancelled = f.statusLower == u"cancelled";
    f.hasNumber = !trimmedOf(o, "order_number").isEmpty();
    f.allowsCancel = listHas(o, "next_statuses", QStringLiteral("cancelled"));
    // Being in the held list is not enough. A pending kiosk order shown there stays unheld and can
    // still offer cancel, collect and the kitchen ticket.
    f.held = f.inHeldList && isParkedTicket(o, f.statusLower);
    // A held ticket is never cancelled through this flag; it goes through canClearHeld instead.
    f.canCancel = !f.held && !f.isCancelled && f.allowsCancel;
    f.isLocalHeld = f.held && (flagOf(o, "is_local") || !trimmedOf(o, "local_uuid").isEmpty());
    // A ticket with a local mark needs only the list's clear handler, while another held ticket
    // must also list "cancelled" among its next statuses.
    f.canClearHeld = f.held && f.clearHeldGiven && (f.isLocalHeld || f.allowsCancel);
    f.nothingDue = nothingDueOf(o);
    // A refunded order with amount_due 0 has nothing due, which rules out collecting, yet it must
    // not be shown as paid. That is why the two flags are kept apart.
    f.paid = f.nothingDue && textOf(o, "payment_status").trimmed().toLower() != u"refunded";
    // Owing money is not enough: the order itself must also carry can_collect_payment.
    f.canCollect = !f.held && !f.isCancelled && !f.nothingDue && flagOf(o, "can_collect_payment");
    // Both prints need a non-blank order number. A held ticket that has one may print its receipt,
    // but not its kitchen ticket.
    f.canPrintReceipt = f.hasNumber && !f.isCancelled;
    f.canPrintKot = f.hasNumber && !f.held && !f.isCancelled;
    f.advanceStatus = f.isCancelled ? QString() : f.nextStatus;
    // This is a shortcut past the normal next step, so it is hidden when that step is already
    // "ready". With status "confirmed", nextStatus "preparing" and "ready" in next_statuses, it
    // shows beside the advance to preparing.
    f.showMarkReady = !f.held && listHas(o, "next_statuses", QStringLiteral("ready")) && f.nextStatus != u"ready" &&
                      f.statusLower != u"ready" && f.statusLower != u"delivered" && !f.isCancelled;
    // Same pattern for "delivered": hidden when the advance button already leads there or the
    // order has arrived there. A ready order still qualifies.
    f.showMarkDone = !f.held && listHas(o, "next_statuses", QStringLiteral("delivered")) &&
                     f.nextStatus != u"delivered" && f.statusLower != u"delivered" && !f.isCancelled;
    f.isDraft = flagOf(o, "is_payment_draft") || f.statusLower == u"draft";
    // A bill asked for and paid is no longer waiting for the cashier.
    f.billRequested = flagOf(o, "bill_requested") && !f.paid;
    f.splitBill = o.value(QLatin1String("bill_request")).isObject() &&
                  parseJsonBool(o.value(QLatin1String("bill_request")).toObject().value(QLatin1String("is_split")));
    f.highlight = f.onCart || f.billRequested;

    // Decided afresh from the inputs: a reloaded order must not keep the last one's button.
    f.primary.clear();
    // Resuming beats collecting, and collecting beats advancing. An order that can collect and has
    // nextStatus "ready" gets "collect" as primary and advance on its own row; with resumeGiven it
    // gets "resume" and no advance row.
    if (f.resumeGiven)
        f.primary = QStringLiteral("resume");
    else if (f.canCollect)
        f.primary = QStringLiteral("collect");
    else if (!f.advanceStatus.isEmpty())
        f.primary = QStringLiteral("advance");
    f.advanceBelow = !f.resumeGiven && f.canCollect && !f.advanceStatus.isEmpty();
    return f;
}

// --- state ------------------------------------------------------------------

PosOrderCardState::PosOrderCardState(QObject *parent)
    : QObject(parent)
{
    // Signals are wired straight to changed without a recompute: the facts hold no theme colours
    // or translated texts, and the getters look those up on each read.
    connect(PosTheme::instance(), &PosTheme::changed, this, &PosOrderCardState::changed);
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, &PosOrderCardState::changed);
    // Brings the derived flags in line with the empty order before anything is set.
    recompute();
}

void PosOrderCardState::setClock(std::function<QDateTime()> now)
{
    // The clock feeds only ageText and none of the facts, so notifying is enough.
    m_clock = std::move(now);
    emit changed();
}

void PosOrderCardState::recompute()
{
    // The facts serve as both input and result, which works because of() overwrites the derived
    // part. One changed signal then covers all properties, including those whose value stayed the
    // same.
    m_facts = OrderCardFacts::of(m_facts);
    emit changed();
}

// The equality test stops a binding that writes the same value again from causing another
// recompute and signal. For the order it compares the whole map, so an equal copy changes nothing.
#define KOVRA_CARD_SETTER(Name, field, Type)                                                                          \
    void PosOrderCardState::Name(Type value)                                                                          \
    {                                                                                                                 \
        if (m_facts.field == value)                                                                                   \
            return;                                                                                                   \
        m_facts.field = value;                                                                                        \
        recompute();                                                                                                  \
    }

// setHeld writes inHeldList while held() reads the derived flag, so writing true for an order that
// is not parked reads back as false. The other properties set here read back what was written.
KOVRA_CARD_SETTER(setOrder, order, const QVariantMap &)
KOVRA_CARD_SETTER(setHeld, inHeldList, bool)
KOVRA_CARD_SETTER(setIsOnCart, onCart, bool)
KOVRA_CARD_SETTER(setResuming, resuming, bool)
KOVRA_CARD_SETTER(setNextStatus, nextStatus, const QString &)
KOVRA_CARD_SETTER(setNextStatusLabel, nextStatusLabel, const QString &)
KOVRA_CARD_SETTER(setCurrency, currency, const QString &)
KOVRA_CARD_SETTER(setResumeEnabled, resumeGiven, bool)
KOVRA_CARD_SETTER(setClearHeldEnabled, clearHeldGiven, bool)
#undef KOVRA_CARD_SETTER

QString PosOrderCardState::statusTitle() const
{
    return orderStatusTitle(m_facts.statusText, m_facts.held).toUpper();
}

QColor PosOrderCardState::statusColor() const
{
    // A held draft keeps the draft colour, just as its title stays apart from other held tickets;
    // the rest of the held tickets turn amber.
    return m_facts.held && m_facts.statusLower != u"draft" ? rgb(heldAmber) : orderStatusColor(m_facts.statusText);
}

QString PosOrderCardState::statusIcon() const
{
    return orderStatusIcon(m_facts.statusText, m_facts.held);
}

QColor PosOrderCardState::statusPlate() const
{
    return kitchenChipPlate(ready(), statusColor());
}

QColor PosOrderCardState::statusOnPlate() const
{
    // The two chip helpers take the colour and the ready flag in opposite orders; keep that in
    // mind when changing either call.
    return kitchenChipOnPlate(statusColor(), ready());
}

QString PosOrderCardState::ageText() const
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    return orderRelativeTime(textOf(jsonOf(m_facts.order), "created_at"), now);
}

QString PosOrderCardState::amountText() const
{
    // This is the total of the order, while the collect button uses amount_due when there is one,
    // so the two differ after a part payment.
    return orderMoneyText(m_facts.order.value(QStringLiteral("total")), m_facts.currency);
}

QColor PosOrderCardState::cardBackground() const
{
    return orderCardBackground(m_facts.statusText, m_facts.held, m_facts.highlight);
}

QColor PosOrderCardState::cardBorder() const
{
    return orderCardBorderColor(m_facts.statusText, m_facts.held, m_facts.highlight);
}

QString PosOrderCardState::tokenText() const
{
    const QString token = trimmedOf(jsonOf(m_facts.order), "token");
    if (token.isEmpty())
        return QStringLiteral("-");
    // An offline sale's token (L11-3) is read whole: cut to its last four it
    // would read as another order's token.
    if (token.startsWith(u'L'))
        return token;
    // Only the end of a long token is shown: "20240017" becomes "0017", and "17" stays whole.
    return token.size() > 4 ? token.right(4) : token;
}

// An empty token fills the placeholder of a translation shared with the labels, so "Token {token}"
// turns into "Token " and the trim removes the space left behind.
QString PosOrderCardState::tokenCaption() const
{
    // The same key reads "Token {token}" on labels; the caption has its own default.
    return PosTranslationStore::text(QStringLiteral("ordersTokenLabel"), QStringLiteral("TOKEN"),
                                     {{QStringLiteral("token"), QString()}})
        .trimmed();
}

QColor PosOrderCardState::typeColor() const
{
    return kitchenOrderTypeColor(textOf(jsonOf(m_facts.order), "type"));
}

QString PosOrderCardState::numberText() const
{
    const QJsonObject o = jsonOf(m_facts.order);
    const QJsonValue number = o.value(QLatin1String("order_number"));
    if (!json::isAbsent(number))
        return json::textFormOr(number);
    // Without an order number the id stands in, so id 42 reads "#42". copyNumber relies on that
    // mark being a single leading character.
    return QStringLiteral("#") + textOf(o, "id");
}

QString PosOrderCardState::tableName() const
{
    return trimmedOf(jsonOf(m_facts.order), "table_name");
}

QString PosOrderCardState::customerName() const
{
    return trimmedOf(jsonOf(m_facts.order), "customer_name");
}

// Builds the chips in display order: type, payment state, payment method, item count, channel. A
// part without data is left out, except that the payment state is always given when its block
// runs.
QVariantList PosOrderCardState::chips() const
{
    AppLocalizations *l10n = AppLocalizations::instance();
    const QJsonObject o = jsonOf(m_facts.order);
    const OrderCardFacts &f = m_facts;
    QVariantList list;
    const QString type = textOf(o, "type");
    const QString typeLabel = formatOrderType(type);
    if (!typeLabel.isEmpty())
        list << chip(typeLabel, typeColor(), orderTypeIcon(type));

    // A held ticket has no payment chips unless it is a draft, whose payment may be pending or
    // failed.
    if (!f.held || f.isDraft) {
        QString label;
        QString icon;
        // A requested bill takes the place of the payment state. No paid order is hidden by this,
        // because billRequested is cleared once the order is paid.
        if (f.billRequested) {
            label = f.splitBill ? l10n->registerSplitBillBadge() : l10n->waiterBillRequestedBadge();
            icon = f.splitBill ? QStringLiteral("call_split") : QStringLiteral("summarize");
        } else {
            const QString pay = textOf(o, "payment_status").trimmed().toLower();
            // The derived flag goes before the status text: an order marked "partial" whose
            // amounts leave nothing due reads as paid. A "pending" status is named only on a
            // draft; elsewhere it falls through to unpaid.
            if (f.paid || pay == u"paid")
                label = l10n->commonPaid();
            else if (pay == u"pending" && f.isDraft)
                label = QStringLiteral("Payment pending");
            else if (pay == u"failed" || pay == u"failure")
                label = QStringLiteral("Payment failed");
            else if (pay == u"partial")
                label = posText("payStatusPartial", "Partially paid");
            else if (pay == u"refunded")
                label = posText("payStatusRefunded", "Refunded");
            else
                label = posText("ordersUnpaid", "Unpaid");
            icon = f.paid ? QStringLiteral("check") : QStringLiteral("payments");
        }
        list << chip(label, rgb(f.paid && !f.billRequested ? paidGreen : heldAmber), icon);

        const QString method = formatPaymentMethod(textOf(o, "payment_method"));
        // Paid on a marketplace: its channel chip names it already.
        const QString source = textOf(o, "source");
        // The labels are compared without regard to case, and an order without a source keeps its
        // method chip.
        const bool sameAsChannel = !source.isEmpty() && method.compare(kitchenChannelLabel(source), Qt::CaseInsensitive) == 0;
        if (!method.isEmpty() && !sameAsChannel)
            list << chip(method, rgb(f.paid ? paidGreen : 0xFF334155), QStringLiteral("wallet"));
    }

    const QJsonValue count = o.value(QLatin1String("item_count"));
    if (!json::isAbsent(count)) {
        // A count that is present but yields no whole number is shown as 0, in the plural form; an
        // absent count drops the chip.
        const qint64 n = json::wholeNumber(count).value_or(0);
        list << chip(n == 1 ? l10n->ordersItemCount(n) : l10n->ordersItemCountPlural(n),
                     rgb(PosTheme::isDark() ? 0xFF94A3B8 : 0xFF64748B), QStringLiteral("menu_book"));
    }

    const QString source = textOf(o, "source");
    if (!source.isEmpty())
        list << chip(kitchenChannelLabel(source), kitchenChannelColor(source), orderChannelIcon(source));
    return list;
}

QVariantList PosOrderCardState::items() const
{
    const QList<QJsonObject> all = json::objectElements(jsonOf(m_facts.order).value(QLatin1String("items")));
    QVariantList rows;
    // Shows at most three lines. moreItemsText counts the same filtered list against the same
    // limit, so five lines give three rows here and a remainder of two there; change both
    // together.
    for (qsizetype i = 0; i < all.size() && i < 3; ++i) {
        const QJsonObject item = all.at(i);
        const QJsonValue quantity = item.value(QLatin1String("quantity"));
        // A ticket held on this register names its lines as the cart does.
        QString name = trimmedOf(item, "name");
        if (name.isEmpty())
            name = json::textFormOr(item.value(QLatin1String("menu_item_name")), QStringLiteral("Item"));
        // line_total takes precedence, and total is read only when it is absent.
        QJsonValue total = item.value(QLatin1String("line_total"));
        if (json::isAbsent(total))
            total = item.value(QLatin1String("total"));
        // Quantity is passed on as text and reads "1" when the line has none.
        rows << QVariantMap{
            {QStringLiteral("quantity"), json::isAbsent(quantity) ? QStringLiteral("1") : json::textFormOr(quantity)},
            {QStringLiteral("name"), name},
            {QStringLiteral("modifiers"), lineOptionsText(item)},
            {QStringLiteral("amount"), orderMoneyText(total.toVariant(), m_facts.currency)},
        };
    }
    return rows;
}

QString PosOrderCardState::moreItemsText() const
{
    const qsizetype count = json::objectElements(jsonOf(m_facts.order).value(QLatin1String("items"))).size();
    return count > 3 ? AppLocalizations::instance()->ordersMoreItems(count - 3) : QString();
}

QString PosOrderCardState::notes() const
{
    return trimmedOf(jsonOf(m_facts.order), "notes");
}

QString PosOrderCardState::cancelReasonText() const
{
    const QJsonObject o = jsonOf(m_facts.order);
    const QString label = trimmedOf(o, "cancel_reason_label");
    const QString code = trimmedOf(o, "cancel_reason");
    if (label.isEmpty() && code.isEmpty())
        return {};
    // The order's own label wins; a bare code is turned into a label first.
    return posText("cancelReasonBanner", "Reason: {reason}",
                   {{QStringLiteral("reason"), label.isEmpty() ? orderCancelReasonLabel(code) : label}});
}

QString PosOrderCardState::cancelNote() const
{
    return trimmedOf(jsonOf(m_facts.order), "cancel_note");
}

bool PosOrderCardState::showCancelCallout() const
{
    // A reason or note left on an order that is not cancelled does not open the callout, and a
    // cancelled order with neither shows none.
    return m_facts.isCancelled && (!cancelReasonText().isEmpty() || !cancelNote().isEmpty());
}

QVariantMap PosOrderCardState::noteColors() const
{
    // The argument selects the palette: false for ordinary notes here, true for the cancellation
    // in cancelColors.
    const KitchenCalloutColors c = kitchenCalloutColors(false);
    return colorsMap(c.bg, c.border, c.fg);
}

QVariantMap PosOrderCardState::cancelColors() const
{
    const KitchenCalloutColors c = kitchenCalloutColors(true);
    return colorsMap(c.bg, c.border, c.fg);
}

QVariantList PosOrderCardState::iconActions() const
{
    AppLocalizations *l10n = AppLocalizations::instance();
    const auto action = [](const char *key, const char *icon, const QString &label, bool destructive) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("destructive"), destructive}};
    };
    // Details is offered for any order, the rest by their flags. The keys must match the ones
    // runIconAction tests; an action added here alone would do nothing when tapped.
    QVariantList list{action("details", "visibility", posText("ordersViewDetails", "View order details"), false)};
    if (m_facts.canPrintReceipt)
        list << action("receipt", "print", l10n->ordersPrintReceipt(), false);
    if (m_facts.canPrintKot)
        list << action("kot", "soup_kitchen", l10n->ordersPrintKot(), false);
    if (m_facts.canCancel)
        list << action("cancel", "highlight_off", l10n->commonCancel(), true);
    return list;
}

QString PosOrderCardState::primaryLabel() const
{
    AppLocalizations *l10n = AppLocalizations::instance();
    if (m_facts.primary == u"resume") {
        if (m_facts.onCart)
            return l10n->ordersAlreadyOnCart();
        return m_facts.resuming ? l10n->commonLoading() : l10n->ordersResumeTicket();
    }
    if (m_facts.primary == u"collect") {
        // amount_due is preferred so that the button asks for what is left after a part payment:
        // total 40 with amount_due 12.5 asks for 12.5.
        const QVariant due = m_facts.order.contains(QStringLiteral("amount_due"))
                                 ? m_facts.order.value(QStringLiteral("amount_due"))
                                 : m_facts.order.value(QStringLiteral("total"));
        return l10n->ordersCollect(orderMoneyText(due, m_facts.currency));
    }
    if (m_facts.primary == u"advance")
        return advanceLabel();
    return {};
}

QString PosOrderCardState::primaryIcon() const
{
    // No icon is given while a resume is running. The check mark stands for a ticket that is
    // already on the cart.
    if (m_facts.primary == u"resume")
        return m_facts.resuming ? QString() : m_facts.onCart ? QStringLiteral("check_circle") : QStringLiteral("play_arrow");
    if (m_facts.primary == u"collect")
        return QStringLiteral("payments");
    return m_facts.primary.isEmpty() ? QString() : QStringLiteral("check");
}

QColor PosOrderCardState::primaryColor() const
{
    // Amber also comes back for an empty primary, but primaryEnabled is false then.
    return m_facts.primary == u"advance" ? PosTheme::brand() : rgb(heldAmber);
}

bool PosOrderCardState::primaryEnabled() const
{
    // Only resume has states that block it, under way or already on the cart; the other buttons
    // are enabled by being chosen at all.
    if (m_facts.primary == u"resume")
        return !m_facts.resuming && !m_facts.onCart;
    return !m_facts.primary.isEmpty();
}

QString PosOrderCardState::advanceLabel() const
{
    if (m_facts.advanceStatus.isEmpty())
        return {};
    // Without a label from the list the raw status key is shown, for example "ready".
    return m_facts.nextStatusLabel.isEmpty() ? m_facts.advanceStatus : m_facts.nextStatusLabel;
}

QString PosOrderCardState::markReadyLabel() const
{
    // The kitchen reads this key as "Food is ready"; the register keeps its own words.
    return posText("kitchenActionMarkReady", "Mark as Ready");
}

QString PosOrderCardState::markDoneLabel() const
{
    const QString type = textOf(jsonOf(m_facts.order), "type");
    // Only the wording depends on the type. Takeaway, pickup and unknown types read as done, yet
    // markDone asks for "delivered" in each case.
    return type == u"dine_in" || type == u"delivery" ? posText("kitchenActionDone", "Delivered")
                                                     : posText("kitchenActionMarkDone", "Done");
}

QVariantMap PosOrderCardState::readyOutline() const
{
    const KitchenReadyOutlineStyle style = kitchenReadyOutlineStyle();
    return {{QStringLiteral("foreground"), style.foreground},
            {QStringLiteral("background"), style.background},
            {QStringLiteral("border"), style.border}};
}

void PosOrderCardState::runIconAction(const QString &key)
{
    // The flags are tested again because the key comes from QML and may belong to a button that no
    // longer applies. An unknown key is ignored.
    if (key == u"details")
        emit detailsRequested();
    else if (key == u"receipt" && m_facts.canPrintReceipt)
        emit printReceiptRequested();
    else if (key == u"kot" && m_facts.canPrintKot)
        emit printKotRequested();
    else if (key == u"cancel" && m_facts.canCancel)
        emit cancelRequested();
}

void PosOrderCardState::pressPrimary()
{
    // Also absorbs repeated taps: once the list sets resuming, further presses on resume emit
    // nothing.
    if (!primaryEnabled())
        return;
    if (m_facts.primary == u"resume")
        emit resumeRequested();
    else if (m_facts.primary == u"collect")
        emit collectRequested();
    else if (m_facts.primary == u"advance")
        emit statusRequested(m_facts.advanceStatus);
}

void PosOrderCardState::pressAdvance()
{
    // Acts only while advance has its own row under collect. When advance is itself the primary
    // button, pressPrimary sends the request.
    if (m_facts.advanceBelow)
        emit statusRequested(m_facts.advanceStatus);
}

void PosOrderCardState::markReady()
{
    if (m_facts.showMarkReady)
        emit statusRequested(QStringLiteral("ready"));
}

void PosOrderCardState::markDone()
{
    // Emits the request only; showMarkDone stays as it is until the list supplies an order with
    // the new status.
    if (m_facts.showMarkDone)
        emit statusRequested(QStringLiteral("delivered"));
}

void PosOrderCardState::clearHeld()
{
    // Blocked while a resume is running, so that a ticket is not cleared while it is being moved
    // to the cart.
    if (m_facts.canClearHeld && !m_facts.resuming)
        emit clearHeldRequested();
}

void PosOrderCardState::openDetails()
{
    emit detailsRequested();
}

void PosOrderCardState::copyNumber()
{
    QString text = numberText();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // The clipboard belongs to the GUI application class, so under a plain QCoreApplication the
    // cast gives null and copying is skipped.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
    showPosSnackBar(QStringLiteral("Copied ") + text);
}
