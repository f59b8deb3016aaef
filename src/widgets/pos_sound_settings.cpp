/*
 * Holds the state behind the sound settings dialog and opens it for the register or the kitchen.
 * The mode and the tab together select one pane, and the pane decides which PosCartSound values
 * are read and written. Those values are not copied here: the getters ask the services afresh, and
 * the changed signal tells QML to read again. Calls from QML start coroutines through
 * runPosTaskShowingErrors, and the object may be destroyed while one of them waits, so each keeps
 * a share of m_alive and tests it before touching a member again.
 */
#include "widgets/pos_sound_settings.h"

#include <QCoroTimer>

#include "services/customer_display/customer_voice_service.h"
#include "services/sound/pos_cart_sound.h"
#include "widgets/pos_overlay_await.h"
#include "widgets/pos_toast_host.h"

namespace {

enum class Pane { order, click, kitchen };

} // namespace

PosSoundSettingsState::PosSoundSettingsState(QObject *parent) : QObject(parent) {}

// Waiting coroutines own copies of this pointer, so the flag outlives the object and reads false
// when they resume.
PosSoundSettingsState::~PosSoundSettingsState()
{
    *m_alive = false;
}

void PosSoundSettingsState::setKitchen(bool kitchen)
{
    if (m_kitchen == kitchen)
        return;
    m_kitchen = kitchen;
    emit changed();
}

void PosSoundSettingsState::setTab(int tab)
{
    // Only 0 (new order) and 1 (tap) are accepted; another index leaves the open tab as it is.
    if (tab < 0 || tab > 1 || m_tab == tab)
        return;
    m_tab = tab;
    emit changed();
}

// The kitchen mode wins over the tab: kitchen with tab 1 is still the kitchen pane.
static Pane paneOf(bool kitchen, int tab)
{
    if (kitchen)
        return Pane::kitchen;
    return tab == 1 ? Pane::click : Pane::order;
}

bool PosSoundSettingsState::paneEnabled() const
{
    const PosCartSound &sound = PosCartSound::instance();
    switch (paneOf(m_kitchen, m_tab)) {
    case Pane::order:
        return sound.orderAlertEnabled();
    case Pane::click:
        return sound.clickEnabled();
    case Pane::kitchen:
        return sound.kitchenAlertEnabled();
    }
    return false;
}

QString PosSoundSettingsState::paneSwitchTitle() const
{
    switch (paneOf(m_kitchen, m_tab)) {
    case Pane::order:
        return QStringLiteral("Play new-order chime");
    case Pane::click:
        return QStringLiteral("Play tap / cart sound");
    case Pane::kitchen:
        return QStringLiteral("New ticket chime");
    }
    return {};
}

QVariantList PosSoundSettingsState::rows() const
{
    const PosCartSound &sound = PosCartSound::instance();
    const Pane pane = paneOf(m_kitchen, m_tab);
    const QString chosen = pane == Pane::order ? sound.orderTone()
                           : pane == Pane::click ? sound.clickTone()
                                                 : sound.kitchenTone();
    // The order and kitchen panes offer the same alert tones and differ only in which one is
    // chosen; the tap pane has a table of its own.
    const QList<PosCartSound::ToneChoice> &table = pane == Pane::click ? PosCartSound::clickTones()
                                                                         : PosCartSound::alertTones();
    QVariantList out;
    for (const PosCartSound::ToneChoice &tone : table) {
        out << QVariantMap{{QStringLiteral("id"), tone.key},
                           {QStringLiteral("label"), tone.label},
                           {QStringLiteral("chosen"), tone.key == chosen},
                           {QStringLiteral("previewing"), tone.key == m_previewing}};
    }
    return out;
}

bool PosSoundSettingsState::customerVoiceEnabled() const
{
    return CustomerVoiceService::instance().announcementsEnabled();
}

void PosSoundSettingsState::start()
{
    runPosTaskShowingErrors(load());
}

