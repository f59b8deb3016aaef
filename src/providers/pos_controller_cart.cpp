/*
 * Keeps the ticket being rung up: its cart lines, discount, customer, table and order type, the
 * totals worked out from them, and what the customer display shows. Edits first pass
 * refuseTicketChange, then write lines through storeCartLine or remove them, and finish with
 * markCartChanged, a display sync and notify, in that order, so that observers find lookups
 * already marked stale. Lines are found by a cart identity that is renewed with each store, and
 * that identity also keys the cached JSON used for totals and displays. Display updates go to the
 * local screen at once and to the server later, one request after another. Whole tickets can be
 * swapped out and back when the session moves to another location.
 */
#include "providers/pos_controller.h"

#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <utility>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller_failures.h"
#include "services/customer_display/customer_display_broker.h"
#include "services/customer_display/pos_display_sync.h"
#include "services/pos_api.h"
#include "services/sound/pos_cart_sound.h"
#include "utils/json_utils.h"

using namespace pos_controller_failures;

// Each request waits for the one asked for before it: a slow POST must not
// land after a later DELETE and leave a stale cart on the server's displays.
struct PosController::DisplayMirrorQueue
{
    QFuture<void> last; // finished once the latest request is done
};

// --- Cart lines ---

int PosController::cartLineIndex(const CartLine &line) const
{
    // Zero marks a line that has not been stored yet, so it can match nothing. A copy taken before
    // its line was last stored carries the old identity and also gives -1, which callers must
    // treat as "no longer there".
    if (line.cartIdentity == 0)
        return -1;
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        if (m_cart.at(i).cartIdentity == line.cartIdentity)
            return int(i);
    }
    return -1;
}

// A negative index appends, any other must be a valid position and is overwritten. Both ways the
// line gets a new identity, so JSON cached under the old one is not found again. The caller still
// has to run markCartChanged, which drops such leftovers and marks the lookup maps stale.
int PosController::storeCartLine(int index, CartLine line)
{
    line.cartIdentity = ++m_lastCartIdentity;
    if (index < 0) {
        m_cart.append(std::move(line));
        return int(m_cart.size() - 1);
    }
    // A price change not yet told stays with its line through a new quantity or note.
    for (CartPriceChange &change : m_untoldPriceChanges) {
        // The slot still holds the old line here. Moving the new line in first would lose the old
        // identity, and markCartChanged would then discard the pending price change as belonging
        // to nobody.
        if (change.cartIdentity == m_cart.at(index).cartIdentity)
            change.cartIdentity = line.cartIdentity;
    }
    m_cart[index] = std::move(line);
    return index;
}

// Must follow any change to m_cart. It makes identities non-zero and unique, then drops cached
// JSON and untold price changes whose line has left the cart.
void PosController::markCartChanged()
{
    ++m_cartRevision;
    m_cartLookupStale = true;
    // Lines put in by other paths (resumed tickets, table sessions) get an
    // identity of their own here, so each line stays findable on its own.
    QSet<quint64> seen;
    seen.reserve(m_cart.size());
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        // The first holder of an identity keeps it and later ones are renumbered: with a last
        // identity of 9, lines holding 7, 7 and 0 end up with 7, 10 and 11.
        const quint64 identity = m_cart.at(i).cartIdentity;
        if (identity == 0 || seen.contains(identity))
            m_cart[i].cartIdentity = ++m_lastCartIdentity;
        seen.insert(m_cart.at(i).cartIdentity);
    }
    m_cartLineJson.removeIf([&seen](const auto &entry) { return !seen.contains(entry.key()); });
    m_untoldPriceChanges.removeIf([&seen](const CartPriceChange &change) { return !seen.contains(change.cartIdentity); });
}

// The revision rises even when the index is the same as before, so adding to one line twice still
// counts as two requests to show it. An empty index leaves no line to reveal.
void PosController::revealCartLine(std::optional<int> index)
{
    m_cartRevealIndex = index;
    ++m_cartRevealRevision;
}

