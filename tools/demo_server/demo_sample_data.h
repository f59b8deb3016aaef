#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The sample restaurant that the demo server plays: one restaurant with two
// branches sharing one menu, two staff members and two register terminals per
// branch. Everything here is demo data; nothing of it is built into the app.
namespace demo {

struct StaffMember
{
    qint64 id = 0;
    QString name;
    QString role;
    QString email;
    QString password;
    QString pin; // empty: no POS PIN set
    QStringList permissions;
    QList<qint64> branchIds; // the first is the default branch
};

struct BranchInfo
{
    qint64 id = 0;
    QString name;
    QString address;
    // A branch whose menu is not set up yet: categories without items.
    bool emptyMenu = false;
};

inline constexpr qint64 restaurantId = 1;
QString restaurantName();

QList<StaffMember> staffMembers();
QList<BranchInfo> branches();

// The bootstrap's "restaurant" object: currency, taxes, service charge, ordering, tips.
QJsonObject restaurantJson();
// The bootstrap's "categories": 6 categories, 41 items with variants, modifier
// groups and Spanish translations; a few items carry scan codes and photos,
// one is switched off and one is outside its time slot.
QJsonArray menuCategories();
// The sample menu grown to this many items (a large chain's menu, for
// measuring): the sample categories, then generated categories of 100 items
// each with prices, scan codes, Spanish translations, and on every fourth
// item variants or modifier groups. At or below the sample's size: the sample.
QJsonArray menuCategories(int itemCount);
// The categories of a branch without a menu yet: two, both empty.
QJsonArray emptyMenuCategories();
// Demo photos served at "/media/demo/<name>.svg"; empty for an unknown name.
QByteArray mediaSvg(const QString &name);
// Item ids of the bootstrap's "popular_items".
QList<qint64> popularItemIds();
// The bootstrap's "pos_terminals" of a branch.
QJsonArray terminals(qint64 branchId);
// Table areas of a branch ({"id", "name", "sort_order"}) and its tables
// ({"id", "table_area_id", "name", "capacity", "sort_order"}), 8 in 2 areas.
QJsonArray tableAreas(qint64 branchId);
QJsonArray tables(qint64 branchId);
// The bootstrap's "languages".
QJsonObject languages();
// The customers the register's search finds ({"id", "name", "phone"}).
QList<QJsonObject> customers();

} // namespace demo
