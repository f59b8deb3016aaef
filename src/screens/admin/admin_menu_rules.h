#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <QCoroTask>

#include "models/admin_models.h"
#include "services/pos_api.h"

// One candidate of the time-slot and modifier choosers of the menu forms.
struct AdminMenuPickerOption
{
    qint64 id = 0;
    QString title;
    QString detail; // may hold one line break
    bool live = false;

    static AdminMenuPickerOption fromTimeSlot(const AdminMenuTimeSlot &slot);
    static AdminMenuPickerOption fromModifier(const AdminMenuModifier &group);
    // The selection after a tap on id: the first occurrence goes, else the id is appended.
    static QList<qint64> tap(QList<qint64> selected, qint64 id);
    bool operator==(const AdminMenuPickerOption &) const = default;
};

struct AdminModifierOptionEditResult
{
    std::optional<qint64> id;
    QString name;
    double priceAdjustment = 0.0;
    bool isAvailable = true;
};

// What the modifier form closes with; the screen sends toBody().
struct AdminModifierEditResult
{
    QString name;
    bool isRequired = false;
    qint64 minSelections = 0;
    std::optional<qint64> maxSelections;
    QList<AdminModifierOptionEditResult> options;

    PosJsonBody toBody() const;
};

struct AdminMenuCategoryEditResult
{
    QString name;
    QString description;
    QList<qint64> chosenSlotIds;
    std::optional<PosMemoryFile> image;
};

struct AdminMenuItemEditResult
{
    QString name;
    std::optional<double> price; // none for a sized item: its sizes carry the prices

    QString description;
    QList<qint64> chosenSlotIds;
    QList<qint64> chosenModifierIds;
    std::optional<qint64> chosenCategoryId;
    std::optional<PosMemoryFile> image;
};

// What a menu form's Save hands its answer to: empty text once the server has
// taken it, else why not (the form then stays open with everything typed).
using AdminMenuCategorySubmit = std::function<QCoro::Task<QString>(AdminMenuCategoryEditResult)>;
using AdminMenuItemSubmit = std::function<QCoro::Task<QString>(AdminMenuItemEditResult)>;

// The menu editor's rules that need no screen.
namespace admin_menu {

// Full Unicode lower-casing of a trimmed query.
QString query(const QString &text);
bool textMatches(const QString &name, const std::optional<QString> &description, const QString &q);

// The handheld search: a category matching keeps all its items, else only the matching ones.
QList<AdminMenuCategory> handheldFilter(const QList<AdminMenuCategory> &categories, const QString &search);
// The desktop category and item searches; kept categories keep all their items.
QList<AdminMenuCategory> desktopVisible(const QList<AdminMenuCategory> &categories, const QString &categorySearch,
                                        const QString &itemSearch);
// The category the desktop pane shows: the selected one when visible, else the first.
std::optional<qsizetype> desktopSelection(const QList<AdminMenuCategory> &visible, std::optional<qint64> selectedId);
QList<AdminMenuItem> desktopItems(const AdminMenuCategory &category, const QString &itemSearch);
QString summary(const QList<AdminMenuCategory> &all, const QString &handheldSearch);
// The line under a handheld search: what it shows.
QString showingSummary(const QList<AdminMenuCategory> &shown);
QString scheduleLabel(const QList<qint64> &slotIds, const QList<AdminMenuTimeSlot> &timeSlots);

PosJsonBody itemBody(const AdminMenuItemEditResult &result, bool create, bool slotsAllowed, bool modifiersAllowed);

// How two item names are told the same: blanks trimmed and collapsed, accents
// folded, case ignored ("Crème  brûlée" is "creme brulee").
QString nameKey(const QString &name);
// Another item of that name (not the one with exceptId) and the category that
// holds it, the first in menu order; none when the name is free.
std::optional<std::pair<AdminMenuItem, AdminMenuCategory>> sameNamedItem(const QList<AdminMenuCategory> &categories,
                                                                         const QString &name,
                                                                         std::optional<qint64> exceptId);
PosJsonBody categoryBody(const AdminMenuCategoryEditResult &result, bool slotsAllowed);

// A decimal number as money is written ("12.5", "1,250.50" with commas grouping
// thousands); none for "12,5", "1e3", "nan", "inf".
std::optional<double> parsePrice(const QString &text);
// Signed decimal read as a price is; an empty field is 0; none when unreadable.
std::optional<double> parseAdjustment(const QString &text);
// Why a price (an option's price ± when signed) cannot be saved; empty when it can.
// No menu means a price below zero or finer than a cent.
QString priceRefusal(const QString &text, bool signedAdjustment);
// Signed whole number; none when unreadable.
std::optional<qint64> parseWhole(const QString &text);
QString priceText(double price); // 7 -> "7.00"
// An item's price in the lists as the register charges it: a sized item from its cheapest size.
QString listPrice(const AdminMenuItem &item, const QString &currencyCode);
// What the item form says in place of the price of a sized item; empty for an item without sizes.
QString sizedPriceNote(const AdminMenuItem &item, const QString &currencyCode);
QString adjustmentText(double value); // 0 -> "0", 2 -> "2.0", -0.75 -> "-0.75"

// The modifier groups screen.
QString rulesLabel(bool required, qint64 minSelections, std::optional<qint64> maxSelections);
int modifierColumns(qreal width);
QList<AdminMenuModifier> filterModifiers(const QList<AdminMenuModifier> &groups, const QString &search);
QString modifierSummary(const QList<AdminMenuModifier> &all, const QString &search);
// The form's answer laid over the group as the server holds it now: whatever the person left as the
// form showed it takes the current value, so a change made meanwhile (an import, another device) is
// not written back over; options added meanwhile are kept, ones removed meanwhile stay gone unless edited.
AdminModifierEditResult onCurrentGroup(const AdminMenuModifier &opened, const AdminModifierEditResult &edited,
                                       const AdminMenuModifier &current);

// The setup guide's layout.
struct GuideLayout
{
    int columns = 1;
    qreal margin = 20;
    qreal cardWidth = 0;
    bool compact = false;
    qreal cardHeight = 510;
    qreal topHeight = 160;
};
GuideLayout guideLayout(qreal width, qreal textScale = 1.0);
// How much larger than the usual the platform draws text (at least 1).
qreal platformTextScale();

// A drop in a reorderable list: newIndex counts the moved entry still in place.
template <typename T>
QList<T> moved(QList<T> list, int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= list.size() || newIndex < 0 || newIndex > list.size())
        return list;
    T entry = list.takeAt(oldIndex);
    list.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, entry);
    return list;
}

} // namespace admin_menu

// The same rules for QML ("AdminMenuKit").
class AdminMenuKit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal textScale READ textScale CONSTANT)

public:
    static AdminMenuKit *instance();

    // {columns, margin, cardWidth, compact, cardHeight, topHeight}
    Q_INVOKABLE QVariantMap guideLayout(qreal width, qreal textScale = 1.0) const;
    qreal textScale() const { return admin_menu::platformTextScale(); }
    Q_INVOKABLE int modifierColumns(qreal width) const { return admin_menu::modifierColumns(width); }
    // The style sheet's Generate: "" when the choice stands, else the refusal.
    Q_INVOKABLE QString styleRefusal(const QString &style, const QString &words) const;

private:
    using QObject::QObject;
};