// Checks come before any change, so a refused line leaves the cart, the sound and the displays
// untouched. A line equal to one in the cart by sameLineAs is merged into it; otherwise it goes to
// the end.
void PosController::addToCart(const CartLine &line)
{
    if (refuseTicketChange(line.item.name))
        return;
    // Whatever path it came by, a line priced below zero is never sold.
    if (line.unitPrice() < 0) {
        qWarning() << "Refused a cart line priced below zero:" << line.item.id;
        return;
    }
    // An option switched off in the back office never reaches the kitchen.
    for (const ModifierOption &option : line.modifiers) {
        if (!option.isAvailable) {
            qWarning() << "Refused a cart line with an option switched off:" << line.item.id << option.id;
            return;
        }
    }
    int index = -1;
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        if (m_cart.at(i).sameLineAs(line)) {
            index = int(i);
            break;
        }
    }
    if (index >= 0) {
        const CartLine &existing = m_cart.at(index);
        // The existing line is the one kept, with the quantities summed: 2 in the cart and 3 added
        // give 5. The copy is complete before storeCartLine overwrites the slot that the reference
        // points into.
        storeCartLine(index, existing.copyWith(existing.quantity + line.quantity));
    } else {
        index = storeCartLine(-1, line);
    }
    revealCartLine(index);
    runDetached(PosCartSound::instance().playAddToCart());
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

