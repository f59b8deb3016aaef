/*
 * Runs the waiter's order screen on top of a shared controller that holds the cart, table and
 * ticket. Menu taps become cart lines; the primary action snapshots the round into a preview,
 * waits for the answer, then clears, parks or sends the ticket. Sending passes through a price
 * check first and ends with a confirmation before the screen closes. Since these steps are
 * coroutines that can outlive the screen, they hold a guarded pointer to it and test it after
 * waiting.
 */
#include "screens/waiter/waiter_order_entry_state.h"

#include <QCoroSignal>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/cart/cart_footer_pane_state.h"
#include "screens/cart/modifier_sheet.h"
#include "screens/cart/pos_haptics.h"
#include "screens/register/ticket_price_check.h"
#include "screens/register/workspace/pos_register_workspace_state.h"
#include "screens/waiter/waiter_overlays.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "widgets/pos_toast_host.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// The floor's name of the table, else "Table {id}".
std::optional<QString> floorTableName(const PosController &c, qint64 tableId)
{
    // The first table with a matching id wins. With no match the result is empty and the caller
    // supplies the fallback: localized text in title(), fixed English in previewData().
    for (const QJsonObject &table : c.waiterTables())
        if (parseJsonIntOrNull(table.value(k("id"))) == tableId)
            return json::textForm(table.value(k("name")));
    return std::nullopt;
}

} // namespace

WaiterOrderEntryState::WaiterOrderEntryState(QObject *parent) : WaiterScreenState(parent)
{
    // The preview, the confirmation and the options sheet are reached through stored functions, so
    // the flows below await them without knowing how they are shown.
    m_previewOpener = [this](QVariantMap data) { return openPreviewPage(std::move(data)); };
    m_kotSentOpener = waiter_overlays::kotSent;
    m_optionsOpener = [this](MenuItem item) -> QCoro::Task<void> {
        if (controller())
            co_await ModifierSheet::showAsync(controller(), item);
    };
}

QString WaiterOrderEntryState::title() const
{
    // A header frozen by sendKotAsync() takes precedence over the controller, whose table is gone
    // once the round is sent.
    if (m_sentHeader)
        return m_sentHeader->first;
    AppLocalizations *l = AppLocalizations::instance();
    if (!controller() || !controller()->tableId())
        return l->waiterOrderTitle();
    const qint64 id = *controller()->tableId();
    return floorTableName(*controller(), id).value_or(l->cartTableNamed(QString::number(id)));
}

QString WaiterOrderEntryState::subtitle() const
{
    if (m_sentHeader)
        return m_sentHeader->second;
    AppLocalizations *l = AppLocalizations::instance();
    QStringList parts;
    if (!controller())
        return l->waiterOrderTitle();
    const PosController &c = *controller();
    if (c.guestCount())
        parts << l->waiterGuestsCount(*c.guestCount());
    // A ticket counts as open through a server order id or a device-held uuid; without a label of
    // its own it shows the held text.
    if (c.openOrderId() || c.localHeldUuid())
        parts << c.ticketLabel().value_or(l->ordersHeldTab());
    // A held ticket reads Held until its lines go to the kitchen.
    if (c.openOrderHeld() && !c.hasWaiterSentItems())
        parts << l->ordersHeldTab();
    else
        parts << (c.hasWaiterSentItems() ? l->waiterAlreadySent(c.waiterSentItemCount()) : l->waiterOrderTitle());
    return parts.join(k(" · "));
}

int WaiterOrderEntryState::itemCount() const
{
    return controller() ? int(controller()->cartItemCount()) : 0;
}

QString WaiterOrderEntryState::sentNotice() const
{
    if (!controller() || !controller()->hasWaiterSentItems())
        return {};
    return AppLocalizations::instance()->waiterAlreadySent(controller()->waiterSentItemCount());
}

