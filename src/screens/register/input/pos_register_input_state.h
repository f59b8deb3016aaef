#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "screens/register/input/order_barcode_scan.h"
#include "screens/register/input/pos_scan_dispatch.h"
#include "screens/register/input/register_shortcuts.h"
#include "screens/register/input/scanner_delivery_filter.h"

class PosController;
class PosShellState;
class ScannerConnectionService;

// The register screen's keyboard and scanner input: the fourteen key
// bindings (focus-scoped: the screen hands its key presses to handleKey),
// the screen-wide Shift+Delete/Backspace handler, the keyboard-wedge
// listener with the scan dispatch, and Enter in the menu search.
class PosRegisterInputState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *shell READ shellObject WRITE setShellObject NOTIFY changed)
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QQuickItem *searchRoot READ searchRoot WRITE setSearchRoot NOTIFY changed)
    Q_PROPERTY(QObject *printJobs READ printJobsObject WRITE setPrintJobsObject NOTIFY changed)
    Q_PROPERTY(QObject *printerStatus READ printerStatusObject WRITE setPrinterStatusObject NOTIFY changed)
    Q_PROPERTY(QObject *kitchen READ kitchenObject WRITE setKitchenObject NOTIFY changed)
    Q_PROPERTY(QObject *scannerStatus READ scannerStatusObject WRITE setScannerStatusObject NOTIFY changed)
    Q_PROPERTY(bool scanPrinting READ scanPrinting NOTIFY changed)

public:
    explicit PosRegisterInputState(QObject *parent = nullptr);
    ~PosRegisterInputState() override;

    QObject *shellObject() const;
    void setShellObject(QObject *shell);
    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    QQuickItem *searchRoot() const { return m_searchRoot; }
    void setSearchRoot(QQuickItem *root);
    QObject *printJobsObject() const;
    void setPrintJobsObject(QObject *printJobs);
    QObject *printerStatusObject() const;
    void setPrinterStatusObject(QObject *status);
    QObject *kitchenObject() const;
    void setKitchenObject(QObject *kitchen);
    QObject *scannerStatusObject() const;
    void setScannerStatusObject(QObject *status);

    PosScanDispatch *dispatch() const { return m_dispatch; }
    bool scanPrinting() const;
    bool isMounted() const { return !m_disposed; }

    // The clear-ticket question and the full-screen switch; tests put doubles here.
    PosConfirmFunction confirm;
    std::function<bool()> toggleFullscreenWindow;

    // Registers the keyboard-wide handlers; once.
    // Test seam: the clock that tells a scanner's pace from a person's.
    void setScanClock(std::function<qint64()> clock);
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose();

    // A key press that reached the register screen through its focus:
    // true when a binding took it (also when its action then does nothing).
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString &text, bool autoRepeat);
    bool handleShortcut(const PosKeyPress &press);
    // Enter in the menu search: the scan dispatch without a miss toast; a
    // handled text empties the view's search (its clearSearch()).
    Q_INVOKABLE void submitSearch(const QString &text, QObject *catalogView);
    Q_INVOKABLE void openScanToPrint();

    // The two keyboard-wide handlers, as the registry calls them.
    bool handleScannerKey(const PosKeyPress &press, bool textFieldFocused);
    bool handleClearCartKey(const PosKeyPress &press);
    // A code from the wedge buffer (false) or the device broadcast (true).
    void deliver(const QString &code, bool fromBroadcast);

    // The actions of the eight intents.
    void runIntent(RegisterShortcutIntent intent);
    void focusSearch();
    // What a person typed with nothing focused: into the menu search.
    void typeIntoSearch(const QString &typed);
    QCoro::Task<void> openHeldOrders();
    QCoro::Task<void> clearCartShortcut();
    QCoro::Task<void> toggleFullscreen();
    QCoro::Task<bool> submitSearchAsync(QString text, QPointer<QObject> catalogView);

    // Whether the register screen is the topmost thing (no sheet, dialog or page over it).
    bool registerOnTop() const;
    // Whether the wedge may read keys: also under a sheet or side panel and
    // under the scan flow's own dialogs; never under any other dialog (where
    // a scan is refused aloud), a money surface (the float card among them),
    // another screen or the lock.
    bool scannerListens() const;
    // Neither the set-PIN card nor another screen lies over the register.
    bool scannerSeesTheRegister() const;
    // The card that opens the shift (its float) covers the register.
    bool floatCardShown() const;
    // The focus sits in a popup of the controls (menu, combo list, dialog).
    bool focusInPopup() const;
    bool locked() const;

signals:
    void changed();

private:
    void runDetached(QCoro::Task<void> task);
    QCoro::Task<void> tapItem(MenuItem item);

    QPointer<PosShellState> m_shell;
    QPointer<PosController> m_controller;
    QPointer<QQuickItem> m_searchRoot;
    QPointer<ScannerConnectionService> m_scannerStatus;
    QPointer<PosScanDispatch> m_dispatch;
    std::unique_ptr<OrderBarcodeScan> m_scan;
    ScannerDeliveryFilter m_filter;
    QMetaObject::Connection m_broadcast;
    int m_scannerHandlerId = 0;
    int m_clearHandlerId = 0;
    int m_floatCardId = 0;
    int m_dialogCardId = 0;
    bool m_started = false;
    bool m_disposed = false;
    bool m_clearConfirmOpen = false;
};
