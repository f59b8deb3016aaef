/*
 * Plays the server side of a restaurant point of sale in memory: sign-in, shifts, orders,
 * payments, the waiter's floor, order lists and the menu that prices them. A session request
 * passes through guarded(), then authenticate(), which turns its bearer token into a staff member
 * and a branch, then a State method that reads or changes the shared lists. Orders are JSON
 * objects kept beside the input that priced them, so a later change can price them afresh.
 * DemoBranch owns the server and the State, installs the routes in its constructor and converts
 * the state to and from JSON. restoreState() needs an empty order list, because it accepts a saved
 * order only when its id is the next place.
 */
#include "demo_server/demo_branch.h"
#include "demo_server/demo_reports.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>

#include "demo_server/demo_admin.h"
#include "demo_server/demo_menu_import.h"
#include "demo_server/demo_print_slips.h"
#include "demo_server/demo_displays.h"
#include "demo_server/demo_kitchen.h"
#include "demo_server/demo_orders.h"
#include "demo_server/demo_payments.h"
#include "demo_server/demo_sample_data.h"
#include "demo_server/demo_waiter.h"
#include "models/cart.h"
#include "models/menu.h"
#include "models/venue.h"
#include "utils/json_utils.h"
#include "utils/totals.h"
#include "demo_branding.h"
#include "demo_updates.h"

namespace {

const QByteArray authBase = "/api/v1/auth";
// Handlers find their arguments by cutting the decoded path at a fixed length after this base: 8
// characters for "/orders/" or "/tables/", 14 for "/admin/orders/". Renaming one of those routes
// means changing the number in its handlers as well.
const QByteArray posBase = "/api/v1/pos";
// A queued sale that arrived while the branch had no shift open.
const QString awaitingShiftKey = QStringLiteral("awaiting_shift");

// The body has no "data" key, unlike the replies of data() below; it serves refusals as well as
// bare confirmations such as the one for a logout.
FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

// A validation failure in the usual shape: the message and the field's errors.
FakeReply invalid(const QString &field, const QString &text)
{
    // The text goes out twice, as the general message and as the one entry in the field's list.
    // For example, field "pin" with "Incorrect PIN." gives the message "Incorrect PIN." and errors
    // {"pin": ["Incorrect PIN."]}.
    return FakeReply::json(422, QJsonObject{{"message", text}, {"errors", QJsonObject{{field, QJsonArray{text}}}}});
}

// Wraps the payload in "data" and leaves "message" out altogether when no text is given, so a
// client can tell a plain read from a confirmed change.
FakeReply data(const QJsonObject &payload, int status = 200, const QString &text = {})
{
    QJsonObject body{{"data", payload}};
    if (!text.isEmpty())
        body.insert("message", text);
    return FakeReply::json(status, body);
}

// UTC with whole seconds, since Qt::ISODate drops the milliseconds. Where two moments are
// compared, the code uses the QDateTime values it keeps beside the JSON, not this text.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Gives an empty string for an absent field and the trimmed text form otherwise, so a caller's
// isEmpty() test covers a field that was left out and one of blanks alike. Passwords are read with
// toString() instead, as spaces in them count.
QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return json::isAbsent(value) ? QString() : json::textFormOr(value).trimmed();
}

// A default QJsonValue is JSON null, so a field filled from here is present in the order even when
// the client sent nothing usable. Readers can then test isNull() rather than look for the key.
QJsonValue idOrNull(const QJsonValue &value)
{
    const std::optional<qint64> id = parseJsonIntOrNull(value);
    return id ? QJsonValue(*id) : QJsonValue();
}

// A payment names the register that took it ("pos_terminal_id"), so the day's
// slip files it under that drawer, whoever placed the order.
QJsonObject tookAt(QJsonObject payment, const QJsonValue &terminalId)
{
    // Without a usable terminal id the key is left out, not set to null. The payment is a copy by
    // value, so the caller's object does not change.
    if (!idOrNull(terminalId).isNull())
        payment.insert("pos_terminal_id", idOrNull(terminalId));
    return payment;
}

// Keeps "nothing entered" as null in the order's JSON, where an empty string would look like a
// value that somebody typed.
QJsonValue textOrNull(const QString &value)
{
    return value.isEmpty() ? QJsonValue() : QJsonValue(value);
}

// Does not sort: it walks the list backwards and relies on orders being appended as they are
// created, an order that branchOrders() and the filters keep. Rows are sent in the shorter form
// that demo_orders::listed() makes, not as the stored object.
QJsonArray newestFirst(QList<QJsonObject> orders)
{
    QJsonArray out;
    for (auto it = orders.crbegin(); it != orders.crend(); ++it)
        out.append(demo_orders::listed(*it));
    return out;
}

// A body of the wrong shape is the client's fault: it gets a 422, and the
// server keeps running.
FakePosServer::Handler guarded(FakePosServer::Handler handler)
{
    // The handler is moved into the lambda, which the server keeps after this call has returned.
    // What gets caught is std::exception and its descendants, which is how a parse helper or model
    // that throws deep inside a handler ends up as a reply.
    return [handler = std::move(handler)](const RecordedRequest &request) {
        try {
            return handler(request);
        } catch (const std::exception &error) {
            return FakeReply::json(422, QJsonObject{{"message", QStringLiteral("The request is malformed.")},
                                                    {"error", QString::fromUtf8(error.what())}});
        }
    };
}

// Path ids are plain decimal numbers; anything else names no order.
std::optional<qint64> pathId(const QString &segment)
{
    // Twelve digits fit a qint64 with room to spare, so toLongLong() below cannot overflow.
    // Leading zeros are accepted ("007" is 7) and "0" passes too; findOrder() is what turns away
    // an id below 1. Being static, the pattern is compiled once.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

} // namespace

// The route handlers capture a pointer to this object, so it has to stay at one address for as
// long as the server may call them. DemoBranch holds it by unique_ptr and closes the server in its
// destructor body, before its members go.
struct DemoBranch::State
{
    // The value behind a bearer token, which is the key in `tokens`. The branch here is the one
    // used when a request names none in its headers, and switchBranch() changes it.
    struct Token
    {
        qint64 staffId = 0;
        qint64 branchId = 0;
    };
    // Who is asking, filled in by authenticate() for the length of one request. `staff` points
    // into the State's own staff list, so setPin() writes straight through it; the list must not
    // grow or shrink while a Caller is alive. `branchId` can differ from the token's branch when
    // the request carries an X-Branch-Id header.
    struct Caller
    {
        QByteArray token;
        demo::StaffMember *staff = nullptr;
        qint64 branchId = 0;
    };
    // One device waiting to be paired, kept under its device uuid. The count of status polls is
    // all that decides when it becomes approved.
    struct Pairing
    {
        QString code;
        int polls = 0;
    };
    // An open shift. `openedAt` is the text nowText() gave, passed on as it is to replies and to
    // the shift summary. The fields are filled by position in openShift() and restoreState(), so
    // their order here must match both places.
    struct Shift
    {
        qint64 id = 0;
        double openingFloat = 0.0;
        QString openedAt;
        QString openedBy;
        QString notes;
    };
    struct BranchState
    {
        // Goes into the "bootstrap_revision" that syncJson() reports. Code that changes something
        // the bootstrap carries, such as the shift or the guest ordering switch, has to raise it,
        // or registers keep working with what they loaded before.
        int revision = 1;
        // The last number handed out as an order token in this branch. It is raised before use, so
        // the first order gets 1.
        qint64 lastToken = 0;
    };
    struct Order
    {
        // The order as replies show it, with its lines, payments and totals. The kitchen receives
        // pointers to this object and changes it in place, whereas branchOrders() hands out
        // copies.
        QJsonObject json;
        QJsonObject input; // the priced inputs, so a payment can change some of them
        // The moment of creation with milliseconds, for the "today" filter and for telling whether
        // a paid order came after a table's status was chosen. The "created_at" inside the JSON
        // has whole seconds.
        QDateTime createdAt;
        int qrStatusPolls = 0; // a UPI QR counts as paid after a few status polls
    };

    using SessionRoute = FakeReply (State::*)(const RecordedRequest &, const Caller &);

    State(FakePosServer &server, const Options &options);

    void installRoutes();
    // The back-office order list that the register's alerts poll.
    void installBackOfficeListRoutes();
    // Last: every request no route took is recorded and answered 404.
    void installUnscriptedCatch(DemoBranch &owner);
    void sessionRoute(const QByteArray &method, const QByteArray &path, SessionRoute route,
                      FakePosServer::Match match = FakePosServer::Match::Exact);
    // An empty result means the caller was accepted and `caller` is filled in; a reply means the
    // request must be answered with it and go no further.
    std::optional<FakeReply> authenticate(const RecordedRequest &request, Caller &caller);

    demo::StaffMember *staffById(qint64 id);
    demo::BranchInfo branch(qint64 id) const;
    QJsonObject userJson(const demo::StaffMember &member) const;
    QJsonObject profileJson(const demo::StaffMember &member, qint64 branchId) const;
    QJsonObject shiftJson(const Shift &shift) const;
    QJsonObject syncJson(qint64 branchId) const;
    QJsonObject summaryJson(qint64 branchId, const Shift &shift) const;
    QList<QJsonObject> branchOrders(qint64 branchId) const;
    // The pointer leads into `orders`, whose elements may move when an order is appended, so it
    // must not be used after placeOrder() or addChannelOrder() has added one. Null stands both for
    // an unknown id and for an order of another branch.
    Order *findOrder(qint64 id, qint64 branchId);
    // By order number, else by id: the print routes take either.
    Order *findOrderByNumberOrId(const QString &segment, qint64 branchId);
    // `soldAlready`: a sale paid at the register while it was offline; the food
    // is served, so an item switched off since does not refuse it.
    std::optional<FakeReply> priceOrder(const QJsonObject &input, qint64 branchId, QJsonObject &order,
                                        bool soldAlready = false);
    // The items the branch sells now, by id, read again when its menu changes.
    const QHash<qint64, MenuItem> &menuItemsOf(qint64 branchId);
    // The order's lines and form as `body` gives them, priced afresh.
    std::optional<FakeReply> replaceTicket(Order &order, const QJsonObject &body, qint64 branchId);
    // The same, without keeping it: the new inputs and the order as it would be.
    std::optional<FakeReply> repriced(const Order &order, const QJsonObject &body, qint64 branchId, QJsonObject &input,
                                      QJsonObject &updated);
    // The order's totals from its priced lines, its type and the discount asked for.
    std::optional<FakeReply> totalOrder(QJsonObject &order, const QJsonObject &input, qint64 branchId);
    // Changes nothing but the order it is given. On a refusal that object may be partly updated,
    // so callers pass a working copy and store it after success.
    std::optional<FakeReply> applyPayment(const QJsonObject &payment, QJsonObject &order, const QJsonValue &shiftId,
                                          const QString &takenBy, const QJsonValue &terminalId) const;
    // The shift whose drawer takes a payment now: a branch has one register
    // shift at a time, so any payment taken there is that shift's.
    QJsonValue shiftTaking(qint64 branchId) const;
    // Queued sales that arrived while no shift was open go to the one now opened.
    void bookAwaitingSales(qint64 branchId, qint64 shiftId);

    FakeReply login(const RecordedRequest &request);
    FakeReply logout(const RecordedRequest &request, const Caller &caller);
    FakeReply me(const RecordedRequest &request, const Caller &caller);
    FakeReply switchRestaurant(const RecordedRequest &request, const Caller &caller);
    FakeReply switchBranch(const RecordedRequest &request, const Caller &caller);
    FakeReply verifyPin(const RecordedRequest &request, const Caller &caller);
    FakeReply setPin(const RecordedRequest &request, const Caller &caller);
    FakeReply startPairing(const RecordedRequest &request);
    FakeReply pairingStatus(const RecordedRequest &request);
    FakeReply bootstrap(const RecordedRequest &request, const Caller &caller);
    FakeReply sync(const RecordedRequest &request, const Caller &caller);
    FakeReply openShift(const RecordedRequest &request, const Caller &caller);
    QJsonValue tokenFor(const QJsonObject &body, qint64 branchId);
    FakeReply closeShift(const RecordedRequest &request, const Caller &caller);
    FakeReply shiftSummary(const RecordedRequest &request, const Caller &caller);
    FakeReply createOrder(const RecordedRequest &request, const Caller &caller);
    FakeReply getOrder(const RecordedRequest &request, const Caller &caller);
    FakeReply postOrderAction(const RecordedRequest &request, const Caller &caller);
    FakeReply payOrder(const RecordedRequest &request, const Caller &caller, Order &order);
    // Creates an order from the body; parked orders stay open and unpaid.
    FakeReply placeOrder(const RecordedRequest &request, const Caller &caller, bool parked);
    FakeReply updateOrder(const RecordedRequest &request, const Caller &caller);
    // PATCH .../orders/{id}/status: the next step of the workflow, or a cancel.
    FakeReply changeOrderStatus(const RecordedRequest &request, const Caller &caller);
    // POST /demo/new-order?source=online|zomato|swiggy[&branch=id]: an order
    // from another channel arrives, as a guest or a marketplace would place it.
    FakeReply addChannelOrder(const RecordedRequest &request);
    // The back office's order detail and its status, payment-status, reopen
    // and check-payment routes (orders/{id}/...).
    FakeReply adminOrderChange(const RecordedRequest &request, const Caller &caller);
    FakeReply media(const RecordedRequest &request);
    FakeReply openOrders(const RecordedRequest &request, const Caller &caller);
    FakeReply floorOrders(const RecordedRequest &request, const Caller &caller);
    FakeReply recentOrders(const RecordedRequest &request, const Caller &caller);
    // Guest ordering (storefront and kiosk) on or off, for managers with the settings right.
    FakeReply guestOrdering(const RecordedRequest &request, const Caller &caller);
    QJsonObject guestOrderingJson(qint64 branchId) const;
    // The table's one status, as the waiter's floor and the back office show it.
    QString tableStatusOf(qint64 branchId, qint64 tableId) const;
    FakeReply newOrders(const RecordedRequest &request, const Caller &caller);
    FakeReply tables(const RecordedRequest &request, const Caller &caller);
    // The waiter's table statuses (PATCH .../tables/{id}/status) and rounds.
    FakeReply setTableStatus(const RecordedRequest &request, const Caller &caller);
    // A null `appendTo` opens a new order from the body. Otherwise the body's lines become a
    // further round of that order, or its first one when the order is a held ticket.
    FakeReply sendToKitchen(const RecordedRequest &request, const Caller &caller, Order *appendTo);
    std::optional<FakeReply> waiterOrderAction(const QStringList &parts, const RecordedRequest &request,
                                               const Caller &caller);
    // There is no timer behind the kitchen: its progress is worked out from the clock when
    // somebody looks. A handler that shows or changes kitchen progress calls this first.
    void advanceKitchen();
    QHash<QPair<qint64, qint64>, QString> tableStatuses; // by branch and table
    QHash<QPair<qint64, qint64>, QDateTime> tableStatusSince; // when the status was chosen
    void chooseTableStatus(qint64 branchId, qint64 tableId, const QString &status);
    // Raised before use, so the first waiter ticket is 9001. It is part of the saved state, which
    // keeps ticket numbers from being given out a second time after a restart.
    qint64 lastWaiterTicket = 9000;
    FakeReply adminOrders(const RecordedRequest &request, const Caller &caller);
    // Day-end report slips, from demo_reports.
    FakeReply thermalReport(const RecordedRequest &request, const Caller &caller);
    FakeReply adminOrderDetail(const RecordedRequest &request, const Caller &caller);
    FakeReply salesInsights(const RecordedRequest &request, const Caller &caller);
    // Customers, split payments and UPI QR payments of the register's checkout.
    FakeReply searchCustomers(const RecordedRequest &request, const Caller &caller);
    FakeReply createCustomer(const RecordedRequest &request, const Caller &caller);
    FakeReply addOrderPayment(const RecordedRequest &request, const Caller &caller, Order &order);
    FakeReply paymentQr(const Order &order) const;
    FakeReply paymentStatus(Order &order, const Caller &caller);
    QJsonObject paymentSummary(const Order &order) const;
    QJsonObject qrPaymentJson(const QJsonObject &order, const QString &gateway) const;
    // The branch's QR gateway, which follows its currency.
    QJsonObject qrGateway() const;
    // The gateway a QR method of the register is taken by, or none for other methods.
    std::optional<QString> qrGatewayFor(const QString &method) const;

    // Not owned: this refers to DemoBranch's m_server, on which the routes are installed.
    FakePosServer &server;
    const Options options;
    const PosRestaurantInfo restaurant;
    // The menu every branch with a menu starts with.
    const QJsonArray categories;
    QHash<qint64, std::pair<QString, QHash<qint64, MenuItem>>> menuItemCache; // by branch: revision, items

