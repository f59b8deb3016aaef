#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "services/customer_display/customer_display_controller.h"

class CustomerVoiceService;

// The order board's state: the controller in board mode, the clock, the
// voice switch, full screen and the setup sheet's save. The page only lays
// this out.
class OrderBoardPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // Only a real change of a column notifies: its tiles enter anew.
    Q_PROPERTY(QVariantList preparing READ preparing NOTIFY tokensChanged)
    Q_PROPERTY(QVariantList ready READ ready NOTIFY tokensChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY clockChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY clockChanged)
    Q_PROPERTY(bool voiceEnabled READ voiceEnabled NOTIFY changed)
    Q_PROPERTY(QString voiceLabel READ voiceLabel NOTIFY changed)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY changed)
    Q_PROPERTY(QString fullScreenLabel READ fullScreenLabel NOTIFY changed)
    Q_PROPERTY(bool savingSetup READ savingSetup NOTIFY changed)
    Q_PROPERTY(QString setupSlug READ setupSlug NOTIFY changed)
    Q_PROPERTY(QString setupBranchText READ setupBranchText NOTIFY changed)
    // Why the sheet's fields were refused; empty when they were not.
    Q_PROPERTY(QString setupError READ setupError NOTIFY changed)
    // The staff PIN asked before the setup sheet opens (a guest is in front of the board).
    Q_PROPERTY(bool checkingPin READ checkingPin NOTIFY changed)
    Q_PROPERTY(QString pinError READ pinError NOTIFY changed)

public:
    static constexpr qreal compactBelow = 900;
    static inline const QString instruction = QStringLiteral(
        "Watch for your token number. When it appears under Ready, please collect your order at the counter.");

    // The page's own controller over these inputs; the voice service is the process's.
    OrderBoardPageState(CustomerDisplayController::Inputs inputs, CustomerVoiceService *voice,
                        QObject *parent = nullptr);
    ~OrderBoardPageState() override;

    CustomerDisplayController &controller() { return *m_controller; }

    QString restaurantName() const;
    QString branchName() const;
    bool online() const;
    QString errorMessage() const;
    // {token} per tile, in the column's order.
    QVariantList preparing() const;
    QVariantList ready() const;
    QString timeText() const;
    QString dateText() const;
    bool voiceEnabled() const;
    QString voiceLabel() const;
    bool fullScreen() const { return m_fullScreen; }
    QString fullScreenLabel() const;
    bool savingSetup() const;
    QString setupSlug() const;
    QString setupBranchText() const;
    QString setupError() const { return m_setupError; }
    Q_INVOKABLE void clearSetupError();
    bool checkingPin() const { return m_checkingPin; }
    QString pinError() const { return m_pinError; }
    // Checks a staff PIN: empty when it is right, else why not. Without one
    // (no PIN set) the setup sheet opens at once.
    using PinCheck = std::function<QCoro::Task<QString>(QString)>;
    void setPinCheck(PinCheck check) { m_pinCheck = std::move(check); }
    // The restaurant's branches the signed-in staff may work in.
    void setKnownBranches(const QList<qint64> &ids) { m_knownBranches = ids; }

    // Compact header below 900 px of usable width; stacked columns below 900 px of token area.
    Q_INVOKABLE static bool isCompact(qreal width) { return width < compactBelow; }
    Q_INVOKABLE static bool stacked(qreal areaWidth) { return areaWidth < compactBelow; }
    Q_INVOKABLE static int gridColumns(qreal columnWidth, bool readyColumn);
    // {columns, cellWidth, cellHeight} for `count` tiles in a grid of that
    // size: every tile in view (nobody scrolls a customer screen), at least
    // gridColumns across, tiles as large as fit. Only when even the smallest
    // readable tiles cannot all fit does the grid run past its height.
    Q_INVOKABLE static QVariantMap tileGrid(qreal width, qreal height, int count, bool readyColumn);

    // Not awaited by the page: the first load after the first frame.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleVoice();
    Q_INVOKABLE void toggleFullScreen();
    // "Display setup": the sheet opens (setupOpenRequested) once the staff
    // PIN is given (pinRequested asks for it), or at once without a PIN.
    Q_INVOKABLE void requestSetup();
    Q_INVOKABLE void submitPin(const QString &pin);
    QCoro::Task<void> submitPinNow(QString pin);
    // The sheet's save. Fields the board could never poll with (a branch that
    // is no number, or none of the restaurant's branches) are refused in the
    // sheet, which stays open; otherwise setupSaved() follows the save.
    Q_INVOKABLE void saveSetup(const QString &slug, const QString &branchText);
    // The page is leaving: the controller stops, the customer screen is off.
    Q_INVOKABLE void close();
    // "Kitchen display": the page leaves for the kitchen display, through
    // the lock when a PIN is set, never to the register.
    Q_INVOKABLE void leaveForKitchen();
    bool kitchenAsked() const { return m_kitchenAsked; }

    QCoro::Task<void> toggleVoiceNow();
    QCoro::Task<void> saveSetupNow(QString slug, QString branchText);

    void setClock(std::function<QDateTime()> clock);
    // Toasts go here (the app's toast host by default).
    void setToast(std::function<void(const QString &)> toast) { m_toast = std::move(toast); }

signals:
    void changed();
    void clockChanged();
    void tokensChanged();
    void setupSaved();
    void pinRequested();
    void setupOpenRequested();
    // Someone outside the page asks it to leave (the window is closing).
    void closeRequested();
    void kitchenRequested();

private:
    QVariantList tiles(const QList<CustomerDisplayOrder> &orders, QSet<QString> &shown) const;
    void controllerChanged();

    std::unique_ptr<CustomerDisplayController> m_controller;
    bool m_kitchenAsked = false;
    QPointer<CustomerVoiceService> m_voice;
    QTimer m_clockTimer;
    std::function<QDateTime()> m_clock;
    std::function<void(const QString &)> m_toast;
    QDateTime m_now;
    QVariantList m_preparing;
    QVariantList m_ready;
    // Tokens each column already shows: only a token new to its column plays
    // the entrance, and none on the first load.
    QSet<QString> m_shownPreparing;
    QSet<QString> m_shownReady;
    bool m_firstLoadShown = false;
    bool m_fullScreen = true;
    bool m_closed = false;
    QString m_setupError;
    PinCheck m_pinCheck;
    bool m_setupUnlocked = false;
    bool m_checkingPin = false;
    QString m_pinError;
    QList<qint64> m_knownBranches; // empty: not known, any number goes
};
