/*
 * Turns a scene's name into a filled page state and hands it to QML as "customerPageScene". The
 * name's prefix picks a builder, and words further on in the name, such as "Offline" or "Pin",
 * vary what that builder fills in. The builders close the page state before filling it, so the
 * sample data stays as set. One state is held at a time, and preparing the next scene schedules
 * the previous one for deletion.
 */
#include "customer_pages_gallery.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include "screens/customer_display/cart_mirror_page_state.h"
#include "screens/customer_display/dqr222_advertisement_page_state.h"
#include "screens/customer_display/order_board_page_state.h"

namespace {

// Clears itself when the state is destroyed, so the next scene never calls deleteLater() on a
// dangling pointer.
QPointer<QObject> current;

// A fixed clock, so that a picture showing the time does not change from run to run.
QDateTime noon()
{
    return QDateTime(QDate(2025, 3, 3), QTime(12, 4, 31));
}

CustomerDisplayOrder order(const QString &token)
{
    return CustomerDisplayOrder{token, token, token, QString()};
}

QObject *boardState(const QString &scene)
{
    auto *state = new OrderBoardPageState({}, nullptr);
    state->setClock(noon);
    state->close(); // a picture: nothing polls
    CustomerDisplayState shown;
    shown.isLoading = false;
    shown.restaurantName = QStringLiteral("Spice Route Kitchen & Bar");
    shown.branchName = QStringLiteral("Indiranagar");
    shown.restaurantSlug = QStringLiteral("spice-route");
    shown.branchId = 1;
    shown.terminalCode = QStringLiteral("POS-11");
    for (const char *token : {"118", "119", "121", "122", "123", "125", "126"})
        shown.preparing << order(QString::fromLatin1(token));
    for (const char *token : {"120", "117", "114", "115", "116"})
        shown.ready << order(QString::fromLatin1(token));
    // Only the message is added: the order lists stay filled, as on a board that loses its server
    // after a good poll.
    if (scene.contains(u"Offline"))
        shown.errorMessage = QStringLiteral("Customer display is waiting for the server.");
    if (scene.contains(u"Empty")) {
        shown.preparing.clear();
        shown.ready.clear();
    }
    state->controller().showStateForTesting(shown);
    if (scene.contains(u"Pin")) {
        // Refuses whatever PIN is typed. The lambda captures nothing, so its coroutine depends on
        // no outside object.
        state->setPinCheck([](QString) -> QCoro::Task<QString> { co_return QStringLiteral("Incorrect PIN"); });
    }
    return state;
}

QObject *cartState(const QString &scene)
{
    auto *state = new CartMirrorPageState({}, nullptr, std::nullopt, std::nullopt);
    state->setClock(noon);
    state->close();
    CustomerDisplayState shown;
    shown.isLoading = false;
    shown.restaurantName = QStringLiteral("Spice Route");
    shown.branchName = QStringLiteral("Indiranagar");
    shown.terminalCode = QStringLiteral("POS-11");
    if (!scene.contains(u"Empty")) {
        shown.cart.items = {CustomerCartItem{QStringLiteral("Paneer Tikka"), 2, 240, std::nullopt,
                                             {QStringLiteral("Extra spicy"), QStringLiteral("Mint chutney")}},
                            CustomerCartItem{QStringLiteral("Garlic Naan with butter and a very long description that wraps"), 3, 60, std::nullopt, {}},
                            CustomerCartItem{QStringLiteral("Masala Chai"), 1, 40, std::nullopt, {}}};
        // The lines add up to this: 2 × 240 + 3 × 60 + 1 × 40 = 700. Change them together; the
        // total is 35 more.
        shown.cart.subtotal = 700;
        shown.cart.total = 735;
        shown.cart.currency = QStringLiteral("INR");
    }
    // Tested apart from "Empty", so "CartMirrorEmptyError" gets both an empty cart and the
    // message.
    if (scene.contains(u"Error"))
        shown.errorMessage = QStringLiteral("Customer display terminal token is missing.");
    state->controller().showStateForTesting(shown);
    return state;
}

QObject *mediaState(const QString &scene)
{
    auto *state = new Dqr222AdvertisementPageState();
    state->close();
    if (scene.contains(u"Empty")) {
        state->showListsForTesting({}, {});
        return state;
    }
    state->showListsForTesting({{"1.jpeg", 41250}, {"2.jpeg", 38911}, {"3.jpeg", 52004}, {"offer_weekend.jpeg", 61440}},
                               {{"Welcome.MP3", 18432}, {"success.mp3", 9216}, {"jingle.mp3", 30720}});
    return state;
}

} // namespace

void prepareGalleryCustomerPages(QQmlEngine &engine, const QString &scene)
{
    // Deletion is deferred, so the old state still exists until the context property below has
    // moved off it.
    if (current)
        current->deleteLater();
    QObject *state = nullptr;
    if (scene.startsWith(QLatin1String("OrderBoard")))
        state = boardState(scene);
    else if (scene.startsWith(QLatin1String("CartMirror")))
        state = cartState(scene);
    else if (scene.startsWith(QLatin1String("DqrImages")))
        state = mediaState(scene);
    current = state;
    engine.rootContext()->setContextProperty(QStringLiteral("customerPageScene"), state);
}