    QList<demo::StaffMember> staff;
    // Holds sign-ins and scoped tokens side by side; authenticate() looks up both in the same way.
    QHash<QByteArray, Token> tokens;
    QHash<QString, Pairing> pairings;
    QHash<qint64, BranchState> branches;
    // Keyed by branch, which is what limits a branch to a single open shift at a time.
    QHash<qint64, Shift> openShifts; // by branch id
    // A closed shift stays in here after it has left openShifts. placeOrder() needs that to check
    // that a shift named by a queued sale really belongs to the branch.
    QHash<qint64, qint64> shiftBranches; // every shift ever opened: its branch
    QList<Order> orders; // an order's id is its place + 1
    QList<QJsonObject> customers = demo::customers();
    // From an idempotency key to a place in `orders`, which is the order's id minus 1. The places
    // stay valid because orders are appended and not removed.
    QHash<QString, qsizetype> orderByKey;
    qint64 lastShiftId = 0;
    bool acceptOnlineOrders = true;
    // One counter for the lines of all branches. It moves even when the order being priced is
    // refused further on, so gaps in the line ids are normal.
    qint64 lastLineId = 0;
    // The number in front of each new token. It is saved with the sessions, so a restarted server
    // goes on counting from where it stopped.
    qint64 lastTokenSerial = 0;
    QStringList unscripted;
    // Called when a token is added, removed or moved to another branch. It has to be set before
    // requests are served, because calling an empty std::function throws.
    std::function<void()> sessionsChanged;
    std::unique_ptr<DemoKitchen> kitchen;
    std::unique_ptr<DemoAdmin> backOffice;
    std::unique_ptr<DemoDisplays> displays;
    std::unique_ptr<DemoMenuImport> menuImport;

    // A token of its own for the kitchen display, for staff with the kitchen right.
    FakeReply scopedToken(const RecordedRequest &request, const Caller &caller);
    void installKitchenRoutes();
    void installDisplayRoutes();
    void installBackOfficeRoutes();
};

// The restaurant record and the starting menu are built once and stay const, so the currency,
// charges and taxes used in pricing hold for the life of the object.
DemoBranch::State::State(FakePosServer &server, const Options &options)
    : server(server),
      options(options),
      restaurant(PosRestaurantInfo::fromJson(demo::restaurantJson())),
      categories(demo::menuCategories(options.menuItems)),
      staff(demo::staffMembers())
{
    // Gives each known branch an entry up front, so that branches.contains() can serve as the test
    // for a valid branch id in addChannelOrder() and restoreState().
    for (const demo::BranchInfo &info : demo::branches())
        branches.insert(info.id, BranchState{});
}

namespace {

// Delivery marketplaces of the demo restaurant and the open orders each has waiting.
QJsonArray demoMarketplacePlatforms()
{
    return QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                      QJsonObject{{"provider", "swiggy"}, {"label", "Swiggy"}}};
}

// The keys have a second use: recentOrders() treats a filter found here as the name of an order
// source. A marketplace added to the list above needs an entry here too, for that filter to work.
const QHash<QString, qint64> &demoMarketplaceOpen()
{
    static const QHash<QString, qint64> open{{QStringLiteral("zomato"), 3}, {QStringLiteral("swiggy"), 4}};
    return open;
}

} // namespace

// ---------------------------------------------------------------- routing

void DemoBranch::State::installRoutes()
{
    server.setReply("GET", "/api/v1/health", FakeReply::json(200, QJsonObject{{"status", "ok"}}));

    // Set directly on the server and not through sessionRoute(), because a client that is signing
    // in has no token yet. It still goes through guarded().
    server.setHandler("POST", authBase + "/login", guarded([this](const RecordedRequest &r) { return login(r); }));
    sessionRoute("POST", authBase + "/logout", &State::logout);
    sessionRoute("GET", authBase + "/me", &State::me);
    sessionRoute("POST", authBase + "/switch-restaurant", &State::switchRestaurant);
    sessionRoute("POST", authBase + "/switch-branch", &State::switchBranch);
    sessionRoute("POST", authBase + "/verify-pos-pin", &State::verifyPin);
    sessionRoute("POST", authBase + "/set-pos-pin", &State::setPin);
    sessionRoute("POST", authBase + "/scoped-token", &State::scopedToken);
    installKitchenRoutes();
    installDisplayRoutes();
    // Creates the `backOffice` object that bootstrap, sync, pricing and the table routes use
    // without a null check. It therefore has to run before the server answers its first request.
    installBackOfficeRoutes();

    // A device that is being paired has no session either, so both pairing routes do without
    // authenticate() and know the device by its uuid alone.
    server.setHandler("POST", posBase + "/pairing/start",
                      guarded([this](const RecordedRequest &r) { return startPairing(r); }));
    server.setHandler("GET", posBase + "/pairing/status",
                      guarded([this](const RecordedRequest &r) { return pairingStatus(r); }));

    sessionRoute("GET", posBase + "/bootstrap", &State::bootstrap);
    sessionRoute("GET", posBase + "/sync", &State::sync);
    sessionRoute("POST", posBase + "/shift/open", &State::openShift);
    sessionRoute("POST", posBase + "/shift/close", &State::closeShift);
    sessionRoute("GET", posBase + "/shift/summary", &State::shiftSummary);

    sessionRoute("POST", posBase + "/orders", &State::createOrder);
    // One prefix route per method takes everything below "/orders/". The handler splits the rest
    // of the path itself and answers 404 for a form it does not know, so a new sub-route is added
    // in the handler and not here.
    sessionRoute("GET", posBase + "/orders/", &State::getOrder, FakePosServer::Match::Prefix);
    sessionRoute("PUT", posBase + "/orders/", &State::updateOrder, FakePosServer::Match::Prefix);
    sessionRoute("PATCH", posBase + "/orders/", &State::changeOrderStatus, FakePosServer::Match::Prefix);
    server.setHandler("POST", "/demo/new-order", guarded([this](const RecordedRequest &r) { return addChannelOrder(r); }));
    // Photos go without the session's headers, as any image host would serve them.
    server.setHandler("GET", "/media/demo/", guarded([this](const RecordedRequest &r) { return media(r); }),
                      FakePosServer::Match::Prefix);
    // Covers parking, paying, part payments and the waiter's actions, which postOrderAction()
    // tells apart. Creating an order goes to the exact path without the trailing slash, registered
    // above.
    sessionRoute("POST", posBase + "/orders/", &State::postOrderAction, FakePosServer::Match::Prefix);
    sessionRoute("GET", posBase + "/open-orders", &State::openOrders);
    sessionRoute("GET", posBase + "/floor-orders", &State::floorOrders);
    sessionRoute("GET", posBase + "/recent-orders", &State::recentOrders);
    sessionRoute("PATCH", posBase + "/admin/guest-ordering", &State::guestOrdering);
    sessionRoute("GET", posBase + "/new-orders", &State::newOrders);
    sessionRoute("GET", posBase + "/tables", &State::tables);
    sessionRoute("PATCH", posBase + "/tables/", &State::setTableStatus, FakePosServer::Match::Prefix);
    sessionRoute("GET", posBase + "/customers/search", &State::searchCustomers);
    sessionRoute("POST", posBase + "/customers", &State::createCustomer);
    sessionRoute("GET", posBase + "/reports/thermal-print", &State::thermalReport);
}

void DemoBranch::State::installKitchenRoutes()
{
    // The returns spell out std::optional<FakeReply> because a lambda with a deduced return type
    // must give the same type at each of them; a bare message() or std::nullopt would not compile
    // here.
    DemoKitchen::Authenticate authenticateKitchen = [this](const RecordedRequest &request, qint64 &branchId) {
        Caller caller;
        if (const std::optional<FakeReply> refused = authenticate(request, caller))
            return refused;
        // The token alone is not enough for the kitchen: the staff member behind it needs this
        // right, checked again on each request. A right taken away would count at once.
        if (!caller.staff->permissions.contains(QStringLiteral("access_kitchen")))
            return std::optional<FakeReply>(message(403, QStringLiteral("Kitchen access is not permitted.")));
        branchId = caller.branchId;
        return std::optional<FakeReply>();
    };
    // The same orders the waiter's side reads, brought up to the clock first.
    DemoKitchen::BranchOrders ordersOf = [this](qint64 branchId) {
        advanceKitchen();
        // Hands out pointers so that the kitchen's changes land in the stored orders themselves.
        // They are good until `orders` grows, so they suit one request and must not be kept.
        QList<QJsonObject *> out;
        for (Order &order : orders) {
            if (parseJsonInt(order.json.value("branch_id")) == branchId)
                out.append(&order.json);
        }
        return out;
    };
    kitchen = std::make_unique<DemoKitchen>(server, std::move(authenticateKitchen), std::move(ordersOf),
                                            demo::restaurantName());
    kitchen->installRoutes();
}

void DemoBranch::State::installDisplayRoutes()
{
    // A board needs a valid session and no further right, so this passes on the branch and checks
    // no permission.
    DemoDisplays::Authenticate authenticateBoard = [this](const RecordedRequest &request, qint64 &branchId) {
        Caller caller;
        if (const std::optional<FakeReply> refused = authenticate(request, caller))
            return refused;
        branchId = caller.branchId;
        return std::optional<FakeReply>();
    };
    displays = std::make_unique<DemoDisplays>(server, std::move(authenticateBoard),
                                              [this](qint64 branchId) { return branchOrders(branchId); });
    displays->installRoutes();
}

void DemoBranch::State::installBackOfficeRoutes()
{
    DemoAdmin::Authenticate authenticateAdmin = [this](const RecordedRequest &request, DemoAdmin::Caller &who) {
        Caller caller;
        if (const std::optional<FakeReply> refused = authenticate(request, caller))
            return refused;
        // Passes on the permissions rather than judging them here, because the right a back-office
        // route needs depends on the route. The branch is the one the request headers may have
        // chosen.
        who = DemoAdmin::Caller{caller.branchId, caller.staff->permissions};
        return std::optional<FakeReply>();
    };
    DemoAdmin::GuestOrdering guest;
    guest.acceptOnlineOrders = [this]() { return acceptOnlineOrders; };
    // The switch is one for the whole restaurant, so the revision moves in each branch and not
    // just in the one where it was set. guestOrdering() below does the same for the register's own
    // route.
    guest.setAcceptOnlineOrders = [this](bool on) {
        acceptOnlineOrders = on;
        for (BranchState &state : branches)
            ++state.revision; // every bootstrap carries the switch
    };
    DemoAdmin::TableStatuses tableHooks;
    // The waiter's floor and the back office meet in these two functions. A status set on either
    // side lands in the same hashes, so the two cannot show different ones.
    tableHooks.status = [this](qint64 branchId, qint64 tableId) { return tableStatusOf(branchId, tableId); };
    tableHooks.setStatus = [this](qint64 branchId, qint64 tableId, const QString &status) {
        chooseTableStatus(branchId, tableId, status);
    };
    // The import publishes into, and the export reads, the menu the editor writes.
    DemoMenuImport::Menu branchMenu;
    // `backOffice` is looked up when the function is called, not now. At this point it is still
    // null, as it is created a few lines further down, after the import.
    branchMenu.read = [this](qint64 branchId) { return backOffice->adminMenu(branchId); };
    branchMenu.publish = [this](qint64 branchId, const QJsonArray &rows) {
        return backOffice->publishRows(branchId, rows);
    };
    // Takes a copy of authenticateAdmin; the back office below gets the original moved into it.
    // Swapping the two without changing the move would leave the import with an emptied function.
    menuImport = std::make_unique<DemoMenuImport>(server, authenticateAdmin, std::move(branchMenu));
    menuImport->installRoutes();
    backOffice = std::make_unique<DemoAdmin>(server, std::move(authenticateAdmin), std::move(guest),
                                             std::move(tableHooks));
    if (options.clock)
        backOffice->setClock(options.clock);
    // Asked for a branch's first menu. Branches flagged emptyMenu get the empty categories, while
    // the others share the one sample list, which the State itself leaves unchanged.
    backOffice->setStartingMenu([this](qint64 branchId) {
        return branch(branchId).emptyMenu ? demo::emptyMenuCategories() : categories;
    });
    backOffice->installRoutes();
}

// Gives the caller a second token for the same staff member and for the branch of this request,
// which the headers may have chosen. The sign-in's own token is not touched and goes on working.
FakeReply DemoBranch::State::scopedToken(const RecordedRequest &request, const Caller &caller)
{
    const QString ability = text(request.jsonBody(), "token_ability");
    if (ability != u"kitchen" && ability != u"admin")
        return invalid(QStringLiteral("token_ability"), QStringLiteral("The token ability is invalid."));
    if (ability == u"kitchen" && !caller.staff->permissions.contains(QStringLiteral("access_kitchen")))
        return message(403, QStringLiteral("Kitchen access is not permitted."));
    // The serial differs for each token, so two of them cannot be equal whatever the random part
    // is. Id128 writes the uuid as 32 hex digits without dashes or braces.
    const QByteArray token = QByteArray::number(++lastTokenSerial) + "|kitchen-"
                             + QUuid::createUuid().toByteArray(QUuid::Id128);
    tokens.insert(token, Token{caller.staff->id, caller.branchId});
    // Kept like a sign-in, so a kitchen outlives a restart of the server.
    sessionsChanged();
    return data(QJsonObject{{"token", QString::fromLatin1(token)}, {"ability", ability}});
}

// Builds the chain that session routes share: the exception guard outside, then authentication,
// then the State method. `route` is a pointer to a member function, called on this State, and the
// Caller lives on the stack for that one call.
void DemoBranch::State::sessionRoute(const QByteArray &method, const QByteArray &path, SessionRoute route,
                                     FakePosServer::Match match)
{
    server.setHandler(
        method, path,
        guarded([this, route](const RecordedRequest &request) {
            Caller caller;
            if (const std::optional<FakeReply> refused = authenticate(request, caller))
                return *refused;
            return (this->*route)(request, caller);
        }),
        match);
}

// The bearer token names the staff member; the location headers, when sent,
// must be one the staff member may use, and then choose the branch.
std::optional<FakeReply> DemoBranch::State::authenticate(const RecordedRequest &request, Caller &caller)
{
    // Problems with the token give 401, which tells the client to sign in again. A good token used
    // for a restaurant or branch that is not the member's gives 403.
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer "))
        return message(401, QStringLiteral("Unauthenticated."));
    // Skips the 7 characters of "Bearer ", the space included.
    const QByteArray token = authorization.mid(7).trimmed();
    const auto found = tokens.constFind(token);
    if (found == tokens.cend())
        return message(401, QStringLiteral("Unauthenticated."));
    demo::StaffMember *member = staffById(found->staffId);
    if (!member)
        return message(401, QStringLiteral("Unauthenticated."));

    // The token's own branch is the default. A header replaces it for this request alone, and the
    // stored token keeps its branch.
    qint64 branchId = found->branchId;
    if (request.hasHeader("X-Restaurant-Id") && request.header("X-Restaurant-Id").trimmed().toLongLong() != demo::restaurantId)
        return message(403, QStringLiteral("You do not have access to this restaurant."));
    if (request.hasHeader("X-Branch-Id")) {
        // The flag is needed because toLongLong() gives 0 for text that is no number, and a
        // malformed header should be refused, not read as branch 0.
        bool ok = false;
        const qint64 wanted = request.header("X-Branch-Id").trimmed().toLongLong(&ok);
        if (!ok || !member->branchIds.contains(wanted))
            return message(403, QStringLiteral("You do not have access to this branch."));
        branchId = wanted;
    }
    caller = Caller{token, member, branchId};
    return std::nullopt;
}

// ---------------------------------------------------------------- records

demo::StaffMember *DemoBranch::State::staffById(qint64 id)
{
    // Loops by reference over the stored list, so the pointer handed out is to the real record. A
    // PIN written through it is there for the next request.
    for (demo::StaffMember &member : staff) {
        if (member.id == id)
            return &member;
    }
    return nullptr;
}

// An unknown id gives a default-built record instead of a failure, so a caller that needs a known
// branch has to check the id beforehand. The list is built anew on each call.
demo::BranchInfo DemoBranch::State::branch(qint64 id) const
{
    const QList<demo::BranchInfo> all = demo::branches();
    for (const demo::BranchInfo &info : all) {
        if (info.id == id)
            return info;
    }
    return {};
}

// Says whether a PIN exists but does not send it; comparing is left to verifyPin().
QJsonObject DemoBranch::State::userJson(const demo::StaffMember &member) const
{
    return {{"id", member.id}, {"name", member.name}, {"email", member.email}, {"has_pos_pin", !member.pin.isEmpty()}};
}

