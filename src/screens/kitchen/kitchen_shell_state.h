#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QVariantList>

#include <functional>
#include <optional>

#include "models/venue.h"

class ConnectivityService;
class KitchenController;
class KitchenKotFilterOrder;
class PosController;
class PosLocaleController;
class PosThemeController;
class PosCategoryBarSettings;

// The kitchen work mode's full screen: starts the kitchen board once shown,
// and decides the header (title, branch, Live, active count, buttons) and the
// kitchen menu by the window width and the staff member's rights.
class KitchenShellState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *posController READ posControllerObject WRITE setPosControllerObject NOTIFY changed)
    Q_PROPERTY(QObject *kitchen READ kitchenObject WRITE setKitchenObject NOTIFY changed)
    Q_PROPERTY(QObject *localeController READ localeObject WRITE setLocaleObject NOTIFY changed)
    Q_PROPERTY(QObject *themeController READ themeObject WRITE setThemeObject NOTIFY changed)
    Q_PROPERTY(QObject *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    Q_PROPERTY(QObject *filterOrder READ filterOrderObject WRITE setFilterOrderObject NOTIFY changed)
    // The app's reachability monitor: the badge reads "Offline" with the rest of the app.
    Q_PROPERTY(QObject *connectivity READ connectivityObject WRITE setConnectivityObject NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(bool narrow READ narrow NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(QString activeText READ activeText NOTIFY changed)
    Q_PROPERTY(QString connection READ connection NOTIFY changed)
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)
    Q_PROPERTY(bool languageOffered READ languageOffered NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(QString themeTooltip READ themeTooltip NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY changed)

public:
    static constexpr qreal narrowBelow = 900;

    // What the shell opens and calls around it; standard() wires the real ones.
    struct Neighbours
    {
        std::function<QCoro::Task<void>(PosWorkMode)> switchMode;
        std::function<QCoro::Task<void>()> logout;
        std::function<QCoro::Task<void>()> openAppearance;
        std::function<QCoro::Task<void>()> openLanguage;
        std::function<QCoro::Task<void>()> openSounds;
        std::function<QCoro::Task<void>()> openPrinterSetup;
        std::function<QCoro::Task<void>()> openUpdates;
        std::function<QCoro::Task<void>()> openFilterOrder;
        std::function<bool()> toggleFullscreen;
        std::function<bool()> isFullscreen;
        // The time picker: the chosen time, or none when dismissed.
        std::function<QCoro::Task<std::optional<QTime>>(QTime initial)> pickTime;
    };

    explicit KitchenShellState(QObject *parent = nullptr);
    ~KitchenShellState() override;

    Neighbours standardNeighbours();
    void setNeighbours(Neighbours neighbours) { m_neighbours = std::move(neighbours); }

    void setPosController(PosController *controller);
    void setKitchen(KitchenController *kitchen);
    QObject *posControllerObject() const;
    void setPosControllerObject(QObject *object);
    QObject *kitchenObject() const;
    void setKitchenObject(QObject *object);
    QObject *localeObject() const;
    void setLocaleObject(QObject *object);
    QObject *themeObject() const;
    void setThemeObject(QObject *object);
    QObject *categoryBar() const;
    void setCategoryBar(QObject *object);
    QObject *filterOrderObject() const;
    void setFilterOrderObject(QObject *object);
    QObject *connectivityObject() const;
    void setConnectivityObject(QObject *object);

    qreal windowWidth() const { return m_width; }
    void setWindowWidth(qreal width);
    bool narrow() const { return m_width < narrowBelow; }
    QString branchName() const;
    QString activeText() const;
    // The header badge: "live", also while the board starts; "offline" once
    // a board request failed or the app finds the server unreachable.
    QString connection() const;
    bool canLeave() const;
    bool languageOffered() const;
    bool refreshing() const;
    bool fullscreen() const;
    QString themeTooltip() const;
    QVariantMap texts() const;
    // {value, label, color, selected} in menu order.
    QVariantList menuEntries() const;

    // After the first frame, once: starts the kitchen for the signed-in session.
    Q_INVOKABLE void boot();
    QCoro::Task<void> bootAsync();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void openFilterOrder();
    Q_INVOKABLE void openAppearance();
    Q_INVOKABLE void openLanguage();
    Q_INVOKABLE void selectMenu(const QString &value);
    QCoro::Task<void> selectMenuAsync(QString value);
    Q_INVOKABLE void back();
    QCoro::Task<void> backAsync();
    QCoro::Task<void> pickKotResetTime();
    // The screen is going away: late results change nothing.
    Q_INVOKABLE void dispose();

signals:
    void changed();

private:
    void follow(QObject *source, QMetaObject::Connection &connection);
    void runDetached(QCoro::Task<void> task);
    bool isMounted() const { return !m_disposed; }

    QPointer<PosController> m_pos;
    QPointer<KitchenController> m_kitchen;
    QPointer<PosLocaleController> m_locale;
    QPointer<PosThemeController> m_theme;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QPointer<KitchenKotFilterOrder> m_filterOrder;
    QPointer<ConnectivityService> m_connectivity;
    QMetaObject::Connection m_posConnection;
    QMetaObject::Connection m_kitchenConnection;
    QMetaObject::Connection m_localeConnection;
    QMetaObject::Connection m_themeConnection;
    QMetaObject::Connection m_connectivityConnection;
    Neighbours m_neighbours;
    bool m_neighboursSet = false;
    qreal m_width = 0;
    bool m_booted = false;
    bool m_disposed = false;
};

// The KOT filter order dialog over the screen; completes when it closes.
QCoro::Task<void> showKotFilterOrderDialog(KitchenKotFilterOrder *filterOrder);
// The daily KOT flush time picker; none when dismissed.
QCoro::Task<std::optional<QTime>> showKotResetTimePicker(QTime initial);
