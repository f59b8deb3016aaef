/*
 * Polls the server for new orders and for floor orders, and turns them into kitchen tickets,
 * register banners, sounds and a stored inbox per branch. A new-order cycle takes a baseline
 * cursor once, handles the orders above it, looks at unpaid sales of other registers, then checks
 * payment drafts. New orders wait as a banner or in the banner queue and reach the inbox when
 * dismissed or crowded out; bill requests and drafts enter the inbox directly. Work resumes after
 * each network wait, so a guard taken beforehand is checked before shared state is touched again.
 */
#include "providers/pos_controller.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "models/admin_models.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/fulfilment_policy.h"
#include "services/pos_api.h"
#include "services/pos_waiter_alerts_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/kitchen_round_watch.h"
#include "services/sound/pos_cart_sound.h"
#include "utils/json_utils.h"
#include "utils/marketplace_platform_ui.h"

namespace {

// With the id these prefixes form the alert id that dismissWaiterAlert matches on: order 57 gives
// "new-order-57" as a new order and "draft-order-57" as a payment draft, so the two can be
// dismissed separately.
const QString kNewOrderPrefix = QStringLiteral("new-order-");
const QString kDraftOrderPrefix = QStringLiteral("draft-order-");
const QString kBillPrefix = QStringLiteral("bill-reg-");

// Background work whose failure nobody is waiting for: logged, never thrown.
QCoro::Task<void> runQuietly(QCoro::Task<void> task, const char *what)
{
    try {
        // The task is a by-value parameter and so lives in this coroutine's frame while callers
        // drop the returned task. The text behind what is not copied and must outlive the work,
        // which string literals do.
        co_await std::move(task);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController" << what << "failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << "PosController" << what << "failed.";
    }
}

QString lowerTrimmed(const QJsonValue &value)
{
    return json::textFormOr(value).trimmed().toLower();
}

// Text of blanks alone counts as absent, so an alert field holds either real text or nothing.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The tickets on the floor held and not sent, by id.
QStringList heldOnFloor(const QList<QJsonObject> &floor)
{
    QStringList ids;
    for (const QJsonObject &order : floor) {
        const QString status = lowerTrimmed(order.value(QStringLiteral("status")));
        if (status == u"held" || status == u"parked")
            ids << json::textFormOr(order.value(QStringLiteral("id")));
    }
    // Sorted so that two floor lists with the same held tickets compare equal whatever order the
    // server listed them in.
    ids.sort();
    return ids;
}

// "order_number" as text, else "#" and the id.
QString orderNumberOf(const QJsonObject &order, const QString &idText)
{
    // An order with id 57 and no number is shown as "#57".
    return json::textForm(order.value(QStringLiteral("order_number"))).value_or(u'#' + idText);
}

// An absent value gives no time, which lets callers fall back to the current time.
std::optional<QDateTime> timeOf(const QJsonValue &value)
{
    const std::optional<QString> text = json::textForm(value);
    return text ? parseWaiterAlertTime(*text) : std::nullopt;
}

bool sameOrder(const WaiterAlert &alert, qint64 orderId)
{
    // An alert without an order id matches no order, not even another alert that lacks one.
    return alert.orderId && *alert.orderId == orderId;
}

// A register's open sale: it goes to the kitchen once it is paid.
bool awaitsPayment(const QJsonObject &order)
{
    if (lowerTrimmed(order.value(QStringLiteral("source"))) != u"pos")
        return false;
    const QString status = lowerTrimmed(order.value(QStringLiteral("status")));
    // A sale in one of these states is not waited for, even though it is not ready for the kitchen
    // either. A false result therefore does not mean paid; callers must ask
    // canAutomaticallyFulfillOrder for that.
    for (const char *over : {"cancelled", "canceled", "abandoned", "void", "failed", "expired", "draft"}) {
        if (status == QLatin1String(over))
            return false;
    }
    return !canAutomaticallyFulfillOrder(order, QStringLiteral("pos"));
}

} // namespace

// --- Clock and cues ---

QDateTime PosController::alertNow() const
{
    // A clock that has been set replaces the system time for every age test and timestamp here, so
    // take the time from this method instead of reading it directly.
    return m_alertClock ? m_alertClock() : QDateTime::currentDateTime();
}

void PosController::playAlertCue(AlertCue cue)
{
    // A player that has been set takes over completely; no built-in sound is played beside it.
    if (m_alertCuePlayer) {
        m_alertCuePlayer(cue);
        return;
    }
    PosCartSound &sound = PosCartSound::instance();
    if (cue == AlertCue::marketplaceOrder)
        runQuietly(sound.playMarketplaceOrderAlert(), "marketplace cue");
    else
        runQuietly(sound.playNewOrderAlert(), "new-order cue");
}

// An alert 9 minutes 59 seconds old gives 599000 / 60000 = 9 and is recent; at exactly 10 minutes
// it no longer is. The duplicate tests here and in pushWaiterAlert share this window.
bool PosController::isRecentAlert(const WaiterAlert &alert) const
{
    // Whole minutes, truncated; a time in the future counts as recent.
    return alert.at.msecsTo(alertNow()) / 60000 < 10;
}

// --- New-order poll ---

QCoro::Task<void> PosController::loadNewOrderBaseline(PosSession session)
{
    const Guard g = guard();
    QCoro::Task<QJsonObject> baselineRequest = api().fetchNewOrders(session, true);
    const QJsonObject baseline = co_await std::move(baselineRequest);
    // The kitchen path and the poll may both be waiting for a baseline. The first to return sets
    // it; a later one must not overwrite a cursor that may have advanced since.
    if (!g.valid() || m_newOrderBaselineLoaded)
        co_return;
    std::optional<qint64> cursor = parseJsonIntOrNull(baseline.value(QStringLiteral("last_order_id")));
    // A server started afresh numbers its orders again, ids too: what this
    // device printed of the old ones must not stand for the new ones.
    if (cursor && m_printJobs)
        m_printJobs->noteServerLastOrderId(*cursor);
    if (m_workMode == PosWorkMode::register_) {
        // Orders that came while this register was closed are still new to
        // its kitchen printer.
        KitchenRoundWatch &watch = KitchenRoundWatch::of(this);
        // Restoring comes before storedCursor is asked, so that the kept cursor is the one stored
        // for this branch and server.
        watch.restore(session.branchId, alertNow(), session.serverUrl);
        if (cursor)
            watch.forgetOrdersAbove(*cursor);
        // With a server cursor of 120 and a kept one of 112 the poll starts at 112 and takes 113
        // to 120 as new. A kept 500 against 120 is ignored, since starting there would skip every
        // order up to 500. Without a server cursor the kept one is used as it is.
        if (const std::optional<qint64> kept = watch.storedCursor(); kept && (!cursor || *kept <= *cursor))
            cursor = kept;
    }
    if (cursor) {
        m_lastNewOrderId = *cursor;
        KitchenRoundWatch::of(this).setNewOrdersAfter(*cursor);
    }
    // Set even when no cursor was found; m_lastNewOrderId then stays unset and takeNewOrders asks
    // from 0.
    m_newOrderBaselineLoaded = true;
}