// The shape shared by login, "me" and the two switch routes, so a client can handle their replies
// alike. `branchId` decides just "current_branch"; the list of branches is the member's own in any
// case.
QJsonObject DemoBranch::State::profileJson(const demo::StaffMember &member, qint64 branchId) const
{
    QJsonArray branchList;
    // The first id in the member's list is the default branch, the same one login() picks when
    // none is asked for. The slug is made from the name, so "Main Street" would become
    // "main-street".
    for (const qint64 id : member.branchIds) {
        const demo::BranchInfo info = branch(id);
        branchList.append(QJsonObject{{"id", info.id},
                                      {"name", info.name},
                                      {"slug", info.name.toLower().replace(' ', '-')},
                                      {"is_default", id == member.branchIds.constFirst()}});
    }
    const demo::BranchInfo current = branch(branchId);
    return {
        {"user", userJson(member)},
        {"restaurants", QJsonArray{QJsonObject{{"id", demo::restaurantId},
                                               {"name", demo::restaurantName()},
                                               {"slug", "kovra-bistro"},
                                               {"role", member.role},
                                               {"branches", branchList}}}},
        {"current_restaurant", QJsonObject{{"id", demo::restaurantId}, {"name", demo::restaurantName()}}},
        {"current_branch", QJsonObject{{"id", current.id}, {"name", current.name}}},
        {"permissions", QJsonArray::fromStringList(member.permissions)},
    };
}

QJsonObject DemoBranch::State::shiftJson(const Shift &shift) const
{
    return {{"id", shift.id},
            {"opening_float", shift.openingFloat},
            {"opened_at", shift.openedAt},
            {"opened_by", QJsonObject{{"name", shift.openedBy}}},
            {"notes_opening", shift.notes}};
}

// Two revisions that a client compares with the ones it holds: one for the menu, kept by the back
// office, and one for the rest of the bootstrap.
QJsonObject DemoBranch::State::syncJson(qint64 branchId) const
{
    // Guests' ordering opens and closes with the clock too: the register
    // fetches the bootstrap again when it does.
    const QJsonObject guests = guestOrderingJson(branchId);
    // With guests able to order, branch 1 at revision 3 gives "branch-1-rev-3-guests-open".
    // Otherwise the reason for being offline takes the last place, so the text changes with the
    // opening hours even though nobody raised the revision.
    const QString revision = QStringLiteral("branch-%1-rev-%2-guests-%3")
                                 .arg(branchId)
                                 .arg(branches.value(branchId).revision)
                                 .arg(guests.value("open").toBool() ? QStringLiteral("open")
                                                                    : guests.value("offline_reason").toString());
    return {{"menu_revision", backOffice->menuRevision(branchId)}, {"bootstrap_revision", revision}};
}

// Returns copies in the order of creation, oldest first. Callers filter and sort them freely, and
// a change made to one does not reach the stored order.
QList<QJsonObject> DemoBranch::State::branchOrders(qint64 branchId) const
{
    QList<QJsonObject> out;
    for (const Order &order : orders) {
        if (parseJsonInt(order.json.value("branch_id")) == branchId)
            out.append(order.json);
    }
    return out;
}

DemoBranch::State::Order *DemoBranch::State::findOrder(qint64 id, qint64 branchId)
{
    // An id is a place plus 1, so id 3 is orders[2] and no search is needed. This breaks if an
    // order is ever removed or inserted in the middle.
    if (id < 1 || id > orders.size())
        return nullptr;
    Order &order = orders[id - 1];
    return parseJsonInt(order.json.value("branch_id")) == branchId ? &order : nullptr;
}

// The order number is tried first, as it is what a slip shows. Numbers start at 1000 plus the id,
// so "1002" finds order 2 by its number, while "2" matches no number and is then found as an id.
DemoBranch::State::Order *DemoBranch::State::findOrderByNumberOrId(const QString &segment, qint64 branchId)
{
    // The code on a slip is the number as a scanned order reference
    // ("ORD-1002"); the register sends it upper-cased.
    const QString number = demo::orderNumberOfCode(segment);
    for (Order &order : orders) {
        if (order.json.value("order_number").toString() == number
            && parseJsonInt(order.json.value("branch_id")) == branchId)
            return &order;
    }
    const std::optional<qint64> id = pathId(segment);
    return id ? findOrder(*id, branchId) : nullptr;
}

namespace {

// Open means still to be paid and neither completed nor cancelled. An order waiting for its QR
// payment ("pending") or partly paid is open; a paid one is not, even if its food is still being
// cooked.
bool isOpenOrder(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status != u"completed" && status != u"cancelled" && order.value("payment_status").toString() != u"paid";
}

} // namespace

// Worked out from the branch's orders on each call and not kept as running totals, so a payment or
// status changed later shows in the next summary.
QJsonObject DemoBranch::State::summaryJson(qint64 branchId, const Shift &shift) const
{
    return demo_payments::shiftSummary(branchOrders(branchId),
                                       demo_payments::Shift{shift.id, shift.openingFloat, shift.openedAt});
}

// ---------------------------------------------------------------- sign-in and staff

FakeReply DemoBranch::State::login(const RecordedRequest &request)
{
    const QJsonObject body = request.jsonBody();
    // The typed address is lower-cased and then compared as it is, so the addresses in the staff
    // list have to be in lower case to be found.
    const QString email = text(body, "email").toLower();
    const QString password = body.value("password").toString();
    demo::StaffMember *member = nullptr;
    for (demo::StaffMember &candidate : staff) {
        if (candidate.email == email)
            member = &candidate;
    }
    // An unknown address and a wrong password get the same answer, on the same field, so the reply
    // does not tell which of the two was wrong.
    if (!member || member->password != password)
        return invalid(QStringLiteral("email"), QStringLiteral("These credentials do not match our records."));

    // Without a wish the member lands in the first branch of their list, so that list must hold at
    // least one. A restaurant or branch that is named but not allowed is refused, not silently
    // replaced by the default.
    qint64 branchId = member->branchIds.constFirst();
    const std::optional<qint64> wantedRestaurant = parseJsonIntOrNull(body.value("restaurant_id"));
    const std::optional<qint64> wantedBranch = parseJsonIntOrNull(body.value("branch_id"));
    if (wantedRestaurant && *wantedRestaurant != demo::restaurantId)
        return invalid(QStringLiteral("restaurant_id"), QStringLiteral("This account is not assigned to that restaurant."));
    if (wantedBranch) {
        if (!member->branchIds.contains(*wantedBranch))
            return invalid(QStringLiteral("branch_id"), QStringLiteral("This account is not assigned to that branch."));
        branchId = *wantedBranch;
    }

    // A serial, a bar and 40 hex digits: 32 from the first uuid and 8 from the second.
    const QByteArray token = QByteArray::number(++lastTokenSerial) + '|'
                             + QUuid::createUuid().toByteArray(QUuid::Id128)
                             + QUuid::createUuid().toByteArray(QUuid::Id128).left(8);
    tokens.insert(token, Token{member->id, branchId});
    // Announced after the token has been stored, so a listener that calls sessions() finds the new
    // sign-in in it.
    sessionsChanged();
    QJsonObject reply = profileJson(*member, branchId);
    reply.insert("token", QString::fromLatin1(token));
    reply.insert("token_type", "Bearer");
    return data(reply);
}

// Removes the one token the request came with. Other sign-ins of the same staff member, and scoped
// tokens made from this one, stay valid.
FakeReply DemoBranch::State::logout(const RecordedRequest &, const Caller &caller)
{
    tokens.remove(caller.token);
    sessionsChanged();
    return message(200, QStringLiteral("Logged out."));
}

// Reports the branch stored with the token and not caller.branchId, so a branch header on this
// request does not pass for the branch the session is in.
FakeReply DemoBranch::State::me(const RecordedRequest &, const Caller &caller)
{
    return data(profileJson(*caller.staff, tokens.value(caller.token).branchId));
}

// The demo has a single restaurant, so this confirms the choice and changes nothing.
FakeReply DemoBranch::State::switchRestaurant(const RecordedRequest &request, const Caller &caller)
{
    if (parseJsonInt(request.jsonBody().value("restaurant_id")) != demo::restaurantId)
        return message(403, QStringLiteral("You do not have access to this restaurant."));
    return data(profileJson(*caller.staff, tokens.value(caller.token).branchId));
}

FakeReply DemoBranch::State::switchBranch(const RecordedRequest &request, const Caller &caller)
{
    const qint64 wanted = parseJsonInt(request.jsonBody().value("branch_id"));
    if (!caller.staff->branchIds.contains(wanted))
        return message(403, QStringLiteral("You do not have access to this branch."));
    // From now on this is the branch for requests that send no branch header. The entry exists for
    // certain, since authenticate() has just found this token.
    tokens[caller.token].branchId = wanted;
    sessionsChanged();
    return data(profileJson(*caller.staff, wanted));
}

FakeReply DemoBranch::State::verifyPin(const RecordedRequest &request, const Caller &caller)
{
    // Trimmed in the same way as in setPin(), so a PIN compares equal to what was stored.
    const QString pin = text(request.jsonBody(), "pin");
    if (caller.staff->pin.isEmpty())
        return invalid(QStringLiteral("pin"), QStringLiteral("No POS PIN is set for this account."));
    if (pin != caller.staff->pin)
        return invalid(QStringLiteral("pin"), QStringLiteral("Incorrect PIN."));
    return data(QJsonObject{{"verified", true}});
}

// Asks for the password again although the session is valid, so an unattended register is not
// enough to change somebody's PIN. The PIN is kept as text, which preserves a leading zero as in
// "012345".
FakeReply DemoBranch::State::setPin(const RecordedRequest &request, const Caller &caller)
{
    const QJsonObject body = request.jsonBody();
    if (body.value("current_password").toString() != caller.staff->password)
        return invalid(QStringLiteral("current_password"), QStringLiteral("The current password is incorrect."));
    // The register's PIN pad takes exactly six digits.
    static const QRegularExpression pinForm(QStringLiteral("^[0-9]{6}$"));
    const QString pin = text(body, "pin");
    if (!pinForm.match(pin).hasMatch())
        return invalid(QStringLiteral("pin"), QStringLiteral("The PIN must be 6 digits."));
    caller.staff->pin = pin;
    return data(QJsonObject{{"user", userJson(*caller.staff)}}, 200, QStringLiteral("POS PIN saved."));
}

// ---------------------------------------------------------------- pairing

FakeReply DemoBranch::State::startPairing(const RecordedRequest &)
{
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The upper bound of bounded() is not included, so codes run from 100000 to 999999 and have
    // six digits.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    pairings.insert(device, Pairing{code, 0});
    // Read from the top level, not from "data".
    return FakeReply::json(200, QJsonObject{
                                    {"pairing_code", code},
                                    {"device_uuid", device},
                                    {"expires_at", QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)},
                                });
}

// Approved by itself after a few polls, as if a manager had confirmed the code
// in the back office; the device is bound to the first terminal of branch 1.
FakeReply DemoBranch::State::pairingStatus(const RecordedRequest &request)
{
    const auto found = pairings.find(request.queryValue(QStringLiteral("device_uuid")));
    if (found == pairings.end())
        return message(404, QStringLiteral("Unknown pairing device."));
    // The poll is counted before the test. With pairingApprovalPolls at 3, the first two polls
    // answer "pending" and the third "paired". Later polls keep answering "paired", because the
    // entry stays and its count only grows.
    if (++found->polls < options.pairingApprovalPolls)
        return FakeReply::json(200, QJsonObject{{"status", "pending"}, {"pairing_code", found->code}});
    const demo::BranchInfo info = branch(1);
    const QJsonObject terminal = demo::terminals(info.id).first().toObject();
    return FakeReply::json(200, QJsonObject{
                                    {"status", "paired"},
                                    {"restaurant_id", demo::restaurantId},
                                    {"branch_id", info.id},
                                    {"restaurant_name", demo::restaurantName()},
                                    {"branch_name", info.name},
                                    {"pos_terminal", terminal},
                                });
}

// ---------------------------------------------------------------- bootstrap, sync, shifts

FakeReply DemoBranch::State::bootstrap(const RecordedRequest &request, const Caller &caller)
{
    const demo::BranchInfo info = branch(caller.branchId);
    const auto shift = openShifts.constFind(caller.branchId);
    const bool shiftOpen = shift != openShifts.cend();
    // Read once and used for both the categories and the popular items, so the two agree within
    // one reply.
    const QJsonArray menu = backOffice->registerMenu(info.id);
    QJsonArray popularItems;
    // The outer loop goes over the popular ids, which makes their list decide the order and not
    // the menu's. An id that the branch's menu does not hold adds nothing.
    for (const qint64 id : demo::popularItemIds()) {
        for (const QJsonValue &category : menu) {
            for (const QJsonValue &item : category.toObject().value("menu_items").toArray()) {
                if (parseJsonInt(item.toObject().value("id")) == id)
                    popularItems.append(item);
            }
        }
    }
    QJsonObject restaurantWithLogo = demo::restaurantJson();
    restaurantWithLogo.insert("logo_url", demo::restaurantLogoPath());
    // "pos_blocked" is true when a shift is required and none is open in this branch. Opening one
    // raises the branch's revision, which is the register's signal to fetch this reply again and
    // find the block gone.
    QJsonObject reply{
        {"restaurant", restaurantWithLogo},
        {"branch", QJsonObject{{"id", info.id}, {"name", info.name}, {"address", info.address}}},
        {"categories", menu},
        {"popular_items", popularItems},
        {"show_popular_items", true},
        {"require_shift_for_pos", options.requireShiftForPos},
        {"pos_blocked", options.requireShiftForPos && !shiftOpen},
        {"pos_terminals", demo::terminals(info.id)},
        {"sync", syncJson(info.id)},
        {"payment_gateways", QJsonArray{qrGateway()}},
        {"payment_qr_timeout_seconds", 300},
        {"platform", demo::platformBranding()},
        {"languages", demo::languages()},
        {"permissions", QJsonArray::fromStringList(caller.staff->permissions)},
        {"guest_ordering", guestOrderingJson(caller.branchId)},
        {"marketplace_platforms", demoMarketplacePlatforms()},
    };
    // The key is absent when no shift is open; it is not sent as null.
    if (shiftOpen)
        reply.insert("current_shift", shiftJson(*shift));
    if (const std::optional<QJsonObject> printing = demo::receiptSettings(info.id))
        reply.insert("receipt_settings", *printing);
    // The registers' receipt print mode as a back office sets it ("kot_only":
    // kitchen tickets, no customer receipts nor counter tokens).
    const QString printMode = qEnvironmentVariable("DEMO_RECEIPT_PRINT_MODE");
    if (!printMode.isEmpty())
        reply.insert("pos_receipt_print_mode", printMode);
    if (options.announceUpdate)
        reply.insert("app_update", demo::appUpdate(request.header("Host")));
    return data(reply);
}

// Sends the revisions without building the menu or the settings, which makes it the cheap request
// to repeat. The update notice is included so that a register hears of it without a new bootstrap.
FakeReply DemoBranch::State::sync(const RecordedRequest &request, const Caller &caller)
{
    QJsonObject reply{{"sync", syncJson(caller.branchId)}};
    if (options.announceUpdate)
        reply.insert("app_update", demo::appUpdate(request.header("Host")));
    return data(reply);
}

// Refuses when the branch already has a shift, then stores the new one, moves waiting offline
// sales into it and raises the revision.
FakeReply DemoBranch::State::openShift(const RecordedRequest &request, const Caller &caller)
{
    if (openShifts.contains(caller.branchId))
        return message(422, QStringLiteral("A shift is already open at this branch."));
    const QJsonObject body = request.jsonBody();
    const double openingFloat = parseJsonDouble(body.value("opening_float"));
    if (openingFloat < 0)
        return invalid(QStringLiteral("opening_float"), QStringLiteral("The opening float cannot be negative."));
    // The values follow the field order of Shift. The id is raised first, so shift ids start at 1,
    // which lets 0 stand for "no shift" where requests are read.
    const Shift shift{++lastShiftId, roundMoney(openingFloat), nowText(), caller.staff->name, text(body, "notes_opening")};
    openShifts.insert(caller.branchId, shift);
    shiftBranches.insert(shift.id, caller.branchId);
    // Done before the reply, so the first summary of the new shift already counts the sales that
    // were waiting for a drawer.
    bookAwaitingSales(caller.branchId, shift.id);
    ++branches[caller.branchId].revision; // the bootstrap carries the shift
    return data(QJsonObject{{"shift", shiftJson(shift)}}, 201, QStringLiteral("Shift opened."));
}

