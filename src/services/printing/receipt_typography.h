#pragma once

#include <QString>
#include <optional>

// The paper table: dots and characters per line for a paper width and base
// font size, and the logo widths.
struct ReceiptTypography
{
    QString paper = QStringLiteral("80mm");
    QString fontSize = QStringLiteral("medium"); // "small", "medium", "large"; exact

    ReceiptTypography() = default;
    ReceiptTypography(QString paper, QString fontSize) : paper(std::move(paper)), fontSize(std::move(fontSize)) {}

    bool useCompressedFont() const { return fontSize == u"small"; }
    bool useDoubleHeight() const { return fontSize == u"large"; }
    int paperWidthDots() const;
    int lineWidth() const;

    // "56mm", "72mm", "80mm" or "112mm"; unknown widths print on 80 mm.
    static QString normalizeReceiptWidth(const QString &paper);
    static QString capToHead(const QString &paper) { return normalizeReceiptWidth(paper); }
    // 0.28, 0.40 or 0.52 of the paper's dots for "small", any other, "large".
    static int logoMaxWidthDotsFor(const QString &paper, const QString &logoSize);
    static QString effectiveLogoSize(const QString &receiptLogoSize, const std::optional<QString> &tokenLogoSize);

    int logoMaxWidthDotsForReceipt(const QString &logoSize) const { return logoMaxWidthDotsFor(paper, logoSize); }
    int logoMaxWidthDotsForToken(const QString &receiptLogoSize, const std::optional<QString> &tokenLogoSize) const
    {
        return logoMaxWidthDotsFor(paper, effectiveLogoSize(receiptLogoSize, tokenLogoSize));
    }
};
