/*
 * Loads the bootstrap (menu, shift, terminals, settings) for the signed-in session, keeps a copy
 * in the offline cache and watches the server's revisions to know when to load again. A load goes
 * to the server first; if that fails for a reason other than 401 or 403, the cached copy is used,
 * provided it belongs to the same session. The revision poll, the manual update check and the
 * shift calls all come back to this one load. Since each co_await lets other work run, methods
 * take a guard and a copy of the session first, and ask the guard again before writing shared
 * state such as m_bootstrap. The rest turns the bootstrap into cache JSON, applies update notices
 * and works out the cash of offline sales.
 */
#include "providers/pos_controller.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>

#include <algorithm>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller_failures.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pending_order_store.h"
#include "services/printing/offline_print_adapter.h"
#include "services/pos_api.h"
#include "services/pos_time_limit.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/media_url.h"
#include "utils/pos_errors.h"
#include "utils/totals.h"

using namespace pos_controller_failures;

namespace {

// A missing or empty revision counts as the server saying nothing, so it does not set off a
// reload.
bool isNonEmpty(const std::optional<QString> &revision)
{
    return revision && !revision->isEmpty();
}

// What the banner and the update screens show of a notice.
QString updateSummary(const PosAppUpdate &update)
{
    // Used only to compare a notice before and after a poll, so a field added to the screens
    // belongs here too, or its change alone would not redraw them. An optional update with a
    // download gives "2.1.0|0|1|1".
    return QStringList{update.latestVersion.value_or(QString()),
                       update.isRequired() ? QStringLiteral("1") : QStringLiteral("0"),
                       update.isOptional() ? QStringLiteral("1") : QStringLiteral("0"),
                       update.hasDownload() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

// The screens read the outcome from appUpdate and isCheckingForUpdates.
QCoro::Task<void> checkForUpdatesInBackground(PosController *controller)
{
    co_await controller->checkForUpdates();
}

} // namespace

// ---------------------------------------------------------------- loading

QCoro::Task<void> PosController::loadBootstrap()
{
    if (!m_session)
        throw notSignedIn();
    // Taken before the first suspension and asked again after the awaits below, because a sign-out
    // or a new session may come in between and the answer would then belong to someone else.
    const Guard g = guard();
    // A copy, since m_session can be replaced while a request made with it is still waiting.
    const PosSession session = *m_session;

    // Kitchen-only staff get no register bootstrap: the one in hand is dropped, and neither the
    // offline cache nor its fallback is used on this path.
    if (hasKitchenOnlyAccess()) {
        m_bootstrap.reset();
        // Goes up wherever m_bootstrap is replaced or dropped in this code; keep the two steps
        // together.
        ++m_bootstrapGeneration;
        const QString token = co_await ensureKitchenApiToken();
        if (!g.valid())
            co_return;
        // The kitchen display loads its own board; this only proves the token works here.
        bool refused = false;
        // C++ does not allow co_await inside a catch handler, so the 401 is only noted here and
        // the second try happens after the block.
        try {
            co_await api().fetchKitchenBootstrap(session, token);
        } catch (const PosApiException &error) {
            // Anything but a 401 says nothing about the token, so it goes to the caller without a
            // renewal.
            if (error.statusCode() != 401)
                throw;
            refused = true;
        }
        if (!g.valid())
            co_return;
        if (refused) {
            // A cached token the server no longer knows (it restarted): one new token.
            forgetKitchenApiToken(token);
            const QString renewed = co_await ensureKitchenApiToken();
            if (!g.valid())
                co_return;
            // Not caught: a second 401 reaches the caller, so one load renews the token at most
            // once.
            co_await api().fetchKitchenBootstrap(session, renewed);
            if (!g.valid())
                co_return;
        }
        co_await notifyBootstrapChanged();
        co_return;
    }

    // Held instead of handled in the catch, because the fallback to the cache has to co_await.
    std::exception_ptr failure;
    try {
        PosBootstrap fetched = co_await api().bootstrap(session);
        if (!g.valid())
            co_return;
        // Sales the server refused while no shift was open may go now.
        const bool shiftNewlyOpen = m_bootstrap && fetched.currentShift
                                    && (!m_bootstrap->currentShift || m_bootstrap->currentShift->id != fetched.currentShift->id);
        // Must follow the shift comparison, which needs the old bootstrap. No shift before and
        // shift 7 now counts as newly open, as does 7 replaced by 8; 7 and 7 does not, nor does a
        // first load with no bootstrap in hand to compare with.
        m_bootstrap = std::move(fetched);
        // Runs detached, so the load does not wait for the queue to be sent.
        if (shiftNewlyOpen && m_syncService && m_syncService->failedCount() > 0)
            runDetached(syncPendingOrders());
        // What is in hand now came from the server, so holdsCachedBootstrapFor must not take it
        // for a cache read.
        m_bootstrapReadFromCache.reset();
        ++m_bootstrapGeneration;
        // Not a manual check, so a notice the cashier dismissed stays dismissed.
        applyAppUpdate(m_bootstrap->appUpdate, false);
        ensureOrderTypeAllowed();
        refreshSelectedTerminalFromBootstrap();
        // The ticket follows the menu; the cashier hears of it before paying.
        repriceCartFromMenu();
    } catch (const PosApiException &error) {
        // With 401 or 403 the server has answered and refused this user, so the cached copy must
        // not stand in for it. Other errors, such as a 500 or a failure with no status at all, go
        // on to the fallback.
        const std::optional<int> status = error.statusCode();
        if (status == 401 || status == 403)
            throw;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure) {
        // Screens are told before the cache is written, so they do not wait for the database.
        co_await notifyBootstrapChanged();
        if (!g.valid())
            co_return;
        co_await cacheBootstrap();
        co_return;
    }

    if (!g.valid())
        co_return;
    // The bootstrap in hand already is the cached row, so reading and building it again would
    // change nothing; the generation stays as it is too.
    if (holdsCachedBootstrapFor(session)) {
        ensureOrderTypeAllowed();
        co_return;
    }
    const bool cached = co_await loadCachedBootstrap();
    if (!g.valid())
        co_return;
    // With no usable cache the caller gets the original fetch error, not a cache error.
    if (!cached)
        std::rethrow_exception(failure);
    // loadCachedBootstrap does not check the order type itself, so it is done here for the menu
    // just read.
    ensureOrderTypeAllowed();
}

// Gives true only if a row was found, put in place, and the guard still holds after the screens
// were told. A missing session, a missing row or an exception gives false; the exception is logged
// and not passed on, so the caller can report its own error.
QCoro::Task<bool> PosController::loadCachedBootstrap()
{
    if (!m_session)
        co_return false;
    const Guard g = guard();
    const PosSession session = *m_session;
    try {
        // Read before the row is loaded, so a save that lands during the read is noticed: with 4
        // noted here and 5 afterwards, holdsCachedBootstrapFor says no and the row is read again.
        const quint64 writesBefore = BootstrapCache::writes();
        // The owner is checked before the records are built, on the database thread.
        std::function<bool(const QJsonObject &)> belongs = [session](const QJsonObject &topLevel) {
            return cacheBelongsTo(topLevel, session);
        };
        std::optional<CachedBootstrapRecords> row =
            co_await BootstrapCache::loadBootstrap(session.branchId, std::move(belongs));
        if (!g.valid() || !row)
            co_return false;
        m_bootstrap = std::move(row->bootstrap);
        // Notes whose row this was and at which write count, which is all holdsCachedBootstrapFor
        // has to go by.
        m_bootstrapReadFromCache = CacheRead{session.serverUrl, session.userId, session.branchId, writesBefore};
        // The emptied row would otherwise live in the coroutine frame until the notification below
        // is through.
        row.reset();
        ++m_bootstrapGeneration;
        refreshSelectedTerminalFromBootstrap();
        co_await notifyBootstrapChanged();
        // Telling the screens can suspend, so the session may have changed since the row was put
        // in place.
        co_return g.valid();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController cached bootstrap unusable:" << error.what();
    }
    co_return false;
}

// True only if m_bootstrap came from the cache, nothing was written to the cache since, and
// server, branch and user all match. A read without a user id never matches, even for a session
// that has none either.
bool PosController::holdsCachedBootstrapFor(const PosSession &session) const
{
    const std::optional<CacheRead> &read = m_bootstrapReadFromCache;
    return m_bootstrap && read && read->cacheWrites == BootstrapCache::writes() && read->branchId == session.branchId
           && read->userId && read->userId == session.userId && sameServerUrl(read->serverUrl, session.serverUrl);
}

// The profile comes first because it may change the session, and loadBootstrap takes its own copy
// of m_session when it starts. An error from the load leaves the known revisions alone, so the
// next poll still sees a difference.
QCoro::Task<void> PosController::refreshBootstrap()
{
    if (!m_session)
        throw notSignedIn();

    Guard g = guard();
    const PosSession session = *m_session;
    std::optional<StaffProfile> profile;
    try {
        profile = co_await api().fetchMe(session);
    } catch (...) {
        // A failed profile fetch keeps the profile in hand.
    }
    if (!g.valid())
        co_return;
    if (profile) {
        m_staffProfile = profile;
        const PosSession updated = withProfileUser(*m_session, *profile);
        // Only a real change replaces the session: other work in flight stays valid.
        if (updated != *m_session) {
            replaceSession(updated);
            // Replacing the session makes earlier guards stale, this one included; without a new
            // one the method would stop right after its own change.
            g = guard();
        }
    }

    co_await loadBootstrap();
    if (!g.valid())
        co_return;
    // Records the revisions of whichever bootstrap ended up in hand, fetched or cached.
    rememberSyncRevisions();
    notify();
}

// ---------------------------------------------------------------- cache

QCoro::Task<void> PosController::cacheBootstrap()
{
    if (!m_session || !m_bootstrap)
        co_return;
    // A failed save is logged and dropped: the bootstrap is already in use, and only a later
    // offline start would miss the new copy.
    try {
        QJsonObject data = bootstrapToCacheJson(*m_bootstrap);
        // The stamp lets loadCachedBootstrap turn away a row that belongs to another session.
        stampCacheOwner(data, *m_session);
        // Everything the save needs is taken out before the co_await, as m_session and m_bootstrap
        // may change while it waits.
        const qint64 branchId = m_session->branchId;
        const std::optional<QString> menuRevision = m_bootstrap->sync.menuRevision;
        const std::optional<QString> bootstrapRevision = m_bootstrap->sync.bootstrapRevision;
        co_await BootstrapCache::save(branchId, data, menuRevision, bootstrapRevision);
    } catch (const std::exception &error) {
        qWarning().noquote() << "PosController _cacheBootstrap skipped: " + QString::fromUtf8(error.what());
    }
    releaseFreedMemory();
}

// Writes the bootstrap in the shape it is cached in. The shift, receipt settings and print mode
// are left out when absent, while missing revisions are written as null. The update notice is not
// written, and loading from the cache leaves m_appUpdate as it was.
QJsonObject PosController::bootstrapToCacheJson(const PosBootstrap &bootstrap)
{
    // This variable does not get in the way of json::valueOrNull below: a name before :: is looked
    // up among namespaces and types only.
    QJsonObject json;
    json.insert(QStringLiteral("restaurant"), restaurantToJson(bootstrap.restaurant));
    json.insert(QStringLiteral("branch"), bootstrap.branch.toJson());

    QJsonArray categories;
    for (const MenuCategory &category : bootstrap.categories)
        categories.append(categoryToJson(category));
    json.insert(QStringLiteral("categories"), categories);

    QJsonArray popular;
    for (const MenuItem &item : bootstrap.popularItems)
        popular.append(menuItemToJson(item));
    json.insert(QStringLiteral("popular_items"), popular);

    json.insert(QStringLiteral("show_popular_items"), bootstrap.showPopularItems);
    json.insert(QStringLiteral("require_shift_for_pos"), bootstrap.requireShiftForPos);
    json.insert(QStringLiteral("pos_blocked"), bootstrap.posBlocked);

    QJsonArray terminals;
    for (const PosTerminalInfo &terminal : bootstrap.posTerminals)
        terminals.append(terminalToJson(terminal));
    json.insert(QStringLiteral("pos_terminals"), terminals);

    // No key at all means no shift was open when the copy was made.
    if (bootstrap.currentShift)
        json.insert(QStringLiteral("current_shift"), shiftToJson(*bootstrap.currentShift));
    json.insert(QStringLiteral("sync"), QJsonObject{
                                            {QStringLiteral("menu_revision"), json::valueOrNull(bootstrap.sync.menuRevision)},
                                            {QStringLiteral("bootstrap_revision"),
                                             json::valueOrNull(bootstrap.sync.bootstrapRevision)},
                                        });
    if (bootstrap.receiptSettingsJson)
        json.insert(QStringLiteral("receipt_settings"), *bootstrap.receiptSettingsJson);
    if (bootstrap.posReceiptPrintMode)
        json.insert(QStringLiteral("pos_receipt_print_mode"), *bootstrap.posReceiptPrintMode);

    QJsonArray gateways;
    for (const PaymentGatewayOption &gateway : bootstrap.paymentGateways)
        gateways.append(gateway.toJson());
    json.insert(QStringLiteral("payment_gateways"), gateways);
    json.insert(QStringLiteral("payment_qr_timeout_seconds"), bootstrap.paymentQrTimeoutSeconds);
    json.insert(QStringLiteral("platform"), bootstrap.platform.toJson());
    json.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(bootstrap.permissions));

    QJsonArray supported;
    for (const PosLanguageOption &language : bootstrap.languages)
        supported.append(language.toJson());
    // One object per language code, holding text key and text, such as {"en": {"pay": "Pay"}}.
    QJsonObject catalogs;
    for (auto language = bootstrap.catalogs.cbegin(); language != bootstrap.catalogs.cend(); ++language) {
        QJsonObject texts;
        for (auto entry = language->cbegin(); entry != language->cend(); ++entry)
            texts.insert(entry.key(), entry.value());
        catalogs.insert(language.key(), texts);
    }
    json.insert(QStringLiteral("languages"), QJsonObject{
                                                 {QStringLiteral("show_switcher"), bootstrap.showLanguageSwitcher},
                                                 {QStringLiteral("supported"), supported},
                                                 {QStringLiteral("catalogs"), catalogs},
                                             });
    return json;
}

// Optional texts such as the logo become null, so their keys are still there. The two order type
// charge objects go in as they were received.
QJsonObject PosController::restaurantToJson(const PosRestaurantInfo &restaurant)
{
    QJsonArray taxes;
    for (const TaxConfig &tax : restaurant.taxSettings.taxes) {
        taxes.append(QJsonObject{
            {QStringLiteral("name"), tax.name},
            {QStringLiteral("rate"), tax.rate},
            {QStringLiteral("included"), tax.included},
        });
    }
    const QJsonObject taxSettings{
        {QStringLiteral("prices_include_tax"), restaurant.taxSettings.pricesIncludeTax},
        {QStringLiteral("tax_rate"), restaurant.taxSettings.taxRate},
        {QStringLiteral("taxes"), taxes},
    };
    const QJsonObject serviceCharge{
        {QStringLiteral("enabled"), restaurant.serviceCharge.enabled},
        {QStringLiteral("rate"), restaurant.serviceCharge.rate},
        {QStringLiteral("label"), restaurant.serviceCharge.label},
        {QStringLiteral("taxable"), restaurant.serviceCharge.taxable},
    };

    const QStringList &types = restaurant.ordering.posOrderTypes;
    // The same list under two names: ["dine_in", "takeaway"] stays as it is in pos_order_types and
    // becomes ["dine_in", "pickup"] in allowed_order_types. Order and length are kept.
    QStringList allowed;
    for (const QString &type : types)
        allowed.append(type == u"takeaway" ? QStringLiteral("pickup") : type);
    const QJsonObject ordering{
        {QStringLiteral("enable_pickup"), restaurant.ordering.enablePickup},
        {QStringLiteral("enable_delivery"), restaurant.ordering.enableDelivery},
        {QStringLiteral("enable_dine_in"), restaurant.ordering.enableDineIn},
        {QStringLiteral("pos_order_types"), QJsonArray::fromStringList(types)},
        {QStringLiteral("allowed_order_types"), QJsonArray::fromStringList(allowed)},
    };

    QJsonArray presets;
    for (double preset : restaurant.tips.presets)
        presets.append(preset);
    const QJsonObject tips{
        {QStringLiteral("enabled"), restaurant.tips.enabled},
        {QStringLiteral("presets"), presets},
    };

    return QJsonObject{
        {QStringLiteral("id"), restaurant.id},
        {QStringLiteral("name"), restaurant.name},
        {QStringLiteral("logo_url"), json::valueOrNull(restaurant.logoUrl)},
        {QStringLiteral("primary_color"), json::valueOrNull(restaurant.primaryColor)},
        {QStringLiteral("default_currency"), restaurant.defaultCurrency},
        {QStringLiteral("tax_settings"), taxSettings},
        {QStringLiteral("service_charge"), serviceCharge},
        {QStringLiteral("order_type_charges"), restaurant.orderTypeCharges},
        {QStringLiteral("order_type_surcharge_settings"), restaurant.orderTypeSurchargeSettings},
        {QStringLiteral("ordering"), ordering},
        {QStringLiteral("tips"), tips},
    };
}

namespace {

// Kept so that a register started offline still shows the menu in the
// language chosen on it.
void insertTranslations(QJsonObject &json, const MenuTranslations &translations)
{
    // Without translations the key is left out altogether, which keeps the cached menu smaller.
    if (translations.isEmpty())
        return;
    QJsonObject languages;
    for (const MenuTranslations::Text &t : translations.texts()) {
        // value() gives a copy, or an empty object for a language not met yet, so the changed
        // fields must be inserted again below. A name and a description in "fr" end up together as
        // {"fr": {"name": ..., "description": ...}}; a repeated field keeps the last text.
        QJsonObject fields = languages.value(t.language).toObject();
        fields.insert(t.field, t.text);
        languages.insert(t.language, fields);
    }
    json.insert(QStringLiteral("translations"), languages);
}

} // namespace

// Items are nested in their category, so one that appears in two categories or among the popular
// items is written out each time.
QJsonObject PosController::categoryToJson(const MenuCategory &category)
{
    QJsonArray items;
    for (const MenuItem &item : category.items)
        items.append(menuItemToJson(item));
    QJsonObject json{
        {QStringLiteral("id"), category.id},
        {QStringLiteral("name"), category.name},
        {QStringLiteral("image_url"), json::valueOrNull(category.imageUrl)},
        {QStringLiteral("menu_items"), items},
    };
    insertTranslations(json, category.translations);
    return json;
}

// Writes an item with its variants and modifier groups. Availability and schedule state are stored
// as last held and not worked out again here, so a cached item shows the state of the moment it
// was saved.
QJsonObject PosController::menuItemToJson(const MenuItem &item)
{
    QJsonArray variants;
    for (const MenuVariant &variant : item.variants) {
        QJsonObject json{
            {QStringLiteral("id"), variant.id},
            {QStringLiteral("name"), variant.name},
            {QStringLiteral("price"), variant.price},
        };
        // Left out when absent, unlike the item's own barcode, which is written as null.
        if (variant.barcode)
            json.insert(QStringLiteral("barcode"), *variant.barcode);
        variants.append(json);
    }

    QJsonArray modifiers;
    for (const MenuModifier &modifier : item.modifiers) {
        QJsonArray options;
        for (const ModifierOption &option : modifier.options) {
            options.append(QJsonObject{
                {QStringLiteral("id"), option.id},
                {QStringLiteral("name"), option.name},
                {QStringLiteral("price_adjustment"), option.priceAdjustment},
                {QStringLiteral("is_available"), option.isAvailable},
            });
        }
        // The selection limits go along with the options; a group without a maximum gets null,
        // which keeps it apart from a maximum of 0.
        modifiers.append(QJsonObject{
            {QStringLiteral("id"), modifier.id},
            {QStringLiteral("name"), modifier.name},
            {QStringLiteral("is_required"), modifier.isRequired},
            {QStringLiteral("min_selections"), modifier.minSelections},
            {QStringLiteral("max_selections"),
             modifier.maxSelections ? QJsonValue(*modifier.maxSelections) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("options"), options},
        });
    }

    QJsonObject json{
        {QStringLiteral("id"), item.id},
        {QStringLiteral("name"), item.name},
        {QStringLiteral("price"), item.price},
        {QStringLiteral("description"), json::valueOrNull(item.description)},
        {QStringLiteral("image_url"), json::valueOrNull(item.imageUrl)},
        {QStringLiteral("item_type"), json::valueOrNull(item.itemType)},
        {QStringLiteral("barcode"), json::valueOrNull(item.barcode)},
        {QStringLiteral("is_available"), item.isAvailable},
        {QStringLiteral("is_orderable"), item.isOrderable},
        {QStringLiteral("order_type_surcharges"),
         item.orderTypeSurcharges ? QJsonValue(*item.orderTypeSurcharges) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("schedule"), QJsonObject{
                                         {QStringLiteral("mode"), item.scheduleMode},
                                         {QStringLiteral("is_live_now"), item.isLiveNow},
                                         {QStringLiteral("hidden_reason"), json::valueOrNull(item.scheduleHiddenReason)},
                                     }},
        {QStringLiteral("variants"), variants},
        {QStringLiteral("modifiers"), modifiers},
    };
    if (item.sku)
        json.insert(QStringLiteral("sku"), *item.sku);
    insertTranslations(json, item.translations);
    return json;
}

QJsonObject PosController::terminalToJson(const PosTerminalInfo &terminal)
{
    return QJsonObject{
        {QStringLiteral("id"), terminal.id},
        {QStringLiteral("code"), terminal.code},
        {QStringLiteral("name"), terminal.name},
        {QStringLiteral("display_url"), json::valueOrNull(terminal.displayUrl)},
        {QStringLiteral("sync_token"), json::valueOrNull(terminal.syncToken)},
    };
}

QJsonObject PosController::shiftToJson(const PosShift &shift)
{
    // The name is wrapped in an object, {"name": ...}, and is null as a whole when it is not
    // known.
    const QJsonValue openedBy = shift.openedByName
        ? QJsonValue(QJsonObject{{QStringLiteral("name"), *shift.openedByName}})
        : QJsonValue(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("id"), shift.id},
        {QStringLiteral("opening_float"),
         shift.openingFloat ? QJsonValue(*shift.openingFloat) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("opened_at"), json::valueOrNull(shift.openedAt)},
        {QStringLiteral("opened_by"), openedBy},
    };
}

