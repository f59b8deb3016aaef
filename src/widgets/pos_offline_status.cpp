/*
 * Derives the texts, colours and icons of the offline chip and banner from connectivity and upload
 * counts. posOfflineLook is a plain function from readings to look, and the state object gathers
 * the readings and exposes the result to QML. The getters recompute the look on each call, so
 * nothing can go stale between signals. Either service's signal is forwarded as changed, which
 * makes QML read everything again.
 */
#include "widgets/pos_offline_status.h"

#include "l10n/pos_translation_store.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_user_facing_error.h"

namespace {

QString counted(const char *key, const char *english, qint64 count)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english),
                                     {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

PosOfflineLook posOfflineLook(const PosOfflineInputs &in)
{
    PosOfflineLook look;
    // Failed orders ask for attention only while online, since they cannot be sent again without a
    // connection.
    const bool needsSync = in.failed >= 1 && !in.offline;
    // The order decides which text wins: a running sync hides the counts, and failures come before
    // pending orders. With no case met the label stays empty.
    if (in.syncing)
        look.label = PosTranslationStore::text(QStringLiteral("offlineSyncing"), QStringLiteral("Syncing…"));
    else if (needsSync)
        look.label = counted("offlineSyncFailed", "{count} need sync", in.failed);
    else if (in.offline && in.unsent == 0)
        look.label = PosTranslationStore::text(QStringLiteral("offlineLabel"), QStringLiteral("Offline"));
    else if (in.unsent >= 1)
        look.label = counted("offlinePending", "Offline ({count} pending)", in.unsent);

    look.chipShown = in.offline || in.unsent > 0;
    // Offline takes precedence over failures for the colour. The mark below puts syncing first
    // instead, so a sync while offline shows a spinner in orange.
    look.family = in.offline ? QStringLiteral("orange") : needsSync ? QStringLiteral("red") : QStringLiteral("blue");
    look.mark = in.syncing    ? QStringLiteral("spinner")
                : in.offline  ? QStringLiteral("cloud_off")
                : needsSync   ? QStringLiteral("sync_problem")
                              : QStringLiteral("cloud_upload");
    // The number follows the state being reported. With 5 unsent and 2 failed it is 2 while online
    // and 5 while offline.
    if (in.unsent > 0 || in.failed > 0)
        look.number = QString::number(needsSync ? in.failed : in.unsent);
    // A cloud and a number alone do not say "offline" to a cashier.
    look.compactText = look.number;
    // Three unsent orders give "Offline · 3", and none gives the word alone. During a sync the
    // number stands alone beside the spinner.
    if (in.offline && !in.syncing) {
        const QString word = PosTranslationStore::text(QStringLiteral("offlineLabel"), QStringLiteral("Offline"));
        look.compactText = look.number.isEmpty() ? word : word + QStringLiteral(" · ") + look.number;
    }
    const QString error = in.latestError.trimmed().isEmpty() ? QString() : posUserFacingErrorText(in.latestError);
    QStringList tip;
    // Blank parts are skipped, so the tooltip has no empty line when only the label or only the
    // error is present.
    for (const QString &part : {look.label, error}) {
        if (!part.trimmed().isEmpty())
            tip << part;
    }
    look.tooltip = tip.join(u'\n');

    look.bannerShown = in.offline || in.failed > 0;
    look.bannerOffline = in.offline;
    // The offline text wins over failures, so a failed count shows in the banner only once the
    // connection is back.
    if (in.offline) {
        look.bannerText = PosTranslationStore::text(
            QStringLiteral("offlineBanner"),
            QStringLiteral("Offline — cash & external payments still work; orders sync when connected"));
    } else if (in.failed > 0) {
        // With the server's reason known, guessing at the shift would point the cashier the wrong way.
        if (error.trimmed().isEmpty()) {
            look.bannerText = counted(
                "offlineSyncFailedBanner",
                "{count} offline order(s) failed to sync — tap here to send them again, or check shift status", in.failed);
        } else {
            look.bannerText = counted("offlineSyncFailedBannerReason",
                                      "{count} offline order(s) failed to sync — tap here to send them again", in.failed);
            // Two sentences: the count's ends where the server's reason begins.
            if (!look.bannerText.isEmpty() && !QStringLiteral(".!?…").contains(look.bannerText.back()))
                look.bannerText += u'.';
            // With 2 failed orders the English text reads "2 offline order(s) failed to sync — tap
            // here to send them again." followed by a space and the error.
            look.bannerText += u' ' + error;
        }
    }
    return look;
}

PosOfflineStatusState::PosOfflineStatusState(QObject *parent) : QObject(parent) {}

QObject *PosOfflineStatusState::connectivityObject() const { return m_connectivity; }
QObject *PosOfflineStatusState::syncObject() const { return m_sync; }

void PosOfflineStatusState::setConnectivity(QObject *service)
{
    // An object of another type casts to null, which drops the held service and its connection. A
    // real change is announced at once because the new service's readings may differ before it
    // emits anything itself.
    if (posFollowService(this, m_connectivity, m_connectivityWatch, service, &ConnectivityService::statusChanged,
                         &PosOfflineStatusState::changed))
        emit changed();
}

void PosOfflineStatusState::setSync(QObject *service)
{
    if (posFollowService(this, m_sync, m_syncWatch, service, &OrderSyncService::changed,
                         &PosOfflineStatusState::changed))
        emit changed();
}

void PosOfflineStatusState::setPreview(const PosOfflineInputs &inputs)
{
    m_preview = inputs;
    emit changed();
}

PosOfflineInputs PosOfflineStatusState::inputs() const
{
    // A preview replaces the readings completely; the services are not mixed in.
    if (m_preview)
        return *m_preview;
    PosOfflineInputs in;
    // Without a connectivity service the state counts as online, and without a sync service the
    // counts stay zero.
    in.offline = m_connectivity && m_connectivity->status() == ConnectionStatus::offline;
    if (m_sync) {
        in.syncing = m_sync->isSyncing();
        in.unsent = m_sync->pendingCount();
        in.failed = m_sync->failedCount();
        in.latestError = m_sync->latestErrorText();
    }
    return in;
}

// Material shades 800 (ink) and 100 (fill) of the family.
QColor PosOfflineStatusState::ink() const
{
    const QString family = look().family;
    // Blue is the fallback for a family that is neither orange nor red; fill uses the same split,
    // so both must change together.
    return family == u"orange" ? QColor(0xEF6C00) : family == u"red" ? QColor(0xC62828) : QColor(0x1565C0);
}

QColor PosOfflineStatusState::fill() const
{
    const QString family = look().family;
    return family == u"orange" ? QColor(0xFFE0B2) : family == u"red" ? QColor(0xFFCDD2) : QColor(0xBBDEFB);
}

QColor PosOfflineStatusState::bannerColor() const
{
    return look().bannerOffline ? QColor(0xFF9800) : QColor(0xD32F2F);
}

QString PosOfflineStatusState::bannerIcon() const
{
    return look().bannerOffline ? QStringLiteral("cloud_off") : QStringLiteral("sync_problem");
}
