/*
 * Mirrors the controller's cart into a row model, keeps track of which line is open and delays
 * note edits while the user types. Edits go to the controller, and the rows are rebuilt when its
 * change signal shows a new cart or reveal revision, currency or language. Opening a line is local
 * state and redraws directly. A note still waiting for its timer is written early when the
 * controller asks for pending edits, so the two signals connected in setController() belong
 * together.
 */
#include "screens/cart/cart_lines_pane_state.h"

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_haptics.h"
#include "utils/formatting.h"

#include <QStringList>

// These names must match the keys of the maps built in redraw().
CartLinesPaneState::CartLinesPaneState(QObject *parent)
    : QObject(parent)
    , m_model(new PosRowModel({QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("itemType"),
                               QStringLiteral("options"), QStringLiteral("note"), QStringLiteral("rawNote"),
                               QStringLiteral("quantity"), QStringLiteral("lineTotal"), QStringLiteral("unitPrice"),
                               QStringLiteral("unitPricePlain"), QStringLiteral("expanded")},
                              this))
{
    // Single shot, so one pause in typing leads to one write.
    m_noteTimer.setSingleShot(true);
    connect(&m_noteTimer, &QTimer::timeout, this, [this] { setNotes(m_noteIndex, m_noteText); });
    // Lines already on the ticket take the new language's names too.
    connect(&PosTranslationStore::instance(), &PosTranslationStore::activeCodeChanged, this,
            &CartLinesPaneState::onControllerChanged);
}

QObject *CartLinesPaneState::controllerObject() const
{
    return m_controller.data();
}

void CartLinesPaneState::setControllerObject(QObject *controller)
{
    setController(qobject_cast<PosController *>(controller));
}

void CartLinesPaneState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Both links to the old controller must go, or it could still trigger redraws and note writes
    // here.
    disconnect(m_connection);
    disconnect(m_editsConnection);
    m_controller = controller;
    if (controller) {
        m_connection = connect(controller, &PosController::changed, this, &CartLinesPaneState::onControllerChanged);
        m_editsConnection = connect(controller, &PosController::pendingCartEditsWanted, this,
                                    &CartLinesPaneState::sendPendingNote);
    }
    redraw();
}

void CartLinesPaneState::setHandheld(bool handheld)
{
    if (m_handheld == handheld)
        return;
    m_handheld = handheld;
    // On a phone nothing opens by itself, also not a line revealed before the look was known.
    if (handheld)
        m_expanded.reset();
    redraw();
}

void CartLinesPaneState::setNoteDebounceMs(int ms)
{
    // Takes effect at the next edit; a timer already running keeps its interval. Negative values
    // become 0, which writes as soon as the event loop is reached.
    m_noteDebounceMs = qMax(0, ms);
}

QString CartLinesPaneState::currency() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

// Item 15 without a variant at position 2 gives "cart-2-15-0". The position keeps two lines of the
// same item apart, but it also means a line's key changes when it moves.
QString CartLinesPaneState::rowKey(int index, qint64 itemId, std::optional<qint64> variantId)
{
    return QStringLiteral("cart-%1-%2-%3").arg(index).arg(itemId).arg(variantId.value_or(0));
}

void CartLinesPaneState::onControllerChanged()
{
    if (!m_controller)
        return;
    // Controller changes that touch none of these four values leave the rows alone. The language
    // is compared as well because its change signal arrives at this same slot.
    if (m_controller->cartRevision() == m_seenRevision && m_controller->cartRevealRevision() == m_seenReveal
        && currency() == m_seenCurrency && PosTranslationStore::instance().activeCode() == m_seenLanguage)
        return;
    redraw();
}

// Decides which line is open for a cart of n lines. A reveal counts once, when its counter moves;
// between reveals the user's own choice stands.
void CartLinesPaneState::chooseExpanded(int n)
{
    const int counter = m_controller ? m_controller->cartRevealRevision() : m_lastRevealSeen;
    if (counter == m_lastRevealSeen) {
        if (m_expanded && *m_expanded >= n)
            m_expanded = n >= 1 ? std::optional<int>(n - 1) : std::nullopt;
        return;
    }
    // Stored before the handheld check, so a reveal passed over on a phone does not open a line
    // later when the look changes.
    m_lastRevealSeen = counter;
    const std::optional<int> reveal = m_controller->cartRevealIndex();
    if (m_handheld || !reveal || *reveal < 0 || *reveal >= n)
        m_expanded.reset();
    else
        m_expanded = reveal;
}

