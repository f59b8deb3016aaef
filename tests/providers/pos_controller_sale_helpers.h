/*
 * Signs a register in over a three-item menu and builds cart lines from the menu the controller
 * parsed, not from the JSON. signInWithMenu has to succeed first, because menuLine and fillCart
 * read the controller's bootstrap. fillCart and expectedItems describe one cart from two sides,
 * the lines added and the order items expected, so a change to one needs the same change in the
 * other.
 */
#pragma once

#include <QRegularExpression>

#include "pos_controller_fixture.h"

// A signed-in register with a small menu, and cart lines taken from it.
namespace sale_fixture {

using namespace ctl_fixture;

inline const QByteArray ordersPath = "/api/v1/pos/orders";
inline const QByteArray parkPath = "/api/v1/pos/orders/park";
inline const QStringList registerKeys{"access_pos"};

inline const QString blockedOffline =
    QStringLiteral("This payment method needs a network connection. Use cash or another offline method.");

// `rest` brings its own slash: orderPath(5, "/x") gives "/api/v1/pos/orders/5/x".
inline QByteArray orderPath(qint64 id, const char *rest = "")
{
    return ordersPath + "/" + QByteArray::number(id) + rest;
}

// Item 11 has two variants, item 12 a group of two options, item 13 nothing.
inline QJsonObject menuBootstrap(const QStringList &permissions = registerKeys)
{
    QJsonObject boot = bootstrapJson(permissions);
    // Ids do not overlap between items, variants and options, so an id passed in the wrong place
    // matches nothing instead of picking a neighbour.
    const QJsonArray items{
        QJsonObject{{"id", 11},
                    {"name", "Biryani"},
                    {"price", 10},
                    {"variants", QJsonArray{QJsonObject{{"id", 7}, {"name", "Large"}, {"price", 15}},
                                            QJsonObject{{"id", 8}, {"name", "Small"}, {"price", 9}}}}},
        QJsonObject{{"id", 12},
                    {"name", "Lassi"},
                    {"price", 4},
                    {"modifiers",
                     QJsonArray{QJsonObject{{"id", 3},
                                            {"name", "Extras"},
                                            {"options", QJsonArray{QJsonObject{{"id", 31}, {"name", "Mint"},
                                                                               {"price_adjustment", 0.5}},
                                                                   QJsonObject{{"id", 32}, {"name", "Honey"},
                                                                               {"price_adjustment", 1}}}}}}}},
        QJsonObject{{"id", 13}, {"name", "Naan"}, {"price", 2}},
    };
    boot.insert("categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "Mains"}, {"menu_items", items}}});
    return boot;
}

// The menu above after the back office moved Naan's price: a new menu revision.
inline QJsonObject menuBootstrapWithNaanAt(double price, const QStringList &permissions = registerKeys)
{
    QJsonObject boot = menuBootstrap(permissions);
    // Qt's JSON getters return copies, so the edited item list has to be put back level by level:
    // into its category, the category list and then the bootstrap.
    QJsonArray categories = boot.value("categories").toArray();
    QJsonObject mains = categories.at(0).toObject();
    QJsonArray items = mains.value("menu_items").toArray();
    // Replaces by position: index 2 is Naan only as long as menuBootstrap keeps its order.
    items.replace(2, QJsonObject{{"id", 13}, {"name", "Naan"}, {"price", price}});
    mains.insert("menu_items", items);
    categories.replace(0, mains);
    boot.insert("categories", categories);
    // menuBootstrap has no "sync" entry, so this revision differs from the first menu's lack of
    // one.
    boot.insert("sync", QJsonObject{{"menu_revision", "m2"}});
    return boot;
}

inline PosControllerTimings saleTimings()
{
    PosControllerTimings timings = fastTimings();
    timings.placedNotice = std::chrono::milliseconds(60);
    return timings;
}

// The stored session resumed into the ready register, over the menu above.
inline void signInWithMenu(Rig &rig, const QStringList &permissions = registerKeys)
{
    // Repeats the steps of startSignedIn because calling that would script the bare bootstrap and
    // lose the menu.
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson(permissions, true));
    rig.answerBootstrap(menuBootstrap(permissions));
    if (!rig.controller)
        rig.make(saleTimings());
    posWait(rig.controller->initialize());
    QCOMPARE(rig.controller->phase(), PosAppPhase::ready);
    // menuLine dereferences the bootstrap without a check, so a missing one has to show up here.
    QVERIFY(rig.controller->bootstrap());
}

// Unknown ids are not reported: an unknown item leaves the line's item as constructed, an unknown
// variant leaves no variant chosen, and an unknown option is skipped. Only variants and options of
// the found item are searched, so variant 7 with item 12 matches nothing.
inline CartLine menuLine(const PosController &controller, qint64 itemId, std::optional<qint64> variantId = std::nullopt,
                         const QList<qint64> &optionIds = {}, qint64 quantity = 1)
{
    CartLine line;
    for (const MenuCategory &category : controller.bootstrap()->categories) {
        for (const MenuItem &item : category.items) {
            if (item.id == itemId)
                line.item = item;
        }
    }
    for (const MenuVariant &variant : line.item.variants) {
        if (variantId && variant.id == *variantId)
            line.variant = variant;
    }
    // The outer loop follows the caller's list, so {32, 31} puts Honey before Mint, and an id
    // given twice is added twice.
    for (qint64 optionId : optionIds) {
        for (const MenuModifier &group : line.item.modifiers) {
            for (const ModifierOption &option : group.options) {
                if (option.id == optionId)
                    line.modifiers.append(option);
            }
        }
    }
    line.quantity = quantity;
    return line;
}

// Biryani Large x2 and a Lassi with both options.
inline void fillCart(PosController &controller)
{
    controller.addToCart(menuLine(controller, 11, 7, {}, 2));
    controller.addToCart(menuLine(controller, 12, std::nullopt, {31, 32}));
}

// Lists ids and quantities without prices, in cart order. A line without a variant or modifiers
// leaves the key out; Qt's JSON comparison treats a null value as different from a missing key.
inline QJsonArray expectedItems()
{
    return QJsonArray{
        QJsonObject{{"menu_item_id", 11}, {"variant_id", 7}, {"quantity", 2}},
        QJsonObject{{"menu_item_id", 12},
                    {"quantity", 1},
                    {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 31}, {"quantity", 1}},
                                             QJsonObject{{"modifier_option_id", 32}, {"quantity", 1}}}}},
    };
}

// Accepts lower-case text without braces only, so QUuid's default braced form fails. The 13th hex
// digit must be the version, 4, and the 17th must be 8, 9, a or b, which is the variant.
inline bool isVersion4Uuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// Read from the recorded request, so a test checks what went over the wire and not what the
// controller holds.
inline QString sentKey(const RecordedRequest &request)
{
    return QString::fromUtf8(request.header("Idempotency-Key"));
}

} // namespace sale_fixture
