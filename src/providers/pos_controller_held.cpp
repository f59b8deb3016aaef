// Held tickets: parking the cart, opening a held ticket again, discarding and
// settling one, and the payment state of an opened server order.
#include "providers/pos_controller.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller_failures.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/offline_order_payload.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"
#include "utils/totals.h"

using namespace pos_controller_failures;

namespace {

PosApiException heldTicketGone()
{
    return failure("offlineHeldNotFound", "That held ticket is no longer on this device.");
}

PosApiException orderNumberMissing()
{
    return failure("ordersNumberMissing", "Order number is missing.");
}

PosApiException serverHeldNeedsNetwork()
{
    return failure("offlineHeldPayBlocked", "Server held tickets need a network connection to settle.");
}

PosStateError sessionEnded()
{
    return PosStateError(QStringLiteral("The session ended before the ticket was finished."));
}

PlacedPosOrder localPlacedOrder(const QString &number)
{
    PlacedPosOrder placed;
    placed.id = 0;
    placed.orderNumber = number;
    return placed;
}

std::optional<qint64> idWhenGiven(const QJsonValue &value)
{
    const std::optional<QString> form = json::textForm(value);
    if (!form || form->isEmpty())
        return std::nullopt;
    return parseJsonIntOrNull(value);
}

std::optional<QString> trimmedText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// --- parking ---

QCoro::Task<PlacedPosOrder> PosController::parkCurrentTicket()
{
    emit pendingCartEditsWanted();
    // A second tap must not hold the same cart twice.
    if (m_busy)
        throw alreadyBusy();
    if (!m_session || m_cart.isEmpty())
        throw cartIsEmpty();
    if (m_openOrderId && !m_localHeldUuid && !isOnline())
        throw serverHeldNeedsNetwork();
    // The server's copy of a ticket is replaced by the cart: for a waiter's
    // ticket the kitchen already has, that would take its sent lines off the bill.
    if (m_workMode == PosWorkMode::waiter && m_openOrderId && !m_localHeldUuid && !m_openOrderHeld)
        throw failure("waiterHoldSentTicket", "This ticket is already in the kitchen. Send the new items or clear them.");

    const BusyHold hold(this);
    const Guard g = guard();
    const PosSession session = *m_session;
    // One key for a ticket from its first hold on: a hold sent again after
    // its reply was lost finds the server's copy instead of making a second.
    const QString key = m_localHeldUuid.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::optional<QString> sentUnder;

    if (isOnline()) {
        std::exception_ptr failed;
        const bool newOnServer = !m_openOrderId || m_localHeldUuid;
        try {
            PosOrderInput input = cartOrderInput({}, newOnServer ? key : QString());
            PlacedPosOrder order;
            if (newOnServer) {
                const std::optional<QString> heldUuid = m_localHeldUuid;
                bool sentBefore = false;
                if (heldUuid) {
                    QCoro::Task<std::optional<LocalHeldOrder>> reading = LocalHeldOrderStore::get(*heldUuid);
                    const std::optional<LocalHeldOrder> stored = co_await std::move(reading);
                    // Gone from the device: the look for server copies took it
                    // as it was stored, before the cart's last changes.
                    sentBefore = !stored || stored->sentToServer();
                }
                QCoro::Task<PlacedPosOrder> parking = holdOnServer(session, std::move(input), sentBefore);
                order = co_await std::move(parking);
                // The server holds it now; the device copy goes whatever else happened meanwhile.
                if (heldUuid) {
                    QCoro::Task<void> removing = LocalHeldOrderStore::remove(*heldUuid);
                    co_await std::move(removing);
                }
            } else {
                QCoro::Task<PlacedPosOrder> syncing = api().syncOpenOrder(session, *m_openOrderId, std::move(input));
                order = co_await std::move(syncing);
            }
            if (!g.valid())
                co_return order;
            registerSelfPlacedOrder(order.id);
            clearCart();
            runDetached(refreshHeldOrderCount());
            co_return order;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!g.valid() || !isNetworkFailure(failed))
            std::rethrow_exception(failed);
        // Holding an open server order on the device would make a second order
        // of the same ticket once both are settled.
        if (m_openOrderId && !m_localHeldUuid)
            throw serverHeldNeedsNetwork();
        // The server may have taken it before the reply was lost: the device
        // copy keeps the key, to become that copy once the server answers.
        sentUnder = key;
    }

    QCoro::Task<LocalHeldOrder> holding = parkLocalTicket(session.branchId, sentUnder);
    const LocalHeldOrder ticket = co_await std::move(holding);
    if (!g.valid())
        co_return localPlacedOrder(ticket.localOrderNumber);
    clearCart();
    runDetached(refreshHeldOrderCount());
    co_return localPlacedOrder(ticket.localOrderNumber);
}

QCoro::Task<PlacedPosOrder> PosController::holdOnServer(PosSession session, PosOrderInput input, bool sentBefore)
{
    PosOrderInput lines = input;
    lines.idempotencyKey.clear();
    QCoro::Task<PlacedPosOrder> parking = api().parkOrder(session, std::move(input));
    PlacedPosOrder order = co_await std::move(parking);
    if (!sentBefore)
        co_return order;
    // A copy the server took under this key answers as it was first held: it
    // takes what the ticket holds now.
    QCoro::Task<PlacedPosOrder> syncing = api().syncOpenOrder(session, order.id, std::move(lines));
    order = co_await std::move(syncing);
    co_return order;
}

QCoro::Task<void> PosController::adoptHeldServerCopies(bool fresh)
{
    const QPointer<PosController> self(this);
    if (m_heldAdoption) {
        if (!fresh)
            co_return;
        // The held list waits for the look under way, then looks once more
        // at the server as it is now, so it lists each ticket once.
        const HeldCountRecount::Awaiter running{m_heldAdoption};
        co_await running;
        if (!self || self->m_heldAdoption)
            co_return;
        QCoro::Task<void> again = self->adoptHeldServerCopies(false);
        co_await std::move(again);
        co_return;
    }
    if (!m_session || !isOnline())
        co_return;
    const PosSession session = *m_session;
    const auto run = std::make_shared<HeldCountRecount>();
    m_heldAdoption = run;
    bool adopted = false;
    QCoro::Task<QList<LocalHeldOrder>> listing = LocalHeldOrderStore::listForBranch(session.branchId);
    const QList<LocalHeldOrder> held = co_await std::move(listing);
    for (const LocalHeldOrder &ticket : held) {
        if (!self || self->m_session != session || !self->isOnline())
            break;
        // The ticket open in the cart becomes one when it is held or paid.
        if (!ticket.sentToServer() || self->m_localHeldUuid == ticket.localUuid)
            continue;
        std::exception_ptr failed;
        std::optional<PlacedPosOrder> order;
        try {
            QCoro::Task<PlacedPosOrder> parking =
                self->api().parkOrder(session, self->heldTicketInput(ticket.payload, ticket.localUuid));
            order = co_await std::move(parking);
            // Opened into the cart meanwhile: its own hold or payment brings
            // the server's copy up to date, with what it holds by then.
            if (!self || self->m_localHeldUuid == ticket.localUuid)
                continue;
            QCoro::Task<PlacedPosOrder> syncing =
                self->api().syncOpenOrder(session, order->id, self->heldTicketInput(ticket.payload, QString()));
            order = co_await std::move(syncing);
            qInfo().noquote() << QStringLiteral("Held ticket %1 is order %2 on the server; the device copy goes.")
                                     .arg(ticket.localOrderNumber, order->orderNumber);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed && isNetworkFailure(failed))
            break;
        if (failed) {
            // The server answered but will not take the ticket: its copy is
            // no longer open (paid or cancelled elsewhere) and stands for it.
            qWarning().noquote() << QStringLiteral("Held ticket %1 was not taken by the server (%2); its device copy goes.")
                                        .arg(ticket.localOrderNumber, posUserFacingError(failed));
        }
        QCoro::Task<void> removing = LocalHeldOrderStore::remove(ticket.localUuid);
        co_await std::move(removing);
        adopted = true;
    }
    if (self) {
        if (self->m_heldAdoption == run)
            self->m_heldAdoption.reset();
        if (adopted && !self->m_disposed)
            self->runDetached(self->refreshHeldOrderCount());
    }
    // Last: a resumed caller may do anything, even end the controller.
    run->finish();
}

PosOrderInput PosController::heldTicketInput(const QJsonObject &payload, const QString &key) const
{
    QList<CartLine> lines;
    for (const QJsonObject &row : json::objectElements(payload.value(QStringLiteral("resume_cart"))))
        lines.append(cartLineFromResumePayload(row));
    return orderInputFor(lines, heldPayloadType(payload), heldPayloadExtras(payload), {}, key);
}

QString PosController::heldPayloadType(const QJsonObject &payload)
{
    const QJsonValue stored = payload.value(QStringLiteral("type"));
    return stored.isString() ? stored.toString() : QStringLiteral("dine_in");
}

OfflineOrderExtras PosController::heldPayloadExtras(const QJsonObject &payload) const
{
    OfflineOrderExtras extras;
    if (m_selectedTerminal)
        extras.terminalId = m_selectedTerminal->id;
    extras.tableId = parseJsonIntOrNull(payload.value(QStringLiteral("table_id")));
    extras.customerId = parseJsonIntOrNull(payload.value(QStringLiteral("customer_id")));
    if (const QJsonValue v = payload.value(QStringLiteral("customer_name")); v.isString())
        extras.customerName = v.toString();
    if (const QJsonValue v = payload.value(QStringLiteral("notes")); v.isString())
        extras.notes = v.toString();
    if (const QJsonValue v = payload.value(QStringLiteral("discount")); v.isObject())
        extras.discount = v.toObject();
    if (m_bootstrap && m_bootstrap->currentShift)
        extras.shiftId = m_bootstrap->currentShift->id;
    return extras;
}

QList<CartLine> PosController::waiterParkPayloadCart() const
{
    return m_waiterSentLines + m_cart;
}

QCoro::Task<LocalHeldOrder> PosController::parkLocalTicket(qint64 branchId, std::optional<QString> sentUnder)
{
    const bool waiter = m_workMode == PosWorkMode::waiter;
    const QList<CartLine> lines = waiter ? waiterParkPayloadCart() : m_cart;
    LocalHeldOrderExtras extras = heldTicketExtras();
    if (waiter)
        extras.kitchenSentCount = int(m_waiterSentLines.size());
    extras.sentToServer = sentUnder.has_value();
    const QString orderType = m_orderType;

    if (m_localHeldUuid) {
        const QString uuid = *m_localHeldUuid;
        const QString knownNumber = m_ticketLabel.value_or(uuid);
        // A failed write passes on: the cart must not look held when it is not.
        QCoro::Task<bool> updating = LocalHeldOrderStore::updateCart(uuid, lines, orderType, extras);
        const bool updated = co_await std::move(updating);
        if (updated) {
            QCoro::Task<std::optional<LocalHeldOrder>> reading = LocalHeldOrderStore::get(uuid);
            const std::optional<LocalHeldOrder> stored = co_await std::move(reading);
            if (stored)
                co_return *stored;
            // Written but not read back: still this one ticket, never a second.
            LocalHeldOrder kept;
            kept.localUuid = uuid;
            kept.localOrderNumber = knownNumber;
            co_return kept;
        }
    }
    QCoro::Task<LocalHeldOrder> creating =
        LocalHeldOrderStore::create(branchId, lines, orderType, extras, std::move(sentUnder));
    co_return co_await std::move(creating);
}

// --- collecting on an open server order ---

QJsonObject PosController::parkedPaymentSnapshot() const
{
    return QJsonObject{
        {QStringLiteral("id"), m_openOrderId ? QJsonValue(*m_openOrderId) : QJsonValue()},
        {QStringLiteral("order_number"), m_ticketLabel ? QJsonValue(*m_ticketLabel) : QJsonValue()},
        {QStringLiteral("total"), cartTotal()},
        {QStringLiteral("amount_due"), cartAmountDue()},
        {QStringLiteral("amount_paid"), m_amountPaid},
        {QStringLiteral("payment_status"), parkedIsPartial() ? QStringLiteral("partial") : QStringLiteral("pending")},
        {QStringLiteral("can_collect_payment"), true},
    };
}

bool PosController::parkedIsPartial() const
{
    return m_amountPaid > 0.001 || m_parkedPaymentStatus == QLatin1String("partial");
}

QCoro::Task<void> PosController::syncParkedOpenOrder()
{
    emit pendingCartEditsWanted();
    if (!m_session || !m_openOrderId || m_localHeldUuid)
        co_return;
    if (m_cart.isEmpty())
        throw cartIsEmpty();
    PosOrderInput input = cartOrderInput({}, {});
    QCoro::Task<PlacedPosOrder> syncing = api().syncOpenOrder(*m_session, *m_openOrderId, std::move(input));
    co_await std::move(syncing);
}

void PosController::rememberParkedPayment(const QJsonObject &order)
{
    m_amountPaid = parseJsonDouble(order.value(QStringLiteral("amount_paid")));
    m_parkedPaymentStatus = json::trimmedTextForm(order.value(QStringLiteral("payment_status")));
}

void PosController::forgetParkedPayment()
{
    m_amountPaid = 0.0;
    m_parkedPaymentStatus.reset();
}

// --- opening a held ticket ---

namespace {

// Item and size: what a row and its order line always share.
QString itemAndSizeOf(const QJsonObject &line)
{
    const std::optional<qint64> variantId = parseJsonIntOrNull(line.value(QStringLiteral("variant_id")));
    return QString::number(parseJsonInt(line.value(QStringLiteral("menu_item_id")))) + u'/'
        + (variantId ? QString::number(*variantId) : QString());
}

// With the options, in any order, and the note: the line's whole identity.
QString wholeIdentityOf(const QJsonObject &line)
{
    QList<qint64> options;
    for (const QJsonObject &entry : json::objectElements(line.value(QStringLiteral("modifiers"))))
        options << parseJsonInt(entry.value(QStringLiteral("modifier_option_id")));
    std::sort(options.begin(), options.end());
    QStringList parts{itemAndSizeOf(line)};
    for (const qint64 option : options)
        parts << QString::number(option);
    parts << json::textFormOr(line.value(QStringLiteral("notes"))).trimmed();
    return parts.join(u'|');
}

} // namespace

QList<QJsonObject> PosController::withOrderLineNames(QList<QJsonObject> rows, const QJsonValue &orderItems)
{
    // A server that gives back the lines as they were sent (no name, no
    // price, no size name) has them on the order: each row takes those of the first order
    // line not taken yet that is the same line, options and note included
    // (two lines of one item held at different prices must not swap them);
    // a row that finds none takes one of its item and size.
    QList<QJsonObject> lines = json::objectElements(orderItems);
    QList<bool> taken(lines.size(), false);
    QList<bool> done(rows.size(), false);
    for (const auto &identity : {wholeIdentityOf, itemAndSizeOf}) {
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QJsonObject &row = rows[r];
            const bool named = row.value(QStringLiteral("menu_item_name")).isString();
            const bool priced = !json::isAbsent(row.value(QStringLiteral("unit_price")));
            const bool sized = json::isAbsent(row.value(QStringLiteral("variant_id")))
                               || row.value(QStringLiteral("variant_name")).isString();
            if (done.at(r) || (named && priced && sized))
                continue;
            const QString wanted = identity(row);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QJsonObject &line = lines.at(i);
                if (taken.at(i) || identity(line) != wanted)
                    continue;
                taken[i] = true;
                done[r] = true;
                QJsonValue lineName = line.value(QStringLiteral("menu_item_name"));
                if (!lineName.isString())
                    lineName = line.value(QStringLiteral("name"));
                if (!named && lineName.isString())
                    row.insert(QStringLiteral("menu_item_name"), lineName);
                if (!row.contains(QStringLiteral("variant_name")) && line.value(QStringLiteral("variant_name")).isString())
                    row.insert(QStringLiteral("variant_name"), line.value(QStringLiteral("variant_name")));
                if (!priced && !json::isAbsent(line.value(QStringLiteral("unit_price"))))
                    row.insert(QStringLiteral("unit_price"), line.value(QStringLiteral("unit_price")));
                break;
            }
        }
    }
    return rows;
}