void CartLinesPaneState::redraw()
{
    QList<QVariantMap> rows;
    if (!m_controller) {
        m_expanded.reset();
        m_model->setRows(rows);
        emit changed();
        return;
    }
    // The seen values are recorded before the rows go out, so a later signal with the same values
    // is recognised as already drawn.
    m_seenRevision = m_controller->cartRevision();
    m_seenReveal = m_controller->cartRevealRevision();
    m_seenCurrency = currency();
    const QList<CartLine> &lines = m_controller->cart();
    // Must come before the loop, which compares each position with m_expanded.
    chooseExpanded(int(lines.size()));
    const QString language = PosTranslationStore::instance().activeCode();
    m_seenLanguage = language;
    for (int i = 0; i < lines.size(); ++i) {
        const CartLine &line = lines.at(i);
        const double unit = line.unitPrice();
        // The trimmed note is for showing, the raw one keeps the spaces as typed. At a unit price
        // of 3.5 and quantity 2 the line total is formatted from 7 and the plain price reads
        // "3.50". With no line open the comparison with m_expanded is false for every row.
        rows << QVariantMap{
            {QStringLiteral("key"), rowKey(i, line.item.id, line.variant ? std::optional<qint64>(line.variant->id)
                                                                         : std::nullopt)},
            {QStringLiteral("name"), line.displayNameFor(language.isEmpty() ? QStringLiteral("en") : language)},
            {QStringLiteral("itemType"), line.item.itemType.value_or(QString())},
            {QStringLiteral("options"), line.optionNames()},
            {QStringLiteral("note"), line.notes.value_or(QString()).trimmed()},
            {QStringLiteral("rawNote"), line.notes.value_or(QString())},
            {QStringLiteral("quantity"), line.quantity},
            {QStringLiteral("lineTotal"), formatMoney(m_seenCurrency, unit * double(line.quantity))},
            {QStringLiteral("unitPrice"), formatMoney(m_seenCurrency, unit)},
            {QStringLiteral("unitPricePlain"), QString::number(unit, 'f', 2)},
            {QStringLiteral("expanded"), m_expanded == i},
        };
    }
    m_model->setRows(rows);
    emit changed();
}

void CartLinesPaneState::toggle(int index)
{
    if (index < 0 || index >= m_model->count())
        return;
    // At most one line is open: choosing another closes the first, and choosing the open one
    // closes it.
    m_expanded = m_expanded == index ? std::nullopt : std::optional<int>(index);
    redraw();
}

void CartLinesPaneState::increment(int index)
{
    PosHaptics::selectionTick();
    if (!m_controller || index < 0 || index >= m_controller->cart().size())
        return;
    // A copy, so the line handed over does not depend on the controller's list while the quantity
    // changes.
    const CartLine line = m_controller->cart().at(index);
    m_controller->updateCartQty(line, line.quantity + 1);
}

void CartLinesPaneState::decrement(int index)
{
    PosHaptics::selectionTick();
    if (!m_controller || index < 0 || index >= m_controller->cart().size())
        return;
    const CartLine line = m_controller->cart().at(index);
    // No lower limit is applied here: at quantity 1 the controller is asked for 0.
    m_controller->updateCartQty(line, line.quantity - 1);
}

void CartLinesPaneState::remove(int index)
{
    PosHaptics::selectionTick();
    if (!m_controller || index < 0 || index >= m_controller->cart().size())
        return;
    if (m_expanded == index)
        m_expanded.reset();
    else if (m_expanded && index < *m_expanded)
        m_expanded = *m_expanded - 1;
    const CartLine line = m_controller->cart().at(index);
    m_controller->removeFromCart(line);
}

// The shared way out for finished, delayed and pending notes; a position outside the cart is
// ignored, as is a call without a controller.
void CartLinesPaneState::setNotes(int index, const QString &text)
{
    if (!m_controller || index < 0 || index >= m_controller->cart().size())
        return;
    m_controller->updateCartLineNotes(m_controller->cart().at(index), text);
}

void CartLinesPaneState::noteEdited(int index, const QString &text)
{
    m_noteIndex = index;
    m_noteText = text;
    // Starting again restarts the wait, so the note is written once typing has paused for the
    // whole interval.
    m_noteTimer.start(m_noteDebounceMs);
}

void CartLinesPaneState::noteDone(int index, const QString &text)
{
    // Stopped first, or the timer would later write the earlier text over the finished one.
    m_noteTimer.stop();
    setNotes(index, text);
}

void CartLinesPaneState::sendPendingNote()
{
    // The ticket leaves the cart now: the note as it stands goes with it.
    if (!m_noteTimer.isActive())
        return;
    m_noteTimer.stop();
    setNotes(m_noteIndex, m_noteText);
}

void CartLinesPaneState::noteClosed()
{
    // Unlike noteDone(), this writes nothing: text still waiting for the timer is dropped.
    m_noteTimer.stop();
}
