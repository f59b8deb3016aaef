#include "screens/register/input/pos_money_scan_guard.h"

#include <algorithm>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWindow>

#include "l10n/pos_translation_store.h"
#include "screens/register/input/input_clock.h"
#include "screens/register/input/order_barcode_scan.h"
#include "screens/register/input/pos_keyboard_handlers.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

// A held key waits well past a scanner's gap, so that the next key of a scan
// has come before the wait ends even on a busy machine.
constexpr int settleMs = 150;

// Surfaces opened through the overlays whose content lies under these
// addresses: what is typed on them is money, or goes on the kitchen ticket.
const QStringList &guardedSurfaces()
{
    static const QStringList surfaces{QStringLiteral("qrc:/screens/payment/"), QStringLiteral("qrc:/screens/shift/"),
                                      QStringLiteral("qrc:/screens/cart/DiscountDialog.qml"),
                                      QStringLiteral("qrc:/screens/cart/ModifierSheet.qml")};
    return surfaces;
}

} // namespace

PosMoneyScanGuard::PosMoneyScanGuard(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &PosMoneyScanGuard::replay);
    PosKeyboardHandlers::instance()->addHandler(
        [this](const PosKeyPress &press, bool textField) { return handleKey(press, textField); });
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool PosMoneyScanGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The window system offers a key to the shortcuts before it becomes a
    // key press: a dialog's Tab shortcut would take a scan's Tab, and the
    // held code would then land in the field Tab moved to. The Tab or Enter
    // that ends a scan is claimed here so that it comes as a key press; any
    // other first hands the held keys to the field they were typed into.
    if (event->type() == QEvent::ShortcutOverride && !m_replaying) {
        const PosKeyPress press = PosKeyPress::fromEvent(*static_cast<QKeyEvent *>(event));
        if (OrderBarcodeScan::isTerminator(press) && active(PosKeyboardHandlers::textFieldFocused())) {
            if (endsScan(keyTime(press))) {
                event->accept();
                return true;
            }
            replay();
        }
        return false;
    }
    // Keys still held go to the field before a tap acts: "Open shift" right
    // after typing the float reads the float typed.
    if (!m_pending.isEmpty() && watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            replay();
            break;
        default:
            break;
        }
    }
    return false;
}

PosMoneyScanGuard *PosMoneyScanGuard::instance()
{
    static PosMoneyScanGuard *guard = new PosMoneyScanGuard(QCoreApplication::instance());
    return guard;
}

int PosMoneyScanGuard::addCard(std::function<bool()> shown, bool fieldsKeepKeys, int longestEntry)
{
    const int id = m_nextCard++;
    m_cards.push_back(Card{id, std::move(shown), fieldsKeepKeys, longestEntry});
    return id;
}

int PosMoneyScanGuard::longestEntry() const
{
    int longest = 0;
    for (const Card &card : m_cards) {
        if (card.longestEntry > 0 && (longest == 0 || card.longestEntry < longest) && card.shown && card.shown())
            longest = card.longestEntry;
    }
    return longest;
}

void PosMoneyScanGuard::removeCard(int id)
{
    std::erase_if(m_cards, [id](const Card &card) { return card.id == id; });
}

bool PosMoneyScanGuard::active(bool textFieldFocused) const
{
    // Only the surface on top takes keys: a printer or settings dialog opened
    // over the float card or a payment sheet keeps its fields typed into.
    if (const PosOverlayPresenter *overlays = PosOverlayPresenter::instance()) {
        const QString top = overlays->topContent();
        if (!top.isEmpty() && std::any_of(guardedSurfaces().cbegin(), guardedSurfaces().cend(),
                                          [&top](const QString &surface) { return top.startsWith(surface); }))
            return true;
    }
    for (const Card &card : m_cards) {
        if ((!card.fieldsKeepKeys || !textFieldFocused) && card.shown && card.shown())
            return true;
    }
    return false;
}

