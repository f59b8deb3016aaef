#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

enum class PrinterHealthState { unsupported, none, missing, notPrintable, attention, ready, error };

// The result of one check of the saved printer.
struct PrinterHealth
{
    PrinterHealthState state = PrinterHealthState::none;
    std::optional<QString> message;
    // "paper_out", "paper_low", "cover_open", "jam", "offline", "paused",
    // "stopped", "supply", "missing", "attention".
    QStringList issues;
    std::optional<QDateTime> checkedAt;
    bool testPrint = false;

    // Paper out, offline and missing always block; otherwise the state decides.
    bool blocksPrinting() const;
    bool hasIssue() const { return state != PrinterHealthState::ready; }

    bool operator==(const PrinterHealth &other) const = default;
};

Q_DECLARE_METATYPE(PrinterHealth)
