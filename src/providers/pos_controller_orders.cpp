// Placing and paying orders, the offline sale and the order-placed notice.
#include "providers/pos_controller.h"

#include <QDebug>
#include <QJsonArray>
#include <QUuid>

#include "l10n/pos_translation_store.h"
#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "providers/pos_controller_failures.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/fulfilment_policy.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/offline_token_store.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "utils/pos_errors.h"
#include "utils/totals.h"

using namespace pos_controller_failures;

namespace {

// The limit and the keep size differ so that trimming comes in batches: the 81st id drops the
// oldest 21 and leaves 60, and the next trim comes only after 21 further ids.
constexpr qsizetype selfPlacedLimit = 80;
constexpr qsizetype selfPlacedKeep = 60;

// The controller was signed out or replaced while the work waited.
PosStateError sessionEnded()
{
    // Thrown only while no order is confirmed; once one is placed or queued, the methods below
    // return it even when the session is gone.
    return PosStateError(QStringLiteral("The session ended before the order was finished."));
}

// A missing token becomes a JSON null, which rememberOnlineToken skips because it is neither a
// string nor a number.
QJsonValue tokenValue(const PlacedPosOrder &order)
{
    return order.token ? QJsonValue(*order.token) : QJsonValue();
}

} // namespace

// --- busy ---

PosController::BusyHold::BusyHold(PosController *controller) : m_controller(controller)
{
    // The flag is a plain bool, not a count: an inner hold would clear it while the outer one
    // still ran. Callers therefore test m_busy before they create a hold. It is set before notify
    // so that listeners read the new state.
    controller->m_busy = true;
    controller->notify();
}

PosController::BusyHold::~BusyHold()
{
    // Runs on a normal return and on an exception alike, so a failed sale frees the register too.
    // A controller that is gone or disposed is left untouched.
    if (m_controller && !m_controller->m_disposed) {
        m_controller->m_busy = false;
        m_controller->notify();
    }
}

// --- payment map and failure kinds ---

QJsonObject PosController::registerPaymentMap(const QString &method, std::optional<double> cashTendered,
                                              std::optional<double> tip)
{
    // Zero is treated differently in the two amounts: a cash amount of 0 is still sent, while a
    // tip of 0 or less is left out. Method "cash" with 20 tendered and tip 0 gives only method and
    // cash_tendered.
    QJsonObject payment{{QStringLiteral("method"), method}};
    if (cashTendered)
        payment.insert(QStringLiteral("cash_tendered"), *cashTendered);
    if (tip && *tip > 0)
        payment.insert(QStringLiteral("tip"), *tip);
    return payment;
}

bool PosController::isOfflineCapableMethod(const QString &method)
{
    // Being on the offline list is not enough: a method paid by QR is refused as well. submitOrder
    // combines this answer with its allowOffline argument.
    return isOfflineAllowedPaymentMethod(method) && !PaymentSubmission::paysByQr(method, {});
}

// Status 408 is the one reply counted as a network failure, because it reports a timeout and not a
// decision on the sale.
bool PosController::isNetworkError(const PosApiException &error)
{
    return error.isNoReply() || error.statusCode() == 408;
}

bool PosController::isRawNetworkFailure(const std::exception_ptr &error)
{
    // Our own time limits and requests that got no reply; a reply of any
    // status proves the server was reached.
    return PosApi::isNoReplyFailure(error);
}

bool PosController::isNetworkFailure(const std::exception_ptr &error)
{
    // The type behind an exception_ptr can only be learned by rethrowing it. An API exception is
    // judged by its status; any other type falls through to the raw check.
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &failure) {
        return isNetworkError(failure);
    } catch (...) {
    }
    return isRawNetworkFailure(error);
}

bool PosController::canQueueOffline(const std::exception_ptr &error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &failure) {
        // A server that answered refused the sale, even if the monitor
        // meanwhile reads offline: queueing would only repeat the refusal.
        if (failure.statusCode() && *failure.statusCode() != 408)
            return false;
    } catch (...) {
    }
    // Reached by errors without a status, by 408 and by other exception types. A 422 has already
    // returned false above, whereas a 408 counts as a network failure here even if the monitor
    // still reads online.
    return isOffline() || isNetworkFailure(error);
}

