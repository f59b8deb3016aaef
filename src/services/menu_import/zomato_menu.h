#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

#include "utils/pos_errors.h"

// A failure of the outlet import; its text is the message meant for the user.
class ZomatoMenuException : public PosError
{
public:
    using PosError::PosError;
};

struct ZomatoDish
{
    QString category;
    QString name;
    double price = 0;
    bool operator==(const ZomatoDish &) const = default;
};

// Where the delivery platform's pages live; settings, so tests point them at loopback.
struct ZomatoHosts
{
    QString pageDataOrigin = QStringLiteral("https://www.zomato.com");
    QString webDomain = QStringLiteral("zomato.com");
    QString shortLinkDomain = QStringLiteral("zoma.to");
    // For the whole fetch, however steadily the page arrives.
    std::chrono::milliseconds timeout{25000};
    // The largest page read; a bigger one fails as an unreadable page.
    qint64 maxPageBytes = 8 * 1024 * 1024;

    // From the preferences, with the platform's own hosts as defaults.
    static ZomatoHosts fromSettings();
};

// The page addresses to read for a pasted outlet link or restaurant ID.
struct ZomatoMenuTarget
{
    QList<QUrl> uris;
    // Throws ZomatoMenuException.
    static ZomatoMenuTarget parse(const QString &text, const ZomatoHosts &hosts = {});
};

// The dishes that the JSON documents of a page (a JSON body, or JSON-LD
// scripts of an HTML page) carry, in the order found.
QList<ZomatoDish> zomatoDishesInPage(const QString &body);

// Never empty; throws ZomatoMenuException.
QCoro::Task<QList<ZomatoDish>> fetchZomatoMenu(QString text, ZomatoHosts hosts = ZomatoHosts::fromSettings());
QByteArray zomatoMenuCsv(const QList<ZomatoDish> &dishes);
