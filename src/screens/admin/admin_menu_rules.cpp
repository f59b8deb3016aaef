/*
 * Holds the menu editor's logic apart from any screen: searching categories and modifier groups,
 * wording counts and prices, reading typed numbers, building request bodies and sizing the setup
 * guide. The functions take their data as arguments and return new values, so the caller's lists
 * stay as they were. Searches go through query() first and then a contains test on lower-cased
 * text. Typed prices go through readDecimal(), and priceRefusal() adds the limits on top. A
 * modifier form's answer can be laid over the server's present group with onCurrentGroup() before
 * toBody() turns it into JSON. AdminMenuKit passes a few of these rules on to QML.
 */
#include "screens/admin/admin_menu_rules.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "l10n/pos_translation_store.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/payment/money_input.h"
#include "utils/formatting.h"
#include "utils/text_fold.h"

namespace {

// Looks a text up by key, with the English words as the fallback. The English is decoded as UTF-8
// because some phrases hold characters such as "·"; keys are plain Latin-1.
QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// True only when the active language has a catalogue and its text for the key is not blank.
// showingSummary() and countInFrame() use this to keep one phrase in one language.
bool translated(const char *key)
{
    const PosTranslationStore &store = PosTranslationStore::instance();
    const std::optional<PosTextCatalog> catalog = store.catalogFor(store.activeCode());
    return catalog && !catalog->value(QString::fromLatin1(key)).trimmed().isEmpty();
}

QString n(qsizetype value)
{
    return QString::number(value);
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (const qint64 id : ids)
        out.append(id);
    return out;
}

// Turns an empty text into an explicit JSON null, so the key is still present in the body when the
// person clears a description.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

AdminMenuPickerOption AdminMenuPickerOption::fromTimeSlot(const AdminMenuTimeSlot &slot)
{
    static const char *const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QString days;
    // An empty day list means no restriction, so it reads as every day rather than as no day.
    if (slot.daysOfWeek.isEmpty()) {
        days = QStringLiteral("Every day");
    } else {
        QStringList picked;
        for (const qint64 day : slot.daysOfWeek) {
            // Days count from 0 for Sunday to 6 for Saturday. The check keeps any other number
            // from reading past the end of names.
            if (day >= 0 && day <= 6)
                picked.append(QString::fromLatin1(names[day]));
        }
        days = picked.join(QStringLiteral(", "));
    }
    return {slot.id, slot.name, slot.windowLabel() + QStringLiteral(" · ") + days, slot.isLive};
}

AdminMenuPickerOption AdminMenuPickerOption::fromModifier(const AdminMenuModifier &group)
{
    QString detail = group.summaryLabel();
    QStringList names;
    for (const AdminMenuModifierOption &option : group.options) {
        if (!option.name.trimmed().isEmpty())
            names.append(option.name.trimmed());
    }
    // The line break is added only with at least one named option, so a group whose options are
    // all blank keeps a single-line detail.
    if (!names.isEmpty())
        detail += QStringLiteral("\nOptions: ") + names.join(QStringLiteral(", "));
    return {group.id, group.name, detail, false};
}

// Works on its own copy of the selection, so the caller must store the returned list. Ids stay in
// the order they were tapped: [3, 5] with a tap on 3 gives [5], and a second tap gives [5, 3].
QList<qint64> AdminMenuPickerOption::tap(QList<qint64> selected, qint64 id)
{
    const qsizetype at = selected.indexOf(id);
    if (at >= 0)
        selected.removeAt(at);
    else
        selected.append(id);
    return selected;
}

PosJsonBody AdminModifierEditResult::toBody() const
{
    QList<PosJsonBody> optionBodies;
    for (const AdminModifierOptionEditResult &option : options) {
        PosJsonBody body;
        // The id goes through addIfGiven because an option newly typed in the form has none yet;
        // the other three fields are set for every option.
        body.addIfGiven(QStringLiteral("id"), option.id)
            .add(QStringLiteral("name"), option.name)
            .add(QStringLiteral("price_adjustment"), option.priceAdjustment)
            .add(QStringLiteral("is_available"), option.isAvailable);
        optionBodies.append(body);
    }
    return PosJsonBody()
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("is_required"), isRequired)
        .add(QStringLiteral("min_selections"), minSelections)
        .add(QStringLiteral("max_selections"),
             maxSelections ? QJsonValue(*maxSelections) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("options"), optionBodies);
}

