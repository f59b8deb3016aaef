/*
 * Supplies an orders list and three order panels for the back-office pictures, on top of the
 * session signed in by startGalleryAdmin, which has to succeed first. The first matching scene
 * adds the order routes to that server, builds the list and loads the panels one after another,
 * spinning the event loop for each. The set is then kept and reused by later scenes. Every call
 * rebinds the four context names, to these objects for a matching scene and to null otherwise.
 */
#include "admin_orders_gallery.h"

#include <QQmlContext>
#include <QQmlEngine>

#include "admin_gallery.h"

#ifdef KOVRA_GALLERY_KITCHEN_BOARD

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/admin/admin_orders_state.h"
#include "support/fake_pos_server.h"

namespace {

// Wraps the body under "data" with status 200. The list bodies have a "data" array and "meta" of
// their own, so their rows end up at data.data. Text that does not parse becomes an empty object.
FakeReply answer(const char *json)
{
    return FakeReply::json(200, QJsonObject{{"data", QJsonDocument::fromJson(QByteArray(json)).object()}});
}

// The list and the panels hold raw pointers to their controllers, so each controller is kept here
// beside its user and declared before it, to be destroyed after it.
struct Pictures
{
    std::unique_ptr<PosAdminController> listController;
    std::unique_ptr<AdminOrdersState> list;
    QList<std::shared_ptr<PosAdminController>> controllers;
    // Filled in step with controllers; the position in the list is how prepareGalleryAdminOrders
    // tells the panels apart.
    QList<std::shared_ptr<AdminOrderDetailState>> panels;
};

// Null until the first matching scene, which makes it the run-once flag as well; it is never
// deleted, so QML's pointers stay valid.
Pictures *pictures = nullptr;

void answerOrders(FakePosServer &server)
{
    const QByteArray base = "/api/v1/pos/admin/orders";
    // A handler instead of a fixed reply, because one path has two answers: a request with a
    // branch value gets a single draft order, and one without gets the page of five.
    server.setHandler("GET", base, [](const RecordedRequest &request) {
        if (!request.queryValue("branch").isEmpty())
            return answer(R"({"data":[{"id":40,"order_number":"1040","status":"draft","payment_status":"pending",
                "source":"pos","total":12.5,"customer_name":"Held at the bar","created_at":"2026-03-05T18:02:00Z"}],
                "meta":{"current_page":1,"last_page":1,"total":1}})");
        // The meta block claims 27 orders on 3 pages although five rows are sent, so the list has
        // further pages to offer. Tokens come both as a number (17) and as text ("L11-7"), and
        // some rows lack a token, customer or payment method.
        return answer(R"({"data":[
            {"id":41,"order_number":"1041","status":"pending","payment_status":"pending","source":"zomato","token":17,
             "type":"delivery","customer_name":"Ravi Kumar","total":38.4,"payment_method":"phonepe",
             "payment_hint":"Awaiting the PhonePe confirmation","created_at":"2026-03-05T18:10:00Z"},
            {"id":42,"order_number":"1042","status":"preparing","payment_status":"paid","source":"captain",
             "type":"dine_in","table_name":"T3","total":64,"payment_method":"card","created_at":"2026-03-05T17:48:00Z"},
            {"id":45,"order_number":"1045","status":"delivered","payment_status":"paid","source":"pos","token":"L11-7",
             "type":"takeaway","total":9.5,"payment_method":"cash","created_at":"2026-03-05T16:40:00Z"},
            {"id":43,"order_number":"1043","status":"ready","payment_status":"partial","source":"kiosk",
             "type":"takeaway","customer_name":"Meera","total":21.75,"payment_method":"cash",
             "payment_hint":"Collect the rest at pickup","created_at":"2026-03-05T17:30:00Z"},
            {"id":44,"order_number":"1044","status":"cancelled","payment_status":"refunded","source":"web",
             "type":"takeaway","customer_name":"Kabir","total":18,"created_at":"2026-03-05T16:55:00Z"}],
            "meta":{"current_page":1,"last_page":3,"total":27}})");
    });
    // The sums agree: lines of 24, 9.6 and 4.8 make 38.4, and 20 paid leaves 18.4, the amount of
    // the held attempt. Cash of 50 against 20 gives 30 change. The two failed attempts have the
    // same reason apart from letter case and outer spaces, so any grouping by reason has to
    // normalise the text.
    server.setReply("GET", base + "/41", answer(R"({"id":41,"order_number":"1041","token":17,"status":"pending",
        "payment_status":"partial","payment_method":"phonepe","total":38.4,"customer_name":"Ravi Kumar","type":"delivery",
        "created_at":"2026-03-05T18:10:00Z","total_paid":20,"remaining":18.4,
        "items":[{"name":"Paneer tikka","quantity":2,"line_total":24},{"name":"Garlic naan","quantity":3,"line_total":9.6,"notes":"Extra butter"},
                 {"name":"Mango lassi","quantity":1,"line_total":4.8}],
        "status_logs":[{"from_status":"draft","to_status":"pending","user":{"name":"Zomato"},"channel":"marketplace","created_at":"2026-03-05T18:10:00Z"}],
        "payments":[{"method":"cash","amount":20,"cash_tendered":50,"change_given":30,"created_at":"2026-03-05T18:12:00Z"}],
        "payment_attempts":[
          {"status":"failed","method":"phonepe","amount":38.4,"failure_reason":"Payment declined by bank","source":"pos_qr","created_at":"2026-03-05T18:11:00Z"},
          {"status":"failed","method":"phonepe","amount":38.4,"failure_reason":" payment declined by BANK ","source":"pos_qr","created_at":"2026-03-05T18:11:30Z"},
          {"status":"held","method":"phonepe","amount":18.4,"source":"pos_qr","created_at":"2026-03-05T18:14:00Z"}],
        "payment_status_logs":[{"from_status":"pending","to_status":"partial","user":{"name":"Maya Patel"},"channel":"pos","created_at":"2026-03-05T18:12:00Z"}]})"));
    // The refund is a second payment row with a positive 18, told apart by its method and not by
    // its sign; adding up the amounts blindly would give 36.
    server.setReply("GET", base + "/44", answer(R"({"id":44,"order_number":"1044","status":"cancelled","payment_status":"refunded",
        "can_reopen":true,"cancel_reason":"item_unavailable","cancel_note":"Out of paneer tonight","total":18,
        "customer_name":"Kabir","type":"takeaway","payment_method":"upi","created_at":"2026-03-05T16:55:00Z",
        "items":[{"name":"Paneer butter masala","quantity":1,"line_total":18}],
        "payments":[{"method":"upi","amount":18,"created_at":"2026-03-05T16:56:00Z"},{"method":"refund","amount":18,"note":"Refunded to the guest's UPI","created_at":"2026-03-05T17:05:00Z"}],
        "status_logs":[{"from_status":"pending","to_status":"cancelled","user":{"name":"Maya Patel"},"channel":"admin","note":"Guest agreed","created_at":"2026-03-05T17:04:00Z"}]})"));
    // One line with quantity 2 and line_total 64 equals the order total, so line_total covers the
    // whole line and not a single piece.
    server.setReply("GET", base + "/42", answer(R"({"id":42,"order_number":"1042","status":"delivered","payment_status":"paid",
        "payment_method":"card","total":64,"type":"dine_in","created_at":"2026-03-05T17:48:00Z",
        "items":[{"name":"Thali","quantity":2,"line_total":64}],
        "status_logs":[{"from_status":"ready","to_status":"delivered","user":{"name":"Sam Rivera"},"channel":"pos","created_at":"2026-03-05T18:20:00Z"}]})"));
}

