/*
 * Builds the state objects behind the cart and payment pictures: option, discount and table
 * dialogs, cash, collect, split and QR payment. prepareGalleryTicket drops the state of the last
 * scene, lets makeState choose a new one from the scene name and publishes it as "sceneState";
 * panel scenes use the gallery register's cart, filled by fillTicket. The states get fixed values,
 * so a picture does not depend on a server. The controller and the quick pay settings are shared
 * between scenes and are set again where a scene needs it.
 */
#include "ticket_gallery.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include <QCoroTask>

#include "demo_server/demo_sample_data.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller.h"
#include "register_gallery.h"
#include "screens/cart/cart_quick_pay_layout_dialog_state.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/modifier_sheet_state.h"
#include "screens/cart/table_picker_sheet_state.h"
#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/collect_payment_sheet_state.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/payment/split_bill_sheet_state.h"
#include "services/pos_api.h"

namespace {

// The state now shown. It turns null if the object is deleted elsewhere, so the next scene does
// not delete it twice.
QPointer<QObject> current;
// Made by the first scene that needs it and then kept; scenes reset its contents and do not
// replace it.
CartQuickPaySettings *quickPay = nullptr;

// Returns the first item with this id, or an empty one if the menu has none, which is why callers
// test the variants and modifiers before they index them.
MenuItem demoItem(qint64 id)
{
    for (const QJsonValue &category : demo::menuCategories())
        for (const QJsonValue &item : category.toObject().value(QStringLiteral("menu_items")).toArray())
            if (item.toObject().value(QStringLiteral("id")).toInteger() == id)
                return MenuItem::fromJson(item.toObject());
    return {};
}

QList<PaymentGatewayOption> gateways()
{
    return {PaymentGatewayOption{QStringLiteral("phonepe"), QStringLiteral("PhonePe"), QStringLiteral("dynamic_qr")}};
}

// Takes the summary by value, so the coroutine has its own copy and does not depend on the
// caller's.
QCoro::Task<QJsonObject> cannedSummary(QJsonObject summary)
{
    co_return summary;
}

QCoro::Task<QJsonObject> failingSummary()
{
    throw PosApiException(QStringLiteral("The server could not be reached."));
    // Not reached, but it makes this function a coroutine: the exception is kept in the task and
    // comes out where the task is awaited, not where the function is called.
    co_return QJsonObject();
}

QObject *splitScene(const QString &scene)
{
    // The order of 48.60 is split into two halves of 24.30; the payments and remaining amounts
    // below follow from that.
    const QJsonObject order{{"id", 1042}, {"order_number", "1042"}, {"total", 48.6}, {"amount_due", 48.6}};
    SplitBillSheetState::FetchPayments fetch;
    if (scene == u"PaymentSplitFailed") {
        fetch = [](qint64) { return failingSummary(); };
    } else {
        const bool paid = scene == u"PaymentSplitPaid";
        // One card payment of 24.30 is there from the start; the paid scene adds the same in cash
        // and so reaches 48.60 with nothing remaining.
        QJsonArray payments{QJsonObject{{"method", "card"}, {"note", "Guest 1"}, {"amount", 24.3}}};
        if (paid)
            payments.append(QJsonObject{{"method", "cash"}, {"note", ""}, {"amount", 24.3}});
        const QJsonObject summary{{"payments", payments},
                                  {"total_paid", paid ? 48.6 : 24.3},
                                  {"remaining", paid ? 0.0 : scene == u"PaymentSplitMoved" ? 32.0 : 24.3},
                                  {"payment_status", paid ? "paid" : "partial"}};
        // Copies the summary into the lambda, because the state keeps the function after this one
        // has returned.
        fetch = [summary](qint64) { return cannedSummary(summary); };
    }
    // A dollar branch's gateway has a long name: the phone's record button still reads it whole.
    const QList<PaymentGatewayOption> offered =
        scene == u"PaymentSplitPhone"
            ? QList<PaymentGatewayOption>{PaymentGatewayOption{QStringLiteral("stripe"), QStringLiteral("Card by QR")}}
            : gateways();
    auto *state = new SplitBillSheetState(order, QStringLiteral("USD"), offered, nullptr, nullptr, fetch);
    if (scene == u"PaymentSplitReady") {
        // Half is filled in first and the cash received after it, so the 20 stands against an
        // amount already chosen.
        state->fillHalf();
        state->setTenderedText(QStringLiteral("20"));
    } else if (scene == u"PaymentSplitPhone") {
        state->fillHalf();
        state->selectMethod(QStringLiteral("stripe"));
    } else if (scene == u"PaymentSplitMoved") {
        // The order grew by 7.70 while the sheet was open: the total went from 48.60 to 56.30, so
        // the amount due went from 24.30 to 32.00. The summary above gives the same 32.00 as
        // remaining, and the two must stay equal.
        OrderDueMove move;
        move.shown = 24.3;
        move.now = 32.0;
        move.round = 2;
        move.order = QJsonObject{{"id", 1042}, {"total", 56.3}, {"amount_due", 32.0}};
        state->showDueMoved(move);
    }
    return state;
}

QObject *qrScene(const QString &scene)
{
    PosPaymentQrRequest request;
    request.currency = QStringLiteral("USD");
    // The unavailable picture's order has no payment session to show again.
    const bool unavailable = scene == u"PaymentQrUnavailable";
    // A dollar branch's QR leads to its gateway's card page.
    const bool card = scene == u"PaymentQrCard";
    request.gateways = {PaymentGatewayOption{QStringLiteral("stripe"), QStringLiteral("Card by QR")}};
    request.order.id = unavailable ? 1043 : 1042;
    request.order.orderNumber = unavailable ? QStringLiteral("1043") : QStringLiteral("1042");
    request.order.total = 48.6;
    request.order.amountDue = 48.6;
    // Without this part the request has no first payment, which is what sets the unavailable
    // picture apart.
    if (!unavailable) {
        PosOrderPaymentInfo info;
        info.gateway = card ? QStringLiteral("stripe") : QStringLiteral("phonepe");
        // The "Hurry" scene has 46 seconds left, the others a full five minutes.
        info.timeoutSeconds = scene == u"PaymentQrHurry" ? 46 : 300;
        info.amount = 48.6;
        PaymentQrData qr;
        // The amount inside either link is the order's 48.60, so a change of the total has to be
        // made here too.
        qr.upiUrl = card ? QStringLiteral("https://pay.kovra-demo.test/order/1042?amount=48.60&currency=USD")
                         : QStringLiteral("upi://pay?pa=kovrabistro@upi&pn=Kovra%20Bistro&am=48.60&cu=INR&tn=Order%201042");
        qr.payeeName = QStringLiteral("Kovra Bistro");
        info.qr = qr;
        request.initialPayment = info;
    }
    auto *state = new PosPaymentQrSheetState(request, {});
    // Comes after the request is complete, since the state is built from it.
    state->start();
    return state;
}

// Puts three lines with four items on the shared controller's cart: two wings with a note, one
// bruschetta and one burger.
void fillTicket(PosController &c, const QString &scene)
{
    // The controller is shared, so lines from the scene before would otherwise stay in the cart.
    c.clearCart();
    MenuItem wings = demoItem(104);
    CartLine first;
    first.item = wings;
    // Takes the second variant, at index 1, so there must be at least two; with fewer the line
    // goes in without a variant.
    if (wings.variants.size() > 1)
        first.variant = wings.variants.at(1);
    // The same rule for the second option of the first modifier group; the empty test has to come
    // first, because first() needs an element.
    if (!wings.modifiers.isEmpty() && wings.modifiers.first().options.size() > 1)
        first.modifiers = {wings.modifiers.first().options.at(1)};
    first.quantity = 2;
    first.notes = QStringLiteral("Sauce on the side");
    c.addToCart(first);
    CartLine bruschetta;
    bruschetta.item = demoItem(101);
    c.addToCart(bruschetta);
    CartLine burger;
    burger.item = demoItem(201);
    if (!burger.item.modifiers.isEmpty() && burger.item.modifiers.first().options.size() > 1)
        burger.modifiers = {burger.item.modifiers.first().options.at(1)};
    c.addToCart(burger);
    c.setCustomer(1, QStringLiteral("Meera Shah"));
    // Just this scene shows a discount, so the other panels draw the ticket without one.
    if (scene == u"CartPanelDesktop") {
        CartDiscount discount;
        discount.type = QStringLiteral("percent");
        discount.value = 10;
        c.setDiscount(discount);
    }
}

// Returns a new state without a parent, which the caller has to delete, or null for a scene that
// has none of its own, such as the cart panels. Full names are tested before the prefixes they
// begin with: "CartModifierOptionOff" would otherwise end in the "CartModifier" branch.
QObject *makeState(const QString &scene)
{
    if (scene == u"CartModifierOptionOff") {
        // Bacon switched off in the back office: marked, and not taken.
        MenuItem burger = demoItem(207);
        // Sets the flag on each option, so 5022 is the one that is off whatever the demo menu
        // says. The burger is a copy, so the menu itself does not change.
        for (MenuModifier &group : burger.modifiers)
            for (ModifierOption &option : group.options)
                option.isAvailable = option.id != 5022;
        auto *state = new ModifierSheetState(burger, galleryRegisterController());
        // An option that is on is taken first, then the one that is off is tried, so the picture
        // shows both outcomes.
        state->toggleOption(502, 5021);
        state->toggleOption(502, 5022);
        return state;
    }
    if (scene.startsWith(QLatin1String("CartModifier"))) {
        auto *state = new ModifierSheetState(demoItem(104), galleryRegisterController());
        state->selectVariant(1042);
        state->toggleOption(503, 5032);
        state->increment();
        return state;
    }
    if (scene == u"CartDiscount") {
        CartDiscount discount;
        discount.type = QStringLiteral("percent");
        discount.value = 10;
        discount.reason = QStringLiteral("Regular guest");
        // Ten percent of the 48.60 passed as the amount is 4.86.
        return new DiscountDialogState(QStringLiteral("USD"), discount, 48.6);
    }
    if (scene == u"CartDiscountNew")
        return new DiscountDialogState(QStringLiteral("USD"), std::nullopt, 48.6);
    if (scene == u"CartDiscountSign") {
        // A typed sign stays on screen and is refused under the field.
        auto *state = new DiscountDialogState(QStringLiteral("USD"), std::nullopt, 48.6);
        // The type is chosen before the text, so the -5 is typed as an amount and not as a
        // percentage.
        state->setType(QStringLiteral("amount"));
        state->setValueText(QStringLiteral("-5"));
        return state;
    }
    if (scene == u"CartQuickPayLayout") {
        if (!quickPay)
            quickPay = new CartQuickPaySettings();
        // Starts from the default, so the hidden button below is the one difference, whatever
        // earlier scenes did to the shared settings.
        quickPay->resetToDefault();
        quickPay->setVisible(QStringLiteral("upi"), false);
        return new CartQuickPayLayoutDialogState(quickPay);
    }
    if (scene.startsWith(QLatin1String("CartTablePicker"))) {
        auto *state = new TablePickerSheetState(nullptr);
        QJsonArray areas;
        QJsonArray all = demo::tables(1);
        QJsonArray busy;
        for (int i = 0; i < all.size(); ++i) {
            // toObject() gives a copy, so the changed tables are gathered in a list of their own
            // and the demo tables stay as they were.
            QJsonObject table = all.at(i).toObject();
            table.insert(QStringLiteral("status"), i % 3 == 1 ? "occupied" : (i == 4 ? "billing" : "available"));
            busy.append(table);
        }
        for (const QJsonValue &area : demo::tableAreas(1)) {
            QJsonObject a = area.toObject();
            QJsonArray tables;
            // Groups the changed tables by area id, so a table has the same status in its area as
            // in the flat list.
            for (const QJsonValue &t : busy)
                if (t.toObject().value(QStringLiteral("table_area_id")) == a.value(QStringLiteral("id")))
                    tables.append(t);
            a.insert(QStringLiteral("tables"), tables);
            areas.append(a);
        }
        // The flat list and the areas come from the same tables; the third list is empty, so a
        // table without a matching area would appear in the flat list alone.
        state->apply(QJsonObject{{"tables", busy}, {"table_areas", areas}, {"tables_without_area", QJsonArray()}});
        return state;
    }
    if (scene.startsWith(QLatin1String("PaymentCollect"))) {
        CollectPaymentSheetState::Config config;
        config.amountDue = 48.6;
        config.currency = QStringLiteral("USD");
        config.gateways = gateways();
        config.orderLabel = QStringLiteral("T4");
        config.summary = QStringLiteral("5 items");
        config.initialMode = CollectPaymentMode::full;
        return new CollectPaymentSheetState(config, nullptr);
    }
    if (scene.startsWith(QLatin1String("PaymentCash"))) {
        CashRegisterSheetState::Config config;
        config.amountDue = 37.5;
        config.currency = QStringLiteral("USD");
        config.gateways = gateways();
        config.orderLabel = QStringLiteral("Held ticket H-12");
        config.summary = QStringLiteral("3 items");
        config.payLaterAllowed = true;
        auto *state = new CashRegisterSheetState(config);
        // The tip is chosen before the received amount is typed. The 40 of the short scene is
        // above the 37.50 due, so it can only fall short through this tip.
        state->chooseTipPreset(1);
        // A decimal comma typed into Received stays as typed and is said under the field.
        state->setTenderedText(scene == u"PaymentCashShort"   ? QStringLiteral("40")
                               : scene == u"PaymentCashComma" ? QStringLiteral("1,25")
                                                              : QStringLiteral("50"));
        return state;
    }
    if (scene.startsWith(QLatin1String("PaymentSplit")))
        return splitScene(scene);
    if (scene.startsWith(QLatin1String("PaymentQr")))
        return qrScene(scene);
    // Not an error: the scene's QML then finds null under "sceneState".
    return nullptr;
}

} // namespace