namespace admin_menu {

// Search functions must pass their text through here before matching: lowerContains() lower-cases
// only the searched text, so a query with capitals would miss in its slower branch.
QString query(const QString &text)
{
    return text.trimmed().toLower();
}

namespace {

// QtPrivate is not part of Qt's public API, so this wrapper is the one place to change if a Qt
// upgrade moves the function.
bool ascii(QStringView text)
{
    return QtPrivate::isAscii(text); // Qt's vectorised scan
}

// Lower-casing all of a 20,000-item menu per keystroke is too slow; for ASCII
// on both sides a case-insensitive test is the same and allocates nothing.
bool lowerContains(const QString &text, const QString &q, bool asciiQuery)
{
    // Both sides must be ASCII for the shortcut. Beyond ASCII the two tests can differ: a
    // case-insensitive search folds "ſ" to "s", while toLower() leaves it alone.
    if (asciiQuery && ascii(text))
        return text.contains(q, Qt::CaseInsensitive);
    return text.toLower().contains(q);
}

} // namespace

// Expects q as query() returns it. An empty q would match everything, so callers deal with that
// case before they get here. The query is scanned for ASCII once and the answer serves both name
// and description.
bool textMatches(const QString &name, const std::optional<QString> &description, const QString &q)
{
    const bool asciiQuery = ascii(q);
    return lowerContains(name, q, asciiQuery) || (description && lowerContains(*description, q, asciiQuery));
}

QString nameKey(const QString &name)
{
    return searchFold(name.simplified());
}

std::optional<std::pair<AdminMenuItem, AdminMenuCategory>> sameNamedItem(const QList<AdminMenuCategory> &categories,
                                                                         const QString &name,
                                                                         std::optional<qint64> exceptId)
{
    const QString key = nameKey(name);
    // A blank name is never a duplicate; without this, two items with blank names would count as
    // the same.
    if (key.isEmpty())
        return std::nullopt;
    for (const AdminMenuCategory &category : categories) {
        for (const AdminMenuItem &item : category.items) {
            // Pass the id of the item being edited as exceptId, or it would be found as its own
            // duplicate. With no exceptId, as for a new item, any item that has an id is compared.
            // The returned pair holds copies, so it does not depend on the list staying alive.
            if (item.id != exceptId && nameKey(item.name) == key)
                return std::pair(item, category);
        }
    }
    return std::nullopt;
}

QList<AdminMenuCategory> handheldFilter(const QList<AdminMenuCategory> &categories, const QString &search)
{
    const QString q = query(search);
    // A blank search returns the menu untouched, including categories without items, which a real
    // search drops unless their own text matches.
    if (q.isEmpty())
        return categories;
    QList<AdminMenuCategory> out;
    for (const AdminMenuCategory &category : categories) {
        if (textMatches(category.name, category.description, q)) {
            out.append(category);
            continue;
        }
        // Copy items only once one is dropped: a broad query keeps most of the menu.
        std::optional<QList<AdminMenuItem>> items;
        for (qsizetype i = 0; i < category.items.size(); ++i) {
            const AdminMenuItem &item = category.items[i];
            const bool match = textMatches(item.name, item.description, q);
            // The first miss starts the copy with everything before it. For items A, B, C where
            // only B fails, items is unset after A, becomes [A] at B, and then takes C. A miss at
            // the very first item leaves a set but empty list, which is not the same as unset.
            if (!match && !items)
                items = category.items.first(i);
            else if (match && items)
                items->append(item);
        }
        // Still unset means no item failed, so the category can go out as it is. An empty category
        // also ends up here and is left out, since nothing in it matched.
        if (!items) {
            if (!category.items.isEmpty())
                out.append(category);
            continue;
        }
        // A set but empty list means every item failed, so the category has nothing to show.
        if (items->isEmpty())
            continue;
        AdminMenuCategory kept = category;
        kept.items = *items;
        out.append(kept);
    }
    return out;
}

// Both searches must pass. Unlike handheldFilter(), a category whose name matches the item search
// is not kept for that: the item search looks at items alone.
QList<AdminMenuCategory> desktopVisible(const QList<AdminMenuCategory> &categories, const QString &categorySearch,
                                        const QString &itemSearch)
{
    const QString cq = query(categorySearch);
    const QString iq = query(itemSearch);
    QList<AdminMenuCategory> out;
    for (const AdminMenuCategory &category : categories) {
        if (!cq.isEmpty() && !textMatches(category.name, category.description, cq))
            continue;
        // none_of is true for an empty list, so a category without items disappears as soon as an
        // item search is typed.
        if (!iq.isEmpty()
            && std::none_of(category.items.cbegin(), category.items.cend(),
                            [&](const AdminMenuItem &item) { return textMatches(item.name, item.description, iq); }))
            continue;
        out.append(category);
    }
    return out;
}

// The result is a position in visible, not a category id, so it holds only for that very list and
// must be worked out again after each filter change.
std::optional<qsizetype> desktopSelection(const QList<AdminMenuCategory> &visible, std::optional<qint64> selectedId)
{
    if (visible.isEmpty())
        return std::nullopt;
    if (selectedId) {
        for (qsizetype i = 0; i < visible.size(); ++i) {
            if (visible[i].id == *selectedId)
                return i;
        }
    }
    // Reached with no selection, or when the search has hidden the selected category; the list is
    // known to be non-empty here.
    return 0;
}

// Uses the same match as desktopVisible(), so with the same item search a category that is visible
// there has at least one item here.
QList<AdminMenuItem> desktopItems(const AdminMenuCategory &category, const QString &itemSearch)
{
    const QString q = query(itemSearch);
    if (q.isEmpty())
        return category.items;
    QList<AdminMenuItem> out;
    for (const AdminMenuItem &item : category.items) {
        if (textMatches(item.name, item.description, q))
            out.append(item);
    }
    return out;
}

// A count in words for a frame in the given language state, from the count
// key of one when that is in the same state, else from the plural key; none
// when neither is, so a phrase never reads in two languages.
std::optional<QString> countInFrame(const char *key, const char *one, const char *many, qsizetype count,
                                    bool frameTranslated)
{
    // The singular has a key of its own, formed by a suffix: "adminMenuItemCount" becomes
    // "adminMenuItemCountOne". The byte array must stay alive while constData() is in use.
    const QByteArray oneKey = QByteArray(key) + "One";
    if (count == 1 && translated(oneKey.constData()) == frameTranslated)
        return admin_kit::countText(key, one, many, count);
    // Also serves a count of one whose singular key is in the other language state. Returning none
    // below makes showingSummary() fall back to its bare-number phrase.
    if (translated(key) == frameTranslated)
        return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(many),
                                         {{QStringLiteral("n"), QString::number(count)}});
    return std::nullopt;
}

