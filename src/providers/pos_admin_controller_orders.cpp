// Orders, tables, table areas and menu time slots.
#include "providers/pos_admin_controller.h"

#include <QRegularExpression>

#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"

// ---------------------------------------------------------------- order list

QCoro::Task<void> PosAdminController::loadOrders(OrdersQuery query)
{
    // The coroutine suspends several times, and the admin controller or the POS controller may be
    // destroyed meanwhile. The guarded pointers then turn null, so they are tested after a wait
    // before members are used.
    QPointer<PosAdminController> self(this);
    QPointer<PosController> pos = m_pos;
    // Kept as a lambda because it serves twice, in allowFresh() and in retryDenied(). It reads the
    // capabilities at the moment it is called, so a change of rights between the two calls counts.
    const Check check = [pos]() {
        if (!pos)
            return false;
        const PosAdminCapabilities caps = pos->staffAdminCapabilities();
        return caps.canViewOrders || caps.canManageOrders;
    };
    const bool permitted = co_await allowFresh(check);
    if (!self || !permitted)
        co_return;
    // A silent refresh waits for a running load; a changed filter overtakes it and its answer wins.
    if ((m_loadingOrders && query.silent) || PosApi::isRateLimited())
        co_return;
    clearError();
    // The spinner is left out only when a silent refresh already has a page to show. A silent
    // first load, with m_ordersPage still empty, shows it like any other.
    const bool spinner = !(query.silent && m_ordersPage);
    if (spinner) {
        m_loadingOrders = true;
        notifyListeners();
    }
    // Numbers this load so that an overtaken one can tell. If load 1 is waiting when a changed
    // filter starts load 2, the late answer of load 1 finds 2 in the counter and is dropped.
    const quint64 generation = ++m_ordersGeneration;

    std::optional<AdminOrdersPage> page;
    std::exception_ptr failure;
    try {
        // A function rather than a started task, since one task stands for one request. Whenever
        // it is called it starts a new request and asks requireSession() again instead of reusing
        // an older session.
        std::function<QCoro::Task<AdminOrdersPage>()> action = [this, query]() {
            return m_api->fetchAdminOrders(requireSession(), query.period, query.status.value_or(QString()),
                                           query.page, query.payment, query.q, query.source.value_or(QString()));
        };
        AdminOrdersPage fetched = co_await retryDenied<AdminOrdersPage>(std::move(action), check);
        // Drafts are added only to the first page of an unfiltered list, where an absent and an
        // empty status count the same. On page 2 they would appear a second time, and a status
        // filter has already said which rows are wanted.
        const bool merge = query.status.value_or(QString()).isEmpty() && query.page == 1;
        if (merge && self) {
            AdminOrdersPage merged = co_await withTodayDrafts(requireSession(), fetched, query);
            page = std::move(merged);
        } else {
            page = std::move(fetched);
        }
    } catch (...) {
        // The failure is kept as a pointer and turned into text after the generation test, so the
        // failure of an overtaken load cannot cover the newer answer.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (generation == m_ordersGeneration) {
        if (page) {
            // Page and query are stored as a pair, so m_ordersPageQuery names the filter the shown
            // page answers. A failed load changes neither and the last good page stays.
            m_ordersPage = std::move(page);
            m_ordersPageQuery = query;
        }
        else
            m_error = posUserFacingError(failure);
    }
    // An overtaken load may leave the flag to its successor. A silent refresh gives up while
    // m_loadingOrders is set, so whatever overtakes a load with a spinner has a spinner itself and
    // clears the flag here.
    if (spinner && generation == m_ordersGeneration)
        m_loadingOrders = false;
    notifyListeners();
}

