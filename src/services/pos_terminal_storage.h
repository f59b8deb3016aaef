#pragma once

#include <QString>

#include <optional>

// The terminal chosen for a branch, under "quend_pos_terminal_" + branch id.
// Preference failures reach the caller.
class PosTerminalStorage
{
public:
    static inline const QString prefix = QStringLiteral("quend_pos_terminal_");

    // The stored text unchanged, or none.
    static std::optional<QString> readTerminalCode(qint64 branchId);
    // Stored trimmed and upper-cased.
    static void writeTerminalCode(qint64 branchId, const QString &code);

    static QString key(qint64 branchId) { return prefix + QString::number(branchId); }
};
