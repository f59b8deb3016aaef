/*
 * Turns the text of the kernel's input device list into the status map the scanner service reads.
 * invokeMethod() reads the list afresh for each "getStatus" and hands the text to statusOf(),
 * which sorts the device blocks into scanners and keyboards and keeps no counts between calls. The
 * kind of exception matters: an unknown method lets the service try its next channel, while an
 * unreadable list ends its search.
 */
#include "services/scanner_status_host.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

#include <utility>

ProcInputScannerHost::ProcInputScannerHost(QString name, QString devicesPath)
    : m_name(std::move(name))
    , m_devicesPath(std::move(devicesPath))
{
}

void ProcInputScannerHost::setCallHandler(CallHandler)
{
    // The device list never calls in.
}

QVariantMap ProcInputScannerHost::statusOf(const QString &devicesText)
{
    static const QRegularExpression nameLine(QStringLiteral("^N:\\s*Name=\"(.*)\"\\s*$"));
    static const QRegularExpression handlersLine(QStringLiteral("^H:\\s*Handlers=(.*)$"));
    static const QRegularExpression eventsLine(QStringLiteral("^B:\\s*EV=([0-9a-fA-F]+)\\s*$"));
    // 0x14 is bit 20, so the mask is 0x100000: EV=120013 has it and passes, EV=17 does not.
    constexpr quint64 repeatBit = quint64(1) << 0x14; // EV_REP

    int scanners = 0;
    bool keyboard = false;
    // Blocks are separated by blank lines; a trailing block may lack one.
    const QStringList blocks = devicesText.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")));
    for (const QString &block : blocks) {
        QString name;
        QStringList handlers;
        quint64 events = 0;
        // Lines of other kinds match none of the patterns and are passed over.
        for (const QString &rawLine : block.split(u'\n')) {
            const QString line = rawLine.trimmed();
            if (const auto m = nameLine.match(line); m.hasMatch())
                name = m.captured(1);
            else if (const auto h = handlersLine.match(line); h.hasMatch())
                handlers = h.captured(1).split(u' ', Qt::SkipEmptyParts);
            else if (const auto e = eventsLine.match(line); e.hasMatch())
                events = e.captured(1).toULongLong(nullptr, 16);
        }
        // Empty text splits into one empty block, which ends here and leaves a count of 0.
        if (name.isEmpty() && handlers.isEmpty())
            continue;
        const QString lower = name.toLower();
        // The name is tested first, so a scanner that types like a keyboard adds to the count and
        // never sets the keyboard flag.
        if (lower.contains(u"barcode") || lower.contains(u"bar code") || lower.contains(u"scanner"))
            ++scanners;
        else if (handlers.contains(QStringLiteral("kbd")) && (events & repeatBit))
            keyboard = true;
    }
    QVariantMap status;
    status.insert(QStringLiteral("connected"), scanners > 0);
    status.insert(QStringLiteral("deviceCount"), scanners);
    status.insert(QStringLiteral("hasHardwareKeyboard"), keyboard);
    return status;
}

QCoro::Task<QVariant> ProcInputScannerHost::invokeMethod(QString method, QVariant)
{
    if (method != u"getStatus")
        throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2").arg(method, m_name));
    QFile file(m_devicesPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw HostChannelCallError(QStringLiteral("unavailable"),
                                   QStringLiteral("The input device list cannot be read: %1").arg(file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    co_return QVariant(statusOf(text));
}