QCoro::Task<void> PosController::resumeHeldOrder(std::optional<QString> localUuid, std::optional<qint64> orderId)
{
    if (localUuid && !localUuid->isEmpty()) {
        QCoro::Task<void> opening = resumeLocalHeldOrder(*localUuid);
        co_await std::move(opening);
        co_return;
    }
    if (!orderId)
        throw orderNumberMissing();
    if (!m_session)
        throw notSignedIn();
    const Guard g = guard();
    QCoro::Task<QJsonObject> fetching = api().fetchOrderForResume(*m_session, *orderId);
    const QJsonObject reply = co_await std::move(fetching);
    if (!g.valid())
        co_return;

    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    QJsonObject form = reply.value(QStringLiteral("form")).toObject();
    // A form without the guest's name (an online order's) keeps the order's.
    if (json::textFormOr(form.value(QStringLiteral("customer_name"))).trimmed().isEmpty()
        && !json::textFormOr(order.value(QStringLiteral("customer_name"))).trimmed().isEmpty())
        form.insert(QStringLiteral("customer_name"), order.value(QStringLiteral("customer_name")));
    const QList<QJsonObject> rows =
        withOrderLineNames(json::objectElements(reply.value(QStringLiteral("cart"))), order.value(QStringLiteral("items")));
    applyResumeCartAndForm(rows, reply.value(QStringLiteral("discount")), form);
    m_openOrderId = *orderId;
    m_openOrderNumber = json::textForm(order.value(QStringLiteral("order_number")));
    m_openOrderHeld = false;
    m_localHeldUuid.reset();

    const QJsonValue token = order.value(QStringLiteral("token"));
    const QJsonValue number = order.value(QStringLiteral("order_number"));
    if (!json::isAbsent(token)) {
        m_ticketLabel = PosTranslationStore::text(QStringLiteral("ordersTokenLabel"), QStringLiteral("Token {token}"),
                                                  {{QStringLiteral("token"), json::textFormOr(token)}});
    } else if (number.isString()) {
        m_ticketLabel = number.toString();
    } else {
        m_ticketLabel = QStringLiteral("#") + QString::number(*orderId);
    }
    rememberParkedPayment(order);
    scheduleDisplaySync();
    runDetached(refreshHeldOrderCount());
    notify();
    if (!m_untoldPriceChanges.isEmpty())
        emit resumedTicketRepriced();
}