QString showingSummary(const QList<AdminMenuCategory> &shown)
{
    qsizetype items = 0;
    for (const AdminMenuCategory &category : shown)
        items += category.items.size();
    // Captures by reference, so it must be called only after the loop above has finished adding up
    // items.
    const auto bare = [&] {
        return t("adminMenuShowing", "Showing {cats} categories · {items} items",
                 {{QStringLiteral("cats"), QString::number(shown.size())},
                  {QStringLiteral("items"), QString::number(items)}});
    };
    // The catalogue's key takes bare numbers; a count of one reads through
    // the count texts instead, under a key of its own, unless only the
    // bare-number key is translated: a translation beats English words.
    const bool one = shown.size() == 1 || items == 1;
    const bool countsTranslated = translated("adminMenuShowingCounts");
    // With 1 category and 5 items and none of the keys translated, this goes on to "Showing 1
    // category · 5 items". If only the bare-number key is translated, its translated phrase is
    // used instead. With 2 categories and 5 items the bare form is right in any case.
    if (!one || (translated("adminMenuShowing") && !countsTranslated))
        return bare();
    const std::optional<QString> cats =
        countInFrame("adminMenuCategoryCount", "1 category", "{n} categories", shown.size(), countsTranslated);
    const std::optional<QString> itemsText =
        countInFrame("adminMenuItemCount", "1 item", "{n} items", items, countsTranslated);
    // Both halves are needed; if either is missing in the frame's language, the whole line goes
    // back to bare numbers.
    if (!cats || !itemsText)
        return bare();
    return t("adminMenuShowingCounts", "Showing {cats} · {items}",
             {{QStringLiteral("cats"), *cats}, {QStringLiteral("items"), *itemsText}});
}

