#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

// Byte fixtures checked in as hex under tests/services/printing/golden: one
// printed line per text line, "#" starts a comment. KOVRA_WRITE_GOLDEN=1
// rewrites them from the current output (review the diff before committing).
namespace golden {

inline QString path(const QString &name)
{
    return QStringLiteral(KOVRA_TESTS_SOURCE_DIR "/services/printing/golden/") + name + QStringLiteral(".hex");
}

inline QByteArray parseHex(const QByteArray &text)
{
    QByteArray hex;
    for (QByteArray line : text.split('\n')) {
        const qsizetype comment = line.indexOf('#');
        if (comment >= 0)
            line.truncate(comment);
        hex += line.simplified().replace(' ', "");
    }
    return QByteArray::fromHex(hex);
}

// Hex with a line break after every LF and an ASCII comment for reading.
inline QByteArray formatHex(const QByteArray &bytes)
{
    QByteArray out;
    QByteArray hex;
    QByteArray ascii;
    auto flush = [&] {
        if (hex.isEmpty())
            return;
        out += hex.trimmed() + "  # " + ascii + "\n";
        hex.clear();
        ascii.clear();
    };
    for (const char byte : bytes) {
        const auto value = quint8(byte);
        hex += QByteArray::number(value, 16).rightJustified(2, '0') + ' ';
        ascii += value >= 32 && value < 127 && value != '#' ? byte : '.';
        if (value == 10 || hex.size() >= 48 * 3)
            flush();
    }
    flush();
    return out;
}

inline bool matches(const QByteArray &actual, const QString &name)
{
    QFile file(path(name));
    if (qEnvironmentVariableIntValue("KOVRA_WRITE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (file.open(QIODevice::WriteOnly))
            file.write(formatHex(actual));
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("missing fixture %s", qPrintable(file.fileName()));
        return false;
    }
    const QByteArray expected = parseHex(file.readAll());
    if (expected == actual)
        return true;
    qWarning("fixture %s differs; actual:\n%s", qPrintable(name), formatHex(actual).constData());
    return false;
}

} // namespace golden

#define COMPARE_GOLDEN(actual, name) QVERIFY2(golden::matches((actual), QStringLiteral(name)), name)