QCoro::Task<void> PosController::resumeLocalHeldOrder(QString localUuid)
{
    const Guard g = guard();
    QCoro::Task<std::optional<LocalHeldOrder>> reading = LocalHeldOrderStore::get(localUuid);
    const std::optional<LocalHeldOrder> ticket = co_await std::move(reading);
    if (!g.valid())
        co_return;
    if (!ticket)
        throw heldTicketGone();

    const QJsonObject &payload = ticket->payload;
    QJsonObject form;
    for (const QString &key : {QStringLiteral("type"), QStringLiteral("customer_name"), QStringLiteral("customer_id"),
                               QStringLiteral("table_id"), QStringLiteral("notes")}) {
        if (payload.contains(key))
            form.insert(key, payload.value(key));
    }
    applyResumeCartAndForm(json::objectElements(payload.value(QStringLiteral("resume_cart"))),
                           payload.value(QStringLiteral("discount")), form);
    m_openOrderId.reset();
    m_openOrderNumber.reset();
    m_localHeldUuid = localUuid;
    m_ticketLabel = ticket->localOrderNumber;
    forgetParkedPayment();
    scheduleDisplaySync();
    runDetached(refreshHeldOrderCount());
    notify();
    if (!m_untoldPriceChanges.isEmpty())
        emit resumedTicketRepriced();
}