QString summary(const QList<AdminMenuCategory> &all, const QString &handheldSearch)
{
    // While a search is on, the line describes what the filter leaves. Otherwise it covers the
    // whole menu, and unavailable items are counted in inactive categories too.
    if (!handheldSearch.trimmed().isEmpty())
        return showingSummary(handheldFilter(all, handheldSearch));
    qsizetype items = 0;
    qsizetype unavailable = 0;
    qsizetype inactive = 0;
    for (const AdminMenuCategory &category : all) {
        items += category.items.size();
        if (!category.isActive)
            ++inactive;
        for (const AdminMenuItem &item : category.items) {
            if (!item.isAvailable)
                ++unavailable;
        }
    }
    QStringList parts{admin_kit::countText("adminMenuCategoryCount", "1 category", "{n} categories", all.size()),
                      admin_kit::countText("adminMenuItemCount", "1 item", "{n} items", items)};
    // Zero counts are left out, so a menu with everything on shows just its categories and items.
    if (unavailable > 0)
        parts.append(t("adminMenuUnavailableCount", "{n} unavailable", {{QStringLiteral("n"), n(unavailable)}}));
    if (inactive > 0)
        parts.append(t("adminMenuInactiveCount", "{n} inactive", {{QStringLiteral("n"), n(inactive)}}));
    return parts.join(QStringLiteral("  ·  "));
}

QString scheduleLabel(const QList<qint64> &slotIds, const QList<AdminMenuTimeSlot> &timeSlots)
{
    QStringList names;
    // Walks the known slots rather than the ids, so names come out in the order of timeSlots
    // whatever order they were picked in. With no slot chosen the label reads "All day".
    for (const AdminMenuTimeSlot &slot : timeSlots) {
        if (slotIds.contains(slot.id))
            names.append(slot.name);
    }
    return names.isEmpty() ? t("adminScheduleAllDay", "All day") : names.join(QStringLiteral(", "));
}

// Builds the fields for creating or saving an item. A key that does not apply is left out
// altogether, which differs from sending it empty. A picked image is not part of this body.
PosJsonBody itemBody(const AdminMenuItemEditResult &result, bool create, bool slotsAllowed, bool modifiersAllowed)
{
    PosJsonBody body;
    // The category goes in only on creation; a chosen category is ignored when an existing item is
    // saved.
    if (create && result.chosenCategoryId)
        body.add(QStringLiteral("menu_category_id"), *result.chosenCategoryId);
    body.add(QStringLiteral("name"), result.name);
    // A sized item has no price in the result, so no price key is written for it rather than a 0
    // it does not cost.
    if (result.price)
        body.add(QStringLiteral("price"), *result.price);
    body.add(QStringLiteral("description"), orNull(result.description));
    // An empty array says that no slots are chosen, while a missing key says nothing about them.
    // So the ids are sent only when slots are allowed; modifiers follow the same rule.
    if (slotsAllowed)
        body.add(QStringLiteral("time_slot_ids"), idArray(result.chosenSlotIds));
    if (modifiersAllowed)
        body.add(QStringLiteral("modifier_ids"), idArray(result.chosenModifierIds));
    return body;
}

// Follows itemBody(): an empty description becomes null, slot ids are written only when allowed,
// and the image is not included.
PosJsonBody categoryBody(const AdminMenuCategoryEditResult &result, bool slotsAllowed)
{
    PosJsonBody body;
    body.add(QStringLiteral("name"), result.name).add(QStringLiteral("description"), orNull(result.description));
    if (slotsAllowed)
        body.add(QStringLiteral("time_slot_ids"), idArray(result.chosenSlotIds));
    return body;
}