QCoro::Task<void> PosController::takeNewOrderBaselineInKitchen()
{
    // Orders that come while the kitchen is shown had their ticket there: back
    // at the register or the waiter screens they wait in the inbox, unread,
    // with no backlog of banners, sounds or second kitchen tickets.
    m_newOrdersSeenByKitchen = true;
    // With a baseline already taken the flag set above is enough: the next takeNewOrders reads it
    // and files its orders quietly.
    if (m_newOrderBaselineLoaded || !m_session)
        co_return;
    try {
        // If this fails the baseline stays unloaded and the flag stays set. The next
        // refreshNewOrderAlerts then takes its own baseline and clears the flag.
        co_await loadNewOrderBaseline(*m_session);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController kitchen new-order cursor failed:" << error.what();
    }
}

QCoro::Task<void> PosController::refreshNewOrderAlerts()
{
    // Any other work mode leaves the cursor where it is, so orders arriving meanwhile are still
    // above it when polling resumes.
    const bool orderMode = m_workMode == PosWorkMode::register_ || m_workMode == PosWorkMode::waiter;
    if (m_disposed || !m_session || !orderMode || !isOnline() || PosApi::isRateLimited())
        co_return;
    // A copy, because m_session can be reset by a sign-out while a request is pending.
    const PosSession session = *m_session;
    const Guard g = guard();

    try {
        if (!m_newOrderBaselineLoaded) {
            co_await loadNewOrderBaseline(session);
            // The baseline call also returns normally when its guard has gone invalid, so both
            // conditions are tested before going on without a cursor.
            if (!g.valid() || !m_newOrderBaselineLoaded)
                co_return;
            // A cursor taken now is past whatever the kitchen saw.
            m_newOrdersSeenByKitchen = false;
        }

        QCoro::Task<bool> take = takeNewOrders(session);
        // The result is kept until after the look at unpaid sales, which has to run even in cycles
        // where no new order came.
        const bool draftsDue = co_await std::move(take);
        if (!g.valid())
            co_return;
        co_await lookAtSalesAwaitingPayment(session);
        if (!g.valid() || !draftsDue)
            co_return;
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController new-order cycle ended:" << error.what();
        // A failed cycle ends here without asking for drafts. The cursor moves only at the end of
        // takeNewOrders, so orders from a failed request are asked for again next time.
        co_return;
    }

    co_await syncPaymentDraftAlerts(session);
}