void PosController::applyResumeCartAndForm(const QList<QJsonObject> &rows, const QJsonValue &discount,
                                           const QJsonObject &form)
{
    QList<CartLine> lines;
    lines.reserve(rows.size());
    for (const QJsonObject &row : rows)
        lines.append(cartLineFromResumePayload(row));
    m_cart = lines;
    // The ticket replaces the whole open ticket, lines already sent included.
    m_waiterSentLines = {};
    markCartChanged();
    // The price each line was held at against the menu's now; a line the
    // menu no longer has keeps its own.
    m_untoldPriceChanges.clear();
    const MenuItemView items = flatItems();
    const QHash<qint64, const MenuItem *> menu = menuItemsOfCart(items);
    for (qsizetype i = 0; i < rows.size() && i < m_cart.size(); ++i) {
        const QJsonValue held = rows.at(i).value(QStringLiteral("unit_price"));
        if (!json::isAbsent(held) && menu.contains(m_cart.at(i).item.id))
            notePriceChange(0, m_cart.at(i), parseJsonDouble(held), m_cart.at(i).unitPrice());
    }

    const QJsonValue type = form.value(QStringLiteral("type"));
    if (type.isString() && !type.toString().isEmpty())
        m_orderType = type.toString();
    m_customerName = trimmedText(form.value(QStringLiteral("customer_name")));
    m_customerId = idWhenGiven(form.value(QStringLiteral("customer_id")));
    m_tableId = idWhenGiven(form.value(QStringLiteral("table_id")));
    m_orderNotes = trimmedText(form.value(QStringLiteral("notes")));
    m_discount = discount.isObject() ? CartDiscount::tryParse(discount.toObject()) : std::nullopt;
}

