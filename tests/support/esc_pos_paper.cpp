/*
 * Walks a printer job byte by byte, skipping commands by their length and keeping the text, and
 * tells two kinds of job by byte patterns they contain.
 */
#include "support/esc_pos_paper.h"

#include "services/printing/thermal_text_encoder.h"

QStringList paperLines(const QByteArray &job)
{
    const QByteArray bytes = ThermalTextEncoder::withoutUserDefinedChars(job);
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b == 0x1b || b == 0x1d) { // ESC x n..., GS x n...
            // Each branch skips what follows the ESC or GS; the loop's own step covers the last
            // move. ESC p takes three parameters, so 4 is added; GS ( with length bytes 3 and 0
            // adds 4 + 3.
            const char command = i + 1 < bytes.size() ? bytes[i + 1] : 0;
            if (command == '@')
                i += 1;
            else if (command == 'p')
                i += 4;
            else if (b == 0x1d && command == '(' && i + 4 < bytes.size())
                i += 4 + (quint8(bytes[i + 3]) | (quint8(bytes[i + 4]) << 8));
            else if (b == 0x1d && command == 'V')
                i += 2 + ((i + 2 < bytes.size() && quint8(bytes[i + 2]) >= 65) ? 1 : 0);
            else
                i += 2;
        } else if (b == '\n' || (b >= 0x20 && b < 0x7f)) {
            text.append(QChar(b));
        } else if (b >= 0x80) {
            text.append(u'?');
        }
    }
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines;
}

bool isKitchenTicketJob(const QByteArray &job)
{
    return job.contains("KITCHEN ORDER") || job.contains("KOT\n");
}

bool isDrawerKickJob(const QByteArray &job)
{
    // The explicit length keeps the closing zero byte in the pattern.
    return job.contains(QByteArray("\x1bp\x00", 3));
}