// Asks for the first page of drafts under the query's own period, payment, search text and source,
// and puts those not yet listed ahead of the page. The arguments are taken by value because the
// coroutine still needs them after it has been suspended.
QCoro::Task<AdminOrdersPage> PosAdminController::withTodayDrafts(PosSession session, AdminOrdersPage page,
                                                                 OrdersQuery query)
{
    AdminOrdersPage drafts;
    try {
        if (!m_api)
            co_return page;
        drafts = co_await m_api->fetchAdminOrders(std::move(session), query.period, QStringLiteral("draft"), 1,
                                                  query.payment, query.q, query.source.value_or(QString()));
    } catch (...) {
        co_return page; // the list shows as fetched, without a word about the drafts
    }
    // Starts with the ids of the fetched page, so a draft the server already listed is not shown
    // twice.
    QSet<qint64> seen;
    for (const AdminOrderSummary &row : std::as_const(page.data))
        seen.insert(row.id);
    // With page ids 7 and 5 and drafts 9, 7 and 9, the first 9 is kept, 7 is already seen and the
    // second 9 is a repeat. The merged list reads 9, 7, 5, and a total of 40 becomes 41.
    QList<AdminOrderSummary> kept;
    for (const AdminOrderSummary &draft : std::as_const(drafts.data)) {
        if (seen.contains(draft.id))
            continue;
        seen.insert(draft.id);
        kept.append(draft);
    }
    if (kept.isEmpty())
        co_return page;
    AdminOrdersPage merged = page;
    // The drafts come on top of a full page, so the first page can hold more rows than the server
    // put on it.
    merged.data = kept + page.data;
    merged.total = page.total + kept.size();
    co_return merged;
}

// ---------------------------------------------------------------- one order

QCoro::Task<std::optional<QJsonObject>> PosAdminController::loadOrder(QString orderKey)
{
    QPointer<PosAdminController> self(this);
    // Raised before the first wait, so the answer for an order opened earlier no longer fits.
    // orderChange() and checkOrderPayment() compare with the same counter.
    const quint64 generation = ++m_orderDetailGeneration;
    m_error.reset();
    // The old order is cleared at once, so the previous detail is not on show while another order
    // loads.
    m_orderDetail.reset();
    notifyListeners();

    std::optional<QJsonObject> order;
    std::exception_ptr first;
    try {
        const PosSession session = requireSession();
        QJsonObject fetched = co_await m_api->fetchAdminOrder(session, orderKey);
        order = std::move(fetched);
    } catch (...) {
        // Kept for later because C++ allows no co_await inside a catch block; the second attempt
        // has to run after it.
        first = std::current_exception();
    }
    static const QRegularExpression decimal(QStringLiteral("^\\d+$"));
    // The second endpoint takes a numeric id, so only keys made of digits are tried there: "1042"
    // goes on, "A-17" does not. A digit string too long for qint64 passes the pattern but leaves
    // ok false, and no request is sent.
    if (!order && self && decimal.match(orderKey).hasMatch()) {
        bool ok = false;
        const qint64 id = orderKey.toLongLong(&ok);
        if (ok) {
            try {
                const PosSession session = requireSession();
                QJsonObject viewed = co_await m_api->fetchOrderForView(session, id);
                order = std::move(viewed);
            } catch (...) {
                // The admin endpoint's failure is the one shown.
            }
        }
    }
    // The caller still receives the fetched order, but no member may be touched any more.
    if (!self)
        co_return order;
    // When another order has been opened meanwhile, this one goes to the caller alone, and neither
    // the shown detail nor the error changes.
    if (generation == m_orderDetailGeneration) {
        if (order)
            m_orderDetail = order;
        else
            m_error = posUserFacingError(first);
        notifyListeners();
    }
    co_return order;
}

// The common path of the order edits: it tests the right, sends the call through runMutation() and
// shows the server's reply as the new detail.
QCoro::Task<bool> PosAdminController::orderChange(std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call)
{
    if (!allowed(canManageOrders()))
        co_return false;
    // The counter is read and not raised, because an edit does not open another order. If the user
    // opens one while the edit runs, the reply is not shown, yet the edit still reports success.
    const quint64 generation = m_orderDetailGeneration;
    // This lambda is itself a coroutine, and its captures live in the function object rather than
    // in the coroutine frame. The object therefore has to outlive the task it returns.
    std::function<QCoro::Task<void>()> action = [this, call, generation]() -> QCoro::Task<void> {
        QPointer<PosAdminController> self(this);
        const PosSession session = requireSession();
        QJsonObject reply = co_await call(*m_api, session);
        if (self && generation == m_orderDetailGeneration)
            m_orderDetail = std::move(reply);
    };
    const bool ok = co_await runMutation(std::move(action));
    co_return ok;
}