// Steps from the since-id request to the cursor's advance; true when the
// list held orders, so that the payment drafts are looked at too.
QCoro::Task<bool> PosController::takeNewOrders(PosSession session)
{
    const Guard g = guard();
    // No cursor means "from the start": 0 lies below any positive order id.
    const std::optional<qint64> since = m_lastNewOrderId.value_or(0);
    QCoro::Task<QJsonObject> request = api().fetchNewOrders(session, false, since);
    const QJsonObject reply = co_await std::move(request);
    if (!g.valid())
        co_return false;
    // Read and cleared after the reply, not before the request: if the request throws, the flag
    // survives and the next cycle still treats those orders as seen. An empty reply clears it too,
    // as nothing came while the kitchen was shown.
    const bool seenByKitchen = std::exchange(m_newOrdersSeenByKitchen, false);

    QList<QJsonObject> orders = json::objectElements(reply.value(QStringLiteral("orders")));
    if (orders.isEmpty())
        co_return false;

    // Marketplace orders first, then the newest first.
    const auto idOf = [](const QJsonObject &order) {
        return parseJsonIntOrNull(order.value(QStringLiteral("id"))).value_or(0);
    };
    const auto marketplace = [](const QJsonObject &order) {
        return isMarketplaceOrderSource(json::textForm(order.value(QStringLiteral("source"))));
    };
    // Marketplace orders 41 and 42 with register order 43 end up as 42, 41, 43. The batch keeps
    // this order, so its first entry is the one shown as the banner. An order without a readable
    // id sorts as 0.
    std::stable_sort(orders.begin(), orders.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        const bool aMarket = marketplace(a);
        const bool bMarket = marketplace(b);
        if (aMarket != bMarket)
            return aMarket;
        return idOf(a) > idOf(b);
    });

    // From here to the cursor's advance nothing suspends, so an
    // overlapping cycle never handles the same orders. The duplicate
    // test needs the stored inbox, which no other cycle may have read yet.
    const bool inboxRead = ensureWaiterAlertsLoaded();
    // The new cursor is gathered apart from m_lastNewOrderId. Ids arrive here highest first, so
    // moving the member inside the loop would make the test below skip the lower ones.
    qint64 highest = m_lastNewOrderId.value_or(0);
    QList<WaiterAlert> quiet;
    QList<WaiterAlert> batch;
    bool batchHasMarketplace = false;
    for (const QJsonObject &order : std::as_const(orders)) {
        const std::optional<qint64> id = parseJsonIntOrNull(order.value(QStringLiteral("id")));
        if (!id)
            continue;
        // An overlapping cycle may have handled this order while the reply was under way; its
        // cursor is then already at or past this id.
        if (m_lastNewOrderId && *m_lastNewOrderId >= *id)
            continue;
        // Raised before any of the skips that follow, so drafts, suppressed orders and duplicates
        // also count as handled and are not taken up again by this loop.
        highest = std::max(highest, *id);

        const QString orderNumber = orderNumberOf(order, QString::number(*id));
        const std::optional<QString> source = json::textForm(order.value(QStringLiteral("source")));
        if (lowerTrimmed(order.value(QStringLiteral("status"))) == u"draft")
            continue;

        // This register already sent its own orders to the kitchen (an
        // offline sale's ticket was printed from local data), and so did
        // the register that printed a queued sale's ticket itself. The
        // queue decides on the rest: the switch, unpaid register orders,
        // and, away from the register, whether a printer is saved here.
        const bool printedAtItsRegister = order.value(QStringLiteral("kot_printed")).toBool();
        // Printing is decided before the cue is, because the two differ: another register's
        // counter sale raises no alert below but can still need a ticket from this printer.
        if (m_printJobs && !seenByKitchen && !isPlacedHere(order, *id) && !printedAtItsRegister) {
            KotEnqueueOptions options = kitchenTicketOptions();
            options.order = order;
            // Its first round only: later ones come from the floor list.
            if (const QList<qint64> rounds = KitchenRoundWatch::roundsOf(order); !rounds.isEmpty())
                options.kotRound = rounds.first();
            runQuietly(m_printJobs->enqueueKot(*id, orderNumber, source.value_or(QString()), options),
                       "kitchen ticket of a new order");
            // Only where its ticket would print once paid.
            if (AutoPrintKotSettings::enabled() && awaitsPayment(order))
                KitchenRoundWatch::of(this).awaitPayment(*id, alertNow());
        }

        // From here on the order concerns people, not the printer; leaving now affects neither its
        // ticket nor the cursor.
        if (shouldSuppressNewOrderCue(order, *id))
            continue;

        NewOrderAlertFacts facts;
        facts.orderId = *id;
        facts.orderNumber = orderNumber;
        facts.source = source;
        facts.createdAt = timeOf(order.value(QStringLiteral("created_at")));
        // Both spellings of the key are accepted; external_id wins when the two are present.
        facts.externalId = json::textForm(order.value(QStringLiteral("external_id")));
        if (!facts.externalId)
            facts.externalId = json::textForm(order.value(QStringLiteral("externalId")));
        facts.orderType = json::textForm(order.value(QStringLiteral("type")));
        facts.token = json::textForm(order.value(QStringLiteral("token")));
        facts.total = parseJsonDoubleOrNull(order.value(QStringLiteral("total")));
        const WaiterAlert alert = buildNewOrderAlert(facts);
        // An order still shown, queued or freshly unread in the inbox is not announced twice,
        // though its id has moved the cursor.
        if (isDuplicateNewOrderCue(alert))
            continue;
        // Quiet orders skip the marketplace count, the banner and the sound. They go to the inbox
        // after the loop.
        if (seenByKitchen) {
            quiet.append(alert);
            continue;
        }

        if (isMarketplaceOrderSource(source)) {
            bumpMarketplaceOpenCount(*source);
            batchHasMarketplace = true;
        }
        batch.append(alert);
    }

    if (!batch.isEmpty()) {
        // An order banner already on screen stays until it is dismissed, and the whole batch lines
        // up behind it. Otherwise the batch's first entry, a marketplace order if there is one,
        // becomes the banner.
        if (m_registerBannerAlert && m_registerBannerAlert->isOrderKind()) {
            for (const WaiterAlert &alert : std::as_const(batch))
                queueNewOrderBanner(alert);
        } else {
            // A bill-request banner gives way; it is in the inbox already.
            m_registerBannerAlert = batch.first();
            for (qsizetype i = 1; i < batch.size(); ++i)
                queueNewOrderBanner(batch.at(i));
        }
        // One sound for the batch however many orders it holds; a single marketplace order among
        // them selects the marketplace cue.
        playAlertCue(batchHasMarketplace ? AlertCue::marketplaceOrder : AlertCue::newOrder);
    }
    // The cursor moves once the entire list is handled. Adding a co_await between the loop and
    // this line would let a second cycle handle the same orders and print their tickets twice.
    m_lastNewOrderId = highest;
    if (m_workMode == PosWorkMode::register_)
        KitchenRoundWatch::of(this).store(session.branchId, m_lastNewOrderId, alertNow(), session.serverUrl);
    // Oldest first, so that the newest ends on top of the inbox.
    bool inboxChanged = false;
    // The push stands left of the || so that it runs for each entry; with inboxChanged first,
    // pushing would stop after the first success.
    for (auto it = quiet.crbegin(); it != quiet.crend(); ++it)
        inboxChanged = pushWaiterAlert(*it, false) || inboxChanged;
    if (inboxChanged) {
        sortWaiterAlertsPriorityFirst();
        persistWaiterAlerts();
    }
    // An inbox just read from storage is news to the screens even when no order produced an alert.
    if (!batch.isEmpty() || inboxRead || inboxChanged)
        notify();
    // True even if each order was skipped, for instance because all were drafts, which is a case
    // where the draft check matters.
    co_return true;
}

// Other registers' sales the poll saw unpaid: their kitchen tickets print
// once they are paid. Each cycle looks at a few of them, taking up where the
// last look stopped, so that many open tabs neither hold up the new-order
// poll nor trip the server's rate limit; a look still running when the next
// cycle comes is not doubled. A failed look waits for the next cycle.
QCoro::Task<void> PosController::lookAtSalesAwaitingPayment(PosSession session)
{
    // Set and tested without a suspension in between, so two cycles cannot both get past this
    // point.
    if (m_lookingAtSalesAwaitingPayment)
        co_return;
    const Guard g = guard();
    m_lookingAtSalesAwaitingPayment = true;
    try {
        // Failures are caught here and not in refreshNewOrderAlerts, so a failed look does not
        // keep that cycle from its payment-draft check.
        co_await lookAtSomeSalesAwaitingPayment(session);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController look at sales awaiting payment ended:" << error.what();
    }
    // Tests g.self and not g.valid(): the flag has to be cleared whenever the controller is still
    // there, even if the guard went invalid meanwhile. Left set, it would turn away all later
    // looks.
    if (g.self)
        m_lookingAtSalesAwaitingPayment = false;
}

