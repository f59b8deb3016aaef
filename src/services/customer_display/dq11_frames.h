#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class PosTimeLimitSignal;

// The DQ11's five screens, drawn on a 320 x 480 canvas and converted to its
// raw frame, and the two logos they show (the application's and the
// restaurant's, each loaded once per run).
class Dq11Frames : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype frameLength = 320 * 480 * 2;
    static constexpr qint64 logoByteLimit = 2 * 1024 * 1024;
    static constexpr int logoPixelLimit = 4096;

    explicit Dq11Frames(QObject *parent = nullptr);
    ~Dq11Frames() override;

    static Dq11Frames &instance();

    QCoro::Task<QImage> readyImage(std::optional<QString> logoUrl, std::optional<QString> name);
    // `now` gives the remaining time of the expiry line. Throws PosArgumentError
    // for a payload too long for any QR code.
    QImage paymentImage(std::optional<QDateTime> expiry, QDateTime now, std::optional<QString> orderNumber,
                        QString qrPayload, std::optional<QString> name, double amount);
    QCoro::Task<QImage> expiredImage(int secondsLeft, std::optional<QString> logoUrl, std::optional<QString> name);
    QImage successImage(std::optional<QString> orderNumber, QDateTime paidAt, std::optional<QString> name, double amount);
    QImage cancelledImage(std::optional<QString> orderNumber, std::optional<QString> name);

    // Bottom row first, each pixel RGB565 with its high byte first; always 307,200 bytes.
    static QByteArray toRgb565(const QImage &image);

    // Printable ASCII, blanks collapsed, trimmed, cut to `max` with "...".
    static QString displayText(const std::optional<QString> &text, int max);
    static QString durationText(qint64 seconds);
    static qint64 remainingSeconds(const QDateTime &until, const QDateTime &now);
    static QString paidAtText(const QDateTime &time);
    static QString amountText(double amount);

    // The restaurant logo of an address, fetched once per run (a failure stays
    // none); never fails.
    QCoro::Task<std::optional<QImage>> loadRestaurantLogo(QString address);
    std::optional<QImage> companyLogo();
    // Decodes at most 4096 x 4096 pixels; none for anything else.
    static std::optional<QImage> decodeLogo(const QByteArray &bytes);

    // Test hooks.
    void setCompanyLogoCandidatesForTesting(QStringList candidates);
    void setServerUrlForTesting(QString serverUrl);
    void setLogoIdleLimitForTesting(std::chrono::milliseconds limit) { m_logoIdleLimit = limit; }
    int logoFetchCount() const { return m_logoFetches; }

private:
    struct LogoLoad
    {
        std::shared_ptr<PosTimeLimitSignal> done;
        std::optional<QImage> image;
    };

    QCoro::Task<std::optional<QImage>> fetchLogo(QUrl url);
    QStringList companyLogoCandidates() const;

    QNetworkAccessManager m_network;
    QHash<QString, std::shared_ptr<LogoLoad>> m_restaurantLogoCache;
    bool m_companyLogoLoaded = false;
    std::optional<QImage> m_companyLogo;
    std::optional<QStringList> m_companyCandidates;
    std::optional<QString> m_serverUrl;
    std::chrono::milliseconds m_logoIdleLimit{4000};
    int m_logoFetches = 0;
};