CartLine PosController::cartLineFromResumePayload(const QJsonObject &row) const
{
    const qint64 itemId = parseJsonInt(row.value(QStringLiteral("menu_item_id")));
    const std::optional<qint64> variantId = parseJsonIntOrNull(row.value(QStringLiteral("variant_id")));
    const qint64 quantity = parseJsonInt(row.value(QStringLiteral("quantity")), 1);
    const QJsonValue notes = row.value(QStringLiteral("notes"));
    const QJsonValue name = row.value(QStringLiteral("menu_item_name"));
    const double unitPrice = parseJsonDouble(row.value(QStringLiteral("unit_price")));

    std::optional<MenuItem> item;
    const MenuItemView items = flatItems();
    for (const MenuItem &candidate : items) {
        if (candidate.id == itemId) {
            item = candidate;
            break;
        }
    }

    QList<ModifierOption> options;
    for (const QJsonObject &entry : json::objectElements(row.value(QStringLiteral("modifiers")))) {
        const qint64 optionId = parseJsonInt(entry.value(QStringLiteral("modifier_option_id")));
        if (const ModifierOption *known = item ? item->modifierOption(optionId) : nullptr) {
            options.append(*known);
            continue;
        }
        ModifierOption placeholder;
        placeholder.id = optionId;
        const QJsonValue optionName = entry.value(QStringLiteral("option_name"));
        const QJsonValue modifierName = entry.value(QStringLiteral("modifier_name"));
        placeholder.name = optionName.isString()     ? optionName.toString()
                           : modifierName.isString() ? modifierName.toString()
                                                     : QStringLiteral("Option");
        placeholder.priceAdjustment = parseJsonDouble(entry.value(QStringLiteral("price_adjustment")));
        options.append(placeholder);
    }

    std::optional<MenuVariant> variant;
    if (variantId) {
        if (item) {
            if (const MenuVariant *known = item->variantById(*variantId))
                variant = *known;
        } else {
            MenuVariant placeholder;
            placeholder.id = *variantId;
            // A size keeps the name it was held with.
            const QString heldName = json::textFormOr(row.value(QStringLiteral("variant_name"))).trimmed();
            placeholder.name = heldName.isEmpty() ? QStringLiteral("Variant") : heldName;
            placeholder.price = unitPrice;
            variant = placeholder;
        }
    }

    if (!item) {
        // The stored unit price holds the options already: the line keeps the
        // price it was held at.
        double base = unitPrice;
        for (const ModifierOption &option : options)
            base -= option.priceAdjustment;
        if (variant)
            variant->price = base;
        MenuItem placeholder;
        placeholder.id = itemId;
        placeholder.name = name.isString() ? name.toString() : QStringLiteral("Item");
        placeholder.price = base;
        if (variant)
            placeholder.variants = {*variant};
        item = placeholder;
    }

    CartLine line;
    line.item = *item;
    line.variant = variant;
    line.modifiers = options;
    line.quantity = quantity > 0 ? quantity : 1;
    if (notes.isString() && !notes.toString().isEmpty())
        line.notes = notes.toString();
    return line;
}