QCoro::Task<void> PosSoundSettingsState::load()
{
    // The copy lives in the coroutine frame. Reading m_alive through this after a wait could touch
    // a destroyed object.
    const std::shared_ptr<bool> alive = m_alive;
    if (m_kitchen) {
        co_await PosCartSound::instance().loadSettings();
    } else {
        // Both start together; the dialog shows what the instances hold meanwhile.
        QCoro::Task<void> sounds = PosCartSound::instance().loadSettings();
        QCoro::Task<void> voice = CustomerVoiceService::instance().loadSettings();
        co_await std::move(sounds);
        co_await std::move(voice);
    }
    if (*alive)
        emit changed();
}

void PosSoundSettingsState::setPaneEnabled(bool on)
{
    runPosTaskShowingErrors(switchPane(on));
}

QCoro::Task<void> PosSoundSettingsState::switchPane(bool on)
{
    const std::shared_ptr<bool> alive = m_alive;
    PosCartSound &sound = PosCartSound::instance();
    // The pane is worked out before the first wait, so a tab change while the value is being saved
    // does not redirect it to another setting.
    switch (paneOf(m_kitchen, m_tab)) {
    case Pane::order:
        co_await sound.setOrderAlertEnabled(on);
        break;
    case Pane::click:
        co_await sound.setClickEnabled(on);
        break;
    case Pane::kitchen:
        co_await sound.setKitchenAlertEnabled(on);
        break;
    }
    if (*alive)
        emit changed();
}

void PosSoundSettingsState::setCustomerVoiceEnabled(bool on)
{
    runPosTaskShowingErrors(switchCustomerVoice(on));
}

QCoro::Task<void> PosSoundSettingsState::switchCustomerVoice(bool on)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Off also drops the announcements waiting in the service.
    co_await CustomerVoiceService::instance().setEnabled(on);
    if (*alive)
        emit changed();
}

void PosSoundSettingsState::pickTone(const QString &toneId)
{
    // Tones cannot be picked while the pane's sound is off. The check sits here, so a direct call
    // of pick() passes it by.
    if (!paneEnabled())
        return;
    runPosTaskShowingErrors(pick(toneId));
}

// Takes the id by value: a reference to the caller's string could dangle once the coroutine has
// suspended.
QCoro::Task<void> PosSoundSettingsState::pick(QString toneId)
{
    const std::shared_ptr<bool> alive = m_alive;
    PosCartSound &sound = PosCartSound::instance();
    switch (paneOf(m_kitchen, m_tab)) {
    case Pane::order:
        co_await sound.setOrderTone(toneId);
        break;
    case Pane::click:
        co_await sound.setClickTone(toneId);
        break;
    case Pane::kitchen:
        co_await sound.setKitchenTone(toneId);
        break;
    }
    if (!*alive)
        co_return;
    // Moves the chosen mark to the new tone before the preview starts, so the row does not wait
    // for the sound to end.
    emit changed();
    co_await preview(toneId);
}

QCoro::Task<void> PosSoundSettingsState::preview(QString toneId)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Both values are copied now because the object may be gone after playPreview, and m_alive is
    // tested only after the hold.
    const bool kitchen = m_kitchen;
    const std::chrono::milliseconds hold = m_hold;
    m_previewing = toneId;
    emit changed();
    // Never fails: a tone that cannot play ends like one that played.
    co_await PosCartSound::instance().playPreview(toneId);
    // The kitchen's spinner goes as soon as the sound ends; the register's stays for the hold, 350
    // ms unless it was changed.
    if (!kitchen)
        co_await QCoro::sleepFor(hold);
    // The end of any preview clears the one mark, a later pick's too.
    if (!*alive)
        co_return;
    m_previewing.clear();
    emit changed();
}

static QCoro::Task<void> showSoundDialog(bool kitchen)
{
    const QString url = QStringLiteral("qrc:/widgets/PosSoundSettingsDialog.qml");
    QVariantMap properties;
    // The dialog gets its mode as an initial property; the two functions below differ only in this
    // value.
    properties.insert(QStringLiteral("kitchen"), kitchen);
    co_await posAwaitOverlay(PosOverlayForm::dialog, url, properties);
}

QCoro::Task<void> showPosSoundSettingsDialog()
{
    return showSoundDialog(false);
}

QCoro::Task<void> showKitchenSoundSettingsDialog()
{
    return showSoundDialog(true);
}