// Builds a snapshot: cart changes made while the preview is open do not reach it.
QVariantMap WaiterOrderEntryState::previewData(const PosController &c)
{
    const QString cur = c.bootstrap() ? c.bootstrap()->restaurant.defaultCurrency : k("USD");
    std::optional<QString> tableName;
    if (c.tableId())
        tableName = floorTableName(c, *c.tableId()).value_or(k("Table ") + QString::number(*c.tableId()));
    QStringList heading;
    // Missing and empty parts are skipped, so no stray separators appear. Label "A7", table "Patio
    // 2", no customer and type "dine_in" give "A7 · Patio 2 · dine in".
    for (const std::optional<QString> &part : {c.ticketLabel(), tableName, c.customerName()})
        if (part && !part->isEmpty())
            heading << *part;
    if (!c.orderType().isEmpty())
        heading << QString(c.orderType()).replace(u'_', u' ');
    QVariantList items;
    for (const CartLine &line : c.cart()) {
        QStringList modifiers;
        for (const ModifierOption &option : line.modifiers)
            modifiers << option.name;
        // The amount covers the whole line: a unit price of 4.50 with quantity 2 shows 9.00.
        items << QVariantMap{{k("quantity"), QString::number(line.quantity) + k("×")},
                             {k("name"), line.displayNameFor(k("en"))},
                             {k("modifiers"), modifiers.join(k(", "))},
                             {k("notes"), line.notes.value_or(QString()).trimmed()},
                             {k("amount"), formatMoney(cur, line.unitPrice() * line.quantity)}};
    }
    double total = 0;
    // A failed totals computation must not block the preview. The fallback is the subtotal less
    // the discount: 40 and 5 show 35, with nothing added on top.
    try {
        total = c.cartTotalsPreview().computation.total;
    } catch (const std::exception &) {
        total = c.cartSubtotal() - c.discountAmount();
    }
    // The ticket panel's own rows: subtotal, discount, charges, service and tax.
    CartFooterPaneState footer;
    // setController() takes a non-const pointer, hence the cast. The footer is a local object,
    // used for the rows here and for the part-payment figures below.
    footer.setController(const_cast<PosController *>(&c));
    QVariantMap data{{k("heading"), heading.isEmpty() ? k("Current ticket") : heading.join(k(" · "))},
                     {k("notes"), c.orderNotes().value_or(QString()).trimmed()},
                     {k("items"), items},
                     {k("totals"), footer.totalsRows()},
                     {k("total"), formatMoney(cur, total)}};
    // After a part payment the rows end at "Already paid": what is left to
    // pay follows, as the ticket panel shows it, not this round alone.
    if (footer.partlyPaid()) {
        // "totalLabel" is present only after a part payment; the insert of "total" replaces the
        // value set above.
        data.insert(k("totalLabel"), footer.dueLabel());
        data.insert(k("total"), footer.dueText());
    }
    return data;
}

void WaiterOrderEntryState::attachWorkspace(QObject *object)
{
    // Null or an object of another type is ignored.
    auto *workspace = qobject_cast<PosRegisterWorkspaceState *>(object);
    if (!workspace)
        return;
    QPointer<WaiterOrderEntryState> self(this);
    // The workspace keeps this handler, so it captures a guarded pointer: a tap after the screen
    // is destroyed does nothing.
    workspace->setItemTapHandler([self](MenuItem item) -> QCoro::Task<void> {
        if (self)
            co_await self->tapItemAsync(std::move(item));
    });
    // The unique connection keeps a repeated attach of the same workspace from sending twice on
    // one press.
    connect(workspace, &PosRegisterWorkspaceState::primaryActionRequested, this, &WaiterOrderEntryState::sendKot,
            Qt::UniqueConnection);
}

QCoro::Task<void> WaiterOrderEntryState::tapItemAsync(MenuItem item)
{
    QPointer<WaiterOrderEntryState> self(this);
    PosController *c = controller();
    if (!c)
        co_return;
    // When a simple line is found for the item, the schedule question is skipped and that line is
    // incremented below.
    const std::optional<CartLine> simple = c->simpleCartLineFor(item);
    if (!simple) {
        const bool go = co_await confirmOutsideScheduleIfNeeded(item, m_confirm);
        if (!go || !self || disposed() || !controller())
            co_return;
    }
    // Options are tested before the simple line, so such an item goes to the options opener and
    // never to the direct add below.
    if (item.hasOptions()) {
        co_await m_optionsOpener(item);
        co_return;
    }
    if (simple) {
        c->incrementSimpleCartLine(*simple);
    } else {
        CartLine line;
        line.item = item;
        c->addToCart(line);
    }
    PosHaptics::lightImpact();
}

QCoro::Task<std::optional<QString>> WaiterOrderEntryState::openPreviewPage(QVariantMap data)
{
    QPointer<WaiterOrderEntryState> self(this);
    // Cleared first so that an answer from an earlier preview cannot be returned for this one.
    m_previewAnswer.reset();
    m_preview = std::move(data);
    m_previewOpen = true;
    emit changed();
    co_await qCoro(this, &WaiterOrderEntryState::previewAnswered);
    if (!self)
        co_return std::nullopt;
    co_return m_previewAnswer;
}