QCoro::Task<void> PosController::lookAtSomeSalesAwaitingPayment(PosSession session)
{
    const Guard g = guard();
    KitchenRoundWatch &watch = KitchenRoundWatch::of(this);
    // The turn is a fixed list taken up front. Sales may leave the watch while a request is
    // pending, which is why isAwaitingPayment is asked again after each reply.
    const QList<qint64> turn = watch.nextAwaitedTurn(alertNow(), KitchenRoundWatch::looksPerCycle);
    for (const qint64 awaitedId : turn) {
        if (!g.valid())
            co_return;
        QJsonObject sale;
        try {
            QCoro::Task<QJsonObject> look = api().fetchOrderForView(session, awaitedId);
            sale = co_await std::move(look);
        } catch (const PosApiException &error) {
            if (!g.valid())
                co_return;
            // A 404 means the sale is gone, so it is dropped and the turn goes on. Any other
            // status ends the turn but keeps the sale on the list; the state is still stored
            // below.
            if (error.statusCode() != 404)
                break;
            watch.stopAwaitingPayment(awaitedId);
            continue;
        } catch (const std::exception &error) {
            // An answer that cannot be read would be asked for forever.
            if (!g.valid())
                co_return;
            qInfo().noquote() << "PosController sale awaiting payment dropped:" << error.what();
            watch.stopAwaitingPayment(awaitedId);
            continue;
        }
        if (!g.valid())
            co_return;
        // Still unpaid means it stays on the list for a later turn. No longer awaited means
        // something else settled it during the request, and printing now could double its ticket.
        if (!watch.isAwaitingPayment(awaitedId) || awaitsPayment(sale))
            continue;
        // Taken off the list before the ticket is queued, so one payment leads to one ticket from
        // here. A sale that ended unpaid is taken off as well.
        watch.stopAwaitingPayment(awaitedId);
        // awaitsPayment is also false for a cancelled sale, so readiness for the kitchen is
        // checked on its own. Sales sent from this device, or marked as printed at their register,
        // get no second ticket.
        if (!canAutomaticallyFulfillOrder(sale, QStringLiteral("pos")) || !m_printJobs
            || isSelfPlacedOrder(awaitedId) || sale.value(QStringLiteral("kot_printed")).toBool())
            continue;
        KotEnqueueOptions options = kitchenTicketOptions();
        options.order = sale;
        // As with a new order, this prints the first round; later rounds are found in the floor
        // list by refreshRegisterBillAlerts. Without rounds kotRound keeps its default.
        if (const QList<qint64> rounds = KitchenRoundWatch::roundsOf(sale); !rounds.isEmpty())
            options.kotRound = rounds.first();
        runQuietly(m_printJobs->enqueueKot(awaitedId, orderNumberOf(sale, QString::number(awaitedId)),
                                           QStringLiteral("pos"), options),
                   "kitchen ticket of a sale paid later");
    }
    // Stored after the turn so that the sales dropped in it are not asked about again following a
    // restart at the register.
    if (m_workMode == PosWorkMode::register_)
        watch.store(session.branchId, m_lastNewOrderId, alertNow(), session.serverUrl);
}
KotEnqueueOptions PosController::kitchenTicketOptions() const
{
    KotEnqueueOptions options;
    // Set in register mode alone; on waiter devices the option is off, so the queue can treat a
    // missing printer differently there.
    options.keepWithoutPrinter = m_workMode == PosWorkMode::register_;
    return options;
}

bool PosController::isPlacedHere(const QJsonObject &order, qint64 orderId) const
{
    // An order known to be sent from this device counts whatever its source. Failing that, a
    // register order counts if it names the terminal selected here; without a selected terminal or
    // a terminal id it does not.
    if (isSelfPlacedOrder(orderId))
        return true;
    if (!m_selectedTerminal || lowerTrimmed(order.value(QStringLiteral("source"))) != u"pos")
        return false;
    const std::optional<qint64> terminal = parseJsonIntOrNull(order.value(QStringLiteral("pos_terminal_id")));
    return terminal && *terminal == m_selectedTerminal->id;
}

bool PosController::shouldSuppressNewOrderCue(const QJsonObject &order, qint64 orderId) const
{
    // Decides on banner, sound and inbox entry, not on the ticket. The cheap tests on the id come
    // first and need nothing from the order itself.
    if (isSelfPlacedOrder(orderId) || wasSentFromHere(orderId))
        return true;
    const QString status = lowerTrimmed(order.value(QStringLiteral("status")));
    if (status == u"abandoned" || status == u"cancelled")
        return true;
    const QString source = lowerTrimmed(order.value(QStringLiteral("source")));
    // An order not yet ready for the kitchen, such as an unpaid one, is not announced.
    if (!canAutomaticallyFulfillOrder(order, source))
        return true;
    // A register's counter sale was served at that register: no news to
    // the staff elsewhere. One it took for a table still is.
    if (source == u"pos" && parseJsonIntOrNull(order.value(QStringLiteral("table_id"))).value_or(0) <= 0)
        return true;
    return isPlacedHere(order, orderId);
}

bool PosController::isDuplicateNewOrderCue(const WaiterAlert &alert) const
{
    // An order can be waiting in three places: the banner, the banner queue and the inbox. The
    // first two match at any age, since nobody has dismissed them yet. An inbox entry matches
    // while it is unread and recent, so one that was read or is 10 minutes old does not hold a cue
    // back.
    if (!alert.orderId)
        return false;
    const qint64 orderId = *alert.orderId;
    if (m_registerBannerAlert && m_registerBannerAlert->isOrderKind() && sameOrder(*m_registerBannerAlert, orderId))
        return true;
    for (const WaiterAlert &queued : m_pendingNewOrderBanners) {
        if (queued.isOrderKind() && sameOrder(queued, orderId))
            return true;
    }
    for (const WaiterAlert &entry : m_waiterAlerts) {
        if (entry.isOrderKind() && sameOrder(entry, orderId) && !entry.isRead && isRecentAlert(entry))
            return true;
    }
    return false;
}

WaiterAlert PosController::buildNewOrderAlert(const NewOrderAlertFacts &facts) const
{
    WaiterAlert alert;
    // Built from the order id alone, so the same order gets the same alert id however often the
    // alert is built.
    alert.id = kNewOrderPrefix + QString::number(facts.orderId);
    const QMap<QString, QString> number{{QStringLiteral("number"), facts.orderNumber}};
    // The type set here drives more than the wording: it decides the alert's place in the inbox
    // and which entry an overfull banner queue gives up first.
    if (isMarketplaceOrderSource(facts.source)) {
        alert.type = WaiterAlertType::marketplaceOrder;
        alert.title = PosTranslationStore::text(QStringLiteral("marketplacePriorityTitle"),
                                                QStringLiteral("Priority · {partner}"),
                                                {{QStringLiteral("partner"), marketplacePartnerLabel(facts.source)}});
        alert.body = PosTranslationStore::text(QStringLiteral("marketplacePriorityBody"),
                                               QStringLiteral("Partner order {number} needs attention"), number);
    } else {
        alert.type = WaiterAlertType::newOrder;
        alert.title = PosTranslationStore::text(QStringLiteral("registerNotificationNewOrderTitle"),
                                                QStringLiteral("New order"));
        alert.body = PosTranslationStore::text(QStringLiteral("registerNotificationNewOrderBody"),
                                               QStringLiteral("Order {number} received"), number);
    }
    // The server's creation time is preferred, so the 10-minute window runs from when the order
    // was made and not from when this device heard of it.
    alert.at = facts.createdAt.value_or(alertNow());
    alert.isRead = false;
    alert.orderId = facts.orderId;
    alert.orderNumber = facts.orderNumber;
    alert.source = facts.source;
    alert.externalId = trimmedOrNone(facts.externalId);
    alert.orderType = trimmedOrNone(facts.orderType);
    alert.total = facts.total;
    alert.token = trimmedOrNone(facts.token);
    return alert;
}

