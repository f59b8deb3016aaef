/*
 * Computes panel widths and cell sizes of the register screen from the window width. The desktop
 * row sets aside the category rail and 40% of the width, then shares the rest between kitchen dock
 * and cart within fixed limits. The grid functions derive a cell's shape from the column count or
 * from a fixed two-column layout.
 */
#include "utils/pos_layout.h"

#include <algorithm>

namespace {

double clampTo(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

PosDesktopPanelLayout resolvePosDesktopPanelLayout(bool railOnLeft, bool kitchenDockOpen, bool shortWindow,
                                                   double width)
{
    const double rail = railOnLeft ? posCategoryRailWidth : 0;
    // Never below zero, however narrow the window.
    const double available = std::max(0.0, width - rail - 0.4 * width);
    const double minCart = shortWindow ? 280 : 320;
    PosDesktopPanelLayout layout;
    if (kitchenDockOpen && width >= posKitchenDockMinWidth) {
        // At width 1200 with the rail, 592 is available: 38% is 225, raised to 250 for the dock,
        // and the cart gets the remaining 342.
        layout.kitchenDockWidth = clampTo(0.38 * available, 250, 300);
        layout.cartWidth = clampTo(available - layout.kitchenDockWidth, 300, 420);
        layout.compactCart = true;
        layout.split = true;
    } else if (kitchenDockOpen) {
        layout.cartWidth = clampTo(available, minCart, 400);
        // A short window alone does not make the panel compact beside a dock.
        layout.compactCart = layout.cartWidth < 340;
        layout.split = true;
    } else {
        // Up to 1100 the cap is 320, so the cart is compact there even in a tall window.
        layout.cartWidth = clampTo(available, minCart, width > 1100 ? 472 : 320);
        layout.compactCart = shortWindow || layout.cartWidth < 340;
    }
    return layout;
}

int posMenuGridColumns(double width)
{
    if (width >= 1040)
        return 6;
    if (width >= 860)
        return 5;
    if (width >= 540)
        return 4;
    if (width >= 380)
        return 3;
    return 2;
}

double posMenuGridChildAspectRatio(bool imagesLayout, double width)
{
    const int n = posMenuGridColumns(width);
    // Takes off 32 in all and 14 between columns. Width 900 has 5 columns, so a cell is 162.4
    // wide; with images it is 186.9 high, a ratio of about 0.87.
    const double cell = (width - 32 - (n - 1) * 14.0) / n;
    if (!imagesLayout)
        return cell / (0.9 * cell);
    const double photo = 0.72 * cell;
    const double height = 0.9 * photo + (0.1 * photo + 70);
    return cell / height;
}

double handheldMenuCardExtent(double width, double textScale)
{
    const double photo = ((width - 34) / 2 - 16) / 2.2;
    // Only the two text heights grow with the text scale. Width 390 at scale 1 gives a photo of
    // 73.6 and a cell of about 203.
    return photo + 16 + 6 + 24 * 1.15 * textScale + 4 + 18 * textScale + 6 + 44 + 8;
}