FakeReply DemoBranch::State::closeShift(const RecordedRequest &request, const Caller &caller)
{
    const auto open = openShifts.constFind(caller.branchId);
    if (open == openShifts.cend())
        return message(422, QStringLiteral("There is no open shift at this branch."));
    const QJsonObject body = request.jsonBody();
    const double closingCash = roundMoney(parseJsonDouble(body.value("closing_cash")));
    // Has to come before the shift is removed further down: `open` points into openShifts and is
    // no longer valid after that, and shiftJson() reads it as well.
    const QJsonObject summary = summaryJson(caller.branchId, *open);
    const double expected = parseJsonDouble(summary.value("expected_cash"));
    QJsonObject shift = shiftJson(*open);
    shift.insert("closed_at", nowText());
    shift.insert("closing_cash", closingCash);
    shift.insert("expected_cash", expected);
    // Counted minus expected: 95 in the drawer against 100 expected gives -5, a shortage, and a
    // positive figure is a surplus.
    shift.insert("difference", roundMoney(closingCash - expected));
    shift.insert("notes_closing", text(body, "notes_closing"));
    // The shift leaves openShifts but stays in shiftBranches, so that a sale queued offline and
    // counted in this drawer can still be booked to it later.
    openShifts.remove(caller.branchId);
    ++branches[caller.branchId].revision;
    return data(QJsonObject{{"shift", shift}, {"summary", summary}}, 200, QStringLiteral("Shift closed."));
}

// Uses the same calculation as closeShift(), so the figures seen just before closing are the ones
// the close reports, provided no order changes in between.
FakeReply DemoBranch::State::shiftSummary(const RecordedRequest &, const Caller &caller)
{
    const auto open = openShifts.constFind(caller.branchId);
    if (open == openShifts.cend())
        return message(422, QStringLiteral("There is no open shift at this branch."));
    return data(QJsonObject{{"summary", summaryJson(caller.branchId, *open)}});
}

// ---------------------------------------------------------------- orders

const QHash<qint64, MenuItem> &DemoBranch::State::menuItemsOf(qint64 branchId)
{
    // The names refer into the cache entry, which [] creates empty for a branch not seen yet. The
    // reference returned is good until the next call, which may refill the entry or move it by
    // adding another branch.
    auto &[revision, items] = menuItemCache[branchId];
    const QString now = backOffice->menuRevision(branchId);
    // An empty result does not count as cached, so a branch without items reads its menu again on
    // each call until it has some.
    if (revision == now && !items.isEmpty())
        return items;
    revision = now;
    items.clear();
    for (const QJsonValue &category : backOffice->registerMenu(branchId)) {
        for (const QJsonValue &item : category.toObject().value("menu_items").toArray()) {
            // The guard is around one item at a time, so a malformed item is left out and the rest
            // of the menu still loads.
            try {
                const MenuItem parsed = MenuItem::fromJson(item.toObject());
                items.insert(parsed.id, parsed);
            } catch (const std::exception &) {
                // An item the register could not read is not sold either.
            }
        }
    }
    return items;
}

namespace {

// A paid sale's line as its register sold it, from the sale's own row of
// "cart_snapshot" (name, price and options); none when that row is not this line's.
std::optional<QJsonObject> soldLine(const QJsonObject &line, const QJsonObject &sold)
{
    // The row has to name the same item as the line and carry a name and a price of zero or more,
    // with a quantity of at least 1. If one of these fails, the caller falls back to pricing the
    // line from the menu.
    const qint64 quantity = parseJsonInt(line.value("quantity"));
    const QString name = sold.value("name").toString().trimmed();
    const std::optional<double> unitPrice = parseJsonDoubleOrNull(sold.value("unit_price"));
    if (parseJsonInt(sold.value("menu_item_id")) != parseJsonInt(line.value("menu_item_id")) || name.isEmpty()
        || !unitPrice || *unitPrice < 0 || quantity < 1)
        return std::nullopt;
    QJsonArray modifiers;
    for (const QJsonValue &option : sold.value("modifiers").toArray()) {
        // The options are copied for display. Their price adjustments are not added to the unit
        // price, which is taken from the row as the price that already includes them.
        modifiers.append(QJsonObject{{"modifier_option_id", option.toObject().value("modifier_option_id")},
                                     {"name", option.toObject().value("name")},
                                     {"price_adjustment", parseJsonDouble(option.toObject().value("price_adjustment"))},
                                     {"quantity", 1}});
    }
    // With a unit price of 3.50 and a quantity of 2 the total is 7.00. The id is missing on
    // purpose: priceOrder() gives it when it accepts the line.
    QJsonObject booked{{"menu_item_id", parseJsonInt(line.value("menu_item_id"))},
                       {"name", name},
                       {"quantity", quantity},
                       {"unit_price", roundMoney(*unitPrice)},
                       {"total", roundMoney(*unitPrice * double(quantity))},
                       {"modifiers", modifiers},
                       {"kitchen_status", "pending"}};
    // The size is in the sold name already ("Latte (Large)").
    if (const std::optional<qint64> variantId = parseJsonIntOrNull(line.value("variant_id")))
        booked.insert("variant_id", *variantId);
    if (const QString notes = line.value("notes").toString(); !notes.isEmpty())
        booked.insert("notes", notes);
    return booked;
}

} // namespace

// Prices the lines from the menu (the client never sends prices) and the order
// with the restaurant's charges and taxes, the same arithmetic the register
// shows before it places the order.
std::optional<FakeReply> DemoBranch::State::priceOrder(const QJsonObject &input, qint64 branchId, QJsonObject &order,
                                                       bool soldAlready)
{
    // Fills `order` with priced lines, table, customer and totals. The lines and table are checked
    // before anything is written, but totalOrder() can still refuse afterwards, so callers hand in
    // a new object or a copy and keep it on success.
    const QString itemsKey = QStringLiteral("items");
    const QJsonValue items = input.value(itemsKey);
    if (!items.isArray() || items.toArray().isEmpty())
        return invalid(itemsKey, QStringLiteral("Add at least one item to the order."));

    QJsonArray lines;
    const QJsonArray sold = input.value("cart_snapshot").toArray();
    for (qsizetype index = 0; index < items.toArray().size(); ++index) {
        const QJsonValue value = items.toArray().at(index);
        const QJsonObject line = value.toObject();
        // A paid sale is booked with the lines and prices its register took
        // the money for, whatever the menu says since: the guest paid that.
        if (soldAlready && value.isObject()) {
            if (std::optional<QJsonObject> booked = soldLine(line, sold.at(index).toObject())) {
                booked->insert("id", ++lastLineId);
                lines.append(*booked);
                continue;
            }
        }
        const QHash<qint64, MenuItem> &menuItems = menuItemsOf(branchId);
        const auto found = menuItems.constFind(parseJsonInt(line.value("menu_item_id")));
        // The menu item id has to be one this branch sells now; an id from another branch's menu
        // or a deleted item ends here.
        if (!value.isObject() || found == menuItems.cend())
            return invalid(itemsKey, QStringLiteral("The selected menu item is invalid."));
        const MenuItem &item = *found;
        // For a sale that has already been paid the switch is ignored, but the item still has to
        // exist, as there is no other price to take.
        if ((!item.isAvailable || !item.isOrderable) && !soldAlready)
            return invalid(itemsKey, QStringLiteral("%1 is not available.").arg(item.name));
        const qint64 quantity = parseJsonInt(line.value("quantity"));
        if (quantity < 1)
            return invalid(itemsKey, QStringLiteral("The quantity of %1 must be at least 1.").arg(item.name));

        // A size id that is sent must be one of this item's sizes. Without one `variant` stays
        // empty and the price is the item's own base price.
        std::optional<MenuVariant> variant;
        if (const std::optional<qint64> variantId = parseJsonIntOrNull(line.value("variant_id"))) {
            for (const MenuVariant &candidate : item.variants) {
                if (candidate.id == *variantId)
                    variant = candidate;
            }
            if (!variant)
                return invalid(itemsKey, QStringLiteral("The selected size of %1 is invalid.").arg(item.name));
        }

        double unitPrice = item.baseUnitPrice(variant);
        QJsonArray chosen;
        // Counts the picks in each modifier group, for the minimum and maximum checks after the
        // loop.
        QHash<qint64, int> perGroup;
        // An option arrives by its id alone, so its group is found by searching the item's groups.
        // That also refuses an option that exists in the menu but does not belong to this item.
        for (const QJsonValue &modifier : json::optionalListOrEmpty(line, QStringLiteral("modifiers"))) {
            const qint64 optionId = parseJsonInt(modifier.toObject().value("modifier_option_id"));
            const MenuModifier *group = nullptr;
            const ModifierOption *option = nullptr;
            for (const MenuModifier &candidate : item.modifiers) {
                for (const ModifierOption &o : candidate.options) {
                    if (o.id == optionId) {
                        group = &candidate;
                        option = &o;
                    }
                }
            }
            if (!option)
                return invalid(itemsKey, QStringLiteral("The selected option for %1 is invalid.").arg(item.name));
            if (!option->isAvailable && !soldAlready)
                return invalid(itemsKey, QStringLiteral("%1 for %2 is not available.").arg(option->name, item.name));
            ++perGroup[group->id];
            unitPrice += option->priceAdjustment;
            chosen.append(QJsonObject{{"modifier_option_id", option->id},
                                      {"modifier_id", group->id},
                                      {"name", option->name},
                                      {"price_adjustment", option->priceAdjustment},
                                      {"quantity", 1}});
        }
        // Goes over the item's groups and not over the picks, so a required group that the client
        // did not mention at all is noticed.
        for (const MenuModifier &group : item.modifiers) {
            const int picked = perGroup.value(group.id);
            // A required group asks for at least one pick even when its minimum is 0: max(0, 1) is
            // 1. With a minimum of 2 it stays 2, required or not.
            const qint64 minimum = std::max<qint64>(group.minSelections, group.isRequired ? 1 : 0);
            if (picked < minimum)
                return invalid(itemsKey, QStringLiteral("Choose %1 for %2.").arg(group.name.toLower(), item.name));
            // A group without a maximum accepts any number of picks.
            if (group.maxSelections && picked > *group.maxSelections)
                return invalid(itemsKey, QStringLiteral("Too many choices of %1 for %2.").arg(group.name.toLower(), item.name));
        }

        // Multiplies the unrounded unit price and rounds the product, so the rounding is not
        // multiplied by the quantity.
        const double lineTotal = roundMoney(unitPrice * double(quantity));
        // A new line starts as "pending" under a new id. When an existing order is priced again,
        // repriced() puts back the old id and kitchen state for lines that did not change.
        QJsonObject priced{{"id", ++lastLineId},
                           {"menu_item_id", item.id},
                           {"name", item.name},
                           {"quantity", quantity},
                           {"unit_price", roundMoney(unitPrice)},
                           {"total", lineTotal},
                           {"modifiers", chosen},
                           {"kitchen_status", "pending"}};
        if (variant) {
            priced.insert("variant_id", variant->id);
            priced.insert("variant_name", variant->name);
        }
        if (const QString notes = line.value("notes").toString(); !notes.isEmpty())
            priced.insert("notes", notes);
        lines.append(priced);
    }
    // Stays null when no table was asked for. Otherwise the table is looked up among the back
    // office's tables, which supply the name, so a table added or renamed there counts at once.
    QJsonValue tableId;
    QJsonValue tableName;
    if (const std::optional<qint64> wanted = parseJsonIntOrNull(input.value("table_id"))) {
        for (const QJsonValue &table : backOffice->tablesJson(branchId).value("tables").toArray()) {
            if (parseJsonInt(table.toObject().value("id")) == *wanted) {
                tableId = *wanted;
                tableName = table.toObject().value("name");
            }
        }
        if (tableId.isNull())
            return invalid(QStringLiteral("table_id"), QStringLiteral("The selected table is invalid."));
    }

    order.insert("table_id", tableId);
    order.insert("table_name", tableName);
    order.insert("customer_id", idOrNull(input.value("customer_id")));
    order.insert("customer_name", textOrNull(text(input, "customer_name")));
    order.insert("notes", textOrNull(input.value("notes").toString()));
    order.insert("items", lines);
    return totalOrder(order, input, branchId);
}

// Works from the lines already in `order` and does not price them again, so an order of several
// rounds keeps what each round cost when it was sent. The type and the discount come from `input`.
// Nothing is written to the order until the checks have passed.
std::optional<FakeReply> DemoBranch::State::totalOrder(QJsonObject &order, const QJsonObject &input, qint64 branchId)
{
    QString type = text(input, "type");
    if (type.isEmpty())
        type = QStringLiteral("dine_in");
    // The types come from the restaurant's settings, and a type switched off there is refused even
    // if the client still offers it.
    QStringList allowedTypes = restaurant.ordering.activePosOrderTypes();
    if (allowedTypes.contains(QStringLiteral("takeaway")))
        allowedTypes.append(QStringLiteral("pickup")); // the same order type under its other name
    if (!allowedTypes.contains(type))
        return invalid(QStringLiteral("type"), QStringLiteral("The selected order type is not available at this branch."));

    // Every round's lines, priced when they were sent.
    QList<QJsonObject> lineMaps;
    double subtotal = 0;
    qint64 itemCount = 0;
    const QHash<qint64, MenuItem> &menuItems = menuItemsOf(branchId);
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        const qint64 itemId = parseJsonInt(line.value("menu_item_id"));
        const qint64 quantity = parseJsonInt(line.value("quantity"));
        subtotal += parseJsonDouble(line.value("total"));
        itemCount += quantity;
        // An item that has left the menu since its round was sent still counts with its line
        // total, but without surcharge settings of its own.
        const auto item = menuItems.constFind(itemId);
        const bool surcharged = item != menuItems.cend() && item->orderTypeSurcharges;
        lineMaps.append(QJsonObject{{"menu_item_id", itemId},
                                    {"quantity", quantity},
                                    {"order_type_surcharges",
                                     surcharged ? QJsonValue(*item->orderTypeSurcharges) : QJsonValue()}});
    }
    subtotal = roundMoney(subtotal);

    double discount = 0;
    const QJsonValue discountInput = input.value("discount");
    if (!json::isAbsent(discountInput)) {
        // A discount that is no object is refused like one that cannot be parsed. Ignoring it
        // would charge more than the register showed.
        const std::optional<CartDiscount> parsed = discountInput.isObject()
                                                       ? CartDiscount::tryParse(discountInput.toObject())
                                                       : std::nullopt;
        if (!parsed)
            return invalid(QStringLiteral("discount"), QStringLiteral("The discount is invalid."));
        // The amount is worked out on the present subtotal. As the request for the discount stays
        // in the order's input, it is applied afresh when another round raises the subtotal.
        discount = parsed->amountFor(subtotal);
    }

    // Service charge, extra charges and tax come from this one call, which gets the subtotal and
    // the discount separately. The fields written below are its results, so they fit together.
    const OrderTotalsPreview totals = computeOrderTotalsPreview(
        lineMaps, type, restaurant.orderTypeCharges, restaurant.serviceCharge, restaurant.orderTypeSurchargeSettings,
        restaurant.taxSettings, subtotal, discount);
    QJsonArray charges;
    for (const ExtraChargeLine &charge : totals.extraCharges)
        charges.append(QJsonObject{{"label", charge.label}, {"amount", charge.amount}, {"taxable", charge.taxable}});
    QJsonArray taxLines;
    for (const TaxBreakdownLine &tax : totals.computation.lines) {
        taxLines.append(
            QJsonObject{{"name", tax.name}, {"rate", tax.rate}, {"amount", tax.amount}, {"included", tax.included}});
    }

    order.insert("type", type);
    order.insert("item_count", itemCount);
    order.insert("currency", restaurant.defaultCurrency);
    order.insert("subtotal", subtotal);
    order.insert("discount", discount);
    order.insert("service_charge", totals.serviceCharge);
    order.insert("extra_charges", charges);
    order.insert("tax", totals.computation.tax);
    order.insert("tax_breakdown", taxLines);
    order.insert("total", totals.computation.total);
    return std::nullopt;
}

