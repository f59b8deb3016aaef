/*
 * Builds a menu as JSON and brings a register up on it against the fake server. The builders nest:
 * item() objects go into categories(), those into bootstrap(), and start() serves the result and
 * waits until the controller has initialized. Ids, names and prices are fixed, because the tests
 * look for them by value. A test that needs another menu passes its own categories or popular
 * items to bootstrap() and hands the result to start().
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "providers/pos_controller_fixture.h"

// A small menu for the catalog's tests: two categories, items in every
// sale state, with variants, options and photos.
namespace catalog_fixture {

// The extra keys go in last and replace a key of the same name, so extra can also override the id,
// name or price.
inline QJsonObject item(qint64 id, const QString &name, double price, const QJsonObject &extra = {})
{
    QJsonObject object{{"id", id}, {"name", name}, {"price", price}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The live flag is set outright, without hours, so the result does not hang on the time of the
// run.
inline QJsonObject offSchedule()
{
    return QJsonObject{{"schedule", QJsonObject{{"mode", "scheduled"}, {"is_live_now", false}}}};
}

// Ids count up from 901: variants({80, 120}) gives 901 "Size 1" at 80 and 902 "Size 2" at 120.
inline QJsonArray variants(std::initializer_list<double> prices)
{
    QJsonArray list;
    int n = 0;
    for (const double price : prices) {
        ++n;
        list.append(QJsonObject{{"id", 900 + n}, {"name", QStringLiteral("Size %1").arg(n)}, {"price", price}});
    }
    return list;
}

inline QJsonArray modifiers()
{
    return QJsonArray{QJsonObject{
        {"id", 77}, {"name", "Extras"}, {"options", QJsonArray{QJsonObject{{"id", 771}, {"name", "Cheese"}, {"price_adjustment", 1}}}}}};
}

// Ids: 1 Paneer Tikka (veg), 2 Masala Dosa (variants), 3 Lassi (off its slot),
// 4 Soup (switched off), 5 Burger (options); 6 Tea in the second category.
inline QJsonArray categories()
{
    const QJsonArray first{
        item(1, "Paneer Tikka", 120, {{"item_type", "veg"}}),
        item(2, "Masala Dosa", 100, {{"variants", variants({80, 120})}}),
        item(3, "Lassi", 60, offSchedule()),
        item(4, "Soup", 90, {{"is_available", false}}),
        item(5, "Burger", 150, {{"modifiers", modifiers()}}),
    };
    const QJsonArray second{item(6, "Tea", 20, {{"item_type", "drink"}})};
    return QJsonArray{QJsonObject{{"id", 11}, {"name", "Mains"}, {"items", first}},
                      QJsonObject{{"id", 12}, {"name", "Drinks"}, {"items", second}}};
}

inline QJsonObject bootstrap(const QJsonArray &cats = categories(), const QJsonArray &popular = {})
{
    QJsonObject boot = ctl_fixture::bootstrapJson({"access_pos"});
    boot.insert("categories", cats);
    boot.insert("popular_items", popular);
    return boot;
}

// The ready register over the given bootstrap.
inline PosController &start(ctl_fixture::Rig &rig, const QJsonObject &boot = bootstrap(),
                            const QStringList &permissions = {"access_pos"})
{
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(ctl_fixture::profileJson(permissions, true));
    // The permissions argument replaces the list in boot, so the profile and the bootstrap answer
    // agree.
    QJsonObject answered = boot;
    answered.insert("permissions", QJsonArray::fromStringList(permissions));
    rig.answerBootstrap(answered);
    PosController &controller = rig.make();
    posWait(controller.initialize());
    return controller;
}

} // namespace catalog_fixture