// Builds the panel for one order id, runs its first load and stores it in pictures, which must
// already exist. A load still unfinished after ten seconds is stored all the same, so the
// positions of later panels do not shift.
std::shared_ptr<AdminOrderDetailState> panel(const char *key)
{
    // Each panel has a controller of its own, so what one order leaves in its controller is not
    // shared with the other panels.
    auto controller = std::make_shared<PosAdminController>(galleryAdminApi(), galleryAdminController());
    // The summary is empty, so the order's details have to come from the server's reply.
    auto state = std::make_shared<AdminOrderDetailState>(controller.get(), galleryAdminController(), QString::fromLatin1(key),
                                                         AdminOrderSummary{},
                                                         AdminOrderDetailState::Neighbours::standard(nullptr));
    // The sheet's own first load, run here: the scene shows its answer, not the load.
    state->start();
    // The loop reads loading() straight after start(), so it relies on start() raising that flag
    // before it returns.
    QDeadlineTimer deadline(10000);
    while (state->loading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    pictures->controllers << controller;
    pictures->panels << state;
    return state;
}

} // namespace

// A scene gets the objects only if its name starts with "AdminOrder" and a manager is signed in;
// without the session nothing is built and the names are null.
void prepareGalleryAdminOrders(QQmlEngine &engine, const QString &scene)
{
    const bool shown = scene.startsWith(u"AdminOrder") && galleryAdminController();
    if (shown && !pictures) {
        pictures = new Pictures;
        // The routes go in before the list and panels that request them. The server needs no null
        // test, since a controller exists only inside a gallery that also holds the server.
        answerOrders(*galleryAdminServer());
        pictures->listController = std::make_unique<PosAdminController>(galleryAdminApi(), galleryAdminController());
        pictures->list = std::make_unique<AdminOrdersState>(pictures->listController.get(), galleryAdminController());
        // This is a toggle, so it stays in the run-once block; repeating it for each scene could
        // undo it.
        pictures->list->togglePartner(QStringLiteral("zomato"));
        // The order of these three calls fixes the positions used below: order 41 at 0, 44 at 1
        // and 42 at 2.
        panel("41");
        panel("44");
        panel("42");
    }
    QQmlContext *context = engine.rootContext();
    // Smart pointers in pictures own these objects, so QML is told not to delete them. For a scene
    // that does not match, the object is replaced by null even though it still exists.
    const auto expose = [context, shown](const char *name, QObject *object) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), shown ? object : nullptr);
    };
    expose("adminOrders", pictures ? pictures->list.get() : nullptr);
    // value() gives a null pointer for a position that is not there, so this also works before any
    // panel has been built.
    expose("adminOrderPending", pictures ? pictures->panels.value(0).get() : nullptr);
    expose("adminOrderCancelled", pictures ? pictures->panels.value(1).get() : nullptr);
    expose("adminOrderDelivered", pictures ? pictures->panels.value(2).get() : nullptr);
}

#else

// No sample back office is built in this configuration, so scenes find the four names defined but
// null.
void prepareGalleryAdminOrders(QQmlEngine &engine, const QString &)
{
    for (const char *name : {"adminOrders", "adminOrderPending", "adminOrderCancelled", "adminOrderDelivered"})
        engine.rootContext()->setContextProperty(QString::fromLatin1(name), nullptr);
}

#endif
