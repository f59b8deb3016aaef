#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include "services/printing/printer_status_service.h"

// The register header's printer warning: shown only once a check found a
// problem with a chosen printer (disconnected, needs setup, a reported issue
// or a failed check). Its menu names the problem and the printer, says what
// to do, and offers Recheck and printer setup.
class PosPrinterWarningButtonState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PrinterStatusService *printerStatus READ printerStatus WRITE setPrinterStatus NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool severe READ severe NOTIFY changed)
    // "failed" (rose) or "pending" (amber), for the theme's status colours.
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString printerName READ printerName NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(bool rechecking READ rechecking NOTIFY changed)

public:
    explicit PosPrinterWarningButtonState(QObject *parent = nullptr);

    PrinterStatusService *printerStatus() const { return m_status; }
    void setPrinterStatus(PrinterStatusService *status);

    bool shown() const;
    bool severe() const;
    QString tone() const { return severe() ? QStringLiteral("failed") : QStringLiteral("pending"); }
    QString icon() const { return severe() ? QStringLiteral("print_disabled") : QStringLiteral("warning"); }
    QString title() const;
    QString body() const;
    QString printerName() const;
    bool menuOpen() const { return m_menuOpen; }
    bool rechecking() const { return m_rechecking; }

    Q_INVOKABLE void toggleMenu();
    Q_INVOKABLE void closeMenu();
    // A check with a Bluetooth scan; the menu stays open and shows its result.
    Q_INVOKABLE void recheck();
    QCoro::Task<void> recheckAsync();
    // Closes the menu and asks the host to open printer setup.
    Q_INVOKABLE void openSetup();

signals:
    void changed();
    void setupRequested();

private:
    PrinterHealth health() const;

    QPointer<PrinterStatusService> m_status;
    QMetaObject::Connection m_watch;
    bool m_menuOpen = false;
    bool m_rechecking = false;
};