QCoro::Task<std::optional<AdminPaymentCheckResult>> PosAdminController::checkOrderPayment(QString orderKey)
{
    const quint64 generation = m_orderDetailGeneration;
    // The action returns no value, so the result leaves through a shared cell. Both the lambda and
    // this coroutine own it, whichever ends first.
    auto result = std::make_shared<std::optional<AdminPaymentCheckResult>>();
    std::function<QCoro::Task<void>()> action = [this, orderKey, generation, result]() -> QCoro::Task<void> {
        QPointer<PosAdminController> self(this);
        const PosSession session = requireSession();
        AdminPaymentCheckResult checked = co_await m_api->checkAdminOrderPayment(session, orderKey);
        // The order is copied into the detail before checked is moved into the result; the other
        // way round it would be read after the move. A reply without an order leaves the detail as
        // it is.
        if (self && checked.order && generation == m_orderDetailGeneration)
            m_orderDetail = checked.order;
        *result = std::move(checked);
    };
    const bool ok = co_await runMutation(std::move(action));
    // A failed run gives no result at all, so a caller can tell it from a check that was answered.
    if (!ok)
        co_return std::nullopt;
    std::optional<AdminPaymentCheckResult> answer = *result;
    co_return answer;
}

QCoro::Task<bool> PosAdminController::updateOrderPaymentStatus(QString orderKey, QString paymentStatus,
                                                               std::optional<QString> paymentMethod)
{
    // The values are captured by copy since the request starts later, inside runMutation(). The
    // payment method stays optional down to the client, so an unset one remains distinct from an
    // empty one.
    std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call =
        [orderKey, paymentStatus, paymentMethod](PosApi &api, PosSession session) {
            return api.updateAdminOrderPaymentStatus(std::move(session), orderKey, paymentStatus, paymentMethod);
        };
    const bool ok = co_await orderChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::reopenOrder(QString orderKey)
{
    std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call = [orderKey](PosApi &api,
                                                                                    PosSession session) {
        return api.reopenAdminOrder(std::move(session), orderKey);
    };
    const bool ok = co_await orderChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateOrderStatus(QString orderKey, QString status,
                                                        std::optional<QString> cancelNote,
                                                        std::optional<QString> cancelReason)
{
    // Unlike the payment method, an unset note or reason is sent as an empty string. Mind the
    // order too: this method takes the note first, while the client takes the reason first, and
    // both are strings, so the compiler would not notice a swap.
    std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call =
        [orderKey, status, cancelNote, cancelReason](PosApi &api, PosSession session) {
            return api.updateAdminOrderStatus(std::move(session), orderKey, status, cancelReason.value_or(QString()),
                                              cancelNote.value_or(QString()));
        };
    const bool ok = co_await orderChange(std::move(call));
    co_return ok;
}

// ---------------------------------------------------------------- tables and areas

QCoro::Task<void> PosAdminController::loadTables()
{
    QPointer<PosAdminController> self(this);
    QPointer<PosController> pos = m_pos;
    // Seeing the tables is enough to load them; changing them is tested separately in
    // tablesChange().
    const Check check = [pos]() {
        if (!pos)
            return false;
        const PosAdminCapabilities caps = pos->staffAdminCapabilities();
        return caps.canViewTables || caps.canManageTables;
    };
    const bool permitted = co_await allowFresh(check);
    if (!self || !permitted)
        co_return;
    clearError();
    // There is no silent variant here, so the reload after a table change shows the loading state
    // as well.
    m_loadingTables = true;
    notifyListeners();
    const quint64 generation = ++m_tablesGeneration;

    std::optional<AdminTablesPayload> payload;
    std::exception_ptr failure;
    try {
        std::function<QCoro::Task<AdminTablesPayload>()> action = [this]() {
            return m_api->fetchAdminTables(requireSession());
        };
        AdminTablesPayload fetched = co_await retryDenied<AdminTablesPayload>(std::move(action), check);
        payload = std::move(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaving without clearing m_loadingTables is right here, since the newer load set the flag
    // too and clears it when it ends.
    if (!self || generation != m_tablesGeneration)
        co_return; // a newer load answers for the screen
    // A failure keeps the tables shown so far and only sets the error.
    if (payload)
        m_tablesPayload = std::move(payload);
    else
        m_error = posUserFacingError(failure);
    m_loadingTables = false;
    notifyListeners();
}

// The common path of the table and area edits: it tests the right, sends the call and then loads
// all tables again, so the edits need not patch m_tablesPayload themselves.
QCoro::Task<bool> PosAdminController::tablesChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call)
{
    if (!allowed(canManageTables()))
        co_return false;
    QPointer<PosAdminController> self(this);
    std::function<QCoro::Task<void>()> action = [this, self, call]() -> QCoro::Task<void> {
        const PosSession session = requireSession();
        co_await call(*m_api, session);
        // The reload is part of the action, so the edit counts as running until the new tables are
        // in. The pointer is tested first because loadTables() works on members.
        if (self)
            co_await loadTables(); // its failure shows as its own error; the change stands
    };
    const bool ok = co_await runMutation(std::move(action));
    co_return ok;
}

namespace {

using AdminCall = std::function<QCoro::Task<void>(PosApi &, PosSession)>;

// Turns a call that answers with JSON into one without a value by waiting for the reply and
// dropping it. Failures still pass through as exceptions. The delete calls have no reply to drop
// and are used directly.
AdminCall writing(std::function<QCoro::Task<QJsonObject>(PosApi &, PosSession)> call)
{
    return [call](PosApi &api, PosSession session) -> QCoro::Task<void> {
        co_await call(api, std::move(session));
    };
}

} // namespace

QCoro::Task<bool> PosAdminController::createTable(PosJsonBody body)
{
    // The body is copied into the lambda, so it stays valid until the request is built, after the
    // permission test.
    AdminCall call = writing([body](PosApi &api, PosSession session) {
        return api.createAdminTable(std::move(session), body);
    });
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateTable(qint64 tableId, PosJsonBody body)
{
    AdminCall call = writing([tableId, body](PosApi &api, PosSession session) {
        return api.updateAdminTable(std::move(session), tableId, body);
    });
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteTable(qint64 tableId)
{
    // Already a task without a value, so it fits AdminCall without writing().
    AdminCall call = [tableId](PosApi &api, PosSession session) {
        return api.deleteAdminTable(std::move(session), tableId);
    };
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::createTableArea(PosJsonBody body)
{
    AdminCall call = writing([body](PosApi &api, PosSession session) {
        return api.createAdminTableArea(std::move(session), body);
    });
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateTableArea(qint64 areaId, PosJsonBody body)
{
    // Areas go through tablesChange() like tables, because one payload is reloaded for both.
    AdminCall call = writing([areaId, body](PosApi &api, PosSession session) {
        return api.updateAdminTableArea(std::move(session), areaId, body);
    });
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteTableArea(qint64 areaId)
{
    AdminCall call = [areaId](PosApi &api, PosSession session) {
        return api.deleteAdminTableArea(std::move(session), areaId);
    };
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateTableStatus(qint64 tableId, QString status)
{
    AdminCall call = writing([tableId, status](PosApi &api, PosSession session) {
        return api.updateAdminTableStatus(std::move(session), tableId, status);
    });
    const bool ok = co_await tablesChange(std::move(call));
    co_return ok;
}

// ---------------------------------------------------------------- time slots

QCoro::Task<bool> PosAdminController::timeSlotChange(std::function<QCoro::Task<void>(PosApi &, PosSession)> call)
{
    // One snapshot answers both tests. Either right is enough: the one for the whole menu or the
    // narrower one for time slots.
    const PosAdminCapabilities caps = capabilities();
    if (!allowed(caps.canManageMenu || caps.canManageMenuTimeSlots))
        co_return false;
    // Time slots belong to the menu, so the edit runs through menuChange() and not through
    // tablesChange(), and no tables are reloaded for it.
    const bool ok = co_await menuChange(std::move(call), true);
    co_return ok;
}

QCoro::Task<bool> PosAdminController::createTimeSlot(PosJsonBody body)
{
    AdminCall call = writing([body](PosApi &api, PosSession session) {
        return api.createAdminTimeSlot(std::move(session), body);
    });
    const bool ok = co_await timeSlotChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::updateTimeSlot(qint64 slotId, PosJsonBody body)
{
    AdminCall call = writing([slotId, body](PosApi &api, PosSession session) {
        return api.updateAdminTimeSlot(std::move(session), slotId, body);
    });
    const bool ok = co_await timeSlotChange(std::move(call));
    co_return ok;
}

QCoro::Task<bool> PosAdminController::deleteTimeSlot(qint64 slotId)
{
    AdminCall call = [slotId](PosApi &api, PosSession session) {
        return api.deleteAdminTimeSlot(std::move(session), slotId);
    };
    const bool ok = co_await timeSlotChange(std::move(call));
    co_return ok;
}
