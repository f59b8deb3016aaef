#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

struct PosBootstrap;
class PosStorage;

// The language in force on this device: follows the restaurant's offered
// languages from the bootstrap and the user's choice, keeps the translation
// store's active code in step and remembers the choice ("pos_locale_code").
// Locales are language codes. The preferences are local and synchronous, so
// every operation has finished when it returns.
class PosLocaleController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentLocale READ currentLocale NOTIFY changed)
    Q_PROPERTY(bool switcherVisible READ switcherVisible NOTIFY changed)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales NOTIFY changed)
    Q_PROPERTY(QVariantMap nativeNames READ nativeNamesMap NOTIFY changed)
    Q_PROPERTY(int catalogRevision READ catalogRevision NOTIFY changed)

public:
    // Also points the translation store's catalog cache at the preferences.
    explicit PosLocaleController(QObject *parent = nullptr);
    explicit PosLocaleController(std::shared_ptr<PosStorage> storage, QObject *parent = nullptr);
    ~PosLocaleController() override;

    QString currentLocale() const { return m_current; }
    bool switcherVisible() const { return m_switcherVisible; }
    QStringList supportedLocales() const { return m_supported; }
    // Language code -> the restaurant's name for the language.
    QMap<QString, QString> nativeNames() const { return m_nativeNames; }
    int catalogRevision() const { return m_catalogRevision; }

    // Start: cached catalogs, then the stored language against the supported
    // ones (English alone until a bootstrap arrives).
    void load();
    // The language switcher's choice; resolved against the supported locales.
    Q_INVOKABLE void setLocale(const QString &locale);
    // Follows a bootstrap, or returns to English alone with nullptr.
    void syncFromBootstrap(const PosBootstrap *bootstrap);
    void syncFromBootstrap(const std::optional<PosBootstrap> &bootstrap);

signals:
    void changed();

private:
    QVariantMap nativeNamesMap() const;
    QString pickLocale(const std::optional<QString> &storedCode) const;

    std::shared_ptr<PosStorage> m_storage;
    QString m_current = QStringLiteral("en");
    bool m_switcherVisible = false;
    QStringList m_supported = {QStringLiteral("en")};
    QMap<QString, QString> m_nativeNames;
    int m_catalogRevision = 0;
};

// Keeps the locale controller in step with the register controller's
// bootstrap: call changed() on every change of the register controller; when
// the bootstrap's language signature differs from the last one seen, the
// controller follows it once the current event has been handled.
class PosLocaleBootstrapSync : public QObject
{
    Q_OBJECT

public:
    // The current bootstrap, nullptr when there is none.
    using BootstrapSource = std::function<const PosBootstrap *()>;

    PosLocaleBootstrapSync(PosLocaleController *controller, BootstrapSource source,
                           QObject *parent = nullptr);

    // "none", or restaurant id | offered codes | switcher flag | catalog count
    // | catalog entry count | bootstrap revision.
    static QString signatureOf(const PosBootstrap *bootstrap);

public slots:
    void changed();

private:
    QPointer<PosLocaleController> m_controller;
    BootstrapSource m_source;
    std::optional<QString> m_lastSignature;
};
