#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "services/printing/receipt_typography.h"

// Print commands of which a line may print another text in place of its
// command's own "text": one command serves every line of a wrapped name, so
// no command is copied per line.
struct PrintLines
{
    struct Line
    {
        qsizetype command = 0; // in commands, then in added
        std::optional<QString> text;
    };
    QJsonArray commands;
    QJsonArray added;
    QList<Line> lines;

    QJsonValue command(qsizetype number) const
    {
        return number < commands.size() ? commands.at(number) : added.at(number - commands.size());
    }
    // Each line as a command of its own.
    QJsonArray toArray() const;
};

// Turns a server print object (a list of commands with paper and font
// settings) into ESC/POS bytes.
class PrintObjectExecutor
{
public:
    explicit PrintObjectExecutor(QString fontSize = QStringLiteral("medium"), QString paper = QStringLiteral("80mm"));

    // The payload with its nested print object merged in.
    static QJsonObject payloadFrom(const QJsonObject &payload);
    static QJsonArray commandsFromPayload(const QJsonObject &payload);
    static PrintObjectExecutor fromPayload(const QJsonObject &payload);

    // Never fails; no recognised command gives no bytes at all.
    QCoro::Task<QByteArray> buildBytes(QJsonArray commands) const;
    QCoro::Task<QByteArray> buildBytes(PrintLines lines) const;

    // Side length in modules of the smallest QR symbol (byte mode, level M)
    // holding the data; none when no symbol does.
    static std::optional<int> qrSymbolModules(const QByteArray &data);
    static int qrModuleSizeFor(const QByteArray &data, int paperWidthDots);

    const QString &paper() const { return m_paper; }
    const QString &fontSize() const { return m_fontSize; }
    const ReceiptTypography &typography() const { return m_typography; }

private:
    QString m_paper;
    QString m_fontSize;
    ReceiptTypography m_typography;
};
