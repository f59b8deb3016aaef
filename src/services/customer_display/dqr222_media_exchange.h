#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>

#include "services/customer_display/dqr222_media.h"

// The DQR-222's two long media exchanges over the serial layer at 230400
// baud, each on a port of its own that the display driver's held connection
// has released: reading the file information, and uploading one file in
// acknowledged 1024-byte chunks between a before and an after listing.
struct Dqr222MediaTiming
{
    using ms = std::chrono::milliseconds;
    ms readerSettle{500};
    ms readerPoll{40};
    ms readerLimit{6000};
    ms uploaderSettle{2000};
    ms afterStopRotation{750};
    ms discardPoll{35};
    ms afterHeader{500};
    ms afterChunks{750};
    ms infoPoll{35};
    ms infoLimit{6000};
    ms ackPoll{25};
    ms ackLimit{5000};
    ms writeLimit{5000};
    // The whole exchange: the listing's, and the upload's base plus each block's.
    ms listingLimit{12000};
    ms uploadBase{30000};
    ms uploadPerBlock{10000};

    // Pauses and polls multiplied by `factor`; the waits for an answer stay.
    Dqr222MediaTiming scaled(double factor) const;
};

struct Dqr222UploadOutput
{
    QString beforeFileInfo;
    QString afterFileInfo;
    qint64 chunkCount = 0;
};

namespace dqr222_media_exchange {

inline const QString timedOutText = QStringLiteral("DQR-222 serial operation timed out; connection closed.");

// Whatever arrived, possibly nothing; fails only when the port cannot be used.
// PosTimeoutError after the listing limit.
QCoro::Task<QString> readFileInfo(QString port, Dqr222MediaKind kind, Dqr222MediaTiming timing);

// Sends the file at `path` (exactly `size` bytes) under `name`; fails with the
// exchange's own texts (PosStateError) or PosTimeoutError after the limit.
QCoro::Task<Dqr222UploadOutput> upload(QString port, QString path, QString name, qint64 size, QString command,
                                       Dqr222MediaKind kind, Dqr222MediaTiming timing);

} // namespace dqr222_media_exchange