// --- order bodies ---

PosOrderInput PosController::cartOrderInput(const QJsonObject &registerPayment, const QString &idempotencyKey) const
{
    return orderInputFor(m_cart, m_orderType, cartOrderExtras(), registerPayment, idempotencyKey);
}

// Used when paying an existing order, where the options take terminal and shift from here instead
// of from the order input. Without a selected terminal or a current shift the matching id stays
// unset.
PosPaymentTill PosController::paymentTill() const
{
    PosPaymentTill till;
    if (m_selectedTerminal)
        till.terminalId = m_selectedTerminal->id;
    if (m_bootstrap && m_bootstrap->currentShift)
        till.shiftId = m_bootstrap->currentShift->id;
    return till;
}

// Gathers what is sold beside the lines, for both the online order and the queued one. soldTotal
// is left unset here; queueOfflineSale fills it in.
OfflineOrderExtras PosController::cartOrderExtras() const
{
    OfflineOrderExtras extras;
    if (m_selectedTerminal)
        extras.terminalId = m_selectedTerminal->id;
    extras.tableId = tableIdForPayload();
    extras.customerId = m_customerId;
    extras.customerName = m_customerName;
    extras.notes = m_orderNotes;
    extras.discount = discountPayload();
    // orderInputFor does not copy the shift id, so it travels only with a queued sale.
    if (m_bootstrap && m_bootstrap->currentShift)
        extras.shiftId = m_bootstrap->currentShift->id;
    return extras;
}

// Works from its arguments alone and reads no member, so a caller can build the body from a saved
// ticket after the open cart has changed.
PosOrderInput PosController::orderInputFor(const QList<CartLine> &lines, const QString &orderType,
                                           const OfflineOrderExtras &extras, const QJsonObject &registerPayment,
                                           const QString &idempotencyKey)
{
    PosOrderInput input;
    for (const CartLine &line : lines)
        input.items.append(line.toOrderJson());
    input.orderType = orderType;
    input.terminalId = extras.terminalId;
    input.tableId = extras.tableId;
    input.customerId = extras.customerId;
    // An absent name or note becomes an empty string, while the ids and the discount are passed on
    // as they are, unset included.
    input.customerName = extras.customerName.value_or(QString());
    input.notes = extras.notes.value_or(QString());
    input.discount = extras.discount;
    input.registerPayment = registerPayment;
    input.idempotencyKey = idempotencyKey;
    return input;
}

// Reads the live cart fields, so settleLocalHeldTicket calls it before its first wait, while they
// still match the ticket it was given.
LocalHeldOrderExtras PosController::heldTicketExtras() const
{
    LocalHeldOrderExtras extras;
    extras.customerId = m_customerId;
    extras.customerName = m_customerName;
    extras.discount = discountPayload();
    extras.notes = m_orderNotes;
    extras.tableId = tableIdForPayload();
    return extras;
}

// --- placing ---

QCoro::Task<PlacedPosOrder> PosController::submitOrder(bool allowOffline, QString method,
                                                       std::optional<double> cashTendered, std::optional<double> tip)
{
    // Comes before every check so that edits still held by a listener can reach the cart before it
    // is tested for emptiness and copied for charging.
    emit pendingCartEditsWanted();
    // A second tap must not send the sale again under a second key.
    if (m_busy)
        throw alreadyBusy();
    if (!m_session || m_cart.isEmpty())
        throw cartIsEmpty();
    // Decided once and handed down, so the same answer governs both the refusal here and a
    // fallback to the queue if the connection drops later.
    const bool offlineCapable = allowOffline && isOfflineCapableMethod(method);
    if (isOffline() && !offlineCapable)
        throw offlinePaymentBlocked();

    // The hold lives in the coroutine's frame: the register stays busy across the wait below and
    // is released when the sale returns or throws. The checks above throw before it is taken, so
    // they leave the busy state of a running sale alone.
    const BusyHold hold(this);
    QCoro::Task<PlacedPosOrder> placing = recheckingShift(placeCart(offlineCapable, method, cashTendered, tip));
    PlacedPosOrder placed = co_await std::move(placing);
    co_return placed;
}