// The register pays in the same request that places the order; "pay_later"
// leaves the order open for payments later on.
std::optional<FakeReply> DemoBranch::State::applyPayment(const QJsonObject &payment, QJsonObject &order,
                                                         const QJsonValue &shiftId, const QString &takenBy,
                                                         const QJsonValue &terminalId) const
{
    // The dotted name is the path of the field in the request body, so the register can show the
    // error next to the payment method.
    const QString methodKey = QStringLiteral("pos_register_payment.method");
    const QString method = text(payment, "method").toLower();
    if (method.isEmpty())
        return invalid(methodKey, QStringLiteral("Choose a payment method."));
    // Comes before owed(), so the balance is read from an order whose payments have been set
    // against its new total.
    demo_payments::settle(order);
    const double owed = demo_payments::owed(order);
    if (method == u"pay_later") {
        // An order that already has payments stays "partial" and keeps its payment method; one
        // without gets "unpaid" and a null method. Held tickets come through here too, as
        // placeOrder() turns them into "pay_later".
        order.insert("payment_status", order.value("payments").toArray().isEmpty() ? "unpaid" : "partial");
        if (order.value("payments").toArray().isEmpty())
            order.insert("payment_method", QJsonValue());
        order.insert("amount_paid", parseJsonDouble(order.value("amount_paid")));
        return std::nullopt;
    }
    // These two need a QR, so they are refused where no gateway takes them. Without this test they
    // would fall through to the end and be booked as money already received.
    if ((method == u"phonepe" || method == u"paytm") && !qrGatewayFor(method))
        return invalid(methodKey, QStringLiteral("This payment method is not available at this branch."));
    if (const std::optional<QString> gateway = qrGatewayFor(method)) {
        // The customer pays by scanning the QR; the order waits for it.
        order.insert("payment_status", "pending");
        // The gateway is stored, not the word the register sent, so "upi" becomes the branch's own
        // gateway. paymentQr() and paymentStatus() read it from here later.
        order.insert("payment_method", *gateway);
        order.insert("amount_paid", parseJsonDouble(order.value("amount_paid")));
        order.insert("payment", qrPaymentJson(order, *gateway));
        // The register showing the QR takes the money when the guest pays.
        order.insert("qr_terminal_id", idOrNull(terminalId));
        return std::nullopt;
    }
    // A negative tip counts as none.
    const double tip = roundMoney(std::max(0.0, parseJsonDouble(payment.value("tip"))));
    const double due = roundMoney(owed + tip);
    // With 20 owed and a tip of 2 the amount due is 22: cash of 20 is refused, 25 is accepted, and
    // 0 or nothing means exactly 22 was handed over. For other methods the field is ignored.
    const std::optional<double> tendered = parseJsonDoubleOrNull(payment.value("cash_tendered"));
    // No amount counted (absent or 0) means the exact amount was taken.
    if (method == u"cash" && tendered && *tendered > 0 && roundMoney(*tendered) < due)
        return invalid(QStringLiteral("pos_register_payment.cash_tendered"),
                       QStringLiteral("The cash handed over is less than the amount due."));
    // The amount passed on is the whole due with the tip in it, and the tip is given again on its
    // own. The cash handed over is passed for cash alone.
    demo_payments::add(order, tookAt(demo_payments::record(method, due, tip, method == u"cash" ? tendered : std::nullopt,
                                                           QString(), shiftId, takenBy),
                                      terminalId));
    // A QR offered before and not scanned is no longer how this order is paid.
    order.remove("payment");
    return std::nullopt;
}

// Null when the branch has no open shift. That null is stored with the payment and is what
// bookAwaitingSales() looks for later.
QJsonValue DemoBranch::State::shiftTaking(qint64 branchId) const
{
    const auto open = openShifts.constFind(branchId);
    return open == openShifts.cend() ? QJsonValue() : QJsonValue(open->id);
}

void DemoBranch::State::bookAwaitingSales(qint64 branchId, qint64 shiftId)
{
    for (Order &order : orders) {
        QJsonObject &json = order.json;
        if (parseJsonInt(json.value("branch_id"), 0) != branchId || !json.value(awaitingShiftKey).toBool())
            continue;
        // The mark goes away with the booking, so the next shift to open does not take the same
        // sale again.
        json.remove(awaitingShiftKey);
        json.insert("shift_id", shiftId);
        QJsonArray payments;
        for (QJsonObject payment : demo_payments::of(json)) {
            // A payment that already names a shift was taken into that shift's drawer and stays
            // there; the ones without a shift move to the new one.
            if (payment.value("shift_id").isNull())
                payment.insert("shift_id", shiftId);
            payments.append(payment);
        }
        json.insert("payments", payments);
    }
}

// A sale queued offline keeps the token its guest holds ("L" and a number,
// never one of the branch's own); any other order takes the next one.
QJsonValue DemoBranch::State::tokenFor(const QJsonObject &body, qint64 branchId)
{
    const QString offline = text(body, "offline_token").trimmed();
    // `taken` starts out true when there is no offline token or it lacks the leading "L", which
    // skips the search and leads to a new number. Otherwise the branch's orders are searched until
    // one with the same token turns up.
    bool taken = offline.isEmpty() || !offline.startsWith(u'L');
    for (qsizetype i = 0; i < orders.size() && !taken; ++i) {
        const QJsonObject &order = orders.at(i).json;
        taken = parseJsonInt(order.value("branch_id"), 0) == branchId && order.value("token").toString() == offline;
    }
    // An unused "L7" is kept as text and the counter does not move. If another order of the branch
    // holds "L7", this one gets the next plain number instead. The token in an order is therefore
    // either text or a number.
    if (!taken)
        return offline;
    return ++branches[branchId].lastToken;
}

FakeReply DemoBranch::State::createOrder(const RecordedRequest &request, const Caller &caller)
{
    return placeOrder(request, caller, false);
}

// Creates an order in stages: a repeated request is answered first, then the shift is chosen, the
// lines are priced, the payment is applied, and last of all the order is numbered and stored. A
// refusal at any stage before that leaves no order and uses up no token.
FakeReply DemoBranch::State::placeOrder(const RecordedRequest &request, const Caller &caller, bool parked)
{
    const QJsonObject body = request.jsonBody();
    // The header wins over the field in the body. An order without a key is accepted but cannot be
    // recognised when it is sent again.
    QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (key.isEmpty())
        key = text(body, "idempotency_key");
    if (!key.isEmpty()) {
        if (const auto known = orderByKey.constFind(key); known != orderByKey.cend()) {
            // A sale under the key its ticket was held with is that ticket
            // paid: a hold whose reply was lost leaves one order, not two.
            Order &kept = orders[*known];
            const QString method = text(body.value("pos_register_payment").toObject(), "method");
            // This applies to a request that really pays and to a ticket that is still held and
            // open. Any other repeat gets the kept order back with status 200 and changes nothing;
            // sendToKitchen() depends on that differing from the 201 of a new order.
            if (!parked && kept.json.value("status").toString() == u"held" && isOpenOrder(kept.json)
                && !method.isEmpty() && method != u"pay_later")
                return payOrder(request, caller, kept);
            return FakeReply::json(200, QJsonObject{{"message", "Duplicate request: order already exists."},
                                                    {"data", QJsonObject{{"order", kept.json}}}});
        }
    }

    QJsonValue bookedShift = shiftTaking(caller.branchId);
    // A sale taken offline was paid into a drawer that is still to be counted,
    // whatever shift the register showed then: the open shift's, or the next
    // one's when none is open. Only a close that counted its cash on the
    // register that holds it keeps it in that closed shift.
    const bool queued = !text(body, "offline_token").trimmed().isEmpty();
    // If the sale says its cash was counted in shift 4, and shift 4 was a shift of this branch, it
    // is booked there even while shift 5 is open. A shift of another branch or an unknown one is
    // ignored.
    const qint64 counted = parseJsonInt(body.value("drawer_counted_shift_id"), 0);
    if (queued && counted > 0 && shiftBranches.value(counted, 0) == caller.branchId)
        bookedShift = counted;
    // A queued sale is accepted without an open shift even where one is required, since the money
    // has been taken already. It gets a mark and waits for openShift().
    const bool awaitingShift = queued && bookedShift.isNull();
    if (options.requireShiftForPos && bookedShift.isNull() && !awaitingShift)
        return message(422, QStringLiteral("Open a shift before taking orders."));

    // A parked ticket is not paid, whatever payment the body may contain.
    const QJsonObject payment =
        parked ? QJsonObject{{"method", "pay_later"}} : body.value("pos_register_payment").toObject();
    // Availability is for new orders; a queued sale was paid and served.
    const QString paidWith = text(payment, "method").toLower();
    // Being queued is not enough: an offline order left to be paid later is checked and priced
    // like a new one. The register's own prices count just for sales it has taken money for.
    const bool paidOffline = queued && !paidWith.isEmpty() && paidWith != u"pay_later";
    QJsonObject order;
    if (const std::optional<FakeReply> refused = priceOrder(body, caller.branchId, order, paidOffline))
        return *refused;
    if (const std::optional<FakeReply> refused = applyPayment(payment, order, bookedShift, caller.staff->name, body.value("pos_terminal_id")))
        return *refused;

    // Has to be the place the order will get plus 1, so nothing may be appended to `orders`
    // between here and the append below.
    const qint64 id = orders.size() + 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    order.insert("id", id);
    // The first order is "1001". The number is text, as findOrderByNumberOrId() compares it.
    order.insert("order_number", QString::number(1000 + id));
    order.insert("token", tokenFor(body, caller.branchId));
    order.insert("status", parked ? "held" : "confirmed");
    order.insert("source", "pos");
    order.insert("branch_id", caller.branchId);
    order.insert("pos_terminal_id", idOrNull(body.value("pos_terminal_id")));
    // A sale taken offline whose kitchen ticket its register printed.
    if (body.value("kot_printed").toBool())
        order.insert("kot_printed", true);
    order.insert("shift_id", bookedShift);
    if (awaitingShift)
        order.insert(awaitingShiftKey, true);
    order.insert("user_id", caller.staff->id);
    order.insert("captain_name", caller.staff->name);
    order.insert("bill_requested", false);
    order.insert("idempotency_key", textOrNull(key));
    order.insert("created_at", now.toString(Qt::ISODate));
    order.insert("updated_at", now.toString(Qt::ISODate));
    // The first entry of the order's log has no earlier status, which the null says.
    demo_orders::logStatus(order, QJsonValue(), order.value("status").toString(), caller.staff->name,
                           QStringLiteral("pos"));
    if (order.contains("payment")) // the QR names the order number, known only now
        order.insert("payment", qrPaymentJson(order, order.value("payment").toObject().value("gateway").toString()));

    // The whole request body is kept as the input. repriced() starts from it and replaces the
    // parts that a later request sends.
    orders.append(Order{order, body, now, 0});
    if (!key.isEmpty())
        orderByKey.insert(key, orders.size() - 1);
    return data(QJsonObject{{"order", order}}, 201, parked ? QStringLiteral("Ticket held.") : QStringLiteral("Order placed."));
}

FakeReply DemoBranch::State::getOrder(const RecordedRequest &request, const Caller &caller)
{
    const QStringList parts = request.decodedPath().mid(int(posBase.size()) + 8).split('/');
    // The printable slips: the kitchen ticket and the receipt by number or id.
    if (parts.size() == 2 && (parts.at(1) == u"kot" || parts.at(1) == u"receipt")) {
        // Slips accept the number printed on paper as well as the id, unlike the other paths below
        // an order, which take ids alone.
        const Order *found = findOrderByNumberOrId(parts.at(0), caller.branchId);
        if (!found)
            return message(404, QStringLiteral("Order not found."));
        if (parts.at(1) == u"kot")
        {
            // A later round's ticket carries that round's lines only.
            const qint64 round = parseJsonInt(QJsonValue(request.queryValue(QStringLiteral("kot_round"))), 0);
            QJsonObject ticket{{"slips", QJsonArray{demo::kitchenTicketPrintObject(found->json, round)}}};
            // Says which round it cut the ticket to.
            if (round > 0)
                ticket.insert("kot_round", round);
            // "kot_round" is left out when the ticket shows the whole order, which is what round 0
            // or no round in the query stands for.
            return data(ticket);
        }
        return data(demo::receiptPrintObject(found->json));
    }
    // Everything with more than one segment is settled in this block, so the code after it handles
    // a bare id.
    if (parts.size() > 1) {
        const std::optional<qint64> orderId = pathId(parts.at(0));
        Order *found = orderId ? findOrder(*orderId, caller.branchId) : nullptr;
        if (!found)
            return message(404, QStringLiteral("Order not found."));
        if (parts.size() == 2 && parts.at(1) == u"payments")
            return data(paymentSummary(*found));
        if (parts.size() == 3 && parts.at(1) == u"payment" && parts.at(2) == u"qr")
            return paymentQr(*found);
        if (parts.size() == 3 && parts.at(1) == u"payment" && parts.at(2) == u"status")
            return paymentStatus(*found, caller);
        if (parts.size() == 4 && parts.at(1) == u"payment" && parts.at(2) == u"qr" && parts.at(3) == u"print") {
            // Takes the branch's own gateway whatever method the order has, so a slip can be
            // printed before a QR payment was chosen.
            const QJsonObject qr = qrPaymentJson(found->json, qrGateway().value("slug").toString());
            return data(demo::paymentQrSlipPrintObject(found->json,
                                                       qr.value("qr").toObject().value("upi_url").toString()));
        }
        return message(404, QStringLiteral("Not found."));
    }
    const std::optional<qint64> id = pathId(request.decodedPath().mid(int(posBase.size()) + 8));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    // The kitchen's state as its clock has it, as the floor list shows it.
    advanceKitchen();
    // The lines and form as the register sent them, so a held ticket can be resumed.
    const QJsonObject form{{"type", order->input.value("type")},
                           {"table_id", order->input.value("table_id")},
                           {"customer_id", order->input.value("customer_id")},
                           {"notes", order->input.value("notes")}};
    // "order" has the priced lines, while "cart" has the lines as they were sent. A register
    // rebuilds its cart from the second, as it needs ids and choices and not names and totals.
    return data(QJsonObject{{"order", order->json}, {"cart", order->input.value("items")}, {"form", form}});
}

// The order of the tests matters: "park" is a word in the place of an id, and the waiter's actions
// are offered the path next. What waiterOrderAction() does not know comes back empty and goes on
// to the payment paths.
FakeReply DemoBranch::State::postOrderAction(const RecordedRequest &request, const Caller &caller)
{
    const QStringList parts = request.decodedPath().mid(int(posBase.size()) + 8).split('/');
    if (parts == QStringList{QStringLiteral("park")})
        return placeOrder(request, caller, true);
    if (std::optional<FakeReply> waiter = waiterOrderAction(parts, request, caller))
        return *waiter;
    if (parts.size() == 2 && parts.at(1) == u"payments") {
        const std::optional<qint64> orderId = pathId(parts.at(0));
        Order *found = orderId ? findOrder(*orderId, caller.branchId) : nullptr;
        if (!found)
            return message(404, QStringLiteral("Order not found."));
        return addOrderPayment(request, caller, *found);
    }
    if (parts.size() != 2 || parts.at(1) != u"pay")
        return message(404, QStringLiteral("Not found."));
    const std::optional<qint64> id = pathId(parts.at(0));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    return payOrder(request, caller, *order);
}

// Serves the "/pay" path and, from placeOrder(), a sale sent under the key of its held ticket.
// Everything is worked out on copies, so a refused payment leaves the ticket exactly as it was.
FakeReply DemoBranch::State::payOrder(const RecordedRequest &request, const Caller &caller, Order &order)
{
    if (order.json.value("status").toString() == u"cancelled")
        return message(422, QStringLiteral("This order was cancelled."));
    if (order.json.value("payment_status").toString() == u"paid")
        return message(422, QStringLiteral("This order is already paid."));
    const QJsonObject body = request.jsonBody();
    const QJsonObject payment = body.value("pos_register_payment").toObject();
    if (text(payment, "method") == u"pay_later")
        return invalid(QStringLiteral("pos_register_payment.method"), QStringLiteral("Choose how the order is paid."));

    QJsonObject input;
    QJsonObject updated;
    // The body may bring a changed cart or discount along with the payment. These are applied
    // first, so the amount due that applyPayment() checks is that of the final order.
    if (const std::optional<FakeReply> refused = repriced(order, body, caller.branchId, input, updated))
        return *refused;
    if (const std::optional<FakeReply> refused =
            applyPayment(payment, updated, shiftTaking(caller.branchId), caller.staff->name, body.value("pos_terminal_id")))
        return *refused;
    updated.insert("updated_at", nowText());
    demo_waiter::sendWhenPaid(updated, QDateTime::currentDateTimeUtc(), caller.staff->name);
    // Both halves are stored together. If the input stayed behind, a later change would price the
    // order from lines that were replaced when it was paid.
    order.json = updated;
    order.input = input;
    return data(QJsonObject{{"order", updated}}, 200, QStringLiteral("Payment recorded."));
}

// A held ticket brought up to date with the register's cart; it stays unpaid.
FakeReply DemoBranch::State::updateOrder(const RecordedRequest &request, const Caller &caller)
{
    const std::optional<qint64> id = pathId(request.decodedPath().mid(int(posBase.size()) + 8));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    // The test is for an open order and not for the status "held", so a confirmed order that is
    // still unpaid can be changed as well.
    if (!isOpenOrder(order->json))
        return message(422, QStringLiteral("Only open orders can be changed."));
    if (const std::optional<FakeReply> refused = replaceTicket(*order, request.jsonBody(), caller.branchId))
        return *refused;
    return data(QJsonObject{{"order", order->json}}, 200, QStringLiteral("Order updated."));
}