QString PosController::marketplacePartnerLabel(const std::optional<QString> &source)
{
    // Normalised the same way as the keys of the marketplace counts, so spelling and case do not
    // split one partner in two.
    const QString key = source.value_or(QString()).trimmed().toLower();
    if (key == u"zomato")
        return PosTranslationStore::text(QStringLiteral("ordersFilterZomato"), QStringLiteral("Zomato"));
    if (key == u"swiggy")
        return PosTranslationStore::text(QStringLiteral("ordersFilterSwiggy"), QStringLiteral("Swiggy"));
    if (key.isEmpty())
        return PosTranslationStore::text(QStringLiteral("ordersFilterPartners"), QStringLiteral("Delivery partners"));
    // A partner without its own text gets its key with a capital: "partnerx" becomes "Partnerx".
    return key.left(1).toUpper() + key.mid(1);
}

void PosController::bumpMarketplaceOpenCount(const QString &source)
{
    // A partner seen for the first time starts at 0 and is counted as 1 here.
    ++m_marketplaceOpenCounts[source.trimmed().toLower()];
}

// First in, first out: dismissRegisterBannerAlert takes the next banner from the front. The size
// never stays above maxPendingNewOrderBanners, as each append beyond it moves one entry out.
void PosController::queueNewOrderBanner(const WaiterAlert &alert)
{
    m_pendingNewOrderBanners.append(alert);
    if (m_pendingNewOrderBanners.size() <= maxPendingNewOrderBanners)
        return;
    // A flood (a reconnect after a long outage) must not grow the queue for
    // ever. The oldest ordinary order leaves the queue, marketplace ones stay
    // as long as possible; the one that leaves is kept in the inbox, unread,
    // so no order goes unseen.
    qsizetype drop = 0;
    for (qsizetype i = 0; i < m_pendingNewOrderBanners.size(); ++i) {
        if (!m_pendingNewOrderBanners.at(i).isPriority()) {
            drop = i;
            break;
        }
    }
    // Taken out of the queue before it goes to the inbox, so the order is not held in both. The
    // inbox push does not write to storage, hence the call after it.
    const WaiterAlert overflow = m_pendingNewOrderBanners.takeAt(drop);
    commitNewOrderCueToInbox(overflow);
    persistWaiterAlerts();
}

// --- Payment drafts ---

QCoro::Task<QList<QJsonObject>> PosController::paymentDraftRows(PosSession session)
{
    // Reshapes admin order summaries into rows with the same keys as the server's order objects,
    // so that the helpers reading orders here work on both. A failure gives an empty list, which a
    // caller cannot tell from having no drafts.
    QList<QJsonObject> rows;
    try {
        QCoro::Task<AdminOrdersPage> request =
            api().fetchAdminOrders(session, QStringLiteral("today"), QStringLiteral("draft"));
        const AdminOrdersPage page = co_await std::move(request);
        for (const AdminOrderSummary &order : page.data) {
            // Register drafts are left out; the drafts wanted here are those from other sources
            // whose payment is still open.
            if (order.source.value_or(QString()).trimmed().toLower() == u"pos")
                continue;
            QJsonObject row;
            row.insert(QStringLiteral("id"), order.id);
            row.insert(QStringLiteral("order_number"), order.orderNumber);
            row.insert(QStringLiteral("status"), QStringLiteral("draft"));
            row.insert(QStringLiteral("payment_status"), order.paymentStatus);
            row.insert(QStringLiteral("payment_method"), json::valueOrNull(order.paymentMethod));
            row.insert(QStringLiteral("type"), json::valueOrNull(order.type));
            row.insert(QStringLiteral("source"), json::valueOrNull(order.source));
            row.insert(QStringLiteral("total"), order.total);
            // Nothing is taken as paid on a draft, so the amount due equals the full total.
            row.insert(QStringLiteral("amount_due"), order.total);
            row.insert(QStringLiteral("token"), order.token ? QJsonValue(*order.token) : QJsonValue(QJsonValue::Null));
            row.insert(QStringLiteral("customer_name"), json::valueOrNull(order.customerName));
            row.insert(QStringLiteral("table_name"), json::valueOrNull(order.tableName));
            // Written as ISO text because timeOf reads times from text; a missing time becomes
            // null and the alert then uses the current time.
            row.insert(QStringLiteral("created_at"),
                       order.createdAt ? QJsonValue(order.createdAt->toString(Qt::ISODateWithMs))
                                       : QJsonValue(QJsonValue::Null));
            row.insert(QStringLiteral("payment_hint"), json::valueOrNull(order.paymentHint));
            row.insert(QStringLiteral("is_payment_draft"), true);
            rows.append(row);
        }
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController payment drafts unavailable:" << error.what();
        co_return QList<QJsonObject>{};
    }
    co_return rows;
}