// A copy of the cart taken at the moment of charging. The waits leave time for the open cart to
// change; the online attempt and the offline fallback must still sell the same lines.
struct PosController::ChargedTicket
{
    QList<CartLine> lines;
    QString orderType;
    OfflineOrderExtras extras;
};

PosController::ChargedTicket PosController::chargedTicket() const
{
    return ChargedTicket{m_cart, m_orderType, cartOrderExtras()};
}

// Chooses among four routes: a locally held ticket is settled on its own path, an offline sale is
// queued, a new order is created, and an open server order is paid. A create that fails for lack
// of a connection can still end in the queue.
QCoro::Task<PlacedPosOrder> PosController::placeCart(bool offlineCapable, QString method,
                                                     std::optional<double> cashTendered, std::optional<double> tip)
{
    const QJsonObject payment = registerPaymentMap(method, cashTendered, tip);
    // Taken before the first wait and asked again after the waits, before members are touched. The
    // session is copied for the same reason: the member may no longer hold it when a request
    // returns.
    const Guard g = guard();
    const PosSession session = *m_session;
    const ChargedTicket ticket = chargedTicket();

    if (m_localHeldUuid) {
        QCoro::Task<PlacedPosOrder> settling =
            settleLocalHeldTicket(offlineCapable, *m_localHeldUuid, payment, session, ticket);
        co_return co_await std::move(settling);
    }

    std::optional<QString> key;
    // C++ forbids co_await inside a catch handler, so the exception is stored and the fallback
    // runs after the try block. The key is declared out here too, because the fallback needs the
    // one used in the attempt.
    std::exception_ptr failure;
    try {
        // An open server order is never queued; the condition after the try block passes this
        // error on to the caller.
        if (m_openOrderId && isOffline())
            throw PosApiException(
                text("offlineHeldPayBlocked", "Held tickets need a network connection to settle."));

        if (!m_openOrderId && isOffline() && offlineCapable) {
            // No key is passed, since no request has gone to the server that this sale would have
            // to match.
            QCoro::Task<PendingOrder> queueing = queueChargedTicket(session, ticket, payment, std::nullopt);
            const PendingOrder pending = co_await std::move(queueing);
            // The sale is already in the queue, so the caller still gets its order, but the cart
            // and the last sale of a signed-out register are left alone.
            if (!g.valid())
                co_return placedFromPending(pending);
            co_return finishOfflineSale(pending);
        }

        PlacedPosOrder order;
        if (!m_openOrderId) {
            key = QUuid::createUuid().toString(QUuid::WithoutBraces);
            PosOrderInput input = orderInputFor(ticket.lines, ticket.orderType, ticket.extras, payment, *key);
            QCoro::Task<PlacedPosOrder> creating = api().createOrder(session, std::move(input));
            order = co_await std::move(creating);
        } else {
            // Built only to reuse the conversion of lines and extras; the fields are copied into
            // the pay options below. The key stays empty because the existing order id identifies
            // the sale.
            const PosOrderInput input = orderInputFor(ticket.lines, ticket.orderType, ticket.extras, payment, {});
            PosPayOrderOptions options;
            options.items = input.items;
            options.orderType = input.orderType;
            options.tableId = input.tableId;
            options.customerId = input.customerId;
            options.customerName = input.customerName;
            options.notes = input.notes;
            options.discount = input.discount;
            options.till = paymentTill();
            QCoro::Task<QJsonObject> paying = api().payOrder(session, *m_openOrderId, payment, options);
            const QJsonObject reply = co_await std::move(paying);
            const QJsonValue paid = reply.value(QStringLiteral("order"));
            if (!paid.isObject())
                throw PosApiException(QStringLiteral("Pay response missing order payload."));
            // The payment sits beside the order in the reply, so it is folded in before parsing:
            // {order: {id: 7}, payment: {...}} is read as {id: 7, payment: {...}}.
            QJsonObject copy = paid.toObject();
            const QJsonValue paymentInfo = reply.value(QStringLiteral("payment"));
            if (paymentInfo.isObject())
                copy.insert(QStringLiteral("payment"), paymentInfo);
            order = PlacedPosOrder::fromJson(copy);
        }
        // Signed out meanwhile: the server has the order; this register no longer shows it.
        if (!g.valid())
            co_return order;

        // rememberOnlineToken logs standard exceptions instead of passing them on, so a failed
        // token write does not make a placed order look like a failed one.
        QCoro::Task<void> remembering = rememberOnlineToken(session, tokenValue(order));
        co_await std::move(remembering);
        if (!g.valid())
            co_return order;
        registerSelfPlacedOrder(order.id);
        m_lastOfflineSale.reset();
        // A paid server ticket leaves the held list: the badge follows now,
        // not at the next look at that list.
        const bool wasHeld = m_openOrderId.has_value();
        // wasHeld is read before this call so that it cannot depend on what clearing the cart
        // resets.
        clearCart();
        ++m_todayOrderCount;
        if (wasHeld)
            runDetached(refreshHeldOrderCount());
        notify();
        co_return order;
    } catch (...) {
        failure = std::current_exception();
    }

    // The error goes to the caller unless a new sale can be queued. A 503 is rethrown because the
    // server answered; a request without a reply is queued if the method allows it. An open order
    // already exists on the server and must not be entered again as a new one.
    if (!g.valid() || m_openOrderId || m_localHeldUuid || !offlineCapable || !canQueueOffline(failure))
        std::rethrow_exception(failure);
    // The same key as the attempt: should the server have taken it after all,
    // the synchroniser's resend is answered with that one order.
    QCoro::Task<PendingOrder> queueing = queueChargedTicket(session, ticket, payment, key);
    const PendingOrder pending = co_await std::move(queueing);
    if (!g.valid())
        co_return placedFromPending(pending);
    co_return finishOfflineSale(pending);
}