// Its lines by name, its count of items and the total its bill will show
// (service charge and tax included): the stored row has only the sum of its
// prices and the number of its lines.
QJsonObject PosController::deviceHeldFloorRow(QJsonObject row) const
{
    QList<CartLine> lines;
    QJsonArray items;
    qint64 count = 0;
    double subtotal = 0.0;
    for (QJsonObject item : json::objectElements(row.value(QStringLiteral("items")))) {
        const CartLine line = cartLineFromResumePayload(item);
        lines.append(line);
        count += line.quantity;
        subtotal += line.lineTotal();
        if (!item.contains(QStringLiteral("name")))
            item.insert(QStringLiteral("name"), line.item.name);
        items.append(item);
    }
    const QString type = json::textFormOr(row.value(QStringLiteral("type")));
    const double total = roundMoney(
        totalsPreviewFor(lines, type.isEmpty() ? QStringLiteral("dine_in") : type, subtotal, 0.0).computation.total);
    row.insert(QStringLiteral("items"), items);
    row.insert(QStringLiteral("item_count"), count);
    row.insert(QStringLiteral("subtotal"), roundMoney(subtotal));
    row.insert(QStringLiteral("total"), total);
    row.insert(QStringLiteral("amount_due"), total);
    return row;
}

// --- discarding ---

