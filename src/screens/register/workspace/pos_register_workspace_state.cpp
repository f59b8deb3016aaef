/*
 * Keeps the state a QML view binds to for the menu and ticket, derives the layout from it, and
 * routes card taps, typed codes and the main button to the host. The setters here skip unchanged
 * values and otherwise emit the shared changed signal, which the controller and category bar also
 * feed, so derived values such as the panel width are read again. QML entries that may have to
 * wait hand a coroutine to runDetached. The m_sheetOpen flag links the pill, the sheet and the
 * main button.
 */
#include "screens/register/workspace/pos_register_workspace_state.h"

#include <algorithm>

#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

const QUrl PosRegisterWorkspaceState::sheetUrl(QStringLiteral("qrc:/screens/register/workspace/PosWorkspaceTicketSheet.qml"));

PosRegisterWorkspaceState::PosRegisterWorkspaceState(QObject *parent) : QObject(parent)
{
    // Default opener: turns the callback-style bottom sheet into something to await. The sheet's
    // own result is ignored; closing with or without a value delivers true, which only ends the
    // wait.
    m_sheetOpener = [this]() -> QCoro::Task<void> {
        QPointer<PosRegisterWorkspaceState> self(this);
        std::function<void(std::function<void(bool)>)> start = [self](std::function<void(bool)> deliver) {
            QVariantMap props{{QStringLiteral("workspace"), QVariant::fromValue<QObject *>(self.data())}};
            showPosBottomSheet(sheetUrl, props, true, [deliver](const std::optional<QVariant> &) { deliver(true); });
        };
        co_await awaitSheetAnswer<bool>(std::move(start));
    };
}

PosRegisterWorkspaceState::~PosRegisterWorkspaceState()
{
    m_disposed = true;
}

void PosRegisterWorkspaceState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Drops the link to the previous controller first, or its changes would go on being relayed
    // here after the swap. On the first call the connection is still empty and there is nothing to
    // drop.
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosRegisterWorkspaceState::changed);
    emit changed();
}

void PosRegisterWorkspaceState::setCategoryBar(PosCategoryBarSettings *settings)
{
    if (m_categoryBar == settings)
        return;
    disconnect(m_categoryBarConnection);
    m_categoryBar = settings;
    if (settings)
        m_categoryBarConnection =
            connect(settings, &PosCategoryBarSettings::changed, this, &PosRegisterWorkspaceState::changed);
    emit changed();
}

bool PosRegisterWorkspaceState::railOnLeft() const
{
    // Left is also the answer while no category bar settings are set.
    return !m_categoryBar || m_categoryBar->placement() != PosCategoryBarSettings::Placement::Top;
}

void PosRegisterWorkspaceState::setWindowWidth(qreal width)
{
    // The fuzzy comparison keeps rounding noise in the width from setting off a new round of
    // layout.
    if (qFuzzyCompare(m_window.width(), width))
        return;
    m_window.setWidth(width);
    emit changed();
}

void PosRegisterWorkspaceState::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(m_window.height(), height))
        return;
    m_window.setHeight(height);
    emit changed();
}

void PosRegisterWorkspaceState::setRowWidth(qreal width)
{
    if (qFuzzyCompare(m_rowWidth, width))
        return;
    m_rowWidth = width;
    emit changed();
}

bool PosRegisterWorkspaceState::desktop() const
{
    return usePosDesktopLayout(m_window);
}

bool PosRegisterWorkspaceState::isShortWindow() const
{
    return PosTheme::isShort(m_window);
}

double PosRegisterWorkspaceState::panelWidthFor(double rowWidth, bool shortWindow)
{
    // A row of 1000 gives 400. A row of 1280 would give 512 and is held at 472; a row of 600 would
    // give 240 and is raised to 320, or to 280 in a short window.
    return std::clamp(0.4 * rowWidth, shortWindow ? 280.0 : 320.0, 472.0);
}

bool PosRegisterWorkspaceState::showCartPill() const
{
    return !desktop() && !m_sheetOpen && m_controller && m_controller->cartItemCount() > 0;
}

void PosRegisterWorkspaceState::dispose()
{
    m_disposed = true;
}