// Settles a ticket kept on this device. Its local uuid is the idempotency key both online and in
// the queue, so a repeated attempt on the same ticket carries the same key.
QCoro::Task<PlacedPosOrder> PosController::settleLocalHeldTicket(bool offlineCapable, QString localUuid,
                                                                 QJsonObject registerPayment, PosSession session,
                                                                 ChargedTicket ticket)
{
    const Guard g = guard();
    // The charged lines are saved first, so if the payment then fails the held ticket matches what
    // the cashier tried to charge.
    QCoro::Task<bool> updating =
        LocalHeldOrderStore::updateCart(localUuid, ticket.lines, ticket.orderType, heldTicketExtras());
    co_await std::move(updating);
    if (!g.valid())
        throw sessionEnded();

    if (isOnline()) {
        PosOrderInput input = orderInputFor(ticket.lines, ticket.orderType, ticket.extras, registerPayment, localUuid);
        QCoro::Task<std::optional<PlacedPosOrder>> placing =
            placeHeldTicketOnline(session, std::move(input), localUuid, offlineCapable);
        const std::optional<PlacedPosOrder> placed = co_await std::move(placing);
        if (placed)
            co_return *placed;
        // An empty result means that no reply came. With the session over, the sale is not queued
        // and the ticket stays in the local store.
        if (!g.valid())
            throw sessionEnded();
    }

    // submitOrder has checked this already, but the connection may have dropped during the save
    // above. An online attempt with such a method throws instead of arriving here.
    if (!offlineCapable)
        throw offlinePaymentBlocked();
    QCoro::Task<PendingOrder> queueing = queueChargedTicket(session, ticket, registerPayment, localUuid);
    const PendingOrder pending = co_await std::move(queueing);
    // Queue first, remove second: the other way round, a failed queue write would lose the ticket.
    // The removal also comes before the session check, so a sign-out does not leave the ticket
    // both held and queued.
    QCoro::Task<void> removing = LocalHeldOrderStore::remove(localUuid);
    co_await std::move(removing);
    if (!g.valid())
        co_return placedFromPending(pending);
    const PlacedPosOrder placed = finishOfflineSale(pending);
    runDetached(refreshHeldOrderCount());
    co_return placed;
}