// Works out what the order would be with the body's changes, leaving the stored order alone.
// payOrder() and replaceTicket() store the two results when nothing was refused.
std::optional<FakeReply> DemoBranch::State::repriced(const Order &order, const QJsonObject &body, qint64 branchId,
                                                    QJsonObject &input, QJsonObject &updated)
{
    input = order.input;
    updated = order.json;
    bool changed = false;
    // These are the fields a later request may change. One that is absent keeps its earlier value,
    // while one sent as null replaces it, which is how a discount or a table is taken off.
    for (const char *key : {"items", "type", "table_id", "customer_id", "customer_name", "notes", "discount"}) {
        if (body.contains(QLatin1String(key))) {
            input.insert(QLatin1String(key), body.value(QLatin1String(key)));
            changed = true;
        }
    }
    // With nothing to change the lines are not priced again, so an order paid as it stands keeps
    // the prices it was placed with.
    if (!changed)
        return std::nullopt;
    if (const std::optional<FakeReply> refused = priceOrder(input, branchId, updated))
        return refused;
    // A line the kitchen already has is the same line: it keeps its id and
    // where the kitchen is with it, so paying a resumed ticket sends nothing again.
    static const char *const kitchenKeys[] = {"id", "kitchen_status", "kitchen_ticket_id", "kot_round", "sent_at",
                                              "preparing_started_at", "kitchen_by_hand"};
    // Compares priced lines, so "modifiers" include names and price adjustments: an option whose
    // price has changed since makes the line a new one. Two lines that both lack a note or a size
    // count as equal in that respect.
    const auto sameDish = [](const QJsonObject &a, const QJsonObject &b) {
        for (const char *key : {"menu_item_id", "variant_id", "quantity", "modifiers", "notes"}) {
            if (a.value(QLatin1String(key)) != b.value(QLatin1String(key)))
                return false;
        }
        return true;
    };
    QJsonArray before = order.json.value("items").toArray();
    QJsonArray lines = updated.value("items").toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines.at(i).toObject();
        for (qsizetype j = 0; j < before.size(); ++j) {
            const QJsonObject old = before.at(j).toObject();
            if (!sameDish(line, old))
                continue;
            for (const char *key : kitchenKeys) {
                if (old.contains(QLatin1String(key)))
                    line.insert(QLatin1String(key), old.value(QLatin1String(key)));
            }
            lines[i] = line;
            // An old line is used up by its first match, so equal lines pair off one to one. Two
            // teas with ids 5 and 6 against three teas now: the first gets 5, the second 6, and
            // the third keeps its new id and goes out as new.
            before.removeAt(j);
            break;
        }
    }
    updated.insert("items", lines);
    // Comes after the old kitchen states are back on the lines. Before that, each line would count
    // as "pending".
    demo_waiter::settle(updated);
    demo_payments::settle(updated);
    return std::nullopt;
}

// Stores the result of repriced() in one go, so a refused change does not leave an order with new
// lines and old totals.
std::optional<FakeReply> DemoBranch::State::replaceTicket(Order &order, const QJsonObject &body, qint64 branchId)
{
    QJsonObject input;
    QJsonObject updated;
    if (const std::optional<FakeReply> refused = repriced(order, body, branchId, input, updated))
        return refused;
    updated.insert("updated_at", nowText());
    order.json = updated;
    order.input = input;
    return std::nullopt;
}

FakeReply DemoBranch::State::changeOrderStatus(const RecordedRequest &request, const Caller &caller)
{
    const QStringList parts = request.decodedPath().mid(int(posBase.size()) + 8).split('/');
    if (parts.size() != 2 || parts.at(1) != u"status")
        return message(404, QStringLiteral("Not found."));
    const std::optional<qint64> id = pathId(parts.at(0));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    const QJsonObject body = request.jsonBody();
    const QString status = text(body, "status");
    if (const std::optional<QString> refused = demo_orders::refusedStatusChange(order->json, status))
        return invalid(QStringLiteral("status"), *refused);
    const QString from = order->json.value("status").toString();
    // The refund flag has to be the JSON value true; text such as "true" is not taken for it. The
    // earlier status was read just before, since the log entry below needs both.
    QJsonObject updated = demo_orders::withStatus(order->json, status, json::exactlyTrue(body.value("refund")),
                                                  text(body, "cancel_reason"), text(body, "cancel_note"));
    demo_orders::logStatus(updated, from, status, caller.staff->name, QStringLiteral("pos"));
    demo_waiter::followStatus(updated, status);
    updated.insert("updated_at", nowText());
    order->json = updated;
    return data(QJsonObject{{"order", demo_orders::listed(updated)}}, 200, QStringLiteral("Order updated."));
}

// Runs without a session, so the branch comes from the query, or is the first one when none is
// named. The order is priced like one from the register but gets no idempotency key, so each call
// adds a new order.
FakeReply DemoBranch::State::addChannelOrder(const RecordedRequest &request)
{
    const QString source = request.queryValue(QStringLiteral("source")).trimmed().toLower();
    if (!demo_orders::isChannel(source))
        return invalid(QStringLiteral("source"), QStringLiteral("Say online, zomato or swiggy."));
    qint64 branchId = demo::branches().first().id;
    if (const QString wanted = request.queryValue(QStringLiteral("branch")); !wanted.isEmpty()) {
        const std::optional<qint64> parsed = pathId(wanted);
        if (!parsed || !branches.contains(*parsed))
            return invalid(QStringLiteral("branch"), QStringLiteral("No such branch."));
        branchId = *parsed;
    }
    QList<MenuItem> menu = menuItemsOf(branchId).values();
    // values() of a QHash comes in no fixed order. Sorting by id makes the same menu lead to the
    // same choice of items on each run.
    std::sort(menu.begin(), menu.end(), [](const MenuItem &a, const MenuItem &b) { return a.id < b.id; });
    const QJsonObject input = demo_orders::channelOrderInput(source, menu);
    QJsonObject order;
    if (const std::optional<FakeReply> refused = priceOrder(input, branchId, order))
        return *refused;
    const qint64 id = orders.size() + 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    order.insert("id", id);
    order.insert("order_number", QString::number(1000 + id));
    order.insert("token", ++branches[branchId].lastToken);
    order.insert("branch_id", branchId);
    order.insert("bill_requested", false);
    order.insert("created_at", now.toString(Qt::ISODate));
    order.insert("updated_at", now.toString(Qt::ISODate));
    // Needs the id, and comes before the log entry because the status is set here: pricing does
    // not set one, and the entry reads it from the order.
    order = demo_orders::stampChannel(order, source, id);
    demo_orders::logStatus(order, QJsonValue(), order.value("status").toString(), QString(),
                           source == u"online" ? QStringLiteral("storefront") : QStringLiteral("marketplace"));
    orders.append(Order{order, input, now, 0});
    return data(QJsonObject{{"order", demo_orders::listed(order)}}, 201, QStringLiteral("Order received."));
}

FakeReply DemoBranch::State::media(const RecordedRequest &request)
{
    QString name = request.decodedPath().mid(int(qstrlen("/media/demo/")));
    // The folders are told apart by their prefix and cut off by its length, 6 for "brand/" and 8
    // for "updates/". What remains must end in ".svg" and name a known picture, or the answer is
    // 404.
    if (name.startsWith(u"brand/"))
        return demo::brandLogo(name.mid(6));
    if (name.startsWith(u"updates/"))
        return demo::updatePackage(name.mid(8));
    if (!name.endsWith(u".svg"))
        return FakeReply::raw(404, "Not found", "text/plain");
    name.chop(4);
    const QByteArray svg = demo::mediaSvg(name);
    if (svg.isEmpty())
        return FakeReply::raw(404, "Not found", "text/plain");
    return FakeReply::raw(200, svg, "image/svg+xml");
}

// ---------------------------------------------------------------- lists and tables

// The register lists and counts every one of these as a held ticket: only
// parked tickets still to be paid, not every unpaid order of the branch.
FakeReply DemoBranch::State::openOrders(const RecordedRequest &, const Caller &caller)
{
    QList<QJsonObject> held = branchOrders(caller.branchId);
    held.removeIf([](const QJsonObject &order) {
        return order.value("status").toString() != u"held" || !isOpenOrder(order);
    });
    return data(QJsonObject{{"orders", newestFirst(held)}});
}

FakeReply DemoBranch::State::floorOrders(const RecordedRequest &, const Caller &caller)
{
    advanceKitchen();
    QList<QJsonObject> floor = branchOrders(caller.branchId);
    floor.removeIf([](const QJsonObject &order) {
        // A paid order stays on the floor while it has food to serve, so the waiter does not lose
        // sight of it; advanceKitchen() ran first for this test. Orders without a table do not
        // belong here.
        return order.value("table_id").isNull() || !(isOpenOrder(order) || demo_waiter::hasFoodToServe(order));
    });
    return data(QJsonObject{{"orders", newestFirst(floor)}});
}

// Filters the branch's orders, then sorts out the page. The conditions add up, so an order has to
// meet each one that was sent; a filter word not known here restricts nothing.
FakeReply DemoBranch::State::recentOrders(const RecordedRequest &request, const Caller &caller)
{
    const QString filter = request.queryValue(QStringLiteral("filter"));
    const QString query = request.queryValue(QStringLiteral("q")).trimmed().toLower();
    const QString status = request.queryValue(QStringLiteral("status"));
    const QString source = request.queryValue(QStringLiteral("source"));
    // A page size that is absent or no number reads as 0 and is raised to 1; one above 100 is cut
    // to 100. This also keeps the division below from dividing by 0.
    const qint64 perPage = std::clamp<qint64>(request.queryValue(QStringLiteral("per_page")).toLongLong(), 1, 100);
    const qint64 page = std::max<qint64>(request.queryValue(QStringLiteral("page")).toLongLong(), 1);
    const QDate today = QDate::currentDate();

    QList<QJsonObject> matching;
    for (const Order &order : std::as_const(orders)) {
        const QJsonObject &json = order.json;
        if (parseJsonInt(json.value("branch_id")) != caller.branchId)
            continue;
        // The creation time is kept in UTC, so it is turned into local time before its date is
        // compared with the local day. Otherwise orders near midnight would fall on the wrong one.
        if (filter == u"today" && order.createdAt.toLocalTime().date() != today)
            continue;
        if ((filter == u"unpaid" || filter == u"floor") && !isOpenOrder(json))
            continue;
        if (filter == u"floor" && json.value("table_id").isNull())
            continue;
        if (!status.isEmpty() && json.value("status").toString() != status)
            continue;
        if (!source.isEmpty() && json.value("source").toString() != source)
            continue;
        if (demoMarketplaceOpen().contains(filter) && json.value("source").toString() != filter)
            continue;
        if (!query.isEmpty()) {
            // The fields are joined with a space, so a search cannot match across the end of one
            // and the start of the next unless it contains that space itself.
            const QString haystack = (text(json, "order_number") + ' ' + text(json, "customer_name") + ' '
                                      + text(json, "table_name")).toLower();
            if (!haystack.contains(query))
                continue;
        }
        matching.append(json);
    }
    const QJsonArray all = newestFirst(matching);
    const qint64 total = all.size();
    // Rounds up: 45 orders at 20 a page give (45 + 19) / 20 = 3 pages. An empty list still has one
    // page, so "last_page" is not 0.
    const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
    QJsonArray rows;
    // Page 3 of those 45 runs from row 40 up to 45. A page past the end starts beyond the total
    // and gives an empty list, not an error.
    for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
        rows.append(all.at(i));
    QJsonObject reply{
        {"orders", rows},
        {"meta", QJsonObject{{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}}},
    };
    // A marketplace's list also counts its open orders; the demo has a few waiting.
    if (demoMarketplaceOpen().contains(filter)) {
        // Starts from the fixed number and adds the open orders among those that matched: with 3
        // as the start and two open matches it says 5. It counts the whole match and not just the
        // page.
        qint64 open = demoMarketplaceOpen().value(filter);
        for (const QJsonObject &order : std::as_const(matching))
            open += isOpenOrder(order) ? 1 : 0;
        reply.insert("summary", QJsonObject{{"open", open}});
    }
    return data(reply);
}

FakeReply DemoBranch::State::guestOrdering(const RecordedRequest &request, const Caller &caller)
{
    if (!caller.staff->permissions.contains(QStringLiteral("manage_settings")))
        return message(403, QStringLiteral("You do not have permission to change guest ordering."));
    const QJsonValue wanted = request.jsonBody().value("accept_online_orders");
    // Text such as "false" is refused instead of converted, so a malformed request cannot flip the
    // switch.
    if (!wanted.isBool())
        return invalid(QStringLiteral("accept_online_orders"), QStringLiteral("Say true or false."));
    acceptOnlineOrders = wanted.toBool();
    for (BranchState &state : branches)
        ++state.revision; // every bootstrap carries the switch
    return data(QJsonObject{{"accept_online_orders", acceptOnlineOrders},
                            {"guest_ordering", guestOrderingJson(caller.branchId)}});
}

QJsonObject DemoBranch::State::guestOrderingJson(qint64 branchId) const
{
    return backOffice->guestOrdering(branchId);
}

// Lets a register ask for what has arrived since an order id. With baseline=1 it gets the latest
// id and no orders, so that old orders do not set off an alert at the start.
FakeReply DemoBranch::State::newOrders(const RecordedRequest &request, const Caller &caller)
{
    const QList<QJsonObject> all = branchOrders(caller.branchId);
    qint64 lastId = 0;
    for (const QJsonObject &order : all)
        lastId = std::max(lastId, parseJsonInt(order.value("id")));
    if (request.queryValue(QStringLiteral("baseline")) == u"1")
        return data(QJsonObject{{"last_order_id", lastId}, {"orders", QJsonArray()}});
    const qint64 since = request.queryValue(QStringLiteral("since_id")).toLongLong();
    QJsonArray newer;
    for (const QJsonObject &order : all) {
        if (parseJsonInt(order.value("id")) > since)
            newer.append(demo_orders::listed(order));
    }
    // The id reported does not fall below the one the client sent: since 12 with a latest order of
    // 9 gives 12. Without "since_id" it counts from 0 and the whole list comes back.
    return data(QJsonObject{{"last_order_id", std::max(lastId, since)}, {"orders", newer}});
}

// Combines three facts: the status somebody chose, whether an open order sits at the table, and
// whether an order there has been paid since the choice. demo_waiter::tableStatus() decides
// between them, so nothing has to be reset when an order is placed or paid.
QString DemoBranch::State::tableStatusOf(qint64 branchId, qint64 tableId) const
{
    const bool occupied = std::any_of(orders.cbegin(), orders.cend(), [branchId, tableId](const Order &order) {
        return parseJsonInt(order.json.value("branch_id")) == branchId && isOpenOrder(order.json)
               && parseJsonIntOrNull(order.json.value("table_id")) == tableId;
    });
    // The party seated with this status has paid: an order of theirs is
    // one placed since (any, when the time was not kept).
    const QDateTime since = tableStatusSince.value({branchId, tableId});
    const bool paid = std::any_of(orders.cbegin(), orders.cend(), [&](const Order &order) {
        return parseJsonInt(order.json.value("branch_id")) == branchId
               && parseJsonIntOrNull(order.json.value("table_id")) == tableId
               && order.json.value("status").toString() != u"cancelled"
               && order.json.value("payment_status").toString() == u"paid"
               && (!since.isValid() || order.createdAt >= since);
    });
    const auto chosen = tableStatuses.constFind({branchId, tableId});
    return demo_waiter::tableStatus(chosen == tableStatuses.cend() ? std::nullopt : std::optional(*chosen), occupied,
                                    paid);
}

void DemoBranch::State::chooseTableStatus(qint64 branchId, qint64 tableId, const QString &status)
{
    // The status and its time are written together. Choosing again, even the same status, starts a
    // new period, so orders paid before that moment belong to an earlier party.
    tableStatuses.insert({branchId, tableId}, status);
    tableStatusSince.insert({branchId, tableId}, QDateTime::currentDateTimeUtc());
}

// The tables the back office keeps, so a table added there reaches the register.
FakeReply DemoBranch::State::tables(const RecordedRequest &, const Caller &caller)
{
    return data(backOffice->tablesJson(caller.branchId));
}

// ---------------------------------------------------------------- the waiter's floor

