/*
 * Turns the order of one table into the texts and rows of a bill dialog, and sends a bill request
 * or its cancellation to the controller. Amounts are worked out anew from m_order through
 * waiter::billValues() on each read, so no derived value can go stale. The waiter's choices (mode,
 * ticked lines, parts, note) live beside the order and are only gathered in requestAsync(). Both
 * coroutines hand their task to finish(), which holds m_busy during the wait and asks for the
 * dialog to close on success only.
 */
#include "screens/waiter/waiter_bill_state.h"

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "screens/waiter/waiter_floor_rules.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_toast_host.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// "line_total", else the line's "total" as some servers name it.
double lineTotal(const QJsonObject &item)
{
    const QJsonValue total = item.value(k("line_total"));
    return parseJsonDouble(json::isAbsent(total) ? item.value(k("total")) : total);
}

} // namespace

WaiterBillState::WaiterBillState(QObject *parent) : WaiterScreenState(parent) {}

QVariant WaiterBillState::orderValue() const
{
    // No order gives an invalid QVariant, which setOrderValue() turns back into no order.
    return m_order ? QVariant(m_order->toVariantMap()) : QVariant();
}

void WaiterBillState::setOrderValue(const QVariant &order)
{
    const QVariantMap map = order.toMap();
    // An empty map counts as no order, and so does a value that is no map, since toMap() makes it
    // empty.
    setOrder(order.isValid() && !order.isNull() && !map.isEmpty() ? std::optional(QJsonObject::fromVariantMap(map))
                                                                  : std::nullopt);
}

void WaiterBillState::setOrder(std::optional<QJsonObject> order)
{
    m_order = std::move(order);
    emit changed();
}

void WaiterBillState::setMode(const QString &mode)
{
    // Only the three modes that requestAsync() handles get in; other text leaves the old mode and
    // sends no signal. Ticks and parts survive a switch of mode.
    if (m_mode == mode || (mode != u"full" && mode != u"items" && mode != u"equal"))
        return;
    m_mode = mode;
    emit changed();
}

void WaiterBillState::setNote(const QString &note)
{
    // Cut before the comparison, so typing past the limit yields the stored text again and sends
    // no signal.
    const QString limited = note.left(noteLimit);
    if (m_note == limited)
        return;
    m_note = limited;
    emit changed();
}

bool WaiterBillState::requested() const
{
    // Either source is enough; the controller also answers for a table whose order is not set.
    return (m_order && waiter::billRequested(*m_order)) || (controller() && controller()->isBillRequested(m_tableId));
}

QString WaiterBillState::title() const
{
    return AppLocalizations::instance()->waiterBillTitle(m_tableName);
}

QString WaiterBillState::subtitle() const
{
    return waiter::billValues(m_order).subtitle;
}

QVariantList WaiterBillState::items() const
{
    QVariantList out;
    if (!m_order)
        return out;
    const QString cur = currency();
    for (const QJsonObject &item : json::objectElements(m_order->value(k("items")))) {
        // A line without a readable id is still listed but cannot be ticked, as the selection is
        // kept by id.
        const std::optional<qint64> id = waiter::idOf(item);
        out << QVariantMap{{k("id"), id ? QVariant(*id) : QVariant()},
                           {k("selectable"), id.has_value()},
                           {k("selected"), id && m_selected.contains(*id)},
                           {k("quantity"), parseJsonIntOrNull(item.value(k("quantity"))).value_or(1)},
                           {k("name"), json::textForm(item.value(k("name"))).value_or(k("Item"))},
                           {k("detail"), waiter::lineDetail(item)},
                           {k("amount"), formatMoney(cur, lineTotal(item))}};
    }
    return out;
}

double WaiterBillState::selectedAmount() const
{
    double sum = 0;
    if (!m_order)
        return sum;
    // Walks the lines rather than m_selected, so an id that matches no line adds nothing.
    for (const QJsonObject &item : json::objectElements(m_order->value(k("items")))) {
        const std::optional<qint64> id = waiter::idOf(item);
        if (id && m_selected.contains(*id))
            sum += lineTotal(item);
    }
    return sum;
}

QString WaiterBillState::selectedText() const
{
    return AppLocalizations::instance()->waiterBillSplitSelected(m_selected.size(),
                                                                 formatMoney(currency(), selectedAmount()));
}

double WaiterBillState::perPart() const
{
    // m_parts never drops below 2, so the division always holds. The share is not rounded here.
    return waiter::billValues(m_order).total / m_parts;
}

QString WaiterBillState::equalPreview() const
{
    return AppLocalizations::instance()->waiterBillSplitEqualPreview(m_parts, formatMoney(currency(), perPart()));
}

QString WaiterBillState::subtotalText() const
{
    return formatMoney(currency(), waiter::billValues(m_order).subtotal);
}

QString WaiterBillState::discountText() const
{
    const double d = waiter::billValues(m_order).discount;
    return d > 0 ? k("- ") + formatMoney(currency(), d) : QString();
}

QString WaiterBillState::taxText() const
{
    const double t = waiter::billValues(m_order).tax;
    return t > 0 ? formatMoney(currency(), t) : QString();
}

QString WaiterBillState::totalText() const
{
    // billValues() puts the amount still due here when it is above 0, so after a part payment this
    // is less than the order's full total.
    return formatMoney(currency(), waiter::billValues(m_order).total);
}

