#pragma once

#include <QObject>
#include <QSignalSpy>

#include <memory>

#include "providers/pos_controller_sale_helpers.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"
#include "utils/json_utils.h"
#include "support/toast_recorder.h"

// The orders sheet's state over a signed-in register on a loopback server,
// with the dialogs and payment sheets answered by the test.
namespace sheet_fixture {

using namespace sale_fixture;

inline const QByteArray recentPath = "/api/v1/pos/recent-orders";

inline QJsonObject sheetBootstrap()
{
    QJsonObject boot = menuBootstrap();
    QJsonObject restaurant = boot.value("restaurant").toObject();
    restaurant.insert("default_currency", "INR");
    boot.insert("restaurant", restaurant);
    boot.insert("current_shift", QJsonObject{{"id", 77}, {"opening_float", 100}});
    boot.insert("marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                                                    QJsonObject{{"provider", "magicpin"}, {"label", "Magicpin"}}});
    return boot;
}

inline QJsonObject page(const QJsonArray &orders, const QJsonObject &meta = {})
{
    QJsonObject data{{"orders", orders}};
    if (!meta.isEmpty())
        data.insert("meta", meta);
    return QJsonObject{{"data", data}};
}

inline QJsonObject order(qint64 id, const QString &status = QStringLiteral("pending"), QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("order_number", QString::number(1000 + id));
    extra.insert("status", status);
    return extra;
}

// What the scripted neighbours were asked, and what they answer.
struct Script
{
    QList<PosConfirmRequest> confirms;
    bool confirmAnswer = true;
    QList<std::pair<bool, std::optional<QString>>> cancelAsks;
    std::optional<PosCancelOrderResult> cancelAnswer;
    QList<CashRegisterRequest> cashAsks;
    std::optional<PaymentSubmission> cashAnswer;
    QList<CollectPaymentOrderRequest> collectAsks;
    CollectPaymentResult collectAnswer;
    // Heard as the sheet's full view would: the method, the tendered cash
    // and the amount it showed, here the order's amount due as asked.
    std::optional<PaymentSheetChoice> collectChoice;
    QList<PosPaymentQrRequest> qrAsks;
    std::optional<PosPaymentQrClose> qrAnswer;
    QList<AdminOrderSummary> detailSummaries;
    std::optional<QJsonObject> detailAnswer;
};

inline PosOrdersSheetNeighbours scripted(std::shared_ptr<Script> s)
{
    PosOrdersSheetNeighbours n;
    n.confirm = [s](PosConfirmRequest request) -> QCoro::Task<bool> {
        s->confirms.append(request);
        co_return s->confirmAnswer;
    };
    n.cancelOrder = [s](bool paid, std::optional<QString> amount) -> QCoro::Task<std::optional<PosCancelOrderResult>> {
        s->cancelAsks.append({paid, amount});
        co_return s->cancelAnswer;
    };
    n.cashRegister = [s](CashRegisterRequest request) -> QCoro::Task<std::optional<PaymentSubmission>> {
        s->cashAsks.append(request);
        co_return s->cashAnswer;
    };
    n.collectPayment = [s](PosController *, CollectPaymentOrderRequest request) -> QCoro::Task<CollectPaymentResult> {
        s->collectAsks.append(request);
        if (s->collectChoice && request.chosen) {
            PaymentSheetChoice choice = *s->collectChoice;
            const QJsonValue due = request.order.value(QStringLiteral("amount_due"));
            choice.amountDue = parseJsonDouble(json::isAbsent(due) ? request.order.value(QStringLiteral("total")) : due);
            request.chosen(choice);
        }
        co_return s->collectAnswer;
    };
    n.paymentQr = [s](PosPaymentQrRequest request) -> QCoro::Task<std::optional<PosPaymentQrClose>> {
        s->qrAsks.append(request);
        // As the real sheet: a paid close has queued the order's prints.
        if (s->qrAnswer && !s->qrAnswer->held && s->qrAnswer->order)
            PosPaymentQrSheetState::queuePaidPrints(request, s->qrAnswer->order);
        co_return s->qrAnswer;
    };
    n.orderDetail = [s](QJsonObject, qint64, AdminOrderSummary summary) -> QCoro::Task<std::optional<QJsonObject>> {
        s->detailSummaries.append(summary);
        co_return s->detailAnswer;
    };
    return n;
}

// The last toast shown, read from the record: a toast clears itself, and a
// loaded machine can pass its time before a test looks.
class ToastLayer
{
public:
    QString message() const { return recorder.last(); }
    bool isError() const { return recorder.lastIsError(); }

private:
    ToastRecorder recorder;
};

class SheetRig
{
public:
    Rig rig;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    RecordingPrintJobCoordinator &printJobs = rig.printJobs;
    std::unique_ptr<PosOrdersSheetState> state;
    ToastLayer toasts;
    FakeReply standing = FakeReply::json(200, page({}));
    QList<FakeReply> queued;

    SheetRig()
    {
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        rig.answerMe(profileJson(registerKeys, true));
        rig.answerBootstrap(sheetBootstrap());
        rig.make(PosControllerTimings{}); // its pollers stay out of the way
        // The payment drafts of the held list come from the back-office list.
        const QJsonObject noDrafts{{"data", QJsonArray()}, {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}}}};
        rig.server.setReply("GET", "/api/v1/admin/orders", FakeReply::json(200, noDrafts));
        rig.server.setReply("GET", "/api/v1/pos/admin/orders", FakeReply::json(200, noDrafts));
        posWait(rig.controller->initialize());
        // The register's own counters read the same list (5 a page, or the
        // floor 50 a page); they get an empty page and are left out of the record.
        rig.server.setHandler("GET", recentPath, [this](const RecordedRequest &request) {
            if (isRegisterCounter(request))
                return FakeReply::json(200, page({}));
            return queued.isEmpty() ? standing : queued.takeFirst();
        });
    }

    static bool isRegisterCounter(const RecordedRequest &request)
    {
        const QString perPage = request.queryValue("per_page");
        return perPage == u"5" || (perPage == u"50" && request.queryValue("filter") == u"floor");
    }

    // The sheet's standing answer, and answers taken one by one before it.
    void answer(const FakeReply &reply) { standing = reply; }
    void enqueue(const FakeReply &reply) { queued.append(reply); }

    PosController &controller() { return *rig.controller; }

    // Opens the sheet and waits for its first load to end.
    PosOrdersSheetState &open(const QString &tab, const QString &filter = QStringLiteral("today"),
                              bool deliveryOnly = false, PosOrdersSheetTimings timings = {},
                              std::optional<PosOrdersSheetNeighbours> neighbours = std::nullopt)
    {
        PosOrdersSheetOptions options;
        options.initialTab = tab;
        options.initialFilter = filter;
        options.deliveryOnly = deliveryOnly;
        state = std::make_unique<PosOrdersSheetState>(rig.controller.get(), &printJobs, options,
                                                      neighbours ? *neighbours : scripted(script), timings);
        state->start();
        settle();
        return *state;
    }

    // Waits until no load of the sheet runs.
    void settle()
    {
        QTRY_COMPARE_WITH_TIMEOUT(state->loadsInFlight(), 0, 5000);
    }

    QList<RecordedRequest> recentRequests() const
    {
        QList<RecordedRequest> mine = rig.server.requestsTo("GET", recentPath);
        mine.removeIf(isRegisterCounter);
        return mine;
    }

    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const QJsonObject &row : state->rows())
            ids << parseJsonInt(row.value("id"), -1);
        return ids;
    }
};

} // namespace sheet_fixture