QCoro::Task<void> PosController::discardHeldOrder(std::optional<QString> localUuid, std::optional<qint64> orderId)
{
    if (!m_session)
        throw notSignedIn();
    const Guard g = guard();
    if (localUuid && !localUuid->isEmpty()) {
        const QString uuid = *localUuid;
        QCoro::Task<void> removing = LocalHeldOrderStore::remove(uuid);
        co_await std::move(removing);
        if (!g.valid())
            co_return;
        if (m_localHeldUuid == uuid)
            clearCart();
    } else {
        if (!orderId)
            throw orderNumberMissing();
        const qint64 id = *orderId;
        QCoro::Task<QJsonObject> cancelling = api().updateOrderStatus(*m_session, id, QStringLiteral("cancelled"));
        co_await std::move(cancelling);
        if (!g.valid())
            co_return;
        if (m_openOrderId == id)
            clearCart();
    }
    runDetached(refreshHeldOrderCount());
    notify();
}

// --- settling a held ticket from the held list ---

QCoro::Task<PlacedPosOrder> PosController::settleLocalHeldOrder(QString localUuid, QJsonObject registerPayment)
{
    if (m_busy)
        throw alreadyBusy();
    if (!m_session)
        throw notSignedIn();
    const QString method = json::textFormOr(registerPayment.value(QStringLiteral("method")));
    const bool offlineCapable = isOfflineCapableMethod(method);
    if (isOffline() && !offlineCapable)
        throw offlinePaymentBlocked();

    const BusyHold hold(this);
    const Guard g = guard();
    const PosSession session = *m_session;
    QCoro::Task<std::optional<LocalHeldOrder>> reading = LocalHeldOrderStore::get(localUuid);
    const std::optional<LocalHeldOrder> ticket = co_await std::move(reading);
    if (!g.valid())
        throw sessionEnded();
    if (!ticket)
        throw heldTicketGone();

    const QJsonObject &payload = ticket->payload;
    QList<CartLine> lines;
    for (const QJsonObject &row : json::objectElements(payload.value(QStringLiteral("resume_cart"))))
        lines.append(cartLineFromResumePayload(row));
    if (lines.isEmpty())
        throw cartIsEmpty();

    const QString orderType = heldPayloadType(payload);
    const OfflineOrderExtras extras = heldPayloadExtras(payload);

    if (isOnline()) {
        QCoro::Task<std::optional<PlacedPosOrder>> placing = placeHeldTicketOnline(
            session, orderInputFor(lines, orderType, extras, registerPayment, localUuid), localUuid, offlineCapable);
        const std::optional<PlacedPosOrder> placed = co_await std::move(placing);
        if (placed)
            co_return *placed;
        if (!g.valid())
            throw sessionEnded();
    }

    if (!offlineCapable)
        throw offlinePaymentBlocked();
    // Configured first, as for a new sale: the queue must know whose sale this is.
    QCoro::Task<PendingOrder> queueing =
        queueOfflineSale(session, lines, orderType, registerPayment, extras, localUuid);
    const PendingOrder pending = co_await std::move(queueing);
    QCoro::Task<void> removing = LocalHeldOrderStore::remove(localUuid);
    co_await std::move(removing);
    if (!g.valid())
        co_return placedFromPending(pending);
    const PlacedPosOrder placed = finishOfflineSale(pending, m_localHeldUuid == localUuid);
    runDetached(refreshHeldOrderCount());
    co_return placed;
}
