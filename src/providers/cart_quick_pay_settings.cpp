/*
 * Holds the order and the hidden set of the quick-pay buttons in memory and mirrors both to the
 * preferences. load repairs what was stored, so that order has each known key once; the setters
 * then change the lists, emit changed and store them. The rule that one primary key stays visible
 * is kept in three places: when hidden keys are loaded, when one is about to be hidden, and when
 * the visible list is built.
 */
#include "providers/cart_quick_pay_settings.h"

#include <QSettings>

#include "l10n/pos_translation_store.h"
#include "services/pos_storage.h"

namespace {

const QString cash = QStringLiteral("cash");

bool isPrimary(const QString &key)
{
    return key == u"cash" || key == u"upi" || key == u"card";
}

// Each known key once, at its first place.
QStringList knownKeysOnce(const QStringList &stored)
{
    // Stored card, x, card, cash gives card, cash: unknown keys and repeats are dropped.
    QStringList out;
    for (const QString &key : stored) {
        if (CartQuickPaySettings::defaultOrder().contains(key) && !out.contains(key))
            out.append(key);
    }
    return out;
}

// Missing keys appended in the default order.
QStringList normalizedOrder(const QStringList &stored)
{
    // Stored card, cash gives card, cash, upi, more. An empty or missing preference gives the
    // default order.
    QStringList out = knownKeysOnce(stored);
    for (const QString &key : CartQuickPaySettings::defaultOrder()) {
        if (!out.contains(key))
            out.append(key);
    }
    return out;
}

QStringList normalizedHidden(const QStringList &stored)
{
    QStringList out = knownKeysOnce(stored);
    // A stored list that hides all three would leave no way to pay on show, so cash is taken out
    // of it.
    if (out.contains(u"cash") && out.contains(u"upi") && out.contains(u"card"))
        out.removeAll(cash);
    return out;
}

} // namespace

const QStringList &CartQuickPaySettings::defaultOrder()
{
    static const QStringList keys{QStringLiteral("cash"), QStringLiteral("upi"),
                                  QStringLiteral("card"), QStringLiteral("more")};
    return keys;
}

CartQuickPaySettings::CartQuickPaySettings(QObject *parent)
    : QObject(parent), order(defaultOrder())
{
}

QStringList CartQuickPaySettings::visibleKeys() const
{
    QStringList shown;
    for (const QString &key : order) {
        if (!hidden.contains(key))
            shown.append(key);
    }
    // Last guard for the rule: if no primary key is left, cash is put in front, so more alone
    // becomes cash, more.
    if (std::none_of(shown.begin(), shown.end(), isPrimary)) {
        shown.removeAll(cash);
        shown.prepend(cash);
    }
    return shown;
}

void CartQuickPaySettings::load()
{
    // A second read would replace changes made since the first one.
    if (isLoaded)
        return;
    const auto prefs = PosStorage::openPreferences();
    order = normalizedOrder(prefs->value(orderKey).toStringList());
    hidden = normalizedHidden(prefs->value(hiddenKey).toStringList());
    // Set before the signal, because loaded is also announced through changed.
    isLoaded = true;
    emit changed();
}

bool CartQuickPaySettings::isVisible(const QString &key) const
{
    return !hidden.contains(key);
}

bool CartQuickPaySettings::canHide(const QString &key) const
{
    if (!isPrimary(key))
        return true;
    // Counts all visible primaries, not only the given key. With just cash visible the answer is
    // also false for upi, which is already hidden.
    const auto visiblePrimaries = std::count_if(order.begin(), order.end(), [this](const QString &k) {
        return isPrimary(k) && !hidden.contains(k);
    });
    return visiblePrimaries > 1;
}

void CartQuickPaySettings::setVisible(const QString &key, bool visible)
{
    if (visible) {
        if (!hidden.contains(key))
            return;
        hidden.removeAll(key);
    } else {
        if (hidden.contains(key) || !canHide(key))
            return;
        hidden.append(key);
    }
    emit changed();
    store();
}

void CartQuickPaySettings::reorder(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= order.size() || newIndex < 0 || newIndex > order.size())
        return;
    QStringList next = order;
    const QString key = next.takeAt(oldIndex);
    // Taking the key out shifts later places down by one. From cash, upi, card, more, a move from
    // 0 to 3 inserts at 2 and gives upi, card, cash, more; a move from 3 to 0 needs no correction.
    next.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, key);
    order = next;
    emit changed();
    store();
}

void CartQuickPaySettings::resetToDefault()
{
    order = defaultOrder();
    hidden.clear();
    emit changed();
    store();
}

QString CartQuickPaySettings::labelFor(const QString &key)
{
    if (key == u"cash")
        return PosTranslationStore::text(QStringLiteral("payCash"), QStringLiteral("Cash"));
    if (key == u"upi")
        return PosTranslationStore::text(QStringLiteral("payUpi"), QStringLiteral("UPI"));
    if (key == u"card")
        return PosTranslationStore::text(QStringLiteral("payCard"), QStringLiteral("Card"));
    if (key == u"more")
        return PosTranslationStore::text(QStringLiteral("payMore"), QStringLiteral("More"));
    return key;
}

void CartQuickPaySettings::store() const
{
    // QSettings writes its pending changes when it is destroyed, here at the end of the function.
    const auto prefs = PosStorage::openPreferences();
    prefs->setValue(orderKey, order);
    prefs->setValue(hiddenKey, hidden);
}