QCoro::Task<void> PosController::syncPaymentDraftAlerts(PosSession session)
{
    const Guard g = guard();
    QCoro::Task<QList<QJsonObject>> request = paymentDraftRows(std::move(session));
    const QList<QJsonObject> rows = co_await std::move(request);
    // The session or the controller may be gone after the wait, so this test comes before the
    // inbox, banner and queue are looked at.
    if (!g.valid() || rows.isEmpty())
        co_return;

    try {
        bool inserted = false;
        for (const QJsonObject &row : rows) {
            const std::optional<qint64> id = parseJsonIntOrNull(row.value(QStringLiteral("id")));
            if (!id || isSelfPlacedOrder(*id))
                continue;
            // Any order entry in the inbox counts, read or old, unlike in isDuplicateNewOrderCue.
            // A draft is listed on each cycle that asks for it and would otherwise be announced
            // again every time its last alert was read or aged past 10 minutes.
            const bool known = std::any_of(m_waiterAlerts.cbegin(), m_waiterAlerts.cend(),
                                           [&](const WaiterAlert &a) { return a.isOrderKind() && sameOrder(a, *id); });
            // The banner and queue are checked as well, because a new order there has not reached
            // the inbox yet. The banner's kind is not tested, so a bill request showing for the
            // same order also holds the draft back.
            if (known || (m_registerBannerAlert && sameOrder(*m_registerBannerAlert, *id)))
                continue;
            const bool queued = std::any_of(m_pendingNewOrderBanners.cbegin(), m_pendingNewOrderBanners.cend(),
                                            [&](const WaiterAlert &a) { return sameOrder(a, *id); });
            if (queued)
                continue;

            WaiterAlert alert;
            alert.id = kDraftOrderPrefix + QString::number(*id);
            alert.type = WaiterAlertType::newOrder;
            // Matches on part of the word, so "failed" and "payment_failure" both read as failed;
            // any other state is shown as pending.
            const bool failed = lowerTrimmed(row.value(QStringLiteral("payment_status"))).contains(u"fail");
            alert.title = failed ? QStringLiteral("Payment failed") : QStringLiteral("Payment pending");
            const QString orderNumber = orderNumberOf(row, QString::number(*id));
            alert.body = QStringLiteral("Draft order ") + orderNumber;
            alert.at = timeOf(row.value(QStringLiteral("created_at"))).value_or(alertNow());
            alert.isRead = false;
            alert.orderId = *id;
            alert.orderNumber = orderNumber;
            alert.source = json::textForm(row.value(QStringLiteral("source")));
            alert.orderType = json::textForm(row.value(QStringLiteral("type")));
            alert.total = parseJsonDoubleOrNull(row.value(QStringLiteral("total")));
            // Drafts go to the inbox at once, unlike new orders, which wait for their banner to be
            // dismissed. Saving is left until after the loop so that several drafts cost one
            // write.
            if (!pushWaiterAlert(alert, false))
                continue;
            inserted = true;
            // A draft takes the banner place only if it is free; it neither displaces a banner nor
            // joins the queue.
            if (!m_registerBannerAlert)
                m_registerBannerAlert = alert;
        }
        if (inserted) {
            persistWaiterAlerts();
            playAlertCue(AlertCue::newOrder);
            notify();
        }
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qInfo().noquote() << "PosController payment-draft alerts ended:" << error.what();
    }
}

// --- Inbox ---

bool PosController::ensureWaiterAlertsLoaded()
{
    // True means the list was replaced from storage in this very call, which tells callers that
    // the screens need a notify.
    if (!m_session)
        return false;
    const qint64 branchId = m_session->branchId;
    // A loaded inbox with no branch noted is accepted as it is. With a different branch noted, the
    // list is replaced and the note moves along with it.
    if (m_waiterAlertsLoaded && (!m_waiterAlertsBranchId || *m_waiterAlertsBranchId == branchId))
        return false;
    // A change of branch keeps the session signed in; the other branch's
    // inbox must not be written under this branch.
    m_waiterAlerts = PosWaiterAlertsStorage::read(branchId);
    m_waiterAlertsLoaded = true;
    m_waiterAlertsBranchId = branchId;
    return true;
}

bool PosController::pushWaiterAlert(const WaiterAlert &alert, bool persist)
{
    // Storage has to be read before the first push. Otherwise a later load would replace the list
    // and lose the new entry.
    ensureWaiterAlertsLoaded();
    for (const WaiterAlert &entry : std::as_const(m_waiterAlerts)) {
        // Each round that comes ready is news of its own, however recent the
        // order's last one: only the same round (the same id) is held back.
        if (alert.type == WaiterAlertType::kitchenReady) {
            if (entry.id == alert.id)
                return false;
            continue;
        }
        // All order kinds count as one here: an unread draft alert for order 57 holds back a
        // new-order alert for 57 for its first 10 minutes. Absent ids compare equal, so two alerts
        // of one kind without order or table also count as the same.
        const bool sameKind = entry.type == alert.type || (entry.isOrderKind() && alert.isOrderKind());
        if (sameKind && entry.orderId == alert.orderId && entry.tableId == alert.tableId && !entry.isRead
            && isRecentAlert(entry))
            return false;
    }

    // Marketplace alerts at the front, any other right behind their leading run.
    qsizetype at = 0;
    if (!alert.isPriority()) {
        // With M for marketplace, M3 M2 O5 plus O6 becomes M3 M2 O6 O5, while a new M4 goes to the
        // very front. Within each group the newest therefore comes first.
        while (at < m_waiterAlerts.size() && m_waiterAlerts.at(at).isPriority())
            ++at;
    }
    m_waiterAlerts.insert(at, alert);
    // What falls off is the tail, the entries furthest from the front.
    if (m_waiterAlerts.size() > maxWaiterAlerts)
        m_waiterAlerts.resize(maxWaiterAlerts);
    if (persist)
        persistWaiterAlerts();
    // True means the alert was put in; callers use it to decide whether to sort, save or notify.
    return true;
}

void PosController::persistWaiterAlerts()
{
    if (!m_session)
        return;
    // Written at once, so the last call leaves the last state stored.
    const qint64 branchId = m_waiterAlertsBranchId.value_or(m_session->branchId);
    try {
        PosWaiterAlertsStorage::write(branchId, m_waiterAlerts);
    } catch (const std::exception &error) {
        if (!posIsUnreachableFailure(error))
            qWarning().noquote() << "PosController storing the alert inbox failed:" << error.what();
    }
}

void PosController::commitNewOrderCueToInbox(const WaiterAlert &alert)
{
    // Sorts only if something was added, and leaves saving to the caller. An alert held back as a
    // repeat changes nothing, since its order already has an unread entry.
    if (pushWaiterAlert(alert, false))
        sortWaiterAlertsPriorityFirst();
}

void PosController::sortWaiterAlertsPriorityFirst()
{
    if (m_waiterAlerts.size() < 2)
        return;
    QList<WaiterAlert> first;
    QList<WaiterAlert> rest;
    for (const WaiterAlert &alert : std::as_const(m_waiterAlerts)) {
        // Each group keeps its inner order. A marketplace alert that has been read loses its place
        // in front and stays among the rest, so unread M1, read M2 and O3 listed as M2 O3 M1
        // become M1 M2 O3.
        if (alert.isPriority() && !alert.isRead)
            first.append(alert);
        else
            rest.append(alert);
    }
    first.append(rest);
    if (first.size() > maxWaiterAlerts)
        first.resize(maxWaiterAlerts);
    m_waiterAlerts = first;
}