FakeReply DemoBranch::State::setTableStatus(const RecordedRequest &request, const Caller &caller)
{
    const QStringList parts = request.decodedPath().mid(int(posBase.size()) + 8).split('/');
    const std::optional<qint64> id = parts.size() == 2 && parts.at(1) == u"status" ? pathId(parts.at(0)) : std::nullopt;
    const QString status = text(request.jsonBody(), "status");
    if (!id)
        return message(404, QStringLiteral("Not found."));
    if (!demo_waiter::isTableStatus(status))
        return invalid(QStringLiteral("status"), QStringLiteral("The selected status is invalid."));
    chooseTableStatus(caller.branchId, *id, status);
    return data(QJsonObject{{"table", QJsonObject{{"id", *id}, {"status", status}}}});
}

// Goes over the orders of all branches with a single "now", so lines sent at the same time move on
// together. The two delays are options in milliseconds, counted by demo_waiter::advance().
void DemoBranch::State::advanceKitchen()
{
    const demo_waiter::Timings timings{options.kitchenPreparingAfterMs, options.kitchenReadyAfterMs};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Order &order : orders)
        demo_waiter::advance(order.json, now, timings);
}

// Covers three cases: a new order, a held ticket sent for the first time, and a further round for
// an order the kitchen already has. Each case takes one new waiter ticket number, and none when
// the request is refused.
FakeReply DemoBranch::State::sendToKitchen(const RecordedRequest &request, const Caller &caller, Order *appendTo)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!appendTo) {
        // Placing it as parked means no payment is looked for. The status is then changed from
        // "held" below.
        FakeReply placed = placeOrder(request, caller, true);
        // Lets refusals through, and also the 200 for a key that is already known. Sending the
        // same round again after a lost reply therefore does not cook it a second time.
        if (placed.status != 201)
            return placed;
        Order &order = orders.last();
        // Taken by the waiter straight to the kitchen: it was never held.
        order.json.insert("status", "confirmed");
        order.json.insert("source", "captain");
        // Drops the log entry that placing the ticket made, so the history starts with "confirmed"
        // and shows no hold.
        order.json.remove("status_logs");
        demo_orders::logStatus(order.json, QJsonValue(), QStringLiteral("confirmed"), caller.staff->name,
                               QStringLiteral("waiter"));
        demo_waiter::markRound(order.json, 0, ++lastWaiterTicket, now);
        return data(QJsonObject{{"order", order.json}}, 201, QStringLiteral("Sent to kitchen."));
    }
    // A held ticket never reached the kitchen: it goes out as the waiter sends
    // it now, its lines replaced by this send's, as one round.
    if (appendTo->json.value("status").toString() == u"held") {
        if (const std::optional<FakeReply> refused = replaceTicket(*appendTo, request.jsonBody(), caller.branchId))
            return *refused;
        demo_waiter::markRound(appendTo->json, 0, ++lastWaiterTicket, now);
        appendTo->json.insert("source", "captain");
        return data(QJsonObject{{"order", appendTo->json}}, 201, QStringLiteral("Sent to kitchen."));
    }
    QJsonObject round;
    if (const std::optional<FakeReply> refused = priceOrder(request.jsonBody(), caller.branchId, round))
        return *refused;
    QJsonObject updated = appendTo->json;
    const qsizetype first = updated.value("items").toArray().size();
    demo_waiter::appendRound(updated, round);
    // Charges and taxes are the whole bill's, not the sum of each round's.
    if (const std::optional<FakeReply> refused = totalOrder(updated, appendTo->input, caller.branchId))
        return *refused;
    demo_payments::settle(updated);
    demo_waiter::markRound(updated, first, ++lastWaiterTicket, now);
    updated.insert("updated_at", nowText());
    // Reached after both checks have passed; until here the round exists in a copy only.
    appendTo->json = updated;
    // The input has to grow along with the order. getOrder() sends it as the cart and repriced()
    // builds the lines from it, so a round left out here would vanish at the next change.
    QJsonArray inputs = appendTo->input.value("items").toArray();
    for (const QJsonValue &line : request.jsonBody().value("items").toArray())
        inputs.append(line);
    appendTo->input.insert("items", inputs);
    return data(QJsonObject{{"order", appendTo->json}}, 201, QStringLiteral("Sent to kitchen."));
}

// An empty result means the path is none of the waiter's, and postOrderAction() tries its other
// forms. A reply, including a 404 for an unknown order, ends the request.
std::optional<FakeReply> DemoBranch::State::waiterOrderAction(const QStringList &parts, const RecordedRequest &request,
                                                              const Caller &caller)
{
    if (parts == QStringList{QStringLiteral("send-to-kitchen")})
        return sendToKitchen(request, caller, nullptr);
    static const QStringList actions{"send-to-kitchen", "mark-served", "request-bill", "clear-bill-request"};
    if (parts.size() != 2 || !actions.contains(parts.at(1)))
        return std::nullopt;
    const std::optional<qint64> id = pathId(parts.at(0));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    const QString action = parts.at(1);
    if (action == u"send-to-kitchen")
        return sendToKitchen(request, caller, order);
    advanceKitchen();
    const QJsonObject body = request.jsonBody();
    if (action == u"mark-served") {
        // A ticket id in the body is handed on to limit this to the lines of that kitchen ticket;
        // without one the argument is empty. The kitchen was brought up to the clock just above,
        // so lines that have become ready by now are seen as such.
        const qint64 marked = demo_waiter::markServed(order->json, parseJsonIntOrNull(body.value("kitchen_ticket_id")));
        return data(QJsonObject{{"marked", marked}, {"order", demo_orders::listed(order->json)}});
    }
    if (action == u"request-bill" && order->json.value("payment_status").toString() == u"paid")
        return message(422, QStringLiteral("This order is already paid."));
    // Sending and serving have been dealt with above, so what is left besides a request for the
    // bill is taking that request back.
    if (action == u"request-bill")
        demo_waiter::requestBill(order->json, body);
    else
        demo_waiter::clearBill(order->json);
    return data(QJsonObject{{"order", demo_orders::listed(order->json)}});
}

// ---------------------------------------------------------------- DemoBranch

// ---------------------------------------------------------------- back office and gaps

void DemoBranch::State::installBackOfficeListRoutes()
{
    // Both addresses the client tries for the draft list, then the plain list.
    sessionRoute("GET", "/api/v1/admin/orders", &State::adminOrders);
    sessionRoute("GET", posBase + "/admin/orders", &State::adminOrders);
    // The reports page's staff scan and the insights card.
    sessionRoute("GET", posBase + "/admin/orders/", &State::adminOrderDetail, FakePosServer::Match::Prefix);
    // PATCH and POST share one handler, which checks the method together with the action. A known
    // action with the wrong method is answered 404.
    sessionRoute("PATCH", posBase + "/admin/orders/", &State::adminOrderChange, FakePosServer::Match::Prefix);
    sessionRoute("POST", posBase + "/admin/orders/", &State::adminOrderChange, FakePosServer::Match::Prefix);
    server.setHandler("GET", "/sanctum/csrf-cookie", guarded([](const RecordedRequest &) { return demo::csrfCookie(); }));
    sessionRoute("POST", "/ai/insights/generate", &State::salesInsights);
}

FakeReply DemoBranch::State::adminOrderDetail(const RecordedRequest &request, const Caller &caller)
{
    // Takes the last segment of the path as the id, so it does not depend on the length of the
    // base path.
    const std::optional<qint64> id = pathId(request.decodedPath().section(u'/', -1));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    return data(demo_orders::adminDetail(order->json));
}

// The back office's changes to one order. The right to manage orders is checked before the order
// is looked up, so somebody without it does not learn whether an id exists. Apart from the payment
// check, the branches fall through to the same reply at the end.
FakeReply DemoBranch::State::adminOrderChange(const RecordedRequest &request, const Caller &caller)
{
    const QStringList parts = request.decodedPath().mid(int(posBase.size()) + 14).split('/');
    if (parts.size() != 2)
        return message(404, QStringLiteral("Not found."));
    if (!caller.staff->permissions.contains(QStringLiteral("manage_orders")))
        return message(403, QStringLiteral("You do not have permission to manage orders."));
    const std::optional<qint64> id = pathId(parts.at(0));
    Order *order = id ? findOrder(*id, caller.branchId) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    const QString action = parts.at(1);
    const QJsonObject body = request.jsonBody();
    const QString by = caller.staff->name;
    if (request.method == "PATCH" && action == u"status") {
        const QString status = text(body, "status");
        if (const std::optional<QString> refused = demo_orders::refusedAdminStatus(order->json, status))
            return invalid(QStringLiteral("status"), *refused);
        order->json = demo_orders::withAdminStatus(order->json, status, text(body, "cancel_reason"),
                                                   text(body, "cancel_note"), by);
        demo_waiter::followStatus(order->json, status);
    } else if (request.method == "PATCH" && action == u"payment-status") {
        const QString status = text(body, "payment_status");
        static const QStringList allowed{"pending", "paid", "partial", "failed", "timed_out", "refunded"};
        if (!allowed.contains(status))
            return invalid(QStringLiteral("payment_status"), QStringLiteral("The payment status is invalid."));
        // Two separate checks: the list above says which words exist, this one whether the change
        // is allowed for the order as it is now.
        if (const std::optional<QString> refused = demo_orders::refusedHandPaymentStatus(order->json, status))
            return invalid(QStringLiteral("payment_status"), *refused);
        // The shift is passed along because marking an order as paid by hand may book a payment,
        // and that belongs to the drawer open in this branch.
        order->json = demo_orders::withHandPaymentStatus(order->json, status, text(body, "payment_method"), by,
                                                         shiftTaking(caller.branchId));
        demo_waiter::sendWhenPaid(order->json, QDateTime::currentDateTimeUtc(), by);
    } else if (request.method == "POST" && action == u"reopen") {
        if (order->json.value("status").toString() != u"cancelled")
            return invalid(QStringLiteral("status"), QStringLiteral("Only a cancelled order can be reopened."));
        order->json = demo_orders::reopened(order->json, by);
    } else if (request.method == "POST" && action == u"check-payment") {
        // Answers by itself, since the result of the check comes first here and the order's detail
        // is nested in it.
        QJsonObject result = demo_orders::checkedPayment(order->json);
        result.insert("order", demo_orders::adminDetail(order->json));
        return data(result);
    } else {
        return message(404, QStringLiteral("Not found."));
    }
    return data(demo_orders::adminDetail(order->json));
}

FakeReply DemoBranch::State::salesInsights(const RecordedRequest &request, const Caller &caller)
{
    return demo::salesInsights(request, branchOrders(caller.branchId));
}

// One list for two kinds of reader: without a page size and a period it returns the whole branch,
// otherwise it is paged.
FakeReply DemoBranch::State::adminOrders(const RecordedRequest &request, const Caller &caller)
{
    const QString status = request.queryValue(QStringLiteral("status"));
    QList<QJsonObject> rows = branchOrders(caller.branchId);
    if (!status.isEmpty())
        rows.removeIf([&status](const QJsonObject &order) { return order.value("status").toString() != status; });
    // The back office's list filters.
    const QString period = request.queryValue(QStringLiteral("period"));
    rows.removeIf([&request, &period](const QJsonObject &order) {
        return !demo_orders::matchesAdminFilters(order, period, request.queryValue(QStringLiteral("payment")),
                                                 request.queryValue(QStringLiteral("source")),
                                                 request.queryValue(QStringLiteral("q")));
    });
    const QJsonArray all = newestFirst(rows);
    // Paged when a page size is asked for (the reports page's scans), and
    // ten to a page for the back office's list.
    int perPage = request.queryValue(QStringLiteral("per_page")).toInt();
    if (perPage <= 0 && !period.isEmpty())
        perPage = 10;
    const int page = std::max(1, request.queryValue(QStringLiteral("page")).toInt());
    QJsonArray listed = all;
    if (perPage > 0) {
        listed = QJsonArray();
        // One factor is widened before multiplying, so a very large page number does not overflow
        // an int. It just starts past the end and gives an empty page.
        for (qsizetype i = qsizetype(page - 1) * perPage; i < std::min<qsizetype>(all.size(), qsizetype(page) * perPage); ++i)
            listed.append(all.at(i));
    }
    // Rounds up as in recentOrders(): 25 orders at 10 a page are 3 pages. An unpaged reply says it
    // is page 1 of 1.
    const int lastPage = perPage > 0 ? std::max<int>(1, int((all.size() + perPage - 1) / perPage)) : 1;
    // "data" is the list itself here, next to "meta", so the data() helper, which wraps an object,
    // does not fit.
    return FakeReply::json(200, QJsonObject{{"data", listed},
                                            {"meta", QJsonObject{{"current_page", perPage > 0 ? page : 1},
                                                                 {"last_page", lastPage},
                                                                 {"total", all.size()}}}});
}

FakeReply DemoBranch::State::thermalReport(const RecordedRequest &request, const Caller &caller)
{
    // The slip gets the branch's orders together with its menu and terminals as they are now, so
    // it can group sales by category and by drawer.
    return demo::thermalReport(request, branchOrders(caller.branchId),
                               demo::ReportVenue{demo::restaurantName(), branch(caller.branchId).name,
                                                 backOffice->registerMenu(caller.branchId),
                                                 demo::terminals(caller.branchId)});
}

void DemoBranch::State::installUnscriptedCatch(DemoBranch &owner)
{
    // The shortest prefix: any longer route wins over it.
    for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        server.setHandler(method, "/",
                          [this, &owner](const RecordedRequest &request) {
                              const QString seen = QString::fromUtf8(request.method + ' ' + request.path);
                              unscripted.append(seen);
                              emit owner.unscriptedRequest(seen);
                              return message(404, QStringLiteral("No scripted reply for ") + seen);
                          },
                          FakePosServer::Match::Prefix);
    }
}

DemoBranch::DemoBranch(QObject *parent) : DemoBranch(Options(), parent) {}

// The callback is set before the routes exist, so a request cannot meet an empty one. It turns the
// State's plain function into the Qt signal, which the State cannot emit, not being a QObject.
DemoBranch::DemoBranch(const Options &options, QObject *parent)
    : QObject(parent), m_state(std::make_unique<State>(m_server, options))
{
    m_state->sessionsChanged = [this] { emit sessionsChanged(); };
    m_state->installRoutes();
    m_state->installBackOfficeListRoutes();
    m_state->installUnscriptedCatch(*this);
}

// The destructor body runs before the members are destroyed, so the server is shut while the State
// that its handlers point to still exists.
DemoBranch::~DemoBranch()
{
    m_server.close();
}

bool DemoBranch::listen(quint16 port, const QHostAddress &address)
{
    return m_server.listen(port, address);
}

void DemoBranch::close()
{
    m_server.close();
}

quint16 DemoBranch::port() const
{
    return m_server.port();
}

QString DemoBranch::url() const
{
    return m_server.url();
}

FakePosServer &DemoBranch::server()
{
    return m_server;
}

// Copies of the stored orders of all branches, oldest first, so changing one has no effect on the
// server.
QList<QJsonObject> DemoBranch::orders() const
{
    QList<QJsonObject> out;
    for (const State::Order &order : m_state->orders)
        out.append(order.json);
    return out;
}

int DemoBranch::orderCount() const
{
    return int(m_state->orders.size());
}

QStringList DemoBranch::unscriptedRequests() const
{
    return m_state->unscripted;
}

// What a restart needs to keep people signed in: the tokens with their owners and the last serial.
// It pairs with restoreSessions(), which expects these names.
QJsonObject DemoBranch::sessions() const
{
    QJsonArray list;
    for (auto it = m_state->tokens.cbegin(); it != m_state->tokens.cend(); ++it) {
        list.append(QJsonObject{{"token", QString::fromLatin1(it.key())},
                                {"staff_id", it->staffId},
                                {"branch_id", it->branchId}});
    }
    return QJsonObject{{"tokens", list}, {"last_serial", m_state->lastTokenSerial}};
}

void DemoBranch::restoreSessions(const QJsonObject &saved)
{
    for (const QJsonValue &value : saved.value("tokens").toArray()) {
        const QJsonObject entry = value.toObject();
        const QByteArray token = entry.value("token").toString().toLatin1();
        const qint64 staffId = parseJsonInt(entry.value("staff_id"), 0);
        const qint64 branchId = parseJsonInt(entry.value("branch_id"), 0);
        const demo::StaffMember *member = m_state->staffById(staffId);
        // A saved session is dropped when its staff member is gone or may no longer use the
        // branch. The others are restored; one bad entry does not stop the loop.
        if (token.isEmpty() || !member || !member->branchIds.contains(branchId))
            continue;
        m_state->tokens.insert(token, State::Token{staffId, branchId});
    }
    // Takes the larger number, so tokens issued from now on do not repeat a serial that is already
    // in use. Restoring does not announce a change of sessions, since nothing new has to be saved.
    m_state->lastTokenSerial = std::max(m_state->lastTokenSerial, parseJsonInt(saved.value("last_serial"), 0));
}