void prepareGalleryTicket(QQmlEngine &engine, const QString &scene)
{
    // Deletion waits for the event loop, and "sceneState" is changed below before that, so QML is
    // not left with a deleted object.
    if (current)
        current->deleteLater();
    current = nullptr;
    QQmlContext *context = engine.rootContext();
    const bool ticketScene = scene.startsWith(QLatin1String("Cart")) || scene.startsWith(QLatin1String("Payment"));
    // Clears just "sceneState"; the controller and quick pay properties are left as they are for
    // other scenes.
    if (!ticketScene) {
        context->setContextProperty(QStringLiteral("sceneState"), nullptr);
        return;
    }
    QObject *state = makeState(scene);
    // This code deletes the state when the next scene comes, so the QML engine must not delete it
    // as well.
    if (state)
        QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    current = state;
    context->setContextProperty(QStringLiteral("sceneState"), state);
    // The panel scenes draw the gallery register's ticket.
    if (PosController *controller = galleryRegisterController()) {
        // When the register has started, prepareGalleryRegister sets "PosController" and
        // "CartQuickPaySettings" to null for cart and payment scenes, so it has to run before this
        // function, not after it.
        QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
        context->setContextProperty(QStringLiteral("PosController"), controller);
        // Just the scenes that draw the whole ticket refill the cart; the dialogs have their own
        // state and leave it as it is.
        if (scene.startsWith(QLatin1String("CartPanel")) || scene == u"CartTotalsDialog" || scene == u"CartWorkspaceSheet")
            fillTicket(*controller, scene);
    }
    if (!quickPay)
        quickPay = new CartQuickPaySettings();
    // The layout scene is left out because makeState has already reset the settings and hidden one
    // button; another reset would bring it back.
    if (scene != u"CartQuickPayLayout")
        quickPay->resetToDefault();
    context->setContextProperty(QStringLiteral("CartQuickPaySettings"), quickPay);
}
