#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class PosOsSoundPlayer;
class PosSoundOutput;

// The process's one sound-cue player: the add-to-cart click and the order,
// marketplace and kitchen alerts, each with a switch and a tone kept in the
// device preferences. Cues never fail to their callers.
class PosCartSound : public QObject
{
    Q_OBJECT

public:
    struct ToneChoice
    {
        QString key;
        QString label;
    };

    static inline const QString clickEnabledKey = QStringLiteral("pos_click_sound_enabled");
    static inline const QString orderAlertEnabledKey = QStringLiteral("pos_order_placed_sound_enabled");
    static inline const QString kitchenAlertEnabledKey = QStringLiteral("pos_kitchen_sound_enabled");
    static inline const QString clickToneKey = QStringLiteral("pos_click_tone");
    static inline const QString orderToneKey = QStringLiteral("pos_order_placed_tone");
    static inline const QString kitchenToneKey = QStringLiteral("pos_kitchen_tone");

    static inline const QString defaultClickTone = QStringLiteral("pos-beep");
    static inline const QString defaultAlertTone = QStringLiteral("new_order");

    // In the order the sound settings list them.
    static const QList<ToneChoice> &alertTones();
    static const QList<ToneChoice> &clickTones();

    static PosCartSound &instance();

    // Reads the six preferences once per run; a stored tone that cannot be a
    // plain file name reads as that slot's default, any other is kept.
    QCoro::Task<void> loadSettings();
    // Renders every catalogue tone; the only operation that passes a failure on.
    QCoro::Task<void> warmUp();
    QCoro::Task<void> playAddToCart();
    QCoro::Task<void> playNewOrderAlert();
    QCoro::Task<void> playMarketplaceOrderAlert();
    QCoro::Task<void> playKitchenNewOrder();
    // Full volume, no switch, no throttle; a key that cannot be a plain file
    // name plays "new_order".
    QCoro::Task<void> playPreview(QString toneKey);

    // Memory first, then the preference; a failed write is logged.
    QCoro::Task<void> setClickEnabled(bool enabled);
    QCoro::Task<void> setOrderAlertEnabled(bool enabled);
    QCoro::Task<void> setKitchenAlertEnabled(bool enabled);
    QCoro::Task<void> setClickTone(QString toneKey);
    QCoro::Task<void> setOrderTone(QString toneKey);
    QCoro::Task<void> setKitchenTone(QString toneKey);

    bool clickEnabled() const { return m_clickEnabled; }
    bool orderAlertEnabled() const { return m_orderAlertEnabled; }
    bool kitchenAlertEnabled() const { return m_kitchenAlertEnabled; }
    QString clickTone() const { return m_clickTone; }
    QString orderTone() const { return m_orderTone; }
    QString kitchenTone() const { return m_kitchenTone; }

    // The WAV of a tone: the application's asset when there is one, else
    // the synthesized tone.
    static QByteArray wavBytes(const QString &toneKey);

    static constexpr qint64 clickGapMs = 80;
    static constexpr qint64 alertGapMs = 1200;

    // Test hooks. The reset forgets settings, throttles and rendered files, as
    // a new process would; the clock answers monotonic milliseconds.
    void resetForTesting();
    void setClockForTesting(std::function<qint64()> clock);
    void setOutputForTesting(std::shared_ptr<PosSoundOutput> output);
    void setOsPlayerForTesting(std::shared_ptr<PosOsSoundPlayer> player);
    void setCacheFolderForTesting(QString folder);

private:
    PosCartSound();

    QCoro::Task<bool> playTone(QString toneKey, double volume);
    bool throttleAlert();
    QString extractTone(const QString &toneKey);
    QString cacheFolder() const;
    std::shared_ptr<PosSoundOutput> output();
    qint64 now() const;

    std::shared_ptr<PosSoundOutput> m_output;
    std::shared_ptr<PosOsSoundPlayer> m_osPlayer;
    std::function<qint64()> m_clock;
    QString m_cacheFolderOverride;
    QHash<QString, QString> m_toneFiles;
    bool m_clickEnabled = true;
    bool m_orderAlertEnabled = true;
    bool m_kitchenAlertEnabled = false;
    QString m_clickTone = defaultClickTone;
    QString m_orderTone = defaultAlertTone;
    QString m_kitchenTone = defaultAlertTone;
    bool m_settingsLoaded = false;
    bool m_warmingUp = false;
    // None until the first cue, so the first one always sounds.
    std::optional<qint64> m_lastClick;
    std::optional<qint64> m_lastAlert;
};