QJsonObject DemoBranch::savedState() const
{
    QJsonArray orders;
    for (const State::Order &order : m_state->orders) {
        // The time is written with milliseconds because tableStatusOf() compares it with the
        // moment a status was chosen, and cutting it to seconds could put an order before a choice
        // that it followed.
        orders.append(QJsonObject{{"order", order.json},
                                  {"input", order.input},
                                  {"created_at", order.createdAt.toString(Qt::ISODateWithMs)},
                                  {"qr_status_polls", order.qrStatusPolls}});
    }
    QJsonArray branches;
    for (auto it = m_state->branches.cbegin(); it != m_state->branches.cend(); ++it)
        branches.append(QJsonObject{{"id", it.key()}, {"revision", it->revision}, {"last_token", it->lastToken}});
    QJsonArray shifts;
    for (auto it = m_state->openShifts.cbegin(); it != m_state->openShifts.cend(); ++it) {
        shifts.append(QJsonObject{{"branch_id", it.key()},
                                  {"id", it->id},
                                  {"opening_float", it->openingFloat},
                                  {"opened_at", it->openedAt},
                                  {"opened_by", it->openedBy},
                                  {"notes", it->notes}});
    }
    // Saved apart from the open shifts, as it also names the closed ones. Sales queued offline may
    // still refer to those.
    QJsonArray shiftBranches;
    for (auto it = m_state->shiftBranches.cbegin(); it != m_state->shiftBranches.cend(); ++it)
        shiftBranches.append(QJsonObject{{"id", it.key()}, {"branch_id", it.value()}});
    QJsonArray customers;
    for (const QJsonObject &customer : m_state->customers)
        customers.append(customer);
    QJsonArray tables;
    for (auto it = m_state->tableStatuses.cbegin(); it != m_state->tableStatuses.cend(); ++it)
        tables.append(QJsonObject{{"branch_id", it.key().first},
                                  {"table_id", it.key().second},
                                  {"status", *it},
                                  {"since", m_state->tableStatusSince.value(it.key()).toString(Qt::ISODateWithMs)}});
    return QJsonObject{{"orders", orders},
                       {"branches", branches},
                       {"open_shifts", shifts},
                       {"shift_branches", shiftBranches},
                       {"table_statuses", tables},
                       {"last_waiter_ticket", m_state->lastWaiterTicket},
                       {"customers", customers},
                       {"last_line_id", m_state->lastLineId},
                       {"last_shift_id", m_state->lastShiftId},
                       {"back_office", m_state->backOffice->savedState()}};
}

// Puts a saved state into a newly built object. Entries for unknown branches are passed over and
// counters are raised to the saved value, not lowered. Orders have to come back gaplessly, as
// their ids are their places.
void DemoBranch::restoreState(const QJsonObject &saved)
{
    State &state = *m_state;
    // An order's id is its place in the list: the saved ones keep theirs.
    for (const QJsonValue &value : saved.value("orders").toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonObject json = entry.value("order").toObject();
        // The first order out of place ends the list. Going on would put the later ones in places
        // that differ from their ids, and findOrder() would then return the wrong order.
        if (parseJsonInt(json.value("id"), 0) != state.orders.size() + 1)
            break;
        State::Order order;
        order.json = json;
        order.input = entry.value("input").toObject();
        order.createdAt = QDateTime::fromString(entry.value("created_at").toString(), Qt::ISODateWithMs);
        if (!order.createdAt.isValid())
            order.createdAt = QDateTime::currentDateTimeUtc();
        // Older files kept part payments beside the order.
        if (!order.json.contains("payments") && !entry.value("payments").toArray().isEmpty())
            order.json.insert("payments", entry.value("payments").toArray());
        order.qrStatusPolls = int(parseJsonInt(entry.value("qr_status_polls"), 0));
        state.orders.append(order);
        // The index by key is not saved but rebuilt here, so a register that repeats a request
        // after the restart still gets its first order back.
        const QString key = json.value("idempotency_key").toString();
        if (!key.isEmpty())
            state.orderByKey.insert(key, state.orders.size() - 1);
    }
    for (const QJsonValue &value : saved.value("branches").toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 id = parseJsonInt(entry.value("id"), 0);
        if (!state.branches.contains(id))
            continue;
        State::BranchState &branch = state.branches[id];
        // A new branch starts at revision 1, so a saved 5 wins. Registers that were running before
        // the restart then do not see the number jump back.
        branch.revision = std::max(branch.revision, int(parseJsonInt(entry.value("revision"), 1)));
        branch.lastToken = std::max(branch.lastToken, parseJsonInt(entry.value("last_token"), 0));
    }
    for (const QJsonValue &value : saved.value("open_shifts").toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 branchId = parseJsonInt(entry.value("branch_id"), 0);
        if (!state.branches.contains(branchId))
            continue;
        state.openShifts.insert(branchId, State::Shift{parseJsonInt(entry.value("id"), 0),
                                                       parseJsonDouble(entry.value("opening_float")),
                                                       entry.value("opened_at").toString(),
                                                       entry.value("opened_by").toString(),
                                                       entry.value("notes").toString()});
        // Written here as well, so an open shift is known to its branch even if the saved data has
        // no "shift_branches" entry for it.
        state.shiftBranches.insert(parseJsonInt(entry.value("id"), 0), branchId);
    }
    for (const QJsonValue &value : saved.value("shift_branches").toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 branchId = parseJsonInt(entry.value("branch_id"), 0);
        if (state.branches.contains(branchId))
            state.shiftBranches.insert(parseJsonInt(entry.value("id"), 0), branchId);
    }
    for (const QJsonValue &value : saved.value("table_statuses").toArray()) {
        const QJsonObject entry = value.toObject();
        const qint64 branchId = parseJsonInt(entry.value("branch_id"), 0);
        const QString status = entry.value("status").toString();
        if (!state.branches.contains(branchId) || !demo_waiter::isTableStatus(status))
            continue;
        const QPair<qint64, qint64> table{branchId, parseJsonInt(entry.value("table_id"), 0)};
        state.tableStatuses.insert(table, status);
        const QDateTime since = QDateTime::fromString(entry.value("since").toString(), Qt::ISODateWithMs);
        // Without a valid time the entry stays out, and tableStatusOf() then counts any paid order
        // at the table.
        if (since.isValid())
            state.tableStatusSince.insert(table, since);
    }
    state.lastWaiterTicket = std::max(state.lastWaiterTicket, parseJsonInt(saved.value("last_waiter_ticket"), 0));
    const QJsonArray customers = saved.value("customers").toArray();
    // An empty or absent list keeps the built-in customers; otherwise the saved list replaces them
    // as a whole, since it was saved with them in it.
    if (!customers.isEmpty()) {
        state.customers.clear();
        for (const QJsonValue &customer : customers)
            state.customers.append(customer.toObject());
    }
    state.lastLineId = std::max(state.lastLineId, parseJsonInt(saved.value("last_line_id"), 0));
    state.lastShiftId = std::max(state.lastShiftId, parseJsonInt(saved.value("last_shift_id"), 0));
    state.backOffice->restoreState(saved.value("back_office").toObject());
}

// ---------------------------------------------------------------- customers, split and QR payments

FakeReply DemoBranch::State::searchCustomers(const RecordedRequest &request, const Caller &)
{
    // An empty search returns the full list. Names match in any case and at any place; the phone
    // number has to contain the text exactly as typed, with its spaces or signs.
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    QJsonArray found;
    for (const QJsonObject &customer : customers) {
        if (query.isEmpty() || customer.value("name").toString().contains(query, Qt::CaseInsensitive)
            || customer.value("phone").toString().contains(query))
            found.append(customer);
    }
    return data(QJsonObject{{"customers", found}});
}

FakeReply DemoBranch::State::createCustomer(const RecordedRequest &request, const Caller &)
{
    const QString name = text(request.jsonBody(), "name").trimmed();
    if (name.isEmpty())
        return invalid(QStringLiteral("name"), QStringLiteral("Enter the customer's name."));
    // The next id is one above the highest, not the number of customers plus 1, so it stays free
    // of clashes whatever ids the list has. With an empty list the first customer gets 1.
    qint64 id = 0;
    for (const QJsonObject &customer : customers)
        id = std::max(id, parseJsonInt(customer.value("id")));
    const QJsonObject customer{{"id", id + 1}, {"name", name}, {"phone", ""}};
    customers.append(customer);
    return data(QJsonObject{{"customer", customer}}, 201, QStringLiteral("Customer created."));
}

// Reads the amounts from the order and does not add up the payments, so it has to be called after
// a payment has been added to the order.
QJsonObject DemoBranch::State::paymentSummary(const Order &order) const
{
    QJsonArray payments;
    for (const QJsonObject &payment : demo_payments::of(order.json))
        payments.append(payment);
    return {{"payments", payments},
            {"total_paid", parseJsonDouble(order.json.value("amount_paid"))},
            {"remaining", parseJsonDouble(order.json.value("amount_due"))},
            {"payment_status", order.json.value("payment_status")}};
}

// Books part of what is owed, or the rest of it. The order is not priced again here; the checks
// compare the amount with the present balance before anything is changed.
FakeReply DemoBranch::State::addOrderPayment(const RecordedRequest &request, const Caller &caller, Order &order)
{
    const QJsonObject body = request.jsonBody();
    QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (key.isEmpty())
        key = text(body, "idempotency_key");
    // Tested before the order's status and balance, so repeating the last payment after a lost
    // reply gets its booked payment back with 200 and not an error that nothing is owed.
    if (const std::optional<QJsonObject> booked = demo_payments::bookedUnder(order.json, key)) {
        QJsonObject summary = paymentSummary(order);
        summary.insert("payment", *booked);
        return data(summary, 200, QStringLiteral("Payment already recorded."));
    }
    if (order.json.value("status").toString() == u"cancelled")
        return message(422, QStringLiteral("This order was cancelled."));
    const double amount = roundMoney(parseJsonDouble(body.value("amount")));
    const double due = demo_payments::owed(order.json);
    const QString method = text(body, "method").toLower();
    if (method.isEmpty())
        return invalid(QStringLiteral("method"), QStringLiteral("Choose a payment method."));
    if (amount <= 0)
        return invalid(QStringLiteral("amount"), QStringLiteral("Enter a valid amount."));
    // The small margin absorbs the inexactness of doubles: with 10.00 owed, 10.00 passes and 10.01
    // is refused. An order with nothing left to pay is turned away here too.
    if (amount > due + 0.001)
        return invalid(QStringLiteral("amount"), QStringLiteral("The amount is more than the balance."));
    const std::optional<double> tendered = parseJsonDoubleOrNull(body.value("cash_tendered"));
    // Stricter than applyPayment(): a cash amount of 0 is refused here, as it is less than the
    // part being paid. Leaving the field out skips the check.
    if (method == u"cash" && tendered && roundMoney(*tendered) < amount)
        return invalid(QStringLiteral("cash_tendered"), QStringLiteral("The cash handed over is less than the amount."));
    const qint64 branchId = parseJsonInt(order.json.value("branch_id"));
    QJsonObject payment = tookAt(demo_payments::record(method, amount, 0, method == u"cash" ? tendered : std::nullopt,
                                                       text(body, "note"), shiftTaking(branchId), caller.staff->name),
                                 body.value("pos_terminal_id"));
    // The key is stored with the payment itself, where bookedUnder() searches for it, so it is
    // saved and restored along with the order.
    if (!key.isEmpty())
        payment.insert("idempotency_key", key);
    demo_payments::add(order.json, payment);
    order.json.insert("updated_at", nowText());
    demo_waiter::sendWhenPaid(order.json, QDateTime::currentDateTimeUtc(), caller.staff->name);
    QJsonObject summary = paymentSummary(order);
    summary.insert("payment", payment);
    return data(summary, 201, QStringLiteral("Payment recorded."));
}

// The slug doubles as the name of a payment method: orders store it in "payment_method", and
// qrGatewayFor() compares with it.
QJsonObject DemoBranch::State::qrGateway() const
{
    if (restaurant.defaultCurrency == u"INR")
        return {{"slug", "phonepe"}, {"label", "PhonePe"}, {"type", "dynamic_qr"}};
    return {{"slug", "stripe"}, {"label", "Card by QR"}, {"type", "dynamic_qr"}};
}

// With rupees "upi" and "phonepe" give phonepe, and "paytm" gives paytm. With another currency
// "upi" and "stripe" give stripe, and "paytm" gives none. "cash" gives none in both, which tells
// applyPayment() to book it as received.
std::optional<QString> DemoBranch::State::qrGatewayFor(const QString &method) const
{
    const QString own = qrGateway().value("slug").toString();
    if (method == own || method == u"upi")
        return own;
    // UPI apps take rupees only.
    if (restaurant.defaultCurrency == u"INR" && method == u"paytm")
        return method;
    return std::nullopt;
}

// UPI for a rupee branch; any other currency pays on the gateway's page, in that currency.
QJsonObject DemoBranch::State::qrPaymentJson(const QJsonObject &order, const QString &gateway) const
{
    // The amount is the order's "amount_due" as it stands, so the order has to be settled before
    // this is called, and a QR made earlier does not follow later changes.
    const double amount = parseJsonDouble(order.value("amount_due"));
    const QString number = order.value("order_number").toString();
    const QString currency = restaurant.defaultCurrency;
    const bool upi = gateway == u"phonepe" || gateway == u"paytm";
    // The "%20" in the link is a place marker to QString too. As exactly three values go in with
    // one arg() call, they fill %1 to %3 and it is left alone; a fourth value would overwrite it.
    const QString link =
        upi ? QStringLiteral("upi://pay?pa=kovrabistro@upi&pn=Kovra%20Bistro&am=%1&cu=%2&tn=Order%20%3")
                  .arg(QString::number(amount, 'f', 2), currency, number)
            : QStringLiteral("https://pay.kovra-demo.test/order/%3?amount=%1&currency=%2")
                  .arg(QString::number(amount, 'f', 2), currency, number);
    return {{"type", "dynamic_qr"},
            {"gateway", gateway},
            {"timeout_seconds", 300},
            {"amount", amount},
            {"currency", currency},
            {"qr", QJsonObject{{"upi_url", link},
                               {"qr_url", ""},
                               {"display_upi_id", upi ? QStringLiteral("kovrabistro@upi") : QString()},
                               {"payee_name", demo::restaurantName()}}}};
}

FakeReply DemoBranch::State::paymentQr(const Order &order) const
{
    if (order.json.value("payment_status").toString() == u"paid")
        return message(422, QStringLiteral("This order is already paid."));
    const QString gateway = order.json.value("payment_method").toString();
    // The order's own gateway is used if its payment method is one. For an order that was held, or
    // meant for cash, the branch's gateway takes its place.
    return data(qrPaymentJson(order.json, qrGatewayFor(gateway).value_or(qrGateway().value("slug").toString())));
}

// The customer "pays" on the third status poll, to the register watching for it.
FakeReply DemoBranch::State::paymentStatus(Order &order, const Caller &caller)
{
    // The count moves only while the order is unpaid, because && stops at the first test. Polls 1
    // and 2 answer "pending" and the third books the payment; later polls find the order paid and
    // book nothing more.
    if (order.json.value("payment_status").toString() != u"paid" && ++order.qrStatusPolls >= 3) {
        const qint64 branchId = parseJsonInt(order.json.value("branch_id"));
        const QString gateway = order.json.value("payment_method").toString();
        const QJsonValue shown = idOrNull(order.json.value("qr_terminal_id"));
        // The money goes to the terminal that showed the QR, as noted by applyPayment(). If none
        // was noted, it goes to the terminal that placed the order.
        const QJsonValue till = shown.isNull() ? order.json.value("pos_terminal_id") : shown;
        // Records the full balance without a tip, in the shift open at this moment and not the one
        // open when the QR was shown.
        demo_payments::add(order.json,
                           tookAt(demo_payments::record(gateway.isEmpty() ? qrGateway().value("slug").toString() : gateway,
                                                        demo_payments::owed(order.json), 0, std::nullopt, QString(),
                                                        shiftTaking(branchId), caller.staff->name),
                                  till));
        order.json.insert("updated_at", nowText());
        demo_waiter::sendWhenPaid(order.json, QDateTime::currentDateTimeUtc(), QString());
    }
    // Read again and not carried over from above, since the payment may just have been booked. The
    // order is added to the reply once it is paid, which saves the register another request.
    const bool paid = order.json.value("payment_status").toString() == u"paid";
    QJsonObject reply{{"paid", paid}, {"failed", false}, {"timed_out", false}, {"status", paid ? "paid" : "pending"}};
    if (paid)
        reply.insert("order", order.json);
    return data(reply);
}
