#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include "services/customer_display/dqr222_media.h"
#include "services/customer_display/dqr222_media_exchange.h"

class Dqr222Driver;

// Lists, uploads, deletes and plays the DQR-222's stored media, each as one
// operation of the display driver's queue, so media work never interleaves
// with the screens and waits while a payment owns the display. Listing and
// uploading take the port from the driver's held connection for a long
// exchange of their own.
class Dqr222MediaOperations : public QObject
{
    Q_OBJECT

public:
    explicit Dqr222MediaOperations(Dqr222Driver &driver, Dqr222MediaTiming timing = {}, QObject *parent = nullptr);

    // The process's, on the process's driver.
    static Dqr222MediaOperations &instance();

    QCoro::Task<QList<Dqr222AdvertisementImage>> getDqr222AdvertisementImages(
        Dqr222MediaKind kind = Dqr222MediaKind::advertisement);
    QCoro::Task<Dqr222AdvertisementUploadResult> uploadDqr222AdvertisementImage(
        QByteArray bytes, QString fileName, Dqr222MediaKind kind = Dqr222MediaKind::advertisement);
    // The slides left.
    QCoro::Task<QList<Dqr222AdvertisementImage>> deleteDqr222AdvertisementImage(QString fileName);
    QCoro::Task<void> playDqr222Audio(QString fileName);

private:
    QCoro::Task<QString> readFileInfo(QString port, Dqr222MediaKind kind);
    void requireNoPayment(const QString &message) const;
    // Back to the idle slides, queued behind the running operation.
    void queueIdleRestore(const QString &port, const QString &failureEntry);
    // After media work, ended well or not: the flag off and the slides
    // rotating again unless a payment owns the display.
    QCoro::Task<void> endMediaWork(QString port);

    Dqr222Driver &m_driver;
    Dqr222MediaTiming m_timing;
};