void WaiterOrderEntryState::answerPreview(const QString &result)
{
    // Only the first answer counts; a second press finds the preview closed and is dropped.
    if (!m_previewOpen)
        return;
    m_previewOpen = false;
    // Stored before previewAnswered is emitted, because the waiting coroutine reads it on
    // resuming. An empty result becomes no answer, which sendKotAsync() treats like "editOrder".
    m_previewAnswer = result.isEmpty() ? std::nullopt : std::optional(result);
    emit changed();
    emit previewAnswered();
}

void WaiterOrderEntryState::sendKot()
{
    runDetached(sendKotAsync());
}

QCoro::Task<void> WaiterOrderEntryState::sendKotAsync()
{
    QPointer<WaiterOrderEntryState> self(this);
    PosController *c = controller();
    if (!c || c->cart().isEmpty() || c->busy())
        co_return;
    AppLocalizations *l = AppLocalizations::instance();
    if (c->orderType() == u"dine_in" && !c->tableId()) {
        showPosSnackBar(l->cartSelectTable(), PosToastHost::defaultDurationMs, true);
        co_return;
    }
    // A note still in its typing pause belongs to the round: it lands before
    // the review reads the cart (the review page takes the field away).
    emit c->pendingCartEditsWanted();
    // Taken before sending, while the table is still set, and reused for the confirmation.
    const QString tableLabel = title();
    const QVariantMap data = previewData(*c);
    const std::optional<QString> result = co_await m_previewOpener(data);
    // Dismissing the preview or choosing to edit leaves the cart as it was and the screen open.
    if (!self || disposed() || !result || *result == u"editOrder" || !controller())
        co_return;
    if (*result == u"cancelOrder") {
        c->clearCart();
        co_return;
    }
    if (*result == u"saveOrder") {
        const PlacedPosOrder held = co_await c->parkCurrentTicket();
        if (!self || disposed())
            co_return;
        showPosSnackBar(l->waiterHeldSnack(held.orderNumber));
        close();
        co_return;
    }
    // Sending needs this exact answer; an unknown one ends here with the cart untouched.
    if (*result != u"sentToKitchen")
        co_return;
    // The waiter hears of every price the menu moved under the round before
    // the kitchen has it, as the cashier does before taking money.
    const TicketPriceCheckTexts priceTexts{
        PosTranslationStore::text(k("cartPricesChangedSend"),
                                  k("The menu changed since these lines were added. Nothing has been sent to the kitchen.")),
        PosTranslationStore::text(k("cartPricesContinueSend"), k("Send at new prices"))};
    QCoro::Task<bool> checking = ticketPricesHold(QPointer<PosController>(c), m_confirm, priceTexts,
                                                  [self]() { return self && !self->disposed(); });
    const bool pricesHold = co_await std::move(checking);
    if (!pricesHold || !self || !controller())
        co_return;
    // A sent round clears the cart and its table; the screen still serves
    // that table until the confirmation is closed.
    m_sentHeader = std::pair{tableLabel, subtitle()};
    PlacedPosOrder sent;
    try {
        sent = co_await c->sendWaiterKot();
    } catch (...) {
        // The round did not go out, so the frozen header is dropped and the title follows the
        // controller again.
        if (self) {
            m_sentHeader.reset();
            emit changed();
        }
        // A refusal such as a closed shift: the banner reads the branch afresh.
        if (self && !disposed() && controller())
            controller()->requestRefreshBootstrap();
        // Rethrowing skips the floor refresh, the confirmation and the close, so the screen stays
        // open after a failure.
        throw;
    }
    if (!self || disposed())
        co_return;
    // Requested before the confirmation is awaited, so the floor refresh does not wait for the
    // waiter to dismiss it.
    if (controller())
        controller()->requestRefreshWaiterFloor(true);
    const QString token = sent.token.value_or(QString());
    co_await m_kotSentOpener(sent.orderNumber, tableLabel, token);
    if (self && !disposed())
        close();
}

void WaiterOrderEntryState::close()
{
    // The search text lives in the controller, which outlasts this screen, so it is cleared before
    // closing is requested.
    if (controller() && !controller()->searchQuery().isEmpty())
        controller()->setSearchQuery(QString());
    emit closeRequested();
}
