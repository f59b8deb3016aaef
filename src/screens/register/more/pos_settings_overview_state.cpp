/*
 * Holds which settings entries are hidden and which categories are open, and builds the list for
 * QML afresh from them each time categories() is read. start() loads the stored ids, and
 * customizing stays locked until that load has succeeded. Setters and toggles change a member and
 * emit changed(), on which QML reads the list again. Toggling an entry also queues a write of the
 * whole hidden set.
 */
#include "screens/register/more/pos_settings_overview_state.h"

#include <QPointer>

#include "services/pos_storage.h"
#include "widgets/pos_toast_host.h"

// A row's number is the index of its section in m_sectionsVariant, so moving a row without its
// section puts entries under the wrong heading. categories() counts to 8 too, so a new row needs
// both changed.
const PosSettingsOverviewState::Category PosSettingsOverviewState::categoryTable[8] = {
    {"Quick Actions", "Shortcuts and common settings", "grid_view"},
    {"Store", "Store details, GST, business settings", "business"},
    {"Register", "Register and payment settings", "credit_card"},
    {"Display", "Screen, themes and display options", "desktop_windows"},
    {"Security", "PIN, permissions and access control", "shield"},
    {"Device", "Hardware, printers and peripherals", "phone_iphone"},
    {"Support", "Help, diagnostics and remote support", "headset_mic"},
    {"Account", "Your sign-in, updates and this app", "person"},
};

PosSettingsOverviewState::PosSettingsOverviewState(QObject *parent) : QObject(parent)
{
    m_load = []() -> QCoro::Task<QSet<QString>> { co_return PosStorage().getMoreMenuHiddenIds(); };
    m_save = [](QSet<QString> ids) -> QCoro::Task<void> {
        PosStorage().saveMoreMenuHiddenIds(ids);
        co_return;
    };
}

// A suspended loadCustomization() shares this flag and reads it after its wait, when the object
// may be gone.
PosSettingsOverviewState::~PosSettingsOverviewState()
{
    *m_lifetime = false;
}

void PosSettingsOverviewState::setStore(Loader load, Saver save)
{
    m_load = std::move(load);
    m_save = std::move(save);
}

void PosSettingsOverviewState::start()
{
    if (m_started)
        return;
    // Set before the load finishes, so a second call during the wait starts no other; a failed
    // load is not tried again either.
    m_started = true;
    runPosTaskShowingErrors(loadCustomization());
}

QCoro::Task<void> PosSettingsOverviewState::loadCustomization()
{
    const std::shared_ptr<bool> alive = m_lifetime;
    QPointer<PosSettingsOverviewState> self(this);
    // The local copy keeps the loader alive through the wait, even if this object is destroyed
    // meanwhile.
    auto load = m_load;
    QSet<QString> ids;
    try {
        ids = co_await load();
    } catch (...) {
        // Nothing hidden and "Customize" stays off.
        co_return;
    }
    if (!*alive || !self)
        co_return;
    m_hidden = ids;
    m_loaded = true;
    emit changed();
}

void PosSettingsOverviewState::setSections(const QList<PosMoreMenuSection> &sections)
{
    QVariantList list;
    for (const PosMoreMenuSection &section : sections)
        list << section.toVariant();
    setSectionsVariant(list);
}

void PosSettingsOverviewState::setSectionsVariant(const QVariantList &sections)
{
    if (m_sectionsVariant == sections)
        return;
    m_sectionsVariant = sections;
    emit changed();
}

void PosSettingsOverviewState::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit changed();
}

QVariantList PosSettingsOverviewState::categories() const
{
    QVariantList out;
    for (int position = 0; position < 8; ++position) {
        // A position past the end of the list gives an empty map, so with three sections positions
        // 3 to 7 produce no category.
        const QVariantMap section = m_sectionsVariant.value(position).toMap();
        QVariantList entries;
        for (const QVariant &value : section.value(QStringLiteral("items")).toList()) {
            QVariantMap item = value.toMap();
            const QString id = item.value(QStringLiteral("id")).toString();
            const bool shown = !m_hidden.contains(id);
            if (!shown && !m_customizing)
                continue;
            item.insert(QStringLiteral("shown"), shown);
            // While customizing, a disabled entry must still take the tap that ticks its box. Only
            // this copy changes; tapEntry() reads the entry's own value from the sections.
            if (m_customizing)
                item.insert(QStringLiteral("enabled"), true);
            entries << item;
        }
        // Skipping a category does not renumber the rest: with section 1 empty, "Register" still
        // carries position 2, which toggleCategory() expects back.
        if (entries.isEmpty())
            continue;
        const Category &category = categoryTable[position];
        out << QVariantMap{
            {QStringLiteral("position"), position},
            {QStringLiteral("title"), QString::fromUtf8(category.title)},
            {QStringLiteral("subtitle"), QString::fromUtf8(category.subtitle)},
            {QStringLiteral("icon"), QString::fromLatin1(category.icon)},
            {QStringLiteral("expanded"), isExpanded(position)},
            {QStringLiteral("entries"), entries},
        };
    }
    return out;
}

void PosSettingsOverviewState::toggleCategory(int position)
{
    // While customizing, isExpanded() is true for every position, so a toggle made then shows only
    // afterwards.
    if (m_expanded.contains(position))
        m_expanded.remove(position);
    else
        m_expanded.insert(position);
    emit changed();
}

void PosSettingsOverviewState::toggleCustomizing()
{
    // Without the stored ids, the first toggle would save a set that lacks them and so overwrite
    // them.
    if (!m_loaded)
        return;
    m_customizing = !m_customizing;
    emit changed();
}

void PosSettingsOverviewState::toggleItem(const QString &id)
{
    if (m_hidden.contains(id))
        m_hidden.remove(id);
    else
        m_hidden.insert(id);
    emit changed();
    runPosTaskShowingErrors(save(m_hidden));
}

QCoro::Task<void> PosSettingsOverviewState::save(QSet<QString> ids)
{
    auto write = m_save;
    // Writer and ids are captured by value, so a later toggle cannot alter a write still waiting
    // its turn.
    std::function<QCoro::Task<void>()> operation = [write, ids]() { return write(ids); };
    co_await m_saveChain.run<void>(std::move(operation));
}

QCoro::Task<void> PosSettingsOverviewState::savesSettled()
{
    // An empty step joins the end of the same chain, so its turn comes after the writes queued
    // before it.
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await m_saveChain.run<void>(std::move(nothing));
}

void PosSettingsOverviewState::tapEntry(const QString &id)
{
    if (m_customizing) {
        toggleItem(id);
        return;
    }
    for (const QVariant &sectionValue : m_sectionsVariant) {
        for (const QVariant &value : sectionValue.toMap().value(QStringLiteral("items")).toList()) {
            const QVariantMap item = value.toMap();
            if (item.value(QStringLiteral("id")).toString() != id)
                continue;
            // An entry without an "enabled" value counts as enabled. The search ends at the first
            // matching id, even when that entry is disabled.
            if (item.value(QStringLiteral("enabled"), true).toBool())
                emit selected(id);
            return;
        }
    }
}