std::optional<WaiterAlert> PosController::takeRegisterBannerAlert()
{
    std::optional<WaiterAlert> banner = std::move(m_registerBannerAlert);
    // Moving from an optional leaves it engaged with a moved-from value, so without this reset an
    // emptied banner would still count as shown. The caller now owns the alert: it is not put in
    // the inbox, and the next queued banner does not move up.
    m_registerBannerAlert.reset();
    return banner;
}

void PosController::dismissRegisterBannerAlert()
{
    if (!m_registerBannerAlert)
        return;
    // Copied before the reset, which destroys the original.
    const WaiterAlert banner = *m_registerBannerAlert;
    m_registerBannerAlert.reset();
    // An order banner enters the inbox here, unread, and the longest-waiting queued order takes
    // its place. A bill request was put in the inbox when it was raised, so its banner simply
    // goes.
    if (banner.isOrderKind()) {
        commitNewOrderCueToInbox(banner);
        persistWaiterAlerts();
        if (!m_pendingNewOrderBanners.isEmpty())
            m_registerBannerAlert = m_pendingNewOrderBanners.takeFirst();
    }
    notify();
}

int PosController::pendingNewOrderBannerExtraCount() const
{
    // Queued orders are counted only behind an order banner; with a bill request showing, or none
    // at all, the answer is 0 whatever the queue holds.
    return m_registerBannerAlert && m_registerBannerAlert->isOrderKind() ? int(m_pendingNewOrderBanners.size()) : 0;
}

int PosController::waiterUnreadAlertCount() const
{
    return int(std::count_if(m_waiterAlerts.cbegin(), m_waiterAlerts.cend(),
                             [](const WaiterAlert &alert) { return !alert.isRead; }));
}

int PosController::registerBillUnreadCount() const
{
    return int(std::count_if(m_waiterAlerts.cbegin(), m_waiterAlerts.cend(), [](const WaiterAlert &alert) {
        // Bill requests and order alerts count at the register; unread alerts of other types
        // appear in waiterUnreadAlertCount but not here.
        return !alert.isRead && (alert.type == WaiterAlertType::billRequested || alert.isOrderKind());
    }));
}

void PosController::dismissWaiterAlert(const QString &alertId)
{
    const qsizetype removed =
        m_waiterAlerts.removeIf([&](const WaiterAlert &alert) { return alert.id == alertId; });
    // An unknown id changes nothing, so neither a redraw nor a write follows.
    if (removed == 0)
        return;
    notify();
    persistWaiterAlerts();
}

void PosController::markAllWaiterAlertsRead()
{
    bool changedAny = false;
    for (WaiterAlert &alert : m_waiterAlerts) {
        if (!alert.isRead) {
            // The entry is replaced in place, so its position does not change until the next
            // priority sort.
            alert = alert.readCopy();
            changedAny = true;
        }
    }
    if (!changedAny)
        return;
    notify();
    persistWaiterAlerts();
}

void PosController::clearWaiterAlerts()
{
    if (m_waiterAlerts.isEmpty())
        return;
    // Empties the inbox, and saving the empty list keeps the entries from returning at the next
    // load. The banner and its queue are separate and stay.
    m_waiterAlerts.clear();
    notify();
    persistWaiterAlerts();
}

QString PosController::registerBannerTitle() const
{
    return m_registerBannerAlert ? m_registerBannerAlert->title : QString();
}

QString PosController::registerBannerBody() const
{
    return m_registerBannerAlert ? m_registerBannerAlert->body : QString();
}

QVariantMap PosController::registerBannerMap() const
{
    // An empty map stands for no banner.
    return m_registerBannerAlert ? m_registerBannerAlert->toJson().toVariantMap() : QVariantMap();
}

QVariantList PosController::waiterAlertList() const
{
    QVariantList list;
    list.reserve(m_waiterAlerts.size());
    for (const WaiterAlert &alert : m_waiterAlerts)
        list.append(alert.toJson().toVariantMap());
    return list;
}

// --- Bill-request poll ---

QCoro::Task<void> PosController::refreshRegisterBillAlerts(bool silent)
{
    if (m_disposed || !m_session || m_workMode != PosWorkMode::register_ || !isOnline() || PosApi::isRateLimited())
        co_return;
    const PosSession session = *m_session;
    const Guard g = guard();
    // A silent call still notifies if the inbox had to be read from storage; other changes are
    // announced by detectRegisterBillAlerts itself.
    bool notifyAtEnd = !silent;

    try {
        if (ensureWaiterAlertsLoaded())
            notifyAtEnd = true;
        QCoro::Task<QList<QJsonObject>> request = api().fetchFloorOrders(session);
        const QList<QJsonObject> floorOrders = co_await std::move(request);
        if (!g.valid())
            co_return;
        // Must run before m_registerFloorOrders is replaced below, since it compares the new list
        // with the previous one.
        detectRegisterBillAlerts(floorOrders);
        // A round a waiter adds to an open order is no new order: the floor
        // list shows it, and it prints here as a round of its own.
        KitchenRoundWatch &watch = KitchenRoundWatch::of(this);
        watch.restore(session.branchId, alertNow(), session.serverUrl);
        const QList<KitchenRoundToPrint> rounds = watch.newRounds(floorOrders);
        for (const KitchenRoundToPrint &round : rounds) {
            // Rounds of an order placed on this register were already sent to the kitchen from
            // here, so newRounds reporting them must not lead to another ticket.
            if (!m_printJobs || isPlacedHere(round.order, round.orderId))
                continue;
            KotEnqueueOptions options = kitchenTicketOptions();
            options.order = round.order;
            options.kotRound = round.round;
            runQuietly(m_printJobs->enqueueKot(round.orderId,
                                               orderNumberOf(round.order, QString::number(round.orderId)),
                                               round.source, options),
                       "kitchen ticket of a new round");
        }
        // Stored after the loop, along with the new-order cursor, so that rounds handled now are
        // not taken as new after a restart.
        watch.store(session.branchId, m_lastNewOrderId, alertNow(), session.serverUrl);
        // A waiter held a table's ticket, or sent one on from hold: the Held
        // count follows now, not at this register's next own hold or sale.
        if (m_registerFloorLoaded && heldOnFloor(m_registerFloorOrders) != heldOnFloor(floorOrders))
            runDetached(refreshHeldOrderCount());
        // Replaced last, once the bill and held comparisons have used the old list. If the request
        // fails, the old list stays and the next cycle compares against it.
        m_registerFloorOrders = floorOrders;
        m_registerFloorLoaded = true;
    } catch (const std::exception &error) {
        if (!g.valid())
            co_return;
        qInfo().noquote() << "PosController bill-alert cycle ended:" << error.what();
    }
    if (notifyAtEnd)
        notify();
}