bool PosMoneyScanGuard::handleKey(const PosKeyPress &press, bool textFieldFocused)
{
    if (m_replaying || press.phase == PosKeyPress::Phase::up)
        return false;
    if (!active(textFieldFocused)) {
        replay();
        m_dropping = false;
        m_quickRun = 0;
        return false;
    }
    if (press.phase == PosKeyPress::Phase::repeat || OrderBarcodeScan::isModifierKey(press.key)) {
        // A held key is a person's; Shift for a capital breaks no run.
        if (press.phase == PosKeyPress::Phase::repeat) {
            replay();
            m_quickRun = 0;
        }
        return false;
    }
    const qint64 now = keyTime(press);
    // Only a character after a character keeps a run going.
    const int run = m_quickRun;
    const bool quick = run > 0 && within(now, wedgeGapMs);
    m_quickRun = 0;
    if (OrderBarcodeScan::isTerminator(press)) {
        if (endsScan(now)) {
            if (!m_dropping)
                refuse();
            m_pending.clear();
            m_settle.stop();
            m_dropping = false;
            return true;
        }
        m_dropping = false;
        replay();
        return false;
    }
    // A refused scan goes on as long as its keys keep within one code's gap,
    // so a burst that a busy machine spreads out still lands nowhere.
    const bool inRun = m_dropping ? within(now, OrderBarcodeScan::gapLimitMs)
                                  : !m_pending.isEmpty() && within(now, OrderBarcodeScan::scanGapMs);
    if (!inRun) {
        replay();
        m_dropping = false;
    }
    if (!OrderBarcodeScan::characterOf(press)) {
        replay();
        m_dropping = false;
        return false;
    }
    if (m_pending.isEmpty())
        m_machinePace = true;
    else if (!within(now, machineGapMs))
        m_machinePace = false;
    m_lastAt = now;
    m_quickRun = quick ? run + 1 : 1;
    if (!m_dropping) {
        m_pending.append(press);
        // Where an entry holds at most `longest` characters (the lock
        // screen's PIN), a longer run at a wedge's pace is a code, whatever
        // its end; the keys it let through already go with it.
        const int longest = longestEntry();
        if ((m_pending.size() >= codeLength && m_machinePace) || (longest > 0 && m_quickRun > longest)) {
            m_pending.clear();
            m_dropping = true;
            refuse();
            emit scanRefused();
        }
    }
    m_settle.start();
    return true;
}

qint64 PosMoneyScanGuard::keyTime(const PosKeyPress &press)
{
    // The window system's time of the key: a busy machine that handles keys
    // late must not spread a scanner's burst into a person's pace.
    return press.timestamp > 0 ? press.timestamp : posInputClockMs();
}

bool PosMoneyScanGuard::within(qint64 now, qint64 limit) const
{
    // A clock that went back (the window system's wraps, another source's
    // keys) starts a new run rather than joining the last.
    return now >= m_lastAt && now - m_lastAt <= limit;
}

bool PosMoneyScanGuard::endsScan(qint64 now) const
{
    // The refused scan's own Enter or Tab, even one a little behind it, or
    // the Enter or Tab that ends a run at scanner pace: nothing may submit
    // what the dialog holds, nor move on from it, in place of the code.
    return m_dropping ? within(now, OrderBarcodeScan::gapLimitMs)
                      : m_pending.size() >= scanLength && within(now, OrderBarcodeScan::scanGapMs);
}

void PosMoneyScanGuard::replay()
{
    m_settle.stop();
    if (m_pending.isEmpty())
        return;
    const QList<PosKeyPress> keys = std::exchange(m_pending, {});
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return;
    const QScopedValueRollback<bool> replaying(m_replaying, true);
    for (const PosKeyPress &key : keys) {
        Qt::KeyboardModifiers modifiers;
        modifiers.setFlag(Qt::ShiftModifier, key.shift);
        modifiers.setFlag(Qt::MetaModifier, key.meta);
        modifiers.setFlag(Qt::KeypadModifier, key.keypad);
        QKeyEvent event(QEvent::KeyPress, key.key, modifiers, key.text);
        QCoreApplication::sendEvent(window, &event);
    }
}

void PosMoneyScanGuard::refuse()
{
    if (m_locked && m_locked()) {
        showPosSnackBar(PosTranslationStore::text(
            QStringLiteral("lockScanPaused"),
            QStringLiteral("The register is locked. Unlock it with your POS PIN, then scan again.")));
        return;
    }
    // A customer page is no dialog to close: the staff leave it.
    if (const PosOverlayPresenter *overlays = PosOverlayPresenter::instance()) {
        const QString top = overlays->topContent();
        if (top == u"qrc:/screens/customer_display/CustomerDisplayPage.qml"
            || top == u"qrc:/screens/customer_display/CustomerCartDisplayPage.qml") {
            showPosSnackBar(PosTranslationStore::text(
                QStringLiteral("menuScanPausedOnGuestPage"),
                QStringLiteral("Scanning is paused while a customer display shows. Leave it, then scan again.")));
            return;
        }
    }
    showPosSnackBar(PosTranslationStore::text(QStringLiteral("menuScanPausedInDialog"),
                                              QStringLiteral("Scanning is paused while this dialog is open. "
                                                             "Close it, then scan again.")));
}
