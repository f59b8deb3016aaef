#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "services/customer_display/dqr222_media.h"

class Dqr222MediaOperations;
class QBuffer;
class QMediaPlayer;
class QAudioOutput;

// The DQR images page: the slides and sounds stored on the DQR-222, the
// picked slide or sound waiting to be saved, and the page's one display
// operation at a time. The page lays this out and hands it the files chosen
// in its file dialogs.
class Dqr222AdvertisementPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList slides READ slides NOTIFY changed)
    Q_PROPERTY(QVariantList audioRows READ audioRows NOTIFY changed)
    Q_PROPERTY(QString slidesSubtitle READ slidesSubtitle NOTIFY changed)
    Q_PROPERTY(QString audioSubtitle READ audioSubtitle NOTIFY changed)
    Q_PROPERTY(bool audioSubtitleIsError READ audioSubtitleIsError NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasPickedSlide READ hasPickedSlide NOTIFY changed)
    Q_PROPERTY(QString pickedSlideSource READ pickedSlideSource NOTIFY changed)
    Q_PROPERTY(QString pickedDescription READ pickedDescription NOTIFY changed)
    Q_PROPERTY(QString replaceTarget READ replaceTarget NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY changed)
    Q_PROPERTY(bool fileNameEditable READ fileNameEditable NOTIFY changed)
    Q_PROPERTY(QString fileNameHint READ fileNameHint NOTIFY changed)
    Q_PROPERTY(QString composerTitle READ composerTitle NOTIFY changed)
    Q_PROPERTY(QString composerText READ composerText NOTIFY changed)
    Q_PROPERTY(bool hasPickedSound READ hasPickedSound NOTIFY changed)
    Q_PROPERTY(QString soundComposerTitle READ soundComposerTitle NOTIFY changed)
    Q_PROPERTY(QString soundComposerText READ soundComposerText NOTIFY changed)
    Q_PROPERTY(QString soundLine READ soundLine NOTIFY changed)

public:
    static constexpr qreal wideFrom = 980;
    using Confirm = std::function<QCoro::Task<bool>(QString name)>;

    explicit Dqr222AdvertisementPageState(Dqr222MediaOperations *media = nullptr, QObject *parent = nullptr);
    ~Dqr222AdvertisementPageState() override;

    QVariantList slides() const;
    QVariantList audioRows() const;
    QString slidesSubtitle() const;
    QString audioSubtitle() const;
    bool audioSubtitleIsError() const { return !m_loading && m_audioError.has_value(); }
    QString statusMessage() const { return m_status.value_or(QString()); }
    bool statusIsError() const { return m_statusIsError; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool hasPickedSlide() const { return m_pickedSlide.has_value(); }
    QString pickedSlideSource() const;
    QString pickedDescription() const { return m_pickedDescription.value_or(QString()); }
    QString replaceTarget() const { return m_replaceTarget.value_or(QString()); }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    bool fileNameEditable() const { return m_pickedSlide && !m_replaceTarget && !m_busy; }
    QString fileNameHint() const;
    QString composerTitle() const;
    QString composerText() const;
    bool hasPickedSound() const { return m_pickedSound.has_value(); }
    QString soundComposerTitle() const;
    QString soundComposerText() const;
    QString soundLine() const;

    Q_INVOKABLE static bool isWide(qreal width) { return width >= wideFrom; }
    // "1023 B", "1.0 KB".
    Q_INVOKABLE static QString formatBytes(qint64 bytes);
    // A new slide's name: the picked name with ".jpg" as ".jpeg" when usable
    // and free, else one more than the largest numbered slide.
    static QString suggestName(const QString &pickedName, const QList<Dqr222AdvertisementImage> &slides);

    // Not awaited by the page.
    Q_INVOKABLE void refresh();
    // Asks the page for a JPEG; nothing while busy.
    Q_INVOKABLE void pickSlide(const QString &replaceTarget = QString());
    Q_INVOKABLE void pickSound(const QString &slot);
    // The file chosen in the page's dialogs (a local path or file URL).
    Q_INVOKABLE void slideChosen(const QString &file);
    Q_INVOKABLE void soundChosen(const QString &file);
    Q_INVOKABLE void saveSlide();
    Q_INVOKABLE void cancelSlide();
    Q_INVOKABLE void removeSlide(const QString &name);
    Q_INVOKABLE void saveSound();
    Q_INVOKABLE void previewSound();
    Q_INVOKABLE void cancelSound();
    Q_INVOKABLE void playOnDevice(const QString &storedName);
    // The page is gone: later results change nothing.
    Q_INVOKABLE void close();

    QCoro::Task<void> refreshNow(bool keepStatus = false);
    QCoro::Task<void> takeSlide(QString path, std::optional<QString> target);
    QCoro::Task<void> takeSound(QString path, QString slot);
    QCoro::Task<void> saveSlideNow();
    QCoro::Task<void> removeSlideNow(QString name);
    QCoro::Task<void> saveSoundNow();
    QCoro::Task<void> playOnDeviceNow(QString storedName);

    const QList<Dqr222AdvertisementImage> &slideFiles() const { return m_slides; }
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Pictures: lists as a refresh would have read them.
    void showListsForTesting(QList<Dqr222AdvertisementImage> slides, QList<Dqr222AdvertisementImage> sounds);

signals:
    void changed();
    // The page opens its dialogs on these.
    void imagePickRequested();
    void soundPickRequested();

private:
    void setStatus(std::optional<QString> message, bool error = false);
    void fail(std::exception_ptr failure);
    void stopPlayer();
    bool gone() const { return m_closed; }

    Dqr222MediaOperations *m_media;
    Confirm m_confirm;
    QList<Dqr222AdvertisementImage> m_slides;
    QList<Dqr222AdvertisementImage> m_sounds;
    std::optional<QString> m_audioError;
    std::optional<QByteArray> m_pickedSlide;
    std::optional<QString> m_pickedDescription;
    std::optional<QString> m_replaceTarget;
    std::optional<QString> m_pendingTarget;
    QString m_fileName;
    std::optional<QByteArray> m_pickedSound;
    std::optional<QString> m_pickedSlot;
    std::optional<QString> m_pendingSlot;
    std::optional<QString> m_pickedSoundSize;
    std::optional<QString> m_status;
    bool m_statusIsError = false;
    bool m_loading = true;
    bool m_busy = false;
    bool m_closed = false;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audioOutput;
    std::unique_ptr<QBuffer> m_playerBuffer;
};