namespace {

// Tries plain decimals first and turns to the money reader only for text the pattern refuses, such
// as grouped thousands.
std::optional<double> readDecimal(const QString &text)
{
    // Read as every money field reads: no exponent, so "1e3" is refused rather than saved as 1000.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        // A pasted "1,250.50": the commas group thousands, as money is written.
        const bool negative = trimmed.startsWith(u'-');
        // The sign is taken off before the money reader sees the text and a minus is put back
        // afterwards, so "-1,250.50" is read as -1250.50.
        const std::optional<QString> grouped =
            PosMoneyInput::plain(negative || trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed);
        // The money reader may accept text without a single digit, which is no number, so at least
        // one digit is required.
        if (!grouped || !grouped->contains(QRegularExpression(QStringLiteral("\\d"))))
            return std::nullopt;
        trimmed = (negative ? QStringLiteral("-") : QString()) + *grouped;
    }
    bool ok = false;
    // The C locale keeps the point as the decimal mark whatever the machine's language settings
    // are.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // A very long run of digits passes the pattern but does not fit a double; it is refused here
    // instead of becoming infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> parsePrice(const QString &text)
{
    return readDecimal(text);
}

std::optional<double> parseAdjustment(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    return readDecimal(text);
}

// The checks run in order and the first that fails gives the message. Later ones rely on value
// being set, so the unreadable case must stay first.
QString priceRefusal(const QString &text, bool signedAdjustment)
{
    const std::optional<double> value = signedAdjustment ? parseAdjustment(text) : parsePrice(text);
    if (!value)
        return signedAdjustment ? PosMoneyInput::unreadableMessage(text) : t("adminEnterValidPrice", "Enter a valid price");
    if (!signedAdjustment && *value < 0)
        return t("adminPriceNegative", "A price cannot be below 0");
    // Compares the size without its sign, so a large negative adjustment is refused like a large
    // positive one.
    if (std::abs(*value) > PosMoneyInput::ceiling)
        return PosMoneyInput::ceilingMessage();
    const double cents = *value * 100;
    // Binary fractions are rarely exact, hence the tolerance: 19.99 * 100 comes out a hair under
    // 1999 and passes, while 1.005 * 100 is about half a cent from a whole number and is refused.
    if (std::abs(cents - std::round(cents)) > 1e-6)
        return t("adminPriceTwoDecimals", "Use at most two decimals");
    return QString();
}

std::optional<qint64> parseWhole(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.startsWith(u'+') ? trimmed.mid(1).toLongLong(&ok) : trimmed.toLongLong(&ok);
    // The pattern sets no limit on length, so a number too big for 64 bits, such as
    // 9223372036854775808, fails here and gives none.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}

QString adjustmentText(double value)
{
    // Negative zero equals 0.0 as well, so the field never shows "-0".
    if (value == 0.0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Shortest form drops the fraction of a whole value, so 2 gives "2" and then "2.0". Text with
    // an exponent is left alone, since ".0" after it would not be a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// A maximum of 1 reads "Pick one" whatever the minimum. Required with 2 and 2 gives "Required ·
// Pick exactly 2"; 1 and 3 gives "Pick up to 3", without the minimum. A maximum that is unset or 0
// counts as no limit, so only the minimum decides: 0 gives "Pick any", 2 gives "Pick at least 2".
QString rulesLabel(bool required, qint64 minSelections, std::optional<qint64> maxSelections)
{
    QStringList parts;
    if (required)
        parts.append(t("adminRequired", "Required"));
    if (maxSelections && *maxSelections == 1)
        parts.append(t("adminModifiersPickOne", "Pick one"));
    else if (maxSelections && *maxSelections > 0)
        parts.append(minSelections > 0 && minSelections == *maxSelections
                         ? t("adminModifiersPickExactly", "Pick exactly {n}", {{QStringLiteral("n"), n(*maxSelections)}})
                         : t("adminModifiersPickUpTo", "Pick up to {n}", {{QStringLiteral("n"), n(*maxSelections)}}));
    else
        parts.append(minSelections < 1
                         ? t("adminModifiersPickAny", "Pick any")
                         : t("adminModifiersPickAtLeast", "Pick at least {n}", {{QStringLiteral("n"), n(minSelections)}}));
    return parts.join(QStringLiteral(" · "));
}

int modifierColumns(qreal width)
{
    return width >= 1100 ? 3 : width >= 720 ? 2 : 1;
}

// A group is kept whole when its name or any one option matches; its options are not thinned out.
QList<AdminMenuModifier> filterModifiers(const QList<AdminMenuModifier> &groups, const QString &search)
{
    const QString q = query(search);
    if (q.isEmpty())
        return groups;
    QList<AdminMenuModifier> out;
    for (const AdminMenuModifier &group : groups) {
        const bool optionMatch = std::any_of(group.options.cbegin(), group.options.cend(),
                                             [&](const AdminMenuModifierOption &o) { return o.name.toLower().contains(q); });
        if (group.name.toLower().contains(q) || optionMatch)
            out.append(group);
    }
    return out;
}

// A three-way merge: opened is what the form started from, edited what it closed with, current
// what the server has now. A field equal in opened and edited was not touched and follows current;
// a changed field keeps the person's value. If the maximum was opened as 2 and is now 3, leaving
// it gives 3, while typing 4 gives 4.
AdminModifierEditResult onCurrentGroup(const AdminMenuModifier &opened, const AdminModifierEditResult &edited,
                                       const AdminMenuModifier &current)
{
    // Prices within half a cent count as unchanged: 2.50 and 2.504 are the same, 2.50 and 2.51 are
    // not.
    const auto sameMoney = [](double a, double b) { return std::abs(a - b) < 0.005; };
    const auto optionOf = [](const AdminMenuModifier &group, qint64 id) -> const AdminMenuModifierOption * {
        for (const AdminMenuModifierOption &option : group.options) {
            if (option.id == id)
                return &option;
        }
        return nullptr;
    };
    AdminModifierEditResult out = edited;
    // Compared with the trimmed opened name, so blanks around the stored name do not look like an
    // edit. A blank current name never replaces the one in the form.
    if (edited.name == opened.name.trimmed())
        out.name = current.name.trimmed().isEmpty() ? edited.name : current.name.trimmed();
    if (edited.isRequired == opened.isRequired)
        out.isRequired = current.isRequired;
    if (edited.minSelections == opened.minSelections)
        out.minSelections = current.minSelections;
    if (edited.maxSelections == opened.maxSelections)
        out.maxSelections = current.maxSelections;
    // The options are rebuilt in the form's order, and those added on the server meanwhile follow
    // at the end.
    out.options.clear();
    QSet<qint64> seen;
    for (const AdminModifierOptionEditResult &option : edited.options) {
        const AdminMenuModifierOption *was = option.id ? optionOf(opened, *option.id) : nullptr;
        // With no id, or one the opened group did not have, there is nothing to compare with, so
        // the option goes in as typed.
        if (!was) {
            out.options.append(option);
            continue;
        }
        seen.insert(*option.id);
        const bool nameKept = option.name == was->name.trimmed();
        const bool priceKept = sameMoney(option.priceAdjustment, was->priceAdjustment);
        const bool availabilityKept = option.isAvailable == was->isAvailable;
        const AdminMenuModifierOption *now = optionOf(current, *option.id);
        // The option is gone from the server. It is dropped if the person left it alone, but any
        // edit to it keeps it in the answer.
        if (!now) {
            if (!nameKept || !priceKept || !availabilityKept)
                out.options.append(option);
            continue;
        }
        // Merged field by field: if the person only switched an option off while its price went
        // from 1.00 to 1.50, the result is 1.50 and off.
        AdminModifierOptionEditResult merged = option;
        if (nameKept && !now->name.trimmed().isEmpty())
            merged.name = now->name.trimmed();
        if (priceKept)
            merged.priceAdjustment = now->priceAdjustment;
        if (availabilityKept)
            merged.isAvailable = now->isAvailable;
        out.options.append(merged);
    }
    for (const AdminMenuModifierOption &option : current.options) {
        // An option that was in the opened group but is missing from the form's answer was removed
        // by the person, so it must not come back. Only options unknown to the opened group are
        // added.
        if (option.id && !seen.contains(*option.id) && !optionOf(opened, *option.id))
            out.options.append({option.id, option.name, option.priceAdjustment, option.isAvailable});
    }
    return out;
}

QString listPrice(const AdminMenuItem &item, const QString &currencyCode)
{
    if (item.sizes.isEmpty())
        return formatMoney(currencyCode, item.price);
    // The cheapest size on sale; with every size off, the cheapest of them.
    const bool anyOnSale = std::any_of(item.sizes.cbegin(), item.sizes.cend(),
                                       [](const AdminMenuItemSize &size) { return size.isAvailable; });
    std::optional<double> lowest;
    for (const AdminMenuItemSize &size : item.sizes) {
        if ((size.isAvailable || !anyOnSale) && (!lowest || size.price < *lowest))
            lowest = size.price;
    }
    // lowest is set by now: there is at least one size, and either one is on sale or all of them
    // qualify. Sizes at 8 (off), 10 and 12 give a price from 10; with all three off, from 8.
    return PosTranslationStore::text(QStringLiteral("adminPriceFrom"), QStringLiteral("From {price}"),
                                     {{QStringLiteral("price"), formatMoney(currencyCode, *lowest)}});
}

QString sizedPriceNote(const AdminMenuItem &item, const QString &currencyCode)
{
    if (item.sizes.isEmpty())
        return QString();
    QStringList sizes;
    for (const AdminMenuItemSize &size : item.sizes) {
        // A size without a name shows its price alone, with no leading blank.
        QString entry = (size.name.isEmpty() ? QString() : size.name + u' ') + formatMoney(currencyCode, size.price);
        if (!size.isAvailable)
            entry += u' ' + t("adminSizeOff", "(off)");
        sizes << entry;
    }
    return t("adminItemPricedBySize",
             "Sold by size, each at its own price: {sizes}. The item has no price of its own; a menu import changes "
             "the sizes.",
             {{QStringLiteral("sizes"), sizes.join(QStringLiteral(" · "))}});
}

QString modifierSummary(const QList<AdminMenuModifier> &all, const QString &search)
{
    // With a search, only the number of matching groups is shown against the total; the required
    // and option counts belong to the full list.
    if (!search.trimmed().isEmpty())
        return t("adminModifiersShowing", "Showing {n} of {total}",
                 {{QStringLiteral("n"), n(filterModifiers(all, search).size())}, {QStringLiteral("total"), n(all.size())}});
    qsizetype required = 0;
    qsizetype options = 0;
    for (const AdminMenuModifier &group : all) {
        required += group.isRequired ? 1 : 0;
        options += group.options.size();
    }
    QStringList parts{admin_kit::countText("adminModifiersCount", "1 modifier", "{n} modifiers", all.size())};
    if (required > 0)
        parts.append(t("adminModifiersRequiredCount", "{n} required", {{QStringLiteral("n"), n(required)}}));
    parts.append(admin_kit::countText("adminModifiersOptionsCount", "1 option", "{n} options", options));
    return parts.join(QStringLiteral("  ·  "));
}

GuideLayout guideLayout(qreal width, qreal textScale)
{
    GuideLayout g;
    g.columns = width >= 1050 ? 4 : width >= 650 ? 2 : 1;
    g.margin = g.columns == 4 ? 16 : 20;
    // Takes off both margins and the 20-wide gaps between columns. At 1300 this is (1300 - 32 -
    // 60) / 4 = 302, so compact; at 1200 it is 277, so not. At a width of 0 the sum is negative,
    // and the limit keeps the card at 0.
    g.cardWidth = std::max<qreal>(0, (width - 2 * g.margin - 20 * (g.columns - 1)) / g.columns);
    g.compact = g.columns == 4 && g.cardWidth >= 300;
    // Text scale stretches heights only; the columns and card width depend on the window alone.
    g.cardHeight = (g.compact ? 450 : 510) * textScale;
    g.topHeight = (g.compact ? 100 : 160) * textScale;
    return g;
}

qreal platformTextScale()
{
    // The desktop's text size setting, against the 10 pt most desktops ship with.
    const qreal points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    // Qt reports -1 for a font sized in pixels, which counts as the usual size. Otherwise 13 pt
    // gives 1.3, 9 pt stays at 1.0, and anything over 20 pt stops at 2.0.
    return points > 0 ? std::clamp(points / 10.0, 1.0, 2.0) : 1.0;
}

} // namespace admin_menu

// Made on the first call and shared by every later one. Nothing here deletes it, so it is not torn
// down with the other statics at exit.
AdminMenuKit *AdminMenuKit::instance()
{
    static AdminMenuKit *kit = new AdminMenuKit();
    return kit;
}

QVariantMap AdminMenuKit::guideLayout(qreal width, qreal textScale) const
{
    // The namespace must be spelled out: inside this class the bare name means this method. The
    // keys below are the names QML reads, so renaming one also means changing the QML that uses
    // it.
    const admin_menu::GuideLayout g = admin_menu::guideLayout(width, textScale);
    return {{QStringLiteral("columns"), g.columns},       {QStringLiteral("margin"), g.margin},
            {QStringLiteral("cardWidth"), g.cardWidth},   {QStringLiteral("compact"), g.compact},
            {QStringLiteral("cardHeight"), g.cardHeight}, {QStringLiteral("topHeight"), g.topHeight}};
}

// Calls chooseStyle() only for the message it may write; its return value is not used, and refusal
// stays empty if nothing is written.
QString AdminMenuKit::styleRefusal(const QString &style, const QString &words) const
{
    QString refusal;
    admin_photos::chooseStyle(style, words, &refusal);
    return refusal;
}
