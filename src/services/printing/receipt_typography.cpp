/*
 * Answers how many dots and characters fit a paper width and how wide a logo may be. The figures
 * sit in one table behind paperRow, which normalises the paper name first, so the methods accept
 * any spelling that normalizePaper understands.
 */
#include "services/printing/receipt_typography.h"

#include <cmath>

#include "models/receipt_print_models.h"

namespace {

struct PaperRow
{
    int dots;
    int smallColumns;
    int columns;
};

PaperRow paperRow(const QString &paper)
{
    const QString normalized = ReceiptTypography::normalizeReceiptWidth(paper);
    if (normalized == u"56mm")
        return {384, 32, 32};
    if (normalized == u"72mm")
        return {512, 48, 42};
    if (normalized == u"112mm")
        return {806, 78, 67};
    // The row for 80 mm paper, and for whatever else the normalising might return.
    return {576, 56, 48};
}

} // namespace

QString ReceiptTypography::normalizeReceiptWidth(const QString &paper)
{
    return PosReceiptSettings::normalizePaper(paper);
}

int ReceiptTypography::paperWidthDots() const
{
    return paperRow(paper).dots;
}

int ReceiptTypography::lineWidth() const
{
    const PaperRow row = paperRow(paper);
    return useCompressedFont() ? row.smallColumns : row.columns;
}

int ReceiptTypography::logoMaxWidthDotsFor(const QString &paper, const QString &logoSize)
{
    const double share = logoSize == u"small" ? 0.28 : logoSize == u"large" ? 0.52 : 0.40;
    // Medium on 80 mm paper: 576 x 0.40 = 230.4, rounded to 230 dots. Small on 56 mm: 384 x 0.28 =
    // 107.52, rounded to 108.
    return int(std::round(paperRow(paper).dots * share));
}

// The token's own size wins if it is one of the three exact names; anything else is ignored and
// the receipt's size decides.
QString ReceiptTypography::effectiveLogoSize(const QString &receiptLogoSize, const std::optional<QString> &tokenLogoSize)
{
    if (tokenLogoSize && (*tokenLogoSize == u"small" || *tokenLogoSize == u"medium" || *tokenLogoSize == u"large"))
        return *tokenLogoSize;
    if (receiptLogoSize == u"small" || receiptLogoSize == u"large")
        return receiptLogoSize;
    return QStringLiteral("medium");
}
