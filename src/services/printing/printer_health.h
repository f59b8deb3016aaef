#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "services/printing/usb_printer_config.h"

enum class PrinterHealthState { unsupported, none, missing, notPrintable, attention, ready, error };

// The result of one check of the saved printer.
struct PrinterHealth
{
    PrinterHealthState state = PrinterHealthState::none;
    // The saved printer that was checked, and the printer matched to it.
    std::optional<UsbPrinterConfig> config;
    std::optional<UsbPrinterDevice> device;
    std::optional<QString> message;
    // "paper_out", "paper_low", "cover_open", "jam", "offline", "paused",
    // "stopped", "rejecting" (the print queue refuses jobs), "held" (the print
    // queue holds jobs the printer does not take), "supply",
    // "missing", "attention".
    QStringList issues;
    std::optional<QDateTime> checkedAt;
    // Set only on the health answered after a test print from printer setup.
    bool testPrint = false;

    // Paper out, offline, missing and a print queue that is paused, refuses
    // jobs or holds them always block; otherwise the state decides.
    bool blocksPrinting() const;
    bool hasIssue() const { return state != PrinterHealthState::ready; }
    // Ready, or a warning that does not stop the paper: what a failed job
    // waits for. Needs setup and unsupported do not count.
    bool printsAgain() const;
    static bool holdsBlockingIssue(const QStringList &issues);

    // The issue words a failure text names; ["attention"] when it names none.
    static QStringList issuesFromErrorMessage(const QString &message);
    static QString messageForIssues(const QStringList &issues, const std::optional<QString> &fallback = std::nullopt);

    // A copy whose state and issues change only when given; the message,
    // time of check and test-print flag always take the given values.
    PrinterHealth copyWith(std::optional<PrinterHealthState> newState, std::optional<QStringList> newIssues,
                           std::optional<QString> newMessage, std::optional<QDateTime> newCheckedAt,
                           bool newTestPrint) const;

    // Short English texts for screens ("Disconnected", "Paper out", ...).
    QString statusLabel() const;
    static QString issueLabel(const QString &issue);

    bool operator==(const PrinterHealth &other) const = default;
};

Q_DECLARE_METATYPE(PrinterHealth)

// How a printing failure is treated, read from its text. Each takes any
// thrown object and never throws.
QString printingFailureText(const std::exception_ptr &error);
bool isPrintingDisabled(const std::exception_ptr &error);
bool isKotNotReady(const std::exception_ptr &error);
bool isPrinterMissing(const std::exception_ptr &error);
bool isPrinterDisconnected(const std::exception_ptr &error);
bool isPrinterPaperOut(const std::exception_ptr &error);

// The same rules on a failure's text alone.
bool isKotNotReadyText(const QString &text);
bool isPrinterMissingText(const QString &text);
bool isPrinterDisconnectedText(const QString &text);
bool isPrinterPaperOutText(const QString &text);
