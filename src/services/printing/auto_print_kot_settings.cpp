/*
 * Reads and writes the auto-print switch and, when it goes off, asks the registered listeners to
 * drop their kept tickets. The listener list is shared by the whole process.
 */
#include "services/printing/auto_print_kot_settings.h"

#include <QList>
#include <QPointer>

#include "services/pos_preference_values.h"

namespace {

struct OffListener
{
    QPointer<QObject> context;
    std::function<int()> dropKept;
};

QList<OffListener> &offListeners()
{
    static QList<OffListener> listeners;
    return listeners;
}

} // namespace

bool AutoPrintKotSettings::enabled()
{
    return pos_preferences::flag(preferenceKey, true, "auto-print KOT setting");
}

int AutoPrintKotSettings::setEnabled(bool enabled)
{
    // Stored before the listeners run, so the new value has already been handed to the preferences
    // when they drop tickets.
    pos_preferences::writeFlag(preferenceKey, enabled, "auto-print KOT setting");
    if (enabled)
        return 0;
    int dropped = 0;
    offListeners().removeIf([](const OffListener &listener) { return listener.context.isNull(); });
    // A copy is walked because a callback may register another listener; context is checked again
    // since a callback may destroy a later one's.
    const QList<OffListener> listeners = offListeners();
    for (const OffListener &listener : listeners)
        if (listener.context)
            dropped += listener.dropKept();
    return dropped;
}

void AutoPrintKotSettings::onSwitchedOff(QObject *context, std::function<int()> dropKept)
{
    offListeners().append({context, std::move(dropKept)});
}