QVariantList WaiterBillState::totalsRows() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const waiter::BillValues v = waiter::billValues(m_order);
    const QString cur = currency();
    QVariantList rows;
    // The rows that pass highlight are the two written with a minus sign in front: discount and
    // money already paid.
    auto row = [&rows](const QString &label, const QString &value, bool highlight = false) {
        rows << QVariantMap{{k("label"), label}, {k("value"), value}, {k("highlight"), highlight}};
    };
    if (v.discount > 0)
        row(l->waiterBillDiscount(), k("- ") + formatMoney(cur, v.discount), true);
    const QString serviceLabel = controller() && controller()->bootstrap()
                                     ? controller()->bootstrap()->restaurant.serviceCharge.label.trimmed()
                                     : QString();
    for (const waiter::BillCharge &charge : v.charges) {
        // billValues() leaves the label of service_charge empty, so that charge takes the
        // restaurant's label or, if that is blank, the localized one.
        const QString label = !charge.label.isEmpty() ? charge.label
                              : !serviceLabel.isEmpty() ? serviceLabel
                                                        : l->cartServiceCharge();
        row(label, formatMoney(cur, charge.amount));
    }
    if (v.tax > 0)
        row(l->waiterBillTax(), formatMoney(cur, v.tax));
    // Tested against 0, not for being above it: the remainder is negative when the named rows add
    // up to more than the total.
    if (v.other != 0)
        row(l->waiterBillOtherCharges(), formatMoney(cur, v.other));
    if (v.paid > 0)
        row(l->posText(k("cartAlreadyPaid"), k("Already paid")), k("- ") + formatMoney(cur, v.paid), true);
    return rows;
}

QString WaiterBillState::requestedHint() const
{
    // A missing order or bill_request reads as an empty object here and ends in the plain hint.
    const QJsonObject order = m_order.value_or(QJsonObject());
    if (json::exactlyTrue(order.value(k("bill_request")).toObject().value(k("is_split"))))
        return waiter::billSplitHint(order);
    return AppLocalizations::instance()->waiterBillAlreadyRequestedHint();
}

void WaiterBillState::toggleItem(qint64 itemId)
{
    if (m_mode != u"items")
        return;
    // The check keeps each id in the list once, so a second tap undoes the first.
    if (m_selected.contains(itemId))
        m_selected.removeAll(itemId);
    else
        m_selected << itemId;
    emit changed();
}

void WaiterBillState::stepParts(int delta)
{
    // At 2 a step of -1 gives 2 again, at 20 a step of +1 gives 20; both return without a signal.
    const int next = qBound(2, m_parts + delta, 20);
    if (next == m_parts)
        return;
    m_parts = next;
    emit changed();
}

void WaiterBillState::request()
{
    runDetached(requestAsync());
}

void WaiterBillState::clear()
{
    runDetached(clearAsync());
}

QCoro::Task<void> WaiterBillState::finish(QCoro::Task<void> work, QString doneText)
{
    // The dialog may be destroyed during the wait. The guarded pointer is then null and has to be
    // tested before disposed() or any other member is used.
    QPointer<WaiterBillState> self(this);
    m_busy = true;
    emit changed();
    try {
        co_await std::move(work);
    } catch (...) {
        // After a failure the dialog stays open with its choices kept, so the waiter can try
        // again.
        if (self && !disposed()) {
            m_busy = false;
            emit changed();
            showPosErrorSnackBar(std::current_exception());
        }
        co_return;
    }
    if (!self || disposed())
        co_return;
    // Cleared before closeRequested() goes out, so whoever handles that signal finds the state
    // idle.
    m_busy = false;
    emit changed();
    showPosSnackBar(doneText);
    emit closeRequested();
}

QCoro::Task<void> WaiterBillState::requestAsync()
{
    if (m_busy || !controller())
        co_return;
    // Refused before the controller is asked and before m_busy is set, so there is nothing to
    // undo.
    if (m_mode == u"items" && m_selected.isEmpty()) {
        showPosSnackBar(AppLocalizations::instance()->waiterBillSplitSelectItemsRequired(),
                        PosToastHost::defaultDurationMs, true);
        co_return;
    }
    const QString trimmed = m_note.trimmed();
    std::optional<QString> note;
    if (!trimmed.isEmpty())
        note = trimmed;
    // ids and parts are filled only in their own mode; choices left over from another mode are not
    // sent.
    std::optional<QList<qint64>> ids;
    if (m_mode == u"items")
        ids = m_selected;
    std::optional<int> parts;
    if (m_mode == u"equal")
        parts = m_parts;
    QCoro::Task<void> asking = controller()->requestBillForTable(m_tableId, m_mode, note, ids, parts);
    const QString done = AppLocalizations::instance()->waiterBillRequestedToast();
    // Nothing of this object is touched after the wait, since finish() may return with the dialog
    // gone.
    co_await finish(std::move(asking), done);
}

QCoro::Task<void> WaiterBillState::clearAsync()
{
    if (m_busy || !controller())
        co_return;
    // Needs the table id alone, so a request can be cancelled without an order being set.
    QCoro::Task<void> clearing = controller()->clearBillRequest(m_tableId);
    const QString done = AppLocalizations::instance()->waiterTableActionClearBillDone();
    co_await finish(std::move(clearing), done);
}