// Returns the order when the server took it and nothing when the caller should queue the ticket
// instead. Every other failure is thrown and leaves the ticket in the local store.
QCoro::Task<std::optional<PlacedPosOrder>> PosController::placeHeldTicketOnline(PosSession session, PosOrderInput input,
                                                                               QString localUuid, bool offlineCapable)
{
    const Guard g = guard();
    std::optional<PlacedPosOrder> placed;
    try {
        QCoro::Task<PlacedPosOrder> creating = api().createOrder(session, std::move(input));
        placed = co_await std::move(creating);
    } catch (const PosApiException &failure) {
        // With an offline-capable method a 408 or a missing reply ends in the empty result, while
        // a 422 is thrown because the server has decided.
        if (!offlineCapable || !isNetworkError(failure))
            throw;
    } catch (const PosTimeoutError &) {
        if (!offlineCapable)
            throw;
    }
    if (!placed)
        co_return std::nullopt;
    // The ticket is paid whatever became of this screen meanwhile.
    QCoro::Task<void> removing = LocalHeldOrderStore::remove(localUuid);
    co_await std::move(removing);
    if (!g.valid())
        co_return placed;
    // Cleared only if the register still shows this ticket; a different one opened during the
    // waits must keep its lines.
    if (m_localHeldUuid == localUuid)
        clearCart();
    QCoro::Task<void> remembering = rememberOnlineToken(session, tokenValue(*placed));
    co_await std::move(remembering);
    if (!g.valid())
        co_return placed;
    registerSelfPlacedOrder(placed->id);
    m_lastOfflineSale.reset();
    runDetached(refreshHeldOrderCount());
    co_return placed;
}

// --- offline sale ---

QCoro::Task<PendingOrder> PosController::queueChargedTicket(PosSession session, const ChargedTicket &ticket,
                                                            QJsonObject registerPayment,
                                                            std::optional<QString> idempotencyKey)
{
    // The ticket is taken by reference and its parts are copied into the call. Callers keep it in
    // their own coroutine frame until this task finishes.
    QCoro::Task<PendingOrder> queueing = queueOfflineSale(std::move(session), ticket.lines, ticket.orderType,
                                                          std::move(registerPayment), ticket.extras,
                                                          std::move(idempotencyKey));
    co_return co_await std::move(queueing);
}

QCoro::Task<PendingOrder> PosController::queueOfflineSale(PosSession session, QList<CartLine> lines,
                                                          QString orderType, QJsonObject registerPayment,
                                                          OfflineOrderExtras extras,
                                                          std::optional<QString> idempotencyKey)
{
    if (!m_syncService)
        throw PosStateError(QStringLiteral("The offline queue is not available."));
    // A total supplied by the caller is kept. Otherwise it is worked out now and stored with the
    // sale, which needs the bootstrap to be loaded.
    if (m_bootstrap && !extras.soldTotal) {
        const std::optional<CartDiscount> discount =
            extras.discount ? CartDiscount::tryParse(*extras.discount) : std::nullopt;
        // Must run before the lines and the order type are moved into the service call below,
        // which leaves them unusable here.
        extras.soldTotal = roundMoney(linesTotalsPreview(lines, orderType, discount).computation.total);
    }
    // Uses the session the sale was charged under, which may differ from the controller's current
    // one after a wait.
    m_syncService->configure(session);
    QCoro::Task<PendingOrder> queueing = m_syncService->createOfflineOrder(
        std::move(lines), std::move(orderType), std::move(registerPayment), std::move(extras),
        std::move(idempotencyKey));
    co_return co_await std::move(queueing);
}

// A queued sale has no server id yet. Id 0 stands for that, and rememberOrderId ignores it; the
// local number and the offline token label identify the sale until then.
PlacedPosOrder PosController::placedFromPending(const PendingOrder &order)
{
    PlacedPosOrder placed;
    placed.id = 0;
    placed.orderNumber = order.localOrderNumber;
    placed.token = order.offlineTokenLabel();
    return placed;
}

PlacedPosOrder PosController::finishOfflineSale(const PendingOrder &order, bool clearOpenCart)
{
    const PlacedPosOrder placed = placedFromPending(order);
    // Stored before the cart is cleared or listeners are told, so they find the new sale. An
    // online sale resets this field again.
    m_lastOfflineSale = order;
    if (clearOpenCart)
        clearCart();
    else
        notify();
    return placed;
}