void PosController::incrementSimpleCartLine(const CartLine &line)
{
    if (refuseTicketChange(line.item.name))
        return;
    const int index = cartLineIndex(line);
    // The new quantity is counted from the caller's copy, not from the stored line. That works
    // because a copy from before the last store no longer matches by identity, so an outdated
    // count is not written back. Without a match the cart stays as it is, though the sound and the
    // notification still follow.
    const qint64 quantity = line.quantity + 1;
    if (index >= 0) {
        if (quantity > 0)
            storeCartLine(index, m_cart.at(index).copyWith(quantity));
        else
            m_cart.removeAt(index);
        // Revealed before observers hear of the change, so the view scrolls with it.
        revealCartLine(index);
    }
    runDetached(PosCartSound::instance().playAddToCart());
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

void PosController::decrementSimpleCartLine(const CartLine &line)
{
    // A line with quantity 1 becomes 0 here, which updateCartQty turns into a removal.
    updateCartQty(line, line.quantity - 1);
}

// Takes the final quantity, not a difference. Zero or less removes the line, so no line is stored
// here with a quantity that is not positive.
void PosController::updateCartQty(const CartLine &line, qint64 quantity)
{
    if (refuseTicketChange())
        return;
    const int index = cartLineIndex(line);
    if (index >= 0) {
        if (quantity > 0)
            storeCartLine(index, m_cart.at(index).copyWith(quantity));
        else
            m_cart.removeAt(index);
    }
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

void PosController::removeFromCart(const CartLine &line)
{
    if (refuseTicketChange())
        return;
    const int index = cartLineIndex(line);
    if (index >= 0)
        m_cart.removeAt(index);
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

void PosController::updateCartLineNotes(const CartLine &line, const QString &notes)
{
    if (refuseTicketChange())
        return;
    const int index = cartLineIndex(line);
    if (index < 0)
        return;
    const CartLine &current = m_cart.at(index);
    // Trimming is used just to tell blank from written text; a real note is stored with its spaces
    // as typed. Blank text counts as no note, so clearing a line that has none returns below
    // without giving it a new identity.
    const bool keep = !notes.trimmed().isEmpty();
    if (current.notes.value_or(QString()) == (keep ? notes : QString()))
        return;
    CartLine updated =
        keep ? current.copyWith(std::nullopt, notes) : current.copyWith(std::nullopt, std::nullopt, true);
    storeCartLine(index, std::move(updated));
    // No display sync follows, as customerDisplayCart has no field for notes.
    markCartChanged();
    notify();
}

void PosController::incrementCartLineAt(int index)
{
    // Passes a copy on purpose: the callee replaces or removes the element in m_cart while still
    // holding its argument by reference. The other methods that take an index do the same. An
    // index outside the cart, such as one from a row already gone, is ignored.
    if (index >= 0 && index < m_cart.size())
        incrementSimpleCartLine(CartLine(m_cart.at(index)));
}

void PosController::decrementCartLineAt(int index)
{
    if (index >= 0 && index < m_cart.size())
        decrementSimpleCartLine(CartLine(m_cart.at(index)));
}

void PosController::updateCartQtyAt(int index, qint64 quantity)
{
    if (index >= 0 && index < m_cart.size())
        updateCartQty(CartLine(m_cart.at(index)), quantity);
}

void PosController::removeCartLineAt(int index)
{
    if (index >= 0 && index < m_cart.size())
        removeFromCart(CartLine(m_cart.at(index)));
}

void PosController::updateCartLineNotesAt(int index, const QString &notes)
{
    if (index >= 0 && index < m_cart.size())
        updateCartLineNotes(CartLine(m_cart.at(index)), notes);
}

// Exchanges the live ticket with the one in other, so a second call with the same object restores
// the first state. It neither marks the cart changed nor notifies; callers do that afterwards. A
// new ticket field has to be added here too, or it would leak from one ticket into the next. The
// order type is not exchanged and stays as set.
void PosController::swapTicket(TicketAside &other)
{
    std::swap(m_cart, other.cart);
    std::swap(m_waiterSentLines, other.waiterSentLines);
    std::swap(m_selectedPaymentMethod, other.selectedPaymentMethod);
    std::swap(m_tableId, other.tableId);
    std::swap(m_tableName, other.tableName);
    std::swap(m_customerId, other.customerId);
    std::swap(m_customerName, other.customerName);
    std::swap(m_orderNotes, other.orderNotes);
    std::swap(m_discount, other.discount);
    std::swap(m_openOrderId, other.openOrderId);
    std::swap(m_openOrderHeld, other.openOrderHeld);
    std::swap(m_localHeldUuid, other.localHeldUuid);
    std::swap(m_ticketLabel, other.ticketLabel);
    std::swap(m_parkedPaymentStatus, other.parkedPaymentStatus);
    std::swap(m_openOrderNumber, other.openOrderNumber);
    std::swap(m_guestCount, other.guestCount);
    std::swap(m_amountPaid, other.amountPaid);
}

void PosController::clearCart()
{
    // Swapping with a fresh TicketAside resets all the exchanged fields to their defaults in one
    // go; the old ticket is destroyed with this local at the end. Unlike the single edits, this
    // does not ask refuseTicketChange, so it also works while the controller is busy.
    TicketAside empty;
    swapTicket(empty);
    revealCartLine(std::nullopt);
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

// Tickets are kept per restaurant and branch. Moving from branch 1 to branch 2 stores the ticket
// under 1 and starts empty if 2 has none; moving back takes it out again. A new session at the
// same location leaves the ticket alone.
void PosController::keepTicketWithItsLocation(const PosSession &from, const PosSession &to)
{
    if (from.restaurantId == to.restaurantId && from.branchId == to.branchId)
        return;
    // A ticket is worth keeping if it has lines, lines already sent, an open order or a locally
    // held one. Just a customer name, note or discount does not count and is dropped.
    if (!m_cart.isEmpty() || !m_waiterSentLines.isEmpty() || m_openOrderId || m_localHeldUuid) {
        TicketAside aside;
        swapTicket(aside);
        m_ticketsAside[{from.restaurantId, from.branchId}] = std::move(aside);
    }
    const auto kept = m_ticketsAside.find({to.restaurantId, to.branchId});
    if (kept == m_ticketsAside.end()) {
        clearCart();
        return;
    }
    // The entry is moved out and erased before the swap, so the same ticket is not both live and
    // set aside.
    TicketAside back = std::move(kept->second);
    m_ticketsAside.erase(kept);
    swapTicket(back);
    revealCartLine(std::nullopt);
    markCartChanged();
    scheduleDisplaySync();
    notify();
}

bool PosController::refuseTicketChange(const QString &itemName)
{
    // True means the caller must return without changing anything. The signal is sent from here,
    // so callers need not report the refusal themselves; passing an item name selects the message
    // that says the item was not added.
    if (!m_busy)
        return false;
    // A tap meant for this guest would not be charged, one meant for the next
    // would land on this bill: either way the cashier has to hear it.
    const QString message =
        itemName.isEmpty()
            ? PosTranslationStore::text(QStringLiteral("cartBusyNoChange"),
                                        QStringLiteral("This ticket is being sent and cannot change until that is done."))
            : PosTranslationStore::text(
                  QStringLiteral("cartBusyNotAdded"),
                  QStringLiteral("{name} not added: this ticket is being sent and cannot change until that is done."),
                  {{QStringLiteral("name"), itemName}});
    emit ticketChangeRefused(message);
    return true;
}

// --- Ticket context ---

void PosController::setDiscount(std::optional<CartDiscount> discount)
{
    if (refuseTicketChange())
        return;
    m_discount = std::move(discount);
    scheduleDisplaySync();
    notify();
}

void PosController::setCustomer(std::optional<qint64> customerId, const QString &name)
{
    if (refuseTicketChange())
        return;
    m_customerId = customerId;
    // A name may be stored without a customer id. A blank one is stored as no name, so readers
    // need not test for empty text.
    const QString trimmed = name.trimmed();
    m_customerName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    scheduleDisplaySync();
    notify();
}

void PosController::setTableId(std::optional<qint64> tableId, std::optional<QString> name)
{
    // Setting the table that is already set passes even while the ticket is being sent, so its
    // name can still be filled in without a refusal being signalled.
    if (m_tableId != tableId && refuseTicketChange())
        return;
    m_tableId = tableId;
    if (!tableId)
        m_tableName.reset();
    else if (name && !name->trimmed().isEmpty())
        m_tableName = name->trimmed();
    scheduleDisplaySync();
    notify();
}

void PosController::setOrderType(const QString &type)
{
    if (type != m_orderType && refuseTicketChange())
        return;
    const QStringList allowed =
        m_bootstrap ? m_bootstrap->restaurant.ordering.activePosOrderTypes() : QStringList();
    // An empty list, as before the bootstrap is loaded, means no restriction. Otherwise an order
    // type that is not active is ignored silently.
    if (!allowed.isEmpty() && !allowed.contains(type))
        return;
    m_orderType = type;
    // A table belongs to dine-in alone, so switching to another type forgets it; switching back
    // does not bring it back.
    if (type != u"dine_in") {
        m_tableId.reset();
        m_tableName.reset();
    }
    scheduleDisplaySync();
    notify();
}

void PosController::setSelectedPaymentMethod(const QString &method)
{
    if (method == m_selectedPaymentMethod)
        return;
    m_selectedPaymentMethod = method;
    notify();
}

QCoro::Task<QJsonObject> PosController::createCustomer(QString name)
{
    if (!m_session)
        throw notSignedIn();
    // Copied into the coroutine, because m_session may be replaced or cleared while the request is
    // under way.
    const PosSession session = *m_session;
    QCoro::Task<QJsonObject> creating = api().createCustomer(session, std::move(name));
    co_return co_await std::move(creating);
}

QCoro::Task<QList<QJsonObject>> PosController::searchCustomers(QString query)
{
    if (!m_session)
        throw notSignedIn();
    const PosSession session = *m_session;
    QCoro::Task<QList<QJsonObject>> searching = api().searchCustomers(session, std::move(query));
    co_return co_await std::move(searching);
}

QCoro::Task<QJsonObject> PosController::fetchTables()
{
    if (!m_session)
        throw notSignedIn();
    const PosSession session = *m_session;
    // Must be taken before the wait: it is what tells afterwards whether members may still be
    // written for the session that asked.
    const Guard g = guard();
    QCoro::Task<QJsonObject> fetching = api().fetchTables(session);
    const QJsonObject payload = co_await std::move(fetching);
    // An answer for a session that is gone is handed back but not kept.
    if (g.valid()) {
        m_tablesPayload = payload;
        notify();
    }
    co_return payload;
}

// --- Lookups ---

bool PosController::isSimpleCartLine(const CartLine &line)
{
    // Simple lines can be counted up and down straight from the menu, so nothing on them may need
    // a choice or be lost: the item has no options, and the line has no variant, modifier or note.
    return !line.item.hasOptions() && !line.variant && line.modifiers.isEmpty()
           && (!line.notes || line.notes->trimmed().isEmpty());
}

// Rebuilds both maps on the first lookup after markCartChanged, so several edits in a row cost one
// pass. With item 5 in the cart twice plain and once with a note, its quantity is 3 while its
// simple line has quantity 2. If several simple lines share an item, the first is used.
void PosController::ensureCartLookupMaps() const
{
    if (!m_cartLookupStale)
        return;
    m_cartLookupStale = false;
    QHash<qint64, qint64> quantities;
    QHash<qint64, CartLine> simpleLines;
    for (const CartLine &line : m_cart) {
        quantities[line.item.id] += line.quantity;
        if (isSimpleCartLine(line) && !simpleLines.contains(line.item.id))
            simpleLines.insert(line.item.id, line);
    }
    m_cartQtyByMenuItemId = std::move(quantities);
    m_simpleCartLineByMenuItemId = std::move(simpleLines);
}

const QHash<qint64, qint64> &PosController::cartQtyByMenuItemId() const
{
    ensureCartLookupMaps();
    return m_cartQtyByMenuItemId;
}

const QHash<qint64, CartLine> &PosController::simpleCartLineByMenuItemId() const
{
    ensureCartLookupMaps();
    return m_simpleCartLineByMenuItemId;
}

std::optional<CartLine> PosController::simpleCartLineFor(const MenuItem &item) const
{
    if (item.hasOptions())
        return std::nullopt;
    const QHash<qint64, CartLine> &lines = simpleCartLineByMenuItemId();
    const auto found = lines.constFind(item.id);
    if (found == lines.constEnd())
        return std::nullopt;
    // A copy with its identity, so it can be handed to incrementSimpleCartLine or
    // decrementSimpleCartLine. It stops matching once the line has been stored again.
    return *found;
}

// --- Totals ---

double PosController::subtotalOf(const QList<CartLine> &lines)
{
    double subtotal = 0.0;
    for (const CartLine &line : lines)
        subtotal += line.lineTotal();
    return subtotal;
}

double PosController::cartSubtotal() const
{
    return subtotalOf(m_cart);
}

double PosController::discountAmount() const
{
    return m_discount ? m_discount->amountFor(cartSubtotal()) : 0.0;
}

OrderTotalsPreview PosController::cartTotalsPreview() const
{
    return linesTotalsPreview(m_cart, m_orderType, m_discount);
}

OrderTotalsPreview PosController::linesTotalsPreview(const QList<CartLine> &lines, const QString &orderType,
                                                     const std::optional<CartDiscount> &discount) const
{
    const double subtotal = subtotalOf(lines);
    return totalsPreviewFor(lines, orderType, subtotal, discount ? discount->amountFor(subtotal) : 0.0);
}

OrderTotalsPreview PosController::totalsPreviewFor(const QList<CartLine> &lines, const QString &orderType,
                                                   double subtotal, double discount) const
{
    // Without a bootstrap there are no tax or charge settings, so the total is just subtotal less
    // discount, held at zero: 5.00 with a discount of 8.00 gives 0.00.
    if (!m_bootstrap) {
        OrderTotalsPreview preview;
        preview.computation.total = std::max(0.0, subtotal - discount);
        return preview;
    }
    QList<QJsonObject> lineMaps;
    lineMaps.reserve(lines.size());
    for (const CartLine &line : lines)
        lineMaps.append(cartLineJson(line).totalsLine);
    const PosRestaurantInfo &restaurant = m_bootstrap->restaurant;
    return computeOrderTotalsPreview(lineMaps, orderType, restaurant.orderTypeCharges, restaurant.serviceCharge,
                                     restaurant.orderTypeSurchargeSettings, restaurant.taxSettings, subtotal,
                                     discount);
}

// Builds the display and totals JSON of a line together and caches them by identity. The item and
// quantity are compared as well, so a line that shares an identity but differs in either is built
// afresh and takes over the entry. Lines with identity 0 are not cached, as they would all share
// one key.
PosController::CartLineJson PosController::cartLineJson(const CartLine &line) const
{
    if (line.cartIdentity != 0) {
        const auto cached = m_cartLineJson.constFind(line.cartIdentity);
        if (cached != m_cartLineJson.constEnd() && cached->itemId == line.item.id
            && cached->quantity == line.quantity)
            return *cached;
    }
    CartLineJson json;
    json.itemId = line.item.id;
    json.quantity = line.quantity;
    QJsonArray modifiers;
    for (const ModifierOption &option : line.modifiers) {
        modifiers.append(QJsonObject{{QStringLiteral("name"), option.name},
                                     {QStringLiteral("price_adjustment"), option.priceAdjustment}});
    }
    json.displayItem = QJsonObject{{QStringLiteral("name"), line.displayName()},
                                   {QStringLiteral("quantity"), line.quantity},
                                   {QStringLiteral("price"), line.unitPrice()},
                                   {QStringLiteral("modifiers"), modifiers}};
    // Holds no price: the subtotal is passed to the totals computation separately. Missing
    // surcharges are written as null, so the key is present either way.
    json.totalsLine = QJsonObject{
        {QStringLiteral("menu_item_id"), line.item.id},
        {QStringLiteral("quantity"), line.quantity},
        {QStringLiteral("order_type_surcharges"),
         line.item.orderTypeSurcharges ? QJsonValue(*line.item.orderTypeSurcharges) : QJsonValue()},
    };
    if (line.cartIdentity != 0)
        m_cartLineJson.insert(line.cartIdentity, json);
    return json;
}

double PosController::cartTotal() const
{
    return cartTotalsPreview().computation.total;
}

// Works out sent and unsent lines as one list instead of adding two totals, so the discount is
// applied once, to the whole subtotal.
double PosController::ticketTotal() const
{
    if (m_waiterSentLines.isEmpty())
        return cartTotal();
    return linesTotalsPreview(m_waiterSentLines + m_cart, m_orderType, m_discount).computation.total;
}

double PosController::cartAmountDue() const
{
    // Once something has been paid, the payment is set against the whole ticket, sent lines
    // included; before that, the cart alone is due. With a cart of 10.00 and a whole ticket of
    // 30.00, nothing paid gives 10.00 and 5.00 paid gives 25.00.
    return amountDueFor(m_amountPaid > 0.001 ? ticketTotal() : cartTotal(), m_amountPaid);
}

double PosController::amountDueFor(double total, double amountPaid)
{
    const double due = total - amountPaid;
    // Written as a negation so that a NaN also ends as 0.0, along with overpayment and rounding
    // dust. From 0.001 up the amount is rounded to two decimals: 30.00 less 9.996 leaves 20.004
    // and gives 20.00.
    if (!(due >= 0.001))
        return 0.0;
    return std::round(due * 100.0) / 100.0;
}

qint64 PosController::cartItemCount() const
{
    qint64 count = 0;
    for (const CartLine &line : m_cart)
        count += line.quantity;
    return count;
}

// For showing on screen: a failing computation is logged and gives 0.0 instead of throwing into
// the view. Zero can therefore mean "not known", so code that needs the real amount should call
// cartTotal and handle the exception.
double PosController::cartTotalShown() const
{
    try {
        return cartTotal();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController cart total unavailable:" << error.what();
        return 0.0;
    }
}

double PosController::cartAmountDueShown() const
{
    try {
        return cartAmountDue();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController amount due unavailable:" << error.what();
        return 0.0;
    }
}

std::optional<qint64> PosController::tableIdForPayload() const
{
    // setTableId does not look at the order type, so a table can be set on a ticket that is not
    // dine-in; this keeps it out of the payload.
    return m_orderType == u"dine_in" ? m_tableId : std::nullopt;
}

std::optional<QJsonObject> PosController::discountPayload() const
{
    // A discount that comes to nothing, for example on an empty cart, is left out of the payload
    // altogether.
    if (m_discount && discountAmount() > 0)
        return m_discount->toApiJson();
    return std::nullopt;
}

// --- Customer display ---

QJsonObject PosController::customerDisplayCart() const
{
    QJsonArray items;
    for (const CartLine &line : m_cart)
        items.append(cartLineJson(line).displayItem);

    const double subtotal = cartSubtotal();
    const double discount = discountAmount();
    const OrderTotalsPreview preview = cartTotalsPreview();

    // A default QJsonValue is null, so the discount and service charge keys are present even when
    // there is neither.
    QJsonValue discountValue;
    if (discount > 0 && m_discount) {
        discountValue = QJsonObject{{QStringLiteral("amount"), discount},
                                    {QStringLiteral("type"), m_discount->type},
                                    {QStringLiteral("value"), m_discount->value},
                                    {QStringLiteral("reason"), json::valueOrNull(m_discount->reason)}};
    }
    QJsonValue serviceCharge;
    if (preview.serviceCharge > 0) {
        const QString label = m_bootstrap ? m_bootstrap->restaurant.serviceCharge.label
                                          : PosTranslationStore::text(QStringLiteral("cartServiceCharge"),
                                                                      QStringLiteral("Service charge"));
        serviceCharge = QJsonObject{{QStringLiteral("amount"), preview.serviceCharge},
                                    {QStringLiteral("label"), label},
                                    {QStringLiteral("taxable"),
                                     m_bootstrap && m_bootstrap->restaurant.serviceCharge.taxable}};
    }
    QJsonArray extraCharges;
    for (const ExtraChargeLine &charge : preview.extraCharges) {
        extraCharges.append(QJsonObject{{QStringLiteral("label"), charge.label},
                                        {QStringLiteral("amount"), charge.amount},
                                        {QStringLiteral("taxable"), charge.taxable}});
    }
    QJsonArray taxBreakdown;
    for (const TaxBreakdownLine &tax : preview.computation.lines) {
        taxBreakdown.append(QJsonObject{{QStringLiteral("name"), tax.name},
                                        {QStringLiteral("rate"), tax.rate},
                                        {QStringLiteral("amount"), tax.amount},
                                        {QStringLiteral("included"), tax.included}});
    }

    return QJsonObject{
        {QStringLiteral("items"), items},
        {QStringLiteral("subtotal"), subtotal},
        {QStringLiteral("discount"), discountValue},
        {QStringLiteral("service_charge"), serviceCharge},
        {QStringLiteral("extra_charges"), extraCharges},
        {QStringLiteral("tax"), preview.computation.tax},
        {QStringLiteral("tax_breakdown"), taxBreakdown},
        {QStringLiteral("total"), preview.computation.total},
        {QStringLiteral("currency"),
         m_bootstrap ? m_bootstrap->restaurant.defaultCurrency : QStringLiteral("USD")},
    };
}

// Gives a terminal that has a sync token, or nothing. The selected terminal's own token comes
// first; failing that, the bootstrap entry with the same code supplies one.
std::optional<PosTerminalInfo> PosController::activeSyncTerminal() const
{
    if (!m_selectedTerminal || m_selectedTerminal->code.isEmpty())
        return std::nullopt;
    if (m_selectedTerminal->syncToken && !m_selectedTerminal->syncToken->isEmpty())
        return m_selectedTerminal;
    if (m_bootstrap) {
        for (const PosTerminalInfo &terminal : m_bootstrap->posTerminals) {
            if (terminal.code == m_selectedTerminal->code && terminal.syncToken && !terminal.syncToken->isEmpty())
                return terminal;
        }
    }
    return std::nullopt;
}

void PosController::scheduleDisplaySync()
{
    if (m_phase != PosAppPhase::ready || m_disposed)
        return;
    // The timer is connected once. Connecting on each call would add another handler each time,
    // and one timeout would then send several requests.
    if (!m_displaySyncTimerWired) {
        m_displaySyncTimerWired = true;
        connect(&m_displaySyncTimer, &QTimer::timeout, this, [this] {
            // Locked or signed out meanwhile: nothing leaves until ready again.
            if (m_phase == PosAppPhase::ready && !m_disposed)
                runDetached(pushDisplaySync(true));
        });
    }
    // Local displays follow each change at once, while restarting the timer puts the server
    // request off. Quick taps in a row thus do not each cause a request.
    m_displaySyncTimer.stop();
    runDetached(pushDisplaySync(false));
    m_displaySyncTimer.start();
}

// Updates the local display and, with syncServer set and a terminal, token and server address at
// hand, sends the same cart to the server. An empty cart becomes a clear request and the idle
// screen.
QCoro::Task<void> PosController::pushDisplaySync(bool syncServer)
{
    std::optional<DisplayMirrorRequest> request;
    try {
        const std::optional<PosTerminalInfo> terminal = activeSyncTerminal();
        const QString token = terminal ? terminal->syncToken.value_or(QString()) : QString();
        const bool mirror = syncServer && terminal && m_bootstrap && m_serverUrl && !token.isEmpty();
        if (mirror) {
            request = DisplayMirrorRequest();
            request->clear = m_cart.isEmpty();
            request->branchId = m_bootstrap->branch.id;
            request->serverUrl = *m_serverUrl;
            request->token = token;
            request->terminalCode = terminal->code;
        }
        CustomerDisplayBroker &displays = CustomerDisplayBroker::instance();
        if (!m_cart.isEmpty()) {
            // Built in full before any wait: the request carries the cart as it is now.
            const QJsonObject map = customerDisplayCart();
            displays.showCart(map);
            if (request)
                request->cart = map;
        } else {
            displays.showIdleHome();
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController display sync skipped:" << error.what();
        // If building the cart failed, the request may be only half filled, so it is dropped
        // rather than sent.
        request.reset();
    }
    if (request)
        co_await sendDisplayMirror(std::move(*request));
}

QCoro::Task<void> PosController::sendDisplayMirror(DisplayMirrorRequest request)
{
    if (!m_displayMirror)
        m_displayMirror = std::make_shared<DisplayMirrorQueue>();
    const std::shared_ptr<DisplayMirrorQueue> queue = m_displayMirror;
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    // Takes the previous tail and puts its own future there in one step, before any wait. With
    // requests A, B and C, B waits for A and C for B, even if all were asked for while A was
    // running.
    QFuture<void> before = std::exchange(queue->last, turn->future());
    // However this request ends, the next one may go.
    const auto release = qScopeGuard([turn] { turn->finish(); });

    const QPointer<PosController> self(this);
    // A default QFuture counts as finished, so the first request goes straight on.
    if (!before.isFinished())
        co_await before;
    // The controller may have been destroyed or disposed during the wait, so members are reached
    // through self from here on. Leaving early still finishes this turn, because the scope guard
    // holds the promise itself.
    if (!self || self->m_disposed || !self->m_displaySync)
        co_return;
    PosDisplaySync &sync = *self->m_displaySync;
    try {
        if (request.clear) {
            QCoro::Task<void> clearing =
                sync.clearCart(request.branchId, request.serverUrl, request.token, request.terminalCode);
            co_await std::move(clearing);
        } else {
            QCoro::Task<void> pushing = sync.pushCart(request.branchId, request.cart, request.serverUrl,
                                                      request.token, request.terminalCode);
            co_await std::move(pushing);
        }
    } catch (const std::exception &error) {
        // A failure is logged and goes no further, so callers cannot tell from the result whether
        // the server was reached.
        qInfo().noquote() << "PosController display mirror failed:" << error.what();
    }
}

// Skips the timer but not the queue: a push already under way ends first, so it cannot put the
// cart back after the clear. Awaiting this waits for both. The cart and the local display are left
// as they are.
QCoro::Task<void> PosController::clearDisplaySyncNow()
{
    const std::optional<PosTerminalInfo> terminal = activeSyncTerminal();
    if (!terminal || !m_bootstrap || !m_serverUrl)
        co_return;
    DisplayMirrorRequest request;
    request.clear = true;
    request.branchId = m_bootstrap->branch.id;
    request.serverUrl = *m_serverUrl;
    request.token = terminal->syncToken.value_or(QString());
    request.terminalCode = terminal->code;
    co_await sendDisplayMirror(std::move(request));
}