// ---------------------------------------------------------------- revision poll

void PosController::rememberSyncRevisions()
{
    // Without a bootstrap both known revisions become empty, so the next non-empty revision from
    // the server counts as a change.
    m_knownBootstrapRevision = m_bootstrap ? m_bootstrap->sync.bootstrapRevision : std::nullopt;
    const std::optional<QString> menuRevision = m_bootstrap ? m_bootstrap->sync.menuRevision : std::nullopt;
    // Compared before m_knownMenuRevision is overwritten below; the other way round, no change
    // would ever be seen here.
    if (menuRevision != m_knownMenuRevision)
        forgetRefusedMedia(); // a picture the server lacked may exist in the new menu
    m_knownMenuRevision = menuRevision;
}

void PosController::startRevisionPolling()
{
    rememberSyncRevisions();
    // This runs each time the app becomes ready, and the unique connection keeps one tick from
    // starting several rounds. Qt can only tell duplicates apart for member functions, hence
    // onRevisionTimer rather than a lambda.
    connect(&m_revisionTimer, &QTimer::timeout, this, &PosController::onRevisionTimer, Qt::UniqueConnection);
    // Entering ready again (a waiter's phone unlocks many times an hour) keeps
    // the running poll: restarting it put every round off for good. Its rounds
    // skip while locked, so one runs now: the menu in hand is the server's.
    if (m_revisionTimer.isActive() && m_revisionTimer.intervalAsDuration() == m_timings.revisionPoll) {
        runDetached(checkForRemoteUpdates());
        return;
    }
    // Reached when the poll is stopped or its interval has changed. No round is sent at once on
    // this path; the first comes after one full interval.
    m_revisionTimer.setInterval(m_timings.revisionPoll);
    m_revisionTimer.start();
}