void PosController::detectRegisterBillAlerts(const QList<QJsonObject> &floorOrders)
{
    // The first floor list after sign-in is a starting point: bills requested before then raise no
    // alert, as there is nothing to compare them with.
    if (!m_registerFloorLoaded)
        return;
    const QString billKey = QStringLiteral("bill_requested");
    // Ids are compared as JSON values, so the number 12 and the text "12" are different.
    QList<QJsonValue> requestedBefore;
    for (const QJsonObject &order : std::as_const(m_registerFloorOrders)) {
        if (json::exactlyTrue(order.value(billKey)))
            requestedBefore.append(order.value(QStringLiteral("id")));
    }

    const QDateTime now = alertNow();
    bool inserted = false;
    for (const QJsonObject &order : floorOrders) {
        const QJsonValue idValue = order.value(QStringLiteral("id"));
        // A request alerts on the change from not requested to requested. While the flag stays
        // true it is not repeated; if it is withdrawn and made again, it counts as new, subject to
        // the repeat test in pushWaiterAlert.
        if (!json::exactlyTrue(order.value(billKey)) || requestedBefore.contains(idValue))
            continue;
        const QString idText = json::textFormOr(idValue);
        const QString orderNumber = orderNumberOf(order, idText);
        const std::optional<QString> tableName = json::textForm(order.value(QStringLiteral("table_name")));
        // An order without a table name is named by its number, or by "#" and its id if it has
        // none.
        const QString table = tableName && !tableName->isEmpty() ? *tableName : orderNumber;

        WaiterAlert alert;
        // The time is part of the id, so a second request for the same order later on is an entry
        // of its own and can be dismissed alone.
        alert.id = kBillPrefix + idText + u'-' + QString::number(now.toMSecsSinceEpoch());
        alert.type = WaiterAlertType::billRequested;
        alert.title = PosTranslationStore::text(QStringLiteral("waiterNotificationBillTitle"),
                                                QStringLiteral("Bill requested"));
        alert.body = PosTranslationStore::text(QStringLiteral("registerNotificationBillBody"),
                                               QStringLiteral("Captain requested checkout for {table}"),
                                               {{QStringLiteral("table"), table}});
        alert.at = now;
        alert.isRead = false;
        alert.tableId = parseJsonIntOrNull(order.value(QStringLiteral("table_id")));
        alert.orderId = parseJsonIntOrNull(idValue);
        alert.tableName = tableName;
        alert.orderNumber = orderNumber;
        if (!pushWaiterAlert(alert, false))
            continue;
        inserted = true;
        // A newer bill request replaces an older one in the banner but never an order banner.
        // Either way it is in the inbox by now.
        if (!m_registerBannerAlert || !m_registerBannerAlert->isOrderKind())
            m_registerBannerAlert = alert;
    }
    if (inserted) {
        persistWaiterAlerts();
        notify();
    }
}

void PosController::refreshAlertsOnResume()
{
    if (!m_session || m_disposed)
        return;
    // Runs a cycle at once instead of waiting for the next timer tick. An overlap with a timed
    // cycle is covered by the cursor test in takeNewOrders.
    if (m_workMode == PosWorkMode::register_ || m_workMode == PosWorkMode::waiter)
        runDetached(refreshNewOrderAlerts());
    if (m_workMode == PosWorkMode::register_)
        runDetached(refreshRegisterBillAlerts(true));
}

// --- Pollers ---

void PosController::onNewOrderTick()
{
    if (pollerMayRun())
        runDetached(refreshNewOrderAlerts());
}

void PosController::onRegisterAlertTick()
{
    if (pollerMayRun())
        runDetached(refreshRegisterBillAlerts(true));
}

void PosController::startNewOrderPolling()
{
    // Stopping first means a call in a mode without polling leaves the timer off, so this can be
    // called after any change of work mode.
    stopNewOrderPolling();
    if (m_disposed || (m_workMode != PosWorkMode::register_ && m_workMode != PosWorkMode::waiter))
        return;
    // The connection outlives a stop, so each restart would add another one and run several cycles
    // per tick if it were not unique.
    connect(&m_newOrderTimer, &QTimer::timeout, this, &PosController::onNewOrderTick, Qt::UniqueConnection);
    m_newOrderTimer.start(m_timings.newOrderPoll);
}

void PosController::stopNewOrderPolling()
{
    // Stops further ticks but not a cycle already waiting for a reply; that one ends through its
    // own guard checks.
    m_newOrderTimer.stop();
}

void PosController::startRegisterAlertPolling()
{
    stopRegisterAlertPolling();
    // Bill requests concern the register alone, so waiter mode, which does poll for new orders,
    // gets no timer here.
    if (m_disposed || m_workMode != PosWorkMode::register_)
        return;
    connect(&m_registerAlertTimer, &QTimer::timeout, this, &PosController::onRegisterAlertTick,
            Qt::UniqueConnection);
    m_registerAlertTimer.start(m_timings.registerAlertPoll);
}

void PosController::stopRegisterAlertPolling()
{
    m_registerAlertTimer.stop();
}

void PosController::resetAlertsOnSignOut()
{
    // The stored inbox stays; the next sign-in reads it again.
    m_waiterAlerts.clear();
    // Cleared together with the list and branch. With the flag left set, the next user would see
    // an empty inbox and the first save would overwrite the stored one.
    m_waiterAlertsLoaded = false;
    m_waiterAlertsBranchId.reset();
    m_registerFloorOrders.clear();
    // Makes the next floor list a starting point again, so open bill requests at the next sign-in
    // are not announced as new.
    m_registerFloorLoaded = false;
    KitchenRoundWatch::of(this).reset();
    // The flag and the cursor go together: the next sign-in may be to another branch or server,
    // where an old cursor could hide orders or bring back handled ones.
    m_newOrderBaselineLoaded = false;
    m_newOrdersSeenByKitchen = false;
    m_lastNewOrderId.reset();
    m_registerBannerAlert.reset();
    m_pendingNewOrderBanners.clear();
}
