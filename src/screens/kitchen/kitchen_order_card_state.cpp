/*
 * Turns one kitchen board entry, a density and a host into a flat map of values ready to draw, and
 * sends the card's buttons on to the host. The setters store their input and emit inputsChanged,
 * which runs recompute; that builds a new map from start to end, swaps it in and emits changed.
 * Open or folded state is held here and mirrored in the host by ticket key, so it has to be read
 * back before the map is built. Button actions work from the stored entry and need both a host and
 * a ticket. Printing is a coroutine that can outlast the card, so it works on copies and guarded
 * pointers.
 */
#include "screens/kitchen/kitchen_order_card_state.h"

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"
#include "screens/kitchen/kitchen_card_host.h"
#include "screens/pos_orders_sheet/hand_over_unpaid.h"
#include "theme/pos_theme.h"
#include "utils/kitchen_board.h"

namespace {

// Keeps the alpha byte, which QColor's own QRgb constructor ignores. The constants below therefore
// need their leading FF: 0x4CAF50 alone would come out fully transparent.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// A missing text and a blank one both become empty, so callers have one case to test.
QString trimmedOr(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

// A pill tinted with a colour: a light tint in the light theme, the soft accent in the dark one.
std::pair<QColor, QColor> tintedPill(const QColor &color)
{
    // The pair is fill first, ink second; recompute unpacks it by position.
    if (PosTheme::isDark()) {
        const PosAccentSoft soft = posAccentSoft(color);
        return {soft.background, soft.foreground};
    }
    return {posWithAlpha(color, 0.12), posInkFor(color, false)};
}

} // namespace

KitchenOrderCardState::KitchenOrderCardState(QObject *parent) : QObject(parent)
{
    // Connected before anyone outside can connect, so recompute runs first and other slots on
    // inputsChanged already read the new view.
    connect(this, &KitchenOrderCardState::inputsChanged, this, &KitchenOrderCardState::recompute);
    // The view's colours are worked out here: a theme switch must not wait for the next poll.
    connect(PosTheme::instance(), &PosTheme::changed, this, &KitchenOrderCardState::recompute);
}

// A running print holds only a weak pointer to this flag. It finds either false or an expired
// pointer, and reads both as a card that is gone.
KitchenOrderCardState::~KitchenOrderCardState() { *m_alive = false; }

void KitchenOrderCardState::setEntry(const QVariantMap &entry)
{
    // The raw entry is kept beside the unwrapped ticket: the host calls send its "order" value
    // back as it came, while the card itself reads m_order.
    m_entry = entry;
    m_order = KitchenCardHost::unwrap(entry.value(QStringLiteral("order")));
    // Must come before the signal, because recompute picks the rows and the summary by m_expanded,
    // and the new entry may hold another ticket. There is no equality check, so setting the same
    // entry again also rebuilds the view.
    followHostExpanded();
    emit inputsChanged();
}

QString KitchenOrderCardState::densityName() const
{
    switch (m_density) {
    case KitchenCardDensity::dock: return QStringLiteral("dock");
    case KitchenCardDensity::panel: return QStringLiteral("panel");
    // Leaves the switch for the shared return, so the function also has a result for a value
    // outside the enum.
    case KitchenCardDensity::board: break;
    }
    return QStringLiteral("board");
}

void KitchenOrderCardState::setDensityName(const QString &name)
{
    // Any name other than "dock" or "panel", the empty one included, means board.
    setDensity(name == u"dock"    ? KitchenCardDensity::dock
               : name == u"panel" ? KitchenCardDensity::panel
                                  : KitchenCardDensity::board);
}

void KitchenOrderCardState::setDensity(KitchenCardDensity density)
{
    // An unchanged value ends here, which spares a full rebuild of the view.
    if (density == m_density)
        return;
    m_density = density;
    emit inputsChanged();
}

void KitchenOrderCardState::setSplitCompact(bool on)
{
    if (on == m_splitCompact)
        return;
    // Stored in any density, but without effect until the density is dock; isSplitCompact()
    // combines the two, so they can be set in either order.
    m_splitCompact = on;
    emit inputsChanged();
}

QObject *KitchenOrderCardState::hostObject() const { return m_host; }

void KitchenOrderCardState::setHostObject(QObject *host)
{
    // The cast gives null for null and for an object of another type, so both detach the card from
    // its host.
    auto *typed = qobject_cast<KitchenCardHost *>(host);
    if (typed == m_host)
        return;
    m_host = typed;
    // The new host's record of this ticket replaces the card's own state, again ahead of the
    // rebuild.
    followHostExpanded();
    emit inputsChanged();
}

void KitchenOrderCardState::followHostExpanded()
{
    // With no host or no ticket m_expanded stays as it is. The host is asked only when the entry
    // or the host changes, not on each rebuild.
    if (m_host && m_order)
        m_expanded = m_host->isExpanded(m_order->ticketKey());
}

int KitchenOrderCardState::rowsShown() const
{
    const int count = m_order ? int(m_order->items.size()) : 0;
    // Tested first, so an opened split-compact card lists its rows like the others.
    if (m_expanded)
        return count;
    if (isSplitCompact())
        return 0;
    // Seven items give 5 rows on the board and 3 in the dock; two items give 2 in both. The result
    // never exceeds the item count, which recompute relies on when it indexes the list.
    return std::min(count, m_density == KitchenCardDensity::board ? 5 : 3);
}

QString KitchenOrderCardState::previewLine(const QList<KitchenBoardItem> &items)
{
    QStringList names;
    // Stops at two names: Soup, Rice, Tea and Naan give "Soup, Rice +2".
    for (const KitchenBoardItem &item : items) {
        if (!item.menuItemName.isEmpty())
            names << item.menuItemName;
        if (names.size() == 2)
            break;
    }
    QString line = names.join(QStringLiteral(", "));
    // Counts lines, not units: a line with quantity 3 adds one here.
    if (items.size() > 2)
        line += QStringLiteral(" +") + QString::number(items.size() - 2);
    return line;
}

QString KitchenOrderCardState::entryText(const char *key) const
{
    // A missing key reads as an empty string, which the button code takes as "not offered".
    return m_entry.value(QString::fromLatin1(key)).toString();
}

QVariantMap KitchenOrderCardState::rowFor(const KitchenBoardItem &item, const QColor &accent) const
{
    const bool delivered = item.isDelivered();
    const bool ready = item.isReady();
    const bool cooking = item.isCooking();
    // The same rule as in actionableItem(), so a row marked actionable is one whose tap gets
    // through. Change the two together.
    const bool actionable = item.id > 0 && !item.isLocked();
    const bool split = isSplitCompact();

    QString name = item.menuItemName;
    if (item.variantName && !item.variantName->trimmed().isEmpty())
        name += QStringLiteral(" (") + *item.variantName + QLatin1Char(')');

    // These defaults stand for an item that is neither delivered, ready nor cooking: a hollow dot
    // ringed in the lane's accent, and no badge.
    QColor tone = accent;
    QColor dotFill = Qt::transparent;
    QColor dotRing = posWithAlpha(accent, 0.45);
    QString dotIcon;
    QColor qtyInk = accent;
    QString badge;
    QColor badgeInk;
    QColor badgeFill;
    // The first match wins, so delivered outranks ready and ready outranks cooking should more
    // than one hold.
    if (delivered) {
        tone = rgb(0xFF03A9F4);
        dotFill = dotRing = rgb(0xFF039BE5);
        dotIcon = QStringLiteral("done_all");
        qtyInk = rgb(0xFF0277BD);
        badge = kitchenText("kitchenItemDelivered", "Delivered");
        badgeInk = rgb(0xFF01579B);
        badgeFill = rgb(0xFFB3E5FC);
    } else if (ready) {
        // A ready row gets no badge text; what sets it apart is the check mark and, when the row
        // is actionable, showServe.
        tone = rgb(0xFF4CAF50);
        dotFill = dotRing = rgb(0xFF43A047);
        dotIcon = QStringLiteral("check");
        qtyInk = rgb(0xFF388E3C);
    } else if (cooking) {
        tone = rgb(0xFFFFC107);
        dotFill = dotRing = rgb(0xFFFFB300);
        dotIcon = QStringLiteral("local_fire_department");
        qtyInk = rgb(0xFFFF8F00);
        badge = kitchenText("kitchenItemCooking", "Cooking");
        badgeFill = rgb(0xFFFFECB3);
        // Worked out from badgeFill, so the fill has to be assigned first.
        badgeInk = posReadableOn(rgb(0xFFFF6F00), badgeFill);
    }
    return {
        {QStringLiteral("itemId"), item.id},
        {QStringLiteral("name"), name},
        {QStringLiteral("quantity"), QString::number(item.quantity)},
        {QStringLiteral("qtyFill"), posWithAlpha(tone, 0.16)},
        // Its tint sits on a tinted card: read against a little more of it.
        {QStringLiteral("qtyInk"), posReadableOn(posInkFor(qtyInk, PosTheme::isDark()), posBlend(PosTheme::surface(), tone, 0.22))},
        {QStringLiteral("dotFill"), dotFill},
        {QStringLiteral("dotRing"), dotRing},
        {QStringLiteral("dotIcon"), dotIcon},
        {QStringLiteral("delivered"), delivered},
        {QStringLiteral("badge"), badge},
        {QStringLiteral("badgeInk"), badgeInk},
        {QStringLiteral("badgeFill"), badgeFill},
        {QStringLiteral("counter"), split ? QString() : trimmedOr(item.kitchenCounterName)},
        {QStringLiteral("counterInk"), posInkFor(accent, PosTheme::isDark())},
        {QStringLiteral("modifiers"), item.modifiers.join(QStringLiteral(" · "))},
        {QStringLiteral("notes"), trimmedOr(item.notes)},
        {QStringLiteral("actionable"), actionable},
        {QStringLiteral("showServe"), ready && actionable},
    };
}

void KitchenOrderCardState::recompute()
{
    QVariantMap v;
    // Without a ticket the view becomes an empty map, and changed is still emitted so that bound
    // items drop the previous ticket's values.
    if (!m_order) {
        m_view = v;
        emit changed();
        return;
    }
    const KitchenBoardOrder &order = *m_order;
    const QString laneKey = entryText("laneKey");
    const bool urgent = m_entry.value(QStringLiteral("urgent")).toBool();
    const bool compact = m_density != KitchenCardDensity::board;
    const bool split = isSplitCompact();
    const KitchenLaneStyle style = kitchenLaneStyle(laneKey);
    const bool readyLane = laneKey == u"ready";
    const QDateTime at = m_entry.value(QStringLiteral("elapsedAt")).toDateTime();

    v.insert(QStringLiteral("compact"), compact);
    v.insert(QStringLiteral("splitCompact"), split);
    v.insert(QStringLiteral("accent"), style.accent);
    v.insert(QStringLiteral("laneIcon"), style.icon);
    v.insert(QStringLiteral("laneTitle"), kitchenLaneTitleForKey(laneKey).toUpper());
    v.insert(QStringLiteral("readyLane"), readyLane);
    v.insert(QStringLiteral("cardFill"), kitchenLaneCardBackground(laneKey));
    v.insert(QStringLiteral("cardBorder"), kitchenLaneCardBorder(laneKey, urgent));
    v.insert(QStringLiteral("borderWidth"), urgent ? 2 : 1);
    v.insert(QStringLiteral("urgent"), urgent);
    v.insert(QStringLiteral("showShadow"), !split);
    v.insert(QStringLiteral("shadowColor"), readyLane ? rgb(0xFF4CAF50) : style.accent);
    v.insert(QStringLiteral("headerTint"), posWithAlpha(style.accent, readyLane ? 0.22 : 0.12));
    v.insert(QStringLiteral("pillPlate"), kitchenChipPlate(readyLane, style.accent));
    v.insert(QStringLiteral("pillInk"), kitchenChipOnPlate(style.accent, readyLane));

    // Measured at the entry's elapsedAt when that is a valid time, otherwise at the current time.
    // No timer runs here, so the label moves on only when the view is rebuilt.
    const QString elapsed = kitchenElapsedLabel(order, laneKey, at.isValid() ? at : QDateTime::currentDateTime());
    const KitchenCalloutColors rose = kitchenCalloutColors(true);
    v.insert(QStringLiteral("elapsedText"), elapsed);
    v.insert(QStringLiteral("elapsedFill"), urgent ? rose.bg : kitchenChipPlate(false, style.accent));
    v.insert(QStringLiteral("elapsedBorder"), urgent ? rose.border : PosTheme::border());
    v.insert(QStringLiteral("elapsedInk"), urgent ? rose.fg : PosTheme::inkMuted());

    v.insert(QStringLiteral("customerName"), split ? QString() : trimmedOr(order.customerName));
    v.insert(QStringLiteral("kitchenName"), split ? QString() : trimmedOr(order.kitchenName));

    // The marks a runner looks for at the pass: token, then table; else the number.
    // "take_away", "pickup" and the like read as one type.
    const QString type = kitchenOrderTypeKey(order);
    const QColor typeColor = kitchenOrderTypeColor(type);
    QVariantList marks;
    const std::optional<QString> token = kitchenOrderToken(order);
    const std::optional<QString> table = kitchenOrderTable(order);
    // Token 12 at table 4 gives two marks, in that order. With neither, the order number is the
    // single mark, so the list is never empty, though the number itself may be.
    if (token)
        marks << QVariantMap{{QStringLiteral("kind"), QStringLiteral("token")},
                             {QStringLiteral("caption"), kitchenText("newOrderAlertToken", "Token").toUpper()},
                             {QStringLiteral("value"), *token}};
    if (table)
        marks << QVariantMap{{QStringLiteral("kind"), QStringLiteral("table")},
                             {QStringLiteral("caption"), kitchenText("kitchenTableLabel", "Table").toUpper()},
                             {QStringLiteral("value"), *table}};
    if (marks.isEmpty())
        marks << QVariantMap{{QStringLiteral("kind"), QStringLiteral("order")},
                             {QStringLiteral("caption"), QString()},
                             {QStringLiteral("value"), order.orderNumber}};
    v.insert(QStringLiteral("marks"), marks);
    v.insert(QStringLiteral("typeColor"), typeColor);
    v.insert(QStringLiteral("markFill"), posWithAlpha(typeColor, PosTheme::isDark() ? 0.18 : 0.10));

    const auto [typeFill, typeInk] = tintedPill(typeColor);
    v.insert(QStringLiteral("typeLabel"), kitchenOrderTypeLabel(type));
    v.insert(QStringLiteral("typeIcon"), kitchenOrderTypeIcon(type));
    v.insert(QStringLiteral("typeFill"), typeFill);
    v.insert(QStringLiteral("typeInk"), typeInk);

    const bool showChannel = kitchenShouldShowSourceTag(order);
    const QString channel = kitchenOrderChannelKey(order);
    const auto [channelFill, channelInk] = tintedPill(kitchenChannelColor(channel));
    v.insert(QStringLiteral("showChannel"), showChannel);
    // Only the label is blanked when the tag is hidden; the icon and colours are filled in either
    // way, so the card should go by showChannel.
    v.insert(QStringLiteral("channelLabel"), showChannel ? kitchenChannelLabel(channel) : QString());
    v.insert(QStringLiteral("channelIcon"), kitchenChannelIcon(channel));
    v.insert(QStringLiteral("channelFill"), channelFill);
    v.insert(QStringLiteral("channelInk"), channelInk);

    // Shown from the second round on: round 1 gives an empty text, round 2 gives "KOT 2".
    v.insert(QStringLiteral("kotRoundText"),
             order.kotRound > 1 ? kitchenText("kitchenKotRound", "KOT {round}",
                                     {{QStringLiteral("round"), QString::number(order.kotRound)}})
                                : QString());
    // Priority 3 reads "+3"; zero and below give an empty text.
    v.insert(QStringLiteral("priorityText"),
             order.kitchenPriority > 0 ? QStringLiteral("+") + QString::number(order.kitchenPriority) : QString());
    v.insert(QStringLiteral("dangerFill"), rose.bg);
    v.insert(QStringLiteral("dangerBorder"), rose.border);
    v.insert(QStringLiteral("dangerInk"), rose.fg);
    // Whether the order is paid, where the board says: the pass hands it over.
    const bool paymentKnown = !order.payment.isEmpty();
    // An order without payment data is not counted as paid. It gets the unpaid icon and colours,
    // but its label stays empty, so the label tells whether there is anything to show.
    const bool paid = paymentKnown && !orderStillOwed(order.payment);
    const auto [paymentFill, paymentInk] = tintedPill(paid ? rgb(0xFF43A047) : rgb(0xFFD97706));
    v.insert(QStringLiteral("paymentLabel"), !paymentKnown ? QString()
                                             : paid        ? AppLocalizations::instance()->commonPaid()
                                                           : kitchenText("ordersUnpaid", "Unpaid"));
    v.insert(QStringLiteral("paymentIcon"), paid ? QStringLiteral("check") : QStringLiteral("payments"));
    v.insert(QStringLiteral("paymentFill"), paymentFill);
    v.insert(QStringLiteral("paymentInk"), paymentInk);
    v.insert(QStringLiteral("orderNumberLine"),
             order.orderNumber.isEmpty() ? QString() : QStringLiteral("#") + order.orderNumber);

    // Adds up quantities, unlike the "+n" texts, which count lines: 3 teas and 1 soup are "4
    // items" on two lines.
    qint64 units = 0;
    for (const KitchenBoardItem &item : order.items)
        units += item.quantity;
    // Only exactly one unit takes the singular; zero uses the plural text.
    QString summary = units == 1 ? kitchenText("kitchenItemsOne", "1 item")
                                 : kitchenText("kitchenItemsCount", "{count} items",
                                      {{QStringLiteral("count"), QString::number(units)}});
    const QString preview = previewLine(order.items);
    // A folded split-compact card has no rows, so the names go into the summary, as in "4 items:
    // Soup, Rice +1".
    if (split && !m_expanded && !preview.isEmpty())
        summary += QStringLiteral(": ") + preview;
    v.insert(QStringLiteral("hasItems"), !order.items.isEmpty());
    v.insert(QStringLiteral("summaryText"), summary);
    v.insert(QStringLiteral("summaryLines"), m_expanded ? 1 : 2);
    v.insert(QStringLiteral("expandIcon"), m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    // At most the item count, so both at(i) and the cbegin() + shown below stay within the list.
    const int shown = rowsShown();
    QVariantList rows;
    for (int i = 0; i < shown; ++i)
        rows << rowFor(order.items.at(i), style.accent);
    v.insert(QStringLiteral("rows"), rows);
    // Eight lines on the board show 5 and leave 3 hidden, which reads "+3 more".
    const qsizetype hidden = order.items.size() - shown;
    // A note on a folded line (an allergy, often) is said on the fold itself.
    const bool noteFolded = std::any_of(order.items.cbegin() + shown, order.items.cend(),
                                        [](const KitchenBoardItem &item) { return !trimmedOr(item.notes).isEmpty(); });
    const QMap<QString, QString> count{{QStringLiteral("count"), QString::number(hidden)}};
    // Split-compact leaves this empty even with lines hidden, since its summary already carries
    // the preview and count.
    v.insert(QStringLiteral("moreText"), m_expanded || split || hidden <= 0 ? QString()
                                         : noteFolded ? kitchenText("kitchenItemsMoreNoted", "+{count} more · a note among them", count)
                                                      : kitchenText("kitchenItemsMore", "+{count} more", count));
    // Looks at the folded lines alone, so in split-compact it can be true while moreText is empty.
    v.insert(QStringLiteral("moreNoted"), noteFolded);

    const KitchenCalloutColors amber = kitchenCalloutColors(false);
    v.insert(QStringLiteral("notes"), trimmedOr(order.notes));
    v.insert(QStringLiteral("calloutFill"), amber.bg);
    v.insert(QStringLiteral("calloutBorder"), amber.border);
    v.insert(QStringLiteral("calloutInk"), amber.fg);

    const KitchenReadyOutlineStyle readyStyle = kitchenReadyOutlineStyle();
    // The same test as in printKot(), so the button is offered just when the order number lets a
    // print start.
    v.insert(QStringLiteral("canPrint"), !order.orderNumber.trimmed().isEmpty());
    v.insert(QStringLiteral("printLabel"), AppLocalizations::instance()->ordersPrintKot());
    v.insert(QStringLiteral("priorityTooltip"), kitchenText("kitchenBumpPriority", "Priority"));
    v.insert(QStringLiteral("primaryLabel"), entryText("primaryLabel"));
    v.insert(QStringLiteral("primaryFill"), readyLane ? rgb(0xFF43A047) : style.accent);
    // Tied to the status, because alternate() does nothing without one.
    v.insert(QStringLiteral("alternateLabel"),
             entryText("alternateStatus").isEmpty() ? QString() : entryText("alternateLabel"));
    v.insert(QStringLiteral("moveToReadyLabel"), entryText("moveToReadyLabel"));
    v.insert(QStringLiteral("readyFg"), readyStyle.foreground);
    v.insert(QStringLiteral("readyBg"), readyStyle.background);
    v.insert(QStringLiteral("readyBorder"), readyStyle.border);
    v.insert(QStringLiteral("serveLabel"), kitchenText("kitchenItemServe", "Serve"));
    // Swapped in only when complete, and before the signal, so a slot on changed reads the
    // finished map.
    m_view = v;
    emit changed();
}

const KitchenBoardItem *KitchenOrderCardState::actionableItem(qint64 itemId) const
{
    // Ids of zero or below are turned away before the search, so they can't match an item that
    // carries such an id.
    if (!m_order || itemId <= 0)
        return nullptr;
    for (const KitchenBoardItem &item : m_order->items) {
        // The first item with the id settles it: a locked one gives null and the search ends. The
        // pointer leads into m_order and is good only until the next setEntry, so callers use it
        // at once.
        if (item.id == itemId)
            return item.isLocked() ? nullptr : &item;
    }
    return nullptr;
}

void KitchenOrderCardState::toggleExpanded()
{
    // Flipped here first, so the button also works on a card without a host.
    m_expanded = !m_expanded;
    // Filed under the ticket key, so the state comes back when a later entry brings the same
    // ticket.
    if (m_host && m_order)
        m_host->setExpanded(m_order->ticketKey(), m_expanded);
    // Called directly, as no input has changed and inputsChanged would be the wrong signal.
    recompute();
}

void KitchenOrderCardState::primary()
{
    // The target status comes ready-made from the entry; the card holds no rules of its own about
    // which lane follows which.
    if (m_host && m_order)
        m_host->advance(m_entry.value(QStringLiteral("order")), entryText("laneKey"), entryText("primaryStatus"));
}

void KitchenOrderCardState::alternate()
{
    // An empty alternateStatus means the entry offers no second step, and the call is dropped.
    if (m_host && m_order && !entryText("alternateStatus").isEmpty())
        m_host->advance(m_entry.value(QStringLiteral("order")), entryText("laneKey"), entryText("alternateStatus"));
}

void KitchenOrderCardState::moveToReady()
{
    // Here the label doubles as the permission: the entry names no status for this move, so an
    // empty label turns it off and the target is fixed to "ready".
    if (m_host && m_order && !entryText("moveToReadyLabel").isEmpty())
        m_host->advance(m_entry.value(QStringLiteral("order")), entryText("laneKey"), QStringLiteral("ready"));
}

void KitchenOrderCardState::bump()
{
    if (m_host && m_order)
        m_host->bump(m_entry.value(QStringLiteral("order")));
}

void KitchenOrderCardState::tapItem(qint64 itemId)
{
    // Passes an empty target status, where serveItem() names "delivered".
    if (m_host && actionableItem(itemId))
        m_host->toggleItem(m_entry.value(QStringLiteral("order")), itemId, QString());
}

void KitchenOrderCardState::serveItem(qint64 itemId)
{
    const KitchenBoardItem *item = actionableItem(itemId);
    // Checks the item's present state again, so a tap on a row that has since stopped being ready
    // does nothing.
    if (m_host && item && item->isReady())
        m_host->toggleItem(m_entry.value(QStringLiteral("order")), itemId, QStringLiteral("delivered"));
}

void KitchenOrderCardState::printKot()
{
    // m_printing blocks a second tap until the first print has ended, whether it worked or failed.
    if (m_printing || !m_host || !m_order || m_order->orderNumber.trimmed().isEmpty())
        return;
    // Set before the coroutine is called, because that runs at once up to its first real wait and
    // could even finish and clear the flag within the call.
    m_printing = true;
    emit changed();
    QPointer<KitchenOrderCardState> self(this);
    std::weak_ptr<bool> alive = m_alive;
    QPointer<KitchenCardHost> host = m_host;
    // A copy, since a new entry can replace m_order while the print is waiting.
    const KitchenBoardOrder order = *m_order;
    // Captures nothing and takes its values as parameters on purpose. Parameters are copied into
    // the coroutine's frame, while captures would live in the lambda object, which is destroyed at
    // the end of this statement.
    [](QPointer<KitchenOrderCardState> self, QPointer<KitchenCardHost> host, KitchenBoardOrder order,
       std::weak_ptr<bool> alive) -> QCoro::Task<void> {
        try {
            std::function<bool()> shown = [alive]() {
                const auto flag = alive.lock();
                return flag && *flag;
            };
            // If the host is gone there is nothing to print with, and control falls through to
            // clearing the flag.
            if (host)
                co_await host->printKot(order, shown);
        } catch (...) {
            // The exception stops here so that the lines below still run; otherwise the card would
            // stay in its printing state.
            qWarning("[KITCHEN] KOT print failed");
        }
        // Null once the card is destroyed; the flag then went with it.
        if (self) {
            self->m_printing = false;
            emit self->changed();
        }
    }(self, host, order, alive);
}