QCoro::Task<void> PosController::rememberOnlineToken(PosSession session, QJsonValue token)
{
    if (!token.isString() && !token.isDouble())
        co_return;
    // A JSON token may be text or a number, and both go to the store as a QVariant: "A12" stays
    // text, 12 becomes the double 12.
    const QVariant value = token.isString() ? QVariant(token.toString()) : QVariant(token.toDouble());
    try {
        QCoro::Task<void> observing = OfflineTokenStore::instance().observe(OfflineTokenStore::scopeFor(session), value);
        co_await std::move(observing);
    } catch (const std::exception &error) {
        // Only logged, because by now the order exists and the token is kept merely to continue
        // numbering offline.
        qDebug().noquote() << QStringLiteral("Could not cache token for offline continuation: ")
                                  + QString::fromUtf8(error.what());
    }
}

qint64 PosController::pendingOrderCount() const
{
    return m_syncService ? m_syncService->pendingCount() : 0;
}

QString PosController::offlineSyncError() const
{
    // Trimmed so that an error of nothing but spaces counts as no error.
    const QString error = m_syncService ? m_syncService->latestErrorText().trimmed() : QString();
    return error.isEmpty() ? QString() : posUserFacingErrorText(error);
}

QCoro::Task<void> PosController::syncPendingOrders()
{
    if (!m_syncService)
        co_return;
    // The controller may be destroyed while the sync runs, so after the wait it is reached only
    // through this pointer. If the sync throws, the exception goes to the caller and no notify
    // follows.
    QPointer<PosController> self(this);
    QCoro::Task<void> syncing = m_syncService->syncPendingOrders(true);
    co_await std::move(syncing);
    if (self)
        self->notify();
}

// --- self-placed orders and the notice ---

namespace {

// Ids of 0 or less are ignored; past the limit the oldest go.
void rememberOrderId(QList<qint64> &ids, qint64 orderId)
{
    // A repeated id keeps its old place in the list, so noting it again does not delay its
    // removal.
    if (orderId <= 0 || ids.contains(orderId))
        return;
    ids.append(orderId);
    if (ids.size() > selfPlacedLimit)
        ids.remove(0, ids.size() - selfPlacedKeep);
}

} // namespace

void PosController::registerSelfPlacedOrder(qint64 orderId)
{
    rememberOrderId(m_selfPlacedOrderIds, orderId);
}

// Kept in a list of its own with the same limits, so many orders of one kind do not push out ids
// of the other.
void PosController::noteSentFromHere(qint64 orderId)
{
    rememberOrderId(m_sentHereOrderIds, orderId);
}

void PosController::showCashierPlacedNotice(std::optional<qint64> orderId, const QString &label, bool unpaid)
{
    m_placedNotice = unpaid ? PosTranslationStore::text(QStringLiteral("orderPlacedUnpaid"),
                                                        QStringLiteral("Order {label} placed — unpaid"),
                                                        {{QStringLiteral("label"), label}})
                            : PosTranslationStore::text(QStringLiteral("orderPlaced"),
                                                        QStringLiteral("Order {label} placed"),
                                                        {{QStringLiteral("label"), label}});
    // Runs on each notice; the unique connection keeps repeated calls from stacking up handlers.
    // Starting a running timer restarts it, so a second notice gets its full time.
    connect(&m_placedNoticeTimer, &QTimer::timeout, this, &PosController::clearPlacedNotice, Qt::UniqueConnection);
    m_placedNoticeTimer.start(m_timings.placedNotice);

    // A sale without a server id, such as a queued one with id 0, shows the notice but adds no
    // alert.
    if (orderId && *orderId > 0) {
        // Registered before the alert is pushed, so whatever reacts to the alert already finds the
        // order among those placed here.
        registerSelfPlacedOrder(*orderId);
        WaiterAlert alert;
        // Derived from the order id, so order 42 gives "placed-42" each time.
        alert.id = QStringLiteral("placed-") + QString::number(*orderId);
        alert.type = WaiterAlertType::newOrder;
        alert.title = text("orderPlacedTitle", "Order placed");
        alert.body = label;
        alert.at = QDateTime::currentDateTime();
        alert.isRead = false;
        alert.orderId = *orderId;
        alert.orderNumber = label;
        alert.source = QStringLiteral("pos");
        pushWaiterAlert(alert);
    }
    notify();
}

void PosController::clearPlacedNotice()
{
    m_placedNotice.reset();
    notify();
}