void PosRegisterWorkspaceState::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}

void PosRegisterWorkspaceState::openCart()
{
    runDetached(openCartAsync());
}

QCoro::Task<void> PosRegisterWorkspaceState::openCartAsync()
{
    // An open sheet makes a second call end at once, so two quick taps show one sheet.
    if (m_sheetOpen || !m_sheetOpener || m_disposed)
        co_return;
    QPointer<PosRegisterWorkspaceState> self(this);
    // Marked before the sheet shows, so the pill never lies over it.
    m_sheetOpen = true;
    emit changed();
    // The copy keeps the callable and its captures alive for the whole wait, even if
    // setSheetOpener replaces the member or this object is destroyed.
    auto opener = m_sheetOpener;
    std::exception_ptr failure;
    try {
        co_await opener();
    } catch (...) {
        // The exception is held back until the flag is reset; otherwise a sheet that failed to
        // open would leave m_sheetOpen true, hiding the pill and blocking later calls.
        failure = std::current_exception();
    }
    if (self && !self->m_disposed) {
        self->m_sheetOpen = false;
        emit self->changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void PosRegisterWorkspaceState::sheetPrimaryAction()
{
    // Closing is only requested, not awaited; the primary action follows in either case.
    if (m_sheetOpen)
        emit closeSheetRequested();
    emit primaryActionRequested();
}

bool PosRegisterWorkspaceState::submitSearch(const QString &text)
{
    // The catalog match is immediate; only the host's item tap may wait.
    if (!m_controller || !m_controller->matchBarcode(text))
        return false;
    // The lambda captures nothing and takes its data as parameters, because those are copied into
    // the coroutine's frame, while captures would vanish with the temporary lambda at the end of
    // this statement.
    runDetached([](QPointer<PosRegisterWorkspaceState> self, QString code) -> QCoro::Task<void> {
        if (self)
            co_await self->submitSearchAsync(code);
    }(this, text));
    return true;
}

QCoro::Task<bool> PosRegisterWorkspaceState::submitSearchAsync(QString text)
{
    if (!m_controller)
        co_return false;
    // Matches again by itself, since it can also be awaited directly without going through
    // submitSearch.
    const std::optional<MenuBarcodeMatch> match = m_controller->matchBarcode(text);
    if (!match)
        co_return false;
    emit searchCleared();
    m_controller->setSearchQuery(QString());
    // Only a match that names a variant and leaves no modifiers to choose can skip the host. A
    // variant of an item with modifiers, or a match without a variant, goes to the item tap.
    if (match->variant && match->item.modifiers.isEmpty()) {
        CartLine line;
        line.item = match->item;
        line.variant = match->variant;
        line.quantity = 1;
        m_controller->addToCart(line);
        co_return true;
    }
    if (m_itemTap) {
        auto tap = m_itemTap;
        co_await tap(match->item);
    }
    // True even without a tap handler: the result says that the code matched, not that a line was
    // added.
    co_return true;
}

std::optional<MenuItem> PosRegisterWorkspaceState::itemById(qint64 id) const
{
    if (!m_controller)
        return std::nullopt;
    for (const MenuItem &item : m_controller->flatItems()) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

void PosRegisterWorkspaceState::attachCatalog(QObject *catalogState)
{
    // Null or an object of another type casts to null and is ignored.
    auto *catalog = qobject_cast<PosCatalogState *>(catalogState);
    if (!catalog)
        return;
    QPointer<PosRegisterWorkspaceState> self(this);
    catalog->setItemTapHandler([self](MenuItem item) -> QCoro::Task<void> {
        // The host's handler is looked up at each tap, so one set after the catalog was attached
        // still takes effect.
        if (!self || !self->m_itemTap)
            co_return;
        auto tap = self->m_itemTap;
        co_await tap(std::move(item));
    });
}

void PosRegisterWorkspaceState::tapItem(qint64 itemId)
{
    // An id no longer in the menu ends the tap here without a message.
    const std::optional<MenuItem> item = itemById(itemId);
    if (!item || !m_itemTap)
        return;
    runDetached(m_itemTap(*item));
}
