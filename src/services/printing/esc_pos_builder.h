#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

#include "services/printing/receipt_typography.h"

// Accumulates the ESC/POS commands of one document. Every text goes through
// ThermalTextEncoder, so no text can carry a printer command.
class EscPosBuilder
{
public:
    // The largest QR data (bytes) a symbol holds at error level M.
    static constexpr qsizetype maxQrDataBytes = 2331;
    // The most QR data a store command's two-byte length can carry; beyond it
    // the length wraps and the printer would read the rest as commands.
    static constexpr qsizetype maxQrStoreBytes = 0xFFFF - 3;

    explicit EscPosBuilder(const ReceiptTypography &typography, bool enableCurrencyGlyphs = true);

    const ReceiptTypography &typography() const { return m_typography; }
    bool currencyGlyphsEnabled() const { return m_glyphs; }

    void initialize();
    void resetFontStyle();
    void resetToBaseFont();
    void alignLeft() { align(0); }
    void alignCenter() { align(1); }
    void alignRight() { align(2); }
    void bold(bool on);
    void characterSize(int height, int width);
    void feed(int count);
    void cut(const QString &mode = QStringLiteral("full")) { m_bytes.append(cutCommand(mode)); }
    void openDrawer(int pin = 0, int t1 = 60, int t2 = 120) { m_bytes.append(drawerCommand(pin, t1, t2)); }
    void raw(const QByteArray &bytes) { m_bytes.append(bytes); }
    void ensureRupeeGlyph();
    void text(const QString &text);
    void row(const QString &left, const QString &right);
    void hr();
    void applyBlockStyle(const QString &style);
    void clearBlockStyle(const QString &style);
    // Data beyond maxQrDataBytes is left out: no symbol holds it.
    void qrCode(const QString &data, int moduleSize = 4);
    int effectiveLineWidth() const;
    QByteArray build() const { return m_bytes; }

    static QByteArray cutSequence(int feedLines = 2, const QString &mode = QStringLiteral("full"));
    static QByteArray cutCommand(const QString &mode);
    static QByteArray drawerCommand(int pin, int t1, int t2);

private:
    void append(std::initializer_list<int> values);
    void align(int n);
    void baseSize();
    void emitLine(const QString &normalizedLine);
    // Following lines start with indent blanks and hold columns - indent characters.
    void wrap(QString text, int columns, int indent = 0);
    static QString fittedChunk(const QString &text, int columns);

    ReceiptTypography m_typography;
    bool m_glyphs;
    int m_lineWidth;
    bool m_compressed;
    bool m_doubleHeight;
    QByteArray m_bytes;
    int m_widthMultiplier = 1;
    int m_heightMultiplier = 1;
    bool m_bold = false;
};