// Stops new rounds only. A check already on its way runs on and relies on its guard.
void PosController::stopRevisionPolling()
{
    m_revisionTimer.stop();
}

void PosController::onRevisionTimer()
{
    runDetached(checkForRemoteUpdates());
}

// Skips the round while any check is recorded, even one begun under an earlier session, whereas
// checkRevisionsOnce only joins a check of the current session generation.
QCoro::Task<void> PosController::checkForRemoteUpdates()
{
    // Offline or rate-limited the round is still sent: a failed request is
    // simply a lost round, and one that gets through brings the menu back.
    if (m_disposed || !m_session || m_phase != PosAppPhase::ready || m_revisionCheck)
        co_return;
    try {
        co_await checkRevisionsOnce();
    } catch (...) {
        // A failed round is simply lost; the next one tries again.
    }
}

// Lets callers share one check. The first sends the request; others of the same session generation
// wait for it to end and then return normally. A failure is thrown only to the caller that started
// the check, so waiters learn that it ended, not that it worked.
QCoro::Task<void> PosController::checkRevisionsOnce()
{
    if (m_revisionCheck && m_revisionCheck->generation == m_sessionGeneration) {
        // Own share of the signal, because m_revisionCheck may be reset or replaced while this
        // caller waits.
        const std::shared_ptr<PosTimeLimitSignal> running = m_revisionCheck->done;
        // A signal that has already fired would not wake anyone who starts waiting afterwards.
        if (!running->settled)
            co_await qCoro(running.get(), &PosTimeLimitSignal::finished);
        co_return;
    }
    const auto done = std::make_shared<PosTimeLimitSignal>();
    // May replace the record of a check from an earlier session; that one finds its own signal
    // gone and leaves this record alone.
    m_revisionCheck = RevisionCheck{done, m_sessionGeneration};
    // The controller may be destroyed while the request is out, so members are reached only
    // through this pointer afterwards.
    const QPointer<PosController> self(this);
    std::exception_ptr failure;
    try {
        co_await reloadIfRevisionsChanged();
    } catch (...) {
        // Kept until the record is cleared and the waiters are released; thrown straight away, it
        // would leave them waiting for good.
        failure = std::current_exception();
    }
    if (self && self->m_revisionCheck && self->m_revisionCheck->done == done)
        self->m_revisionCheck.reset();
    // Comes after the record is cleared, so a released waiter that checks again starts a new
    // round. The signal is held locally and fires even if the controller is gone.
    done->settle();
    if (failure)
        std::rethrow_exception(failure);
}

// Needs a session: m_session is read without a test, so callers check it first.
QCoro::Task<void> PosController::reloadIfRevisionsChanged()
{
    const Guard g = guard();
    const PosSession session = *m_session;
    const PosSyncStatus status = co_await api().fetchSync(session);
    if (!g.valid())
        co_return;
    // The notice may change while both revisions stand still, and then only a redraw is needed,
    // not a reload.
    const QString before = updateSummary(m_appUpdate);
    applyAppUpdate(status.appUpdate, false);
    const QString after = updateSummary(m_appUpdate);
    // Compared with what was last remembered: "b7" against "b6" or against nothing reloads, an
    // empty answer does not.
    const bool bootstrapChanged =
        isNonEmpty(status.bootstrapRevision) && status.bootstrapRevision != m_knownBootstrapRevision;
    const bool menuChanged = isNonEmpty(status.menuRevision) && status.menuRevision != m_knownMenuRevision;
    if (bootstrapChanged || menuChanged)
        co_await refreshBootstrap();
    else if (before != after)
        notify();
}

// Reads the bootstrap again when the register comes up, without fetching the profile as
// refreshBootstrap does. Errors end here, and the cashier goes on with the data in hand.
QCoro::Task<void> PosController::reloadOnEnteringRegister()
{
    if (!m_session || m_workMode != PosWorkMode::register_ || hasKitchenOnlyAccess() || !pollerMayRun())
        co_return;
    const Guard g = guard();
    try {
        co_await loadBootstrap();
        if (!g.valid())
            co_return;
        rememberSyncRevisions();
        notify();
    } catch (const std::exception &error) {
        qInfo().noquote() << "PosController register entered with the shift state it had:" << error.what();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- updates

void PosController::applyAppUpdate(const PosAppUpdate &update, bool manual)
{
    m_appUpdate = update.resolvedAgainstInstalled();
    // Someone who asks for updates by hand wants to see the notice, even after dismissing it.
    if (manual)
        m_dismissedUpdateNoticeKey.reset();
}

QString PosController::updateNoticeKey() const
{
    return m_appUpdate.latestVersion.value_or(QString()).trimmed();
}

// The dismissal is tied to a version: putting off 2.1.0 hides the banner until 2.2.0 is announced.
// With nothing dismissed the stored key is empty and differs from any version.
bool PosController::showOptionalUpdateBanner() const
{
    // "Later" holds for this run and this sign-in only.
    return m_appUpdate.installsNewerBuild() && m_dismissedUpdateNoticeKey != updateNoticeKey();
}

void PosController::dismissOptionalUpdate()
{
    m_dismissedUpdateNoticeKey = updateNoticeKey();
    notify();
}

// Reports unavailable outside the ready phase, busy while another check runs, and failed for any
// exception or a session that changed on the way. Errors never leave this method.
QCoro::Task<PosUpdateCheckResult> PosController::checkForUpdates()
{
    if (!m_session || m_phase != PosAppPhase::ready)
        co_return PosUpdateCheckResult::unavailable;
    if (m_isCheckingForUpdates)
        co_return PosUpdateCheckResult::busy;
    // Set before the first suspension, so a second tap during the request gets busy.
    m_isCheckingForUpdates = true;
    notify();

    const Guard g = guard();
    const QPointer<PosController> self(this);
    // Stays like this if the guard no longer holds, as the answer then belongs to an earlier
    // session.
    PosUpdateCheckResult result = PosUpdateCheckResult::failed;
    try {
        const PosSession session = *m_session;
        const PosSyncStatus status = co_await api().fetchSync(session);
        if (g.valid()) {
            applyAppUpdate(status.appUpdate, true);
            // Only the bootstrap revision reloads here; a menu change waits for the poll.
            if (isNonEmpty(status.bootstrapRevision) && status.bootstrapRevision != m_knownBootstrapRevision) {
                // If this load throws, the result is failed even though the notice above was
                // already taken over.
                co_await loadBootstrap();
                if (g.valid())
                    rememberSyncRevisions();
            }
        }
        if (g.valid()) {
            // Read from m_appUpdate after a possible reload, which applies the bootstrap's own
            // notice as well. Required is tested first and wins if both should hold.
            if (m_appUpdate.isRequired())
                result = PosUpdateCheckResult::required;
            else if (m_appUpdate.isOptional())
                result = PosUpdateCheckResult::optional;
            else
                result = PosUpdateCheckResult::upToDate;
        }
    } catch (...) {
        result = PosUpdateCheckResult::failed;
    }
    // Asks whether the controller still lives, not the guard: after a change of session the flag
    // must still be cleared, or every later check would report busy.
    if (self && !self->m_disposed) {
        self->m_isCheckingForUpdates = false;
        self->notify();
    }
    co_return result;
}

// ---------------------------------------------------------------- order type, guest ordering

void PosController::ensureOrderTypeAllowed()
{
    // The list the cart offers and setOrderType accepts: the raw list may still
    // name delivery after the branch switched it off.
    const QStringList allowed = m_bootstrap ? m_bootstrap->restaurant.ordering.activePosOrderTypes() : QStringList();
    // With ["dine_in", "pickup"] allowed, a ticket on "delivery" moves to "dine_in". An empty list
    // leaves the type alone, as there is nothing to choose from. The screens are not told here;
    // that is up to the caller.
    if (!allowed.isEmpty() && !allowed.contains(m_orderType))
        m_orderType = allowed.first();
}

// True means the server accepted the change and the session was still the same. A PosApiException
// is shown as the controller's error and gives false; other exceptions go to the caller.
QCoro::Task<bool> PosController::setGuestOrderingOpen(bool open)
{
    if (!m_session)
        co_return false;
    clearError();
    const Guard g = guard();
    const PosSession session = *m_session;
    try {
        const PosOpeningHoursPayload payload = co_await api().setGuestOrderingOpen(session, open);
        if (!g.valid())
            co_return false;
        applyOpeningHoursPayload(payload);
        co_return true;
    } catch (const PosApiException &) {
        if (g.valid()) {
            setErrorFrom(std::current_exception());
            notify();
        }
    }
    co_return false;
}

void PosController::applyOpeningHoursPayload(const PosOpeningHoursPayload &payload)
{
    if (!m_bootstrap)
        return;
    // Only the guest ordering part is replaced; menu, shift and the rest carry over.
    m_bootstrap = m_bootstrap->copyWith(payload.guestOrdering);
    // The bootstrap now differs from the cached row, so it no longer counts as read from it.
    m_bootstrapReadFromCache.reset();
    ++m_bootstrapGeneration;
    notify();
}

// ---------------------------------------------------------------- shifts

QCoro::Task<void> PosController::openShift(QString notes, double openingFloat)
{
    // A form would otherwise report a shift that was never sent.
    if (!m_session)
        throw PosStateError(QStringLiteral("Not signed in."));
    const Guard g = guard();
    const PosSession session = *m_session;
    // Carries the refusal out of the catch, since the reload that follows has to co_await.
    std::optional<PosApiException> refused;
    try {
        QCoro::Task<PosShift> opening = api().openShift(session, notes, openingFloat);
        co_await std::move(opening);
    } catch (const PosApiException &error) {
        const std::optional<int> status = error.statusCode();
        // Only a 4xx that concerns the shift itself goes on: a 409 or 422 is looked into below,
        // while 401, 403, a 500 or no status at all goes straight to the caller.
        if (!status || *status < 400 || *status >= 500 || *status == 401 || *status == 403)
            throw;
        refused = error;
    }
    if (!g.valid())
        co_return;
    if (refused) {
        // Another register may have opened the branch's shift: take it in at
        // once, and say plainly that this float was not recorded.
        try {
            // If this load fails too, the bootstrap already in hand decides which message follows.
            co_await loadBootstrap();
        } catch (...) {
        }
        if (!g.valid())
            co_return;
        notify();
        // A shift is open after all, so the message names the amount that was not taken up and
        // keeps the server's status code. With no shift open, the server's own refusal is thrown
        // instead.
        if (m_bootstrap && m_bootstrap->currentShift) {
            throw PosApiException(
                PosTranslationStore::text(
                    QStringLiteral("shiftFloatNotRecorded"),
                    QStringLiteral("A shift is already open at this branch; the float of {amount} was not recorded."),
                    {{QStringLiteral("amount"), formatMoney(m_bootstrap->restaurant.defaultCurrency, openingFloat)}}),
                refused->statusCode());
        }
        throw *refused;
    }
    co_await loadBootstrap();
    if (!g.valid())
        co_return;
    notify();
}

QCoro::Task<void> PosController::closeShift(QString notes, double closingCash, QStringList countedOfflineSales)
{
    if (!m_session)
        throw PosStateError(QStringLiteral("Not signed in."));
    const Guard g = guard();
    const PosSession session = *m_session;
    // Taken before the close, because the reload afterwards no longer shows this shift. It is 0
    // when no open shift was known here.
    const qint64 shiftId = m_bootstrap && m_bootstrap->currentShift ? m_bootstrap->currentShift->id : 0;
    QCoro::Task<void> closing = recheckingShift(api().closeShift(session, notes, closingCash));
    co_await std::move(closing);
    // Counted now, whatever becomes of this register meanwhile.
    if (!countedOfflineSales.isEmpty()) {
        // Runs only once the close has gone through; a refused close throws above and leaves the
        // sales unmarked. unsyncedShiftCash passes over marked sales, so the next close does not
        // count them again.
        QCoro::Task<void> marking = PendingOrderStore::markDrawerCounted(countedOfflineSales, shiftId);
        co_await std::move(marking);
    }
    if (!g.valid())
        co_return;
    co_await loadBootstrap();
    if (!g.valid())
        co_return;
    notify();
}

// Writes nothing to the controller, so it takes no guard; the caller gets the summary as the
// server sent it.
QCoro::Task<PosShiftCloseSummary> PosController::fetchShiftCloseSummary()
{
    if (!m_session)
        throw notSignedIn();
    const PosSession session = *m_session;
    QCoro::Task<PosShiftCloseSummary> fetching = recheckingShift(api().fetchShiftCloseSummary(session));
    PosShiftCloseSummary summary = co_await std::move(fetching);
    co_return summary;
}

// Checks whether a refused shift call means that the shift changed elsewhere. Without a known open
// shift there is nothing to recheck. Its own errors are dropped, so it does not replace the
// refusal it was called for.
QCoro::Task<void> PosController::recheckShiftAfterRefusal(std::exception_ptr refusal)
{
    if (!m_session || !m_bootstrap || !m_bootstrap->currentShift)
        co_return;
    try {
        // Throwing the stored exception again is the way to get at its type and status.
        std::rethrow_exception(refusal);
    } catch (const PosApiException &error) {
        // Only a server that answered, and not about who is asking or how often.
        const std::optional<int> status = error.statusCode();
        // A 409 or 422 leads to a check; 401, 403, 429, a 500 or a missing status does not.
        if (!status || *status < 400 || *status >= 500 || *status == 401 || *status == 403 || *status == 429)
            co_return;
    } catch (...) {
        co_return;
    }
    // The revisions tell whether the shift (or anything else the bootstrap
    // carries) changed; only then is the bootstrap read again.
    try {
        // Joins a check that is already running for this session instead of sending a second
        // request.
        co_await checkRevisionsOnce();
    } catch (...) {
    }
}

// Adds up the drawer cash the server's figures lack, in two passes: sales still waiting to be
// sent, then synced sales booked at another total. If the session changes on the way, it returns
// what was summed so far, which is nothing before the first pass.
QCoro::Task<PosUnsyncedCash> PosController::unsyncedShiftCash()
{
    PosUnsyncedCash cash;
    if (!m_session || !m_bootstrap)
        co_return cash;
    const Guard g = guard();
    const PosSession session = *m_session;
    const PendingOrderScope scope = PendingOrderScope::forSession(session);
    QCoro::Task<QList<PendingOrder>> reading = PendingOrderStore::getPendingOrders(session.branchId, true, scope);
    const QList<PendingOrder> queued = co_await std::move(reading);
    if (!g.valid() || !m_bootstrap)
        co_return cash;
    for (const PendingOrder &order : queued) {
        const QJsonObject payment = order.orderData.value(QStringLiteral("pos_register_payment")).toObject();
        // Trimmed and lowercased, so " Cash " counts; a sale with no payment method does not.
        if (payment.value(QStringLiteral("method")).toString().trimmed().toLower() != u"cash")
            continue;
        // A close at this register counted it already (the server books it
        // there). Any other waiting sale stays in this drawer until a close
        // here counts it, whatever shift it was taken in or none: the server
        // books it to the shift open when it arrives, never to a counted one.
        if (order.orderData.contains(PendingOrderStore::drawerCountedKey()))
            continue;
        // What the receipt said was paid: the total the register charged, and the tip.
        const OfflinePrintOrder sale = OfflinePrintAdapter::orderFromPending(*m_bootstrap, order);
        ++cash.count;
        // A sale charged at 20.00 with a tip of 2.00 adds 22.00. If no charged total was stored
        // with the sale, the total of its rebuilt receipt is used. Rounding at each step keeps
        // floating-point error from building up over many sales.
        cash.amount = roundMoney(cash.amount + offlineSoldTotal(order.orderData).value_or(sale.total) + sale.tip);
        cash.localUuids << order.localUuid;
    }

    // Synced cash sales the server booked at another total: its expected
    // cash holds its total, the drawer what was taken. Those it booked to a
    // shift other than this one are that shift's.
    QCoro::Task<QList<PendingOrder>> readingBooked = PendingOrderStore::getBookedAtOtherTotal(session.branchId, scope);
    const QList<PendingOrder> booked = co_await std::move(readingBooked);
    if (!g.valid() || !m_bootstrap)
        co_return cash;
    // Empty when no shift is open; a sale booked to a known shift then matches none and is passed
    // over.
    const std::optional<qint64> shiftId =
        m_bootstrap->currentShift ? std::optional(m_bootstrap->currentShift->id) : std::nullopt;
    for (const PendingOrder &order : booked) {
        const QJsonObject &data = order.orderData;
        const QJsonObject payment = data.value(QStringLiteral("pos_register_payment")).toObject();
        const std::optional<double> sold = offlineSoldTotal(data);
        // With shift 13 open, a sale booked to 13 counts and one booked to 12 does not. A sale
        // without a recorded shift counts as well.
        const std::optional<qint64> bookedShift = parseJsonIntOrNull(data.value(PendingOrderStore::bookedShiftKey()));
        if (payment.value(QStringLiteral("method")).toString().trimmed().toLower() != u"cash" || !sold
            || data.contains(PendingOrderStore::drawerCountedKey()) || (bookedShift && bookedShift != shiftId))
            continue;
        ++cash.bookedOtherCount;
        // Only the difference is added, with its sign: sold at 20.00 and booked at 18.50 gives
        // 1.50, sold at 18.00 and booked at 20.00 takes 2.00 off.
        cash.bookedOtherAmount =
            roundMoney(cash.bookedOtherAmount + *sold - parseJsonDouble(data.value(PendingOrderStore::bookedTotalKey())));
        // Both passes fill the same list, so it names every sale behind the two amounts.
        cash.localUuids << order.localUuid;
    }
    co_return cash;
}

// ---------------------------------------------------------------- QML entry points

void PosController::requestRefreshBootstrap()
{
    // Starts the work and returns at once; screens learn of the new data through the controller's
    // notifications.
    runDetached(refreshBootstrap());
}

void PosController::requestCheckForUpdates()
{
    runDetached(checkForUpdatesInBackground(this));
}

void PosController::requestSetGuestOrderingOpen(bool open)
{
    // The true or false result is not looked at here; an API refusal shows through the
    // controller's error instead.
    runDetached(setGuestOrderingOpen(open));
}
